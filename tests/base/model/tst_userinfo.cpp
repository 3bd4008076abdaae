// A person's profile details and a bot's information, to and from the
// protocol, and time intervals built from the protocol.

#include "base/model/tltext.h"
#include "base/model/userinfo.h"
#include "tl/core/tlstream.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/users.h"

#include <QMetaType>
#include <QTest>

using crv::base::fromTLstring;
using crv::base::RVBotInfo;
using crv::base::RVTimeInterval;
using crv::base::RVUserInfo;

namespace {

// Every text is different and none is empty, so two swapped or dropped fields cannot go unnoticed.
// The "Å" takes more than one byte in UTF-8, which also tests the text conversion.
RVUserInfo sample()
{
    return RVUserInfo(QStringLiteral("Ånna"), QStringLiteral("Lee"), RVUserInfo::Female,
                      QDate(1990, 3, 14), QStringLiteral("France"), QStringLiteral("Acme"),
                      QStringLiteral("Chief"), QStringLiteral("anna@example.org"),
                      QStringLiteral("About me"));
}

// What the server sends back for what the client sent: the input object's
// fields read as a user info's, in wire order.
tl::TL_userInfo echoed(const tl::TL_inputUserInfo& input)
{
    // The fields are read back purely by position. Both types must therefore keep the same fields
    // in the same order; one added to only one of them would shift everything after it.
    tl::core::TLstream stream;
    input.writeFields(stream);
    tl::TL_userInfo back;
    back.readFields(stream);
    return back;
}

// The description is derived from the about text, so "helper" gives "desc of helper". A test can
// then tell the two fields apart with a single argument.
QSharedPointer<tl::bot::TL_botInfo> botInfo(const QString& about,
                                            const QList<QPair<QString, QString>>& commands)
{
    auto info = QSharedPointer<tl::bot::TL_botInfo>::create();
    info->about = about;
    info->description = QStringLiteral("desc of ") + about;
    for (const auto& command : commands)
        info->supportedCommands.append(
            QSharedPointer<tl::bot::TL_command>::create(command.first, command.second));
    return info;
}

}  // namespace

class TestUserInfo : public QObject {
    Q_OBJECT

private slots:
    void roundTripThroughTheProtocol();
    void withoutBirthday();
    void gender_data();
    void gender();
    void equalityIsExact();
    void genderMetaType();
    void botInfoFromProtocol();
    void botUpdateKeepsStarted();
    void extendedInfoKinds();
    void intervalFromProtocol_data();
    void intervalFromProtocol();
};

void TestUserInfo::roundTripThroughTheProtocol()
{
    const RVUserInfo info = sample();
    const QSharedPointer<tl::TL_inputUserInfo> input = info.toInputUserInfo();
    QCOMPARE(fromTLstring(input->realFirstName), QStringLiteral("Ånna"));
    QCOMPARE(fromTLstring(input->email), QStringLiteral("anna@example.org"));
    QCOMPARE(fromTLstring(input->title), QStringLiteral("Chief"));
    QCOMPARE(fromTLstring(input->organization), QStringLiteral("Acme"));
    QVERIFY(input->gender->asGenderFemale());
    // The birthday travels as the first second of that day in local time, so reading it back must
    // use the same zone. At UTC+2, 14 March 1990 starts at 22:00 UTC on the 13th, and a reader
    // using UTC would get the wrong day.
    QCOMPARE(qint64(input->birthday->asDateTime()->timestamp_.value),
             QDate(1990, 3, 14).startOfDay().toSecsSinceEpoch());

    const RVUserInfo back(echoed(*input));
    // The comparison covers the whole record, and the single checks after it guard against an
    // operator== that skips a field.
    QVERIFY(back == info);
    QCOMPARE(back.birthday(), QDate(1990, 3, 14));
    QCOMPARE(back.about(), QStringLiteral("About me"));
    QCOMPARE(back.country(), QStringLiteral("France"));
    QCOMPARE(back.realLastName(), QStringLiteral("Lee"));
}

