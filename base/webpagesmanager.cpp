/*
 * Requests link previews by id, puts the answers into the model of the Context and tells the
 * subscribers. idRequests_ holds an entry from just before a request is sent until its reply or
 * error handler runs, and that entry both blocks a second request and answers isLoading. A page
 * that arrives goes through onPageById to webpageUpdated; a failure only marks a page the model
 * already has.
 */
#include "base/webpagesmanager.h"

#include "app/applog.h"
#include "base/context.h"
#include "base/rvmodel.h"
#include "base/webpagemedia.h"
#include "net/rpccallbacks.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"

namespace crv::base {

WebpagesSubscriber::~WebpagesSubscriber() = default;

WebpagesManager::WebpagesManager(Context* context) : context_(context) {}

WebpagesManager::~WebpagesManager() = default;

IOrganizationContext* WebpagesManager::organizationContext()
{
    return context_;
}

void WebpagesManager::subscribe(WebpagesSubscriber* subscriber)
{
    subscribers_.insert(subscriber);
}

void WebpagesManager::unsubscribe(WebpagesSubscriber* subscriber)
{
    subscribers_.remove(subscriber);
}

void WebpagesManager::get(quint64 id)
{
    if (idRequests_.contains(id))
        return;
    auto request = QSharedPointer<tl::opengraph::TLPGetWebPageById>::create(tl::core::TLlong(id));
    auto callback =
        rpc::RpcResultCallbackWithParam<WebpagesManager, tl::opengraph::TLWebPage, quint64>::create(
            this, &WebpagesManager::onPageById, &WebpagesManager::onPageByIdError, id);
    // Listed before sending: a send refused at once answers inside send.
    idRequests_.insert(id, AbstractAsyncOp());
    AbstractAsyncOp op = send(request, callback, rpc::RequestOptions{5000, 3}, 0);
    // The handler may already have run inside send and removed the entry. Storing the operation
    // regardless would bring the entry back, and the id would count as loading with no reply left
    // to clear it.
    if (idRequests_.contains(id))
        idRequests_[id] = op;
}

bool WebpagesManager::isLoading(quint64 id) const
{
    return idRequests_.contains(id);
}

void WebpagesManager::webpageUpdated(RVWebpageMedia* page)
{
    if (context_)
        context_->model()->updateMessages(page, false);
    // The loop runs over a copy because a subscriber may subscribe or unsubscribe from its
    // callback. The lookup before each call skips those removed meanwhile, which may already be
    // destroyed.
    const QList<WebpagesSubscriber*> subscribers = subscribers_.values();
    for (WebpagesSubscriber* subscriber : subscribers) {
        if (subscribers_.contains(subscriber))
            subscriber->onWebpageUpdated(page);
    }
}

void WebpagesManager::onPageById(QSharedPointer<tl::opengraph::TLWebPage> page, quint64 id)
{
    // Cleared before anything else, so code called from here on sees the id as no longer loading
    // and can ask for it again.
    idRequests_.remove(id);
    if (!context_)
        return;
    RVWebpageMedia* media = context_->model()->addWebpage(page, true);
    if (!media)
        return;
    context_->model()->updateMessages(media, false);
    webpageUpdated(media);
}

void WebpagesManager::onPageByIdError(Error error, quint64 id)
{
    AppLog::instance()->msgv("webpages::manager", AppLog::Error, true, LogNormal,
                             "TLPGetWebPageById", error.toString());
    idRequests_.remove(id);
    if (!context_)
        return;
    // The model takes the id as signed. Subscribers are not told of a failure; just the messages
    // showing the page are refreshed.
    if (RVWebpageMedia* media = context_->model()->webpage(qint64(id))) {
        media->setFailed(true);
        context_->model()->updateMessages(media, false);
    }
}

}  // namespace crv::base
