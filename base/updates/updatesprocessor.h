#pragma once

#include "tl/core/containers.h"

#include <QSharedPointer>
#include <QTimer>
#include <QtGlobal>

#include <map>
#include <memory>
#include <utility>

namespace crv::base {

// The intervals of the update streams, in milliseconds. Read when a stream is
// made; tests may shrink them before.
struct UpdatesTimings {
    qint32 gap = 2500;      // a hole in the held updates is waited for this long
    qint32 retry = 10000;   // a failed state request is sent again after this
    qint32 poll = 600000;   // a live persistent stream asks for its difference
                            // when nothing came for this long
    qint32 request = 5000;  // each of the three sends of a state or difference
                            // request times out after this
};

// The process-wide record.
UpdatesTimings& updatesTimings();

// Puts the updates of one stream in seq order. Updates that arrive ahead of
// their turn are held while the hole before them is open; the gap timer
// starts with the first such arrival and is not restarted by later ones.
// Each due update goes to applyUpdate, in ascending seq (signed). GUI thread
// only.
template <class T>
class UpdatesProcessor {
public:
    using UpdatePtr = QSharedPointer<T>;
    using UpdateList = tl::core::TLptrVector<T>;

    class AbstractUpdatesKeeper {
    public:
        virtual ~AbstractUpdatesKeeper() = default;
        virtual void apply(UpdatesProcessor* processor) = 0;
    };

    class SingleUpdate final : public AbstractUpdatesKeeper {
    public:
        explicit SingleUpdate(const UpdatePtr& update) : update_(update) {}
        void apply(UpdatesProcessor* processor) override { processor->applyUpdate(update_); }

    private:
        UpdatePtr update_;
    };

    // Updates that arrived together under one seq; applied in list order.
    class MultipleUpdates final : public AbstractUpdatesKeeper {
    public:
        explicit MultipleUpdates(const UpdateList& updates) : updates_(updates) {}
        void apply(UpdatesProcessor* processor) override
        {
            for (const UpdatePtr& update : std::as_const(updates_))
                processor->applyUpdate(update);
        }

    private:
        UpdateList updates_;
    };

    UpdatesProcessor()
    {
        gapTimer_.setSingleShot(true);
        gapTimer_.setInterval(updatesTimings().gap);
        QObject::connect(&gapTimer_, &QTimer::timeout, [this] { onGapTimeout(); });
    }

    UpdatesProcessor(const UpdatesProcessor&) = delete;
    UpdatesProcessor& operator=(const UpdatesProcessor&) = delete;

    // Holds `update` under `seq`, replacing (and deleting) a keeper held
    // there: the later arrival wins. Nothing is applied.
    void addUpdate(qint32 seq, const UpdatePtr& update)
    {
        pendingUpdates_[seq] = std::make_unique<SingleUpdate>(update);
    }

    void addUpdates(qint32 seq, const UpdateList& updates)
    {
        pendingUpdates_[seq] = std::make_unique<MultipleUpdates>(updates);
    }

    // Drops what is at or below localSeq, then applies the held run when it
    // joins localSeq without a hole (or, with `force`, across holes) and
    // moves localSeq to its highest seq. An open hole starts the gap timer
    // unless it runs already.
    //
    // The due keepers leave the map before they are applied. A handler that
    // hands the processor more updates meanwhile only gets them held: they
    // are looked at once the run is over and localSeq has moved, so none is
    // applied twice or ahead of its turn.
    void processPending(bool force)
    {
        if (applying_)
            return;
        while (!pendingUpdates_.empty() && pendingUpdates_.begin()->first <= localSeq_)
            pendingUpdates_.erase(pendingUpdates_.begin());
        if (pendingUpdates_.empty())
            return;

        const qint64 first = pendingUpdates_.begin()->first;
        const qint32 last = pendingUpdates_.rbegin()->first;
        const qint64 count = qint64(pendingUpdates_.size());
        const bool joined = first == qint64(localSeq_) + 1 && last - first == count - 1;
        if (!joined && !force) {
            if (!gapTimer_.isActive())
                gapTimer_.start();
            return;
        }

        gapTimer_.stop();
        const Keepers due = std::exchange(pendingUpdates_, Keepers());
        {
            const ApplyingScope scope(applying_);
            for (const auto& entry : due)
                entry.second->apply(this);
        }
        localSeq_ = last;
        if (!pendingUpdates_.empty())
            processPending(false);
    }

    // Hands one update to the stream's dispatcher.
    virtual void applyUpdate(const UpdatePtr& update) = 0;
    virtual void onGapTimeout() = 0;

protected:
    using Keepers = std::map<qint32, std::unique_ptr<AbstractUpdatesKeeper>>;

    ~UpdatesProcessor() = default;

    // Drops every held update and stops the gap timer.
    void dropPending()
    {
        pendingUpdates_.clear();
        gapTimer_.stop();
    }

    // The seq of the last applied update; -1: no state.
    qint32 localSeq_ = -1;
    QTimer gapTimer_;
    // Updates not yet due, by seq; the map owns its keepers.
    Keepers pendingUpdates_;

private:
    class ApplyingScope {
    public:
        explicit ApplyingScope(bool& flag) : flag_(flag) { flag_ = true; }
        ~ApplyingScope() { flag_ = false; }
        ApplyingScope(const ApplyingScope&) = delete;
        ApplyingScope& operator=(const ApplyingScope&) = delete;

    private:
        bool& flag_;
    };

    bool applying_ = false;
};

}  // namespace crv::base
