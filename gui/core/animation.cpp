#include "gui/core/animation.h"

#include "app/core/clock.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>

namespace crv {

float easeLinear(float from, float delta, float t)
{
    return from + delta * t;
}

float easeOutCirc(float from, float delta, float t)
{
    const float u = t - 1.0f;
    return from + delta * std::sqrt(1.0f - u * u);
}

float easeOutCubicRoot(float from, float delta, float t)
{
    const float u = t - 1.0f;
    return from + delta * std::sqrt(u * u * u + 1.0f);
}

namespace {

constexpr qint64 kMinDuration = 10;

// Stands in for a missing callback: reaching it is a programming error.
struct MissingCallback {
    void operator()() const { qFatal("Assertion \"0\" failed in operator()"); }
};

}  // namespace

AbstractAnimatedValue::AbstractAnimatedValue(EasingFunction easing, Callback callback)
    : easing_(easing)
{
    setCallback(std::move(callback));
}

AbstractAnimatedValue::~AbstractAnimatedValue()
{
    // Without a manager nothing is registered; none is made here, so that a
    // value outliving the clean-up leaves no manager behind.
    if (AnimationManager::exists())
        AnimationManager::instance()->remove(this);
}

void AbstractAnimatedValue::setCallback(Callback callback)
{
    if (callback)
        callback_ = std::move(callback);
    else
        callback_ = MissingCallback();
}

void AbstractAnimatedValue::start(qint64 duration)
{
    startTime_ = 0;
    duration_ = std::max(duration, kMinDuration);
    progress_ = 0.0f;
    finished_ = false;
    AnimationManager::instance()->add(this);
}

void AbstractAnimatedValue::resetClock()
{
    startTime_ = 0;
    progress_ = 0.0f;
}

// Colours.

namespace {

AnimatedColor::Channels channelsOf(const gui::Color& color)
{
    if (color.isNull())
        return {0, 0, 0, 0};
    const QColor& c = color->color;
    return {qint16(c.red()), qint16(c.green()), qint16(c.blue()), qint16(c.alpha())};
}

}  // namespace

AnimatedColor::AnimatedColor() : AnimatedColor(easeLinear, Callback()) {}

AnimatedColor::AnimatedColor(EasingFunction easing) : AnimatedColor(easing, Callback()) {}

AnimatedColor::AnimatedColor(Callback callback) : AnimatedColor(easeLinear, std::move(callback)) {}

AnimatedColor::AnimatedColor(EasingFunction easing, Callback callback)
    : AbstractAnimatedValue(easing, std::move(callback))
{
}

void AnimatedColor::setColor(const gui::Color& color)
{
    finished_ = true;
    from_ = current_ = channelsOf(color);
    delta_ = {0, 0, 0, 0};
    changed();
}

void AnimatedColor::start(const gui::Color& from, const gui::Color& to, qint64 duration)
{
    from_ = channelsOf(from);
    const Channels end = channelsOf(to);
    for (size_t i = 0; i < from_.size(); ++i)
        delta_[i] = qint16(end[i] - from_[i]);
    current_ = from_;
    AbstractAnimatedValue::start(duration);
}

QColor AnimatedColor::color() const
{
    for (qint16 channel : current_) {
        if (channel < 0 || channel > 255)
            return QColor();
    }
    return QColor(current_[0], current_[1], current_[2], current_[3]);
}

bool AnimatedColor::step(qint64 now)
{
    if (advance(now)) {
        finished_ = true;
        for (size_t i = 0; i < current_.size(); ++i)
            current_[i] = qint16(from_[i] + delta_[i]);
        changed();
        return true;
    }
    if (finished_) {
        changed();
        return true;
    }
    Channels next;
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = qint16(ease(float(from_[i]), float(delta_[i])));
    if (next == current_)
        return false;
    current_ = next;
    changed();
    return false;
}

void AnimatedColor::restart()
{
    resetClock();
    current_ = from_;
    changed();
}

// The manager.

AnimationManager::AnimationManager()
{
    timer_.setInterval(kTickMs);
    timer_.setSingleShot(false);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { onTimer(); });
}

