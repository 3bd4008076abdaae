#pragma once

#include "gui/widgets/dialog.h"
#include "net/rpcsender.h"

#include <QModelIndex>

namespace crv {
class Error;
class ListedChannelsProxyModel;
}  // namespace crv

namespace crv::gui {

class SearchableList;

// The channels the current organisation lists publicly: loaded from the
// server on opening into the context's shared model, so a second opening
// shows them at once. A click opens the channel's conversation.
class ListedChannelsDialog : public ContextDialog, public rpc::RpcSenderActiveContext {
    Q_OBJECT

public:
    ListedChannelsDialog();
    ~ListedChannelsDialog() override;

    void prepare() override;
    bool onAccept() override;
    void layoutContent() override;

    SearchableList* list() const { return list_; }

public slots:
    void onChannelItemClicked(QModelIndex index);

private:
    void load();
    void onLoadFailed(const Error& error);

    ListedChannelsProxyModel* proxy_;
    SearchableList* list_;
};

}  // namespace crv::gui
