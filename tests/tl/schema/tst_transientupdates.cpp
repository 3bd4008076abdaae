// The transient updates and their containers: the 37 constructors read by
// the factory from real streams and routed by the dispatcher, the exact
// words and texts of the layouts, the containers, and the reads that fail.

#include "app/core/applog.h"
#include "tests/tl/schema/goldenutil.h"
#include "tl/schema/calls/conference/calltypes.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/dispatchers.h"
#include "tl/schema/updates/dispatchers_recording.h"
#include "tl/schema/updates/transientupdates.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;

using namespace schematest;
namespace up = tl::updates;
namespace ts = tl::testsupport;
namespace cts = crv::testsupport;
namespace conf = tl::calls::conference;

namespace {

using Updates = tl::core::TLTypeBoxed<tl::core::TLptrVector<up::TLTransientUpdate>>;

// The first two are the ids of the containers, TL_transientUpdatesShort and TL_transientUpdates;
// the other three belong to objects placed inside them or inside an update. The words below are
// written out by hand with these, not taken from the classes under test.
constexpr quint32 kShort = 0xef5b87a3;
constexpr quint32 kFull = 0x114fc276;
constexpr quint32 kEmpty = 0xa84cebed;
constexpr quint32 kPeerUser = 0xe18f6db2;
constexpr quint32 kConferencePeerChat = 0xc87323b9;

// One line of the identity table. The name carries no namespace, and `instant` tells whether the
// class also derives from tl::RVLInstantUpdate.
struct Row {
    const char* name;
    quint32 id;
    bool instant;
};

// The identity table, in accessor order.
const Row kRows[] = {
    {"TL_transientUpdateTwoStepAuthEnabled", 0x307ba1a2, false},
    {"TL_transientUpdateConferenceCallVideoSubscribed", 0x98a76118, true},
    {"TL_transientUpdateConferenceCallAnswerAudio", 0x95c899ef, true},
    {"TL_transientUpdateConferenceCallDrop", 0xfd5fc1e4, true},
    {"TL_transientUpdateRequestCallRenegotiation", 0xf46f30cf, true},
    {"TL_transientUpdateSlowLink", 0x3ae3ce14, false},
    {"TL_transientUpdateConferenceCallCandidate", 0x1ac500bd, true},
    {"TL_transientUpdateChannelLikesCount", 0xb3cd13b3, false},
    {"TL_transientUpdateCallParticipantStateChanged", 0x22851fc2, true},
    {"TL_transientUpdateTyping", 0x69d116c8, false},
    {"TL_transientUpdateConferenceCallVideoSubstreamSwitched", 0xd4b04e77, true},
    {"TL_transientUpdateAcceptCallRenegotiation", 0xa2ef6aba, true},
    {"TL_transientUpdateVideoDisabled", 0x0d31bbc7, true},
    {"TL_transientUpdateChannelParticipantsCount", 0x215541a8, false},
    {"TL_transientUpdateChannelFavoritesCount", 0x21124016, false},
    {"TL_transientUpdateConferenceCallVideoSwitched", 0x7989e49b, true},
    {"TL_transientUpdateScheduledMeetingParticipantChanged", 0x8dc2b249, false},
    {"TL_transientUpdateAnswer", 0xfda71c24, true},
    {"TL_transientUpdateButtonClickResult", 0x4130398b, false},
    {"TL_transientUpdateConferenceCallJoined", 0x0e985809, true},
    {"TL_transientUpdateEmpty", 0xa84cebed, false},
    {"TL_transientUpdateChoiceSubmitResult", 0x2a99828d, false},
    {"TL_transientUpdateOffer", 0x48216a78, true},
    {"TL_transientUpdateDrop", 0x0e86a665, true},
    {"TL_transientUpdateConferenceCallCreated", 0x592101a0, true},
    {"TL_transientUpdateStartScheduledCall", 0x26ca7e38, true},
    {"TL_transientUpdateScheduledMeetingParticipantAdded", 0x35964d00, false},
    {"TL_transientUpdateDeclineCallRenegotiation", 0xf635c5e4, true},
    {"TL_transientUpdateConferenceCallChanged", 0x0e70b978, true},
    {"TL_transientUpdateCallParticipantConnected", 0x20f4de4d, true},
    {"TL_transientUpdateWebPage", 0xe3e355f9, false},
    {"TL_transientUpdateScreenSharingDisabled", 0x0db8d7e7, true},
    {"TL_transientUpdateConferenceCallAnswerVideo", 0xfb9000e9, true},
    {"TL_transientUpdateReactedToMessage", 0x4dd6898b, false},
    {"TL_transientUpdateUserStatus", 0x1fdb68e1, false},
    {"TL_transientUpdateCandidate", 0x77c4dcfe, true},
    {"TL_transientUpdateCallParticipantDisconnected", 0x205d8b0b, true},
};

// Finds the generated test case for an update id, or null if there is none. The factory name is
// compared as well, because modelCases() also lists models that other factories create.
const ts::ModelCase* caseOf(quint32 id)
{
    for (const ts::ModelCase& c : ts::modelCases()) {
        if (c.id == id && qstrcmp(c.createLocation, "TLTransientUpdate::create") == 0)
            return &c;
    }
    return nullptr;
}

// An update whose id no transient dispatcher lists.
class StrayTransientUpdate final : public up::TLTransientUpdate {
public:
    // The leading zero digit matters: unlistedId() expects the log to print this id as 0xe34632d,
    // without padding.
    quint32 typeId() const override { return 0x0e34632d; }
    tl::core::TLint organizationId() const override { return 0; }
};

// Written out, the result is the two words kConferencePeerChat and the chat id.
QSharedPointer<conf::TLConferencePeer> chat(int id)
{
    return QSharedPointer<conf::TL_conferencePeerChat>::create(id);
}

}  // namespace

