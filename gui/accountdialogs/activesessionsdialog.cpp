#include "gui/accountdialogs/activesessionsdialog.h"

#include "app/core/applog.h"
#include "app/core/authkey.h"
#include "app/core/uifacade.h"
#include "base/model/tltext.h"
#include "config/globalconfig.h"
#include "gui/lists/authsessions.h"
#include "gui/painting/painting.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/sessions.h"
#include "tl/schema/transport/void.h"

#include <QPainter>
#include <QSortFilterProxyModel>

namespace crv::gui {
namespace {

// The server's refusals right after signing in.
constexpr int kAuthkeyProbationPeriod = 20;
constexpr int kPasswordProbationPeriod = 52;

const QColor kNegative(192, 47, 29, 255);
const QColor kInactiveGrey(176, 176, 176, 255);
const QColor kLoadingGrey(153, 153, 153, 255);

const rpc::RequestOptions kOptions{5000, 3};

void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

}  // namespace

ActiveSessionsDialog::ActiveSessionsDialog()
    : Dialog(tr("Active Sessions"), QStringLiteral("dlg_active_sessions"), QString(), QString(),
             gui::style.dialog),
      list_(new ListView(this, 10)),
      terminateAll_(new TextButton(this, tr("Terminate all other sessions"), TextButton::NoFlags,
                                   Color(kNegative), Color(kInactiveGrey), gui::style.fontRegular14,
                                   0xffffff))
{
    list_->hide();
    terminateAll_->hide();
    model_ = new ModelAuthSessions(list_);
    auto* sorted = new QSortFilterProxyModel(list_);
    sorted->setDynamicSortFilter(true);
    sorted->setSortRole(259);
    sorted->setSourceModel(model_);
    sorted->sort(0, Qt::DescendingOrder);
    list_->setModel(sorted);
    auto* delegate = new AuthSessionDelegate(list_);
    list_->setItemDelegate(delegate);
    connect(delegate, &AbstractActionDelegate::actionClicked, this,
            &ActiveSessionsDialog::askTerminateSession);
    connect(terminateAll_, &AbstractButton::clicked, this,
            &ActiveSessionsDialog::onTerminateAllClicked);
}

ActiveSessionsDialog::~ActiveSessionsDialog() = default;

void ActiveSessionsDialog::prepare()
{
    load();
}

void ActiveSessionsDialog::load()
{
    if (hasPendingRequests())
        return;
    list_->setEmptyText(tr("Loading..."));
    using Answer = tl::auth::TLActiveSessions;
    send(QSharedPointer<tl::auth::TLPGetActiveSessions>::create(),
         rpc::RpcCallbackEx<Answer>::create(
             [this](QSharedPointer<Answer> answer) { onSessions(answer); },
             [](const Error& error) { logFailure("TLPGetActiveSessions", error); }),
         kOptions, 0, nullptr);
}

void ActiveSessionsDialog::onSessions(QSharedPointer<tl::auth::TLActiveSessions> answer)
{
    tl::auth::TL_activeSessions* sessions = answer ? answer->asActiveSessions() : nullptr;
    if (!sessions)
        return;
    current_.reset();
    const config::AuthKeyRecord& record = config::authKeyRecord();
    const quint64 ownKey = record.key ? record.key->keyId() : 0;
    for (const QSharedPointer<tl::auth::TLAuthSession>& session : sessions->sessions) {
        tl::auth::TL_authSession* fields = session ? session->asAuthSession() : nullptr;
        if (fields && ownKey != 0 && quint64(fields->authKeyId.value) == ownKey)
            current_ = session;
    }
    model_->setSessions(sessions->sessions);
    list_->setEmptyText(tr("No other sessions"));
    const bool others = model_->rowCount() > 0;
    list_->setVisible(others);
    terminateAll_->setVisible(others);
    layoutContent();
    update();
}

int ActiveSessionsDialog::contentHeight()
{
    return 5 * gui::style.sessionList.rowHeight + 2 * gui::style.px16 + terminateAll_->height();
}

void ActiveSessionsDialog::layoutContent()
{
    const int row = gui::style.sessionList.rowHeight;
    terminateAll_->move(0, gui::style.px16 + row);
    list_->setGeometry(0, terminateAll_->y() + terminateAll_->height() - 1 + gui::style.px16,
                       width(), height() - row - 2 * gui::style.px16 - terminateAll_->height());
}

void ActiveSessionsDialog::paintContent(QPainter& painter)
{
    tl::auth::TL_authSession* own = current_ ? current_->asAuthSession() : nullptr;
    const int row = gui::style.sessionList.rowHeight;
    if (own) {
        const int spacing = gui::style.sessionList.spacing;
        paintSessionRow(painter, QRect(0, spacing, width() - gui::style.px8, row - 2 * spacing),
                        base::fromTLstring(own->appTitle), base::fromTLstring(own->deviceTitle),
                        tr("current session"), base::fromTLstring(own->authLocation), true);
        return;
    }
    painter.setFont(gui::style.fontRegular14->font);
    painter.setPen(kLoadingGrey);
    painter.drawText(QRect(0, 0, width(), row), Qt::AlignLeft | Qt::AlignVCenter, tr("Loading..."));
}

void ActiveSessionsDialog::onTerminateAllClicked()
{
    auto* box = new MessageBox(tr("Are you sure you want to terminate all other sessions?"),
                               MessageBox::YesNo, 0);
    connect(box, &MessageBox::confirmed, this, [this] {
        if (hasPendingRequests())
            return;
        terminateAll_->setActive(false);
        send(QSharedPointer<tl::auth::TLPResetAuthorizations>::create(),
             rpc::RpcCallbackEx<tl::RVLVoid>::create(
                 [this](const QSharedPointer<tl::RVLVoid>&) {
                     terminateAll_->setActive(true);
                     load();
                 },
                 [this](const Error& error) {
                     terminateAll_->setActive(true);
                     onTerminateFailed(
                         "TLPResetAuthorizations", error,
                         tr("Unable to terminate all sessions, because you just logged in. "
                            "Please repeat later."),
                         QStringLiteral("dlg_unable_terminate_all_session"));
                 }),
             kOptions, 0, nullptr);
    });
    UiFacade::instance()->showDialog(box, true, false);
}

void ActiveSessionsDialog::askTerminateSession(QModelIndex index)
{
    auto* box = new MessageBox(tr("Do you want to terminate this session?"), MessageBox::YesNo, 0);
    const QVariant role = index.data(256);
    const quint64 keyId = role.isValid() ? role.value<quint64>() : 0;
    connect(box, &MessageBox::confirmed, this, [this, keyId] {
        if (hasPendingRequests() || keyId == 0)
            return;
        send(QSharedPointer<tl::auth::TLPTerminateSession>::create(tl::core::TLlong(keyId)),
             rpc::RpcCallbackEx<tl::RVLVoid>::create(
                 [this](const QSharedPointer<tl::RVLVoid>&) { load(); },
                 [this](const Error& error) {
                     onTerminateFailed(
                         "TLPTerminateSession", error,
                         tr("Unable to terminate session, because you just logged in. Please "
                            "repeat later."),
                         QStringLiteral("dlg_unable_terminate_session"));
                 }),
             kOptions, 0, nullptr);
    });
    UiFacade::instance()->showDialog(box, true, false);
}

void ActiveSessionsDialog::onTerminateFailed(const char* request, const Error& error,
                                             const QString& text, const QString& dialogName)
{
    logFailure(request, error);
    if (error.code() == kAuthkeyProbationPeriod || error.code() == kPasswordProbationPeriod)
        UiFacade::instance()->showInfo(text, dialogName);
}

}  // namespace crv::gui
