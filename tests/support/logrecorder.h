#pragma once

// Every log line written while it lives (extended lines included).

#include "app/applog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace testsupport {

class LogRecorder {
public:
    LogRecorder()
    {
        crv::AppLog::instance()->setLogLevel(crv::LogExtended);
        connection_ = QObject::connect(
            crv::AppLog::instance(), &crv::AppLog::newMessage, crv::AppLog::instance(),
            [this](const QString& line) {
                QMutexLocker lock(&mutex_);
                lines_.append(line);
            },
            Qt::DirectConnection);
    }
    ~LogRecorder() { QObject::disconnect(connection_); }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    // Lines that contain `text`.
    int count(const QString& text) const
    {
        QMutexLocker lock(&mutex_);
        int n = 0;
        for (const QString& line : lines_)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    mutable QMutex mutex_;
    QStringList lines_;
    QMetaObject::Connection connection_;
};

}  // namespace testsupport
