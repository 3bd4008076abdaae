// A part download's result handling against a plain copy of the same bytes:
// 256 file parts of 64 KiB (16 MiB) handed straight to a loader's result
// handler take at most twice a plain append into a reserved buffer (in
// memory) and twice QFile writes of the same parts (to a file). Both sides
// are measured in the same run; the median of several rounds is compared.

#include "net/filesloader.h"
#include "tests/tl/core/benchutil.h"
#include "tl/schema/storage/storage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSharedPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using crv::net::FilesLoader;

namespace {

constexpr int kParts = 256;
constexpr int kPartSize = FilesLoader::kPartSize;
constexpr qint32 kTotal = kParts * kPartSize;
constexpr int kRounds = 7;
constexpr double kTarget = 2.0;

using Parts = std::vector<QSharedPointer<tl::storage::TLFile>>;

Parts makeParts()
{
    Parts parts;
    for (int i = 0; i < kParts; ++i) {
        std::string bytes(size_t(kPartSize), '\0');
        for (size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = char((b * 31 + size_t(i)) & 0xff);
        parts.push_back(QSharedPointer<tl::storage::TL_file>::create(
            QSharedPointer<tl::storage::TL_fileTypeJpeg>::create(), tl::core::TLint(0),
            tl::core::TLstring(bytes)));
    }
    return parts;
}

const std::string& bytesOf(const QSharedPointer<tl::storage::TLFile>& part)
{
    return part->bytes.cdata(tl::core::TLstring::kTypeId)->value;
}

// No network service is set: the part requests go nowhere and the results
// are handed over directly, in order.
qint64 loaderRound(const Parts& parts, const QString& path, quint64* check)
{
    QElapsedTimer timer;
    timer.start();
    FilesLoader loader(1, 2, 3, kTotal, path, nullptr, FilesLoader::File);
    loader.start(false);
    for (int i = 0; i < kParts; ++i)
        loader.onPartResult(parts[size_t(i)], i * kPartSize);
    const qint64 elapsed = timer.nsecsElapsed();
    if (loader.status() != FilesLoader::Done)
        return -1;
    *check += quint64(loader.loadedBytes());
    if (path.isEmpty())
        *check += quint8(loader.data().at(kTotal - 1));
    return elapsed;
}

qint64 memoryRound(const Parts& parts, quint64* check)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    out.reserve(kTotal);
    for (const auto& part : parts) {
        const std::string& bytes = bytesOf(part);
        out.append(bytes.data(), qsizetype(bytes.size()));
    }
    const qint64 elapsed = timer.nsecsElapsed();
    *check += quint64(out.size()) + quint8(out.at(kTotal - 1));
    return elapsed;
}

qint64 fileRound(const Parts& parts, const QString& path, quint64* check)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    file.resize(kTotal);
    qint64 written = 0;
    for (int i = 0; i < kParts; ++i) {
        const std::string& bytes = bytesOf(parts[size_t(i)]);
        file.seek(qint64(i) * kPartSize);
        written += file.write(bytes.data(), qint64(bytes.size()));
    }
    file.close();
    const qint64 elapsed = timer.nsecsElapsed();
    *check += quint64(written);
    return elapsed;
}

// Prints the comparison; true when within the target.
bool report(const char* what, const std::vector<qint64>& plain, const std::vector<qint64>& loader)
{
    const double ratio = double(bench::median(loader)) / double(bench::median(plain));
    std::printf(
        "files loader (%s): %d parts of %d bytes, plain %.2f ms, loader %.2f ms, "
        "ratio %.2f (target <= %.2f)\n",
        what, kParts, kPartSize, bench::median(plain) / 1e6, bench::median(loader) / 1e6, ratio,
        kTarget);
    return ratio <= kTarget;
}

}  // namespace

int main()
{
    const Parts parts = makeParts();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("files loader: no temporary folder\n");
        return 2;
    }
    const QString loaderPath = dir.path() + QStringLiteral("/loader.bin");
    const QString plainPath = dir.path() + QStringLiteral("/plain.bin");

    std::vector<qint64> plainMemory, loaderMemory, plainFile, loaderFile;
    quint64 plainCheck = 0;
    quint64 loaderCheck = 0;
    for (int round = 0; round < kRounds + 1; ++round) {
        const qint64 pm = memoryRound(parts, &plainCheck);
        const qint64 lm = loaderRound(parts, QString(), &loaderCheck);
        const qint64 pf = fileRound(parts, plainPath, &plainCheck);
        const qint64 lf = loaderRound(parts, loaderPath, &loaderCheck);
        if (lm < 0 || lf < 0 || pf < 0) {
            std::printf("files loader: a round did not complete\n");
            return 2;
        }
        if (round > 0) {  // the first round warms the caches
            plainMemory.push_back(pm);
            loaderMemory.push_back(lm);
            plainFile.push_back(pf);
            loaderFile.push_back(lf);
        }
    }
    // Both sides counted the same bytes (the file rounds count only sizes).
    if (plainCheck != loaderCheck) {
        std::printf("files loader: results differ\n");
        return 2;
    }
    QFile a(loaderPath);
    QFile b(plainPath);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
        a.readAll() != b.readAll()) {
        std::printf("files loader: the written files differ\n");
        return 2;
    }
    const bool memoryOk = report("memory", plainMemory, loaderMemory);
    const bool fileOk = report("file", plainFile, loaderFile);
    return memoryOk && fileOk ? 0 : 1;
}
