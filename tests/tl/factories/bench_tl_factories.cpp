// tl::TLObject::create against tl::updates::TLTransientUpdate::create: both
// read the same 1,000 back-to-back filled transient updates (the 37 classes in
// turn) one by one, interleaved in every repetition. A switch over 735 ids
// must cost no more than one over 37: the generic factory keeps at least 0.9
// of the transient factory's items per second. Exits 1 when the target is
// missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/testsupport.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using tl::core::TLstream;
namespace ts = tl::testsupport;

namespace {

constexpr int kCount = 1000;
constexpr int kRepetitions = 201;

}  // namespace

int main()
{
    std::vector<const ts::ModelCase*> transient;
    for (const ts::ModelCase& m : ts::modelCases()) {
        if (std::strcmp(m.createLocation, "TLTransientUpdate::create") == 0 &&
            m.readBack == ts::ReadBack::Create)
            transient.push_back(&m);
    }
    TLstream stream;
    for (int i = 0; i < kCount; ++i)
        transient[i % transient.size()]->make()->write(stream);

    std::vector<QSharedPointer<tl::TLObject>> generic;
    std::vector<QSharedPointer<tl::updates::TLTransientUpdate>> own;
    generic.reserve(kCount);
    own.reserve(kCount);

    // Reads the whole stream with one factory; nanoseconds.
    auto run = [&](auto& out, auto create) {
        out.clear();
        stream.moveReadCursor(0);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kCount; ++i)
            out.push_back(create(stream));
        const qint64 ns = timer.nsecsElapsed();
        if (stream.readCursor() != stream.size()) {
            std::fprintf(stderr, "the updates were not read whole\n");
            std::exit(2);
        }
        return ns;
    };

    const bench::Result r = bench::compare(
        kRepetitions, [&] { return run(generic, &tl::TLObject::create); },
        [&] { return run(own, &tl::updates::TLTransientUpdate::create); });
    std::printf(
        "%d transient updates of %zu classes (medians of %d): %.1f us through "
        "TLObject::create, %.1f us through TLTransientUpdate::create\n",
        kCount, transient.size(), kRepetitions, r.subjectNs / 1e3, r.baselineNs / 1e3);
    const double ratio = 1.0 / r.ratio();
    const bool ok = ratio >= 0.9;
    std::printf("%-58s %6.3f  (target >= 0.90)  %s\n",
                "TLObject::create / TLTransientUpdate::create, items/s", ratio,
                ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
