// The user profile, extended profile and availability requests on loopback:
// the words the server receives, what the answers do to the model's users,
// what the member, the profile subscriber and the caller hear, and in which
// order; errors, users gone before the answer and cancelled handles.

#include "profilerig.h"

#include "base/model/businessextendedprofile.h"
#include "base/model/userinfo.h"
#include "base/model/userstatustext.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/users/availability/availability.h"
#include "tl/schema/users/users.h"

#include <QDateTime>
#include <QTest>

#include <functional>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::kWait;
using crv::base::ApiWrapper;
using crv::base::RVBusinessExtendedAvailability;
using crv::base::RVUserInfo;
using profiletest::Call;
using profiletest::inputPerson;
using profiletest::kInputUserSelf;
using profiletest::notFound;
using profiletest::ProfileRig;
using profiletest::text;
using profiletest::wordBytes;
using profiletest::words;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLint;
using tl::core::TLstring;

Q_DECLARE_METATYPE(testserver::RequestRule)

namespace av = tl::users::availability;

namespace {

// The refusal that the two reading requests treat differently: failures() expects the extended
// profile request to write no log line for it, while the availability request logs it like other
// errors.
QByteArray noExtendedProfile()
{
    return bytesOf(tl::TL_errorNotFoundSsoId(TLint(5)));
}

// The text goes into the answer as it stands and is not checked, so a row can also send broken
// JSON such as the cut-off {"data": text.
QByteArray extendedProfileAnswer(const QString& json)
{
    return bytesOf(tl::business::TL_extendedUserProfile(TLstring(json)));
}

// The name is pasted in without JSON escaping, so it must hold no quotes or backslashes. "Ann"
// gives a profile whose full name is just "Ann", because no other name part is present.
QString doctorJson(const QString& firstName)
{
    return QStringLiteral("{\"data\":{\"doctor\":{\"user\":{\"firstName\":\"%1\"}}}}")
        .arg(firstName);
}

// The flag picks the status type and the metadata goes into either type. With 2000000000 as the
// end, (true, "availableAsBackup") is read back as kind 2 and (false, "") as kind 3.
QByteArray statusAnswer(bool available, const QString& metadata, qint32 expiresAt)
{
    QSharedPointer<av::TLAvailabilityStatusType> type;
    if (available)
        type = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(TLstring(metadata));
    else
        type = QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(TLstring(metadata));
    return bytesOf(av::TL_availabilityStatus(type, TLint(expiresAt)));
}

// Any id other than the own user's and the bot's yields a person record with the usual hash. That
// lets an answer name a user the model does not hold, such as 999.
QSharedPointer<tl::TLUser> recordOf(qint32 id)
{
    if (id == profiletest::kSelfId)
        return profiletest::selfRecord();
    if (id == profiletest::kBotId)
        return profiletest::botRecord();
    return profiletest::personRecord(id, profiletest::kPersonHash);
}

// The user named here is independent of the user asked for, which lets a test send an answer about
// somebody else. With emptyInfo set, the record comes with no personal details at all.
QByteArray fullUserAnswer(qint32 namedId, bool emptyInfo)
{
    QSharedPointer<tl::TLUserInfo> info;
    if (emptyInfo) {
        info = QSharedPointer<tl::TL_userInfoEmpty>::create();
    } else {
        // "Real" is the value extendedInfoState() prints once this information has reached a user,
        // so it must differ from the "Old" that tests put in beforehand.
        info = QSharedPointer<tl::TL_userInfo>::create(
            TLstring(QStringLiteral("Real")), TLstring(QStringLiteral("Name")),
            QSharedPointer<tl::TL_genderFemale>::create(),
            QSharedPointer<tl::TL_dateTimeEmpty>::create(), TLstring(QStringLiteral("NZ")),
            TLstring(QStringLiteral("r@n.test")), TLstring(QStringLiteral("about")),
            TLstring(QStringLiteral("title")), TLstring(QStringLiteral("org")));
    }
    return bytesOf(tl::TL_userFull(recordOf(namedId), info));
}

// Only the name, gender and birthday vary. The other literals are repeated in inputInfoWords(), so
// a change here needs the same change there.
RVUserInfo infoOf(const QString& firstName, RVUserInfo::Gender gender, const QDate& birthday)
{
    return RVUserInfo(firstName, QStringLiteral("Lee"), gender, birthday, QStringLiteral("DE"),
                      QStringLiteral("Acme"), QStringLiteral("CTO"), QStringLiteral("a@l.test"),
                      QStringLiteral("hi"));
}

// The input user information as the server reads it.
QByteArray inputInfoWords(const char* firstName, quint32 gender, const QByteArray& birthday)
{
    // The order on the wire is not the order of the RVUserInfo constructor: after the country come
    // e-mail, about text, title and organisation, while the constructor takes organisation, title,
    // e-mail and about text.
    return wordBytes({0xc5e38b26, 0x04547696}) + text(firstName) + text("Lee") +
           wordBytes({gender}) + birthday + text("DE") + text("a@l.test") + text("hi") +
           text("CTO") + text("Acme");
}

QByteArray dateTimeOf(const QDate& day)
{
    // Midnight is taken in local time, so the expected words follow the time zone of the machine
    // running the test. In UTC, 17 May 1990 is 642902400 seconds: that is the low word, sent
    // first, and the high word is 0.
    const quint64 seconds = quint64(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    return wordBytes({0xa73f9ba1, quint32(seconds), quint32(seconds >> 32)});
}

// The expected request for a new status. The end time is a signed 32-bit number of seconds,
// reinterpreted as unsigned only to fit the word list.
QByteArray setStatusWords(quint32 type, const char* metadata, qint32 expiresAt)
{
    return wordBytes({0x3eb0a1c0, 0xc9dde0c5, type}) + text(metadata) +
           wordBytes({quint32(expiresAt)});
}

RVBusinessExtendedAvailability availabilityOf(qint32 kind, const QDateTime& expiresAt)
{
    RVBusinessExtendedAvailability value(kind);
    value.setExpiresAt(expiresAt);
    return value;
}

// "<id>:<info>" for the three users: the real first name of a user info,
// "bot" for bot information, "-" for none.
QString extendedInfoState(const ProfileRig& rig)
{
    // The users are dereferenced unchecked, so all three must be in the model when this runs. It
    // cannot be used after the model has been cleared.
    QStringList out;
    for (qint32 id : {profiletest::kSelfId, profiletest::kPersonId, profiletest::kBotId}) {
        crv::base::RVUser* user = rig.user(id);
        QString state = QStringLiteral("-");
        // User information is looked at first, so a user with both kinds shows the real first
        // name. With "Old" set on the person, an otherwise untouched model reads "100:- 201:Old
        // 202:bot".
        if (user->userInfo())
            state = user->userInfo()->realFirstName();
        else if (user->botInfo())
            state = QStringLiteral("bot");
        out.append(QStringLiteral("%1:%2").arg(id).arg(state));
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

// Data slots describe a request, the scripted answer and the expected outcome; the matching test
// slot replays one row against the loopback server. Most tests set the server's rule first, make
// the call, wait for the rig to settle and only then compare, since answers arrive asynchronously.
class TestUserProfileRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase() { rig_.endCase(); }
    // QtTest runs init() and cleanup() around each data row, not once per test function, so a row
    // cannot count on what the row before it did.
    void init() { rig_.begin(); }
    void cleanup() { rig_.end(); }

    void requestWords_data();
    void requestWords();
    void fullUserInfo_data();
    void fullUserInfo();
    void extendedProfile_data();
    void extendedProfile();
    void extendedAvailability_data();
    void extendedAvailability();
    void failures_data();
    void failures();
    void answerForUserGoneIsDropped_data();
    void answerForUserGoneIsDropped();
    void cancelledHandleRunsNothing_data();
    void cancelledHandleRunsNothing();
    void setAvailabilityLeavesModel();
    void unknownAvailabilityKindSendsNothing_data();
    void unknownAvailabilityKindSendsNothing();

private:
    ProfileRig rig_;
};

// Each row pairs a wrapper call with the exact bytes the server must receive, so a change in field
// order, a type word or the handling of a missing value shows up as a byte difference.
void TestUserProfileRequests::requestWords_data()
{
    // QtTest runs a data function before init(), so rows must not look up users here. Each call is
    // a function that receives the rig and finds self() or person() when the row is run.
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    const QByteArray none;
    const QByteArray profile = extendedProfileAnswer(doctorJson("Ann"));
    const QByteArray status = statusAnswer(true, QString(), 0);
    const QDate birthday(1990, 5, 17);
    // The expected words further down repeat 1800000000 as a plain number, so both places must
    // change together. The value has to stay below 2147483648 to fit the signed field.
    const QDateTime expiry = QDateTime::fromSecsSinceEpoch(1800000000);

    // The own user is sent as a single word that carries no id, while another user takes the words
    // built by inputPerson().
    QTest::newRow("full user info, own user")
        << Call([](ProfileRig* r) { r->wrapper()->requestFullUserInfo(r->self()); })
        << tl::users::TLPGetFullUser::kTypeId << wordBytes({0x6d5a2db0, kInputUserSelf})
        << fullUserAnswer(profiletest::kSelfId, true);
    QTest::newRow("full user info, another user")
        << Call([](ProfileRig* r) { r->wrapper()->requestFullUserInfo(r->person()); })
        << tl::users::TLPGetFullUser::kTypeId << wordBytes({0x6d5a2db0}) + inputPerson()
        << fullUserAnswer(profiletest::kPersonId, true);

    // The birthday is captured by value, because the call runs long after this function has
    // returned.
    QTest::newRow("edit profile, male with birthday")
        << Call([=](ProfileRig* r) {
               r->wrapper()->editUserProfile(infoOf("Ann", RVUserInfo::Male, birthday));
           })
        << tl::users::TLPEditUserInfo::kTypeId
        << inputInfoWords("Ann", 0xb642675c, dateTimeOf(birthday)) << none;
    // An invalid QDate stands for no birthday and goes out as one word, in place of the three
    // words dateTimeOf() builds for a real date.
    QTest::newRow("edit profile, female without birthday")
        << Call([](ProfileRig* r) {
               r->wrapper()->editUserProfile(infoOf("Eva", RVUserInfo::Female, QDate()));
           })
        << tl::users::TLPEditUserInfo::kTypeId
        << inputInfoWords("Eva", 0xdb0565e3, wordBytes({0x975a320d})) << none;
    QTest::newRow("edit profile, unspecified gender")
        << Call([](ProfileRig* r) {
               r->wrapper()->editUserProfile(infoOf("Kim", RVUserInfo::NotSpecified, QDate()));
           })
        << tl::users::TLPEditUserInfo::kTypeId
        << inputInfoWords("Kim", 0x6166753a, wordBytes({0x975a320d})) << none;
    // A gender outside the enumeration, here 7, must be sent with the same word as an unspecified
    // one rather than stop the request.
    QTest::newRow("edit profile, unknown gender")
        << Call([](ProfileRig* r) {
               r->wrapper()->editUserProfile(infoOf("Kim", RVUserInfo::Gender(7), QDate()));
           })
        << tl::users::TLPEditUserInfo::kTypeId
        << inputInfoWords("Kim", 0x6166753a, wordBytes({0x975a320d})) << none;

    QTest::newRow("extended profile, own user")
        << Call([](ProfileRig* r) { r->wrapper()->requestExtendedUserProfile(r->self(), {}); })
        << tl::business::TLPGetExtendedUserProfile::kTypeId
        << wordBytes({0x71c49af8, kInputUserSelf}) << profile;
    QTest::newRow("extended profile, another user")
        << Call([](ProfileRig* r) { r->wrapper()->requestExtendedUserProfile(r->person(), {}); })
        << tl::business::TLPGetExtendedUserProfile::kTypeId
        << wordBytes({0x71c49af8}) + inputPerson() << profile;

    // This method takes the bare user id and not the input-user form of the profile requests. The
    // own user is therefore sent as its id too, without the special self word.
    QTest::newRow("availability of a user")
        << Call(
               [](ProfileRig* r) { r->wrapper()->requestExtendedUserAvailablity(r->person(), {}); })
        << av::TLPGetAvailabilityStatus::kTypeId
        << wordBytes({0x7148749b, quint32(profiletest::kPersonId)}) << status;
    QTest::newRow("availability of the own user")
        << Call([](ProfileRig* r) { r->wrapper()->requestExtendedUserAvailablity(r->self(), {}); })
        << av::TLPGetAvailabilityStatus::kTypeId
        << wordBytes({0x7148749b, quint32(profiletest::kSelfId)}) << status;

    // Kinds 0, 1 and 2 share one type word and only the metadata sets the backup kind apart. Kinds
    // 0 and 1 with the same end time give identical requests: the kind itself is never sent as a
    // number.
    const struct {
        const char* name;
        qint32 kind;
        quint32 type;
        const char* metadata;
    } kinds[] = {
        {"set available", 0, 0x9a39ae5c, ""},
        {"set available until", 1, 0x9a39ae5c, ""},
        {"set available as backup", 2, 0x9a39ae5c, "availableAsBackup"},
        {"set unavailable", 3, 0x123471df, ""},
    };
    for (const auto& kind : kinds) {
        const RVBusinessExtendedAvailability value = availabilityOf(kind.kind, expiry);
        // The value is captured by copy, since the loop variable is gone by the time the row runs.
        // The expected words are built at once, so they can use the table directly.
        QTest::newRow(kind.name) << Call([value](ProfileRig* r) {
            // A failing QVERIFY returns only from this lambda. QtTest still marks the row as
            // failed, but the caller goes on with its own checks.
            QVERIFY(!r->wrapper()->setExtendedUserAvailablity(value).isNull());
        }) << av::TLPSetAvailabilityStatus::kTypeId
                                 << setStatusWords(kind.type, kind.metadata, 1800000000) << none;
    }
    // No end time is set here, so the row pins the default: a fresh value must go out with kNoEnd
    // and not with 0.
    QTest::newRow("set available without end")
        << Call([](ProfileRig* r) {
               r->wrapper()->setExtendedUserAvailablity(RVBusinessExtendedAvailability(0));
           })
        << av::TLPSetAvailabilityStatus::kTypeId
        << setStatusWords(0x9a39ae5c, "", RVBusinessExtendedAvailability::kNoEnd) << none;
}

// Every request goes within the organisation, with the words given; an
// answered request writes no line.
void TestUserProfileRequests::requestWords()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    rig_.checkRequestWords(call, method, request, answer);
}

void TestUserProfileRequests::fullUserInfo_data()
{
    // "asked" is the user the request is made for and "named" the user the answer describes.
    // Keeping them apart shows which of the two the wrapper updates.
    QTest::addColumn<qint32>("asked");
    QTest::addColumn<qint32>("named");
    QTest::addColumn<bool>("emptyInfo");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("heard");

    using namespace profiletest;
    // Every row starts from "100:- 201:Old 202:bot", so whatever differs from that in the state
    // column is the work of the answer.
    QTest::newRow("own user filled") << kSelfId << kSelfId << false << "100:Real 201:Old 202:bot"
                                     << QStringList{"peer 100 4807ff"};
    // The answer goes by the user it names: the request was for 201, yet 100 gets the new
    // information and the change report, and 201 keeps "Old".
    QTest::newRow("answer names another user")
        << kPersonId << kSelfId << false << "100:Real 201:Old 202:bot"
        << QStringList{"peer 100 4807ff"};
    QTest::newRow("person filled anew")
        << kPersonId << kPersonId << false << "100:- 201:Real 202:bot"
        << QStringList{"peer 201 4807ff"};
    QTest::newRow("empty info drops a person's info")
        << kPersonId << kPersonId << true << "100:- 201:- 202:bot"
        << QStringList{"peer 201 4807ff"};
    // Empty information clears what a person had but leaves bot information alone. The change is
    // reported in both cases.
    QTest::newRow("empty info keeps a bot's info")
        << kBotId << kBotId << true << "100:- 201:Old 202:bot" << QStringList{"peer 202 4807ff"};
    // An answer about an unknown user is dropped whole: no user is added or changed, nobody is
    // told, and no log line is written.
    QTest::newRow("named user not in the model")
        << kPersonId << qint32(999) << false << "100:- 201:Old 202:bot" << QStringList();
}

void TestUserProfileRequests::fullUserInfo()
{
    QFETCH(qint32, asked);
    QFETCH(qint32, named);
    QFETCH(bool, emptyInfo);
    QFETCH(QString, state);
    QFETCH(QStringList, heard);

    // The person needs earlier information, or the rows could not tell information that was
    // dropped or kept from information that was never there.
    rig_.person()->setUserInfo(infoOf("Old", RVUserInfo::Male, QDate()));
    rig_.server().setRule(tl::users::TLPGetFullUser::kTypeId,
                          RequestRule(Reply::Answer, fullUserAnswer(named, emptyInfo)));
    LogRecorder log;
    rig_.wrapper()->requestFullUserInfo(rig_.user(asked));
    // The answer comes through the event loop, so the model and the heard list mean something only
    // once the rig has settled.
    QVERIFY(rig_.settle());
    QCOMPARE(extendedInfoState(rig_), state);
    QCOMPARE(rig_.heard, heard);
    QCOMPARE(apiLines(log), QStringList());
}

// The heard column fixes an order: the subscriber learns of the change first, then the caller,
// then the members. A completion can thus already read the new profile from the model.
void TestUserProfileRequests::extendedProfile_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("withCompletion");
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("stored, then completion, then the report")
        << extendedProfileAnswer(doctorJson("Ann")) << true << "Ann"
        << QStringList{"profile changed", "done true", "peer 201 80000"};
    QTest::newRow("empty completion") << extendedProfileAnswer(doctorJson("Ann")) << false << "Ann"
                                      << QStringList{"profile changed", "peer 201 80000"};
    // An unreadable text still counts as an answered request. The completion gets true and the
    // member hears of it, although the person ends up without a profile.
    QTest::newRow("text that does not parse leaves no profile")
        << extendedProfileAnswer(QStringLiteral("{\"data\":")) << true << QString()
        << QStringList{"profile changed", "done true", "peer 201 80000"};
}

void TestUserProfileRequests::extendedProfile()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, withCompletion);
    QFETCH(QString, fullName);
    QFETCH(QStringList, heard);

    // The watcher writes into the same list as the completion and the member, which is what makes
    // the order between the three checkable by one comparison.
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(rig_.person());
    rig_.server().setRule(tl::business::TLPGetExtendedUserProfile::kTypeId,
                          RequestRule(Reply::Answer, answer));
    LogRecorder log;
    // An empty completion is allowed and must simply be skipped: the "done" entry is missing,
    // while the handle and both other notices stay as they are.
    const crv::AbstractAsyncOp handle = rig_.wrapper()->requestExtendedUserProfile(
        rig_.person(), withCompletion ? rig_.completion() : ApiWrapper::Completion());
    QVERIFY(!handle.isNull());
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, heard);
    const auto profile = rig_.person()->extendedProfile();
    // A missing profile is read as a null string, which is what the row with broken text expects.
    QCOMPARE(profile ? profile->fullName() : QString(), fullName);
    QCOMPARE(apiLines(log), QStringList());
}

