#pragma once

#include "app/core/authkey.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>

class QDataStream;
class QIODevice;

namespace crv::config {

// A settings field: a 16-bit number and a 16-bit version. As one 32-bit
// value the version is the upper half (0x60002: number 2, version 6).
// Ordered by number, then version.
struct SettingsFieldId {
    constexpr SettingsFieldId() = default;
    constexpr SettingsFieldId(quint32 id) : number(quint16(id)), version(quint16(id >> 16)) {}
    constexpr SettingsFieldId(quint16 number, quint16 version) : number(number), version(version) {}

    constexpr quint32 value() const { return quint32(version) << 16 | number; }

    friend constexpr bool operator==(SettingsFieldId a, SettingsFieldId b)
    {
        return a.number == b.number && a.version == b.version;
    }
    friend constexpr bool operator<(SettingsFieldId a, SettingsFieldId b)
    {
        return a.number != b.number ? a.number < b.number : a.version < b.version;
    }

    quint16 number = 0;
    quint16 version = 0;
};

enum class SettingsLoadResult { NotFound = 0, BadPassword = 1, Failed = 2, Loaded = 3 };

// Moves one value between a settings stream and the global configuration.
using SettingsFieldFunction = std::function<void(QDataStream&)>;

// A settings file in the storage root with a registry of numbered fields.
class BaseSettingsStorage {
public:
    // A bare file name such as "settings", resolved against the storage root.
    explicit BaseSettingsStorage(const QString& fileName);
    virtual ~BaseSettingsStorage();

    BaseSettingsStorage(const BaseSettingsStorage&) = delete;
    BaseSettingsStorage& operator=(const BaseSettingsStorage&) = delete;

    virtual SettingsLoadResult readFrom(QIODevice* device) = 0;
    virtual bool writeTo(QIODevice* device) = 0;
    virtual bool readFields(QDataStream& stream) = 0;
    virtual bool writeFields(QDataStream& stream) = 0;

    // Reads the file; a missing storage root is made (NotFound).
    SettingsLoadResult load();
    // Replaces the file as a whole, owner-only; on failure the previous file
    // stays as it was.
    bool save();
    // Deletes the file if it exists.
    void remove();

    QString fileName() const { return fileName_; }
    // Storage root + "/" + the file name; empty while there is no root.
    QString filePath() const;

protected:
    struct Field {
        SettingsFieldFunction reader;
        SettingsFieldFunction writer;  // may be empty: read from older files only
    };

    QString fileName_;
    QMap<SettingsFieldId, Field> fields_;
};

// A settings file encrypted under a key derived from a passcode.
class SettingsStorage : public BaseSettingsStorage {
public:
    static constexpr quint32 kMagic = 0x818275FB;
    static constexpr int kSaltSize = 48;

    // Starts with the empty passcode and a fresh random salt.
    explicit SettingsStorage(const QString& fileName);
    ~SettingsStorage() override;

    // Adds or replaces the field under `id`.
    void registerField(SettingsFieldId id, SettingsFieldFunction reader,
                       SettingsFieldFunction writer = {});

    // The passcode as UTF-8; empty when none is set.
    QByteArray password() const { return password_; }
    // New passcode, new salt and key; the file follows at the next save.
    void setPassword(const QByteArray& password);
    QByteArray salt() const { return salt_; }

    // PBKDF2-HMAC-SHA1 of the password over the salt (2000 rounds, 8 for the
    // empty password) into a 256-byte key. A salt that is not 48 bytes long
    // is replaced by 48 random bytes first.
    static base::AuthKeyPtr deriveKey(const QByteArray& password, QByteArray& salt);
    // True for a stream whose status is Ok; otherwise logs.
    static bool checkStreamStatus(const QDataStream& stream);

    SettingsLoadResult readFrom(QIODevice* device) override;
    bool writeTo(QIODevice* device) override;
    bool readFields(QDataStream& stream) override;
    bool writeFields(QDataStream& stream) override;

private:
    quint32 magic_ = kMagic;
    QByteArray salt_;
    QByteArray password_;
    base::AuthKeyPtr key_;
};

}  // namespace crv::config
