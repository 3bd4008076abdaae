// Photo media: the size slots, the size choice, the protocol conversions and
// the model's photo registry.

#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "tests/base/contextrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QTest>

using crv::AbstractPhoto;
using crv::base::RVPhotoMedia;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// The top bit is set, so a conversion that cut the hash to 32 bits would fail the comparisons
// below.
constexpr quint64 kAccessHash = 0x99aabbccddeeff00ull;

QSharedPointer<tl::TLFileLocation> location(quint64 fileId)
{
    return QSharedPointer<tl::TL_fileLocation>::create(TLlong(fileId), TLint(7),
                                                       TLlong(kAccessHash));
}

// "m320" a size still on the server, "m320L" one that came with its bytes;
// the file id is the width.
QSharedPointer<tl::TLPhotoSize> sizeOf(const QString& code)
{
    // Splits a code into letter, width and an optional final L. "m320L" gives the letter "m", i =
    // 1, and a width of mid(1, 5 - 1 - 1) = "320". "full2000" gives "full", since only a capital L
    // stops the loop.
    QString letter;
    qsizetype i = 0;
    while (i < code.size() && code.at(i).isLetter() && code.at(i) != QLatin1Char('L'))
        letter += code.at(i++);
    const bool loaded = code.endsWith(QLatin1Char('L'));
    const int width = code.mid(i, code.size() - i - (loaded ? 1 : 0)).toInt();
    // The numbers all follow from the width, so tests can tell sizes apart. "m320L" is 320 by 160
    // with 320 bytes; plain "m320" is 320 by 160 with a stated size of 3200 and no bytes.
    if (loaded)
        return QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring(letter), location(quint64(width)), TLint(width), TLint(width / 2),
            TLstring(std::string(size_t(width), 'p')));
    return QSharedPointer<tl::TL_photoSize>::create(TLstring(letter), location(quint64(width)),
                                                    TLint(width), TLint(width / 2),
                                                    TLint(width * 10));
}

QSharedPointer<tl::TL_photo> photoOf(qint64 id, const QStringList& codes,
                                     const QString& caption = QString())
{
    // The sizes keep the order of the codes, which lets tests give them out of slot order.
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    for (const QString& code : codes)
        sizes.append(sizeOf(code));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(kAccessHash), TLint(1700), TLstring(caption),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

QString text(const TLstring& value)
{
    // The protocol string holds UTF-8, which fromStdString() decodes; the caption with "ü" depends
    // on it.
    return QString::fromStdString(value.cdata(TLstring::kTypeId)->value);
}

}  // namespace

// Each test turns short size codes into a protocol photo, builds the media from it, and compares
// what the media chooses with photoAt(slot). Slots 0 to 5 (s, m, x, y, w, full) form family 0, and
// slots 6 to 9 (a, b, c, d) form family 1.
class TestPhotoMedia : public QObject {
    Q_OBJECT

private slots:
    void sizeIndex_data();
    void sizeIndex();
    void photoForSize_data();
    void photoForSize();
    void largestAndSmallest_data();
    void largestAndSmallest();
    void unknownSizesAreSkipped();
    void cachedSizeWins_data();
    void cachedSizeWins();
    void fullSizeAnswers();
    void missingSlotsAnswerNothing();
    void toTLPhotoInlinesLoadedBytes();
    void inputMedia();
    void addPhoto();

private:
    // One context serves all tests that only need a model to build media with. addPhoto() makes
    // its own, because there the model's registry is what is tested.
    rig::TestContext context_;
};

void TestPhotoMedia::sizeIndex_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("slot");
    // The position in this list is the slot number, so the order matters: "full" is 5 and "a" is
    // 6.
    const QStringList letters{"s", "m", "x", "y", "w", "full", "a", "b", "c", "d"};
    for (int slot = 0; slot < letters.size(); ++slot)
        QTest::newRow(qPrintable(letters[slot])) << letters[slot] << slot;
    // The match is exact, in case and in length: "M", "Full" and "sm" find no slot, though "m",
    // "full" and "s" do.
    QTest::newRow("upper case") << "M" << -1;
    QTest::newRow("Full") << "Full" << -1;
    QTest::newRow("z") << "z" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("two letters") << "sm" << -1;
}

