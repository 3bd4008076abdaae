/*
 * The dialog lists an organisation's public channels through a proxy over the context's channel
 * model. Opening it sends one request, and the answer is added to that model, so rows reach the
 * list by way of the proxy and not from the answer itself. A temporary error sends the request
 * again, any other raises a message. Clicking a row shows that channel's history and closes the
 * dialog.
 */
#include "gui/accountdialogs/listedchannelsdialog.h"

#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvchannel.h"
#include "base/model/rvmodel.h"
#include "gui/lists/modellistedchannels.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchablelist.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/conversation/channels.h"
#include "tl/schema/conversation/requests.h"

namespace crv::gui {
namespace {

constexpr int kRowHeight = 54;

}  // namespace

ListedChannelsDialog::ListedChannelsDialog()
    : ContextDialog(tr("Listed Channels"), QString(), tr("Close"), gui::style.dialog),
      proxy_(new ListedChannelsProxyModel(ModelListedChannels::of(context()), this)),
      list_(new SearchableList(proxy_, scaled(kRowHeight, gui::style.scale), this))
{
    list_->setEmptyText(tr("No channels found"));
    list_->setModel(proxy_);
    list_->listView()->setItemDelegate(new ListedChannelDelegate(this));
    connect(list_->listView(), &QAbstractItemView::clicked, this,
            &ListedChannelsDialog::onChannelItemClicked);
}

ListedChannelsDialog::~ListedChannelsDialog() = default;

void ListedChannelsDialog::prepare()
{
    load();
}

void ListedChannelsDialog::load()
{
    list_->setEmptyText(tr("Loading..."));
    using Answer = tl::conversation::TLGetListedChannelsResponse;
    send(QSharedPointer<tl::conversation::TLPGetListedChannels>::create(),
         rpc::RpcCallbackEx<Answer>::create(
             [this](QSharedPointer<Answer> answer) {
                 list_->setEmptyText(tr("No channels found"));
                 // The model is looked up when the answer arrives, not captured when the request
                 // is sent; a missing model or a null answer adds nothing.
                 if (ModelListedChannels* listed = ModelListedChannels::of(context());
                     listed && answer)
                     listed->addChannels(*answer);
             },
             [this](const Error& error) { onLoadFailed(error); }),
         rpc::RequestOptions{5000, 3});
}

void ListedChannelsDialog::onLoadFailed(const Error& error)
{
    // Going back through load() gives the new attempt the same callbacks and options as the first
    // one.
    if (error.isTemporary()) {
        load();
        return;
    }
    UiFacade::instance()->showError(tr("Failed to get listed channels"), QString());
}

void ListedChannelsDialog::onChannelItemClicked(QModelIndex index)
{
    // A click counts only while the pointer is over the dialog. An invalid index has row and
    // column -1 and is dropped here as well.
    if (!underMouse() || index.row() < 0 || index.column() < 0)
        return;
    // The pointer travels as void*, so the model has to store it as exactly an RVPeerData*. A row
    // without one gives null.
    auto* peer =
        static_cast<base::RVPeerData*>(index.data(ModelListedChannels::ChannelRole).value<void*>());
    if (!peer)
        return;
    UiFacade::instance()->showPeerHistory(peer);
    close();
}

bool ListedChannelsDialog::onAccept()
{
    return true;
}

void ListedChannelsDialog::layoutContent()
{
    list_->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
