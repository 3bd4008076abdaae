// The placeholder sender, presence texts against the server clock, and the
// availability a business user declares, to and from the protocol.

#include "app/core/clock.h"
#include "base/model/participants.h"
#include "base/model/photo.h"
#include "base/model/tltext.h"
#include "base/model/userstatustext.h"
#include "gui/theme/style.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/users/availability/availability.h"

#include <QDateTime>
#include <QTest>

#include <climits>
#include <limits>

using crv::appClock;
using crv::base::RVBusinessExtendedAvailability;
using crv::base::RVSenderUnknownUser;
using crv::base::RVUserStatus;
namespace av = tl::users::availability;

namespace {

// Builds the protocol form a server would send. The flag alone picks the concrete type, and both
// types carry the metadata, so a row can also pair "unavailable" with the backup marker and show
// that it is ignored.
av::TL_availabilityStatus status(bool available, const char* metadata, qint32 expiresAt)
{
    QSharedPointer<av::TLAvailabilityStatusType> type;
    if (available)
        type = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(
            tl::core::TLstring(metadata));
    else
        type = QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(
            tl::core::TLstring(metadata));
    return av::TL_availabilityStatus(type, expiresAt);
}

// Seconds of this machine's clock, narrowed to the 32 bits of a protocol time. After
// initTestCase() this is 1000 s behind what appClock() gives as server time.
qint32 now()
{
    return qint32(QDateTime::currentSecsSinceEpoch());
}

}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot of the same name. The clock shift set in initTestCase() holds for all of
// them.
class TestUserStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void unknownSender_data();
    void unknownSender();
    void lastSeenText_data();
    void lastSeenText();
    void textAgainstServerTime_data();
    void textAgainstServerTime();
    void onlineAtEqualTime();
    void farPast();
    void fromProtocolStatus();
    void availabilityFromProtocol_data();
    void availabilityFromProtocol();
    void availabilityToProtocol_data();
    void availabilityToProtocol();
    void availableUntilText();
    void expiresAtInUtc();
};

void TestUserStatus::initTestCase()
{
    crv::gui::style.loadColors();
    // The server runs 1000 s ahead of this machine.
    appClock()->setServerTime(now() + 1000);
}

void TestUserStatus::cleanupTestCase()
{
    // The application clock is shared, so the shift is taken back by declaring the server's time
    // equal to the local one.
    appClock()->setServerTime(now());
}

void TestUserStatus::unknownSender_data()
{
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("known id") << qint64(42) << QStringLiteral("User #42");
    QTest::newRow("no id") << qint64(0) << QStringLiteral("Unknown user");
    // 9000000000 does not fit in 32 bits (the unsigned limit is 4294967295), so an id narrowed on
    // its way into the name would show here.
    QTest::newRow("large id") << qint64(9000000000) << QStringLiteral("User #9000000000");
}

void TestUserStatus::unknownSender()
{
    QFETCH(qint64, id);
    QFETCH(QString, name);
    RVSenderUnknownUser sender(id);
    QCOMPARE(sender.name(), name);
    QCOMPARE(sender.id(), id);
    QVERIFY(sender.peer() == nullptr);
    QVERIFY(sender.anonymousUser() == nullptr);
    crv::base::AvatarProvider* avatar = sender.avatarProvider();
    // Both sides become AvatarProvider pointers before the cast to void*. Casting &sender straight
    // to void* could give another address for the same object if that base does not come first in
    // it.
    QCOMPARE(static_cast<void*>(avatar),
             static_cast<void*>(static_cast<crv::base::AvatarProvider*>(&sender)));
    QCOMPARE(avatar->avatarText(), QStringLiteral("?"));
    QVERIFY(avatar->avatarPhoto(32).isNull());
    QVERIFY(avatar->avatarPhoto(0).isNull());
    // The colours of the negated id.
    for (int index = 0; index < 2; ++index) {
        const crv::gui::Color& color = avatar->avatarColor(index);
        QVERIFY(!color.isNull());
        // For id 42 the expected colour is that of -42. With id 0 the negation changes nothing.
        // The colour values are compared, not the objects holding them.
        QCOMPARE(color->color, crv::gui::style.peerColor(-id, true, quint8(index))->color);
    }
}

void TestUserStatus::lastSeenText_data()
{
    QTest::addColumn<qint32>("seconds");
    QTest::addColumn<QString>("text");
    // Names each row after its number of seconds, so a failure shows the value that caused it.
    const auto row = [](qint32 s, const char* text) {
        QTest::addRow("%d", s) << s << QString::fromLatin1(text);
    };
    // The rows sit on both sides of each change of unit. Parts of a unit are cut off, not rounded:
    // 119 s is 1 minute, 7199 s is 1 hour and 172799 s is 1 day.
    row(1, "last seen just now");
    row(59, "last seen just now");
    row(60, "last seen 1 minute ago");
    row(119, "last seen 1 minute ago");
    row(120, "last seen 2 minutes ago");
    row(3599, "last seen 59 minutes ago");
    row(3600, "last seen 1 hour ago");
    row(7199, "last seen 1 hour ago");
    row(7200, "last seen 2 hours ago");
    row(86399, "last seen 23 hours ago");
    row(86400, "last seen 1 day ago");
    row(172799, "last seen 1 day ago");
    row(172800, "last seen 2 days ago");
    // 30 * 86400 = 2592000 still counts as days; the month text starts one second later.
    row(2592000, "last seen 30 days ago");
    row(2592001, "last seen over a month ago");
}

