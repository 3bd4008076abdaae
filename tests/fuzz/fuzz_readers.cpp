// The roads of fuzz_decoders past the protocol decoders: the client's readers
// of outside bytes, each called as the client calls it. Every road takes the
// input after its road byte; see roads.h for the numbers and formats.
//
// A reader's refusal (false, an empty result, RVException) is expected of bad
// input. A sanitizer report, a leak, an allocation over the limit or a hang
// is a finding, and so is a broken promise checked below.

#include "tests/fuzz/roads.h"

#include "app/appupdater.h"
#include "app/core/aesige.h"
#include "app/core/applog.h"
#include "app/core/authkey.h"
#include "app/core/gzip.h"
#include "app/core/hashing.h"
#include "app/singleinstance.h"
#include "base/appmanager/applink.h"
#include "base/appmanager/globalmessages.h"
#include "base/model/businessextendedprofile.h"
#include "config/datacache.h"
#include "config/dcendpoints.h"
#include "config/deployment.h"
#include "config/settingsfiles.h"
#include "filetasks/filereader.h"
#include "filetasks/qexifmetadata.h"
#include "net/authimpl.h"
#include "net/backendipresolver.h"
#include "net/connection.h"
#include "net/connectionowner.h"
#include "net/dcendpointsmanager.h"
#include "net/initconnection.h"
#include "net/packet.h"
#include "net/sessiondata.h"
#include "net/timings.h"
#include "tl/core/rvexception.h"
#include "tl/schema/config/network.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/transport/handshake.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QMap>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace crv::net {

// Sets what a started connection would hold, and empties what one input
// leaves behind.
class ConnectionAccess {
public:
    static void prepare(ConnectionImpl& c, const base::AuthKeyPtr& key)
    {
        c.authKey_ = key;
        c.state_ = Connected;
    }
    static void clear(ConnectionImpl& c)
    {
        c.pendingAcks_.clear();
        c.ackTimer_.stop();
        c.pauseSendTimer_.stop();
        c.sendPaused_ = false;
        c.state_ = Connected;
        c.initMessageId_ = 0;
        c.pendingPingId_ = 0;
    }
};

// Puts a key exchange at a stage with known nonces and values.
class AuthAccess {
public:
    static void prepare(AuthImpl& a, AuthImpl::Stage stage, const QByteArray& nonce,
                        const QByteArray& serverNonce, const QByteArray& newNonce,
                        const QByteArray& prime)
    {
        a.stage_ = stage;
        a.nonce_ = tl::core::TLint128::fromBytes(nonce);
        a.serverNonce_ = tl::core::TLint128::fromBytes(serverNonce);
        a.newNonce_ = tl::core::TLint256::fromBytes(newNonce);
        a.g_ = tl::core::TLint(3);
        a.dhPrime_ = tl::core::TLstring(std::string(prime.constData(), size_t(prime.size())));
        QByteArray gA = prime;
        gA[gA.size() - 1] = char(gA.at(gA.size() - 1) ^ 0x10);
        gA[0] = char(0x40);
        a.gA_ = tl::core::TLstring(std::string(gA.constData(), size_t(gA.size())));
        a.retryCount_ = 0;
        if (stage == AuthImpl::WaitResponseToClientDH) {
            // A retry answer sends the client's values again under it.
            // The temporary key of these nonces, as processServerDH makes it.
            const QByteArray n = a.newNonce_.toBytes();
            const QByteArray s = a.serverNonce_.toBytes();
            quint8 x[20];
            quint8 y[20];
            quint8 z[20];
            base::sha1((n + s).constData(), 48, x);
            base::sha1((s + n).constData(), 48, y);
            base::sha1((n + n).constData(), 64, z);
            std::memcpy(a.tmpAesKey_, x, 20);
            std::memcpy(a.tmpAesKey_ + 20, y, 12);
            std::memcpy(a.tmpAesIv_, y + 12, 8);
            std::memcpy(a.tmpAesIv_ + 8, z, 20);
            std::memcpy(a.tmpAesIv_ + 28, n.constData(), 4);
        }
    }
};

}  // namespace crv::net

