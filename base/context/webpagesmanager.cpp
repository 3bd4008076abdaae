#include "base/context/webpagesmanager.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "net/rpccallbacks.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"

namespace crv::base {

namespace {

constexpr char kLog[] = "webpages::manager";

}  // namespace

WebpagesTimings& webpagesTimings()
{
    static WebpagesTimings timings;
    return timings;
}

WebpagesSubscriber::~WebpagesSubscriber() = default;

WebpagesManager::WebpagesManager(Context* context) : context_(context)
{
    timer_.setSingleShot(true);
    timer_.setInterval(webpagesTimings().check);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onTimer(); });
}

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

template <typename Call>
void WebpagesManager::forEachSubscriber(Call&& call)
{
    // A subscriber may leave (or another one) while being told.
    const QList<WebpagesSubscriber*> subscribers = subscribers_.values();
    for (WebpagesSubscriber* subscriber : subscribers) {
        if (subscribers_.contains(subscriber))
            call(subscriber);
    }
}

template <typename Key>
void WebpagesManager::sendOnce(QMap<Key, AbstractAsyncOp>& requests, const Key& key,
                               const QSharedPointer<tl::core::RVLRequest>& request,
                               const rpc::RpcAbstractCallbackPtr& callback)
{
    // Listed before sending: a send refused at once answers inside send.
    requests.insert(key, AbstractAsyncOp());
    AbstractAsyncOp op = send(request, callback, rpc::RequestOptions{5000, 3}, 0);
    if (requests.contains(key))
        requests[key] = op;
}

void WebpagesManager::get(const QString& url)
{
    if (urlRequests_.contains(url))
        return;
    sendOnce(
        urlRequests_, url,
        QSharedPointer<tl::opengraph::TLPGetWebPageByUrl>::create(
            tl::core::TLstring(url.toStdString())),
        rpc::makeCallback<tl::opengraph::TLWebPage>(
            [this, url](QSharedPointer<tl::opengraph::TLWebPage> page) { onPageByUrl(page, url); },
            [this, url](Error error) { onPageByUrlError(error, url); }));
}

void WebpagesManager::get(quint64 id)
{
    if (idRequests_.contains(id))
        return;
    sendOnce(
        idRequests_, id,
        QSharedPointer<tl::opengraph::TLPGetWebPageById>::create(tl::core::TLlong(id)),
        rpc::makeCallback<tl::opengraph::TLWebPage>(
            [this, id](QSharedPointer<tl::opengraph::TLWebPage> page) { onPageById(page, id); },
            [this, id](Error error) { onPageByIdError(error, id); }));
}

void WebpagesManager::cancel(const QString& url)
{
    auto it = urlRequests_.find(url);
    if (it == urlRequests_.end())
        return;
    AbstractAsyncOp op = it.value();
    urlRequests_.erase(it);
    op.cancel();
}

void WebpagesManager::cancel(quint64 id)
{
    auto it = idRequests_.find(id);
    if (it != idRequests_.end()) {
        AbstractAsyncOp op = it.value();
        idRequests_.erase(it);
        op.cancel();
    }
    if (context_)
        context_->model()->removeUnusedWebpage(qint64(id));
}

bool WebpagesManager::isLoading(quint64 id) const
{
    return idRequests_.contains(id) || delayedIds_.contains(id);
}

void WebpagesManager::webpageUpdated(RVWebpageMedia* page)
{
    if (!page)
        return;
    const quint64 id = quint64(page->id());
    if (delayedIds_.contains(id) && page->state() != RVWebpageMedia::Pending) {
        delayedIds_.remove(id);
        if (delayedIds_.isEmpty())
            timer_.stop();
    }
    if (context_)
        context_->model()->updateMessages(page, false);
    forEachSubscriber(
        [page](WebpagesSubscriber* subscriber) { subscriber->onWebpageUpdated(page); });
}

void WebpagesManager::reset()
{
    cancelAllRequests();
    timer_.stop();
    idRequests_.clear();
    urlRequests_.clear();
    delayedIds_.clear();
}

void WebpagesManager::onPageByUrl(QSharedPointer<tl::opengraph::TLWebPage> page, const QString& url)
{
    if (!urlRequests_.contains(url))
        return;
    urlRequests_.remove(url);
    RVWebpageMedia* media = storePage(page);
    if (!media)
        return;
    forEachSubscriber(
        [&url, media](WebpagesSubscriber* subscriber) { subscriber->onWebpageLoaded(url, media); });
    if (media->state() == RVWebpageMedia::Pending) {
        delayedIds_.insert(quint64(media->id()), appClock()->elapsedMs());
        if (!timer_.isActive())
            timer_.start();
    }
}

void WebpagesManager::onPageByUrlError(const Error& error, const QString& url)
{
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, "TLPGetWebPageByUrl",
                             error.toString());
    urlRequests_.remove(url);
    forEachSubscriber([&url](WebpagesSubscriber* subscriber) { subscriber->onWebpageFailed(url); });
}

void WebpagesManager::onPageById(QSharedPointer<tl::opengraph::TLWebPage> page, quint64 id)
{
    idRequests_.remove(id);
    // webpageUpdated() refreshes the page's messages.
    if (!context_)
        return;
    if (RVWebpageMedia* media = context_->model()->addWebpage(page, true))
        webpageUpdated(media);
}

RVWebpageMedia* WebpagesManager::storePage(const QSharedPointer<tl::opengraph::TLWebPage>& page)
{
    if (!context_)
        return nullptr;
    RVWebpageMedia* media = context_->model()->addWebpage(page, true);
    if (media)
        context_->model()->updateMessages(media, false);
    return media;
}

void WebpagesManager::onPageByIdError(Error error, quint64 id)
{
    AppLog::instance()->msgv(kLog, AppLog::Error, true, LogNormal, "TLPGetWebPageById",
                             error.toString());
    idRequests_.remove(id);
    if (!context_)
        return;
    if (RVWebpageMedia* media = context_->model()->webpage(qint64(id))) {
        // Its messages stop showing a load in progress.
        media->setLoaded(true);
        context_->model()->updateMessages(media, false);
    }
}

void WebpagesManager::onTimer()
{
    const qint64 now = appClock()->elapsedMs();
    const qint64 delay = webpagesTimings().delay;
    const QList<quint64> ids = delayedIds_.keys();
    for (quint64 id : ids) {
        auto it = delayedIds_.constFind(id);
        if (it == delayedIds_.cend() || now - it.value() <= delay)
            continue;
        delayedIds_.remove(id);
        get(id);
    }
    if (!delayedIds_.isEmpty())
        timer_.start(webpagesTimings().check);
}

}  // namespace crv::base
