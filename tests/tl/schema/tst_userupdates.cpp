// The user updates: the class tree, the 63 constructors against their ids
// and accessors, exact words and texts of the layouts that differ (seq second
// or last, longs, Bools, the map, the date), and the reads that fail.

#include "tests/tl/schema/goldenutil.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/userupdates.h"
#include "tl/schema/users/availability/availability.h"

#include <QMap>
#include <QSet>
#include <QTest>

#include <type_traits>

using tl::core::TLBool;
using tl::core::TLstream;
using tl::core::TLstring;

using namespace schematest;
namespace up = tl::updates;
namespace ts = tl::testsupport;

// QTest::addColumn and QFETCH carry values through the Qt metatype system, so the pointer type has
// to be known there before constructor_data can use it as a column.
Q_DECLARE_METATYPE(const ts::ModelCase*)

namespace {

using Ints = tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLint>>;
using Map = tl::core::TLTypeBoxed<tl::core::TLmap<TLstring, TLstring>>;

// Word written in front of a boxed map, before its count. The refusal rows also use it as a
// well-formed but wrong id where a vector is expected.
constexpr quint32 kMap = 0x2dc6d526;
// Id word of a chat peer. One word with the chat id follows it, so a peer takes 8 bytes in the
// size sums below.
constexpr quint32 kPeerChat = 0x050dd725;
// The empty date is this single word with nothing after it.
constexpr quint32 kDateEmpty = 0x975a320d;
// A set date is this word plus a 64-bit value in two words, low half first.
constexpr quint32 kDate = 0xa73f9ba1;

// Every user update constructor with its id.
const QMap<QString, quint32> kUserUpdates = {
    {"TL_userUpdateAcceptScheduledCallRequest", 0xba23efa9},
    {"TL_userUpdateAcceptScheduledMeetingRequest", 0x9826efdb},
    {"TL_userUpdateAlias", 0x81e59e5a},
    {"TL_userUpdateAnonymousChatMetadataChanged", 0xd0a5e666},
    {"TL_userUpdateAnonymousChatStateChanged", 0x43559310},
    {"TL_userUpdateAnonymousConversationParticipants", 0x5559b0dd},
    {"TL_userUpdateAssignContactGroup", 0x5019061f},
    {"TL_userUpdateAvailabilityStatus", 0x446adc02},
    {"TL_userUpdateBotStarted", 0xeebe6751},
    {"TL_userUpdateBotStopped", 0x6f0eb474},
    {"TL_userUpdateBusinessAvailabilityChanged", 0xcf6b51b3},
    {"TL_userUpdateBusinessInfoChanged", 0x92d69cd2},
    {"TL_userUpdateBusinessProfileGalleryPhotoAdded", 0x4af03d5c},
    {"TL_userUpdateBusinessProfileGalleryPhotoRemoved", 0xde7462a7},
    {"TL_userUpdateBusinessProfilePhotoChanged", 0x00d15124},
    {"TL_userUpdateBusinessScheduleChanged", 0x96bc8194},
    {"TL_userUpdateCallAccepted", 0x79052ca1},
    {"TL_userUpdateCallToken", 0xfb4c33be},
    {"TL_userUpdateCancelScheduledCall", 0x5e2007c3},
    {"TL_userUpdateCancelScheduledMeeting", 0x51d92741},
    {"TL_userUpdateChangeScheduledMeetingInvitationToken", 0x0ec41b7b},
    {"TL_userUpdateChannelDeleted", 0x778b75c3},
    {"TL_userUpdateChannelFavorite", 0xf02b947a},
    {"TL_userUpdateChannelLiked", 0x7307d932},
    {"TL_userUpdateChannelListed", 0x20b86ae6},
    {"TL_userUpdateChannelSignatures", 0x1b5ee581},
    {"TL_userUpdateChatHistoryVisibility", 0xcf18bebd},
    {"TL_userUpdateContactLink", 0xd196681a},
    {"TL_userUpdateConversationParticipants", 0xde667cc9},
    {"TL_userUpdateConversationRole", 0x0bfb619f},
    {"TL_userUpdateConversationToken", 0x96decb85},
    {"TL_userUpdateDeleteContactGroup", 0xf176c5ea},
    {"TL_userUpdateDeleteConversation", 0xcf0aa84c},
    {"TL_userUpdateDeleteHistory", 0xdf3de2a3},
    {"TL_userUpdateDeleteMessages", 0x4ca1675f},
    {"TL_userUpdateDraftChanged", 0x93340670},
    {"TL_userUpdateEditContact", 0x89ce701d},
    {"TL_userUpdateEditContactGroup", 0x8dc029f4},
    {"TL_userUpdateEditMessage", 0x13d3eedd},
    {"TL_userUpdateEmpty", 0xed93b605},
    {"TL_userUpdateHideMessages", 0x6dd4a3c6},
    {"TL_userUpdateMessageReactions", 0x34985769},
    {"TL_userUpdateNewContactGroup", 0xe98f6906},
    {"TL_userUpdateNewMessage", 0x74a6d322},
    {"TL_userUpdateNewRecentCall", 0xc343aefd},
    {"TL_userUpdateNotifyScheduledCall", 0x10f34418},
    {"TL_userUpdateNotifyScheduledMeeting", 0xf806b9da},
    {"TL_userUpdateNotifySettings", 0xb9f31184},
    {"TL_userUpdateReadHistory", 0xcae158f9},
    {"TL_userUpdateRequestScheduledCall", 0xd3541fbd},
    {"TL_userUpdateRequestScheduledMeeting", 0x818fc58e},
    {"TL_userUpdateResetNotifySettings", 0x52287a2f},
    {"TL_userUpdateScheduledCallExpired", 0x35b27dcc},
    {"TL_userUpdateScheduledCallStarted", 0x0bdd855c},
    {"TL_userUpdateScheduledMeetingStarted", 0x4e629517},
    {"TL_userUpdateStatusPrivacyChanged", 0x9d72e4dc},
    {"TL_userUpdateUnassignContactGroup", 0x620cb93a},
    {"TL_userUpdateUserBlocked", 0x25d0994b},
    {"TL_userUpdateUserDeleted", 0x40acce0a},
    {"TL_userUpdateUserInfo", 0xacbe0204},
    {"TL_userUpdateUserJoined", 0xde094d54},
    {"TL_userUpdateUserPhone", 0x3549cba9},
    {"TL_userUpdateUserPhoto", 0xb5fe2e52},
};

// Selects the cases whose factory is TLUserUpdate::create. The location is compared as text, since
// equal literals from different sources need not share an address. The list keeps addresses of the
// elements, so the container behind modelCases() has to outlive it.
QList<const ts::ModelCase*> userUpdateCases()
{
    QList<const ts::ModelCase*> out;
    for (const ts::ModelCase& c : ts::modelCases()) {
        if (qstrcmp(c.createLocation, "TLUserUpdate::create") == 0)
            out.append(&c);
    }
    return out;
}

// Takes the part after the last "::", so tl::updates::TL_userUpdateAlias becomes
// TL_userUpdateAlias, the form used as key in kUserUpdates. A name without "::" comes back whole.
QString shortName(const char* cxx)
{
    return QString::fromLatin1(cxx).section(QStringLiteral("::"), -1);
}

// Linear search by location text. The result is null when no factory has that location, so callers
// verify it before reading the accepted ids.
const ts::FactoryCase* factory(const char* location)
{
    for (const ts::FactoryCase& c : ts::factoryCases()) {
        if (qstrcmp(c.location, location) == 0)
            return &c;
    }
    return nullptr;
}

// Returned as the base type because the update fields take any peer. On the wire it gives two
// words, kPeerChat and then the id.
QSharedPointer<tl::TLPeer> chat(int id)
{
    return QSharedPointer<tl::TL_peerChat>::create(id);
}

// On the wire this is the single word kDateEmpty. Both printed forms show it as an empty text,
// which is why some expected strings below end right after a label or a space.
QSharedPointer<tl::TLDateTime> noDate()
{
    return QSharedPointer<tl::TL_dateTimeEmpty>::create();
}

// Wraps a text the way toString prints string fields.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Callers compare the result with the complete message, including the class and method named in
// it, so rewording an error or throwing it from another method breaks them.
QString errorOf(const std::function<void()>& run)
{
    return exceptionText(run);
}

}  // namespace

