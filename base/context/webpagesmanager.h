#pragma once

#include "app/core/asyncop.h"
#include "net/error.h"
#include "net/rpcsender.h"

#include <QMap>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

namespace tl::opengraph {
class TLWebPage;
}

namespace crv::base {

class Context;
class RVWebpageMedia;

// The intervals of the web pages manager, in milliseconds. Read when a manager
// is made (check) and at each check (delay); tests may shrink them before.
struct WebpagesTimings {
    qint32 check = 1000;  // between two looks at the delayed ids
    qint32 delay = 6000;  // a pending page is asked for again once it waited longer
};

// The process-wide record.
WebpagesTimings& webpagesTimings();

// Told what the web pages manager brought.
class WebpagesSubscriber {
public:
    virtual ~WebpagesSubscriber();

    // The preview asked for by its address arrived.
    virtual void onWebpageLoaded(const QString& url, RVWebpageMedia* page) = 0;
    // The request by address failed.
    virtual void onWebpageFailed(const QString& url) = 0;
    // A preview arrived by its id or by a pushed update.
    virtual void onWebpageUpdated(RVWebpageMedia* page) = 0;
};

// Fetches the link previews of one Context, at most one request in flight per
// address and per page id, stores every answer in the model and asks once
// more, by id, for a page that came back still pending. GUI thread only.
class WebpagesManager : public rpc::RpcSenderInContext {
public:
    explicit WebpagesManager(Context* context);
    // The sender's destructor cancels what is still pending.
    ~WebpagesManager() override;

    IOrganizationContext* organizationContext() override;

    void subscribe(WebpagesSubscriber* subscriber);
    void unsubscribe(WebpagesSubscriber* subscriber);

    // Asks the server for the page at an address (compared exactly);
    // nothing while that is in flight.
    void get(const QString& url);
    // Asks the server for the page of `id`; nothing while that is in flight.
    void get(quint64 id);
    // Forgets the request without telling anyone.
    void cancel(const QString& url);
    // Forgets the request, then drops the preview unless a message shows it.
    void cancel(quint64 id);
    // In flight, or waiting to be asked for again.
    bool isLoading(quint64 id) const;
    // The end of every preview that arrives by id: its messages are refreshed
    // and the subscribers told.
    void webpageUpdated(RVWebpageMedia* page);
    // Cancels every request and forgets the waiting ids; subscribers stay.
    void reset();

    bool isRequested(const QString& url) const { return urlRequests_.contains(url); }
    bool isDelayed(quint64 id) const { return delayedIds_.contains(id); }
    const QTimer& timer() const { return timer_; }

    // The reply handlers.
    void onPageByUrl(QSharedPointer<tl::opengraph::TLWebPage> page, const QString& url);
    void onPageByUrlError(const Error& error, const QString& url);
    void onPageById(QSharedPointer<tl::opengraph::TLWebPage> page, quint64 id);
    void onPageByIdError(Error error, quint64 id);

private:
    // Asks again for the ids that waited long enough.
    void onTimer();
    template <typename Call>
    void forEachSubscriber(Call&& call);
    // The page into the model (an existing preview updated) and its messages
    // refreshed; null without a Context or a page.
    RVWebpageMedia* storePage(const QSharedPointer<tl::opengraph::TLWebPage>& page);
    // One request per key in flight, its handle kept under the key.
    template <typename Key>
    void sendOnce(QMap<Key, AbstractAsyncOp>& requests, const Key& key,
                  const QSharedPointer<tl::core::RVLRequest>& request,
                  const rpc::RpcAbstractCallbackPtr& callback);

    Context* context_;
    QSet<WebpagesSubscriber*> subscribers_;
    QMap<QString, AbstractAsyncOp> urlRequests_;
    QMap<quint64, AbstractAsyncOp> idRequests_;
    QMap<quint64, qint64> delayedIds_;
    QTimer timer_;
};

}  // namespace crv::base