void TestUserProfileRequests::extendedAvailability_data()
{
    QTest::addColumn<bool>("profileLoaded");
    QTest::addColumn<QByteArray>("answer");
    // The kind expected in the model afterwards, or -2 when the person has no extended profile to
    // hold one.
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QStringList>("heard");

    const QStringList stored{"profile changed", "done true", "peer 201 80000"};
    QTest::newRow("unavailable") << true << statusAnswer(false, QString(), 2000000000) << 3
                                 << stored;
    // This answer has the same status type as the next row. The metadata text alone turns it into
    // kind 2.
    QTest::newRow("available as backup")
        << true << statusAnswer(true, QStringLiteral("availableAsBackup"), 2000000000) << 2
        << stored;
    QTest::newRow("available without end")
        << true << statusAnswer(true, QString(), RVBusinessExtendedAvailability::kNoEnd) << 0
        << stored;
    // Nothing to keep it in: the model stays, the caller and members still hear.
    QTest::newRow("no extended profile loaded")
        << false << statusAnswer(false, QString(), 2000000000) << -2
        << QStringList{"done true", "peer 201 80000"};
}

void TestUserProfileRequests::extendedAvailability()
{
    QFETCH(bool, profileLoaded);
    QFETCH(QByteArray, answer);
    QFETCH(qint32, kind);
    QFETCH(QStringList, heard);

    // The profile is put in before the watcher exists, so that "profile changed" in the list can
    // come only from the availability answer.
    if (profileLoaded)
        rig_.person()->setExtendedProfile(doctorJson("Ann"));
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(rig_.person());
    rig_.server().setRule(av::TLPGetAvailabilityStatus::kTypeId,
                          RequestRule(Reply::Answer, answer));
    rig_.wrapper()->requestExtendedUserAvailablity(rig_.person(), rig_.completion());
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, heard);
    const auto profile = rig_.person()->extendedProfile();
    // -2 is this test's own mark for a missing profile. It keeps that case apart from the kinds 0,
    // 2 and 3 that the other rows expect.
    QCOMPARE(profile ? profile->availability().type() : -2, kind);
}

