#include "gui/accountdialogs/createchanneldialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/alias/alias.h"

#include <QPainter>

namespace crv::gui {

CreateChannelDialog::CreateChannelDialog()
    : ContextDialog(tr("Next"), tr("Close"), gui::style.dialog),
      checker_(QSharedPointer<tl::alias::TL_aliasTypeChannel>::create(tl::core::TLint(0)),
               QString(), this)
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    titleInput_ = new LineInput(this, tr("Title"), limits.channelMaxTitleLength,
                                gui::style.fontRegular14, gui::style.fontRegular11);
    descriptionInput_ = new LineInput(this, tr("Description"), limits.maxAboutLength,
                                      gui::style.fontRegular14, gui::style.fontRegular11);
    publicSwitch_ =
        new Checkbox(this, tr("Public Channel"), gui::style.fontRegular14, gui::style.px16);
    base::Context* own = context();
    linkInput_ = makeLinkInput(this, tr("Public Link"), own ? own->organizationId() : 0, &checker_,
                               gui::style.fontRegular13, gui::style.fontRegular11);
    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(&checker_, &AliasChecker::stateChanged, this, [this] {
        updateAcceptButton();
        update();
    });
    setStep(DetailsStep);
}

CreateChannelDialog::~CreateChannelDialog() = default;

void CreateChannelDialog::setStep(int step)
{
    step_ = step;
    titleInput_->setVisible(step == DetailsStep);
    descriptionInput_->setVisible(step == DetailsStep);
    publicSwitch_->setVisible(step == DetailsStep);
    linkInput_->setVisible(step == LinkStep);
    QWidget* focus = nullptr;
    if (step == LinkStep) {
        setTitle(tr("Channel Link"));
        setAcceptText(tr("Create Channel"));
        focus = linkInput_;
    } else if (step == DetailsStep) {
        setTitle(tr("Create Channel"));
        setAcceptText(tr("Next"));
        focus = titleInput_;
    }
    enterFormStep(this, focus);
}

bool CreateChannelDialog::canAccept()
{
    if (step_ == DetailsStep)
        return !titleInput_->text().isEmpty();
    if (step_ == LinkStep)
        return checker_.isAcceptable();
    return false;
}

bool CreateChannelDialog::onAccept()
{
    base::Context* own = context();
    if (step_ == DetailsStep) {
        if (publicSwitch_->isChecked()) {
            setStep(LinkStep);
            return false;
        }
        if (own)
            own->apiWrapper()->createChannel(titleInput_->text(), descriptionInput_->text(), true,
                                             QString());
        return true;
    }
    if (step_ == LinkStep) {
        if (own)
            own->apiWrapper()->createChannel(titleInput_->text(), descriptionInput_->text(), false,
                                             linkInput_->text());
        return true;
    }
    return false;
}

int CreateChannelDialog::contentHeight()
{
    const int gap = metrics().largeSpacing;
    if (step_ == LinkStep)
        return linkInput_->sizeHint().height() + gui::style.px16 + gui::style.fontRegular14->height;
    return titleInput_->sizeHint().height() + descriptionInput_->sizeHint().height() +
           publicSwitch_->sizeHint().height() + 3 * gap;
}

void CreateChannelDialog::layoutContent()
{
    const int gap = metrics().largeSpacing;
    if (step_ == DetailsStep) {
        titleInput_->setGeometry(0, 0, width(), titleInput_->sizeHint().height());
        descriptionInput_->setGeometry(titleInput_->x(), titleInput_->geometry().bottom() + gap,
                                       width(), descriptionInput_->sizeHint().height());
        publicSwitch_->resize(publicSwitch_->sizeHint());
        publicSwitch_->move(descriptionInput_->x(),
                            descriptionInput_->geometry().bottom() + 2 * gap);
    } else if (step_ == LinkStep) {
        linkInput_->setGeometry(0, 0, width(), linkInput_->sizeHint().height());
    }
}

void CreateChannelDialog::paintContent(QPainter& painter)
{
    if (step_ == LinkStep)
        paintLinkState(painter, linkInput_, checker_.state());
}

}  // namespace crv::gui