void TestUserStatus::lastSeenText()
{
    QFETCH(qint32, seconds);
    QFETCH(QString, text);
    QCOMPARE(RVUserStatus::lastSeenText(seconds), text);
}

void TestUserStatus::textAgainstServerTime_data()
{
    QTest::addColumn<qint32>("ago");
    QTest::addColumn<qint32>("state");
    QTest::addColumn<QString>("text");
    // A negative distance puts the time 600 s after the server's present, and a time not yet
    // reached reads as online.
    QTest::newRow("online for a while")
        << -600 << qint32(RVUserStatus::Online) << QStringLiteral("Online");
    // The 100 s above two hours leave room for a slow run. They also tell the clocks apart:
    // against the local clock the distance would be 7300 - 1000 = 6300 s, which reads "1 hour
    // ago".
    QTest::newRow("two hours ago")
        << 7300 << qint32(RVUserStatus::Offline) << QStringLiteral("last seen 2 hours ago");
    QTest::newRow("three days ago") << 3 * 86400 + 500 << qint32(RVUserStatus::Offline)
                                    << QStringLiteral("last seen 3 days ago");
}

void TestUserStatus::textAgainstServerTime()
{
    QFETCH(qint32, ago);
    QFETCH(qint32, state);
    QFETCH(QString, text);
    // Measured from the server's time, not the local one.
    const RVUserStatus status(appClock()->serverTime() - ago);
    QCOMPARE(status.state(), state);
    QCOMPARE(status.text(), text);

    // Time 0 stands for no known time. It has its own state and an empty text, and is not treated
    // as a moment in 1970.
    const RVUserStatus unknown(0);
    QCOMPARE(unknown.state(), qint32(RVUserStatus::Unknown));
    QVERIFY(unknown.text().isEmpty());
}

void TestUserStatus::onlineAtEqualTime()
{
    // Retried when the second changes between reading the clock and asking.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint32 serverTime = appClock()->serverTime();
        const RVUserStatus status(serverTime);
        const QString text = status.text();
        const qint32 state = status.state();
        // Text and state are judged only if the server's second was the same before and after they
        // were read. Otherwise the user may already count as offline and the attempt proves
        // nothing.
        if (appClock()->serverTime() != serverTime)
            continue;
        // The limit itself belongs to online: a time equal to the server's present has not passed
        // yet.
        QCOMPARE(text, QStringLiteral("Online"));
        QCOMPARE(state, qint32(RVUserStatus::Online));
        return;
    }
    QFAIL("the clock kept changing");
}

// A time from the server as far back as a 32-bit time reaches.
void TestUserStatus::farPast()
{
    // The distance does not fit in 32 bits: with a present of 1700000000 it is 1700000000 +
    // 2147483648 = 3847483648, above the limit of 2147483647. A wrapped result would be negative
    // and read as online.
    const RVUserStatus status(std::numeric_limits<qint32>::min());
    QCOMPARE(status.state(), qint32(RVUserStatus::Offline));
    QCOMPARE(status.text(), QStringLiteral("last seen over a month ago"));
}

void TestUserStatus::fromProtocolStatus()
{
    QCOMPARE(RVUserStatus(QSharedPointer<tl::TL_userStatusOnline>::create(1234)).time(), 1234);
    QCOMPARE(RVUserStatus(QSharedPointer<tl::TL_userStatusOffline>::create(5678)).time(), 5678);
    // Statuses that carry no time, and a null pointer, all come out as time 0, the unknown state
    // checked in textAgainstServerTime().
    QCOMPARE(RVUserStatus(QSharedPointer<tl::TL_userStatusRecently>::create()).time(), 0);
    QCOMPARE(RVUserStatus(QSharedPointer<tl::TL_userStatusLastMonth>::create()).time(), 0);
    QCOMPARE(RVUserStatus(QSharedPointer<tl::TLUserStatus>()).time(), 0);
}