// The heard column mixes log lines and completion entries. Requests without a completion leave
// just their log line, and those with one add "done false" after it.
void TestUserProfileRequests::failures_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QStringList>("heard");

    // Both texts are patterns: arg() puts in the name of the request's type, giving for example
    // "ERROR TLPEditUserInfo Error::NotFound".
    const QString other = QStringLiteral("ERROR %1 Error::NotFound");
    const QString noProfile = QStringLiteral("ERROR %1 Error::NotFoundSsoId");
    const auto fullInfo = [](ProfileRig* r) { r->wrapper()->requestFullUserInfo(r->person()); };
    const auto edit = [](ProfileRig* r) {
        r->wrapper()->editUserProfile(infoOf("Ann", RVUserInfo::Male, QDate()));
    };
    const auto extended = [](ProfileRig* r) {
        r->wrapper()->requestExtendedUserProfile(r->person(), r->completion());
    };
    const auto availability = [](ProfileRig* r) {
        r->wrapper()->requestExtendedUserAvailablity(r->person(), r->completion());
    };
    const auto set = [](ProfileRig* r) {
        r->wrapper()->setExtendedUserAvailablity(RVBusinessExtendedAvailability(3));
    };

    QTest::newRow("full user info") << Call(fullInfo) << tl::users::TLPGetFullUser::kTypeId
                                    << notFound() << QStringList{other.arg("TLPGetFullUser")};
    QTest::newRow("edit profile") << Call(edit) << tl::users::TLPEditUserInfo::kTypeId << notFound()
                                  << QStringList{other.arg("TLPEditUserInfo")};
    // The one error that is not logged. A person without an extended profile is an ordinary
    // outcome here, so the caller gets false and the log stays empty.
    QTest::newRow("extended profile, no profile kept")
        << Call(extended) << tl::business::TLPGetExtendedUserProfile::kTypeId << noExtendedProfile()
        << QStringList{"done false"};
    QTest::newRow("extended profile, other code")
        << Call(extended) << tl::business::TLPGetExtendedUserProfile::kTypeId << notFound()
        << QStringList{other.arg("TLPGetExtendedUserProfile"), "done false"};
    // The same error body as in the quiet row above, sent to the other method. The exemption
    // belongs to the extended profile request alone, so here the line is written.
    QTest::newRow("availability, code 135 too")
        << Call(availability) << av::TLPGetAvailabilityStatus::kTypeId << noExtendedProfile()
        << QStringList{noProfile.arg("TLPGetAvailabilityStatus"), "done false"};
    QTest::newRow("availability, other code")
        << Call(availability) << av::TLPGetAvailabilityStatus::kTypeId << notFound()
        << QStringList{other.arg("TLPGetAvailabilityStatus"), "done false"};
    QTest::newRow("set availability")
        << Call(set) << av::TLPSetAvailabilityStatus::kTypeId << notFound()
        << QStringList{other.arg("TLPSetAvailabilityStatus")};
}

