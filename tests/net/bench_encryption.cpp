// Message encryption without a socket, against what this machine can do: the
// limit of one message is EVP AES-256-CBC encryption (which chains serially,
// as IGE does both ways) plus EVP SHA-1 over the same plaintext, under a
// fresh key per message. sendEncrypted and receiveEncrypted each take at most
// 1.25 times that limit for 64 KiB and 1 MiB bodies, and at most 2 times it
// for a 1 KiB body. Everything is measured in the same run on the connection
// thread, interleaved; the median of several rounds is compared. The former
// baseline (our AES-IGE plus SHA-1, on the engine in use and on the portable
// one) is printed beside it.

#include "app/core/aesige.h"
#include "app/core/hashing.h"
#include "app/core/heaptuning.h"
#include "app/core/numbers.h"
#include "tests/net/netrig.h"
#include "tests/server/encrypted.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/transport/requests.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <vector>

using crv::net::RequestPtr;
using tl::core::TLstream;

namespace {

constexpr int kRounds = 7;

struct Case {
    const char* name;
    int body;
    int messages;
    double target;
};

constexpr Case kCases[] = {
    {"1 KiB", 1024, 2000, 2.0},
    {"64 KiB", 65536, 100, 1.25},
    {"1 MiB", 1024 * 1024, 8, 1.25},
};

// A request whose serialised body is exactly `body` bytes.
RequestPtr request(int body)
{
    // A string of n >= 254 bytes takes 4 + n rounded up to words; the traced
    // request adds its constructor and an empty string (4 + 4 bytes).
    auto object = QSharedPointer<tl::MTPTracedRequest>::create(
        tl::core::TLstring(std::string(body - 12, 'x')), tl::core::TLstring(std::string()));
    return RequestPtr::create(1, object, true, 5000, 1);
}

// The fetched cipher and digest with their contexts, as a connection would
// keep them.
class Limit {
public:
    Limit()
        : cipher_(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr)),
          md_(EVP_MD_fetch(nullptr, "SHA1", nullptr)),
          cctx_(EVP_CIPHER_CTX_new()),
          mctx_(EVP_MD_CTX_new())
    {
    }
    ~Limit()
    {
        EVP_CIPHER_CTX_free(cctx_);
        EVP_MD_CTX_free(mctx_);
        EVP_CIPHER_free(cipher_);
        EVP_MD_free(md_);
    }
    bool valid() const { return cipher_ && md_ && cctx_ && mctx_; }

    // CBC under a key and IV, then SHA-1 of the plaintext.
    bool run(const uchar* plain, uchar* cipher, int size, const uchar* key, const uchar* iv,
             uchar* digest)
    {
        int written = 0;
        return EVP_EncryptInit_ex2(cctx_, cipher_, key, iv, nullptr) == 1 &&
               EVP_CIPHER_CTX_set_padding(cctx_, 0) == 1 &&
               EVP_EncryptUpdate(cctx_, cipher, &written, plain, size) == 1 &&
               EVP_DigestInit_ex2(mctx_, md_, nullptr) == 1 &&
               EVP_DigestUpdate(mctx_, plain, size_t(size)) == 1 &&
               EVP_DigestFinal_ex(mctx_, digest, nullptr) == 1;
    }

private:
    EVP_CIPHER* cipher_;
    EVP_MD* md_;
    EVP_CIPHER_CTX* cctx_;
    EVP_MD_CTX* mctx_;
};

struct Medians {
    qint64 send = 0, receive = 0, limit = 0, ige = 0, portable = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // As the program does at start-up: freed memory stays with the process, so
    // a request's serialised body does not fault its pages in anew.
    const bool heapTuned = crv::tuneHeapForLargeTrees();
    QCoreApplication app(argc, argv);
    crv::appClock()->start();
    QByteArray key(256, Qt::Uninitialized);
    crv::base::randomBytes(key.data(), 256);
    const crv::base::AuthKeyPtr authKey = crv::base::makeAuthKey(key.constData());

    nettest::Client client;
    client.service.setKey(authKey);
    quint64 delivered = 0;
    client.connection = std::make_unique<crv::net::Connection>(&client.session, 3);
    client.connection->impl()->setIncomingHook([&](TLstream&, quint64, qint32) { ++delivered; });
    client.connection->start();  // no endpoint: it stops in "error", its key loaded

    const bool cpuAes = crv::base::aesIgeEngine() == crv::base::AesIgeEngine::CpuInstructions;
    std::printf("encryption: AES-IGE on %s; the program's heap settings %s\n",
                cpuAes ? "the CPU's AES instructions" : "OpenSSL's portable AES",
                heapTuned ? "applied" : "NOT applied");