// Each slot, and each row of a slot with data, runs between init() and cleanup(), so it gets a log
// file of its own. The tests go from the set of known ids, over routing and exact layouts, to the
// containers and the failing reads.
class TransientUpdatesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and before each data row. A failed check here makes Qt Test
    // skip the function it was preparing.
    void init()
    {
        // The previous directory is already gone by now, as cleanup() resets the pointer. A new
        // one gives an empty log, which unlistedId() depends on when it counts lines.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        logPath_ = dir_->filePath(QStringLiteral("brivola.log"));
        QVERIFY(crv::AppLog::instance()->init(crv::LogNormal, logPath_));
    }

    // Runs after a failed test too. The log goes first, because resetting dir_ deletes the
    // directory together with the log file in it.
    void cleanup()
    {
        crv::AppLog::deleteInstance();
        dir_.reset();
    }

    // The factory reads exactly the 37 of the table.
    void factorySet()
    {
        // Collects the ids twice, from the table above and from the generated cases, and compares
        // the two lists. An update added to the schema but not to the table fails here, and so
        // does the reverse.
        QList<quint32> table;
        for (const Row& row : kRows)
            table.append(row.id);
        QList<quint32> generated;
        for (const ts::ModelCase& c : ts::modelCases()) {
            if (qstrcmp(c.createLocation, "TLTransientUpdate::create") == 0)
                generated.append(c.id);
        }
        // The two sources are in different orders, so both lists are sorted. They stay lists
        // rather than sets, so an id that occurs twice on one side still makes them differ.
        std::sort(table.begin(), table.end());
        std::sort(generated.begin(), generated.end());
        QCOMPARE(generated, table);
    }

    // The class name serves as the row's tag, so a failure names the update at once.
    void identity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("instant");
        for (const Row& row : kRows)
            QTest::newRow(row.name) << QString::fromLatin1(row.name) << row.id << row.instant;
    }

    // A canonical encoding of each (every field set, nested objects real)
    // read back by the factory and handed to the dispatcher.
    void identity()
    {
        // Takes one update through its whole path: build and write the sample, read it back
        // through the factory, check identity and size, try the instant factory on the same words,
        // and finally let the dispatcher route it.
        QFETCH(QString, name);
        QFETCH(quint32, id);
        QFETCH(bool, instant);
        const ts::ModelCase* c = caseOf(id);
        QVERIFY(c);
        // The case stores the fully qualified name, so the table's bare name gets its namespace in
        // front before the comparison.
        QCOMPARE(QString::fromLatin1(c->name), QStringLiteral("tl::updates::") + name);

        TLstream stream;
        c->make()->write(stream);
        // The length has to be taken before the sentinel is appended. The checks below compare the
        // cursor and the byte size with it, so a factory that reads one word too many is noticed.
        const int length = stream.size();
        stream << static_cast<int>(kSentinel);
        // Keeps the words, sentinel included, for the check of word 1 and for the second read
        // further down.
        const QList<quint32> wire = words(stream);

        const QSharedPointer<up::TLTransientUpdate> update = up::TLTransientUpdate::create(stream);
        QVERIFY(update);
        QCOMPARE(update->typeId(), id);
        QCOMPARE(stream.readCursor(), length);
        QCOMPARE(update->byteSize(), length * 4);
        // Word 0 is the id and word 1 the organisation id. This holds for all updates in the
        // table, whatever fields follow.
        QCOMPARE(quint32(update->organizationId().value), wire[1]);
        // checkAccessors() reports a problem as text, so the empty string means that it found
        // none.
        QCOMPARE(c->checkAccessors(update.data()), QString());
        // The marker is a separate base class, so it can be found by a cast from the update
        // without asking for the id.
        QCOMPARE(dynamic_cast<tl::RVLInstantUpdate*>(update.data()) != nullptr, instant);

        // The instant factory reads the same words exactly for the instant ones.
        TLstream again = streamOf(wire);
        // QVERIFY returns from the lambda alone, not from identity(). A null result is thus
        // recorded as a failure, but the lines below still run and see "no exception".
        const QString instantRead =
            exceptionText([&] { QVERIFY(tl::RVLInstantUpdate::create(again)); });
        // For an ordinary update the expected text holds the id padded to eight hex digits. An
        // instant one must be read by both factories.
        QCOMPARE(instantRead,
                 instant ? QStringLiteral("no exception")
                         : QStringLiteral("RVLInstantUpdate::create : [bad type id : 0x%1]")
                               .arg(id, 8, 16, QLatin1Char('0')));

        // The recording handler notes which handler was called and with what object, so one entry
        // shows that the update was neither dropped nor delivered twice.
        cts::RecordingTransientUpdatesHandler handler;
        handler.process(update.data());
        QCOMPARE(handler.calls.size(), 1);
        QCOMPARE(QString::fromLatin1(handler.calls[0].handler), QString::fromLatin1(c->name));
        // A dynamic_cast to const void* yields the address of the complete object. The updates can
        // have several bases, whose subobjects may lie at different addresses, so comparing plain
        // base pointers could mislead.
        QCOMPARE(handler.calls[0].update, dynamic_cast<const void*>(update.data()));
    }

    // Checks that the list of handler instances is sorted by name, comparing bytes. The expected
    // order is worked out here from the table, whose own order is a different one.
    void handlersInByteOrder()
    {
        QStringList expected;
        for (const Row& row : kRows)
            expected.append(QString::fromLatin1(row.name));
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); });
        QStringList names;
        // Takes the part after the last "::", so "tl::updates::TL_transientUpdateDrop" becomes
        // "TL_transientUpdateDrop".
        for (const auto& i : cts::transientUpdatesHandlerInstances())
            names.append(QString::fromLatin1(i.name).section(QStringLiteral("::"), -1));
        QCOMPARE(names, expected);
        // The two ends are written out as well, so the order does not rest on the sort above
        // alone: "Ac" comes before "An", and "W" is the last initial.
        QCOMPARE(names.first(), QStringLiteral("TL_transientUpdateAcceptCallRenegotiation"));
        QCOMPARE(names.last(), QStringLiteral("TL_transientUpdateWebPage"));
    }

    // Routes the ready-made instances directly, with no stream or factory involved. A failure here
    // but not in identity() would point to the instances or the dispatcher rather than to reading.
    void defaultBuiltRouting()
    {
        for (const auto& instance : cts::transientUpdatesHandlerInstances()) {
            // The handler is created inside the loop so that its list of calls starts empty for
            // each instance.
            cts::RecordingTransientUpdatesHandler handler;
            handler.process(instance.update.data());
            QCOMPARE(handler.calls.size(), 1);
            QCOMPARE(QString::fromLatin1(handler.calls[0].handler),
                     QString::fromLatin1(instance.name));
            QCOMPARE(handler.calls[0].update, dynamic_cast<const void*>(instance.update.data()));
        }
    }

    // An id the dispatcher does not list must reach no handler and must not throw; it leaves one
    // error line in the log.
    void unlistedId()
    {
        StrayTransientUpdate update;
        cts::RecordingTransientUpdatesHandler handler;
        handler.process(&update);
        QCOMPARE(handler.calls.size(), 0);
        // The file is read while the log is still open, so the line has to be on disk by the time
        // process() returns.
        QFile file(logPath_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The split drops the empty piece after the final line break. Exactly one line may remain,
        // so opening the log at this level must not write a line of its own.
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        // Month, day, time with milliseconds, level and area are matched by shape, and the message
        // is captured. For "May 3 10:20:30,123 - ERROR - updates::api - text" the capture is
        // "text".
        static const QRegularExpression line(QStringLiteral(
            "^[A-Z][a-z]+ \\d{1,2} \\d\\d:\\d\\d:\\d\\d,\\d{3} - ERROR - updates::api - (.*)$"));
        const QRegularExpressionMatch m = line.match(lines[0]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[0]));
        // The dispatcher prints the id without leading zeros, 0xe34632d for 0x0e34632d, unlike the
        // factories, which pad to eight digits.
        QCOMPARE(
            m.captured(1),
            QStringLiteral("AbstractTransientUpdatesHandler::process() unknown tid(0xe34632d)"));
    }

    // The shared columns hold maker, reader, words and text; the fifth holds the value text, the
    // fields as hex words. Ids are missing from that text, the update's own as well as those of
    // nested objects, but the id of a TLBool is its value and does appear.
    void golden_data()
    {
        addGoldenColumns();
        QTest::addColumn<QString>("value");
        const Reader read = reader<up::TLTransientUpdate>();
        // Each long takes two words, low word first, so 5 and 9 become 5, 0, 9, 0.
        QTest::newRow("decline renegotiation")
            << make<up::TL_transientUpdateDeclineCallRenegotiation>(7, TLlong(5), TLlong(9)) << read
            << QList<quint32>{0xf635c5e4, 7, 5, 0, 9, 0}
            << QStringLiteral(
                   "\t[organizationId] = 7\n\t[callId] = 5\n\t[renegotiationRandomId] = 9")
            << QStringLiteral("00000007 00000005 00000000 00000009 00000000");
        // The call id has different halves, which would expose swapped words: 0x0000000100000002
        // is written as 2, 1 and printed as 4294967298. The bool is written as the id word for
        // false, 0xbc799737, not as 0.
        QTest::newRow("video disabled")
            << make<up::TL_transientUpdateVideoDisabled>(7, TLlong(0x0000000100000002ull),
                                                         TLBool(false))
            << read << QList<quint32>{0x0d31bbc7, 7, 2, 1, kFalse}
            << QStringLiteral(
                   "\t[organizationId] = 7\n\t[callId] = 4294967298\n\t[disabled] = false")
            << QStringLiteral("00000007 00000002 00000001 bc799737");
        QTest::newRow("screen sharing disabled, true")
            << make<up::TL_transientUpdateScreenSharingDisabled>(1, TLlong(2), TLBool(true)) << read
            << QList<quint32>{0x0db8d7e7, 1, 2, 0, kTrue} << QString() << QString();
        // The same bits print differently by type: the 32-bit organisation id is signed and gives
        // -1, while the 64-bit call id is unsigned and gives 18446744073709551615.
        QTest::newRow("screen sharing disabled, false, all ones")
            << make<up::TL_transientUpdateScreenSharingDisabled>(-1, TLlong(~0ull), TLBool(false))
            << read << QList<quint32>{0x0db8d7e7, 0xffffffff, 0xffffffff, 0xffffffff, kFalse}
            << QStringLiteral(
                   "\t[organizationId] = -1\n\t[callId] = 18446744073709551615\n"
                   "\t[disabled] = false")
            << QStringLiteral("ffffffff ffffffff ffffffff bc799737");
        QTest::newRow("empty") << make<up::TL_transientUpdateEmpty>(5) << read
                               << QList<quint32>{kEmpty, 5}
                               << QStringLiteral("\t[organizationId] = 5")
                               << QStringLiteral("00000005");
        // This row and the next two have the same layout and differ in the id and in the label of
        // the third number. The values 1 to 4 are all different, so two swapped fields would show
        // up.
        QTest::newRow("likes") << make<up::TL_transientUpdateChannelLikesCount>(1, 2, 3, 4) << read
                               << QList<quint32>{0xb3cd13b3, 1, 2, 3, 4}
                               << QStringLiteral(
                                      "\t[organizationId] = 1\n\t[channelId] = 2\n"
                                      "\t[likesCount] = 3\n\t[version] = 4")
                               << QStringLiteral("00000001 00000002 00000003 00000004");
        QTest::newRow("members")
            << make<up::TL_transientUpdateChannelParticipantsCount>(1, 2, 3, 4) << read
            << QList<quint32>{0x215541a8, 1, 2, 3, 4}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[channelId] = 2\n\t[participantsCount] = 3\n"
                   "\t[version] = 4")
            << QString();
        QTest::newRow("favourites")
            << make<up::TL_transientUpdateChannelFavoritesCount>(1, 2, 3, 4) << read
            << QList<quint32>{0x21124016, 1, 2, 3, 4}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[channelId] = 2\n\t[favoritesCount] = 3\n"
                   "\t[version] = 4")
            << QString();
        QTest::newRow("two-step, firstly")
            << make<up::TL_transientUpdateTwoStepAuthEnabled>(1, 2, TLBool(true)) << read
            << QList<quint32>{0x307ba1a2, 1, 2, kTrue}
            << QStringLiteral("\t[organizationId] = 1\n\t[userId] = 2\n\t[firstly] = true")
            << QStringLiteral("00000001 00000002 997275b5");
        // Nested objects are written with their ids in place, and the participant and the answer
        // print their own lines inside the text. "ab" still takes one word: a length byte, two
        // characters and one byte of padding.
        QTest::newRow("answer")
            << from<up::TL_transientUpdateAnswer>([] {
                   return QSharedPointer<up::TL_transientUpdateAnswer>::create(
                       1, QSharedPointer<tl::calls::TL_callParticipantUser>::create(2), TLlong(3),
                       QSharedPointer<tl::calls::TL_answer>::create(TLBool(true), TLstring("ab")));
               })
            << read << QList<quint32>{0xfda71c24, 1, 0xf7b9190c, 2, 3, 0, 0x9678a26e, kTrue, kAb}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[callParticipant] = \t[userId] = 2\n"
                   "\t[callId] = 3\n\t[answer] = \t[audioOnly] = true\n\t[payload] = \"ab\"")
            << QString();
        // The participant's words come from writing the sample itself, in a lambda called on the
        // spot. This row therefore fixes the head of the update, where 0x0000000a0000000b becomes
        // 0xb, 0xa, and the place of the participant, not the participant's own layout.
        QTest::newRow("meeting participant changed, low word first")
            << from<up::TL_transientUpdateScheduledMeetingParticipantChanged>([] {
                   return QSharedPointer<up::TL_transientUpdateScheduledMeetingParticipantChanged>::
                       create(4, TLlong(0x0000000a0000000bull),
                              ts::sample<
                                  tl::calls::scheduled::meeting::TL_scheduledMeetingParticipant>());
               })
            << read <<
            [] {
                TLstream s;
                ts::sample<tl::calls::scheduled::meeting::TL_scheduledMeetingParticipant>()->write(
                    s);
                return QList<quint32>{0x8dc2b249, 4, 0xb, 0xa} + words(s);
            }()
            << QString() << QString();
        // A zero subscription and an empty offer are not left out: they are the two zero words at
        // the end, and they are printed as 0 and "".
        QTest::newRow("video subscribed, no subscription, empty offer")
            << from<up::TL_transientUpdateConferenceCallVideoSubscribed>([] {
                   return QSharedPointer<up::TL_transientUpdateConferenceCallVideoSubscribed>::
                       create(1, chat(2), TLlong(3),
                              QSharedPointer<conf::TL_conferenceParticipantId>::create(4), 0,
                              TLstring());
               })
            << read
            << QList<quint32>{0x98a76118, 1, kConferencePeerChat, 2, 3, 0, 0x5b47bd28, 4, 0, 0}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[peer] = \t[chatId] = 2\n\t[callId] = 3\n"
                   "\t[participantId] = \t[userId] = 4\n\t[subscriptionId] = 0\n"
                   "\t[offerVideo] = \"\"")
            << QString();
        // The reason has an id on the wire but no value, so the value text ends in the space that
        // separates it from the date. That trailing space is part of the expected text.
        QTest::newRow("drop, field-less reason last")
            << from<up::TL_transientUpdateDrop>([] {
                   return QSharedPointer<up::TL_transientUpdateDrop>::create(
                       1, QSharedPointer<tl::calls::TL_callParticipantUser>::create(2), TLlong(3),
                       4, QSharedPointer<tl::calls::TL_dropReasonBusy>::create());
               })
            << read << QList<quint32>{0x0e86a665, 1, 0xf7b9190c, 2, 3, 0, 4, 0x5ce1d4e6}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[callParticipant] = \t[userId] = 2\n"
                   "\t[callId] = 3\n\t[date] = 4\n\t[reason] = ")
            << QStringLiteral("00000001 00000002 00000003 00000000 00000004 ");
        // The same effect in the middle: the empty reason leaves two spaces in a row between the
        // call id and the date.
        QTest::newRow("conference drop, field-less reason inside")
            << from<up::TL_transientUpdateConferenceCallDrop>([] {
                   return QSharedPointer<up::TL_transientUpdateConferenceCallDrop>::create(
                       1, chat(2), TLlong(3),
                       QSharedPointer<conf::TL_conferenceCallDropReasonFinished>::create(), 4);
               })
            << read << QList<quint32>{0xfd5fc1e4, 1, kConferencePeerChat, 2, 3, 0, 0x004ecf4d, 4}
            << QStringLiteral(
                   "\t[organizationId] = 1\n\t[peer] = \t[chatId] = 2\n\t[callId] = 3\n"
                   "\t[reason] = \n\t[date] = 4")
            << QStringLiteral("00000001 00000002 00000003 00000000  00000004");
        // The participant follows the organisation id directly, ahead of the call id. The
        // field-less link type at the end leaves a trailing space again.
        QTest::newRow("slow link, participant second")
            << from<up::TL_transientUpdateSlowLink>([] {
                   return QSharedPointer<up::TL_transientUpdateSlowLink>::create(
                       1, QSharedPointer<conf::TL_conferenceParticipantId>::create(2), TLlong(3), 4,
                       QSharedPointer<tl::calls::TL_linkTypeAudio>::create());
               })
            << read << QList<quint32>{0x3ae3ce14, 1, 0x5b47bd28, 2, 3, 0, 4, 0x5ac80d9a}
            << QString() << QStringLiteral("00000001 00000002 00000003 00000000 00000004 ");
    }

    // The fetched names have to match the columns of golden_data(), including the extra value
    // column, which is passed on with the rest.
    void golden()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGolden(make, read, wire, text, value);
    }

    // fieldsByteSize() leaves the id out and byteSize() adds its 4 bytes. For the declined
    // renegotiation that is 4 + 8 + 8 = 20 and then 24, even when the object is default-built.
    void fixedSizes()
    {
        QCOMPARE(up::TL_transientUpdateDeclineCallRenegotiation().fieldsByteSize(), 20);
        QCOMPARE(up::TL_transientUpdateDeclineCallRenegotiation().byteSize(), 24);
        // The id, the organisation, the 8-byte call id and the bool take 4 + 4 + 8 + 4 = 20 bytes.
        QCOMPARE(up::TL_transientUpdateScreenSharingDisabled(1, TLlong(2), TLBool(true)).byteSize(),
                 20);
        QCOMPARE(up::TL_transientUpdateTwoStepAuthEnabled(1, 2, TLBool(true)).byteSize(), 16);
        QCOMPARE(up::TL_transientUpdateEmpty(5).byteSize(), 8);
    }

    // A long token prints cut and is written whole.
    void longToken()
    {
        // One character more than the 255 that are printed, which is the shortest token that gets
        // cut.
        const QString token(256, QLatin1Char('t'));
        const auto update = QSharedPointer<up::TL_transientUpdateStartScheduledCall>::create(
            1, ts::sample<tl::calls::scheduled::TL_scheduledCall>(), TLlong(2), TLstring(token),
            QSharedPointer<tl::TL_peerUser>::create(3), 4, TLBool(false));
        // The mark " ..." stands inside the closing quote, after 255 characters.
        QVERIFY(update->toString().contains(QStringLiteral("\t[token] = \"") +
                                            QString(255, QLatin1Char('t')) +
                                            QStringLiteral(" ...\"\n")));
        TLstream stream;
        update->write(stream);
        QCOMPARE(update->byteSize(), stream.size() * 4);
        const auto back = up::TLTransientUpdate::create(stream);
        auto* call = back->asTransientUpdateStartScheduledCall();
        QVERIFY(call);
        // The token survives the round trip although the printed text does not show its end.
        QCOMPARE(call->token.toString(), TLstring(token).toString());
        // A 256-byte string needs the long form: 4 bytes of header and 256 of data, with no
        // padding.
        QCOMPARE(call->token.byteSize(), 260);
    }

    void containerSizes()
    {
        const up::TL_transientUpdatesShort one(
            3, QSharedPointer<up::TL_transientUpdateEmpty>::create(5), 9);
        // The organisation takes 4 bytes, the nested update 8 with its id, and useq 4. The
        // container's own id is not counted here, but it is the first of the five words below.
        QCOMPARE(one.fieldsByteSize(), 16);
        TLstream stream;
        one.write(stream);
        QCOMPARE(words(stream), (QList<quint32>{kShort, 3, kEmpty, 5, 9}));

        // An empty list of updates still writes its vector id and a count of 0.
        const up::TL_transientUpdates none(3, Updates(), ts::sample<tl::TL_mentionedUserEntities>(),
                                           9);
        TLstream full;
        none.write(full);
        const QList<quint32> all = words(full);
        QCOMPARE(all.mid(0, 4), (QList<quint32>{kFull, 3, kVector, 0}));
        QCOMPARE(all.last(), 9u);
        // The 16 bytes are the organisation, the vector id, the count and useq; the entities come
        // on top with whatever size they report.
        QCOMPARE(none.fieldsByteSize(), 16 + none.mentionedUserEntities->byteSize());
        QCOMPARE(none.byteSize(), full.size() * 4);
    }

    // As the application manager reads a container, and through the factory.
    void containerReads_data()
    {
        // The flag picks the container class and with it the set of checks in containerReads().
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("short") << QList<quint32>{kShort, 3, kEmpty, 5, 9} << true;
        // Two updates of different lengths follow the count: kEmpty with one field, then the
        // disabled video with call id 1 and true. The second is found only if the first stops at
        // the right word.
        QTest::newRow("full") << (QList<quint32>{kFull, 3, kVector, 2, kEmpty, 5, 0x0d31bbc7, 5, 1,
                                                 0, kTrue} +
                                  kNoEntities + QList<quint32>{9})
                              << false;
    }

    void containerReads()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(bool, isShort);
        // The same words are read in two ways. Here the caller picks the class and fills an empty
        // object; further down the factory picks it from the first word. Both must arrive at the
        // same content.
        QSharedPointer<up::TLTransientUpdates> direct;
        if (isShort)
            direct = QSharedPointer<up::TL_transientUpdatesShort>::create();
        else
            direct = QSharedPointer<up::TL_transientUpdates>::create();
        TLstream first = streamOf(wire);
        // The wire still begins with the container's id, so fromStream() consumes that word as
        // well; the cursor check counts it.
        direct->fromStream(first);
        QCOMPARE(first.readCursor(), wire.size());
        TLstream second = streamOf(wire);
        const QSharedPointer<up::TLTransientUpdates> made = up::TLTransientUpdates::create(second);
        QCOMPARE(second.readCursor(), wire.size());
        QCOMPARE(made->typeId(), wire.first());
        QCOMPARE(made->toString(), direct->toString());
        QCOMPARE(made->valueString(), direct->valueString());
        // Of the two accessors exactly one may give a pointer, the other null.
        QCOMPARE(made->asTransientUpdatesShort() != nullptr, isShort);
        QCOMPARE(made->asTransientUpdates() != nullptr, !isShort);
        if (isShort) {
            auto* s = made->asTransientUpdatesShort();
            QCOMPARE(s->organizationId.value, 3);
            QVERIFY(s->update->asTransientUpdateEmpty());
            QCOMPARE(s->useq.value, 9);
        } else {
            auto* f = made->asTransientUpdates();
            QCOMPARE(f->organizationId.value, 3);
            QCOMPARE(f->updates.size(), 2);
            // The updates keep the order they had on the wire.
            QVERIFY(f->updates[0]->asTransientUpdateEmpty());
            QVERIFY(f->updates[1]->asTransientUpdateVideoDisabled());
            QCOMPARE(f->useq.value, 9);
        }
    }

    // The extra column says where the read cursor stands after the failure, counted in words from
    // 0. No cursor can be -1, so that value marks the rows that name no position.
    void refusals_data()
    {
        addRefusalColumns();
        QTest::addColumn<int>("cursor");
        const Reader update = reader<up::TLTransientUpdate>();
        const Reader updates = reader<up::TLTransientUpdates>();
        // The id and the organisation are consumed, then the peer's factory refuses word 2 and
        // leaves it in place, so the cursor stays at 2. A user peer from the general schema is not
        // a conference peer.
        QTest::newRow("user peer as a conference peer")
            << update << QList<quint32>{0x0e70b978, 1, kPeerUser, 2, 3, 0, 0x631c00e4, kTrue}
            << QStringLiteral("TLConferencePeer::create : [bad type id : 0xe18f6db2]") << 2;
        QTest::newRow("plain number as a sender")
            << update << QList<quint32>{0x69d116c8, 1, 5, kPeerUser, 2}
            << QStringLiteral("TLSenderId::create : [bad type id : 0x00000005]") << 2;
        // The bool is word 4 and the cursor ends at 5: TLBool consumes the word before it refuses
        // it, unlike the factories, which leave a bad id unread. The plain numbers 1 and 0 do not
        // count as true and false.
        QTest::newRow("disabled word 1")
            << update << QList<quint32>{0x0d31bbc7, 7, 2, 1, 1}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 5;
        QTest::newRow("firstly word 0")
            << update << QList<quint32>{0x307ba1a2, 1, 2, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 4;
        // The fourth number is missing. The words before it have been read, so the cursor is at
        // the end, 4.
        QTest::newRow("ends in an int32") << update << QList<quint32>{0x215541a8, 1, 2, 3}
                                          << QStringLiteral("TLstream::operator>> : [EOS]") << 4;
        // The second long has its low word, 9, but no high word. Longs are read unit by unit, so
        // the text differs from that of a missing int32.
        QTest::newRow("ends in an int64") << update << QList<quint32>{0xf635c5e4, 7, 5, 0, 9}
                                          << QStringLiteral("TLstream::readOneUnit : [EOS]") << -1;
        QTest::newRow("ends before a string")
            << update << QList<quint32>{0x77c4dcfe, 1, 0xf7b9190c, 2, 3, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << -1;
        // In bytes the last word is 05 62 63 00: it announces five bytes, but three are left in
        // the stream.
        QTest::newRow("ends inside a string")
            << update << QList<quint32>{0x77c4dcfe, 1, 0xf7b9190c, 2, 3, 0, 0x00636205}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << -1;
        // Containers and updates have separate factories, and neither accepts an id of the other.
        // This row and the next try both directions, and the cursor stays at 0.
        QTest::newRow("container id as an update")
            << update << QList<quint32>{kShort, 3, kEmpty, 5, 9}
            << QStringLiteral("TLTransientUpdate::create : [bad type id : 0xef5b87a3]") << 0;
        QTest::newRow("update id as a container")
            << updates << QList<quint32>{kEmpty, 5}
            << QStringLiteral("TLTransientUpdates::create : [bad type id : 0xa84cebed]") << 0;
        // The first item, words 4 and 5, is read without trouble and word 6 is the unknown id. The
        // reader cannot tell how long an unknown item is, so it cannot skip it, and the read of
        // the container fails as a whole.
        QTest::newRow("one unknown item fails the container")
            << updates
            << (QList<quint32>{kFull, 3, kVector, 2, kEmpty, 5, 0x12345678, 1} + kNoEntities +
                QList<quint32>{9})
            << QStringLiteral("TLTransientUpdate::create : [bad type id : 0x12345678]") << 6;
        // The count is read as a signed number, so 0xffffffff is -1 and is refused as negative
        // instead of being taken as about four billion items.
        QTest::newRow("count -1") << updates
                                  << (QList<quint32>{kFull, 3, kVector, 0xffffffff} + kNoEntities +
                                      QList<quint32>{9})
                                  << QStringLiteral("TLptrVector::fromStream : [items count < 0]")
                                  << -1;
        // The count is compared with what the stream still holds before the items are read.
        // Otherwise the first item, which is complete here, would be read and the error would be a
        // plain end of stream.
        QTest::newRow("count beyond the words")
            << updates << QList<quint32>{kFull, 3, kVector, 1000, kEmpty, 5}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]") << -1;
        // An update stands where the vector id 0x1cb5c415 belongs. The boxed type knows the one id
        // it accepts, so its message names both.
        QTest::newRow("missing vector id")
            << updates << (QList<quint32>{kFull, 3, kEmpty, 5} + kNoEntities + QList<quint32>{9})
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, "
                   "bad id: 0xa84cebed)]")
            << -1;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

private:
    // A pointer, because init() needs a new directory for each run and a QTemporaryDir cannot be
    // pointed at another one.
    std::unique_ptr<QTemporaryDir> dir_;
    // Set by init() and read again by unlistedId() to open the log.
    QString logPath_;
};

// Starts the tests with a core application and no GUI. The moc include has to follow the class, as
// the generated code needs its definition.
QTEST_GUILESS_MAIN(TransientUpdatesTest)
#include "tst_transientupdates.moc"
