#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

namespace crv::crashdumps {

// One line of the dumps index "dumps.log".
struct DumpInfo {
    QString name;
    QString timestamp;
    QString version;
    QString os;
};

// Uploads the crash dumps listed in the index to the report server, one at a
// time, deleting every dump that was accepted and the index once all were.
// Main thread only.
class DumpsSender : public QObject {
    Q_OBJECT

public:
    enum States { Idle = 0, Sending = 1, Finished = 2, Failed = 3 };
    Q_ENUM(States)

    // The process-wide sender for the crash-dump folder, created on first use
    // with the application as its parent.
    static DumpsSender* instance();
    static bool exists();
    static void deleteInstance();

    DumpsSender(const QString& dumpsPath, QObject* parent = nullptr);

    States state() const { return state_; }

public slots:
    void send();
    void onReplyFinished();

signals:
    void stateChanged(crv::crashdumps::DumpsSender::States state);

private:
    void sendNextFile();
    void setState(States state);
    QString dumpFilePath(const QString& name) const;

    QString dumpsPath_;
    QList<DumpInfo> pending_;
    States state_ = Idle;
    bool failed_ = false;
    QPointer<QNetworkReply> reply_;
};

}  // namespace crv::crashdumps
