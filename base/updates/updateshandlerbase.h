#pragma once

#include <QSharedPointer>

namespace tl {
class TLModel;
}

namespace crv::base {

// One update stream as the application manager and the contexts drive it.
// Paused from construction until start(); callers use start, pause and reset
// rather than the operations they run.
class UpdatesHandlerBase {
public:
    UpdatesHandlerBase() = default;
    virtual ~UpdatesHandlerBase();

    UpdatesHandlerBase(const UpdatesHandlerBase&) = delete;
    UpdatesHandlerBase& operator=(const UpdatesHandlerBase&) = delete;

    virtual void restart() = 0;
    // A pushed container; the stream tells its kinds apart by constructor id
    // and refuses others. True when it was taken.
    virtual bool onUpdates(const QSharedPointer<tl::TLModel>& updates) = 0;
    virtual void onStart() = 0;
    virtual void onPause() = 0;
    virtual void onReset() = 0;

    // Clears the paused flag, then onStart.
    void start();
    // Sets the paused flag, then onPause.
    void pause();
    // Sets the paused flag, then onReset.
    void reset();

    bool isPaused() const { return paused_; }

protected:
    bool paused_ = true;
};

}  // namespace crv::base
