#include "config/settingsfiles.h"

#include "app/core/applog.h"
#include "config/appsettings.h"
#include "config/globalconfig.h"

#include <QDataStream>

namespace crv::config {
namespace {

// Stored enumerations at or above their count read as 0.
quint8 belowOrZero(qint8 value, int count)
{
    return quint8(value) < count ? quint8(value) : 0;
}

void writeEndpoint(QDataStream& s, const DcEndpoint& e)
{
    s << e.host << qint32(e.port) << qint8(e.type);
}

DcEndpoint readEndpoint(QDataStream& s)
{
    DcEndpoint e;
    qint32 port = 0;
    qint8 type = 0;
    s >> e.host >> port >> type;
    e.port = port;
    e.type = belowOrZero(type, 3);
    return e;
}

// A map of names to switches as Qt reads it: a count, then pairs; on a stream
// error the pairs read so far are dropped.
QMap<QString, bool> readSwitches(QDataStream& s)
{
    QMap<QString, bool> map;
    s >> map;
    return map;
}

void writeCallsConfig(QDataStream& s)
{
    const CallsConfig& c = callsConfig();
    s << c.videoCaptureDevice() << c.audioInputDevice() << c.audioPlaybackDevice();
    s << qint8(c.cameraResolution());
    s << c.extendedLogs();
    s << c.features();
    s << c.tcpEnabled() << c.udpEnabled();
    s << c.iceCandidateTypes();
    s << c.h264Enabled();
    s << qint32(c.micProblemNotifyInterval());
    s << c.micProblemSound();
}

void readCallsConfig(QDataStream& s)
{
    CallsConfig c;
    QString video, input, playback;
    s >> video >> input >> playback;
    c.setVideoCaptureDevice(video);
    c.setAudioInputDevice(input);
    c.setAudioPlaybackDevice(playback);
    qint8 resolution = 0;
    bool extendedLogs = false;
    s >> resolution >> extendedLogs;
    c.setCameraResolution(belowOrZero(resolution, 4));
    c.setExtendedLogs(extendedLogs);
    c.mergeFeatures(readSwitches(s));
    bool tcp = false, udp = false;
    s >> tcp >> udp;
    c.setTcpEnabled(tcp);
    c.setUdpEnabled(udp);
    c.setIceCandidateTypes(readSwitches(s));
    bool h264 = false;
    s >> h264;
    c.setH264Enabled(h264);
    qint32 interval = 0;
    bool sound = false;
    s >> interval >> sound;
    c.setMicProblemNotifyInterval(qBound(0, interval, 15));
    c.setMicProblemSound(sound);
    // Starting from the defaults and correcting every stored value always
    // gives a valid record.
    setCallsConfig(c);
}

void writeAppSettings(QDataStream& s)
{
    const AppSettings& a = appSettings();
    s << a.desktopNotifications() << a.playSound() << a.geotagging() << qint8(a.newLineKey())
      << a.anonymousForwarding() << a.autoAudioDownload() << a.autoPhotoDownload()
      << qint8(a.guiScale()) << qint32(a.language()) << a.recentEmoji();
}

void readAppSettings(QDataStream& s)
{
    AppSettings a;
    bool notifications = false, sound = false, geotagging = false, anonymous = false, audio = false,
         photo = false;
    qint8 newLineKey = 0, guiScale = 0;
    qint32 language = 0;
    QByteArray recentEmoji;
    s >> notifications >> sound >> geotagging >> newLineKey >> anonymous >> audio >> photo >>
        guiScale >> language >> recentEmoji;
    a.setDesktopNotifications(notifications);
    a.setPlaySound(sound);
    a.setGeotagging(geotagging);
    a.setNewLineKey(belowOrZero(newLineKey, 3));
    a.setAnonymousForwarding(anonymous);
    a.setAutoAudioDownload(audio);
    a.setAutoPhotoDownload(photo);
    a.setGuiScale(belowOrZero(guiScale, 5));
    if (language <= 0 || language >= 340)
        language = QLocale::English;
    a.setLanguage(QLocale::Language(language));
    a.setRecentEmoji(recentEmoji);
    setAppSettings(a);
}

void writeEndpoints(QDataStream& s)
{
    const DcEndpoints& list = dcEndpoints();
    s << qint32(list.size());
    for (const DcEndpoint& e : list)
        writeEndpoint(s, e);
    writeEndpoint(s, savedEndpoint());
}

void readEndpoints(QDataStream& s)
{
    // Grown item by item: the count comes from the file.
    DcEndpoints list;
    quint32 count = 0;
    s >> count;
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        const DcEndpoint e = readEndpoint(s);
        if (s.status() != QDataStream::Ok) {
            list.clear();
            break;
        }
        list.append(e);
    }
    setDcEndpoints(list);
    setSavedEndpoint(readEndpoint(s));
}

void readKeyRecord(QDataStream& s, bool withKind)
{
    qint64 keyId = 0;
    QByteArray key;
    qint32 expiry = 0;
    s >> keyId >> key >> expiry;
    AuthKeyRecord& record = authKeyRecord();
    record.key = restoreAuthKey(key, quint64(keyId));
    record.expiry = expiry;
    if (withKind) {
        qint32 kind = 0;
        s >> kind;
        record.kind = kind >= 4 ? 0 : kind;
    }
}

}  // namespace