namespace fuzzroads {

namespace {

using crv::net::AuthImpl;
using crv::net::ConnectionImpl;
using crv::net::RequestPtr;
using tl::core::TLstream;

[[noreturn]] void finding(int road, const char* what)
{
    std::fprintf(stderr, "finding: road %d: %s\n", road, what);
    std::abort();
}

// The fixed values the roads share with their seeds (make them with
// seeds/keyexchange.txt and seeds/connection.txt in mind).
const char kFingerprint[] = "c3b42b026ce86b21";
QByteArray filled(int size, char first)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char(first + i);
    return out;
}
const QByteArray& nonce()
{
    static const QByteArray v = filled(16, 0x01);
    return v;
}
const QByteArray& serverNonce()
{
    static const QByteArray v = filled(16, 0x21);
    return v;
}
const QByteArray& newNonce()
{
    static const QByteArray v = filled(32, 0x41);
    return v;
}

// The 2048-bit safe prime of the seeds (the well-known MODP group 14).
const QByteArray& safePrime()
{
    static const QByteArray v = QByteArray::fromHex(
        "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
        "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
        "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA4836"
        "1C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804"
        "F1746C08CA18217C32905E462E36CE3BE39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6"
        "955817183995497CEA956AE515D2261898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF");
    return v;
}

// The public half of a throw-away 2048-bit RSA key (exponent 65537): the
// exchange only encrypts under it.
const char kModulus[] =
    "9F4D12A8D9937644031D9248C985B383AA599B1EC46806E16216486CCDD0C481A5375BA8BC14F537FCC32181"
    "FF6BED69EBDC2D51E14A021C4398471E36C5C7CA4EDA3027772C2087DED0E47763E7500358E4864F50FC906F"
    "E914930D1F36A2768C6E1F3FDBAA597DEED89C47A3AC42A1B955C8E7352219E8A895F53B30F429C19CD8128F"
    "92C56CEA090598F31A79E5B1F1DB54338FF860E4E69E6C4DB32D5BC6D2193C251A55DE847A68498600085E93"
    "5D763B47D05F39057178CBD57A212846C3957BC23B7C839288447A9425DE8E40FFDC1A036DFC1F34535DB45D"
    "2F8738C38E8F0B866251EACC8D0114666E6FA579FD53BC80A17305018BB3C3A22F7DE263";

// The message id of the request the rig has sent (the seeds answer it).
constexpr quint64 kSentId = 0x1234;

class Service : public crv::net::ConnectionService {
public:
    crv::base::AuthKeyPtr authKey() const override { return key; }
    crv::config::DcEndpoint currentEndpoint() const override { return {}; }
    qint32 endpointsCount() const override { return 0; }
    void switchToNextEndpoint() override {}
    void updateAuthKeyAsync(crv::base::AuthKeyPtr) override {}

    crv::base::AuthKeyPtr key;
};

class Session : public crv::net::ConnectionSession {
public:
    explicit Session(Service* service) : service_(service) {}
    qint32 kind() const override { return 0; }
    crv::net::SessionData& data() override { return data_; }
    crv::net::ConnectionService* service() const override { return service_; }
    void onConnectionStateChanged(crv::net::ConnectionState, crv::net::ConnectionState) override {}
    void onConnectionError(tint32) override {}
    void responseReceived() override {}
    void onRemoteSessionCreated() override {}
    void stop() override {}

private:
    Service* service_;
    crv::net::SessionData data_{1};
};

// One connection, never started, with a fixed key; its packets go to a buffer.
struct Rig {
    Rig() : session(&service)
    {
        QByteArray bytes(crv::base::AuthKey::kSize, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 3);
        service.key = crv::base::makeAuthKey(bytes.constData());
        connection = std::make_unique<ConnectionImpl>(&session, 0, QThread::currentThread());
        crv::net::ConnectionAccess::prepare(*connection, service.key);
        output.open(QIODevice::WriteOnly);
        connection->setOutputDevice(&output);
        crv::config::setTestServerKey(QString::fromLatin1(kModulus), QStringLiteral("010001"),
                                      QString::fromLatin1(kFingerprint));
    }
    // Empties what an input left: the session's tables and ids, the
    // connection's acknowledgements and the packets written.
    void clear()
    {
        // No event loop runs: queued calls (requests to send) would pile up.
        QCoreApplication::removePostedEvents(nullptr);
        crv::net::SessionData& data = session.data();
        data.clear();
        // A sent request to answer and a dropped one, under the seeds' ids.
        if (!request)
            request = crv::net::makeInitConnection(0, 1);
        data.sentRequests.insert(kSentId, RequestPtr::create(1, request, true, 5000, 1));
        data.droppedRequests.insert(kSentId + 1, RequestPtr::create(2, request, true, 5000, 1));
        crv::net::ConnectionAccess::clear(*connection);
        output.buffer().clear();
        output.seek(0);
    }