void TestPhotoMedia::sizeIndex()
{
    QFETCH(QString, letter);
    QFETCH(int, slot);
    QCOMPARE(RVPhotoMedia::sizeIndex(letter), slot);
    // Only real slots can be turned back into a letter; -1 has none to compare.
    if (slot >= 0)
        QCOMPARE(RVPhotoMedia::sizeLetter(slot), letter);
}

void TestPhotoMedia::photoForSize_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("slot");  // -1: null

    // The choice starts at the first size at least as wide as wanted, or the family's largest if
    // none is. If that one isn't loaded, a larger loaded one is taken instead; with no such size,
    // the first choice stands and can be downloaded.
    const QStringList allLoaded{"s90L", "m320L", "x800L"};
    QTest::newRow("100 gives m") << allLoaded << 100 << 0 << 1;
    QTest::newRow("320 gives m") << allLoaded << 320 << 0 << 1;
    QTest::newRow("1000 gives the largest") << allLoaded << 1000 << 0 << 2;
    QTest::newRow("0 gives s") << allLoaded << 0 << 0 << 0;
    // For 100 the fit is m320, but it is still on the server while x800 is loaded, so slot 2 is
    // shown at once.
    QTest::newRow("loaded larger wins") << QStringList{"s90L", "m320", "x800L"} << 100 << 0 << 2;
    QTest::newRow("none larger loaded") << QStringList{"s90L", "m320", "x800"} << 100 << 0 << 1;
    QTest::newRow("nothing loaded") << QStringList{"s90", "m320", "x800"} << 100 << 0 << 1;
    // For 320 the loaded s90 is too small and is passed over: m is returned although it has no
    // bytes yet.
    QTest::newRow("smaller loaded never") << QStringList{"s90L", "m320", "x800"} << 320 << 0 << 1;
    // Empty slots are stepped over: from s the search goes straight to w in slot 4.
    QTest::newRow("gap in slots") << QStringList{"s90", "w1280L"} << 100 << 0 << 4;
    QTest::newRow("family 1") << QStringList{"s90L", "b200"} << 10 << 1 << 7;
    QTest::newRow("empty family") << QStringList{"s90L", "m320L"} << 10 << 1 << -1;
    QTest::newRow("no sizes") << QStringList{} << 10 << 0 << -1;
}

void TestPhotoMedia::photoForSize()
{
    QFETCH(QStringList, sizes);
    QFETCH(int, wanted);
    QFETCH(int, family);
    QFETCH(int, slot);
    // The protocol photo is a temporary that is gone after this statement, so the media must have
    // taken all it needs in its constructor.
    RVPhotoMedia media(*photoOf(1, sizes), context_.model());
    const QSharedPointer<AbstractPhoto> photo = media.photoForSize(wanted, family);
    // photoAt(-1) is null, so the rows that expect no photo pass through the same comparison. The
    // next line makes sure that a real slot isn't just null on both sides.
    QCOMPARE(photo, media.photoAt(slot));
    QCOMPARE(photo.isNull(), slot < 0);
}

void TestPhotoMedia::largestAndSmallest_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("smallest");
    QTest::newRow("s m") << QStringList{"s90", "m320"} << 0 << 1 << 0;
    // "full" is in family 0, so it is the largest there; the row "family 1 empty" shows that it
    // never answers for family 1.
    QTest::newRow("with full") << QStringList{"s90", "m320", "full2000"} << 0 << 5 << 0;
    QTest::newRow("only b") << QStringList{"b200"} << 1 << 7 << 7;
    // Given with d before a, and with an s from the other family: the answer follows the slots,
    // not the order in the protocol.
    QTest::newRow("a and d") << QStringList{"d900", "a100", "s90"} << 1 << 9 << 6;
    QTest::newRow("family 1 empty") << QStringList{"s90", "full2000"} << 1 << -1 << -1;
}

void TestPhotoMedia::largestAndSmallest()
{
    QFETCH(QStringList, sizes);
    QFETCH(int, family);
    QFETCH(int, largest);
    QFETCH(int, smallest);
    RVPhotoMedia media(*photoOf(2, sizes), context_.model());
    QCOMPARE(media.largestPhoto(family), media.photoAt(largest));
    QCOMPARE(media.smallestPhoto(family), media.photoAt(smallest));
    QCOMPARE(media.largestPhoto(family).isNull(), largest < 0);
}