UnsecureSettingsStorage::UnsecureSettingsStorage() : SettingsStorage(QStringLiteral("settings"))
{
    registerField(
        0x10001,
        [](QDataStream& s) {
            qint8 reason = 0;
            s >> reason;
            setExitReason(belowOrZero(reason, 5));
        },
        [](QDataStream& s) { s << qint8(exitReason()); });
    registerField(0x60002, readAppSettings, writeAppSettings);
    registerField(
        0x10003,
        [](QDataStream& s) {
            WindowPlacement p;
            s >> p.x >> p.y >> p.width >> p.height >> p.maximized;
            setWindowPlacement(p);
        },
        [](QDataStream& s) {
            const WindowPlacement& p = windowPlacement();
            s << p.x << p.y << p.width << p.height << p.maximized;
        });
    registerField(0x40004, readCallsConfig, writeCallsConfig);
    registerField(
        0x10005,
        [](QDataStream& s) {
            qint8 level = 0;
            s >> level;
            AppLog::instance()->setLogLevel(LogLevel(belowOrZero(level, 3)));
        },
        [](QDataStream& s) { s << qint8(AppLog::instance()->logLevel()); });
    registerField(0x30007, readEndpoints, writeEndpoints);
    registerField(
        0x10008,
        [](QDataStream& s) {
            qint32 attempts = 0;
            s >> attempts;
            setFailedPasscodeAttempts(attempts);
        },
        [](QDataStream& s) { s << qint32(failedPasscodeAttempts()); });
    registerField(
        0x10009,
        [](QDataStream& s) {
            float ratio = 0;
            s >> ratio;
            setMainSplitterRatio(ratio);
        },
        [](QDataStream& s) { s << mainSplitterRatio(); });
}

SecureSettingsStorage::SecureSettingsStorage() : SettingsStorage(QStringLiteral("settings1"))
{
    registerField(
        0x11001,
        [](QDataStream& s) {
            QString phone;
            s >> phone;
            setSignInPhone(phone);
        },
        [](QDataStream& s) { s << signInPhone(); });
    registerField(
        0x11002,
        [](QDataStream& s) {
            qint32 counter = 0;
            s >> counter;
            setMessageIdCounter(quint32(counter));
        },
        [](QDataStream& s) { s << qint32(messageIdCounter()); });
    registerField(0x11003, [](QDataStream& s) { readKeyRecord(s, false); });
    registerField(
        0x31003, [](QDataStream& s) { readKeyRecord(s, true); },
        [](QDataStream& s) {
            const AuthKeyRecord& record = authKeyRecord();
            const base::AuthKeyPtr key = record.key ? record.key : base::createAuthKey();
            s << qint64(key->keyId()) << key->key() << qint32(record.expiry) << qint32(record.kind);
        });
}

}  // namespace crv::config
