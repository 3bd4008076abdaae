#pragma once

#include "net/rpcsender.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <functional>

namespace tl {
class TLInputPeer;
class TLUser;
}  // namespace tl
namespace tl::bot {
class TLSearchBotsResponse;
}
namespace tl::business {
class TLSearchBusinessesResponse;
class TLSuggestLocationResponse;
}  // namespace tl::business
namespace tl::organization {
class TLSearchOrganizationsResponse;
}
namespace tl::search {
class TLFoundMessages;
class TLSearchScheduledMeetingsResponse;
class TLSearchUsersResponse;
}  // namespace tl::search

namespace crv {
class Error;
namespace base {
class Context;
class HistoryBaseMessage;
class RVBusinessCard;
class RVOrganization;
class RVUser;
namespace meetings {
class ScheduledMeeting;
}
}  // namespace base
}  // namespace crv

namespace crv::search {

// Anything that takes the text typed into a search field.
class ISearchable {
public:
    virtual ~ISearchable() = default;
    virtual void search(const QString& text) = 0;
};

// The pause before a page that the server asked to wait for is sent again,
// in ms. Tests may shrink it.
struct SearcherTimings {
    qint32 floodWaitRetryMs = 20000;
};
SearcherTimings& searcherTimings();

// A search on the server, page by page: the text is sent once typing pauses
// for 300 ms, one request at a time; each page goes to the owner with
// whether more can be fetched. Keeps no results. GUI thread only.
class AbstractSearcher : public rpc::RpcSender, public ISearchable {
public:
    using Callback = std::function<void()>;

    static constexpr int kDebounceMs = 300;

    AbstractSearcher(Callback resetCallback, base::Context* context, qint32 pageSize,
                     qint32 minQueryLength);
    ~AbstractSearcher() override;

    // Starts a new search unless the text equals the query (ignoring case)
    // and the searcher was not invalidated; a text too short resets.
    void search(const QString& text) override;
    // Forgets the query and the offset, cancels the request in flight and
    // calls the reset callback.
    virtual void reset();
    // The next page, when none is pending, the wait is over and more may come.
    void fetch();

    bool hasMore() const { return hasMore_; }
    // A non-empty query with nothing more to fetch.
    bool isFinished() const { return !query_.isEmpty() && !hasMore_; }
    // The next search runs even for an unchanged text.
    void invalidate() { invalidated_ = true; }
    QString query() const { return query_; }
    qint32 offset() const { return offset_; }
    qint32 pageSize() const { return pageSize_; }
    void setPageSize(qint32 size) { pageSize_ = size; }
    void setMinQueryLength(qint32 length) { minQueryLength_ = length; }
    void setStartedCallback(Callback callback) { startedCallback_ = std::move(callback); }
    void setFinishedCallback(Callback callback) { finishedCallback_ = std::move(callback); }
    bool isWaiting() const { return timer_.isActive(); }

protected:
    // A change to false runs the finished callback.
    void setHasMore(bool hasMore);
    // Raises the offset to n; false when it is already there or beyond.
    bool advanceOffset(qint32 n);
    // The page's bookkeeping: the offset moves by `items`; more-to-fetch
    // comes from `more` when it moved, else it ends.
    void pageArrived(qint32 items, bool more);
    // The searcher's log line, then a resend of the same page for a
    // temporary error, else the end of the search. With `floodWaitMs` set,
    // a flood wait resends only after that pause.
    void failed(const char* category, const char* label, const Error& error,
                qint32 floodWaitMs = 0);

    virtual QSharedPointer<tl::core::RVLRequest> createRequest() = 0;
    virtual rpc::RpcAbstractCallbackPtr createResultHandler() = 0;

    base::Context* context() const { return context_; }

private:
    base::Context* context_;
    qint32 minQueryLength_;
    qint32 pageSize_;
    QString query_;
    bool hasMore_ = false;
    bool invalidated_ = false;
    qint32 offset_ = 0;
    QTimer timer_;
    Callback resetCallback_;
    Callback startedCallback_;
    Callback finishedCallback_;
};

// Communities the account has not got yet; no context.
class OrganizationsSearcher : public AbstractSearcher {
public:
    using Results = std::function<void(QList<QSharedPointer<base::RVOrganization>>, bool)>;

    OrganizationsSearcher(Results results, Callback resetCallback);

    void onResult(QSharedPointer<tl::organization::TLSearchOrganizationsResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;

private:
    Results results_;
};

// Users found by name, registered in the context's model; with the exclude
// flag those whose history was loaded or holds items are left out.
class AbstractUsersSearcher : public AbstractSearcher {
public:
    using Results = std::function<void(QList<const base::RVUser*>, bool)>;

