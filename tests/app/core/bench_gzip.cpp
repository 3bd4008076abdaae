// Same-run cost ratio of gzip::uncompress on 4 MiB of output against one
// inflate call into a presized buffer (target: at most 2x).
#include <QCoreApplication>
#include <QRandomGenerator>

#include <zlib.h>

#include <cstdio>

#include "app/core/gzip.h"
#include "tests/tl/core/benchutil.h"

namespace {

QByteArray sampleData(qsizetype size)
{
    QRandomGenerator generator(42);
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        data += "December 20 14:13:36,123 - INFO - net::conn - packet ";
        data += QByteArray::number(generator.generate());
        data += " size ";
        data += QByteArray::number(generator.bounded(100000));
        data += '\n';
    }
    data.truncate(size);
    return data;
}

QByteArray gzipOf(const QByteArray& input)
{
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(input.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    const int ret = deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return ret == Z_STREAM_END ? out : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray plain = sampleData(4 * 1024 * 1024);
    const QByteArray compressed = gzipOf(plain);
    if (compressed.isEmpty() || gzip::uncompress(compressed, plain.size()) != plain)
        return 2;

    QByteArray presized(plain.size(), Qt::Uninitialized);
    bool sane = true;
    auto oneInflate = [&] {
        z_stream s{};
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
        s.avail_in = uInt(compressed.size());
        inflateInit2(&s, 32 + 15);
        s.next_out = reinterpret_cast<Bytef*>(presized.data());
        s.avail_out = uInt(presized.size());
        sane &= inflate(&s, Z_FINISH) == Z_STREAM_END;
        inflateEnd(&s);
    };
    qsizetype total = 0;
    auto ours = [&] { total += gzip::uncompress(compressed, plain.size()).size(); };

    ours();
    oneInflate();
    const bench::Samples ns = bench::inTurn(21, oneInflate, ours);
    const double measured = bench::median(ns.second) / 1e6;  // ms
    const double baseline = bench::median(ns.first) / 1e6;
    if (!sane || total == 0)
        return 2;
    const double ratio = measured / baseline;
    std::printf(
        "gzip::uncompress of %lld bytes (%lld compressed): %.2f ms vs one inflate %.2f ms, "
        "ratio %.2f (target <= 2.0) %s\n",
        qint64(plain.size()), qint64(compressed.size()), measured, baseline, ratio,
        ratio <= 2.0 ? "ok" : "MISSED");
    return ratio <= 2.0 ? 0 : 1;
}
