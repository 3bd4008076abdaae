#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QModelIndex>
#include <QSharedPointer>

class QSortFilterProxyModel;

namespace tl::auth {
class TLActiveSessions;
class TLAuthSession;
}  // namespace tl::auth

namespace crv {
class Error;
class ModelAuthSessions;
}  // namespace crv

namespace crv::gui {

class ListView;
class TextButton;

// The account's signed-in sessions: this client's own at the top, the
// others listed newest sign-in first, each of them or all at once ended on
// request.
class ActiveSessionsDialog : public Dialog, public rpc::RpcSender {
    Q_OBJECT

public:
    ActiveSessionsDialog();
    ~ActiveSessionsDialog() override;

    void prepare() override;
    int contentHeight() override;
    void layoutContent() override;
    void paintContent(QPainter& painter) override;

    // Asks the server again unless a request is still pending.
    void load();

    ListView* list() const { return list_; }
    TextButton* terminateAllButton() const { return terminateAll_; }
    const QSharedPointer<tl::auth::TLAuthSession>& currentSession() const { return current_; }

public slots:
    void onTerminateAllClicked();
    void askTerminateSession(QModelIndex index);

private:
    void onSessions(QSharedPointer<tl::auth::TLActiveSessions> answer);
    void onTerminateFailed(const char* request, const Error& error, const QString& text,
                           const QString& dialogName);

    ModelAuthSessions* model_ = nullptr;
    QSharedPointer<tl::auth::TLAuthSession> current_;
    ListView* list_;
    TextButton* terminateAll_;
};

}  // namespace crv::gui
