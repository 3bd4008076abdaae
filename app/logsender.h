#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/core/rvtypes.h"

class QNetworkReply;
class QUrl;

namespace crv {

// How long an upload to the report server (a log or a crash dump) may go
// without any data moving before it fails, in milliseconds; tests may shrink it.
int& reportStallTimeoutMs();

// The report server's address followed by path. Logs and dumps hold what the
// user typed and the program's memory: an address that is not https gives an
// empty URL, which fails the upload as no address does.
QUrl reportUrl(const QString& path);

// Uploads the log to the report server when the user agrees to send it.
// States: 0 idle, 1 upload running, 2 last upload accepted, 3 last upload
// failed or nothing to send. Main thread only.
class AppLogSender : public QObject {
    Q_OBJECT

public:
    // The process-wide sender, created on first use with the application as
    // its parent and connected to the application's result message.
    static AppLogSender* instance();
    static bool exists();
    static void deleteInstance();

    explicit AppLogSender(QObject* parent = nullptr);

    tint32 state() const { return state_; }

public slots:
    void send(const QByteArray& data, const QString& logId);
    void onReplyFinished();

signals:
    void stateChanged(tint32 state);

private:
    void setState(tint32 state);

    tint32 state_ = 0;
    QPointer<QNetworkReply> reply_;
};

}  // namespace crv