    Service service;
    Session session;
    std::unique_ptr<ConnectionImpl> connection;
    QBuffer output;
    QSharedPointer<tl::core::RVLObject> request;
};

Rig& rig()
{
    static Rig* r = new Rig;  // lives to the end of the process
    return *r;
}

TLstream wordsOf(const QByteArray& bytes)
{
    return TLstream(bytes.constData(), quint32(bytes.size()));
}

QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A socket's view of the bytes: only what has been offered so far is there.
class Trickle : public QIODevice {
public:
    explicit Trickle(const QByteArray& bytes) : bytes_(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void offer(qint64 count) { limit_ = qMin<qint64>(bytes_.size(), limit_ + count); }
    bool exhausted() const { return limit_ == bytes_.size(); }
    qint64 consumed() const { return at_; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return limit_ - at_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, limit_ - at_);
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 limit_ = 0;
    qint64 at_ = 0;
};

// 9: the bytes as they arrive on the socket, offered in pieces of 1 + the
// first byte; every complete packet is checked and dropped, as the
// connection reads them.
bool frameReader(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    const int piece = 1 + quint8(in[0]);
    Trickle device(in.mid(1));
    crv::net::PacketReader reader;
    bool any = false;
    for (;;) {
        const qint64 before = device.consumed();
        const qint32 state = reader.read(&device);
        if (state == crv::net::PacketReader::Failed)
            return any;
        if (state == crv::net::PacketReader::Complete) {
            if (reader.packet().size() < 1)
                finding(kFrameReader, "a complete packet without words");
            any = true;
            reader.reset();
            continue;
        }
        if (device.consumed() == before) {
            if (device.exhausted())
                return any;
            device.offer(piece);
        }
    }
}

// 10: mode byte, then either a whole packet (odd mode) or the plain text of
// one from the salt on (even mode), which is sealed under the rig's key as
// the server seals it.
bool encryptedPacket(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    Rig& r = rig();
    r.clear();
    TLstream packet;
    if (quint8(in[0]) & 1) {
        packet = wordsOf(in.mid(1));
        if (packet.size() < 2)
            return false;  // the frame reader hands such a packet on as an error code
    } else {
        QByteArray plain = in.mid(1);
        if (plain.size() < 32)
            plain.append(QByteArray(32 - plain.size(), '\0'));
        plain.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
        const quint32 length = qFromLittleEndian<quint32>(plain.constData() + 28);
        const int padding = int((16 - length % 16) % 16);
        quint8 digest[20];
        crv::base::sha1(plain.constData(), qMax(0, int(plain.size()) - padding), digest);
        quint8 key[32];
        quint8 iv[32];
        crv::base::aesKeyIvFromMsgKey(*r.service.key, digest + 4, 8, key, iv);
        QByteArray wire(8 + 16 + plain.size(), Qt::Uninitialized);
        qToLittleEndian<quint64>(r.service.key->keyId(), wire.data());
        std::memcpy(wire.data() + 8, digest + 4, 16);
        crv::base::aesIgeEncrypt(plain.constData(), wire.data() + 24, plain.size(), key, iv);
        packet = wordsOf(wire);
    }
    r.connection->receiveEncrypted(packet);
    crv::net::SessionData& data = r.session.data();
    return !data.unsolicited.isEmpty() || data.serverSessionId != 0;
}

// 11: the sequence number word, then a decrypted message body.
bool messageWalker(const QByteArray& in)
{
    TLstream words = wordsOf(in);
    if (words.size() < 2)
        return false;
    Rig& r = rig();
    r.clear();
    const qint32 seqNo = std::as_const(words)[0];
    words.moveReadCursor(1);
    try {
        r.connection->preProcessMsg(words, 0x5e0b700000000004ull, seqNo);
    } catch (const RVException&) {
        return false;
    }
    return true;
}

// 12: the stage byte (0 the answer to reqPq, 1 the server's DH parameters,
// 2 the answer to the client's DH parameters), then for 0 and 2 the packet as
// it arrives and for 1 the plain inner data, which is sealed under the
// temporary key of the fixed nonces and wrapped into its answer.
bool keyExchange(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    Rig& r = rig();
    r.clear();
    const int stage = quint8(in[0]) % 3;
    const AuthImpl::Stage stages[] = {AuthImpl::InitDH, AuthImpl::WaitServerDH,
                                      AuthImpl::WaitResponseToClientDH};
    AuthImpl auth(r.connection.get());
    crv::net::AuthAccess::prepare(auth, stages[stage], nonce(), serverNonce(), newNonce(),
                                  safePrime());
    QByteArray packet;
    if (stage == 1) {
        QByteArray inner = in.mid(1);
        quint8 hash[20];
        crv::base::sha1(inner.constData(), inner.size(), hash);
        QByteArray plain = QByteArray(reinterpret_cast<const char*>(hash), 20) + inner;
        plain.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
        const QByteArray n = newNonce();
        const QByteArray s = serverNonce();
        quint8 x[20];
        quint8 y[20];
        quint8 z[20];
        crv::base::sha1((n + s).constData(), 48, x);
        crv::base::sha1((s + n).constData(), 48, y);
        crv::base::sha1((n + n).constData(), 64, z);
        quint8 key[32];
        quint8 iv[32];
        std::memcpy(key, x, 20);
        std::memcpy(key + 20, y, 12);
        std::memcpy(iv, y + 12, 8);
        std::memcpy(iv + 8, z, 20);
        std::memcpy(iv + 28, n.constData(), 4);
        QByteArray sealed(plain.size(), Qt::Uninitialized);
        crv::base::aesIgeEncrypt(plain.constData(), sealed.data(), plain.size(), key, iv);
        // The string header: one length byte, or 254 and three.
        QByteArray string;
        if (sealed.size() < 254) {
            string = QByteArray(1, char(sealed.size())) + sealed;
        } else {
            string = QByteArray(1, char(254));
            char len[4];
            qToLittleEndian<quint32>(quint32(sealed.size()), len);
            string.append(len, 3);
            string += sealed;
        }
        string.append(QByteArray((4 - string.size() % 4) % 4, '\0'));
        QByteArray body(4, Qt::Uninitialized);
        qToLittleEndian<quint32>(tl::MT_serverDHParamsOk::kTypeId, body.data());
        body += nonce() + serverNonce() + string;
        QByteArray head(20, '\0');
        qToLittleEndian<quint32>(quint32(body.size()), head.data() + 16);
        packet = head + body;
    } else {
        packet = in.mid(1);
    }
    TLstream words = wordsOf(packet);
    if (words.size() < 5)
        return false;
    bool accepted = false;
    try {
        accepted = auth.handleMsg(words);
    } catch (const RVException&) {
        return false;
    }
    // A refusal fails the connection whatever the stage; an acceptance moves on.
    if (accepted && auth.stage() == AuthImpl::Failed)
        finding(kKeyExchange, "an accepted answer at the failed stage");
    return accepted;
}

// 13: mode byte, then the endpoint list as served (odd mode) or uncompressed
// (even mode), which is compressed here so the list itself is read.
bool endpointList(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    QByteArray served = in.mid(1);
    if (!(quint8(in[0]) & 1)) {
        uLongf length = compressBound(uLong(served.size()));
        QByteArray packed(qsizetype(length), Qt::Uninitialized);
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                      reinterpret_cast<const Bytef*>(served.constData()), uLong(served.size()),
                      Z_BEST_SPEED) != Z_OK)
            finding(kEndpointList, "zlib refused to compress");
        packed.resize(qsizetype(length));
        served = packed;
    }
    const qint32 cap = crv::net::connectionTimings().endpointListMaxBytes;
    const QByteArray body = gzip::uncompress(served, cap);
    if (body.size() > cap)
        finding(kEndpointList, "uncompress went past its cap");
    if (body.isEmpty())
        return false;
    TLstream stream(body.constData(), quint32(body.size()));
    try {
        const auto configuration = tl::config::TLNetworkConfiguration::create(stream);
        const crv::config::DcEndpoints endpoints(*configuration);
        for (const crv::config::DcEndpoint& e : endpoints) {
            if (!e.isValid())
                finding(kEndpointList, "an invalid endpoint kept");
        }
    } catch (const RVException&) {
        return false;
    }
    return true;
}

