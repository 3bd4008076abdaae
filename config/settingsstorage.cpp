#include "config/settingsstorage.h"

#include "app/core/aesige.h"
#include "app/core/applog.h"
#include "app/core/hashing.h"
#include "app/core/numbers.h"
#include "config/globalconfig.h"
#include "config/privatefiles.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QtEndian>

#include <openssl/evp.h>

#include <cstring>

namespace crv::config {
namespace {

const char* const kCategory = "settings";

// Both the file and the records inside the body use this stream version, so
// the bytes do not follow the Qt in use.
constexpr int kStreamVersion = QDataStream::Qt_5_6;
static_assert(kStreamVersion == 17);

constexpr int kMsgKeySize = 16;
constexpr int kBlockSize = 16;
// Key derivation offset of the settings files into the 256 key bytes.
constexpr int kKeyOffset = 8;

// Test runs only: BRIVOLA_TEST_SAVE_DELAY_MS holds every save open that long
// before the rename, so that a process can be stopped in the middle of one.
int saveDelayMs()
{
    static const int delayMs = qEnvironmentVariableIntValue("BRIVOLA_TEST_SAVE_DELAY_MS");
    return delayMs;
}

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kCategory, type, true, level, args...);
}

void msgKeyOf(const QByteArray& plain, qint64 length, uchar* msgKey)
{
    uchar digest[20];
    base::sha1(plain.constData(), length, digest);
    std::memcpy(msgKey, digest, kMsgKeySize);
}

}  // namespace

BaseSettingsStorage::BaseSettingsStorage(const QString& fileName) : fileName_(fileName) {}

BaseSettingsStorage::~BaseSettingsStorage() = default;

QString BaseSettingsStorage::filePath() const
{
    const QString root = storageRootPath();
    if (root.isEmpty())
        return QString();
    return root + QLatin1Char('/') + fileName_;
}

SettingsLoadResult BaseSettingsStorage::load()
{
    const QString root = storageRootPath();
    // Without a root there is nothing to read (and no folder is made at "/").
    if (root.isEmpty())
        return SettingsLoadResult::NotFound;
    if (!QFileInfo(root).isDir()) {
        makePrivateFolder(root);
        return SettingsLoadResult::NotFound;
    }
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return SettingsLoadResult::NotFound;
    const SettingsLoadResult result = readFrom(&file);
    file.close();
    return result;
}

bool BaseSettingsStorage::save()
{
    const QString root = storageRootPath();
    if (!makePrivateFolder(root)) {
        logLine(AppLog::Error, LogNormal, "failed to make root path");
        return false;
    }
    // Written beside the old file and renamed over it once complete: a failed
    // or cut-off save leaves the previous file in place.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kPrivateFilePermissions)) {
        logLine(AppLog::Error, LogNormal, "failed to open storage file");
        file.cancelWriting();
        logLine(AppLog::Warn, LogNormal, "failed to save settings storage");
        return false;
    }
    // The buffered tail is written here: commit() would not report a failure
    // to write it (a full disk) and would put the cut-off file in place.
    if (!writeTo(&file) || !file.flush()) {
        file.cancelWriting();
        logLine(AppLog::Warn, LogNormal, "failed to save settings storage");
        return false;
    }
    if (const int delayMs = saveDelayMs(); delayMs > 0)
        QThread::msleep(quint64(delayMs));
    if (!file.commit()) {
        logLine(AppLog::Warn, LogNormal, "failed to save settings storage");
        return false;
    }
    return true;
}

void BaseSettingsStorage::remove()
{
    const QString path = filePath();
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

SettingsStorage::SettingsStorage(const QString& fileName) : BaseSettingsStorage(fileName)
{
    key_ = deriveKey(password_, salt_);
}

SettingsStorage::~SettingsStorage() = default;

void SettingsStorage::registerField(SettingsFieldId id, SettingsFieldFunction reader,
                                    SettingsFieldFunction writer)
{
    fields_.insert(id, Field{std::move(reader), std::move(writer)});
}

void SettingsStorage::setPassword(const QByteArray& password)
{
    salt_.clear();
    password_ = password;
    key_ = deriveKey(password_, salt_);
}

base::AuthKeyPtr SettingsStorage::deriveKey(const QByteArray& password, QByteArray& salt)
{
    if (salt.size() != kSaltSize) {
        salt.resize(kSaltSize);
        base::randomBytes(salt.data(), kSaltSize);
    }
    uchar key[base::AuthKey::kSize];
    const int iterations = password.isEmpty() ? 8 : 2000;
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const uchar*>(salt.constData()), kSaltSize, iterations,
                      EVP_sha1(), base::AuthKey::kSize, key);
    return base::makeAuthKey(key);
}

bool SettingsStorage::checkStreamStatus(const QDataStream& stream)
{
    if (stream.status() == QDataStream::Ok)
        return true;
    logLine(AppLog::Error, LogExtended,
            QStringLiteral("bad data s status (%1)").arg(int(stream.status())));
    return false;
}