// An absent birthday is an invalid QDate in the model and dateTimeEmpty on the wire, in both
// directions. It must not turn into a timestamp, which the other side would read as a real date.
void TestUserInfo::withoutBirthday()
{
    tl::TL_userInfo tl(QStringLiteral("A"), QStringLiteral("B"),
                       QSharedPointer<tl::TL_genderMale>::create(),
                       QSharedPointer<tl::TL_dateTimeEmpty>::create(), QString(), QString(),
                       QString(), QString(), QString());
    const RVUserInfo info(tl);
    QVERIFY(!info.birthday().isValid());
    QCOMPARE(info.gender(), RVUserInfo::Male);
    QVERIFY(info.toInputUserInfo()->birthday->asDateTimeEmpty());
}

void TestUserInfo::gender_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("sent");
    QTest::newRow("not specified") << 0 << tl::TL_genderNotSpecified::kTypeId;
    QTest::newRow("male") << 1 << tl::TL_genderMale::kTypeId;
    QTest::newRow("female") << 2 << tl::TL_genderFemale::kTypeId;
    // Codes outside 0 to 2 are sent as "not specified" instead of being passed on or left null.
    QTest::newRow("out of range") << 3 << tl::TL_genderNotSpecified::kTypeId;
    QTest::newRow("negative") << -1 << tl::TL_genderNotSpecified::kTypeId;
}

void TestUserInfo::gender()
{
    QFETCH(int, code);
    QFETCH(quint32, sent);
    RVUserInfo info = sample();
    info.setGender(RVUserInfo::Gender(code));
    const QSharedPointer<tl::TL_inputUserInfo> input = info.toInputUserInfo();
    QCOMPARE(input->gender->typeId(), sent);
    const RVUserInfo back(echoed(*input));
    // The expected value after the round trip: 2 stays 2, while 3 and -1 come back as 0.
    QCOMPARE(qint32(back.gender()), code >= 0 && code <= 2 ? code : 0);
}

// Neither letter case nor trailing spaces are ignored, so a small correction to a profile still
// counts as a change. The record is reset to the sample before each edit, so each inequality is
// caused by one field alone.
void TestUserInfo::equalityIsExact()
{
    RVUserInfo other = sample();
    QVERIFY(other == sample());
    other.setEmail(QStringLiteral("Anna@example.org"));
    QVERIFY(other != sample());
    other = sample();
    other.setBirthday(QDate());
    QVERIFY(other != sample());
    other = sample();
    other.setAbout(QStringLiteral("About me "));
    QVERIFY(other != sample());
}

void TestUserInfo::genderMetaType()
{
    // The name leaves out the outer crv namespace, so it is found only if the type has been
    // registered under exactly this spelling. Without that, fromName returns an invalid type.
    const QMetaType type = QMetaType::fromName("base::RVUserInfo::Gender");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<RVUserInfo::Gender>());
}

void TestUserInfo::botInfoFromProtocol()
{
    const auto info =
        botInfo(QStringLiteral("helper"), {{QStringLiteral("/start"), QStringLiteral("begin")},
                                           {QStringLiteral("/help"), QStringLiteral("explain")}});
    const RVBotInfo bot(*info);
    QCOMPARE(bot.about(), QStringLiteral("helper"));
    QCOMPARE(bot.description(), QStringLiteral("desc of helper"));
    QCOMPARE(bot.commands().size(), 2);
    QCOMPARE(bot.commands().at(1), qMakePair(QStringLiteral("/help"), QStringLiteral("explain")));
    // Without a state argument the bot counts as not started, the same as with an explicit stopped
    // state below.
    QVERIFY(!bot.isStarted());

    QVERIFY(RVBotInfo(*info, QSharedPointer<tl::bot::TL_botStateStarted>::create()).isStarted());
    QVERIFY(!RVBotInfo(*info, QSharedPointer<tl::bot::TL_botStateStopped>::create()).isStarted());
}