    AbstractUsersSearcher(base::Context* context, Results results, Callback resetCallback,
                          bool exclude);

    // One leading "@" is dropped.
    void search(const QString& text) override;

protected:
    // Hands the page's kept users on; `botsOnly` leaves out every other kind.
    void usersArrived(const QList<QSharedPointer<tl::TLUser>>& items, bool botsOnly, bool more);

private:
    Results results_;
    bool exclude_;
};

// Users of the organisation.
class UsersSearcher : public AbstractUsersSearcher {
public:
    using AbstractUsersSearcher::AbstractUsersSearcher;

    void onResult(QSharedPointer<tl::search::TLSearchUsersResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;
};

struct Location {
    QString city;
    QString country;

    friend bool operator==(const Location& a, const Location& b)
    {
        return a.city == b.city && a.country == b.country;
    }
};

// Place names for the business search.
class LocationSearcher : public AbstractSearcher {
public:
    using Results = std::function<void(QList<Location>, bool)>;

    LocationSearcher(base::Context* context, Results results, Callback resetCallback);

    void onResult(QSharedPointer<tl::business::TLSuggestLocationResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;

private:
    Results results_;
};

// Bots, as users; the search ends at the answer's total.
class BotsSearcher : public AbstractUsersSearcher {
public:
    using AbstractUsersSearcher::AbstractUsersSearcher;

    void onResult(QSharedPointer<tl::bot::TLSearchBotsResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;
};

// Found messages, registered in the model without joining their histories'
// item lists.
class AbstractMessagesSearcher : public AbstractSearcher {
public:
    using Results = std::function<void(QList<const base::HistoryBaseMessage*>, bool)>;

    AbstractMessagesSearcher(base::Context* context, Results results, Callback resetCallback);

    qint32 totalHits() const { return totalHits_; }
    void reset() override;

    void onResult(QSharedPointer<tl::search::TLFoundMessages> answer);
    void onError(Error error);

protected:
    rpc::RpcAbstractCallbackPtr createResultHandler() override;

private:
    qint32 totalHits_ = 0;
    Results results_;
};

// Messages across the conversations of a scope: 1 channels, 2 anonymous
// chats, anything else the other conversations.
class GlobalMessagesSearcher : public AbstractMessagesSearcher {
public:
    GlobalMessagesSearcher(base::Context* context, qint32 scope, Results results,
                           Callback resetCallback);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;

private:
    qint32 scope_;
};

// Messages of one conversation; without a conversation nothing is sent.
class PeerMessagesSearcher : public AbstractMessagesSearcher {
public:
    PeerMessagesSearcher(base::Context* context, Results results, Callback resetCallback);

    // Always resets, even for the same conversation.
    void setPeer(const QSharedPointer<tl::TLInputPeer>& peer);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;

private:
    QSharedPointer<tl::TLInputPeer> peer_;
};

struct BusinessSearchFilter {
    qint64 categoryId = 0;
    QString location;
    bool availableNow = false;

    bool isEmpty() const { return categoryId == 0 && location.isEmpty() && !availableNow; }
    friend bool operator==(const BusinessSearchFilter& a, const BusinessSearchFilter& b)
    {
        return a.categoryId == b.categoryId && a.location == b.location &&
               a.availableNow == b.availableNow;
    }
};

// Business users, optionally by category, place and availability; with a
// filter an empty text is searched too.
class BusinessesSearcher : public AbstractSearcher {
public:
    using Results = std::function<void(QList<QSharedPointer<base::RVBusinessCard>>, bool)>;

    BusinessesSearcher(base::Context* context, Results results, Callback resetCallback);

    // An equal filter changes nothing; another one resets and invalidates.
    void setFilter(const BusinessSearchFilter& filter);
    BusinessSearchFilter filter() const { return filter_; }

    void onResult(QSharedPointer<tl::business::TLSearchBusinessesResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;

private:
    Results results_;
    BusinessSearchFilter filter_;
};

// Scheduled meetings by title; found ones are registered in the context's
// model. A flood wait resends the page after the timing record's pause.
class MeetingsSearcher : public AbstractSearcher {
public:
    using Results =
        std::function<void(const QList<const base::meetings::ScheduledMeeting*>&, bool)>;

    MeetingsSearcher(base::Context* context, Results results, Callback resetCallback);

    void onResult(QSharedPointer<tl::search::TLSearchScheduledMeetingsResponse> answer);
    void onError(Error error);

protected:
    QSharedPointer<tl::core::RVLRequest> createRequest() override;
    rpc::RpcAbstractCallbackPtr createResultHandler() override;

private:
    Results results_;
};

}  // namespace crv::search