    bool ok = true;
    bool met = true;
    for (const Case& c : kCases) {
        // What the server would send: a body of this size under the key.
        testserver::ServerMessage message;
        message.msgId = Q_UINT64_C(0x0000000100000001);
        message.body = QByteArray(c.body, '\x2a');
        quint64 prefix = 0;
        const QByteArray payload =
            testserver::encryptServerMessage(key, message, testserver::MessageFault::None, &prefix);
        QByteArray packetBytes(8, '\0');
        std::memcpy(packetBytes.data(), &prefix, 8);
        packetBytes += payload;
        TLstream packet(packetBytes.constData(), quint32(packetBytes.size()));

        std::vector<qint64> send, receive, limit, ige, portable;
        client.onConnectionThread([&] {
            crv::net::ConnectionImpl* impl = client.connection->impl();
            QByteArray sink;
            QBuffer out(&sink);
            out.open(QIODevice::WriteOnly);
            impl->setOutputDevice(&out);
            const int plainSize = 32 + c.body;
            QByteArray plainBytes(plainSize, '\x11');
            QByteArray cipherBytes(plainSize, '\0');
            auto* plain = reinterpret_cast<uchar*>(plainBytes.data());
            auto* cipher = reinterpret_cast<uchar*>(cipherBytes.data());
            uchar digest[20];
            uchar aesKey[32] = {1};
            uchar iv[32] = {2};
            Limit physical;
            ok = ok && physical.valid();
            auto timedLoop = [&](auto&& body) {
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < c.messages; ++i)
                    body(i);
                return timer.nsecsElapsed();
            };
            for (int round = 0; round < kRounds + 1; ++round) {
                std::vector<RequestPtr> requests;
                for (int i = 0; i < c.messages; ++i)
                    requests.push_back(request(c.body));

                const qint64 limitNs = timedLoop([&](int i) {
                    aesKey[0] = uchar(i);
                    ok = physical.run(plain, cipher, plainSize, aesKey, iv, digest) && ok;
                });
                const qint64 sendNs = timedLoop([&](int i) {
                    out.seek(0);
                    impl->sendEncrypted(requests[size_t(i)]);
                });
                const qint64 igeNs = timedLoop([&](int) {
                    crv::base::sha1(plain, plainSize, digest);
                    crv::base::aesIgeEncrypt(plain, cipher, plainSize, aesKey, iv);
                });
                const quint64 before = delivered;
                const qint64 receiveNs = timedLoop([&](int) { impl->receiveEncrypted(packet); });
                ok = ok && delivered - before == quint64(c.messages);
                const qint64 portableNs = timedLoop([&](int) {
                    crv::base::sha1(plain, plainSize, digest);
                    crv::base::aesIgeEncrypt(crv::base::AesIgeEngine::Portable, plain, cipher,
                                             plainSize, aesKey, iv);
                });
                if (round > 0) {
                    limit.push_back(limitNs);
                    send.push_back(sendNs);
                    ige.push_back(igeNs);
                    receive.push_back(receiveNs);
                    portable.push_back(portableNs);
                }
            }
            bench::keep(digest);
            impl->setOutputDevice(nullptr);
        });
        if (!ok) {
            std::printf("encryption: a message was not delivered or the limit did not run\n");
            return 2;
        }
        Medians m;
        m.send = bench::median(send);
        m.receive = bench::median(receive);
        m.limit = bench::median(limit);
        m.ige = bench::median(ige);
        m.portable = bench::median(portable);
        const double perMessage = 1e3 * c.messages;  // ns to us per message
        const double limitUs = double(m.limit) / perMessage;
        const double sendRatio = double(m.send) / double(m.limit);
        const double receiveRatio = double(m.receive) / double(m.limit);
        met = met && sendRatio <= c.target && receiveRatio <= c.target;
        std::printf("%s body, %d messages:\n", c.name, c.messages);
        std::printf("  limit (AES-256-CBC + SHA-1) %.2f us/message, %.0f MB/s\n", limitUs,
                    double(32 + c.body) / limitUs);
        std::printf("  sendEncrypted %.2f us, ratio %.2f (target <= %.2f)\n",
                    double(m.send) / perMessage, sendRatio, c.target);
        std::printf("  receiveEncrypted %.2f us, ratio %.2f (target <= %.2f)\n",
                    double(m.receive) / perMessage, receiveRatio, c.target);
        std::printf(
            "  former baseline, AES-IGE + SHA-1: %.2f us (%.2fx the limit); portable AES "
            "%.2f us (%.2fx)\n",
            double(m.ige) / perMessage, double(m.ige) / double(m.limit),
            double(m.portable) / perMessage, double(m.portable) / double(m.limit));
    }
    return met ? 0 : 1;
}
