#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>

namespace crv::base {

// One authorisation key: the 256-byte secret and its 64-bit id (0: no key).
// Never changed once handed out; a new key is a new object.
class AuthKey : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 256;

    // All-zero key, id 0.
    explicit AuthKey(QObject* parent = nullptr);
    // `key` must hold kSize bytes; any other length gives the all-zero key.
    AuthKey(const QByteArray& key, quint64 keyId);

    const QByteArray& key() const { return key_; }
    const uchar* data() const { return reinterpret_cast<const uchar*>(key_.constData()); }
    quint64 keyId() const { return keyId_; }
    bool isEmpty() const { return keyId_ == 0; }

private:
    QByteArray key_;
    quint64 keyId_ = 0;
};

using AuthKeyPtr = QSharedPointer<AuthKey>;

// A new empty key (bytes and id zero).
AuthKeyPtr createAuthKey();
// A new key holding a copy of the 256 bytes at `bytes`; id = bytes 12..19 of
// their SHA-1, little-endian.
AuthKeyPtr makeAuthKey(const void* bytes);
// The id makeAuthKey gives to these 256 bytes.
quint64 authKeyId(const void* bytes);

}  // namespace crv::base

Q_DECLARE_METATYPE(crv::base::AuthKeyPtr)
