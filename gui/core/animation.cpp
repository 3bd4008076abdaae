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

bool AbstractAnimatedValue::advance(qint64 now)
{
    if (startTime_ == 0)
        startTime_ = now;
    progress_ = duration_ > 0 ? std::min(1.0f, float(now - startTime_) / float(duration_)) : 1.0f;
    return progress_ >= 1.0f;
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
        next[i] = qint16(easing_(float(from_[i]), float(delta_[i]), progress_));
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
        pendingAdditions_.insert(value);
        pendingRemovals_.erase(value);
    } else {
        value->restart();
        values_.insert(value);
    }
    if (!timer_.isActive())
        timer_.start();
}

void AnimationManager::remove(AbstractAnimatedValue* value)
{
    if (ticking_) {
        pendingRemovals_.insert(value);
    } else {
        pendingAdditions_.erase(value);
        values_.erase(value);
    }
}

void AnimationManager::onTimer()
{
    for (AbstractAnimatedValue* value : pendingAdditions_)
        values_.insert(value);
    pendingAdditions_.clear();
    for (AbstractAnimatedValue* value : pendingRemovals_)
        values_.erase(value);
    pendingRemovals_.clear();

    const qint64 now = appClock()->elapsedMs();
    ticking_ = true;
    for (auto it = values_.begin(); it != values_.end();) {
        AbstractAnimatedValue* value = *it;
        // Removed (possibly destroyed) by an earlier callback of this tick.
        if (!pendingRemovals_.empty() && pendingRemovals_.count(value)) {
            ++it;
            continue;
        }
        if (value->step(now) || value->isFinished())
            it = values_.erase(it);
        else
            ++it;
    }
    if (values_.empty() && pendingAdditions_.empty())
        timer_.stop();
    ticking_ = false;
}

void AnimationManager::shutdown()
{
    timer_.stop();
    pendingAdditions_.clear();
    pendingRemovals_.clear();
    values_.clear();
}

bool AnimationManager::isRegistered(const AbstractAnimatedValue* value) const
{
    return values_.count(const_cast<AbstractAnimatedValue*>(value)) != 0;
}

}  // namespace crv
