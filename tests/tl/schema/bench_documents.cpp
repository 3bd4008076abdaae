// A boxed vector of 1000 documents (each with a cached thumbnail of 200
// bytes and three attributes): decoding it through TLDocument::create,
// against reading the same words one by one with the stream's int32
// operator>>. Both sides are measured back to back in every repetition, each
// right after one untimed run of itself; the median ratio is printed with its
// target. Exits 1 when the target is missed.

#include "tests/tl/core/benchutil.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <cstdio>
#include <string>
#include <vector>

using tl::core::TLstream;
using tl::core::TLstring;
using Documents = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocument>>;
using Attributes = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>>;

namespace {

// This many documents reach the stream, and the check in main calls last() on the decoded vector,
// so the count has to stay above zero.
constexpr int kDocuments = 1000;
constexpr int kThumbBytes = 200;
constexpr int kRepetitions = 31;
constexpr double kTarget = 25.0;

// Builds the documents with values derived from i, so that neighbouring records differ and the
// text comparison in main can tell the last document from the others.
Documents documentsOf(int count)
{
    Documents items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string bytes(kThumbBytes, '\0');
        // The modulus keeps each value within 0 to 250. Document 0 gets 0 to 199, while document
        // 100 starts at 100, reaches 250 at k = 150 and goes on with 0 at k = 151.
        for (int k = 0; k < kThumbBytes; ++k)
            bytes[k] = static_cast<char>((i + k) % 251);
        const auto thumb = QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring("s"),
            QSharedPointer<tl::TL_fileLocation>::create(quint64(i) << 8, 1, quint64(i) * 31), 90,
            60, TLstring(bytes));
        Attributes attributes;
        attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
            TLstring(QStringLiteral("document-%1.pdf").arg(i))));
        attributes.append(QSharedPointer<tl::TL_documentAttributeImageSize>::create(1280, 720));
        attributes.append(QSharedPointer<tl::TL_documentAttributeAnimated>::create());
        items.append(QSharedPointer<tl::TL_document>::create(
            quint64(i), quint64(i) * 7, 1700000000 + i, TLstring("application/pdf"), 10000 + i,
            thumb, 2, attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
    }
    return items;
}

}  // namespace

int main()
{
    const Documents items = documentsOf(kDocuments);
    TLstream stream;
    items.write(stream);
    // Taken right after the write, this is the exact number of int32 reads that bring readWords to
    // the end of the stream.
    const int wordCount = stream.size();

    // Storing the sum in a volatile keeps the compiler from dropping the read loop as unused work.
    volatile quint32 sink = 0;
    const auto readWords = [&] {
        stream.moveReadCursor(0);
        // Unsigned, because the sum of so many words may wrap around, which would be undefined
        // behaviour for a signed int.
        quint32 sum = 0;
        for (int i = 0; i < wordCount; ++i) {
            int word;
            stream >> word;
            sum += static_cast<quint32>(word);
        }
        sink = sum;
    };
    Documents back;
    const auto decodeAll = [&] {
        stream.moveReadCursor(0);
        // Starts from an empty vector, so that documents of an earlier run can't add to the size
        // compared later.
        back = Documents();
        back.fromStream(stream);
    };

    std::vector<double> ratios, baseNs, decodeNs;
    for (int r = 0; r < kRepetitions; ++r) {
        readWords();
        const double base = bench::timed(readWords);

        decodeAll();
        // Holds a second reference to every document of the untimed run. Without it, the reset of
        // back inside decodeAll would destroy the whole old tree while the timer runs.
        Documents previous = back;
        const double decode = bench::timed(decodeAll);
        // Releases the old documents now that the timer has stopped.
        previous = Documents();
        // The size is compared first, so last() is reached only when back holds as many documents
        // as items.
        if (back.size() != items.size() || back.last()->toString() != items.last()->toString()) {
            std::fprintf(stderr, "decoded documents differ\n");
            return 2;
        }

        ratios.push_back(decode / base);
        baseNs.push_back(base);
        decodeNs.push_back(decode);
    }

    const double ratio = bench::median(ratios);
    std::printf("%d documents, %d words (medians): int32 reads %.3f ms, decode %.3f ms\n",
                kDocuments, wordCount, bench::median(baseNs) / 1e6, bench::median(decodeNs) / 1e6);
    const bool ok =
        bench::checkRatio("decode through TLDocument::create / int32 reads", ratio, kTarget);
    return ok ? 0 : 1;
}