AnimationManager::~AnimationManager()
{
    shutdown();
}

bool AnimationManager::init()
{
    return true;
}

void AnimationManager::add(AbstractAnimatedValue* value)
{
    if (ticking_) {
        if (!value->pendingAddition_) {
            value->pendingAddition_ = true;
            pendingAdditions_.push_back(value);
        }
    } else {
        dropPendingAddition(value);
        value->restart();
        registerValue(value);
    }
    if (!timer_.isActive())
        timer_.start();
}

void AnimationManager::remove(AbstractAnimatedValue* value)
{
    dropPendingAddition(value);
    const qint32 slot = value->managerSlot_;
    if (slot < 0)
        return;
    if (ticking_) {
        // The slot is closed at the end of the tick.
        values_[size_t(slot)] = nullptr;
        holes_ = true;
    } else {
        AbstractAnimatedValue* last = values_.back();
        values_[size_t(slot)] = last;
        last->managerSlot_ = slot;
        values_.pop_back();
    }
    value->managerSlot_ = -1;
}

void AnimationManager::registerValue(AbstractAnimatedValue* value)
{
    if (value->managerSlot_ >= 0)
        return;
    value->managerSlot_ = qint32(values_.size());
    values_.push_back(value);
}

void AnimationManager::dropPendingAddition(AbstractAnimatedValue* value)
{
    if (!value->pendingAddition_)
        return;
    value->pendingAddition_ = false;
    pendingAdditions_.erase(std::find(pendingAdditions_.begin(), pendingAdditions_.end(), value));
}

void AnimationManager::onTimer()
{
    for (AbstractAnimatedValue* value : pendingAdditions_) {
        value->pendingAddition_ = false;
        registerValue(value);
    }
    pendingAdditions_.clear();

    const qint64 now = appClock()->elapsedMs();
    ticking_ = true;
    holes_ = false;
    // Values that join during the tick wait in pendingAdditions_, so the list
    // only loses entries while it is walked.
    const size_t count = values_.size();
    // A callback may also shut the manager down, emptying the list.
    for (size_t i = 0; i < count && i < values_.size(); ++i) {
        AbstractAnimatedValue* value = values_[i];
        // Removed (possibly destroyed) by an earlier callback of this tick.
        if (!value) {
            holes_ = true;
            continue;
        }
        const bool done = value->step(now);
        // A callback may have removed or destroyed the value itself.
        if (values_[i] != value)
            continue;
        if (done || value->isFinished()) {
            value->managerSlot_ = -1;
            values_[i] = nullptr;
            holes_ = true;
        }
    }
    // Without removals every value keeps its slot.
    if (holes_) {
        size_t kept = 0;
        const size_t walked = std::min(count, values_.size());
        for (size_t i = 0; i < walked; ++i) {
            AbstractAnimatedValue* value = values_[i];
            if (!value)
                continue;
            value->managerSlot_ = qint32(kept);
            values_[kept++] = value;
        }
        values_.resize(kept);
    }
    if (values_.empty() && pendingAdditions_.empty())
        timer_.stop();
    ticking_ = false;
}

void AnimationManager::shutdown()
{
    timer_.stop();
    for (AbstractAnimatedValue* value : pendingAdditions_)
        value->pendingAddition_ = false;
    pendingAdditions_.clear();
    for (AbstractAnimatedValue* value : values_) {
        if (value)
            value->managerSlot_ = -1;
    }
    values_.clear();
}

bool AnimationManager::isRegistered(const AbstractAnimatedValue* value) const
{
    // Compares addresses only: the value may be gone already.
    return std::find(values_.begin(), values_.end(), value) != values_.end();
}

}  // namespace crv
