#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QModelIndex>

class QSortFilterProxyModel;

namespace crv {
class Error;
class ModelMessageReadStatus;
namespace base {
class HistoryBaseMessage;
}
}  // namespace crv

namespace tl::messages {
class TLMessageReadStatus;
}

namespace crv::gui {

class ListView;

// "Seen by": who has read one message, loaded from the server when the
// dialog opens, in the context of the message's conversation. A click on a
// known reader opens the profile.
class MessageReadStatusDialog : public ContextDialog, public rpc::RpcSenderInContext {
    Q_OBJECT

public:
    explicit MessageReadStatusDialog(base::HistoryBaseMessage* message);
    ~MessageReadStatusDialog() override;

    void prepare() override;
    int contentHeight() override;
    void layoutContent() override;
    base::IOrganizationContext* organizationContext() override;
    // The reset frees the message and the readers' users: the dialog goes.
    void onContextReset() override;

    ListView* listView() const { return listView_; }
    QSortFilterProxyModel* proxy() const { return proxy_; }

public slots:
    void onRowClicked(QModelIndex index);

private:
    void onStatus(const QSharedPointer<tl::messages::TLMessageReadStatus>& status);
    void onStatusFailed(const Error& error);

    base::HistoryBaseMessage* message_;
    ModelMessageReadStatus* readers_;
    QSortFilterProxyModel* proxy_;
    ListView* listView_;
    bool loading_ = false;
};

}  // namespace crv::gui