// One TLUpdate below both accessor bases (virtual inheritance), and the
// instant marker on exactly three user updates.
static_assert(std::is_base_of_v<tl::TLModel, up::TLUpdate>);
// std::is_base_of also holds for an ambiguous base, so these lines show the ancestry but not that
// there is one shared TLUpdate. oneUpdateSubobject covers that part with real conversions.
static_assert(std::is_base_of_v<up::TLUpdate, up::TLPersistUpdate>);
static_assert(std::is_base_of_v<up::TLUpdate, up::TLOrganizationUpdate>);
static_assert(std::is_base_of_v<up::TLOrganizationUpdate, up::TLUserUpdate>);
static_assert(std::is_base_of_v<up::TLPersistUpdate, up::TLUserUpdate>);
static_assert(std::is_base_of_v<up::TLUpdates, up::TLUserUpdates>);
static_assert(std::is_base_of_v<tl::TLModel, up::TLUpdates>);
// The container of updates is a separate branch of the tree: it is a model but must not pass for a
// single update.
static_assert(!std::is_base_of_v<up::TLUpdate, up::TLUserUpdates>);
static_assert(std::is_base_of_v<up::TLUserUpdates, up::TL_userUpdatesShort>);
static_assert(std::is_base_of_v<up::TLUserUpdates, up::TL_userUpdates>);
static_assert(std::is_base_of_v<tl::RVLInstantUpdate, up::TL_userUpdateNewMessage>);
static_assert(std::is_base_of_v<tl::RVLInstantUpdate, up::TL_userUpdateDeleteMessages>);
static_assert(std::is_base_of_v<tl::RVLInstantUpdate, up::TL_userUpdateDraftChanged>);
// The negative checks keep the marker off the neighbours of the three marked classes. Putting it
// on TLUserUpdate itself would mark every user update at once, which the third of these lines
// excludes.
static_assert(!std::is_base_of_v<tl::RVLInstantUpdate, up::TL_userUpdateEditMessage>);
static_assert(!std::is_base_of_v<tl::RVLInstantUpdate, up::TL_userUpdateHideMessages>);
static_assert(!std::is_base_of_v<tl::RVLInstantUpdate, up::TLUserUpdate>);
// The return type is compared exactly, so an accessor that returned a reference instead of a TLint
// by value would fail to compile here.
static_assert(std::is_same_v<decltype(std::declval<const up::TLUserUpdate&>().organizationId()),
                             tl::core::TLint>);
static_assert(
    std::is_same_v<decltype(std::declval<const up::TLUserUpdate&>().seq()), tl::core::TLint>);
// The field has to be the boxed map and not the bare one: boxing is what puts the kMap word before
// the count in the golden rows.
static_assert(
    std::is_same_v<decltype(up::TL_userUpdateAnonymousChatMetadataChanged::newMetaData), Map>);

// Qt Test runs the private slots in the order they are declared. A slot named x_data fills the
// table for x, which then runs once per row, so the two names have to stay in step and the column
// names have to match the QFETCH names.
class UserUpdatesTest : public QObject {
    Q_OBJECT

private slots:
    // Reaches TLUpdate along both accessor branches and expects one address. Without virtual
    // inheritance the object would hold two TLUpdate parts: the two pointers would differ, and the
    // direct cast further down would be ambiguous and not compile.
    void oneUpdateSubobject()
    {
        up::TL_userUpdateNewMessage update;
        up::TLUpdate* viaOrganization = static_cast<up::TLOrganizationUpdate*>(&update);
        up::TLUpdate* viaPersist = static_cast<up::TLPersistUpdate*>(&update);
        QCOMPARE(viaOrganization, viaPersist);
        QCOMPARE(static_cast<up::TLUpdate*>(&update), viaOrganization);
        // A cross cast: TLUserUpdate is not derived from the marker, so the link exists only
        // through the real class of the object and has to be found at run time.
        QVERIFY(dynamic_cast<tl::RVLInstantUpdate*>(static_cast<up::TLUserUpdate*>(&update)));
    }

    // Compares the registered model cases with the hand-written table in both directions. A
    // missing constructor, an extra one and a changed id all make the maps differ, so a new user
    // update needs a row in kUserUpdates too.
    void everyConstructor()
    {
        const QList<const ts::ModelCase*> cases = userUpdateCases();
        QMap<QString, quint32> generated;
        for (const ts::ModelCase* c : cases)
            generated.insert(shortName(c->name), c->id);
        QCOMPARE(generated, kUserUpdates);
    }