// Log lines and the caller's completion in the order they happen; no member
// hears anything and the model keeps what it had.
void TestUserProfileRequests::failures()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, heard);

    // Gives the model something to lose, so that the state check at the end can show that an error
    // leaves it untouched.
    rig_.person()->setUserInfo(infoOf("Old", RVUserInfo::Male, QDate()));
    rig_.server().setRule(method, RequestRule(Reply::Error, error));
    LogRecorder log;
    // Api lines join the list before the completion's own entry, so the
    // list tells whether the line came first.
    int linesSeen = 0;
    // Copies only the lines not yet taken, counted by linesSeen. With one error line and a
    // completion, the hook adds the line, the completion adds "done false", and the last call
    // finds nothing new.
    const auto takeLines = [&] {
        const QStringList lines = apiLines(log);
        for (; linesSeen < lines.size(); ++linesSeen)
            rig_.heard.append(lines[linesSeen]);
    };
    rig_.beforeCompletion = takeLines;
    call(&rig_);
    // Confirms that the request really reached the server, so that an empty list further down
    // cannot come from a call that sent nothing.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    QVERIFY(rig_.settle());
    // Calls without a completion never trigger the hook, so their log lines are collected here.
    takeLines();
    QCOMPARE(rig_.heard, heard);
    QCOMPARE(extendedInfoState(rig_), QStringLiteral("100:- 201:Old 202:bot"));
    QVERIFY(!rig_.person()->extendedProfile());
    QCOMPARE(rig_.member->calls.size(), 0);
}