SettingsLoadResult SettingsStorage::readFrom(QIODevice* device)
{
    const QByteArray magic = device->read(4);
    if (magic.size() != 4 || qFromLittleEndian<quint32>(magic.constData()) != magic_) {
        logLine(AppLog::Error, LogNormal, "bad magic number");
        return SettingsLoadResult::Failed;
    }

    QDataStream stream(device);
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);

    quint8 padding = 0;
    stream >> padding;
    if (padding > 0 && stream.skipRawData(padding) != padding)
        return SettingsLoadResult::Failed;

    QByteArray salt;
    stream >> salt;
    if (salt.size() != kSaltSize)
        return SettingsLoadResult::Failed;
    const base::AuthKeyPtr key = deriveKey(password_, salt);

    uchar msgKey[kMsgKeySize];
    stream.readRawData(reinterpret_cast<char*>(msgKey), kMsgKeySize);
    QByteArray body;
    stream >> body;
    if (!checkStreamStatus(stream))
        return SettingsLoadResult::Failed;
    if (body.isEmpty())
        return SettingsLoadResult::Failed;

    // Whole blocks only; bytes after the last one stay zero.
    QByteArray plain(body.size(), '\0');
    const qint64 whole = body.size() / kBlockSize * kBlockSize;
    if (whole > 0) {
        uchar aesKey[32], aesIv[32];
        base::aesKeyIvFromMsgKey(*key, msgKey, kKeyOffset, aesKey, aesIv);
        base::aesIgeDecrypt(body.constData(), plain.data(), whole, aesKey, aesIv);
    }

    const qint64 length = plain.size() >= 4 ? qFromLittleEndian<qint32>(plain.constData()) : 0;
    if (length < 1 || length > plain.size()) {
        logLine(AppLog::Error, LogNormal, "bad data size, seems bad pass");
        return SettingsLoadResult::BadPassword;
    }
    uchar check[kMsgKeySize];
    msgKeyOf(plain, length, check);
    if (std::memcmp(check, msgKey, kMsgKeySize) != 0)
        return SettingsLoadResult::BadPassword;

    plain.truncate(length);
    QDataStream fields(plain);
    fields.setVersion(kStreamVersion);
    fields.skipRawData(4);
    return readFields(fields) ? SettingsLoadResult::Loaded : SettingsLoadResult::Failed;
}

bool SettingsStorage::writeTo(QIODevice* device)
{
    uchar magic[4];
    qToLittleEndian<quint32>(magic_, magic);
    if (device->write(reinterpret_cast<const char*>(magic), 4) != 4) {
        logLine(AppLog::Error, LogNormal, "failed to write magic number");
        return false;
    }

    QDataStream stream(device);
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);

    QByteArray plain(4, '\0');
    {
        QDataStream fields(&plain, QIODevice::ReadWrite);
        fields.setVersion(kStreamVersion);
        fields.device()->seek(4);
        writeFields(fields);
    }

    const int paddingSize = 50 + int(quint32(base::randomInt()) % 100);
    QByteArray padding(paddingSize, '\0');
    base::randomBytes(padding.data(), paddingSize);

    const qint64 length = plain.size();
    qToLittleEndian<quint32>(quint32(length), plain.data());
    uchar msgKey[kMsgKeySize];
    msgKeyOf(plain, length, msgKey);
    if (length % kBlockSize != 0)
        plain.append(QByteArray(kBlockSize - length % kBlockSize, '\0'));

    QByteArray cipher(plain.size(), '\0');
    uchar aesKey[32], aesIv[32];
    base::aesKeyIvFromMsgKey(*key_, msgKey, kKeyOffset, aesKey, aesIv);
    base::aesIgeEncrypt(plain.constData(), cipher.data(), plain.size(), aesKey, aesIv);

    stream << quint8(paddingSize);
    stream.writeRawData(padding.constData(), paddingSize);
    stream << salt_;
    stream.writeRawData(reinterpret_cast<const char*>(msgKey), kMsgKeySize);
    stream << cipher;
    return checkStreamStatus(stream);
}

bool SettingsStorage::readFields(QDataStream& stream)
{
    while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
        quint16 number = 0;
        quint16 version = 0;
        stream >> number >> version;
        const auto it = fields_.constFind(SettingsFieldId(number, version));
        if (it == fields_.cend()) {
            logLine(AppLog::Error, LogExtended,
                    QStringLiteral("bad hdr [0x%1:%2]")
                        .arg(number, 2, 16, QLatin1Char('0'))
                        .arg(version));
            return false;
        }
        it->reader(stream);
    }
    return true;
}

bool SettingsStorage::writeFields(QDataStream& stream)
{
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        if (!it->writer)
            continue;
        stream << it.key().number << it.key().version;
        it->writer(stream);
    }
    return true;
}

}  // namespace crv::config
