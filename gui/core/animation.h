#pragma once

#include "app/core/rvsingleton.h"
#include "gui/theme/color.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>
#include <vector>

namespace crv {

// Easing functions: (from, delta, t) with t the progress from 0 to 1. Each
// gives from at 0 and from + delta at 1.
using EasingFunction = float (*)(float from, float delta, float t);
float easeLinear(float from, float delta, float t);
float easeOutCirc(float from, float delta, float t);
float easeOutCubicRoot(float from, float delta, float t);

// What the animation manager steps. A value is finished until it is started;
// it registers itself on start and unregisters on destruction. GUI thread only.
class AbstractAnimatedValue {
public:
    using Callback = std::function<void()>;

    AbstractAnimatedValue(EasingFunction easing, Callback callback);
    virtual ~AbstractAnimatedValue();

    AbstractAnimatedValue(const AbstractAnimatedValue&) = delete;
    AbstractAnimatedValue& operator=(const AbstractAnimatedValue&) = delete;

    // Advances to `now` (ms of the application clock); true when the value
    // is finished and may be dropped.
    virtual bool step(qint64 now) = 0;
    // Back to the start of the running animation, reported.
    virtual void restart() = 0;

    // Run on every change of the value. An empty function is a programming
    // error: calling it ends the program.
    void setCallback(Callback callback);
    // At least 10 ms; the start time is taken at the first step.
    void start(qint64 duration);
    // The value keeps what it has; the manager drops it at its next tick.
    void finish() { finished_ = true; }
    bool isFinished() const { return finished_; }
    float progress() const { return progress_; }
    qint64 duration() const { return duration_; }

protected:
    // Takes the start time at the first call and sets the progress; true
    // once the end is reached.
    bool advance(qint64 now)
    {
        if (startTime_ == 0)
            startTime_ = now;
        progress_ =
            duration_ > 0 ? std::min(1.0f, float(now - startTime_) / float(duration_)) : 1.0f;
        return progress_ >= 1.0f;
    }
    // The easing at the current progress; the linear one is computed in place.
    float ease(float from, float delta) const
    {
        return easing_ == &easeLinear ? from + delta * progress_ : easing_(from, delta, progress_);
    }
    void resetClock();
    void changed() { callback_(); }

    EasingFunction easing_;
    Callback callback_;
    // The manager's bookkeeping: the value's place in its list, or -1, and
    // whether it waits to join at the next tick.
    friend class AnimationManager;
    qint32 managerSlot_ = -1;
    bool pendingAddition_ = false;
    qint64 startTime_ = 0;
    qint64 duration_ = 0;
    float progress_ = 0.0f;
    bool finished_ = true;
};

// A number animated from one value to another, optionally in a loop.
template <typename T>
class AnimatedValue : public AbstractAnimatedValue {
    // Held signed so that falling animations of unsigned values work too.
    using Delta = std::conditional_t<std::is_integral_v<T>, qint64, T>;

public:
    AnimatedValue(EasingFunction easing, Callback callback, T initial = T())
        : AbstractAnimatedValue(easing, std::move(callback)), value_(initial)
    {
    }

    // Jumps to v and stops.
    void setValue(T v)
    {
        finished_ = true;
        loop_ = false;
        from_ = to_ = value_ = v;
        delta_ = Delta();
        changed();
    }

    void start(T from, T to, qint64 duration, bool loop = false)
    {
        loop_ = loop;
        from_ = from;
        delta_ = Delta(to) - Delta(from);
        to_ = to;
        value_ = from;
        AbstractAnimatedValue::start(duration);
    }

    T value() const { return value_; }
    bool isLooping() const { return loop_; }

    bool step(qint64 now) override
    {
        if (advance(now)) {
            if (loop_) {
                resetClock();
                value_ = from_;
            } else {
                finished_ = true;
                value_ = to_;
            }
            changed();
        }
        if (finished_)
            return true;
        const T next = convert(ease(float(from_), float(delta_)));
        if (next == value_)
            return false;
        value_ = next;
        changed();
        return false;
    }

    void restart() override
    {
        resetClock();
        value_ = from_;
        changed();
    }

private:
    static T convert(float eased)
    {
        if constexpr (std::is_unsigned_v<T>) {
            if (eased < 0.0f)
                return T(0);
        }
        // Integer types truncate toward zero.
        return static_cast<T>(eased);
    }

    bool loop_ = false;
    T from_ = T();
    Delta delta_ = Delta();
    T to_ = T();
    T value_;
};

// A colour animated channel by channel (red, green, blue, alpha).
class AnimatedColor : public AbstractAnimatedValue {
public:
    using Channels = std::array<qint16, 4>;

    AnimatedColor();
    explicit AnimatedColor(EasingFunction easing);
    explicit AnimatedColor(Callback callback);
    AnimatedColor(EasingFunction easing, Callback callback);

    // Jumps to the colour and stops.
    void setColor(const gui::Color& color);
    void start(const gui::Color& from, const gui::Color& to, qint64 duration);
    // Invalid while a channel lies outside 0 to 255.
    QColor color() const;
    const Channels& channels() const { return current_; }

    bool step(qint64 now) override;
    void restart() override;

private:
    Channels from_{};
    Channels delta_{};
    Channels current_{};
};

// Steps every running value from one 10 ms timer and forgets each once it has
// finished. Owns no value. Additions and removals made during a tick take
// effect at the start of the next one. GUI thread only.
class AnimationManager : public QObject, public RVSingleton<AnimationManager> {
public:
    static constexpr int kTickMs = 10;

    AnimationManager();
    ~AnimationManager() override;

    // Makes sure the instance exists; always true.
    bool init();
    void add(AbstractAnimatedValue* value);
    void remove(AbstractAnimatedValue* value);
    // One tick.
    void onTimer();
    // Stops the timer and forgets every value until the next addition.
    void shutdown();

    bool isRunning() const { return timer_.isActive(); }
    // Among the values the ticks step (pending additions not counted).
    bool isRegistered(const AbstractAnimatedValue* value) const;

private:
    void registerValue(AbstractAnimatedValue* value);
    void dropPendingAddition(AbstractAnimatedValue* value);

    // Additions made during a tick, in order.
    std::vector<AbstractAnimatedValue*> pendingAdditions_;
    // The values the ticks step. A value removed between ticks takes the
    // last one's place; one removed during a tick leaves a null slot that the
    // end of the tick closes.
    std::vector<AbstractAnimatedValue*> values_;
    bool ticking_ = false;
    // A slot was emptied during the present tick.
    bool holes_ = false;
    QTimer timer_;
};

}  // namespace crv
