// Business profiles, schedules, cards, categories, search answers, photo
// lists and the business requests: exact words and sizes, round trips,
// printed texts, refusals and the plain models outside tl::TLModel.

#include "tl/schema/business/cards.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/transport/void.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::RVLObject;

namespace {

namespace biz = tl::business;

using Days = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>>;
using Items = tl::core::TLTypeBoxed<tl::core::TLptrVector<biz::TLBusinessScheduleItem>>;
using Texts = tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>;
using Longs = tl::core::TLTypeBoxed<tl::core::TLvector<TLlong>>;

// 9:00:00 to 18:00:00.
QSharedPointer<tl::TL_timeInterval> nineToSix()
{
    // The interval is built from two time objects of three numbers each. Its words, kNineToSix,
    // are nine in all: the interval id, then for each end the time id and its three numbers.
    // queries() later reads the 18 back as the hours of the closing time.
    return QSharedPointer<tl::TL_timeInterval>::create(
        QSharedPointer<tl::TL_time>::create(9, 0, 0),
        QSharedPointer<tl::TL_time>::create(18, 0, 0));
}
const QList<quint32> kNineToSix = {0xa324a8a5, 0x40627ec0, 9, 0, 0, 0x40627ec0, 18, 0, 0};

QSharedPointer<biz::TL_businessScheduleItem> mondayFriday()
{
    Days days;
    // The days are kept in the order they are appended; kMondayFriday lists the two day ids in the
    // same order, and queries() reads them back by position.
    days.append(QSharedPointer<tl::TL_dayOfWeekMonday>::create());
    days.append(QSharedPointer<tl::TL_dayOfWeekFriday>::create());
    return QSharedPointer<biz::TL_businessScheduleItem>::create(nineToSix(), days);
}
// One word for the item id, 9 for the interval and 4 for the vector id, the count and the two
// days: 14 words, or 56 bytes.
const QList<quint32> kMondayFriday =
    QList<quint32>{0x1c441b14} + kNineToSix + QList<quint32>{kVector, 2, 0xd2c32163, 0x5089900f};

QSharedPointer<biz::TL_businessProfilePrivacy> privacy(bool searchable, bool calls)
{
    return QSharedPointer<biz::TL_businessProfilePrivacy>::create(searchable, calls);
}

// All texts are empty and the category is 0, so the tags are the only part a caller can vary. The
// privacy is fixed at true, false. inputInfoFields() spells out the same values, so the two must
// change together.
QSharedPointer<biz::TL_inputBusinessInfo> inputInfo(const Texts& tags)
{
    return QSharedPointer<biz::TL_inputBusinessInfo>::create(
        TLstring(), TLstring(), TLstring(), TLstring(), TLstring(), TLlong(0), tags, TLstring(),
        privacy(true, false));
}
// Six empty texts, categoryId 0, the tags, the privacy: 56 bytes without tags.
QList<quint32> inputInfoFields(const QList<quint32>& tags)
{
    // Seven zeros open the fields: five empty texts of one word each, then the two halves of the
    // 64-bit category id. The sixth text stands after the tags. The words for the tags are given
    // whole, with vector id and count, and the object's own type id is left to the caller, because
    // input info and info share these fields under different ids.
    return QList<quint32>{0, 0, 0, 0, 0, 0, 0} + tags +
           QList<quint32>{0, 0x1da58618, kTrue, kFalse};
}

// The same fields as inputInfo() with empty tags, plus a date at the end. The date adds its type
// id and a 64-bit 7, three words, so the 14 words of input info grow to 17, or 68 bytes.
QSharedPointer<biz::TL_businessInfo> info()
{
    return QSharedPointer<biz::TL_businessInfo>::create(
        TLstring(), TLstring(), TLstring(), TLstring(), TLstring(), TLlong(0), Texts(), TLstring(),
        privacy(true, false), QSharedPointer<tl::TL_dateTime>::create(TLlong(7)));
}
const QList<quint32> kInfo =
    QList<quint32>{0x8741439b} + inputInfoFields({kVector, 0}) + QList<quint32>{0xa73f9ba1, 7, 0};

// Only the user id varies. The rest is empty, zero or a bare type id, which gives eight words:
// card id, name, photo, two words of category, availability, address, user id.
QSharedPointer<biz::TL_businessCard> card(int userId)
{
    return QSharedPointer<biz::TL_businessCard>::create(
        TLstring(), QSharedPointer<tl::TL_photoEmpty>::create(), TLlong(0),
        QSharedPointer<biz::TL_businessCurrentAvailabilityAvailable>::create(), TLstring(), userId);
}

QSharedPointer<tl::TL_inputUserSelf> self()
{
    return QSharedPointer<tl::TL_inputUserSelf>::create();
}

QSharedPointer<tl::TL_inputPhotoUploaded> uploaded()
{
    return QSharedPointer<tl::TL_inputPhotoUploaded>::create(
        QSharedPointer<tl::TL_inputFile>::create(TLlong(1), 1, TLstring(), TLstring()), TLstring(),
        QSharedPointer<tl::TL_inputGeoPointEmpty>::create());
}
// Nine words: the photo id, the file id, the file's 64-bit 1 as two words, its plain 1, its two
// empty texts, the photo's own empty text, and the id of the empty geo point.
const QList<quint32> kUploaded = {0x22254cd0, 0x4615b139, 1, 0, 1, 0, 0, 0, 0xbe6cdd07};

Maker searchAdvanced(const Longs& categories)
{
    // The capture by value matters: the rows pass temporary lists that are gone by the time the
    // test runs the maker, so a captured reference would dangle. Each call builds a new request
    // from the copied list.
    return [=] {
        return QSharedPointer<RVLObject>(QSharedPointer<biz::TLPSearchBusinessesAdvanced>::create(
            TLstring(), categories, TLstring(), true, 10, 0));
    };
}

QString json300()
{
    // Long enough to need two things the short texts here do not show: the long length form on the
    // wire and the cut after 255 characters in the printed text.
    return QString(300, QLatin1Char('x'));
}

}  // namespace