// 14: a DNS-over-HTTPS answer.
bool dnsAnswer(const QByteArray& in)
{
    const crv::net::BackendAddress a = crv::net::BackendIpResolver::parseDnsJson(in);
    return !a.address.isEmpty();
}

// 15: the web archive's answer.
bool archiveAnswer(const QByteArray& in)
{
    return !crv::net::DcEndpointsManager::parseArchiveTimestamp(in).isEmpty();
}

// 16: mode byte, then a settings file (modes 0 and 1: "settings" and
// "settings1" as read from disk) or the plain fields of one (modes 2 and 3).
bool settingsFile(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    const int mode = quint8(in[0]) % 4;
    QByteArray file = in.mid(1);
    std::unique_ptr<crv::config::SettingsStorage> storage;
    if (mode % 2 == 0)
        storage = std::make_unique<crv::config::UnsecureSettingsStorage>();
    else
        storage = std::make_unique<crv::config::SecureSettingsStorage>();
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    if (mode < 2)
        return storage->readFrom(&device) == crv::config::SettingsLoadResult::Loaded;
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_5_6);  // as the files hold them
    return storage->readFields(stream);
}

// 17: a media cache index file.
bool cacheIndex(const QByteArray& in)
{
    QByteArray file = in;
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    QMap<quint64, QString> locations;
    locations.insert(1, QStringLiteral("kept"));
    const bool ok = crv::readDataCacheIndex(&device, &locations);
    if (!ok && (locations.size() != 1 || locations.value(1) != QLatin1String("kept")))
        finding(kCacheIndex, "a refused index changed the table");
    // Each entry takes at least 12 bytes of the file.
    if (ok && qsizetype(locations.size()) * 12 > in.size())
        finding(kCacheIndex, "more entries than the file holds");
    return ok && !locations.isEmpty();
}