void TestUserStatus::availabilityFromProtocol_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<qint32>("expiresAt");
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QString>("text");
    // Both 0 and INT_MAX mean that there is no end. The value received is still kept as it came,
    // which the test checks through expiresAt().
    QTest::newRow("available, no end (0)")
        << true << QString() << 0 << 0 << QStringLiteral("Available");
    QTest::newRow("available, no end (max)")
        << true << QString() << INT_MAX << 0 << QStringLiteral("Available");
    // An availability whose end has passed becomes type -1, which has a text but no protocol form.
    QTest::newRow("available, expired")
        << true << QString() << now() - 60 << -1 << QStringLiteral("Undefined");
    // The end is compared with the server's present, 1000 s ahead.
    QTest::newRow("available, ended on the server's clock")
        << true << QString() << now() + 500 << -1 << QStringLiteral("Undefined");
    // The backup marker is looked at before the end: this row ended 60 s ago and is still type 2,
    // not -1.
    QTest::newRow("backup") << true << QStringLiteral("availableAsBackup") << now() - 60 << 2
                            << QStringLiteral("Available as backup");
    // The marker must match in case as well. Any other spelling falls through to the ordinary
    // rules, here 0 for no end.
    QTest::newRow("backup, other case")
        << true << QStringLiteral("AvailableAsBackup") << 0 << 0 << QStringLiteral("Available");
    QTest::newRow("unavailable") << false << QStringLiteral("availableAsBackup") << 0 << 3
                                 << QStringLiteral("Unavailable");
}

void TestUserStatus::availabilityFromProtocol()
{
    QFETCH(bool, available);
    QFETCH(QString, metadata);
    QFETCH(qint32, expiresAt);
    QFETCH(qint32, type);
    QFETCH(QString, text);
    // The byte array from toUtf8() is a temporary that lives until the end of this declaration,
    // long enough for status() to read the pointer.
    const RVBusinessExtendedAvailability availability(
        status(available, metadata.toUtf8().constData(), expiresAt));
    QCOMPARE(availability.type(), type);
    QCOMPARE(availability.expiresAt(), expiresAt);
    QCOMPARE(availability.text(), text);
    QCOMPARE(availability.toTL().isNull(), type == -1);
}

void TestUserStatus::availabilityToProtocol_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("metadata");
    QTest::newRow("available") << 0 << true << QString();
    QTest::newRow("until") << 1 << true << QString();
    QTest::newRow("backup") << 2 << true << QStringLiteral("availableAsBackup");
    QTest::newRow("unavailable") << 3 << false << QString();
}

void TestUserStatus::availabilityToProtocol()
{
    QFETCH(qint32, type);
    QFETCH(bool, available);
    QFETCH(QString, metadata);
    // Made from a type alone, the availability has no end, so INT_MAX is both reported and sent,
    // even for type 1.
    const RVBusinessExtendedAvailability availability(type);
    QCOMPARE(availability.expiresAt(), INT_MAX);
    const QSharedPointer<av::TLAvailabilityStatus> tl = availability.toTL();
    QVERIFY(tl);
    av::TL_availabilityStatus* sent = tl->asAvailabilityStatus();
    QVERIFY(sent);
    QCOMPARE(sent->expiresAt.value, INT_MAX);
    // The two casts are checked as a pair: the one that fits gives a pointer and the other gives
    // null.
    QCOMPARE(sent->type->asAvailabilityStatusTypeAvailable() != nullptr, available);
    QCOMPARE(sent->type->asAvailabilityStatusTypeUnavailable() != nullptr, !available);
    QCOMPARE(crv::base::fromTLstring(sent->type->customMetadata), metadata);

    // The types run from 0 to 3. The values just outside that range give no protocol object
    // instead of a default one.
    QVERIFY(RVBusinessExtendedAvailability(-1).toTL().isNull());
    QVERIFY(RVBusinessExtendedAvailability(4).toTL().isNull());
}

void TestUserStatus::availableUntilText()
{
    // One hour from the local present is still 3600 - 1000 = 2600 s ahead for the server, so the
    // end has not passed on either clock.
    const QDateTime until = QDateTime::currentDateTime().addSecs(3600);
    const RVBusinessExtendedAvailability availability(
        status(true, "", qint32(until.toSecsSinceEpoch())));
    QCOMPARE(availability.type(), 1);
    QCOMPARE(availability.text(),
             QStringLiteral("Available till ") + until.toString(QStringLiteral("h:mm dd.MM.yyyy")));
    QCOMPARE(availability.toTL()->asAvailabilityStatus()->expiresAt.value,
             qint32(until.toSecsSinceEpoch()));
}

void TestUserStatus::expiresAtInUtc()
{
    RVBusinessExtendedAvailability availability(1);
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The same instant written two hours east of UTC. Storing its wall-clock reading would give
    // 1700007200 instead of 1700000000.
    availability.setExpiresAt(time.toOffsetFromUtc(7200));
    QCOMPARE(availability.expiresAt(), 1700000000);
    QCOMPARE(availability.localExpiresAt(), time.toLocalTime());
    // Comparing two QDateTime values compares instants whatever their time zone, so the local form
    // needs a check of its own.
    QCOMPARE(availability.localExpiresAt().timeSpec(), Qt::LocalTime);
}

QTEST_MAIN(TestUserStatus)
#include "tst_userstatus.moc"