// The plain models are no TL objects.
static_assert(std::is_base_of_v<RVLModel, biz::TLBusinessLocation>);
// A cast to tl::TLObject therefore gives null for these three, which plainModels() checks at run
// time. They can still be cast to RVLModel, the type that a Reader returns.
static_assert(!std::is_base_of_v<tl::TLObject, biz::TLBusinessLocation>);
static_assert(!std::is_base_of_v<tl::TLObject, biz::TLBusinessSchedule>);
static_assert(!std::is_base_of_v<tl::TLObject, biz::TLBusinessScheduleItem>);
static_assert(std::is_base_of_v<tl::TLModel, biz::TLBusinessCard>);
static_assert(std::is_base_of_v<tl::TLModel, biz::TLBusinessProfile>);
static_assert(std::is_base_of_v<tl::TLModel, tl::photos::TLPhotos>);
// Upgrade, downgrade and the status go unwrapped; the rest within an organisation.
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, biz::TLPUpgradeToBusiness>);
// Being a TLAuthorizedRequest does not make a request a TLOrganizationRequest. The assertions fix
// on which side each of these requests stands, so moving one to the other base stops the build.
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPUpgradeToBusiness>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPDowngradeFromBusiness>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPGetBusinessProfileStatus>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPEditBusinessInfo>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPGetBusinessCategories>);
static_assert(
    std::is_base_of_v<tl::TLOrganizationRequest, biz::TLPGetBusinessCurrentAvailabilityOfAnonUser>);
// Answers.
static_assert(std::is_same_v<biz::TLPGetBusinessGallery::Answer, tl::photos::TLPhotos>);
static_assert(std::is_same_v<biz::TLPGetBusinessGalleryOfAnonUser::Answer, tl::photos::TLPhotos>);
static_assert(std::is_same_v<biz::TLPEditBusinessSchedule::Answer, tl::RVLVoid>);
static_assert(std::is_same_v<biz::TLPUpgradeToBusiness::Answer, tl::RVLVoid>);
static_assert(
    std::is_same_v<biz::TLPGetBusinessProfileStatus::Answer, biz::TLBusinessProfileStatus>);
// These two declare plain void, not tl::RVLVoid as the schedule edit and the upgrade do. Code that
// uses Answer as an object type has to treat the two cases differently.
static_assert(std::is_same_v<biz::TLPGetBusinessCurrentAvailabilityOfAnonUser::Answer, void>);
static_assert(std::is_same_v<biz::TLPEditBusinessProfilePhoto::Answer, void>);

