#include "gui/accountdialogs/anonymouschatdialogs.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/anonymouschat.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/core/interfaces.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"

#include <QPainter>

namespace crv::gui {
namespace {

constexpr const char kCreateRequest[] = "TLPCreateGroupAnonymousChat";

const rpc::RequestOptions kSendOptions{5000, 3};

base::Context* contextOf(const base::RVChatPeer* peer)
{
    return peer ? peer->context() : nullptr;
}

// The own first and last name, each only when set, joined by one blank.
QString ownDisplayName(base::Context* context)
{
    base::RVModel* model = context ? context->model() : nullptr;
    base::RVPeerData* self = model ? model->selfUser() : nullptr;
    base::RVUser* user = self ? self->toUser() : nullptr;
    if (!user)
        return QString();
    QStringList parts;
    if (!user->firstName().isEmpty())
        parts.append(user->firstName());
    if (!user->lastName().isEmpty())
        parts.append(user->lastName());
    return parts.join(QLatin1Char(' '));
}

}  // namespace

CreateAnonymousChatDialog::CreateAnonymousChatDialog()
    : ContextDialog(tr("Next"), tr("Close"), gui::style.dialog),
      checker_(QSharedPointer<tl::alias::TL_aliasTypeAnonymousChat>::create(tl::core::TLlong(0)),
               QString(), this)
{
    titleInput_ = new LineInput(this, tr("Title"), config::runtimeConfig().chatMaxTitleLength,
                                gui::style.fontRegular14, gui::style.fontRegular11);
    ownerNameInput_ = new LineInput(this, tr("Owner Name"), -1, gui::style.fontRegular14,
                                    gui::style.fontRegular11);
    connect(titleInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(ownerNameInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    publicBox_ = new Checkbox(this, tr("Public Group"), gui::style.fontRegular14,
                              gui::style.common.checkboxSize);
    temporaryUsersBox_ = new Checkbox(this, tr("Allow temporary users"), gui::style.fontRegular14,
                                      gui::style.common.checkboxSize);
    base::Context* own = context();
    linkInput_ = makeLinkInput(this, tr("Public Link"), own ? own->organizationId() : 0, &checker_,
                               gui::style.fontRegular13, gui::style.fontRegular11);
    connect(&checker_, &AliasChecker::stateChanged, this,
            &CreateAnonymousChatDialog::onCheckerStateChanged);
    setStep(DetailsStep);
}

CreateAnonymousChatDialog::~CreateAnonymousChatDialog() = default;

void CreateAnonymousChatDialog::setStep(int step)
{
    step_ = step;
    titleInput_->setVisible(step == DetailsStep);
    ownerNameInput_->setVisible(step == DetailsStep);
    publicBox_->setVisible(step == DetailsStep);
    temporaryUsersBox_->setVisible(step == DetailsStep);
    linkInput_->setVisible(step == LinkStep);
    QWidget* focus = nullptr;
    if (step == DetailsStep) {
        setTitle(tr("Create Anonymous Group"));
        focus = titleInput_;
    } else if (step == LinkStep) {
        setTitle(tr("Group Link"));
        focus = linkInput_;
    }
    enterFormStep(this, focus);
}

bool CreateAnonymousChatDialog::canAccept()
{
    switch (step_) {
        case DetailsStep:
            return !titleInput_->text().isEmpty() && !ownerNameInput_->text().isEmpty();
        case LinkStep:
            return checker_.isAcceptable();
        default:
            return false;
    }
}

bool CreateAnonymousChatDialog::onAccept()
{
    if (step_ == DetailsStep) {
        if (publicBox_->isChecked())
            setStep(LinkStep);
        else
            sendCreate(false);
    } else if (step_ == LinkStep) {
        sendCreate(true);
    }
    return false;
}

void CreateAnonymousChatDialog::sendCreate(bool publicGroup)
{
    // The dialog stays usable while the request runs; one intent, one group.
    if (hasPendingRequests()) {
        AppLog::instance()->msgv(nullptr, AppLog::Warn, true, LogNormal, kCreateRequest,
                                 "already pending");
        return;
    }
    using tl::core::TLstring;
    QSharedPointer<tl::anonymous::TLInputGroupAnonymousChat> input;
    if (publicGroup)
        input = QSharedPointer<tl::anonymous::TL_inputGroupAnonymousChatPublic>::create(
            TLstring(titleInput_->text()), TLstring(linkInput_->text()),
            TLstring(ownerNameInput_->text()));
    else
        input = QSharedPointer<tl::anonymous::TL_inputGroupAnonymousChatPrivate>::create(
            TLstring(titleInput_->text()), TLstring(ownerNameInput_->text()));
    auto request = QSharedPointer<tl::anonymous::TLPCreateGroupAnonymousChat>::create(
        input, tl::core::TLBool(temporaryUsersBox_->isChecked()));
    using Answer = tl::anonymous::TLCreateGroupAnonymousChatResponse;
    const auto onDone = [this](QSharedPointer<Answer> answer) {
        tl::anonymous::TL_createGroupAnonymousChatResponse* created =
            answer ? answer->asCreateGroupAnonymousChatResponse() : nullptr;
        base::RVModel* model = context() ? context()->model() : nullptr;
        base::anonymous::RVAnonymousChat* chat =
            created && model ? model->addAnonymousChat(created->anonChat) : nullptr;
        if (!chat)
            return;
        UiFacade::instance()->showPeerInfo(chat, false);
        close();
    };
    const auto onError = [](const Error& error) {
        AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, kCreateRequest,
                                 error.toString());
    };
    send(request, rpc::RpcCallbackEx<Answer>::create(onDone, onError), kSendOptions);
}

bool CreateAnonymousChatDialog::onCancel()
{
    // No reply may reach a dialog that is going away.
    cancelAllRequests();
    return true;
}

int CreateAnonymousChatDialog::contentHeight()
{
    const int gap = metrics().largeSpacing;
    const int boxes = publicBox_->sizeHint().height() + temporaryUsersBox_->sizeHint().height();
    switch (step_) {
        case DetailsStep:
            return titleInput_->sizeHint().height() + ownerNameInput_->sizeHint().height() + boxes +
                   6 * gap;
        case LinkStep:
            return linkInput_->sizeHint().height() + boxes + 4 * gap;
        default:
            return 0;
    }
}

void CreateAnonymousChatDialog::layoutContent()
{
    const int gap = metrics().largeSpacing;
    if (step_ == DetailsStep) {
        titleInput_->setGeometry(0, 0, width(), titleInput_->sizeHint().height());
        ownerNameInput_->setGeometry(titleInput_->x(), titleInput_->geometry().bottom() + 2 * gap,
                                     width(), ownerNameInput_->sizeHint().height());
        publicBox_->resize(publicBox_->sizeHint());
        publicBox_->move(ownerNameInput_->x(), ownerNameInput_->geometry().bottom() + 2 * gap);
        temporaryUsersBox_->resize(temporaryUsersBox_->sizeHint());
        temporaryUsersBox_->move(publicBox_->x(), publicBox_->geometry().bottom() + 2 * gap);
    } else if (step_ == LinkStep) {
        linkInput_->setGeometry(0, 0, width(), linkInput_->sizeHint().height());
    }
}

void CreateAnonymousChatDialog::paintContent(QPainter& painter)
{
    if (step_ == LinkStep)
        paintLinkState(painter, linkInput_, checker_.state());
}

base::IOrganizationContext* CreateAnonymousChatDialog::organizationContext()
{
    return context();
}

void CreateAnonymousChatDialog::onCheckerStateChanged()
{
    updateAcceptButton();
    update();
}

JoinAnonymousChatDialog::JoinAnonymousChatDialog(base::RVChatPeer* peer)
    : ContextDialog(contextOf(peer), tr("Join the anonymous group"), tr("Join"), tr("Cancel"),
                    DialogMetrics(gui::style.scale, 300, 0, 30, 30)),
      peer_(peer)
{
    nameInput_ = new LineInput(this, tr("Your name"), config::runtimeConfig().maxFirstNameLength,
                               gui::style.fontRegular14, gui::style.fontRegular11);
    nameInput_->setMandatory(true);
    const QString name = ownDisplayName(context());
    if (!name.isEmpty())
        nameInput_->setText(name);
    connect(nameInput_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    setFocusProxy(nameInput_);
}

JoinAnonymousChatDialog::~JoinAnonymousChatDialog() = default;

bool JoinAnonymousChatDialog::canAccept()
{
    return nameInput_->isValid();
}

bool JoinAnonymousChatDialog::onAccept()
{
    if (!peer_ || !peer_->canJoin()) {
        UiFacade::instance()->showError(tr("Unable to join this group"), QString());
        return false;
    }
    setBusy(true);
    const tl::core::TLstring name(nameInput_->text());
    QSharedPointer<tl::core::RVLRequest> request;
    if (peer_->isPublic())
        request = QSharedPointer<tl::anonymous::TLPJoinPublicAnonymousConversation>::create(
            tl::core::TLlong(quint64(peer_->id())), name);
    else
        request = QSharedPointer<tl::anonymous::TLPJoinAnonymousConversationByToken>::create(
            tl::core::TLstring(peer_->inviteHash()), name);
    const auto onDone = [this](QSharedPointer<tl::RVLVoid>) {
        UiFacade::instance()->showPeerHistory(peer_);
        close();
    };
    const auto onError = [this](const Error&) {
        UiFacade::instance()->showError(tr("An error occured. Please try again."), QString());
        setBusy(false);
    };
    send(request, rpc::RpcCallbackEx<tl::RVLVoid>::create(onDone, onError), kSendOptions);
    return false;
}

bool JoinAnonymousChatDialog::onCancel()
{
    // No reply may reach a dialog that is going away.
    cancelAllRequests();
    return true;
}

int JoinAnonymousChatDialog::contentHeight()
{
    return nameInput_->sizeHint().height();
}

void JoinAnonymousChatDialog::layoutContent()
{
    nameInput_->setGeometry(0, 0, width(), nameInput_->sizeHint().height());
}

void JoinAnonymousChatDialog::onContextReset()
{
    cancelAllRequests();
    peer_ = nullptr;
    close();
}

base::IOrganizationContext* JoinAnonymousChatDialog::organizationContext()
{
    return context();
}

}  // namespace crv::gui
