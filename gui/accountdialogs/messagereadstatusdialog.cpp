/*
 * The dialog asks the server who has read one message and shows the readers sorted by name. The
 * context is found through the message's history and peer, and the request goes out in prepare().
 * The answer first feeds its users to the context's model, then becomes entries of the reader
 * model, which the proxy sorts for the list view. loading_ ties the delayed busy state to the
 * request, and both outcomes clear it. A context reset cancels the request and drops the message
 * and the rows.
 */
#include "gui/accountdialogs/messagereadstatusdialog.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/readstatus.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/listview.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/messages/info.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/userid.h"

#include <QSortFilterProxyModel>
#include <QTimer>

namespace crv::gui {

namespace {

// Both numbers must match the roles the reader model and its delegate use: this one yields the
// user pointer, the next one the sort key.
constexpr int kUserRole = 259;
constexpr int kNameRole = 264;

DialogMetrics metricsOf()
{
    return DialogMetrics(gui::style.scale, 320, 500, 15, 30);
}

base::RVPeerData* peerOf(const base::HistoryBaseMessage* message)
{
    base::History* history = message ? message->history() : nullptr;
    return history ? history->peer() : nullptr;
}

// Gives null as soon as the message, its history or its peer is missing. It is a free function
// because the base class needs the context before any member exists.
base::Context* contextOf(const base::HistoryBaseMessage* message)
{
    base::RVPeerData* peer = peerOf(message);
    return peer ? peer->context() : nullptr;
}

// A reader id comes in one of two forms, and both end up as a 64-bit value. A null entry or
// another form gives 0.
qint64 userIdOf(const QSharedPointer<tl::TLCorvantoUserId>& entry)
{
    if (!entry)
        return 0;
    if (tl::TL_corvantoUserId* id = entry->asCorvantoUserId())
        return id->id.value;
    if (tl::TL_corvantoUserIdTemp* id = entry->asCorvantoUserIdTemp())
        return qint64(id->id.value);
    return 0;
}

}  // namespace

MessageReadStatusDialog::MessageReadStatusDialog(base::HistoryBaseMessage* message)
    : ContextDialog(contextOf(message), tr("Seen by"), QString(), QString(), metricsOf()),
      message_(message),
      readers_(new ModelMessageReadStatus(contextOf(message))),
      proxy_(new QSortFilterProxyModel(this)),
      listView_(new ListView(this, ListView::HandCursor | ListView::HideScrollBarOnLeave))
{
    // The model is created without a parent; from here on the dialog owns it and frees it.
    readers_->setParent(this);
    proxy_->setDynamicSortFilter(true);
    proxy_->setFilterCaseSensitivity(Qt::CaseSensitive);
    proxy_->setSortCaseSensitivity(Qt::CaseSensitive);
    // The dynamic sort keeps this order when setEntries() fills the model later, so sort() is
    // needed only once. Comparing with case puts "Zoe" before "adam".
    proxy_->setSortRole(kNameRole);
    proxy_->setSourceModel(readers_);
    proxy_->sort(0, Qt::AscendingOrder);
    listView_->setModel(proxy_);
    listView_->setItemDelegate(new ReadByDelegate(this));
    listView_->setEmptyText(tr("Loading..."));
    connect(listView_, &QAbstractItemView::clicked, this, &MessageReadStatusDialog::onRowClicked);
}

MessageReadStatusDialog::~MessageReadStatusDialog() = default;

base::IOrganizationContext* MessageReadStatusDialog::organizationContext()
{
    return context();
}

void MessageReadStatusDialog::prepare()
{
    // The holder that shows the busy state exists from the next turn on.
    loading_ = true;
    // The answer may come before this timer fires. Without the check the dialog would then turn
    // busy with no request left to end it.
    QTimer::singleShot(0, this, [this] {
        if (loading_)
            setBusy(true);
    });
    base::RVPeerData* peer = peerOf(message_);
    auto request = QSharedPointer<tl::messages::TLPGetMessageReadStatus>::create(
        peer ? peer->inputPeer() : nullptr, tl::core::TLint(message_ ? message_->id() : 0));
    using Answer = tl::messages::TLMessageReadStatus;
    send(request,
         rpc::RpcCallbackEx<Answer>::create(
             [this](QSharedPointer<Answer> answer) { onStatus(answer); },
             [this](const Error& error) { onStatusFailed(error); }),
         rpc::RequestOptions{5000, 3});
}

void MessageReadStatusDialog::onStatus(
    const QSharedPointer<tl::messages::TLMessageReadStatus>& status)
{
    base::Context* own = context();
    QList<ModelMessageReadStatus::Entry> entries;
    if (status && own) {
        // The users go into the model first, because the loop below looks each reader up there by
        // id.
        own->model()->addPeers(status->mentionedUserEntities);
        for (const QSharedPointer<tl::TLCorvantoUserId>& reader : status->readBy) {
            const qint64 id = userIdOf(reader);
            entries.append({id, own->model()->user(id)});
        }
    }
    // This also runs for a null answer or a lost context: the list is then empty and the busy
    // state still ends.
    readers_->setEntries(entries);
    listView_->setEmptyText(tr("Nobody read yet"));
    loading_ = false;
    setBusy(false);
}

void MessageReadStatusDialog::onStatusFailed(const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, "TLPGetMessageReadStatus",
                             error.toString());
    listView_->setEmptyText(tr("Failed to get read status"));
    loading_ = false;
    setBusy(false);
}

void MessageReadStatusDialog::onContextReset()
{
    // Cancelling comes first, so that no late answer runs against a context that is being reset.
    cancelAllRequests();
    message_ = nullptr;
    close();
    // Past the closing snapshot no row may reach its freed user.
    readers_->setEntries({});
}

void MessageReadStatusDialog::onRowClicked(QModelIndex index)
{
    // A reader whose user is not known has no pointer here, and the click on that row does
    // nothing.
    auto* reader = static_cast<base::RVUser*>(index.data(kUserRole).value<void*>());
    if (!reader)
        return;
    UiFacade::instance()->showPeerInfo(reader, false);
    close();
}

int MessageReadStatusDialog::contentHeight()
{
    // The height is fixed at six times 55, or 330 before scaling, whatever the number of readers,
    // so it does not change when the answer arrives.
    return 6 * scaled(55, gui::style.scale);
}

void MessageReadStatusDialog::layoutContent()
{
    listView_->setGeometry(0, 0, width(), height());
}

}  // namespace crv::gui