// These are good answers that would normally change the model and be reported, so silence can only
// come from the missing user.
void TestUserProfileRequests::answerForUserGoneIsDropped_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("extended profile") << Call([](ProfileRig* r) {
        r->wrapper()->requestExtendedUserProfile(r->person(), r->completion());
    }) << tl::business::TLPGetExtendedUserProfile::kTypeId
                                      << extendedProfileAnswer(doctorJson("Ann"));
    QTest::newRow("availability") << Call([](ProfileRig* r) {
        r->wrapper()->requestExtendedUserAvailablity(r->person(), r->completion());
    }) << av::TLPGetAvailabilityStatus::kTypeId
                                  << statusAnswer(true, QString(), 0);
    QTest::newRow("full user info")
        << Call([](ProfileRig* r) { r->wrapper()->requestFullUserInfo(r->person()); })
        << tl::users::TLPGetFullUser::kTypeId << fullUserAnswer(profiletest::kPersonId, false);
}

// The model is emptied while the answer is on its way: nobody hears of it.
void TestUserProfileRequests::answerForUserGoneIsDropped()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, answer);

    // The answer is held back by 300 to leave room for clearing the model between the request's
    // arrival and the reply.
    rig_.server().setRule(method, RequestRule(Reply::Answer, answer, 300));
    LogRecorder log;
    call(&rig_);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    // The order matters: the call needs the person, and clearing before the request has arrived
    // would not test an answer already under way.
    rig_.api.context->model()->clear();
    QVERIFY(!rig_.person());
    QVERIFY(rig_.settle());
    // The completion must not run at all. Even a "done false" would fail this comparison.
    QCOMPARE(rig_.heard, QStringList());
    QCOMPARE(apiLines(log), QStringList());
}

