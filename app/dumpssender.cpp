#include "app/dumpssender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "app/core/applog.h"
#include "app/crashhandler.h"
#include "app/logsender.h"
#include "app/rvapp.h"

namespace crv::crashdumps {
namespace {

const char* const kCategory = "crashdumps::sender";
const QString kIndexName = QStringLiteral("dumps.log");

QPointer<DumpsSender> theSender;

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

// A dump name from the index must stay inside the dumps folder.
bool isPlainName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

QHttpPart formPart(const char* name, const QByteArray& body)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(body);
    return part;
}

}  // namespace

DumpsSender* DumpsSender::instance()
{
    if (!theSender)
        theSender = new DumpsSender(crashDumpsPath(), QCoreApplication::instance());
    return theSender;
}

bool DumpsSender::exists()
{
    return !theSender.isNull();
}

void DumpsSender::deleteInstance()
{
    delete theSender.data();
}

DumpsSender::DumpsSender(const QString& dumpsPath, QObject* parent)
    : QObject(parent), dumpsPath_(dumpsPath)
{
}

QString DumpsSender::dumpFilePath(const QString& name) const
{
    return dumpsPath_ + QLatin1Char('/') + name + QStringLiteral(".dmp");
}

void DumpsSender::setState(States state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged(state);
}

void DumpsSender::send()
{
    if (state_ == Sending) {
        logLine(AppLog::Warn, LogNormal, "sending already active");
        return;
    }
    if (reply_)
        reply_->deleteLater();
    reply_ = nullptr;

    if (dumpsPath_.isEmpty() || !QFileInfo(dumpsPath_).isDir()) {
        logLine(AppLog::Error, LogNormal, "dumps root path not found");
        return;
    }

    pending_.clear();
    QFile index(dumpsPath_ + QLatin1Char('/') + kIndexName);
    if (index.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!index.atEnd()) {
            QString line = QString::fromUtf8(index.readLine());
            if (line.endsWith(QLatin1Char('\n')))
                line.chop(1);
            const QStringList fields = line.split(QLatin1Char(';'), Qt::KeepEmptyParts);
            if (fields.size() != 4 || !isPlainName(fields.at(0)) ||
                !QFileInfo::exists(dumpFilePath(fields.at(0))))
                continue;
            pending_.append(DumpInfo{fields.at(0), fields.at(1), fields.at(2), fields.at(3)});
            logLine(AppLog::Info, LogNormal, "dump:", fields.at(0));
        }
        index.close();
    }

    if (!pending_.isEmpty()) {
        logLine(AppLog::Info, LogExtended, "uploading dumps to server...");
        failed_ = false;
        setState(Sending);
        sendNextFile();
    } else {
        setState(Idle);
    }
}

void DumpsSender::sendNextFile()
{
    const DumpInfo& dump = pending_.first();
    QFile file(dumpFilePath(dump.name));
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(AppLog::Error, LogNormal, "sendNextFile() unable to open file");
        setState(Failed);
        return;
    }
    const QByteArray content = file.readAll();
    file.close();

    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->append(formPart("prod", QByteArrayLiteral("Brivola")));
    body->append(formPart("ver", dump.version.toLatin1()));
    QHttpPart minidump;
    minidump.setHeader(QNetworkRequest::ContentTypeHeader,
                       QStringLiteral("application/octet-stream"));
    minidump.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"minidump\"; filename=\"minidump\""));
    minidump.setBody(content);
    body->append(minidump);
    body->append(formPart("timestamp", dump.timestamp.toLatin1()));
    body->append(formPart("os", dump.os.toLatin1()));

    // A stalled server fails this dump, which stays for the next start.
    QNetworkReply* reply =
        RVApp::httpPost(reportUrl(QStringLiteral("/add_dmp")), body, reportStallTimeoutMs());
    if (!reply) {
        delete body;
        logLine(AppLog::Error, LogNormal, "sendNextFile() reply is null");
        setState(Failed);
        return;
    }
    body->setParent(reply);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, &DumpsSender::onReplyFinished);
}

void DumpsSender::onReplyFinished()
{
    if (!reply_) {
        if (auto* stray = qobject_cast<QNetworkReply*>(sender()))
            stray->deleteLater();
        logLine(AppLog::Error, LogNormal, "got reply, but there is no active requests");
        setState(Failed);
        return;
    }

    const QNetworkReply::NetworkError error = reply_->error();
    reply_->deleteLater();
    reply_ = nullptr;

    if (state_ != Sending || pending_.isEmpty())
        return;

    const DumpInfo dump = pending_.takeFirst();
    if (error != QNetworkReply::NoError) {
        failed_ = true;
        logLine(AppLog::Error, LogNormal, "networkReply error:", int(error));
        logLine(AppLog::Error, LogNormal, "dump send failed:", dump.name);
    } else {
        QFile::remove(dumpFilePath(dump.name));
        logLine(AppLog::Info, LogExtended, "dump was sent successfully:", dump.name);
    }

    if (!pending_.isEmpty()) {
        sendNextFile();
        return;
    }
    setState(Finished);
    if (!failed_)
        QFile::remove(dumpsPath_ + QLatin1Char('/') + kIndexName);
}

}  // namespace crv::crashdumps
