#pragma once

// Every log line written while it lives (extended lines included).

#include "app/core/applog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <memory>

namespace testsupport {

class LogRecorder {
public:
    LogRecorder() : state_(std::make_shared<State>())
    {
        crv::AppLog::instance()->setLogLevel(crv::LogExtended);
        // The slot owns its copy of the state: a line written by another
        // thread while the recorder is being destroyed still has somewhere
        // to go.
        connection_ = QObject::connect(
            crv::AppLog::instance(), &crv::AppLog::newMessage, crv::AppLog::instance(),
            [state = state_](const QString& line) {
                QMutexLocker lock(&state->mutex);
                state->lines.append(line);
            },
            Qt::DirectConnection);
    }
    ~LogRecorder() { QObject::disconnect(connection_); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&state_->mutex);
        return state_->lines;
    }
    // Lines that contain `text`.
    int count(const QString& text) const
    {
        QMutexLocker lock(&state_->mutex);
        int n = 0;
        for (const QString& line : state_->lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&state_->mutex);
        state_->lines.clear();
    }

private:
    struct State {
        QMutex mutex;
        QStringList lines;
    };
    std::shared_ptr<State> state_;
    QMetaObject::Connection connection_;
};

}  // namespace testsupport