    // One row per registered case, named by the full class name so that a failure shows which
    // class it was.
    void constructor_data()
    {
        QTest::addColumn<const ts::ModelCase*>("c");
        for (const ts::ModelCase* c : userUpdateCases())
            QTest::newRow(c->name) << c;
    }

    // Own accessor the object, the 62 others null; the accessors of the
    // bases give the fields; create dispatches the id to this class, which
    // then reads on and finds the stream used up.
    void constructor()
    {
        QFETCH(const ts::ModelCase*, c);
        const QSharedPointer<tl::core::RVLModel> sample = c->make();
        // An empty text means that the accessor check found nothing wrong; otherwise the
        // comparison prints what it returned.
        QCOMPARE(c->checkAccessors(sample.data()), QString());

        // A downcast through a virtual base is not possible with static_cast, so the step from the
        // general model to the update goes by dynamic_cast.
        auto* update = dynamic_cast<up::TLUserUpdate*>(sample.data());
        QVERIFY(update);
        TLstream written;
        sample->write(written);
        // Word 0 is the id and word 1 the organization id in every user update. The place of seq
        // varies by class, so it is looked up in the printed text by its label and not by a word
        // index.
        QCOMPARE(static_cast<quint32>(written[0]), c->id);
        QCOMPARE(update->organizationId().value, written[1]);
        const QString dump = sample->toString();
        QVERIFY2(dump.startsWith(
                     QStringLiteral("\t[organizationId] = %1").arg(update->organizationId().value)),
                 qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("\t[seq] = %1").arg(update->seq().value)),
                 qPrintable(dump));