// models, texts, requests, refusals and plainModels each take their rows from the slot of the same
// name with _data and run once per row. queries() has no table and prepares its own streams.
class BusinessTest : public QObject {
    Q_OBJECT

private slots:
    // Models: words and size; the factory reads exactly the object back and
    // writes the same words again.
    void models_data()
    {
        // This table has no columns for the printed forms, which have their own in texts_data(),
        // so models() calls checkGolden with three arguments. The byte sizes in the row names are
        // four times the number of words listed.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        const Reader item = reader<biz::TLBusinessScheduleItem>();
        QTest::newRow("schedule item 9-18 Monday and Friday, 56 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(mondayFriday()); }) << item
            << kMondayFriday;
        QTest::newRow("schedule item without days, 48 bytes")
            << make<biz::TL_businessScheduleItem>(QSharedPointer<tl::TLTimeInterval>(nineToSix()),
                                                  Days())
            << item << QList<quint32>{0x1c441b14} + kNineToSix + QList<quint32>{kVector, 0};
        const Reader schedule = reader<biz::TLBusinessSchedule>();
        QTest::newRow("schedule with one item, 68 bytes") << Maker([] {
            Items items;
            items.append(mondayFriday());
            return QSharedPointer<RVLObject>(
                QSharedPointer<biz::TL_businessSchedule>::create(items));
        }) << schedule << QList<quint32>{0x68db1327, kVector, 1} + kMondayFriday;
        QTest::newRow("empty schedule, 12 bytes") << make<biz::TL_businessSchedule>() << schedule
                                                  << QList<quint32>{0x68db1327, kVector, 0};

        const Reader location = reader<biz::TLBusinessLocation>();
        QTest::newRow("fresh location")
            << make<biz::TL_businessLocation>() << location << QList<quint32>{0xb0c24d54, 0, 0};
        // A text is a length byte, its letters and zeros up to a multiple of four bytes. Five and
        // six letters both take two words and differ in the padding: 0x00006564 holds two letters,
        // 0x00666564 three.
        QTest::newRow("location of five and six letters")
            << make<biz::TL_businessLocation>(TLstring("abcde"), TLstring("abcdef")) << location
            << QList<quint32>{0xb0c24d54, 0x63626105, 0x00006564, 0x63626106, 0x00666564};

        QTest::newRow("privacy true false")
            << Maker([] { return QSharedPointer<RVLObject>(privacy(true, false)); })
            << reader<biz::TLBusinessProfilePrivacy>() << QList<quint32>{0x1da58618, kTrue, kFalse};

        const Reader status = reader<biz::TLBusinessProfileStatus>();
        QTest::newRow("status active")
            << make<biz::TL_businessProfileStatusActive>() << status << QList<quint32>{0xea2b371b};
        QTest::newRow("status inactive") << make<biz::TL_businessProfileStatusInactive>() << status
                                         << QList<quint32>{0x1363a1ca};

        // Declared and current availability are two families with ids of their own, even where the
        // names agree: available is 0x03e3de23 here and 0x05d9f7d6 there, and refusals_data()
        // shows that neither factory takes the other's id. In these rows "scheduled" stands just
        // among the declared ones, and "open" with its interval just among the current ones.
        const Reader declared = reader<biz::TLBusinessAvailability>();
        QTest::newRow("declared available") << make<biz::TL_businessAvailabilityAvailable>()
                                            << declared << QList<quint32>{0x03e3de23};
        QTest::newRow("declared unavailable") << make<biz::TL_businessAvailabilityUnavailable>()
                                              << declared << QList<quint32>{0xbc910bf5};
        QTest::newRow("declared busy")
            << make<biz::TL_businessAvailabilityBusy>() << declared << QList<quint32>{0x2e8a920b};
        QTest::newRow("declared scheduled") << make<biz::TL_businessAvailabilityScheduled>()
                                            << declared << QList<quint32>{0xcf80bceb};

        const Reader current = reader<biz::TLBusinessCurrentAvailability>();
        QTest::newRow("current available") << make<biz::TL_businessCurrentAvailabilityAvailable>()
                                           << current << QList<quint32>{0x05d9f7d6};
        QTest::newRow("current unavailable")
            << make<biz::TL_businessCurrentAvailabilityUnavailable>() << current
            << QList<quint32>{0x07623b68};
        QTest::newRow("current busy") << make<biz::TL_businessCurrentAvailabilityBusy>() << current
                                      << QList<quint32>{0x32e43bf8};
        QTest::newRow("current open 9-18, 40 bytes")
            << make<biz::TL_businessCurrentAvailabilityOpen>(
                   QSharedPointer<tl::TLTimeInterval>(nineToSix()))
            << current << QList<quint32>{0x858a4cbc} + kNineToSix;

        const Reader extended = reader<biz::TLExtendedUserProfile>();
        QTest::newRow("fresh extended profile, 8 bytes")
            << make<biz::TL_extendedUserProfile>() << extended << QList<quint32>{0xe4b16ae2, 0};
        // The long form: byte 254, three length bytes (300), no padding.
        QTest::newRow("extended profile of 300 bytes, 308")
            << make<biz::TL_extendedUserProfile>(TLstring(json300())) << extended
            << QList<quint32>{0xe4b16ae2, 0x00012cfe} + QList<quint32>(75, 0x78787878);

        QTest::newRow("input info, 56 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(inputInfo(Texts())); })
            << reader<biz::TLInputBusinessInfo>()
            << QList<quint32>{0xe0b0d61e} + inputInfoFields({kVector, 0});
        QTest::newRow("input info with two tags, 64 bytes")
            << Maker([] {
                   // One-letter and two-letter tags each fit a single word with their length byte,
                   // so the two add 8 bytes to the 56 without tags. The elements of this vector
                   // are plain texts and carry no type ids.
                   Texts tags;
                   tags.append(TLstring("a"));
                   tags.append(TLstring("bc"));
                   return QSharedPointer<RVLObject>(inputInfo(tags));
               })
            << reader<biz::TLInputBusinessInfo>()
            << QList<quint32>{0xe0b0d61e} + inputInfoFields({kVector, 2, 0x00006101, 0x00636202});
        QTest::newRow("info with a date, 68 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(info()); })
            << reader<biz::TLBusinessInfo>() << kInfo;

        // The profile nests six objects and has no plain field: each position is held by an object
        // that writes at least its type id, such as 0x2890f9a0 for the empty photo or 0x975a320d
        // for the empty date.
        QTest::newRow("profile") << Maker([] {
            return QSharedPointer<RVLObject>(QSharedPointer<biz::TL_businessProfile>::create(
                info(), QSharedPointer<tl::TL_photoEmpty>::create(),
                QSharedPointer<biz::TL_businessSchedule>::create(),
                QSharedPointer<biz::TL_businessAvailabilityBusy>::create(),
                QSharedPointer<biz::TL_businessProfileStatusActive>::create(),
                QSharedPointer<tl::TL_dateTimeEmpty>::create()));
        }) << reader<biz::TLBusinessProfile>()
                                 << QList<quint32>{0x94fcc243} + kInfo +
                                        QList<quint32>{0x2890f9a0, 0x68db1327, kVector,   0,
                                                       0x2e8a920b, 0xea2b371b, 0x975a320d};

        const Reader cardReader = reader<biz::TLBusinessCard>();
        QTest::newRow("card, 32 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(card(0)); }) << cardReader
            << QList<quint32>{0x3235d24b, 0, 0x2890f9a0, 0, 0, 0x05d9f7d6, 0, 0};
        // User ids are signed: -5 becomes 0xfffffffb, which is 4294967296 minus 5.
        QTest::newRow("card of user -5")
            << Maker([] { return QSharedPointer<RVLObject>(card(-5)); }) << cardReader
            << QList<quint32>{0x3235d24b, 0, 0x2890f9a0, 0, 0, 0x05d9f7d6, 0, 0xfffffffb};

        const Reader category = reader<biz::TLBusinessCategory>();
        QTest::newRow("fresh category, 16 bytes")
            << make<biz::TL_businessCategory>() << category << QList<quint32>{0x8d159e74, 0, 0, 0};
        // Four letters and the length byte make five bytes, so the last letter opens a second
        // word, 0x64. With the type id and an id of two words this gives 20 bytes.
        QTest::newRow("category 7 abcd, 20 bytes")
            << make<biz::TL_businessCategory>(TLlong(7), TLstring("abcd")) << category
            << QList<quint32>{0x8d159e74, 7, 0, 0x63626104, 0x64};

        QTest::newRow("empty search answer, 24 bytes")
            << make<biz::TL_searchBusinessesResponse>(
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<biz::TLBusinessCard>>(),
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLUser>>(), false)
            << reader<biz::TLSearchBusinessesResponse>()
            << QList<quint32>{0x261953b3, kVector, 0, kVector, 0, kFalse};
        QTest::newRow("search answer with a card")
            << Maker([] {
                   // A fresh answer already holds two empty vectors, so appending a card is
                   // enough. The users vector stays empty but is still written between the card
                   // and the flag; without its id and count the flag would be met where a vector
                   // is expected.
                   auto answer = QSharedPointer<biz::TL_searchBusinessesResponse>::create();
                   answer->cards.append(card(3));
                   answer->moreAvailable = true;
                   return QSharedPointer<RVLObject>(answer);
               })
            << reader<biz::TLSearchBusinessesResponse>()
            << QList<quint32>{0x261953b3, kVector,    1, 0x3235d24b, 0,       0x2890f9a0, 0,
                              0,          0x05d9f7d6, 0, 3,          kVector, 0,          kTrue};
        QTest::newRow("empty location answer, 16 bytes")
            << Maker([] {
                   auto answer = QSharedPointer<biz::TL_suggestLocationResponse>::create();
                   answer->moreAvailable = false;
                   return QSharedPointer<RVLObject>(answer);
               })
            << reader<biz::TLSuggestLocationResponse>()
            << QList<quint32>{0x0f73cbf4, kVector, 0, kFalse};
        QTest::newRow("empty categories answer, 12 bytes")
            << make<biz::TL_businessCategoriesResponse>()
            << reader<biz::TLBusinessCategoriesResponse>()
            << QList<quint32>{0x79d121d6, kVector, 0};
        QTest::newRow("categories answer with a fresh category, 28 bytes") << Maker([] {
            auto answer = QSharedPointer<biz::TL_businessCategoriesResponse>::create();
            answer->businessCategories.append(QSharedPointer<biz::TL_businessCategory>::create());
            return QSharedPointer<RVLObject>(answer);
        }) << reader<biz::TLBusinessCategoriesResponse>() << QList<quint32>{0x79d121d6, kVector, 1,
                                                                            0x8d159e74, 0,       0,
                                                                            0};

        const Reader photos = reader<tl::photos::TLPhotos>();
        QTest::newRow("empty photos slice, 16 bytes")
            << make<tl::photos::TL_photosSlice>() << photos
            << QList<quint32>{0x82b49927, 0, kVector, 0};
        QTest::newRow("empty photos, 12 bytes")
            << make<tl::photos::TL_photos>() << photos << QList<quint32>{0xb853800f, kVector, 0};
        QTest::newRow("photos slice of 4 with one") << Maker([] {
            auto slice = QSharedPointer<tl::photos::TL_photosSlice>::create();
            // The count is a field of its own and not the vector's length: it says 4 while the
            // vector holds one photo, and the expected words keep both numbers. It comes before
            // the vector, and the plain photos have no such field.
            slice->count = 4;
            slice->photos.append(QSharedPointer<tl::TL_photoEmpty>::create());
            return QSharedPointer<RVLObject>(slice);
        }) << photos << QList<quint32>{0x82b49927, 4, kVector, 1, 0x2890f9a0};
    }

    void models()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        checkGolden(make, read, wire);
    }

    // Printed forms.
    void texts_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        QTest::newRow("status active")
            << make<biz::TL_businessProfileStatusActive>() << QString() << QString();
        QTest::newRow("current busy")
            << make<biz::TL_businessCurrentAvailabilityBusy>() << QString() << QString();
        QTest::newRow("fresh location") << make<biz::TL_businessLocation>()
                                        << QStringLiteral("\t[city] = \"\"\n\t[country] = \"\"")
                                        << QStringLiteral("00000000 00000000");
        // Flags are two different ids and not 1 and 0: true is 0x997275b5 and false 0xbc799737.
        // Unlike the type ids of nested objects, they do appear in the value string.
        QTest::newRow("privacy true false")
            << Maker([] { return QSharedPointer<RVLObject>(privacy(true, false)); })
            << QStringLiteral("\t[searchable] = true\n\t[scheduledCallsEnabled] = false")
            << QStringLiteral("997275b5 bc799737");
        // The photo and the availability have no fields to print, so their places in the text stay
        // empty. In the value string each leaves a doubled blank; between them stand the two
        // halves of the category id.
        QTest::newRow("card of user -5")
            << Maker([] { return QSharedPointer<RVLObject>(card(-5)); })
            << QStringLiteral(
                   "\t[name] = \"\"\n\t[photo] = \n\t[categoryId] = 0\n"
                   "\t[availability] = \n\t[address] = \"\"\n\t[userId] = -5")
            << QStringLiteral("00000000  00000000 00000000  00000000 fffffffb");
        // A number with all 64 bits set prints as the largest unsigned value and not as -1, so
        // category ids are unsigned, unlike the signed user id in the card row.
        QTest::newRow("category with all bits set")
            << make<biz::TL_businessCategory>(TLlong(~Q_UINT64_C(0)), TLstring("abc"))
            << QStringLiteral("\t[id] = 18446744073709551615\n\t[name] = \"abc\"")
            << QStringLiteral("ffffffff ffffffff 63626103");
        QTest::newRow("input info with all category bits")
            << Maker([] {
                   // The category is changed after building because inputInfo() fixes it at 0. The
                   // row also shows how a vector prints inside an object, with its type id and
                   // count, and that the fields of the privacy follow inline.
                   auto value = inputInfo(Texts());
                   value->categoryId = TLlong(~Q_UINT64_C(0));
                   return QSharedPointer<RVLObject>(value);
               })
            << QStringLiteral(
                   "\t[name] = \"\"\n\t[description] = \"\"\n\t[address] = \"\"\n"
                   "\t[email] = \"\"\n\t[contactInfo] = \"\"\n"
                   "\t[categoryId] = 18446744073709551615\n\t[tags] = \n"
                   "\t{typeid = 0x1cb5c415}\n\titems count = 0\n\t{\n\n\t}\n"
                   "\t[site] = \"\"\n\t[privacy] = \t[searchable] = true\n"
                   "\t[scheduledCallsEnabled] = false")
            << QStringLiteral(
                   "00000000 00000000 00000000 00000000 00000000 ffffffff ffffffff "
                   "1cb5c415 00000000 00000000 997275b5 bc799737");
        // A long text prints its first 255 characters.
        QTest::newRow("extended profile of 300 bytes")
            << make<biz::TL_extendedUserProfile>(TLstring(json300()))
            << QStringLiteral("\t[json] = \"") + QString(255, QLatin1Char('x')) +
                   QStringLiteral(" ...\"")
            << TLstring(json300()).valueString();
        // A request has no labelled text: both printed forms are the method id followed by the
        // values as hex words, with the 64-bit 5 as 00000005 00000000.
        QTest::newRow("getBusinessProfileOfAnonUser 5")
            << make<biz::TLPGetBusinessProfileOfAnonUser>(TLlong(5))
            << QStringLiteral("1e1610ad 00000005 00000000")
            << QStringLiteral("1e1610ad 00000005 00000000");
        QTest::newRow("downgradeFromBusiness")
            << make<biz::TLPDowngradeFromBusiness>() << QStringLiteral("b3ccdc18")
            << QStringLiteral("b3ccdc18");
        // The leading zero of the method id stays.
        QTest::newRow("editBusinessSchedule no items")
            << make<biz::TLPEditBusinessSchedule>(Items())
            << QStringLiteral("038ebb22 1cb5c415 00000000")
            << QStringLiteral("038ebb22 1cb5c415 00000000");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // Requests: words and size; refused by fromStream, read back by the
    // server side.
    void requests_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");

        QTest::newRow("getBusinessProfile self, 8 bytes")
            << make<biz::TLPGetBusinessProfile>(self()) << QList<quint32>{0x50518f1a, 0x0d248c94};
        // A user given by number takes four words: the type id, a 32-bit 5 and a 64-bit 6, low
        // half first. Self is its type id alone, so the same request has 20 bytes here and 8
        // above.
        QTest::newRow("getBusinessProfile user 5, 20 bytes")
            << make<biz::TLPGetBusinessProfile>(
                   QSharedPointer<tl::TL_inputUser>::create(5, TLlong(6)))
            << QList<quint32>{0x50518f1a, 0x78e80271, 5, 6, 0};
        // The requests for an anonymous user take a bare 64-bit id with no type id in front, where
        // their counterparts take an input user object. Their method ids differ as well, so the
        // two are separate requests and not one with a switch.
        QTest::newRow("getBusinessProfileOfAnonUser 5")
            << make<biz::TLPGetBusinessProfileOfAnonUser>(TLlong(5))
            << QList<quint32>{0x1e1610ad, 5, 0};
        QTest::newRow("getExtendedUserProfile self") << make<biz::TLPGetExtendedUserProfile>(self())
                                                     << QList<quint32>{0x71c49af8, 0x0d248c94};
        QTest::newRow("getExtendedUserProfileOfAnonUser 5")
            << make<biz::TLPGetExtendedUserProfileOfAnonUser>(TLlong(5))
            << QList<quint32>{0x4f84dbde, 5, 0};
        QTest::newRow("getBusinessGallery self")
            << make<biz::TLPGetBusinessGallery>(self()) << QList<quint32>{0x8a56c50e, 0x0d248c94};
        QTest::newRow("getBusinessGalleryOfAnonUser 5")
            << make<biz::TLPGetBusinessGalleryOfAnonUser>(TLlong(5))
            << QList<quint32>{0xb0416714, 5, 0};
        // The input info goes in whole, with its own type id behind the method id: 4 bytes more
        // than the 56 of the object alone. upgradeToBusiness below sends the same body under
        // another method id.
        QTest::newRow("editBusinessInfo, 60 bytes") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<biz::TLPEditBusinessInfo>::create(inputInfo(Texts())));
        }) << QList<quint32>{0x05c3a3c2, 0xe0b0d61e} + inputInfoFields({kVector, 0});
        QTest::newRow("editBusinessProfilePhoto uploaded, automatic crop")
            << make<biz::TLPEditBusinessProfilePhoto>(
                   uploaded(), QSharedPointer<tl::TL_inputPhotoCropAuto>::create())
            << QList<quint32>{0x8ff74c78} + kUploaded + QList<quint32>{0xfaf3d6e8};
        QTest::newRow("addBusinessProfileGalleryPhoto uploaded")
            << make<biz::TLPAddBusinessProfileGalleryPhoto>(uploaded())
            << QList<quint32>{0xa13e8e36} + kUploaded;
        QTest::newRow("delBusinessProfileGalleryPhoto 9, 12 bytes")
            << make<biz::TLPDelBusinessProfileGalleryPhoto>(TLlong(9))
            << QList<quint32>{0xb0c29584, 9, 0};
        QTest::newRow("suggestLocation abc 15 0")
            << make<biz::TLPSuggestLocation>(TLstring("abc"), 15, 0)
            << QList<quint32>{0x5a2ff409, kAbc, 15, 0};
        QTest::newRow("searchBusinesses abc 10 0")
            << make<biz::TLPSearchBusinesses>(TLstring("abc"), 10, 0)
            << QList<quint32>{0x842b27ea, kAbc, 10, 0};
        QTest::newRow("searchBusinessesAdvanced no category, 32 bytes")
            << searchAdvanced(Longs())
            << QList<quint32>{0x8b78fdd8, 0, kVector, 0, 0, kTrue, 10, 0};
        // The ids in the vector are bare 64-bit numbers, so one category adds two words, 3 and 0,
        // to the request without a category. The zero before the vector and the one after its
        // elements are the two empty texts.
        QTest::newRow("searchBusinessesAdvanced one category, 40 bytes")
            << searchAdvanced(Longs{TLlong(3)})
            << QList<quint32>{0x8b78fdd8, 0, kVector, 1, 3, 0, 0, kTrue, 10, 0};
        QTest::newRow("upgradeToBusiness") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<biz::TLPUpgradeToBusiness>::create(inputInfo(Texts())));
        }) << QList<quint32>{0x983f604c, 0xe0b0d61e} + inputInfoFields({kVector, 0});
        QTest::newRow("downgradeFromBusiness, 4 bytes")
            << make<biz::TLPDowngradeFromBusiness>() << QList<quint32>{0xb3ccdc18};
        QTest::newRow("getBusinessProfileStatus, 4 bytes")
            << make<biz::TLPGetBusinessProfileStatus>() << QList<quint32>{0x38d6db57};
        QTest::newRow("getBusinessCategories, 4 bytes")
            << make<biz::TLPGetBusinessCategories>() << QList<quint32>{0x7654961e};
        QTest::newRow("editBusinessSchedule no items, 12 bytes")
            << make<biz::TLPEditBusinessSchedule>(Items())
            << QList<quint32>{0x038ebb22, kVector, 0};
        QTest::newRow("editBusinessSchedule one item") << Maker([] {
            Items items;
            items.append(mondayFriday());
            return QSharedPointer<RVLObject>(
                QSharedPointer<biz::TLPEditBusinessSchedule>::create(items));
        }) << QList<quint32>{0x038ebb22, kVector, 1} + kMondayFriday;
        QTest::newRow("setBusinessAvailability busy, 8 bytes")
            << make<biz::TLPSetBusinessAvailability>(
                   QSharedPointer<biz::TL_businessAvailabilityBusy>::create())
            << QList<quint32>{0xb5b4dac1, 0x2e8a920b};
        QTest::newRow("getBusinessCurrentAvailability self")
            << make<biz::TLPGetBusinessCurrentAvailability>(self())
            << QList<quint32>{0xa833fc60, 0x0d248c94};
        QTest::newRow("getBusinessCurrentAvailabilityOfAnonUser 5, 12 bytes")
            << make<biz::TLPGetBusinessCurrentAvailabilityOfAnonUser>(TLlong(5))
            << QList<quint32>{0x2c7d98b4, 5, 0};
    }

    void requests()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        // The check after this one pads the method id to eight hex digits: 0x038ebb22 of
        // editBusinessSchedule would otherwise be sought as 38ebb22, which is not how its value
        // string starts.
        checkRequest(make, wire);
        // The value string starts with the method id.
        QVERIFY(make()->valueString().startsWith(
            QStringLiteral("%1").arg(wire.first(), 8, 16, QLatin1Char('0'))));
    }

    // Every create refuses a foreign id with its own location, the stream
    // unread; a failure inside a field ends the whole read.
    void refusals_data()
    {
        // The cursor is the number of words consumed when the read stopped. A factory looks at a
        // foreign type id without taking it; a vector id, an element count or a flag is taken
        // first and then refused, so its row gives the position behind it.
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("declared available to TLBusinessCurrentAvailability")
            << reader<biz::TLBusinessCurrentAvailability>() << QList<quint32>{0x03e3de23}
            << QStringLiteral("TLBusinessCurrentAvailability::create : [bad type id : 0x03e3de23]")
            << 0;
        QTest::newRow("current available to TLBusinessAvailability")
            << reader<biz::TLBusinessAvailability>() << QList<quint32>{0x05d9f7d6}
            << QStringLiteral("TLBusinessAvailability::create : [bad type id : 0x05d9f7d6]") << 0;
        // This reader is written out by hand and casts the factory's result at run time to the
        // RVLModel that a Reader returns. The row expects the throw inside create(), so the cast
        // is not reached.
        QTest::newRow("card to TLBusinessProfileError")
            << Reader([](TLstream& s) -> QSharedPointer<RVLModel> {
                   return qSharedPointerDynamicCast<RVLModel>(
                       biz::TLBusinessProfileError::create(s));
               })
            << QList<quint32>{0x3235d24b}
            << QStringLiteral("TLBusinessProfileError::create : [bad type id : 0x3235d24b]") << 0;
        QTest::newRow("item to TLBusinessSchedule")
            << reader<biz::TLBusinessSchedule>() << kMondayFriday
            << QStringLiteral("TLBusinessSchedule::create : [bad type id : 0x1c441b14]") << 0;
        QTest::newRow("schedule to TLBusinessScheduleItem")
            << reader<biz::TLBusinessScheduleItem>() << QList<quint32>{0x68db1327, kVector, 0}
            << QStringLiteral("TLBusinessScheduleItem::create : [bad type id : 0x68db1327]") << 0;
        QTest::newRow("category to TLBusinessLocation")
            << reader<biz::TLBusinessLocation>() << QList<quint32>{0x8d159e74, 0, 0, 0}
            << QStringLiteral("TLBusinessLocation::create : [bad type id : 0x8d159e74]") << 0;
        // The two infos share their leading fields, so the type id is what tells them apart. The
        // factory refuses on that id and does not get as far as missing the date.
        QTest::newRow("input info to TLBusinessInfo")
            << reader<biz::TLBusinessInfo>()
            << QList<quint32>{0xe0b0d61e} + inputInfoFields({kVector, 0})
            << QStringLiteral("TLBusinessInfo::create : [bad type id : 0xe0b0d61e]") << 0;
        QTest::newRow("photo to TLPhotos")
            << reader<tl::photos::TLPhotos>() << QList<quint32>{0x2890f9a0}
            << QStringLiteral("TLPhotos::create : [bad type id : 0x2890f9a0]") << 0;
        // Word 0 is the item id, words 1 to 9 the interval, 10 the vector id and 11 the count, so
        // the bad day is word 12 and stays unread. The next row also stops at 12, but for another
        // reason: its count at word 11 was already taken.
        QTest::newRow("item with a month for a day")
            << reader<biz::TLBusinessScheduleItem>()
            << QList<quint32>{0x1c441b14} + kNineToSix + QList<quint32>{kVector, 1, 0x12345678}
            << QStringLiteral("TLDayOfWeek::create : [bad type id : 0x12345678]") << 12;
        QTest::newRow("schedule item with a negative day count")
            << reader<biz::TLBusinessScheduleItem>()
            << QList<quint32>{0x1c441b14} + kNineToSix + QList<quint32>{kVector, 0xffffffff}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 12;
        // A zero does not stand for false: the flag must be one of the two Bool ids. It is word 5,
        // behind two empty vectors, and is consumed before it is refused.
        QTest::newRow("search answer with moreAvailable 0")
            << reader<biz::TLSearchBusinessesResponse>()
            << QList<quint32>{0x261953b3, kVector, 0, kVector, 0, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 6;
        // The availability id stands where the photo belongs. Fields are read by position, so the
        // photo factory meets it at word 2 and refuses; nothing skips ahead to a field that would
        // match.
        QTest::newRow("card without the photo")
            << reader<biz::TLBusinessCard>() << QList<quint32>{0x3235d24b, 0, 0x05d9f7d6}
            << QStringLiteral("TLPhoto::create : [bad type id : 0x05d9f7d6]") << 2;
        // Five texts and the two words of the category pass first, so the vector id of the tags is
        // expected at word 8. Another id is refused there even though a zero count follows it.
        QTest::newRow("info tags given a map")
            << reader<biz::TLBusinessInfo>()
            << QList<quint32>{0x8741439b, 0, 0, 0, 0, 0, 0, 0, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 9;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The plain models answer none of the model interface queries.
    void plainModels_data()
    {
        QTest::addColumn<Maker>("make");

        QTest::newRow("location") << make<biz::TL_businessLocation>();
        QTest::newRow("schedule") << make<biz::TL_businessSchedule>();
        QTest::newRow("schedule item")
            << Maker([] { return QSharedPointer<RVLObject>(mondayFriday()); });
    }

    void plainModels()
    {
        QFETCH(Maker, make);

        // The cast shares ownership with the object that make() returned, so model keeps it alive.
        // It must succeed before the queries below can be asked, while the cast to tl::TLObject at
        // the end must give null.
        const auto model = qSharedPointerDynamicCast<RVLModel>(make());
        QVERIFY(model);
        QVERIFY(model->isModel());
        QVERIFY(!model->isRequest());
        QVERIFY(!model->isError());
        QVERIFY(!model->isAuthorizationResponse());
        QVERIFY(!model->isTempAuthorizationResponse());
        QVERIFY(!model->isLogoutResponse());
        QVERIFY(!model->isTempPermission());
        QVERIFY(!model->isTempPermissionSet());
        QVERIFY(!model->isTempUserAuthorizationResponse());
        QVERIFY(!qSharedPointerDynamicCast<tl::TLObject>(model));
    }

    // Constructor queries answer the object only for its own constructor.
    void queries()
    {
        TLstream available = streamOf({0x05d9f7d6});
        const auto now = biz::TLBusinessCurrentAvailability::create(available);
        // The accessor must give the very same object, so addresses are compared. Both are turned
        // into void pointers because their static types differ and QCOMPARE wants two values of
        // one type.
        QCOMPARE(static_cast<void*>(now->asBusinessCurrentAvailabilityAvailable()),
                 static_cast<void*>(now.data()));
        QVERIFY(!now->asBusinessCurrentAvailabilityUnavailable());
        QVERIFY(!now->asBusinessCurrentAvailabilityBusy());
        QVERIFY(!now->asBusinessCurrentAvailabilityOpen());

        TLstream open;
        // The same stream is written and then read: writing appends the words, and the read that
        // follows starts from the first of them.
        QSharedPointer<biz::TL_businessCurrentAvailabilityOpen>::create(
            QSharedPointer<tl::TLTimeInterval>(nineToSix()))
            ->write(open);
        const auto opened = biz::TLBusinessCurrentAvailability::create(open);
        QVERIFY(opened->asBusinessCurrentAvailabilityOpen());
        QVERIFY(!opened->asBusinessCurrentAvailabilityAvailable());
        const auto interval = opened->asBusinessCurrentAvailabilityOpen()->interval;
        // Goes down to the hours of the closing time, so an interval whose ends were swapped would
        // give 9 here and fail.
        QCOMPARE(interval->asTimeInterval()->to->asTime()->hours.value, 18);

        TLstream declared = streamOf({0xcf80bceb});
        const auto scheduled = biz::TLBusinessAvailability::create(declared);
        QVERIFY(!scheduled->asBusinessAvailabilityAvailable());
        QVERIFY(!scheduled->asBusinessAvailabilityUnavailable());
        QVERIFY(!scheduled->asBusinessAvailabilityBusy());
        QVERIFY(scheduled->asBusinessAvailabilityScheduled());

        TLstream statuses = streamOf({0x1363a1ca});
        const auto inactive = biz::TLBusinessProfileStatus::create(statuses);
        QVERIFY(!inactive->asBusinessProfileStatusActive());
        QVERIFY(inactive->asBusinessProfileStatusInactive());

        TLstream written;
        mondayFriday()->write(written);
        const auto item = biz::TLBusinessScheduleItem::create(written);
        QVERIFY(item->asBusinessScheduleItem());
        QCOMPARE(item->asBusinessScheduleItem()->repeatOn.size(), 2);
        QVERIFY(item->asBusinessScheduleItem()->repeatOn.at(0)->asDayOfWeekMonday());
        QVERIFY(item->asBusinessScheduleItem()->repeatOn.at(1)->asDayOfWeekFriday());

        // Both photo lists give their photos alike.
        TLstream slices =
            streamOf({0x82b49927, 2, kVector, 1, 0x2890f9a0, 0xb853800f, kVector, 1, 0x2890f9a0});
        // Two lists stand back to back in one stream, so the order of these reads matters: the
        // first takes five words and must stop exactly there for the second to find its own type
        // id, 0xb853800f, at word 5.
        const auto slice = tl::photos::TLPhotos::create(slices);
        const auto whole = tl::photos::TLPhotos::create(slices);
        QVERIFY(slice->asPhotosSlice());
        QVERIFY(!slice->asPhotos());
        QVERIFY(whole->asPhotos());
        QVERIFY(!whole->asPhotosSlice());
        // The slice says 2 in its count field and still holds one photo, as the whole list does;
        // the sizes compared here are those of the vectors.
        QCOMPARE(slice->asPhotosSlice()->photos.size(), whole->asPhotos()->photos.size());
        QVERIFY(slice->asPhotosSlice()->photos.at(0)->asPhotoEmpty());
    }
};

// No GUI application is started, since the test needs just the schema types. As the test class
// with Q_OBJECT is defined in this source file, its moc output has to be included here.
QTEST_GUILESS_MAIN(BusinessTest)
#include "tst_business.moc"
