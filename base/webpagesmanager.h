#pragma once

#include "app/asyncop.h"
#include "net/error.h"
#include "net/rpcsender.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>

namespace tl::opengraph {
class TLWebPage;
}

namespace crv::base {

class Context;
class RVWebpageMedia;

// Told what the web pages manager brought.
class WebpagesSubscriber {
public:
    virtual ~WebpagesSubscriber();

    // A preview arrived by its id or by a pushed update.
    virtual void onWebpageUpdated(RVWebpageMedia* page) = 0;
};

// Fetches the link previews of one Context, at most one request in flight per
// page id, and stores every answer in the model. GUI thread only.
class WebpagesManager : public rpc::RpcSenderInContext {
public:
    explicit WebpagesManager(Context* context);
    // The sender's destructor cancels what is still pending.
    ~WebpagesManager() override;

    IOrganizationContext* organizationContext() override;

    void subscribe(WebpagesSubscriber* subscriber);
    void unsubscribe(WebpagesSubscriber* subscriber);

    // Asks the server for the page of `id`; nothing while that is in flight.
    void get(quint64 id);
    bool isLoading(quint64 id) const;
    // The end of every preview that arrives by id: its messages are refreshed
    // and the subscribers told.
    void webpageUpdated(RVWebpageMedia* page);

    // The reply handlers of a request by id.
    void onPageById(QSharedPointer<tl::opengraph::TLWebPage> page, quint64 id);
    void onPageByIdError(Error error, quint64 id);

private:
    Context* context_;
    QSet<WebpagesSubscriber*> subscribers_;
    QMap<quint64, AbstractAsyncOp> idRequests_;
};

}  // namespace crv::base
