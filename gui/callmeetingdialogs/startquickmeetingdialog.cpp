/*
 * Leads the user through two steps and then creates the meeting on the server. step_ drives
 * everything visible: which widget shows, its height and the accept button's text. Accepting the
 * second step sends the request, and the answer arrives later in onCreated() or onCreateError().
 * On success the chat is registered in the model first, because starting the call needs the peer
 * that addChat() returns.
 */
#include "gui/callmeetingdialogs/startquickmeetingdialog.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/uifacade.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/context/context.h"
#include "base/model/peerdata.h"
#include "base/model/rvchat.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "calls/callsmanager.h"
#include "config/defaults.h"
#include "config/runtimeconfig.h"
#include "gui/callscreens/conferencecallparamswidget.h"
#include "gui/widgets/lineinput.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/conference/inputs.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/roles.h"

namespace crv::gui {
namespace {

DialogMetrics startMetrics()
{
    return DialogMetrics(gui::style.scale, 400, 320, 30, 30);
}

const rpc::RequestOptions kCreateOptions{5000, 3};

// The feature that offers the moderated call.
constexpr quint32 kFeatureModeratedCalls = 7;

// Gives an empty name when there is no context, model or user; the default topic then simply ends
// after "with".
QString selfName(base::Context* context)
{
    base::RVModel* model = context ? context->model() : nullptr;
    base::RVPeerData* self = model ? model->selfUser() : nullptr;
    return self ? self->name() : QString();
}

}  // namespace

StartQuickMeetingDialog::StartQuickMeetingDialog()
    : ContextDialog(tr("Start a quick meeting"), tr("Next"), tr("Cancel"), startMetrics())
{
    topicInput_ =
        new LineInput(this, tr("Meeting topic"), config::runtimeConfig().chatMaxTitleLength,
                      gui::style.fontRegular14, gui::style.fontRegular11);
    // Set before the signal is connected, so the initial text triggers no button update while the
    // dialog is still being built.
    topicInput_->setText(
        tr("Quick meeting with %0").replace(QLatin1String("%0"), selfName(context())));
    connect(topicInput_, &QLineEdit::textChanged, this, [this] { updateAcceptButton(); });
    paramsWidget_ = new ConferenceCallParamsWidget(
        this, config::isFeatureAvailable(kFeatureModeratedCalls), false, true);
}

StartQuickMeetingDialog::~StartQuickMeetingDialog() = default;

base::IOrganizationContext* StartQuickMeetingDialog::organizationContext()
{
    return context();
}

void StartQuickMeetingDialog::prepare()
{
    setStep(Topic);
}

void StartQuickMeetingDialog::setStep(int step)
{
    // Stored first, because canAccept(), contentHeight() and layoutContent() all read step_. A
    // value other than the two steps hides both widgets and gives height 0.
    step_ = step;
    topicInput_->setVisible(step == Topic);
    paramsWidget_->setVisible(step == Parameters);
    if (step == Parameters)
        setAcceptText(tr("Start"));
    else if (step == Topic)
        setAcceptText(tr("Next"));
    updateHolder();
    updateAcceptButton();
    show();
}

bool StartQuickMeetingDialog::canAccept()
{
    // Only the topic step can block the button; the parameters step has no condition of its own.
    return step_ != Topic || !topicInput_->text().isEmpty();
}

// Returns false on every path: the first step merely moves on, and after the second it is
// onCreated() that closes the dialog.
bool StartQuickMeetingDialog::onAccept()
{
    if (step_ == Topic) {
        setStep(Parameters);
        return false;
    }
    if (step_ != Parameters)
        return false;
    setBusy(true);
    // Any current call is dropped before the request goes out, ahead of the new call that
    // onCreated() starts.
    calls::CallsManager::instance()->dropCall(DropForAll);
    const base::ConferenceCallParams params = paramsWidget_->params();
    auto request = QSharedPointer<tl::calls::conference::TLPCreateQuickCall>::create(
        tl::core::TLstring(topicInput_->text()),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>(), params.type().toTL(),
        tl::core::TLBool(true));
    // The params are captured by value, since this function has returned by the time the answer
    // comes. The call therefore starts with the settings that were sent.
    send(request,
         rpc::RpcCallbackEx<tl::calls::conference::TLCreateQuickCallResponse>::create(
             [this,
              params](QSharedPointer<tl::calls::conference::TLCreateQuickCallResponse> answer) {
                 onCreated(answer, params);
             },
             [this](const Error& error) { onCreateError(error); }),
         kCreateOptions);
    return false;
}

// Builds the chat locally from the answer's id and token plus the typed topic, with the user as
// creator and the server clock's time as its date. Without an answer or a model nothing is
// registered, and the dialog just closes.
void StartQuickMeetingDialog::onCreated(
    const QSharedPointer<tl::calls::conference::TLCreateQuickCallResponse>& answer,
    const base::ConferenceCallParams& params)
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    if (answer && model) {
        const qint32 chatId = answer->chatId.value;
        // The topic is read from the input again; it is hidden during the second step but keeps
        // its text. The token goes in as received, and is converted to a QString only for the
        // details shown below.
        auto chat = QSharedPointer<tl::TL_chatPrivate>::create(
            tl::core::TLint(chatId), tl::core::TLstring(topicInput_->text()), tl::core::TLstring(),
            tl::core::TLBool(false), QSharedPointer<tl::TL_roleCreator>::create(),
            tl::core::TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), tl::core::TLint(1),
            tl::core::TLint(0), tl::core::TLint(appClock()->serverTime()),
            QSharedPointer<tl::calls::TL_callRingPolicySilent>::create(), answer->token,
            QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
            tl::core::TLBool(false));
        // A null peer means no call can be started, so the details are not shown either.
        if (base::RVPeerData* peer = model->addChat(chat)) {
            calls::CallsManager::instance()->startQuickCall(peer, params);
            UiFacade::instance()->showQuickCallInfo(chatId, base::fromTLstring(answer->token));
        }
    }
    close();
}

// Leaves step_ at Parameters and both inputs as they were, so the user can start again without
// retyping. The exact error goes to the log, while the user sees a general message.
void StartQuickMeetingDialog::onCreateError(const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             QStringLiteral("TLPCreateQuickCall ") + error.toString());
    setBusy(false);
    UiFacade::instance()->showError(tr("Failed to setup a meeting."), QString());
}

int StartQuickMeetingDialog::contentHeight()
{
    // Each step is measured on its own, so the dialog's height changes with the step. The extra
    // spacing stays free below the topic input, which layoutContent() places at the top.
    if (step_ == Topic)
        return topicInput_->height() + metrics().largeSpacing;
    if (step_ == Parameters)
        return paramsWidget_->sizeHint().height();
    return 0;
}

void StartQuickMeetingDialog::layoutContent()
{
    const int width = contentWidth();
    if (step_ == Topic)
        topicInput_->setGeometry(0, 0, width, topicInput_->height());
    else if (step_ == Parameters)
        paramsWidget_->setGeometry(0, 0, width, paramsWidget_->sizeHint().height());
}

// Nothing to paint: the child widgets draw the whole content.
void StartQuickMeetingDialog::paintContent(QPainter&) {}

}  // namespace crv::gui