void TestPhotoMedia::unknownSizesAreSkipped()
{
    LogRecorder log;
    auto photo = photoOf(3, {"z50", "m320"});
    // The letter x has a slot, but an empty size holds no picture. It is skipped and logged like
    // the unknown letter z, which makes two warnings.
    photo->sizes.append(QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("x")));
    RVPhotoMedia media(*photo, context_.model());
    QCOMPARE(log.count(QStringLiteral("WARN - photomedia - unknown photo size")), 2);
    for (int slot = 0; slot < RVPhotoMedia::kSlotCount; ++slot)
        QCOMPARE(media.photoAt(slot).isNull(), slot != 1);
    QCOMPARE(media.photoAt(1)->width(), 320);
}

void TestPhotoMedia::cachedSizeWins_data()
{
    // Both sizes claim slot 3. The widths 640 and 641 tell which one was kept, and the two rows
    // show that the order of arrival doesn't matter.
    QTest::addColumn<QStringList>("sizes");
    QTest::newRow("cached first") << QStringList{"y640L", "y641"};
    QTest::newRow("cached last") << QStringList{"y641", "y640L"};
}

void TestPhotoMedia::cachedSizeWins()
{
    QFETCH(QStringList, sizes);
    RVPhotoMedia media(*photoOf(4, sizes), context_.model());
    const QSharedPointer<AbstractPhoto> y = media.photoAt(3);
    QVERIFY(y);
    QCOMPARE(y->width(), 640);
    QCOMPARE(y->data().size(), 640);
    // The same object, not an equal one: the media hands out the photo held in the slot.
    QCOMPARE(media.cachedPhoto(), y);
}

void TestPhotoMedia::fullSizeAnswers()
{
    // These answers come from the "full" slot alone. Its 1500 bytes are counted, while m320, still
    // on the server, has no effect on isDownloaded().
    RVPhotoMedia loaded(*photoOf(5, {"m320", "full1500L"}), context_.model());
    QVERIFY(loaded.isDownloaded());
    QCOMPARE(loaded.size(), 1500);
    QCOMPARE(loaded.downloadedBytes(), 1500);
    QVERIFY(!loaded.isDownloading());

    // The reverse case: m is loaded, full is not. size() is 0 even though the protocol stated
    // 15000 for the full size, so it can't be used as the expected download size.
    RVPhotoMedia remote(*photoOf(6, {"m320L", "full1500"}), context_.model());
    QVERIFY(!remote.isDownloaded());
    QCOMPARE(remote.size(), 0);
    QCOMPARE(remote.downloadedBytes(), 0);
}

void TestPhotoMedia::missingSlotsAnswerNothing()
{
    RVPhotoMedia media(*photoOf(7, {"m320L"}), context_.model());
    QVERIFY(!media.isDownloaded());
    QCOMPARE(media.size(), 0);
    QCOMPARE(media.downloadedBytes(), 0);
    QVERIFY(media.cachedPhoto() == media.photoAt(1));
    QVERIFY(media.photoAt(-1).isNull());
    // Slots run from 0 to 9, so 10 is the first one past the end; both ends must give null instead
    // of reading outside the slots.
    QVERIFY(media.photoAt(10).isNull());
    // 320 is both the width and the file id of the one size here.
    QVERIFY(media.containsPhoto(320));
    QVERIFY(!media.containsPhoto(321));
    QVERIFY(media.fileData().isEmpty());
    // Nothing to load or cancel.
    media.download(QStringLiteral("/nonexistent/path"));
    media.cancelDownload();
    QVERIFY(!media.isDownloading());

    // A photo without any sizes is valid and answers null for every choice.
    RVPhotoMedia none(*photoOf(8, {}), context_.model());
    QVERIFY(none.cachedPhoto().isNull());
    QVERIFY(none.largestPhoto(0).isNull());
    QVERIFY(none.smallestPhoto(1).isNull());
}

