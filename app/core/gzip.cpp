#include "app/core/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "app/core/applog.h"

namespace gzip {

namespace {

constexpr int kWindowBitsAutoHeader = 32 + 15;
constexpr qsizetype kMinChunk = 512;

}  // namespace

QByteArray uncompress(const QByteArray& data, qsizetype maxSize)
{
    maxSize = std::max<qsizetype>(maxSize, 0);
    // One byte past the cap tells an overlong stream from one that fits.
    const qsizetype bufferLimit = maxSize < kNoLimit ? maxSize + 1 : kNoLimit;
    // Inflated straight into the result, which starts at 1.2 x the input and
    // doubles whenever a pass fills it, up to the limit.
    QByteArray result(
        std::min(std::max(qsizetype(double(data.size()) * 1.2), kMinChunk), bufferLimit),
        Qt::Uninitialized);
    qsizetype produced = 0;

    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());

    int ret = inflateInit2(&stream, kWindowBitsAutoHeader);
    if (ret != Z_OK) {
        crv::AppLog::instance()->msgv(nullptr, crv::AppLog::Error, true, crv::LogNormal,
                                      "gzip::uncompress() inflateInit2 error #", ret);
    } else {
        do {
            if (produced == result.size())
                result.resize(result.size() + std::min(result.size(), bufferLimit - result.size()));
            const qsizetype space = std::min<qsizetype>(result.size() - produced, UINT_MAX);
            stream.next_out = reinterpret_cast<Bytef*>(result.data() + produced);
            stream.avail_out = uInt(space);
            ret = inflate(&stream, Z_NO_FLUSH);
            if (ret == Z_STREAM_END)
                ret = Z_OK;
            if (ret == Z_BUF_ERROR && stream.avail_in == 0) {
                // All input used before the stream's end: keep what was decoded.
                ret = Z_OK;
                break;
            }
            if (ret < 0 || ret > 1) {
                crv::AppLog::instance()->msgv(nullptr, crv::AppLog::Error, true, crv::LogNormal,
                                              "gzip::uncompress() inflate error #", ret);
                break;
            }
            produced += space - qsizetype(stream.avail_out);
            if (produced > maxSize) {
                crv::AppLog::instance()->msgv(nullptr, crv::AppLog::Error, true, crv::LogNormal,
                                              "gzip::uncompress() output over limit #", maxSize);
                ret = Z_BUF_ERROR;
                break;
            }
        } while (stream.avail_out == 0);
    }
    inflateEnd(&stream);

    if (ret != Z_OK)
        return QByteArray();
    result.truncate(produced);
    return result;
}

}  // namespace gzip