void TestUserProfileRequests::cancelledHandleRunsNothing_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("answer");
    // Selects the call inside the test function. The Call type used by other tables hands back no
    // handle, and this test needs one to cancel.
    QTest::addColumn<int>("which");

    QTest::newRow("extended profile") << tl::business::TLPGetExtendedUserProfile::kTypeId
                                      << extendedProfileAnswer(doctorJson("Ann")) << 0;
    QTest::newRow("availability") << av::TLPGetAvailabilityStatus::kTypeId
                                  << statusAnswer(true, QString(), 0) << 1;
    // This request has no completion that could give it away, so the row answers with an error: if
    // the handler still ran, its log line would show.
    QTest::newRow("set availability") << av::TLPSetAvailabilityStatus::kTypeId << notFound() << 2;
}

// The returned handle is the only one: cancelling it leaves nothing to run.
void TestUserProfileRequests::cancelledHandleRunsNothing()
{
    QFETCH(quint32, method);
    QFETCH(QByteArray, answer);
    QFETCH(int, which);

    // The server takes the request but keeps its answer until releaseHeld(), so cancelling cannot
    // race with the reply.
    rig_.server().setRule(method, RequestRule(Reply::Hold, answer));
    LogRecorder log;
    crv::AbstractAsyncOp handle;
    if (which == 0)
        handle = rig_.wrapper()->requestExtendedUserProfile(rig_.person(), rig_.completion());
    else if (which == 1)
        handle = rig_.wrapper()->requestExtendedUserAvailablity(rig_.person(), rig_.completion());
    else
        handle = rig_.wrapper()->setExtendedUserAvailablity(RVBusinessExtendedAvailability(3));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    handle.cancel();
    // Checked without returning to the event loop first: cancelling must remove the request at
    // once, not when some later event is handled.
    QVERIFY(!rig_.wrapper()->hasPendingRequests());
    const quint64 msgId = rig_.server().arrivals(method).first().msgId;
    // Cancelling must also tell the server to drop the answer, naming the message id of this very
    // request. That notice travels over the connection, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.api.dropAnswers(), QList<quint64>{msgId}, kWait);
    // The held answer is sent all the same, to show that a reply arriving after the cancel finds
    // no handler.
    rig_.server().releaseHeld();
    // Nothing is expected to happen, so there is no condition to wait on; a fixed pause gives a
    // late answer time to arrive.
    QTest::qWait(300);
    rig_.flush();
    QCOMPARE(rig_.heard, QStringList());
    QCOMPARE(apiLines(log), QStringList());
    QVERIFY(!rig_.person()->extendedProfile());
}