void TestPhotoMedia::toTLPhotoInlinesLoadedBytes()
{
    RVPhotoMedia media(*photoOf(9, {"x800", "s90L", "a100"}, QStringLiteral("Caption ü")),
                       context_.model());
    const QSharedPointer<tl::TL_photo> photo = media.toTLPhoto();
    QCOMPARE(photo->id.value, quint64(9));
    QCOMPARE(photo->accessHash.value, kAccessHash);
    QCOMPARE(photo->date.value, 1700);
    QCOMPARE(text(photo->caption), QStringLiteral("Caption ü"));
    QVERIFY(photo->geo && photo->geo->asGeoPointEmpty());
    QStringList seen;
    // The sizes come back in slot order, not in the order given: x, s, a went in, and s (0), x
    // (2), a (6) come out. The loaded s carries its 90 bytes inline; the others keep their stated
    // sizes, 800 * 10 and 100 * 10.
    for (const QSharedPointer<tl::TLPhotoSize>& size : photo->sizes) {
        if (const tl::TL_photoSizeCached* cached = size->asPhotoSizeCached()) {
            seen.append(text(cached->type) + QStringLiteral(" bytes ") +
                        QString::number(cached->bytes.cdata(TLstring::kTypeId)->value.size()));
            QCOMPARE(cached->location->asFileLocation()->fileId.value, quint64(90));
        } else if (const tl::TL_photoSize* remote = size->asPhotoSize()) {
            seen.append(text(remote->type) + QStringLiteral(" size ") +
                        QString::number(remote->size.value));
            const tl::TL_fileLocation* file = remote->location->asFileLocation();
            QCOMPARE(file->organizationId.value, 7);
            QCOMPARE(file->accessHash.value, kAccessHash);
            // Width and file id were made equal, so a size paired with another size's location
            // would show up here.
            QCOMPARE(remote->width.value, int(file->fileId.value));
        }
    }
    QCOMPARE(seen, (QStringList{"s bytes 90", "x size 8000", "a size 1000"}));

    const QSharedPointer<tl::TLMessageMedia> message = media.toMessageMedia();
    QVERIFY(message->asMessageMediaPhoto());
    // The message form wraps the same photo, with all three sizes kept.
    QCOMPARE(message->asMessageMediaPhoto()->photo->asPhoto()->sizes.size(), 3);
}

void TestPhotoMedia::inputMedia()
{
    RVPhotoMedia media(*photoOf(10, {"m320"}), context_.model());
    const QSharedPointer<tl::TLInputMedia> input = media.toInputMedia();
    QVERIFY(input->asInputMediaPhoto());
    const tl::TL_inputPhoto* photo = input->asInputMediaPhoto()->id->asInputPhoto();
    // The as...() casts give null for another constructor, so this is checked before the fields
    // are read. Only the id and the access hash are looked at; they are what names the photo.
    QVERIFY(photo);
    QCOMPARE(photo->id.value, quint64(10));
    QCOMPARE(photo->accessHash.value, kAccessHash);
    QVERIFY(media.isMediaData());
}

void TestPhotoMedia::addPhoto()
{
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    // A null photo and an empty one are both refused with a null result, so callers have to check
    // what they get back.
    QVERIFY(!model->addPhoto({}));
    QVERIFY(!model->addPhoto(QSharedPointer<tl::TL_photoEmpty>::create()));

    RVPhotoMedia* first = model->addPhoto(photoOf(11, {"m320L"}, QStringLiteral("old")));
    QVERIFY(first);
    QCOMPARE(first->caption(), QStringLiteral("old"));
    // A known id keeps its sizes and takes the new fields.
    RVPhotoMedia* again = model->addPhoto(photoOf(11, {"x800", "full2000"}, QStringLiteral("new")));
    // The same object is returned, so pointers taken earlier stay good and show the new caption.
    QCOMPARE(again, first);
    QCOMPARE(again->caption(), QStringLiteral("new"));
    QVERIFY(again->photoAt(1));
    // The x800 of the second photo is not added: for a known id the new sizes are ignored, and
    // slot 1 from the first call stays.
    QVERIFY(!again->photoAt(2));
    QVERIFY(model->addPhoto(photoOf(12, {"m320"})) != first);
}

QTEST_MAIN(TestPhotoMedia)
#include "tst_photomedia.moc"
