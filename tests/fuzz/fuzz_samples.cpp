// Writes the generated filled sample of every model class into the folder
// given as the only argument (emptied first), once for each road that reads
// it: the
// generic roads (7 or 8), every family road whose factory takes it, the
// message walker (as one message of its own) and, for an endpoint list, the
// endpoint road (plain, compressed there by the target, and compressed here)
// and, for an update container, the unsolicited-message road.
// It adds the two settings files as written with their default values, whole
// and as bare fields. Files are named after a hash of their bytes, as
// make_seeds.py names its own.
//
// It also prints how many samples each road received.

#include "base/appmanager/globalmessages.h"
#include "config/settingsfiles.h"
#include "tl/schema/testsupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSharedPointer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include <zlib.h>

using tl::core::RVLModel;
using tl::core::TLstream;

namespace {

// The road numbers of fuzz_decoders.cpp.
enum Road : char {
    kError = 0,
    kTransport = 1,
    kTransientShort = 2,
    kTransientList = 3,
    kTransient = 4,
    kAccountState = 5,
    kAccountDifference = 6,
    kAnyObject = 7,
    kAnyTransport = 8,
    kMessages = 11,
    kEndpoints = 13,
    kSettings = 16,
    kGlobalMessage = 23,
};

// Takes every container; the samples it reads whole are seeds of the
// unsolicited-message road.
class TakeAll final : public crv::base::GlobalMessageSink {
public:
    void userUpdates(const QSharedPointer<tl::updates::TL_userUpdates>&) override {}
    void userUpdates(const QSharedPointer<tl::updates::TL_userUpdatesShort>&) override {}
    void transientUpdates(const QSharedPointer<tl::updates::TL_transientUpdates>&) override {}
    void transientUpdates(const QSharedPointer<tl::updates::TL_transientUpdatesShort>&) override {}
    bool takesAccountUpdates() const override { return true; }
    void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdates>&) override {}
    void accountUpdates(const QSharedPointer<tl::updates::TL_accountUpdatesShort>&) override {}
};

std::map<int, int> written;

bool write(const QString& folder, char road, const QByteArray& bytes)
{
    const QByteArray data = QByteArray(1, road) + bytes;
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    ++written[road];
    return true;
}

// True when `factory` reads the whole of `bytes` without throwing.
bool reads(const QByteArray& bytes, const std::function<void(TLstream&)>& factory)
{
    TLstream stream;
    stream.fromByteArray(bytes);
    try {
        factory(stream);
    } catch (const RVException&) {
        return false;
    }
    return stream.readCursor() == stream.size();
}

QByteArray zlibOf(const QByteArray& bytes)
{
    uLongf length = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                  reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

// "settings" (mode 0) and "settings1" (mode 1) as written, and their fields
// alone (modes 2 and 3).
bool writeSettings(const QString& folder)
{
    for (char mode = 0; mode < 2; ++mode) {
        std::unique_ptr<crv::config::SettingsStorage> storage;
        if (mode == 0)
            storage = std::make_unique<crv::config::UnsecureSettingsStorage>();
        else
            storage = std::make_unique<crv::config::SecureSettingsStorage>();
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        QByteArray fields;
        QDataStream stream(&fields, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_6);  // as the files hold them
        if (!storage->writeTo(&device) || !storage->writeFields(stream))
            return false;
        if (!write(folder, kSettings, QByteArray(1, mode) + file) ||
            !write(folder, kSettings, QByteArray(1, char(mode + 2)) + fields))
            return false;
    }
    return true;
}

QByteArray bytesOf(const RVLModel& object)
{
    TLstream stream;
    object.write(stream);
    return stream.toByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_samples SEED_DIR\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "fuzz_samples: cannot make %s\n", argv[1]);
        return 1;
    }
    // A road's bytes before the object: the endpoint road's mode byte 0 asks
    // the target to compress the list itself.
    struct Family {
        char road;
        std::function<void(TLstream&)> factory;
        QByteArray before;
    };
    const Family families[] = {
        {kError, [](TLstream& s) { tl::TLError::create(s); }, {}},
        {kTransport, [](TLstream& s) { tl::MTModel::create(s); }, {}},
        {kTransientShort,
         [](TLstream& s) {
             QSharedPointer<tl::updates::TL_transientUpdatesShort>::create()->fromStream(s);
         },
         {}},
        {kTransientList,
         [](TLstream& s) {
             QSharedPointer<tl::updates::TL_transientUpdates>::create()->fromStream(s);
         },
         {}},
        {kTransient, [](TLstream& s) { tl::updates::TLTransientUpdate::create(s); }, {}},
        {kAccountState, [](TLstream& s) { tl::updates::TLAccountState::create(s); }, {}},
        {kAccountDifference, [](TLstream& s) { tl::updates::TLAccountDifference::create(s); }, {}},
        {kGlobalMessage,
         [](TLstream& s) {
             TakeAll sink;
             crv::base::decodeGlobalMessage(s, sink);
         },
         QByteArray(1, '\1')},
        {kEndpoints, [](TLstream& s) { tl::config::TLNetworkConfiguration::create(s); },
         QByteArray(1, '\0')},
    };
    int samples = 0;
    for (const auto& c : tl::testsupport::modelCases()) {
        const QSharedPointer<RVLModel> object = c.make();
        const QByteArray bytes = bytesOf(*object);
        const bool transport = object.dynamicCast<tl::MTObject>() != nullptr;
        bool ok = write(folder, transport ? kAnyTransport : kAnyObject, bytes);
        ok = ok && write(folder, kMessages, QByteArray(4, '\x7f') + bytes);
        for (const Family& family : families) {
            if (ok && reads(bytes, family.factory))
                ok = write(folder, family.road, family.before + bytes);
        }
        if (ok && reads(bytes, families[std::size(families) - 1].factory))
            ok = write(folder, kEndpoints, QByteArray(1, '\1') + zlibOf(bytes));
        if (!ok) {
            std::fprintf(stderr, "fuzz_samples: cannot write the seeds of %s\n", c.name);
            return 1;
        }
        ++samples;
    }
    if (!writeSettings(folder)) {
        std::fprintf(stderr, "fuzz_samples: cannot write the settings seeds\n");
        return 1;
    }
    std::printf("fuzz_samples: %d samples;", samples);
    for (const auto& [road, count] : written)
        std::printf(" road %d: %d", road, count);
    std::printf("\n");
    return 0;
}