// Setting the own availability keeps the model's value until an update
// brings the new one.
void TestUserProfileRequests::setAvailabilityLeavesModel()
{
    // The profile has to come first, because an availability is kept inside it and has no place
    // without one.
    rig_.self()->setExtendedProfile(doctorJson("Own"));
    // The model starts with kind 3 and the request asks for kind 0, so the final check can tell
    // the kept value from the requested one.
    rig_.self()->updateExtendedAvailability(av::TL_availabilityStatus(
        QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(TLstring(QString())),
        TLint(2000000000)));
    // Attached only after the starting values are in place, so that they leave no entries in the
    // list.
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(rig_.self());
    rig_.server().setRule(av::TLPSetAvailabilityStatus::kTypeId, RequestRule(Reply::Answer));
    rig_.wrapper()->setExtendedUserAvailablity(RVBusinessExtendedAvailability(0));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(av::TLPSetAvailabilityStatus::kTypeId).size(),
                              1, kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.self()->extendedProfile()->availability().type(), 3);
    QCOMPARE(rig_.heard, QStringList());
}

// The kinds that can be sent are 0 to 3, so the rows take the undefined value and 4, the first
// number above the range.
void TestUserProfileRequests::unknownAvailabilityKindSendsNothing_data()
{
    QTest::addColumn<qint32>("kind");
    QTest::newRow("expired") << qint32(RVBusinessExtendedAvailability::Undefined);
    QTest::newRow("above the known kinds") << qint32(4);
}