// 18: mode byte, then a JPEG file (even mode) or the EXIF block alone (odd
// mode), read as the photo sender reads it, with its geo point.
bool exifReader(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    QByteArray file = in.mid(1);
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    crv::QExifMetadata exif;
    const bool loaded = (quint8(in[0]) & 1) ? exif.read(&device) : exif.loadFromJpeg(&device);
    if (!loaded)
        return false;
    const QSharedPointer<tl::TLGeoPoint> point = crv::exifGeoPoint(exif);
    if (const auto* geo = point.dynamicCast<tl::TL_geoPoint>().data()) {
        const double lat = geo->latitude.value;
        const double lon = geo->longitude.value;
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 ||
            std::fabs(lon) > 180.0)
            finding(kExif, "a geo point off the globe");
    }
    return true;
}

// 19: a link handed to the program.
bool appLink(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    const QString text = QString::fromUtf8(in.mid(1));
    const crv::AppLink link =
        (quint8(in[0]) & 1) ? crv::AppLink::fromWebLink(text) : crv::AppLink(text);
    if (link.type() != crv::AppLink::Unknown && link.isEmpty())
        finding(kAppLink, "a link of a type without parts");
    (void)link.organizationId();
    (void)link.token();
    return link.type() != crv::AppLink::Unknown;
}

// 20: what another copy of the program sends, as it arrives.
bool instanceFrames(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    const int piece = 1 + quint8(in[0]);
    const QByteArray sent = in.mid(1);
    QByteArray arrived;
    QBuffer device(&arrived);
    device.open(QIODevice::ReadOnly);
    qint64 taken = 0;
    int messages = 0;
    for (qsizetype at = 0; at < sent.size(); at += piece) {
        arrived.append(sent.mid(at, piece));
        const bool ok = crv::readInstanceFrames(&device, [&](const QByteArray& payload) {
            if (payload.size() > crv::SingleInstanceChannel::kMaxMessageBytes)
                finding(kInstanceFrames, "a message over the limit");
            taken += 4 + payload.size();
            ++messages;
        });
        if (taken != device.pos())
            finding(kInstanceFrames, "the bytes read differ from the messages taken");
        if (!ok)
            return false;
    }
    return messages > 0;
}

