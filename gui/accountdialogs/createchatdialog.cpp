#include "gui/accountdialogs/createchatdialog.h"

#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "tl/schema/alias/alias.h"

#include <QPainter>

namespace crv::gui {
namespace {

QAbstractItemModel* usersSearchOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->usersSearch() : nullptr;
}

}  // namespace

CreateChatDialog::CreateChatDialog()
    : ContextDialog(tr("Next"), tr("Close"), gui::style.dialog),
      contacts_(usersSearchOf(context()), this),
      checker_(QSharedPointer<tl::alias::TL_aliasTypeChat>::create(tl::core::TLint(0)), QString(),
               this)
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    titleInput_ = new LineInput(this, tr("Title"), limits.chatMaxTitleLength,
                                gui::style.fontRegular14, gui::style.fontRegular11);
    publicBox_ = new Checkbox(this, tr("Public Group"), gui::style.fontRegular14,
                              gui::style.common.checkboxSize);
    base::Context* own = context();
    linkInput_ = makeLinkInput(this, tr("Public Link"), own ? own->organizationId() : 0, &checker_,
                               gui::style.fontRegular13, gui::style.fontRegular11);
    membersLabel_ = new Label(this, tr("ADD MEMBERS"), gui::style.fontSemibold13,
                              Qt::AlignLeft | Qt::AlignVCenter);
    usersList_ = new UsersList(&contacts_, UsersList::Searchable | UsersList::Checkable, this, own);

    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(usersList_, &UsersList::selectionChanged, this,
            &CreateChatDialog::onMembersSelectionChanged);
    connect(&checker_, &AliasChecker::stateChanged, this, &CreateChatDialog::onCheckerStateChanged);
    setStep(TitleStep);
}

CreateChatDialog::~CreateChatDialog() = default;

void CreateChatDialog::setStep(int step)
{
    step_ = step;
    titleInput_->setVisible(step == TitleStep);
    publicBox_->setVisible(step == TitleStep);
    linkInput_->setVisible(step == LinkStep);
    membersLabel_->setVisible(step == MembersStep);
    usersList_->setVisible(step == MembersStep);
    QWidget* focus = nullptr;
    switch (step) {
        case TitleStep:
            setTitle(tr("Create Group"));
            focus = titleInput_;
            break;
        case LinkStep:
            setTitle(tr("Group Link"));
            focus = linkInput_;
            break;
        case MembersStep:
            setTitle(tr("Group Members"));
            focus = usersList_;
            break;
        default:
            break;
    }
    enterFormStep(this, focus);
}

bool CreateChatDialog::canAccept()
{
    switch (step_) {
        case TitleStep:
            return !titleInput_->text().isEmpty();
        case LinkStep:
            return checker_.isAcceptable();
        case MembersStep:
            return !usersList_->selection().isEmpty();
        default:
            return false;
    }
}

bool CreateChatDialog::onAccept()
{
    switch (step_) {
        case TitleStep:
            setStep(publicBox_->isChecked() ? LinkStep : MembersStep);
            return false;
        case LinkStep:
            setStep(MembersStep);
            return false;
        case MembersStep:
            if (base::Context* own = context()) {
                if (publicBox_->isChecked())
                    own->apiWrapper()->createPublicChat(
                        titleInput_->text(), usersList_->selection(), linkInput_->text());
                else
                    own->apiWrapper()->createPrivateChat(titleInput_->text(),
                                                         usersList_->selection());
            }
            return true;
        default:
            return false;
    }
}

int CreateChatDialog::contentHeight()
{
    const int gap = gui::style.px16;
    if (step_ == MembersStep)
        return membersLabel_->sizeHint().height() + gap + usersList_->preferredHeight() + gap;
    return titleInput_->sizeHint().height() + 2 * metrics().largeSpacing +
           publicBox_->sizeHint().height();
}

void CreateChatDialog::layoutContent()
{
    switch (step_) {
        case TitleStep:
            titleInput_->setGeometry(0, 0, width(), titleInput_->sizeHint().height());
            publicBox_->resize(publicBox_->sizeHint());
            publicBox_->move(titleInput_->x(),
                             titleInput_->geometry().bottom() + 2 * metrics().largeSpacing);
            break;
        case LinkStep:
            linkInput_->setGeometry(0, 0, width(), linkInput_->sizeHint().height());
            break;
        case MembersStep: {
            membersLabel_->resize(membersLabel_->sizeHint());
            membersLabel_->move(0, 0);
            const int labelHeight = membersLabel_->height();
            usersList_->setGeometry(0, membersLabel_->geometry().bottom() + gui::style.px16,
                                    width(), height() - labelHeight - gui::style.px16);
            break;
        }
        default:
            break;
    }
}

void CreateChatDialog::paintContent(QPainter& painter)
{
    if (step_ == LinkStep)
        paintLinkState(painter, linkInput_, checker_.state());
}

void CreateChatDialog::onMembersSelectionChanged()
{
    const qsizetype count = usersList_->selection().size();
    membersLabel_->setText(
        count > 0 ? tr("ADD MEMBERS (%0)").replace(QLatin1String("%0"), QString::number(count))
                  : tr("ADD MEMBERS"));
    updateAcceptButton();
}

void CreateChatDialog::onCheckerStateChanged()
{
    updateAcceptButton();
    update();
}

}  // namespace crv::gui