// The new information replaces the about text and the command list; "/a" is gone, not merged with
// "/b". It carries no bot state, so the started flag must survive the update.
void TestUserInfo::botUpdateKeepsStarted()
{
    RVBotInfo bot(*botInfo(QStringLiteral("old"), {{QStringLiteral("/a"), QStringLiteral("1")}}),
                  QSharedPointer<tl::bot::TL_botStateStarted>::create());
    bot.update(*botInfo(QStringLiteral("new"), {{QStringLiteral("/b"), QStringLiteral("2")}}));
    QVERIFY(bot.isStarted());
    QCOMPARE(bot.about(), QStringLiteral("new"));
    QCOMPARE(bot.commands(),
             (QList<RVBotInfo::Command>{{QStringLiteral("/b"), QStringLiteral("2")}}));
}

// Through a base pointer, each kind answers only to its own conversion and gives null for the
// other, so callers can test the result instead of casting.
void TestUserInfo::extendedInfoKinds()
{
    RVUserInfo person = sample();
    RVBotInfo bot(*botInfo(QStringLiteral("x"), {}));
    crv::base::RVUserExtendedInfo* asPerson = &person;
    crv::base::RVUserExtendedInfo* asBot = &bot;
    QVERIFY(asPerson->isUserInfo() && !asPerson->isBotInfo());
    QCOMPARE(asPerson->toUserInfo(), &person);
    QVERIFY(asPerson->toBotInfo() == nullptr);
    QVERIFY(asBot->isBotInfo() && !asBot->isUserInfo());
    QCOMPARE(asBot->toBotInfo(), &bot);
    // The cast to const picks the const overload, which the calls above do not reach.
    QCOMPARE(static_cast<const crv::base::RVUserExtendedInfo*>(asBot)->toBotInfo(), &bot);
    QVERIFY(asBot->toUserInfo() == nullptr);
}

void TestUserInfo::intervalFromProtocol_data()
{
    QTest::addColumn<int>("fromHours");
    QTest::addColumn<int>("toHours");
    QTest::addColumn<bool>("valid");
    QTest::newRow("day") << 8 << 17 << true;
    QTest::newRow("midnight") << 0 << 23 << true;
    // The two bad rows break different ends, the start with 25 and the end with -1, because one
    // bad end is enough to make the interval invalid.
    QTest::newRow("25 hours") << 25 << 10 << false;
    QTest::newRow("negative") << 8 << -1 << false;
}

void TestUserInfo::intervalFromProtocol()
{
    QFETCH(int, fromHours);
    QFETCH(int, toHours);
    QFETCH(bool, valid);
    const tl::TL_timeInterval tl(QSharedPointer<tl::TL_time>::create(fromHours, 15, 30),
                                 QSharedPointer<tl::TL_time>::create(toHours, 45, 0));
    const RVTimeInterval interval(tl);
    QCOMPARE(interval.isValid(), valid);
    // An invalid interval has no times worth comparing, so the bad rows end here. For the "day"
    // row the rest expects 08:15:30 to 17:45:00, first as QTime and then as protocol numbers
    // again.
    if (!valid)
        return;
    QCOMPARE(interval.from(), QTime(fromHours, 15, 30));
    QCOMPARE(interval.to(), QTime(toHours, 45, 0));
    const QSharedPointer<tl::TL_timeInterval> sent = interval.toTL();
    QCOMPARE(sent->from->asTime()->hours.value, fromHours);
    QCOMPARE(sent->from->asTime()->minutes.value, 15);
    QCOMPARE(sent->from->asTime()->seconds.value, 30);
    QCOMPARE(sent->to->asTime()->hours.value, toHours);
    QCOMPARE(sent->to->asTime()->minutes.value, 45);
}

QTEST_MAIN(TestUserInfo)
#include "tst_userinfo.moc"
