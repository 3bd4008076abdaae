#include "gui/accountdialogs/conversationeditors.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/rvchannel.h"
#include "config/runtimeconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/lineinput.h"

namespace crv::gui {
namespace {

LineInput* titleField(QWidget* parent, int maxLength)
{
    return new LineInput(parent, EditChannelDialog::tr("Title"), maxLength,
                         gui::style.fontRegular14, gui::style.fontRegular11);
}

}  // namespace

EditChannelDialog::EditChannelDialog(base::RVChannel* channel)
    : ContextDialog(tr("Channel Details"), tr("Save"), tr("Close"), gui::style.dialog),
      channel_(channel),
      titleInput_(titleField(this, config::runtimeConfig().channelMaxTitleLength)),
      descriptionInput_(new LineInput(this, tr("Description"),
                                      config::runtimeConfig().maxAboutLength,
                                      gui::style.fontRegular14, gui::style.fontRegular11))
{
    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(titleInput_);
}

EditChannelDialog::~EditChannelDialog() = default;

void EditChannelDialog::prepare()
{
    if (!channel_)
        return;
    titleInput_->setText(channel_->name());
    descriptionInput_->setText(channel_->about());
    if (base::Context* own = context())
        own->apiWrapper()->requestFullConversationInfo(channel_);
}

bool EditChannelDialog::canAccept()
{
    return !titleInput_->text().isEmpty();
}

bool EditChannelDialog::onAccept()
{
    base::Context* own = context();
    if (own && channel_)
        own->apiWrapper()->editChannelInfo(channel_, titleInput_->text(),
                                           descriptionInput_->text());
    return true;
}

int EditChannelDialog::contentHeight()
{
    return titleInput_->sizeHint().height() + metrics().largeSpacing +
           descriptionInput_->sizeHint().height();
}

void EditChannelDialog::layoutContent()
{
    titleInput_->setGeometry(0, 0, width(), titleInput_->sizeHint().height());
    descriptionInput_->setGeometry(titleInput_->x(),
                                   titleInput_->geometry().bottom() + metrics().largeSpacing,
                                   width(), descriptionInput_->sizeHint().height());
}

void EditChannelDialog::onContextReset()
{
    channel_ = nullptr;
    close();
}

EditConversationTitleDialog::EditConversationTitleDialog(base::RVPeerData* peer)
    : ContextDialog(tr("Converstation Title"), tr("Save"), tr("Cancel"),
                    gui::style.editTitleDialog),
      peer_(peer),
      titleInput_(titleField(this, config::runtimeConfig().chatMaxTitleLength))
{
    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(titleInput_);
}

EditConversationTitleDialog::~EditConversationTitleDialog() = default;

void EditConversationTitleDialog::prepare()
{
    if (peer_)
        titleInput_->setText(peer_->name());
}

bool EditConversationTitleDialog::canAccept()
{
    return !titleInput_->text().isEmpty();
}

bool EditConversationTitleDialog::onAccept()
{
    base::Context* own = context();
    base::RVConversationPeer* conversation = peer_ ? peer_->toConversationPeer() : nullptr;
    if (own && conversation && titleInput_->text() != peer_->name())
        own->apiWrapper()->editConversationTitle(conversation, titleInput_->text());
    return true;
}

int EditConversationTitleDialog::contentHeight()
{
    return titleInput_->sizeHint().height();
}

void EditConversationTitleDialog::layoutContent()
{
    titleInput_->setGeometry(0, 0, width(), titleInput_->sizeHint().height());
}

void EditConversationTitleDialog::onContextReset()
{
    peer_ = nullptr;
    close();
}

}  // namespace crv::gui