// 21: the update feed's "version.json", checked against two folders that are
// only names (nothing is written).
bool updateFeed(const QByteArray& in)
{
    crv::autoupdate::UpdateInfo info;
    if (!info.fromJson(in))
        return false;
    const QString root = QStringLiteral("/install");
    const QString downloads = QStringLiteral("/storage/updates/") + info.version.folderName();
    if (!crv::autoupdate::feedFilesInside(info, root, downloads))
        return false;
    for (const crv::autoupdate::UpdateFile& file : std::as_const(info.files)) {
        for (const QString& folder : {root, downloads}) {
            const QString target = QDir::cleanPath(folder + file.path + file.name);
            if (!target.startsWith(folder + QLatin1Char('/')) || target.contains(QChar(0)))
                finding(kUpdateFeed, "a feed file outside its folder accepted");
        }
    }
    return true;
}

// 22: the JSON text of a business user's extended profile.
bool businessProfile(const QByteArray& in)
{
    const auto profile =
        crv::base::RVBusinessExtendedProfile::fromJson(nullptr, QString::fromUtf8(in));
    if (!profile)
        return false;
    (void)profile->addressText();
    return true;
}

// 23: mode byte, then the words of an unsolicited message.
class GlobalSink final : public crv::base::GlobalMessageSink {
public:
    explicit GlobalSink(bool takesAccount) : takesAccount_(takesAccount) {}
    void userUpdates(const QSharedPointer<tl::updates::TL_userUpdates>& u) override { got(u); }
    void userUpdates(const QSharedPointer<tl::updates::TL_userUpdatesShort>& u) override { got(u); }
    void transientUpdates(const QSharedPointer<tl::updates::TL_transientUpdates>& u) override
    {
        got(u);
    }
    void transientUpdates(const QSharedPointer<tl::updates::TL_transientUpdatesShort>& u) override
    {
        got(u);
    }
    bool takesAccountUpdates() const override { return takesAccount_; }
    void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdates>& u) override
    {
        got(u);
    }
    void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdatesShort>& u) override
    {
        got(u);
    }
    bool taken = false;

private:
    template <class T>
    void got(const QSharedPointer<T>& container)
    {
        if (!container)
            finding(kGlobalMessage, "a null container handed on");
        constexpr bool account = std::is_same_v<T, tl::updates::TL_accountUpdates> ||
                                 std::is_same_v<T, tl::updates::TL_accountUpdatesShort>;
        if (account && !takesAccount_)
            finding(kGlobalMessage, "account updates handed to a sink that takes none");
        taken = true;
    }
    bool takesAccount_;
};

bool globalMessage(const QByteArray& in)
{
    if (in.isEmpty())
        return false;
    TLstream words = wordsOf(in.mid(1));
    GlobalSink sink(quint8(in[0]) & 1);
    try {
        crv::base::decodeGlobalMessage(words, sink);
    } catch (const RVException&) {
        return false;
    }
    return sink.taken;
}

}  // namespace

void initialize()
{
    static int argc = 1;
    static char name[] = "fuzz_decoders";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    // The endpoint list's cap, shrunk: the same refusal, found sooner.
    crv::net::connectionTimings().endpointListMaxBytes = 256 * 1024;
    rig();
}

bool runReader(int road, const uint8_t* data, size_t size)
{
    const QByteArray in = bytes(data, size);
    switch (road) {
        case kFrameReader:
            return frameReader(in);
        case kEncryptedPacket:
            return encryptedPacket(in);
        case kMessageWalker:
            return messageWalker(in);
        case kKeyExchange:
            return keyExchange(in);
        case kEndpointList:
            return endpointList(in);
        case kDnsAnswer:
            return dnsAnswer(in);
        case kArchiveAnswer:
            return archiveAnswer(in);
        case kSettingsFile:
            return settingsFile(in);
        case kCacheIndex:
            return cacheIndex(in);
        case kExif:
            return exifReader(in);
        case kAppLink:
            return appLink(in);
        case kInstanceFrames:
            return instanceFrames(in);
        case kUpdateFeed:
            return updateFeed(in);
        case kBusinessProfile:
            return businessProfile(in);
        case kGlobalMessage:
            return globalMessage(in);
        default:
            return false;
    }
}

}  // namespace fuzzroads
