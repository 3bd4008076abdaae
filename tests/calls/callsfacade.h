/*
 * Stands in for the interface and keeps what it is asked to show: texts go into lists, dialogs and
 * hides into counters, and the last rating callback is held until rate() runs it. clear() empties
 * those records between steps but leaves the window number and its request count.
 */
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

#include "app/core/uifacade.h"

namespace callstest {

// Records what call control asks of the interface.
class CallsFacade : public crv::UiFacade {
public:
    void activateMainWindow() override {}
    qint64 mainWindowNumber() override
    {
        ++windowNumberRequests;
        return windowNumber;
    }
    void showError(const QString& text, const QString&) override { errors.append(text); }
    void showInfo(const QString& text, const QString&) override { infos.append(text); }
    void showCallRatingDialog(QObject* receiver, std::function<void(float)> onRating) override
    {
        ratingReceiver = receiver;
        // The receiver is held as a plain pointer, so its destruction has to null it; rate() then
        // returns false instead of running a callback whose receiver is gone.
        QObject::connect(receiver, &QObject::destroyed, this, [this] { ratingReceiver = nullptr; });
        this->onRating = std::move(onRating);
        ++ratingDialogs;
    }
    void hideWhiteboard() override { ++whiteboardHides; }

    void clear()
    {
        errors.clear();
        infos.clear();
        ratingDialogs = 0;
        whiteboardHides = 0;
        ratingReceiver = nullptr;
        onRating = nullptr;
    }

    // Answers the last rating dialog as its receiver allows.
    bool rate(float rating)
    {
        if (!ratingReceiver || !onRating)
            return false;
        onRating(rating);
        return true;
    }

    qint64 windowNumber = 0x4a0002;
    int windowNumberRequests = 0;
    QStringList errors;
    QStringList infos;
    int ratingDialogs = 0;
    int whiteboardHides = 0;
    QObject* ratingReceiver = nullptr;
    std::function<void(float)> onRating;
};

}  // namespace callstest