void TestUserProfileRequests::unknownAvailabilityKindSendsNothing()
{
    QFETCH(qint32, kind);

    // This rule serves the follow-up request only. The refused call must never reach the server
    // and so gets no rule.
    rig_.server().setRule(tl::users::TLPGetFullUser::kTypeId,
                          RequestRule(Reply::Answer, fullUserAnswer(profiletest::kSelfId, true)));
    LogRecorder log;
    const crv::AbstractAsyncOp handle =
        rig_.wrapper()->setExtendedUserAvailablity(RVBusinessExtendedAvailability(kind));
    // A null handle is how the caller learns at once that nothing was started; the log line gives
    // the reason.
    QVERIFY(handle.isNull());
    QVERIFY(!rig_.wrapper()->hasPendingRequests());
    QCOMPARE(apiLines(log),
             QStringList{"ERROR setExtendedUserAvailablity() unknown availability kind"});
    // A later request is the first thing the server sees.
    rig_.wrapper()->requestFullUserInfo(rig_.self());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(tl::users::TLPGetFullUser::kTypeId).size(), 1,
                              kWait);
    QVERIFY(rig_.settle());
    // The list covers all methods received, in order. A status request sent by mistake would stand
    // before this one, so no fixed waiting time is needed.
    QCOMPARE(rig_.api.requestMethods(), QList<quint32>{tl::users::TLPGetFullUser::kTypeId});
}

QTEST_MAIN(TestUserProfileRequests)
#include "tst_userprofilerequests.moc"
