#pragma once

#include "app/core/asyncop.h"
#include "base/updates/updateshandlerbase.h"

#include <QTimer>

#include <functional>

namespace crv::base {

// The request cycle of a stream the server keeps: a state request when the
// stream has none, then difference runs until it is caught up; containers
// go to the stream's processor only while no request is in flight. A failed
// state request is retried after a while, and a live stream that hears
// nothing for long asks for its difference. GUI thread only.
class PersistUpdatesHandler : public UpdatesHandlerBase {
public:
    PersistUpdatesHandler();
    ~PersistUpdatesHandler() override;

    void restart() override;
    bool onUpdates(const QSharedPointer<tl::TLModel>& updates) override;
    void onStart() override;
    void onPause() override;
    void onReset() override;

    virtual bool hasState() const = 0;
    // No state, and the stream's unread counters at 0.
    virtual void clearState() = 0;
    virtual AbstractAsyncOp makeStateRequest() = 0;
    // Asks from the current local seq.
    virtual AbstractAsyncOp makeDifferenceRequest() = 0;
    // Holds the container's updates and applies what is due; false for a
    // container of an unknown kind.
    virtual bool handleUpdates(const QSharedPointer<tl::TLModel>& updates) = 0;
    // Cancels the stream's own requests and drops every held update.
    virtual void clearPending() = 0;

    // Sends the state request unless one is in flight.
    void requestState();
    // Drops what is held and sends the difference request, unless one is in
    // flight (then a WARN line only).
    void requestDifference();

    bool isUpdating() const { return updating_; }
    // Calls the state callback when the value changes.
    void setUpdating(bool value);
    bool hasGap() const { return gap_; }
    // Called whenever the updating flag changes; read it with isUpdating().
    void setStateCallback(std::function<void()> callback);

protected:
    // The end of a difference run: another run when a container was refused
    // meanwhile, else the updating flag goes off.
    void finishDifferenceRun();

    // Held while a difference reply is applied: containers handed in by a
    // handler meanwhile are refused as if the request were still in flight.
    class DifferenceScope {
    public:
        explicit DifferenceScope(PersistUpdatesHandler* handler) : handler_(handler)
        {
            handler_->applyingDifference_ = true;
        }
        ~DifferenceScope() { handler_->applyingDifference_ = false; }
        DifferenceScope(const DifferenceScope&) = delete;
        DifferenceScope& operator=(const DifferenceScope&) = delete;

    private:
        PersistUpdatesHandler* handler_;
    };

    AbstractAsyncOp stateOp_;
    AbstractAsyncOp differenceOp_;
    // A container was refused for want of state or during a request.
    bool gap_ = false;
    // From sending a difference request to the end of its run.
    bool updating_ = false;
    std::function<void()> stateCallback_;
    QTimer retryTimer_;
    QTimer pollTimer_;

private:
    // Drops what is held and cancels both requests.
    void cancelRequests();

    bool applyingDifference_ = false;
};

}  // namespace crv::base
