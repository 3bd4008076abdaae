/*
 * Carries the requests of one kind from the caller to the connection and reports those that fail.
 * sendRequest() queues an entry and signals haveRequests(); from then on the request moves between
 * the queued, sent and resend maps until it is answered, cancelled, timed out or cleaned up. These
 * maps sit in data_, each behind its own lock, because the connection works on another thread,
 * while callbacks_ is used here without a lock. The state goes from Stopped to Started, and back
 * either directly or through Destroying, in which new requests are refused.
 */
#include "net/session.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/numbers.h"
#include "app/platform/environment.h"
#include "net/connection.h"
#include "net/timings.h"
#include "tl/core/rvexception.h"
#include "tl/schema/transport/requests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>

namespace crv::net {

namespace {

constexpr const char* kCategory = "net::session";

quint64 randomWord()
{
    quint64 value = 0;
    base::randomBytes(&value, sizeof(value));
    return value;
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

// Deletes its request where it is delivered, or with the application when
// it never is.
class RequestRelease final : public QEvent {
public:
    explicit RequestRelease(Request* request) : QEvent(type()), request_(request) {}
    ~RequestRelease() override { delete request_; }

    static QEvent::Type type()
    {
        // The function-local static registers the event type once, on first use.
        static const QEvent::Type registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

private:
    Request* request_;
};

// A request holding a caller's object, let go on the thread that queued it:
// the object's strings may share their payloads, whose counts are plain
// integers, with values that thread keeps. Let go on another thread (the
// connection's, after an answer), it is deleted at home through the event
// loop.
RequestPtr callerRequest(quint64 id, const QSharedPointer<tl::core::RVLObject>& object,
                         qint64 timeout, qint32 maxSends)
{
    QThread* home = QThread::currentThread();
    auto release = [home](Request* request) {
        QCoreApplication* app = QCoreApplication::instance();
        // Deletes at once when already at home, and also when the application's event loop does
        // not run on the home thread, since an event posted to it would not get the request there.
        if (QThread::currentThread() == home || !app || app->thread() != home) {
            delete request;
            return;
        }
        QCoreApplication::postEvent(app, new RequestRelease(request));
    };
    return RequestPtr(new Request(id, object, true, timeout, maxSends), release);
}

std::atomic<quint32> requestCounter{1};
// The highest seconds given to a request id so far.
std::atomic<quint32> requestSeconds{0};

}  // namespace

// The seconds fill the high half and the counter the low half, so ids sort by time first. With 100
// seconds and counter 7 the id is 100 * 2^32 + 7 = 429496729607.
quint64 Session::nextRequestId()
{
    const quint32 low = requestCounter.fetch_add(1, std::memory_order_relaxed);
    // The queues send in id order: a clock set back (or corrected back by the
    // server's time) must not put new requests ahead of older ones.
    quint32 seconds = quint32(platform::clock()->serverTime());
    quint32 last = requestSeconds.load(std::memory_order_relaxed);
    // A failed exchange reloads `last`, so the loop ends once this value is stored or another
    // thread has stored one at least as high.
    while (seconds > last &&
           !requestSeconds.compare_exchange_weak(last, seconds, std::memory_order_relaxed)) {
    }
    // If the highest so far is 100 and the clock now says 98, the id still gets 100 and only the
    // counter tells it from its neighbours.
    seconds = std::max(seconds, last);
    return quint64(seconds) << 32 | low;
}

Session::Session(qint32 kind, qint32 layer, ConnectionService* owner)
    : ConnectionSession(owner),
      kind_(kind),
      owner_(owner),
      data_(layer),
      timeoutTimer_(this),
      idleTimer_(this),
      stopTimer_(this)
{
    registerConnectionStateType();
    const ConnectionTimings& t = connectionTimings();
    timeoutTimer_.setInterval(t.timeoutCheck);
    timeoutTimer_.setSingleShot(false);
    idleTimer_.setInterval(t.sessionIdle);
    idleTimer_.setSingleShot(true);
    // Its interval is given in destroy(), where it is started.
    stopTimer_.setSingleShot(true);
    connect(&timeoutTimer_, &QTimer::timeout, this, &Session::checkTimeouts);
    connect(&idleTimer_, &QTimer::timeout, this, &Session::checkActive);
    connect(&stopTimer_, &QTimer::timeout, this, &Session::stop);
}

Session::~Session()
{
    // Runs while the maps and callbacks still exist, so requests left over are failed with
    // SessionCleanup.
    stop();
}

quint64 Session::sessionId()
{
    QReadLocker lock(&data_.idsLock);
    return data_.sessionId;
}

void Session::setGlobalCallback(const rpc::RpcAbstractCallbackPtr& callback)
{
    globalCallback_ = callback;
}

void Session::setState(State state)
{
    // Stored before the signal, so that a directly connected slot sees the new state.
    state_ = state;
    emit stateChanged();
}

void Session::start()
{
    // Does nothing in Destroying either: the session has to reach Stopped before it can start
    // again.
    if (state_ != Stopped)
        return;
    {
        // Each start gets a fresh session id and salt, written under the lock that readers such as
        // sessionId() take.
        QWriteLocker lock(&data_.idsLock);
        data_.salt = randomWord();
        data_.sessionId = randomWord();
        data_.contentMessageCount = 0;
    }
    auto connection = std::make_unique<Connection>(this, kind_ == 0 ? 3 : 2);
    connection_.reset();
    connection_ = std::move(connection);
    connection_->start();
    // Kind 0 never starts the idle timer, here or in sendRequest(), so idleness does not end that
    // session.
    if (kind_ != 0)
        idleTimer_.start();
    setState(Started);
}

void Session::stop()
{
    if (state_ == Stopped)
        return;
    timeoutTimer_.stop();
    idleTimer_.stop();
    stopTimer_.stop();
    if (connection_) {
        connection_->stop();
        connection_.reset();
    }
    // Needs the maps as they are to find whom to notify, so it runs before data_.clear().
    cleanup();
    data_.clear();
    setState(Stopped);
}

void Session::destroy()
{
    if (state_ != Started)
        return;
    // Pending callers get their error now; what follows only serves to tell the server.
    cleanup();
    quint64 serverSessionId = 0;
    {
        QReadLocker lock(&data_.idsLock);
        serverSessionId = data_.serverSessionId;
    }
    // Allowed a single send, as the stop timer started below ends the session whether or not an
    // answer comes.
    auto request = RequestPtr::create(
        nextRequestId(),
        QSharedPointer<tl::MTPDestroySession>::create(tl::core::TLlong(serverSessionId)), false,
        5000, 1);
    {
        QWriteLocker lock(&data_.queuedLock);
        data_.queuedRequests.insert(request->id(), request);
    }
    emit haveRequests();
    stopTimer_.start(connectionTimings().destroyWait);
    setState(Destroying);
}

bool Session::doConnection()
{
    if (!connection_)
        return false;
    return connection_->connectToServer();
}

void Session::onConnectionStateChanged(ConnectionState newState, ConnectionState /*oldState*/)
{
    AppLog::instance()->msgv(kCategory, AppLog::Info, true, LogExtended,
                             QStringLiteral("sid(%1) connection state => [%2]")
                                 .arg(kind_)
                                 .arg(QLatin1String(connectionStateName(qint32(newState)))));
    // Requests queued before the connection was up have had their signal already, so it is given
    // again here.
    if (newState == Connected && hasRequests()) {
        emit haveRequests();
        timeoutTimer_.start();
    }
    emit connectionStateChanged(newState);
}

void Session::onConnectionError(tint32 errorCode)
{
    if (errorCode == 2 || errorCode == 401) {
        // Reported only while started, so a session being destroyed does not raise it.
        if (state_ == Started)
            emit authError();
    } else if (errorCode == 433) {
        emit unsupportedLayerError();
    }
}

// responseReceived() is in replydispatch.cpp.

void Session::onRemoteSessionCreated()
{
    quint64 firstMessageId = 0;
    {
        QReadLocker lock(&data_.idsLock);
        firstMessageId = data_.firstMessageId;
        AppLog::instance()->msgv(
            kCategory, AppLog::Info, true, LogExtended,
            QStringLiteral("remote session created sid(%1): id(0x%2), srvId(0x%3), srvSalt(0x%4), "
                           "firstMsgId(0x%5)")
                .arg(kind_)
                .arg(hex(data_.sessionId), hex(data_.serverSessionId), hex(data_.serverSalt),
                     hex(data_.firstMessageId)));
    }
    // What went before the session's first message never reached it and is
    // sent again; what the server got since, or is on its way now, stays
    // waiting for its answer (sending it again would run it twice).
    QMap<quint64, RequestPtr> sent;
    {
        // With a first message id of 100, a request carried by message 90 is taken out to be
        // resent, while carrier 120 or 0 stays. A first message id of 0 takes all of them.
        QWriteLocker lock(&data_.sentLock);
        for (auto it = data_.sentRequests.begin(); it != data_.sentRequests.end();) {
            const quint64 carrier = it.value()->carrierId();
            if (firstMessageId != 0 && (carrier == 0 || carrier >= firstMessageId)) {
                ++it;
            } else {
                sent.insert(it.key(), it.value());
                it = data_.sentRequests.erase(it);
            }
        }
    }
    {
        QWriteLocker lock(&data_.resendLock);
        for (const RequestPtr& request : std::as_const(sent)) {
            request->resetSending();
            // The sent map is keyed by message id but the resend map by request id, hence the new
            // key.
            data_.resendRequests.insert(request->id(), request);
        }
    }
    if (hasRequests()) {
        emit haveRequests();
        timeoutTimer_.start();
    }
    emit sessionCreated();
}

void Session::onRequestsSent()
{
    // Starting a running QTimer again would restart its interval and put off the next check.
    if (!timeoutTimer_.isActive() && hasRequests())
        timeoutTimer_.start();
}

void Session::checkActive()
{
    // The idle timer is single-shot, so it has to be started again or the session would not be
    // looked at any more.
    if (hasRequests()) {
        idleTimer_.start();
        return;
    }
    // destroy() clears the callbacks, so answers still waiting to be handled put it off for
    // another interval.
    bool answersWaiting = false;
    {
        QWriteLocker lock(&data_.answersLock);
        answersWaiting = !data_.answers.isEmpty();
    }
    if (answersWaiting)
        idleTimer_.start();
    else
        destroy();
}

// ---------------------------------------------------------------------------
// Requests

quint64 Session::sendRequest(const QSharedPointer<tl::core::RVLObject>& request,
                             const rpc::RpcAbstractCallbackPtr& callback, quint32 timeout,
                             qint32 maxSends)
{
    // A return of 0 means that nothing was queued and the callback was not stored;
    // RpcSender::send() turns it into an RpcCallFailed error.
    if (state_ == Destroying)
        return 0;
    // A request that cannot be written (a required field left empty) is
    // refused here; on the connection thread it would end the program.
    qint64 size = 0;
    try {
        if (request)
            size = request->byteSize();
    } catch (const RVException& e) {
        AppLog::instance()->msgv(kCategory, AppLog::Critical, true, LogNormal,
                                 "sendRequest() unable to write request:", e.what());
        return 0;
    }
    // The server drops the connection on a packet above its limit, and the
    // request would go out again on every new one.
    if (!fitsPacket(size)) {
        AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal,
                                 "sendRequest() request too large for a packet:", size);
        return 0;
    }
    const quint64 id = nextRequestId();
    RequestPtr entry = callerRequest(id, request, qint64(timeout), maxSends);
    entry->noteBodySize(size);
    {
        QWriteLocker lock(&data_.queuedLock);
        data_.queuedRequests.insert(id, entry);
    }
    // Stored before the connection is signalled, so that an answer finds its callback.
    if (callback)
        callbacks_.insert(id, callback);
    if (state_ == Started) {
        // Each new request moves the idle check back by a full interval.
        if (kind_ != 0)
            idleTimer_.start();
        emit haveRequests();
        timeoutTimer_.start();
    } else {
        // The session is stopped, so this opens a connection; the request is already queued and is
        // signalled when onConnectionStateChanged() sees Connected.
        start();
    }
    return id;
}

// The request may be in any of the maps, so all are tried, each under its own lock and one after
// the other. The callback goes first, so the caller hears nothing more. An unknown id changes
// nothing in them.
void Session::cancel(quint64 requestId)
{
    callbacks_.remove(requestId);
    bool found = false;
    quint64 messageId = 0;
    {
        QWriteLocker lock(&data_.messageIdsLock);
        // An entry here means the request was given a message id, so the server may have it and
        // has to be told to drop the answer.
        auto it = data_.messageIds.find(requestId);
        if (it != data_.messageIds.end()) {
            found = true;
            messageId = it.value();
            data_.messageIds.erase(it);
        }
    }
    if (found) {
        RequestPtr sent;
        {
            QWriteLocker lock(&data_.sentLock);
            sent = data_.sentRequests.take(messageId);
        }
        if (sent) {
            QWriteLocker lock(&data_.droppedLock);
            // Kept under its message id until its deadline passes in checkTimeouts().
            data_.droppedRequests.insert(messageId, sent);
        }
        if (state_ == Started) {
            // The notice is a request of its own, with a new id, no callback and a single send.
            auto drop = RequestPtr::create(
                nextRequestId(),
                QSharedPointer<tl::MTPRpcDropAnswer>::create(tl::core::TLlong(messageId)), false,
                3000, 1);
            QWriteLocker lock(&data_.queuedLock);
            data_.queuedRequests.insert(drop->id(), drop);
        }
    }
    {
        QWriteLocker lock(&data_.queuedLock);
        data_.queuedRequests.remove(requestId);
    }
    {
        QWriteLocker lock(&data_.resendLock);
        data_.resendRequests.remove(requestId);
    }
    {
        QWriteLocker lock(&data_.answersLock);
        data_.answers.remove(requestId);
    }
    // Signalled only now, with the cancelled request out of the queues, so that the connection is
    // not woken while it could still pick it up.
    if (state_ == Started && found)
        emit haveRequests();
    if (!hasRequests())
        timeoutTimer_.stop();
}

void Session::checkTimeouts()
{
    const qint64 now = platform::clock()->elapsedMs();
    // Ids are only collected under the locks. The handlers run at the end with no lock held,
    // because they may call sendRequest() or cancel(), which take the same locks and would block.
    QList<quint64> timedOut;
    {
        // The sent lock is the outer one; those for message ids, resends and ids are taken inside
        // it. cleanup() nests in the same order, and taking them the other way round could
        // deadlock.
        QWriteLocker sentLock(&data_.sentLock);
        for (auto it = data_.sentRequests.begin(); it != data_.sentRequests.end();) {
            // A reference into the map, so in each branch the erase has to come after its last
            // use.
            const RequestPtr& request = it.value();
            const qint64 deadline = request->deadline();
            // Its bytes are still on their way: the time-out starts when they arrive.
            if (request->buffered() || now - request->lastSendTime() < deadline) {
                ++it;
            } else if (request->sendCount() >= request->maxSends()) {
                timedOut.append(request->id());
                {
                    QWriteLocker lock(&data_.messageIdsLock);
                    data_.messageIds.remove(request->id());
                }
                it = data_.sentRequests.erase(it);
            } else if (request->acknowledged()) {
                // An acknowledged request is marked as sent instead of being sent again, and stays
                // in the map to wait for its answer.
                request->markSent();
                ++it;
            } else {
                AppLog::instance()->msgv(kCategory, AppLog::Warn, true, LogExtended,
                                         "resend request:", hex(request->id()),
                                         "timeout:", deadline);
                {
                    QWriteLocker lock(&data_.resendLock);
                    data_.resendRequests.insert(request->id(), request);
                }
                {
                    QWriteLocker lock(&data_.idsLock);
                    ++data_.resendCount;
                }
                it = data_.sentRequests.erase(it);
            }
        }
    }
    {
        QWriteLocker lock(&data_.droppedLock);
        for (auto it = data_.droppedRequests.begin(); it != data_.droppedRequests.end();) {
            // Ends without an error call, since cancel() has already removed the callback.
            if (now - it.value()->lastSendTime() >= it.value()->deadline())
                it = data_.droppedRequests.erase(it);
            else
                ++it;
        }
    }
    // Evaluated after the walk above, which may have removed the last request and so made the
    // timer needless.
    if (hasRequests()) {
        bool resend = false;
        {
            QReadLocker lock(&data_.resendLock);
            resend = !data_.resendRequests.isEmpty();
        }
        if (resend)
            emit haveRequests();
    } else {
        timeoutTimer_.stop();
    }
    if (timedOut.isEmpty())
        return;
    {
        QWriteLocker lock(&data_.idsLock);
        data_.timeoutCount += quint64(timedOut.size());
    }
    for (quint64 id : std::as_const(timedOut)) {
        // Null when the request came without a callback, or when a handler earlier in this loop
        // cancelled it.
        if (rpc::RpcAbstractCallbackPtr callback = takeCallback(id))
            callback->onError(crv::Error(crv::Error::RequestTimeout));
    }
}

void Session::cleanup()
{
    // Gathers the ids of queued, resent and sent requests under the locks and calls the handlers
    // after releasing them, as checkTimeouts() does. The three maps themselves are not emptied
    // here.
    QList<quint64> ids;
    {
        QWriteLocker lock(&data_.queuedLock);
        ids += data_.queuedRequests.keys();
    }
    {
        QWriteLocker lock(&data_.resendLock);
        ids += data_.resendRequests.keys();
    }
    {
        QWriteLocker sentLock(&data_.sentLock);
        for (const RequestPtr& request : std::as_const(data_.sentRequests)) {
            {
                QWriteLocker lock(&data_.messageIdsLock);
                data_.messageIds.remove(request->id());
            }
            ids.append(request->id());
        }
    }
    for (quint64 id : std::as_const(ids)) {
        if (rpc::RpcAbstractCallbackPtr callback = takeCallback(id))
            callback->onError(crv::Error(crv::Error::SessionCleanup));
    }
    // A callback whose request is in none of the three maps is let go here without an error call.
    callbacks_.clear();
}

rpc::RpcAbstractCallbackPtr Session::takeCallback(quint64 requestId)
{
    // Taking removes the entry, so each stored callback is handed out once; an unknown id gives
    // null.
    return callbacks_.take(requestId);
}

}  // namespace crv::net