        // A stream with just the id tells dispatch from refusal. A known id is consumed and the
        // first field then runs into the end, giving [EOS] and cursor 1. An unknown id would give
        // [bad type id] and leave the cursor at 0.
        TLstream idOnly = streamOf({c->id});
        QCOMPARE(errorOf([&] { up::TLUserUpdate::create(idOnly); }),
                 QStringLiteral("TLstream::operator>> : [EOS]"));
        QCOMPARE(idOnly.readCursor(), 1);
    }

    // Checks which ids the factories at four levels accept. Sets are compared, so the order in
    // which a factory lists its ids does not matter.
    void factories()
    {
        const QList<quint32> all = kUserUpdates.values();
        const ts::FactoryCase* user = factory("TLUserUpdate::create");
        QVERIFY(user);
        QCOMPARE(QSet<quint32>(user->accepted.begin(), user->accepted.end()),
                 QSet<quint32>(all.begin(), all.end()));
        // The two parent factories also serve updates that are not user updates, so they are asked
        // to contain the user ids and not to equal them.
        for (const char* location : {"TLOrganizationUpdate::create", "TLPersistUpdate::create"}) {
            const ts::FactoryCase* f = factory(location);
            QVERIFY2(f, location);
            for (quint32 id : all)
                QVERIFY2(f->accepted.contains(id), location);
        }
        // The marker factory may accept ids from outside the user updates. Those are filtered out
        // first, and what remains has to be exactly the three classes marked in the static
        // assertions.
        const ts::FactoryCase* instant = factory("RVLInstantUpdate::create");
        QVERIFY(instant);
        QSet<quint32> instantUser;
        for (quint32 id : instant->accepted) {
            if (all.contains(id))
                instantUser.insert(id);
        }
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas in the list would otherwise split it into several macro arguments.
        QCOMPARE(instantUser, (QSet<quint32>{up::TL_userUpdateNewMessage::kTypeId,
                                             up::TL_userUpdateDeleteMessages::kTypeId,
                                             up::TL_userUpdateDraftChanged::kTypeId}));

        // Reads an update through the marker factory, where the static type says nothing about the
        // update. The cast shows that the full class was built, and the cursor at the end shows
        // that its fields were read too.
        TLstream draft;
        ts::sample<up::TL_userUpdateDraftChanged>()->write(draft);
        const QSharedPointer<tl::RVLInstantUpdate> read = tl::RVLInstantUpdate::create(draft);
        QVERIFY(dynamic_cast<up::TL_userUpdateDraftChanged*>(read.data()));
        QCOMPARE(draft.readCursor(), draft.size());
        // A valid user update without the marker is refused here. The cursor stays at 0, so the id
        // is looked at without being taken from the stream.
        TLstream hidden;
        ts::sample<up::TL_userUpdateHideMessages>()->write(hidden);
        QCOMPARE(errorOf([&] { tl::RVLInstantUpdate::create(hidden); }),
                 QStringLiteral("RVLInstantUpdate::create : [bad type id : 0x6dd4a3c6]"));
        QCOMPARE(hidden.readCursor(), 0);
    }

    // Each row gives a builder, the exact words, the toString text and the valueString text. A
    // QString() in the last two columns means that the row states no expectation for that form:
    // channelLiked prints text in one row and leaves the column empty in the next.
    void golden_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // The value form prints each word as eight hex digits without the type id, so 42 shows as
        // 0000002a and 0xed93b605 does not appear.
        QTest::newRow("empty 7 42")
            << make<up::TL_userUpdateEmpty>(7, 42) << QList<quint32>{0xed93b605, 7, 42}
            << QStringLiteral("\t[organizationId] = 7\n\t[seq] = 42")
            << QStringLiteral("00000007 0000002a");
        QTest::newRow("resetNotifySettings 5 9")
            << make<up::TL_userUpdateResetNotifySettings>(5, 9) << QList<quint32>{0x52287a2f, 5, 9}
            << QString() << QString();
        QTest::newRow("channelDeleted 5 7 9")
            << make<up::TL_userUpdateChannelDeleted>(5, 7, 9) << QList<quint32>{0x778b75c3, 5, 7, 9}
            << QStringLiteral("\t[organizationId] = 5\n\t[channelId] = 7\n\t[seq] = 9")
            << QStringLiteral("00000005 00000007 00000009");
        // A Bool is a whole word holding one of two ids, not 0 or 1. The text form prints it as
        // true, while the value form prints the id, here 997275b5.
        QTest::newRow("channelLiked true")
            << make<up::TL_userUpdateChannelLiked>(5, 7, TLBool(true), 3, 9)
            << QList<quint32>{0x7307d932, 5, 7, kTrue, 3, 9}
            << QStringLiteral(
                   "\t[organizationId] = 5\n\t[channelId] = 7\n\t[isLiked] = true\n"
                   "\t[version] = 3\n\t[seq] = 9")
            << QStringLiteral("00000005 00000007 997275b5 00000003 00000009");
        QTest::newRow("channelLiked false")
            << make<up::TL_userUpdateChannelLiked>(5, 7, TLBool(false), 3, 9)
            << QList<quint32>{0x7307d932, 5, 7, kFalse, 3, 9} << QString()
            << QStringLiteral("00000005 00000007 bc799737 00000003 00000009");
        QTest::newRow("chatHistoryVisibility")
            << make<up::TL_userUpdateChatHistoryVisibility>(1, 2, TLBool(true), 3, 4)
            << QList<quint32>{0xcf18bebd, 1, 2, kTrue, 3, 4} << QString() << QString();
        // 4294967298 is 2^32 + 2, so it has to be written as the words 2 and 1, low half first.
        // Swapped halves or a cut to 32 bits would both show. The empty vector still writes its id
        // and a count of 0 before seq.
        QTest::newRow("assignContactGroup 4294967298")
            << make<up::TL_userUpdateAssignContactGroup>(3, Q_UINT64_C(4294967298), Ints(), 9)
            << QList<quint32>{0x5019061f, 3, 2, 1, kVector, 0, 9}
            << (QStringLiteral(
                    "\t[organizationId] = 3\n\t[groupId] = 4294967298\n\t[usersIds] = ") +
                kEmptyVector + QStringLiteral("\n\t[seq] = 9"))
            << QStringLiteral("00000003 00000002 00000001 1cb5c415 00000000 00000009");
        // The vector is boxed but its items are bare: kVector, the count 2, then 11 and 12 with no
        // id of their own.
        QTest::newRow("unassignContactGroup two ids")
            << make<up::TL_userUpdateUnassignContactGroup>(3, Q_UINT64_C(1), Ints{11, 12}, 9)
            << QList<quint32>{0x620cb93a, 3, 1, 0, kVector, 2, 11, 12, 9} << QString() << QString();
        // The same bits print differently by type. The organization id is a signed int and gives
        // -1, while the group id is an unsigned long and gives 18446744073709551615.
        QTest::newRow("deleteContactGroup -1")
            << make<up::TL_userUpdateDeleteContactGroup>(-1, ~Q_UINT64_C(0), 9)
            << QList<quint32>{0xf176c5ea, 0xffffffff, 0xffffffff, 0xffffffff, 9}
            << QStringLiteral(
                   "\t[organizationId] = -1\n\t[groupId] = 18446744073709551615\n"
                   "\t[seq] = 9")
            << QStringLiteral("ffffffff ffffffff ffffffff 00000009");
        // seq second: the bots and four of the business updates.
        QTest::newRow("botStarted 7 42 1001")
            << make<up::TL_userUpdateBotStarted>(7, 42, 1001)
            << QList<quint32>{0xeebe6751, 7, 42, 1001}
            << QStringLiteral("\t[organizationId] = 7\n\t[seq] = 42\n\t[botId] = 1001")
            << QStringLiteral("00000007 0000002a 000003e9");
        QTest::newRow("botStopped 7 42 1001")
            << make<up::TL_userUpdateBotStopped>(7, 42, 1001)
            << QList<quint32>{0x6f0eb474, 7, 42, 1001}
            << QStringLiteral("\t[organizationId] = 7\n\t[seq] = 42\n\t[botId] = 1001")
            << QStringLiteral("00000007 0000002a 000003e9");
        // The call id is a long between two ints, so three fields make four words after the type
        // id: 7, then 2 and 1 for the call id, then 9.
        QTest::newRow("callAccepted 4294967298")
            << make<up::TL_userUpdateCallAccepted>(7, Q_UINT64_C(4294967298), 9)
            << QList<quint32>{0x79052ca1, 7, 2, 1, 9}
            << QStringLiteral("\t[organizationId] = 7\n\t[callId] = 4294967298\n\t[seq] = 9")
            << QStringLiteral("00000007 00000002 00000001 00000009");
        // The file id is 5 * 2^32 + 1, printed as 21474836481 and written as 1 and then 5. The
        // form from<> takes a lambda that builds the update, used where arguments have to be
        // constructed first.
        QTest::newRow("galleryPhotoRemoved empty date")
            << from<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>([] {
                   return QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>::
                       create(3, 8, 100, Q_UINT64_C(0x0000000500000001), noDate());
               })
            << QList<quint32>{0xde7462a7, 3, 8, 100, 1, 5, kDateEmpty}
            << QStringLiteral(
                   "\t[organizationId] = 3\n\t[seq] = 8\n\t[userId] = 100\n"
                   "\t[fileId] = 21474836481\n\t[updatedAt] = ")
            << QStringLiteral("00000003 00000008 00000064 00000001 00000005 ");
        // 1700000000 fits in 32 bits, yet the date still takes two words after kDate, the second
        // being 0.
        QTest::newRow("galleryPhotoRemoved date")
            << from<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>([] {
                   return QSharedPointer<up::TL_userUpdateBusinessProfileGalleryPhotoRemoved>::
                       create(3, 8, 100, Q_UINT64_C(1),
                              QSharedPointer<tl::TL_dateTime>::create(Q_UINT64_C(1700000000)));
               })
            << QList<quint32>{0xde7462a7, 3, 8, 100, 1, 0, kDate, 1700000000, 0} << QString()
            << QString();
        // Here seq, the 8, closes the layout after the date, whereas in the gallery rows above it
        // stands directly after the organization id. Giving both kinds of layout keeps the two
        // from being mixed up.
        QTest::newRow("availabilityChanged: seq last")
            << from<up::TL_userUpdateBusinessAvailabilityChanged>([] {
                   return QSharedPointer<up::TL_userUpdateBusinessAvailabilityChanged>::create(
                       3, 100, QSharedPointer<tl::business::TL_businessAvailabilityBusy>::create(),
                       noDate(), 8);
               })
            << QList<quint32>{0xcf6b51b3, 3, 100, 0x2e8a920b, kDateEmpty, 8} << QString()
            << QString();
        QTest::newRow("userJoined three lines")
            << make<up::TL_userUpdateUserJoined>(1, 2, 3) << QList<quint32>{0xde094d54, 1, 2, 3}
            << QStringLiteral("\t[organizationId] = 1\n\t[userId] = 2\n\t[seq] = 3") << QString();
        QTest::newRow("userBlocked false")
            << make<up::TL_userUpdateUserBlocked>(1, 2, TLBool(false), 3)
            << QList<quint32>{0x25d0994b, 1, 2, kFalse, 3} << QString() << QString();
        // The 9 follows directly after the -1. A version word between them, as channelLiked has
        // before its seq, would shift the last word and fail the row.
        QTest::newRow("deleteConversation: no version")
            << from<up::TL_userUpdateDeleteConversation>([] {
                   return QSharedPointer<up::TL_userUpdateDeleteConversation>::create(1, chat(5), 6,
                                                                                      -1, 9);
               })
            << QList<quint32>{0xcf0aa84c, 1, kPeerChat, 5, 6, 0xffffffff, 9} << QString()
            << QString();
        QTest::newRow("hideMessages none") << from<up::TL_userUpdateHideMessages>([] {
            return QSharedPointer<up::TL_userUpdateHideMessages>::create(1, chat(5), Ints(), 9);
        }) << QList<quint32>{0x6dd4a3c6, 1, kPeerChat, 5, kVector, 0, 9}
                                           << QString() << QString();
        // A vector of objects uses the same boxed id as a vector of ints, so an empty one looks
        // identical on the wire: kVector and 0.
        QTest::newRow("conversationParticipants none")
            << from<up::TL_userUpdateConversationParticipants>([] {
                   return QSharedPointer<up::TL_userUpdateConversationParticipants>::create(
                       1, chat(5),
                       tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLChatParticipant>>(), 4, 9);
               })
            << QList<quint32>{0xde667cc9, 1, kPeerChat, 5, kVector, 0, 4, 9} << QString()
            << QString();
        // 0x100000002 is written as 2 and 1. The state object after it has no fields, so its id is
        // its whole content.
        QTest::newRow("anonymousChatStateChanged 2 1")
            << from<up::TL_userUpdateAnonymousChatStateChanged>([] {
                   return QSharedPointer<up::TL_userUpdateAnonymousChatStateChanged>::create(
                       1, Q_UINT64_C(0x100000002),
                       QSharedPointer<tl::anonymous::TL_anonymousChatStateSuspended>::create(), 4,
                       9);
               })
            << QList<quint32>{0x43559310, 1, 2, 1, 0x7adfdd27, 4, 9} << QString() << QString();
        // An empty map still writes its id and a count of 0. Its text keeps the type id line and
        // the braces, with a blank line between them.
        QTest::newRow("metadata empty")
            << make<up::TL_userUpdateAnonymousChatMetadataChanged>(1, Q_UINT64_C(2), Map(), 4, 9)
            << QList<quint32>{0xd0a5e666, 1, 2, 0, kMap, 0, 4, 9}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[anonChatId] = 2\n\t[newMetaData] = "
                   "\n\t{typeid = 0x2dc6d526}\n\t{\n\n\t}\n\t[version] = 4\n\t[seq] = 9")
            << QStringLiteral("00000001 00000002 00000000 2dc6d526 00000000 00000004 00000009");
        // Written in key order whatever the order of insertion.
        QTest::newRow("metadata b then a")
            << from<up::TL_userUpdateAnonymousChatMetadataChanged>([] {
                   // Every key and value here fills one word. The string "a" is 0x00006101: from
                   // the low byte up, the length 1, the letter 0x61 and two bytes of padding.
                   // "abc" is 0x63626103 and needs no padding. Inserting "b" first makes the row
                   // depend on the sorting.
                   Map map;
                   map.insert(TLstring("b"), TLstring("ab"));
                   map.insert(TLstring("a"), TLstring("abc"));
                   return QSharedPointer<up::TL_userUpdateAnonymousChatMetadataChanged>::create(
                       1, Q_UINT64_C(2), map, 4, 9);
               })
            << QList<quint32>{0xd0a5e666, 1, 2, 0, kMap, 2, 0x00006101, kAbc, 0x00006201, kAb, 4, 9}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[anonChatId] = 2\n\t[newMetaData] = "
                   "\n\t{typeid = 0x2dc6d526}\n\t{\n\"a\" -> \"abc\" , \n\t\"b\" -> "
                   "\"ab\"\n\t}\n\t[version] = 4\n\t[seq] = 9")
            << QStringLiteral(
                   "00000001 00000002 00000000 2dc6d526 00000002 00006101 63626103 "
                   "00006201 00626102 00000004 00000009");
        QTest::newRow("cancelScheduledMeeting empty title")
            << make<up::TL_userUpdateCancelScheduledMeeting>(1, Q_UINT64_C(2), 3, TLstring(""), 9)
            << QList<quint32>{0x51d92741, 1, 2, 0, 3, 0, 9}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[scheduledMeetingId] = 2\n"
                   "\t[userId] = 3\n\t[title] = \"\"\n\t[seq] = 9")
            << QString();
        // ~1 is 2^64 - 2, so the low word is 0xfffffffe and the high word 0xffffffff. It prints
        // unsigned, although the row name writes it as -2.
        QTest::newRow("scheduledMeetingStarted -2")
            << make<up::TL_userUpdateScheduledMeetingStarted>(1, ~Q_UINT64_C(1), 3, 9)
            << QList<quint32>{0x4e629517, 1, 0xfffffffe, 0xffffffff, 3, 9}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[scheduledMeetingId] = "
                   "18446744073709551614\n\t[chatId] = 3\n\t[seq] = 9")
            << QString();
        // The conference peer has its own id and its own type. The ordinary chat peer in the same
        // place is refused, as a row of refusals_data shows.
        QTest::newRow("callToken conference chat") << from<up::TL_userUpdateCallToken>([] {
            return QSharedPointer<up::TL_userUpdateCallToken>::create(
                1, QSharedPointer<tl::calls::conference::TL_conferencePeerChat>::create(5),
                TLstring("abc"), 4, 9);
        }) << QList<quint32>{0xfb4c33be, 1, 0xc87323b9, 5, kAbc, 4, 9}
                                                   << QString() << QString();
    }

    // Reading goes through the TLUserUpdate factory and not through the concrete class, so each
    // row also depends on the dispatch by id.
    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, reader<up::TLUserUpdate>(), wire, text, value);
    }

    // The accessors return the field of their name wherever it stands.
    void accessors_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("organizationId");
        QTest::addColumn<int>("seq");
        // The ids 3, 4 and 5 are all different, so an accessor returning a neighbouring field
        // cannot pass by chance. With these same arguments seq is 5 where it stands last and 4
        // where it stands second.
        QTest::newRow("last") << make<up::TL_userUpdateUserDeleted>(3, 4, 5) << 3 << 5;
        QTest::newRow("second") << make<up::TL_userUpdateBotStopped>(3, 4, 5) << 3 << 4;
        QTest::newRow("business second") << from<up::TL_userUpdateBusinessProfilePhotoChanged>([] {
            return QSharedPointer<up::TL_userUpdateBusinessProfilePhotoChanged>::create(
                3, 4, 5, QSharedPointer<tl::TL_photoEmpty>::create(), noDate());
        }) << 3 << 4;
        QTest::newRow("business last") << from<up::TL_userUpdateBusinessAvailabilityChanged>([] {
            return QSharedPointer<up::TL_userUpdateBusinessAvailabilityChanged>::create(
                3, 4, QSharedPointer<tl::business::TL_businessAvailabilityBusy>::create(), noDate(),
                5);
        }) << 3 << 5;
    }

    // The update is written and read back first, so the accessors run on an object the factory
    // made. They are then called again through each base pointer, which has to reach the same
    // overrides.
    void accessors()
    {
        QFETCH(Maker, make);
        QFETCH(int, organizationId);
        QFETCH(int, seq);
        TLstream stream;
        make()->write(stream);
        const QSharedPointer<up::TLUserUpdate> back = up::TLUserUpdate::create(stream);
        QCOMPARE(back->organizationId().value, organizationId);
        QCOMPARE(back->seq().value, seq);
        const QSharedPointer<up::TLPersistUpdate> persist = back;
        QCOMPARE(persist->seq().value, seq);
        const QSharedPointer<up::TLOrganizationUpdate> organization = back;
        QCOMPARE(organization->organizationId().value, organizationId);
    }

    void newMessageRoundTrip()
    {
        // The random id has its top bit set: read as a signed value it would print as a negative
        // number. Its halves are 1 and 0x80000000.
        const auto update = QSharedPointer<up::TL_userUpdateNewMessage>::create(
            7, ts::sample<tl::TL_messageEmpty>(), Q_UINT64_C(0x8000000000000001), 11);
        TLstream stream;
        update->write(stream);
        // byteSize counts bytes and the stream counts words, hence the factor 4.
        QCOMPARE(update->byteSize(), stream.size() * 4);
        // Indexed from the end because the embedded message comes before these words: the low half
        // of the random id, its high half, then seq as the last word. This way the length of the
        // message does not matter.
        QCOMPARE(static_cast<quint32>(stream[stream.size() - 3]), 1u);
        QCOMPARE(static_cast<quint32>(stream[stream.size() - 2]), 0x80000000u);
        const QSharedPointer<up::TLUserUpdate> back = up::TLUserUpdate::create(stream);
        // The accessor gives a raw pointer into the object held by back, so back has to stay alive
        // while it is used.
        auto* message = back->asUserUpdateNewMessage();
        QVERIFY(message);
        QCOMPARE(message->randomId.value, Q_UINT64_C(0x8000000000000001));
        QVERIFY(message->message->asMessageEmpty());
        QVERIFY(message->toString().contains(QStringLiteral("\t[randomId] = 9223372036854775809")));
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), words(stream));
    }

    void metadataRepeatedKey()
    {
        // The count says three entries, but the key "a" (0x00006101) comes twice, first with "ab"
        // and then with "abc".
        TLstream stream = streamOf({0xd0a5e666, 1, 2, 0, kMap, 3, 0x00006101, kAb, 0x00006201, kAb,
                                    0x00006101, kAbc, 4, 9});
        const QSharedPointer<up::TLUserUpdate> read = up::TLUserUpdate::create(stream);
        auto* update = read->asUserUpdateAnonymousChatMetadataChanged();
        QVERIFY(update);
        // A repeated key is not an error: the later value replaces the earlier one and two entries
        // remain. All three pairs are still read, otherwise the version and seq after the map
        // would come out wrong.
        QCOMPARE(update->newMetaData.size(), 2);
        QCOMPARE(update->newMetaData.value(TLstring("a")), TLstring("abc"));
        QCOMPARE(update->newMetaData.value(TLstring("b")), TLstring("ab"));
        QCOMPARE(update->seq().value, 9);
        // The size follows the entries kept, not those read. 28 is 4 for the organization id, 8
        // for the chat id, 8 for the map id and count, and 8 for version and seq. The two
        // remaining pairs add four strings of 4 bytes, making 44.
        QCOMPARE(update->fieldsByteSize(), 28 + 4 * 4);
    }

    // Printing cuts a long string to its first 255 characters and adds " ..." inside the quotes.
    // The size still counts the full 300 letters, so the cut touches the text and not the data.
    void longString()
    {
        const QString letters = QString(300, QLatin1Char('x'));
        const up::TL_userUpdateEditContact update(1, 2, TLstring(letters), TLstring(""), 3);
        QCOMPARE(update.toString(),
                 QStringLiteral("\t[organizationId] = 1\n\t[userId] = 2\n\t[firstName] = ") +
                     quoted(letters.left(255) + QStringLiteral(" ...")) +
                     QStringLiteral("\n\t[lastName] = \"\"\n\t[seq] = 3"));
        // Long form: 254, three length bytes, 300 letters, padding to 304.
        QCOMPARE(update.fieldsByteSize(), 12 + 304 + 4);
    }

    // The expected sizes leave out the type id. For the first row that is 4 for the organization
    // id, 8 for the group id, 8 for the vector id and count, and 4 for seq, making 24; two items
    // in the second row add 8.
    void sizes_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<int>("fields");
        QTest::newRow("assign none")
            << make<up::TL_userUpdateAssignContactGroup>(3, Q_UINT64_C(1), Ints(), 9) << 24;
        QTest::newRow("unassign two")
            << make<up::TL_userUpdateUnassignContactGroup>(3, Q_UINT64_C(1), Ints{1, 2}, 9) << 32;
        // The 16 holds the two ints and the empty vector, and the 8 is the peer with its id word.
        QTest::newRow("deleteMessages none, chat peer")
            << from<up::TL_userUpdateDeleteMessages>([] {
                   return QSharedPointer<up::TL_userUpdateDeleteMessages>::create(1, chat(5),
                                                                                  Ints(), 9);
               })
            << 16 + 8;
        QTest::newRow("chatHistoryVisibility")
            << make<up::TL_userUpdateChatHistoryVisibility>(-1, -1, TLBool(false), -1, -1) << 20;
        QTest::newRow("scheduledMeetingStarted")
            << make<up::TL_userUpdateScheduledMeetingStarted>(1, Q_UINT64_C(2), 3, 4) << 20;
        QTest::newRow("callAccepted")
            << make<up::TL_userUpdateCallAccepted>(1, Q_UINT64_C(2), 3) << 16;
        QTest::newRow("userInfo empty") << from<up::TL_userUpdateUserInfo>([] {
            return QSharedPointer<up::TL_userUpdateUserInfo>::create(
                1, 2, QSharedPointer<tl::TL_userInfoEmpty>::create(), 3);
        }) << 12 + 4;
        // 12 is the three ints and 8 the peer. The rich text counts with byteSize because its own
        // type id is part of the field, and the empty media is one id word.
        QTest::newRow("editMessage empty media") << from<up::TL_userUpdateEditMessage>([] {
            return QSharedPointer<up::TL_userUpdateEditMessage>::create(
                1, chat(5), 2, ts::sample<tl::messages::TL_richText>(),
                QSharedPointer<tl::TL_messageMediaEmpty>::create(), 3);
        }) << 12 + 8 + ts::sample<tl::messages::TL_richText>()->byteSize() + 4;
    }

    // Checks the computed sizes against each other and then against what write really produces, so
    // a field added to one of the two methods but not the other is caught.
    void sizes()
    {
        QFETCH(Maker, make);
        QFETCH(int, fields);
        const Object object = make();
        auto* model = dynamic_cast<tl::core::RVLModel*>(object.data());
        QCOMPARE(model->fieldsByteSize(), fields);
        QCOMPARE(model->byteSize(), fields + 4);
        TLstream stream;
        object->write(stream);
        QCOMPARE(stream.size() * 4, fields + 4);
    }

    // Same bytes under the other id of a pair give the other class.
    void pairs_data()
    {
        QTest::addColumn<quint32>("first");
        QTest::addColumn<quint32>("second");
        QTest::addColumn<QList<quint32>>("fields");
        // The words are the organization id 1, a long of value 2 in two words, the chat peer 5 and
        // seq 9. Both classes read them alike.
        QTest::newRow("started / expired")
            << 0x0bdd855cu << 0x35b27dccu << QList<quint32>{1, 2, 0, kPeerChat, 5, 9};
        QTest::newRow("bot started / stopped")
            << 0xeebe6751u << 0x6f0eb474u << QList<quint32>{1, 9, 1001};
        QTest::newRow("profile photo / gallery added")
            << 0x00d15124u << 0x4af03d5cu << QList<quint32>{1, 9, 100, 0x2890f9a0, kDateEmpty};
    }

    // The fields are identical for both ids, so a factory that mapped one id to the sibling class
    // would still read the stream without an error. Only the type id of the result, and the id
    // word written back, show the difference.
    void pairs()
    {
        QFETCH(quint32, first);
        QFETCH(quint32, second);
        QFETCH(QList<quint32>, fields);
        for (quint32 id : {first, second}) {
            TLstream stream = streamOf(QList<quint32>{id} + fields);
            const QSharedPointer<up::TLUserUpdate> read = up::TLUserUpdate::create(stream);
            QCOMPARE(read->typeId(), id);
            QCOMPARE(stream.readCursor(), stream.size());
            TLstream again;
            read->write(again);
            QCOMPARE(words(again), QList<quint32>{id} + fields);
        }
    }

    // The cursor column is the number of words taken when the read fails. An object factory
    // (create) looks at an id before taking it, so a bad one is not counted. TLBool, boxed types
    // and counts (fromStream) take the word first, so a bad one is counted.
    void refusals_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");
        QTest::newRow("account update id")
            << QList<quint32>{0x0e34632d, 1, 2}
            << QStringLiteral("TLUserUpdate::create : [bad type id : 0x0e34632d]") << 0;
        // The message comes from operator[] because the factory looks at the id by index. A
        // missing plain field, as in the next row, fails in operator>> instead.
        QTest::newRow("empty stream")
            << QList<quint32>{} << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QTest::newRow("ends after organizationId")
            << QList<quint32>{0xed93b605, 7} << QStringLiteral("TLstream::operator>> : [EOS]") << 2;
        // The low half of the call id is read and the high half is missing, so the cursor stands
        // at 3, past the half already taken.
        QTest::newRow("long cut in half") << QList<quint32>{0x79052ca1, 7, 2}
                                          << QStringLiteral("TLstream::readOneUnit : [EOS]") << 3;
        // A zero word is not false. A Bool accepts just its two ids, so 0 is refused here and 1 in
        // the next row.
        QTest::newRow("blocked word 0")
            << QList<quint32>{0x25d0994b, 1, 2, 0, 3}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 4;
        QTest::newRow("liked bad Bool")
            << QList<quint32>{0x7307d932, 5, 7, 1, 3, 9}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 4;
        QTest::newRow("call token with a chat peer")
            << QList<quint32>{0xfb4c33be, 1, kPeerChat, 5, kAbc, 4, 9}
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0x050dd725]") << 2;
        QTest::newRow("contact link not a link")
            << QList<quint32>{0xd196681a, 1, 2, kPeerChat, 5, 9}
            << QStringLiteral("TLLink::create : [bad type id : 0x050dd725]") << 3;
        QTest::newRow("business availability not one")
            << QList<quint32>{0xcf6b51b3, 3, 100, kDateEmpty, kDateEmpty, 8}
            << QStringLiteral("TLBusinessAvailability::create : [bad type id : 0x975a320d]") << 3;
        QTest::newRow("peer unknown")
            << QList<quint32>{0xcae158f9, 1, 0x12345678, 5, 6, 9}
            << QStringLiteral("TLPeer::create : [bad type id : 0x12345678]") << 2;
        // The vector id is word 4 and the boxed reader has already taken it, so the cursor is 5.
        // The message names both the expected and the found id.
        QTest::newRow("ids vector id wrong")
            << QList<quint32>{0x5019061f, 3, 2, 1, kMap, 0, 9}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0x2dc6d526)]")
            << 5;
        // The count is read as a signed int, so 0xffffffff is -1 and is refused before any item is
        // read.
        QTest::newRow("ids count -1")
            << QList<quint32>{0x5019061f, 3, 2, 1, kVector, 0xffffffff, 9}
            << QStringLiteral("TLvector::fromStream : [items count < 0]") << 6;
        QTest::newRow("participants count -1")
            << QList<quint32>{0xde667cc9, 1, kPeerChat, 5, kVector, 0xffffffff, 4, 9}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 6;
        QTest::newRow("map id wrong")
            << QList<quint32>{0xd0a5e666, 1, 2, 0, kVector, 0, 4, 9}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, "
                   "bad id: 0x1cb5c415)]")
            << 5;
        QTest::newRow("map count -1")
            << QList<quint32>{0xd0a5e666, 1, 2, 0, kMap, 0xffffffff, 4, 9}
            << QStringLiteral("TLmap::fromStream : [items count < 0]") << 6;
        // 1000 entries cannot fit in the two words left. The map refuses the count up front, with
        // the cursor directly after it, instead of reading until the stream ends.
        QTest::newRow("map count above the words")
            << QList<quint32>{0xd0a5e666, 1, 2, 0, kMap, 1000, 4, 9}
            << QStringLiteral("TLmap::fromStream : [items count > available]") << 6;
        // An id that belongs to a neighbouring type is refused by the factory of the field at word
        // 3, even though words for its content follow.
        QTest::newRow("availability status: a status type")
            << QList<quint32>{0x446adc02, 1, 2, 0x9a39ae5c, 0, 0, 9}
            << QStringLiteral("TLAvailabilityStatus::create : [bad type id : 0x9a39ae5c]") << 3;
    }

    void refusals()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(reader<up::TLUserUpdate>(), wire, what, cursor);
    }

    // Calls the nested factory directly. The first id is refused and not taken, so the cursor is
    // 0. The second is accepted and taken, and the next look at an id then finds no word, which
    // gives the same message as an empty stream, but at cursor 1.
    void availabilityStatusFactory()
    {
        namespace av = tl::users::availability;
        checkRefusal(reader<av::TLAvailabilityStatus>(), {0x9a39ae5c},
                     QStringLiteral("TLAvailabilityStatus::create : [bad type id : 0x9a39ae5c]"),
                     0);
        checkRefusal(reader<av::TLAvailabilityStatus>(), {0xc9dde0c5},
                     QStringLiteral("TLstream::operator[] : [invalid position]"), 1);
    }

    // A field left null: writing and sizing name the class and the field;
    // printing gives an empty text for it.
    void nullObjectField()
    {
        // The empty braces leave the info pointer null while the ints around it have values.
        const up::TL_userUpdateUserInfo update(1, 2, {}, 3);
        TLstream stream;
        QCOMPARE(errorOf([&] { update.write(stream); }),
                 QStringLiteral("TL_userUpdateUserInfo::writeFields : [null field info]"));
        // byteSize is the field size plus the id word, so the error carries the name of
        // fieldsByteSize.
        QCOMPARE(errorOf([&] { update.byteSize(); }),
                 QStringLiteral("TL_userUpdateUserInfo::fieldsByteSize : [null field info]"));
        QCOMPARE(
            update.toString(),
            QStringLiteral("\t[organizationId] = 1\n\t[userId] = 2\n\t[info] = \n\t[seq] = 3"));
        // The empty part keeps the separators on both sides, hence the two spaces before 00000003.
        QCOMPARE(update.valueString(), QStringLiteral("00000001 00000002  00000003"));
    }

    // A default update starts with its numbers at 0 and still has a size: 4 for the organization
    // id, 8 for the group id, 4 for the name and 4 for seq give 20. Object fields start as null
    // pointers, as the photo shows.
    void newUpdateDefaults()
    {
        const up::TL_userUpdateEditContactGroup update;
        QCOMPARE(update.organizationId().value, 0);
        QCOMPARE(update.seq().value, 0);
        QCOMPARE(update.groupId.value, Q_UINT64_C(0));
        QCOMPARE(update.newName, TLstring(""));
        QCOMPARE(update.fieldsByteSize(), 20);
        const up::TL_userUpdateUserPhoto photo;
        QVERIFY(!photo.photo);
        QVERIFY(!photo.previous.value);
    }

    // The invitation tokens are secret: on the wire, not in the texts.
    void tokens_data()
    {
        // The label is the name of the field that holds the token. It differs between the classes,
        // so it comes from the row.
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("label");
        QTest::newRow("conversation") << from<up::TL_userUpdateConversationToken>([] {
            return QSharedPointer<up::TL_userUpdateConversationToken>::create(
                1, chat(5), TLstring("conversation-secret"), 2, 3);
        }) << QStringLiteral("newToken");
        QTest::newRow("call") << from<up::TL_userUpdateCallToken>([] {
            return QSharedPointer<up::TL_userUpdateCallToken>::create(
                1, QSharedPointer<tl::calls::conference::TL_conferencePeerChat>::create(5),
                TLstring("conversation-secret"), 2, 3);
        }) << QStringLiteral("newToken");
        QTest::newRow("meeting") << from<
                                        up::TL_userUpdateChangeScheduledMeetingInvitationToken>([] {
            return QSharedPointer<up::TL_userUpdateChangeScheduledMeetingInvitationToken>::create(
                1, Q_UINT64_C(2), TLstring("conversation-secret"), 3);
        }) << QStringLiteral("invitationToken");
    }

    void tokens()
    {
        QFETCH(Maker, make);
        QFETCH(QString, label);
        // The token text is fixed here and is not a column, so each row has to build its update
        // with exactly this string; otherwise the check would look for a text the object does not
        // hold.
        checkSecret(make(), "conversation-secret", label);
    }
};

// Runs the tests with a core application, so no display is needed. The class is declared in this
// source file, so the moc output has to be included after it, under the name of the file.
QTEST_GUILESS_MAIN(UserUpdatesTest)
#include "tst_userupdates.moc"
