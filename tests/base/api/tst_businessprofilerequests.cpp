// The business profile requests on loopback: the words the server receives,
// the profile and the gallery stored in the model with what the member, the
// subscribers and the caller hear, the current availability handed to the
// caller only, the editors that change nothing locally, errors, users gone
// before the answer and cancelled handles.

#include "profilerig.h"

#include "base/model/businessavailability.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsbadrequest.h"

#include <QTest>

#include <functional>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::kWait;
using crv::base::ApiWrapper;
using crv::base::RVBusinessAvailability;
using crv::base::RVBusinessInfo;
using crv::base::RVBusinessSchedule;
using crv::base::RVTimeInterval;
using profiletest::Call;
using profiletest::inputPerson;
using profiletest::kInputUserSelf;
using profiletest::kVector;
using profiletest::notFound;
using profiletest::ProfileRig;
using profiletest::text;
using profiletest::wordBytes;
using profiletest::words;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace biz = tl::business;

namespace {

// Expected in three of the availability rows below: type 4, type 0 and a number outside the known
// types (9) all go out as this one constructor.
constexpr quint32 kScheduled = 0xcf80bceb;

// Both ends get zero seconds, so only hours and minutes vary; intervalOf(8, 30, 18, 0) is the
// range 08:30 to 18:00.
QSharedPointer<tl::TL_timeInterval> intervalOf(int fromHours, int fromMinutes, int toHours,
                                               int toMinutes)
{
    return QSharedPointer<tl::TL_timeInterval>::create(
        QSharedPointer<tl::TL_time>::create(TLint(fromHours), TLint(fromMinutes), TLint(0)),
        QSharedPointer<tl::TL_time>::create(TLint(toHours), TLint(toMinutes), TLint(0)));
}

// Only the name varies between callers. The other fields are fixed and some tests lean on them:
// businessProfile() and editorsChangeNothing() expect the busy availability, and the latter also
// expects the empty schedule. Change either here and those checks must follow.
QByteArray profileAnswer(const QString& name)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tags;
    tags.append(TLstring(QStringLiteral("tag")));
    const auto info = QSharedPointer<biz::TL_businessInfo>::create(
        TLstring(name), TLstring(QStringLiteral("desc")), TLstring(QStringLiteral("addr")),
        TLstring(QStringLiteral("b@x.test")), TLstring(QStringLiteral("call")), TLlong(5), tags,
        TLstring(QStringLiteral("x.test")),
        QSharedPointer<biz::TL_businessProfilePrivacy>::create(TLBool(true), TLBool(false)),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
    return bytesOf(biz::TL_businessProfile(
        info, QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<biz::TL_businessSchedule>::create(
            tl::core::TLTypeBoxed<tl::core::TLptrVector<biz::TLBusinessScheduleItem>>()),
        QSharedPointer<biz::TL_businessAvailabilityBusy>::create(),
        QSharedPointer<biz::TL_businessProfileStatusActive>::create(),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000))));
}

// Photo ids, 0 standing for an empty photo.
tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photosOf(const QList<qint64>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photos;
    for (qint64 id : ids) {
        // Empty photos are mixed into the same list as real ones, so a test can put them at any
        // position and see that the neighbours keep their order.
        if (id == 0)
            photos.append(QSharedPointer<tl::TL_photoEmpty>::create());
        else
            photos.append(profiletest::photoRecord(id));
    }
    return photos;
}

// An empty id list gives a valid answer with no photos, which is what the "empty answer empties"
// row needs.
QByteArray galleryAnswer(const QList<qint64>& ids)
{
    return bytesOf(tl::photos::TL_photos(photosOf(ids)));
}

// The leading 40 does not match the number of photos that follow. The slice row sends two ids and
// expects exactly those two, so that number must not affect what is stored.
QByteArray gallerySliceAnswer(const QList<qint64>& ids)
{
    return bytesOf(tl::photos::TL_photosSlice(TLint(40), photosOf(ids)));
}

// "type <n>" and, for a range, " hh:mm-hh:mm" (UTC).
QString describe(const RVBusinessAvailability& value)
{
    // The range is added only when the interval is valid, so a value without one gives just "type
    // 3". A range turning up where none was sent would therefore fail the comparison.
    QString out = QStringLiteral("type %1").arg(value.type());
    if (value.interval().isValid())
        out +=
            QStringLiteral(" %1-%2").arg(value.interval().from().toString(QStringLiteral("hh:mm")),
                                         value.interval().to().toString(QStringLiteral("hh:mm")));
    return out;
}

// The values are picked to show mistakes on the wire: each text differs from the others, the two
// privacy flags are opposite so that a swap is seen, and there are two tags so that their order
// counts.
RVBusinessInfo businessInfo()
{
    RVBusinessInfo info;
    info.setName(QStringLiteral("Shop"));
    info.setDescription(QStringLiteral("Fresh"));
    info.setAddress(QStringLiteral("Main St"));
    info.setEmail(QStringLiteral("s@x.test"));
    info.setContactInfo(QStringLiteral("call"));
    // Does not fit in 32 bits, so a category id cut short would be noticed: the expected request
    // carries it as the words 2 and 1, low word first.
    info.setCategoryId(0x100000002);
    info.setTags({QStringLiteral("a"), QStringLiteral("b")});
    info.setSite(QStringLiteral("x.test"));
    info.setPrivacy(crv::base::RVBusinessProfilePrivacy(true, false));
    return info;
}

// The words of a schedule item after its constructor id.
QList<quint32> itemWords(int fromHours, int toHours, const QList<quint32>& days)
{
    // The start is fixed at zero minutes and the end at thirty, so this fits only intervals such
    // as 9:00-17:30 or 10:00-12:30. A schedule row with other minutes needs its own words.
    QList<quint32> out{0x1c441b14, 0xa324a8a5, 0x40627ec0, quint32(fromHours),
                       0,          0,          0x40627ec0, quint32(toHours),
                       30,         0,          kVector,    quint32(days.size())};
    // The day count written just before comes from this same list, so the expected count is that
    // of the days sent, not of the days put into the schedule.
    out.append(days);
    return out;
}

}  // namespace

// One rig serves all the tests, and Qt Test runs init() and cleanup() around every data row, not
// just around every function. The tests share a pattern: set a server rule, make the call through
// the wrapper, let the rig settle, then compare the lines gathered in rig_.heard and the API lines
// of the log.
class TestBusinessProfileRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase() { rig_.endCase(); }
    void init() { rig_.begin(); }
    void cleanup() { rig_.end(); }

    void requestWords_data();
    void requestWords();
    void businessProfile_data();
    void businessProfile();
    void businessProfileFailure();
    void profileGoneIsDropped_data();
    void profileGoneIsDropped();
    void gallery_data();
    void gallery();
    void galleryFailure();
    void currentAvailability_data();
    void currentAvailability();
    void currentAvailabilityFailure();
    void editorsChangeNothing_data();
    void editorsChangeNothing();
    void answerForUserGoneIsDropped_data();
    void answerForUserGoneIsDropped();
    void cancelledHandleRunsNothing_data();
    void cancelledHandleRunsNothing();

private:
    // Its heard list is written by the watchers, the completions and the lambdas of the tests
    // alike, so one comparison checks both what happened and in which order.
    ProfileRig rig_;
};

void TestBusinessProfileRequests::requestWords_data()
{
    // The column types have to match the QFETCH types in requestWords() exactly, because Qt Test
    // does not convert between them. That is why the lambdas are wrapped in Call and the ids are
    // quint32.
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    // Passed by the editor rows in place of an answer body; the rows that request something carry
    // a real one.
    const QByteArray none;
    // The calls are lambdas taking the rig because Qt Test runs the data function before init().
    // The users are looked up only when the row itself runs, not while the table is built.
    QTest::newRow("profile, own user")
        << Call([](ProfileRig* r) { r->wrapper()->requestBusinessProfile(r->self(), {}); })
        << biz::TLPGetBusinessProfile::kTypeId << wordBytes({0x50518f1a, kInputUserSelf})
        << profileAnswer(QStringLiteral("Own"));
    QTest::newRow("profile, another user")
        << Call([](ProfileRig* r) { r->wrapper()->requestBusinessProfile(r->person(), {}); })
        << biz::TLPGetBusinessProfile::kTypeId << wordBytes({0x50518f1a}) + inputPerson()
        << profileAnswer(QStringLiteral("Shop"));
    QTest::newRow("gallery") << Call([](ProfileRig* r) {
        r->wrapper()->requestBusinessPhotoGallery(r->person());
    }) << biz::TLPGetBusinessGallery::kTypeId
                             << wordBytes({0x8a56c50e}) + inputPerson() << galleryAnswer({});
    QTest::newRow("gallery, own user")
        << Call([](ProfileRig* r) { r->wrapper()->requestBusinessPhotoGallery(r->self()); })
        << biz::TLPGetBusinessGallery::kTypeId << wordBytes({0x8a56c50e, kInputUserSelf})
        << galleryAnswer({});
    QTest::newRow("current availability") << Call([](ProfileRig* r) {
        r->wrapper()->requestBusinessCurrentAvalability(r->person(), {});
    }) << biz::TLPGetBusinessCurrentAvailability::kTypeId
                                          << wordBytes({0xa833fc60}) + inputPerson()
                                          << bytesOf(biz::TL_businessCurrentAvailabilityBusy());

    // The words follow the order of the fields: five texts, the category id as 2 and 1, the tag
    // vector with its count of 2, the site, then the privacy constructor with a true and a false.
    // Fields set in another order in businessInfo() would not change this.
    QTest::newRow("business info")
        << Call([](ProfileRig* r) { r->wrapper()->editBusinessInfo(businessInfo()); })
        << biz::TLPEditBusinessInfo::kTypeId
        << wordBytes({0x05c3a3c2, 0xe0b0d61e}) + text("Shop") + text("Fresh") + text("Main St") +
               text("s@x.test") + text("call") + wordBytes({2, 1, kVector, 2}) + text("a") +
               text("b") + text("x.test") +
               wordBytes({0x1da58618, TLBool::kTrueId, TLBool::kFalseId})
        << none;

    // Days 1-7 are Monday-Sunday; 0, the one other number the day type
    // holds, is not sent.
    RVBusinessSchedule schedule;
    // All seven days in one item, so that the id of each day is checked once.
    schedule.addItem(RVTimeInterval(QTime(9, 0), QTime(17, 30), false),
                     {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday,
                      Qt::Saturday, Qt::Sunday});
    // The days are neither sorted nor complete: Sunday, 0, Monday must go out as two ids, Sunday's
    // first. The vector count has to be 2 as well; a count taken before the 0 is left out would be
    // 3 and break the request.
    schedule.addItem(RVTimeInterval(QTime(10, 0), QTime(12, 30), false),
                     {Qt::Sunday, Qt::DayOfWeek(0), Qt::Monday});
    // Monday first and Sunday last, in the order the days were added above. The second item reuses
    // the last and the first of these ids.
    const QList<quint32> week{0xd2c32163, 0x9509bdaa, 0x19f3ec1c, 0x218f4b3a,
                              0x5089900f, 0x90f50c61, 0x3a540d45};
    // The schedule is captured by copy since the local is gone by the time the row makes its call.
    QTest::newRow("schedule") << Call([schedule](ProfileRig* r) {
        r->wrapper()->editBusinessSchedule(schedule);
    }) << biz::TLPEditBusinessSchedule::kTypeId
                              << wordBytes(QList<quint32>{0x038ebb22, kVector, 2} +
                                           itemWords(9, 17, week) +
                                           itemWords(10, 12, {0x3a540d45, 0xd2c32163}))
                              << none;
    // An empty schedule is still sent, as a vector with a count of 0, rather than being skipped.
    QTest::newRow("empty schedule")
        << Call([](ProfileRig* r) { r->wrapper()->editBusinessSchedule(RVBusinessSchedule()); })
        << biz::TLPEditBusinessSchedule::kTypeId << wordBytes({0x038ebb22, kVector, 0}) << none;

    // The types are written as plain numbers so that the table can also hold 9, which has no
    // meaning of its own and must fall back to the same constructor as 0 and 4.
    const struct {
        const char* name;
        qint32 type;
        quint32 sent;
    } availabilities[] = {
        {"availability undefined", 0, kScheduled},   {"availability available", 1, 0x03e3de23},
        {"availability unavailable", 2, 0xbc910bf5}, {"availability busy", 3, 0x2e8a920b},
        {"availability by schedule", 4, kScheduled}, {"availability unknown", 9, kScheduled},
    };
    for (const auto& row : availabilities) {
        // Copied so that the lambda holds the value itself: both the row and the array are gone
        // when the call is made.
        const qint32 type = row.type;
        QTest::newRow(row.name) << Call([type](ProfileRig* r) {
            r->wrapper()->setBusinessAvailability(RVBusinessAvailability(type));
        }) << biz::TLPSetBusinessAvailability::kTypeId
                                << wordBytes({0xb5b4dac1, row.sent}) << none;
    }
}

// Each row goes through the same check in the rig, so covering another request or another value
// takes only a new row.
void TestBusinessProfileRequests::requestWords()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    rig_.checkRequestWords(call, method, request, answer);
}

void TestBusinessProfileRequests::businessProfile_data()
{
    QTest::addColumn<qint32>("user");
    QTest::addColumn<bool>("withCompletion");
    QTest::addColumn<QStringList>("heard");

    // The completion sees the profile stored and no report queued yet.
    QTest::newRow("person") << profiletest::kPersonId << true
                            << QStringList{"profile changed", "stored, 0 reports queued",
                                           "done true", "peer 201 80000"};
    QTest::newRow("own user") << profiletest::kSelfId << true
                              << QStringList{"profile changed", "stored, 0 reports queued",
                                             "done true", "peer 100 80000"};
    // Without a completion its two lines fall away, but the profile is stored and the peer
    // reported all the same.
    QTest::newRow("empty completion")
        << profiletest::kPersonId << false << QStringList{"profile changed", "peer 201 80000"};
}

void TestBusinessProfileRequests::businessProfile()
{
    QFETCH(qint32, user);
    QFETCH(bool, withCompletion);
    QFETCH(QStringList, heard);

    crv::base::RVUser* owner = rig_.user(user);
    // Attached before the request so that the change made by the answer is heard; it writes to the
    // same list as the completion, which gives the order between them.
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(owner);
    // Looks at the state from within the completion, ahead of the "done" line. A count of 0 there
    // shows that the report is queued only after the completion has run, so a caller finds the new
    // profile in place before the members hear of it. The lambda refers to locals, so the answer
    // must be in before the function returns.
    rig_.beforeCompletion = [&] {
        rig_.heard.append(QStringLiteral("%1, %2 reports queued")
                              .arg(owner->hasBusinessProfile() ? "stored" : "missing")
                              .arg(rig_.api.context->pendingPeerCount()));
    };
    rig_.server().setRule(biz::TLPGetBusinessProfile::kTypeId,
                          RequestRule(Reply::Answer, profileAnswer(QStringLiteral("Shop"))));
    LogRecorder log;
    const crv::AbstractAsyncOp handle = rig_.wrapper()->requestBusinessProfile(
        owner, withCompletion ? rig_.completion() : ApiWrapper::Completion());
    // A handle comes back even when no completion was given.
    QVERIFY(!handle.isNull());
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, heard);
    QVERIFY(owner->hasBusinessProfile());
    QCOMPARE(owner->businessProfile()->info().name(), QStringLiteral("Shop"));
    // The busy value comes from profileAnswer(), which shows that more than the name was read.
    QCOMPARE(owner->businessProfile()->availability().type(), qint32(RVBusinessAvailability::Busy));
    QCOMPARE(apiLines(log), QStringList());
}

// The caller learns of the failure; nothing is written and nothing stored.
void TestBusinessProfileRequests::businessProfileFailure()
{
    rig_.server().setRule(biz::TLPGetBusinessProfile::kTypeId,
                          RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    rig_.wrapper()->requestBusinessProfile(rig_.person(), rig_.completion());
    // Waiting for the arrival first makes sure the request was really sent; a profile that is not
    // stored would prove nothing otherwise.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(biz::TLPGetBusinessProfile::kTypeId).size(), 1,
                              kWait);
    QVERIFY(rig_.settle());
    // The single line also shows that no peer is reported for a user who had no profile to lose.
    QCOMPARE(rig_.heard, QStringList{"done false"});
    QVERIFY(!rig_.person()->hasBusinessProfile());
    QCOMPARE(apiLines(log), QStringList());
}

void TestBusinessProfileRequests::profileGoneIsDropped_data()
{
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<bool>("dropped");

    // Two different errors mean that the profile is gone, the general one and the business one.
    // Any other error says nothing about the profile, so the last row expects the stored one to
    // stay.
    QTest::newRow("not found") << notFound() << true;
    QTest::newRow("business profile not found")
        << bytesOf(biz::TL_businessProfileErrorNotFound()) << true;
    QTest::newRow("other error keeps it") << bytesOf(tl::TL_errorBadRequest()) << false;
}

// A profile stored before and unknown to the server now (the user went back
// to a regular account) is dropped: the subscribers hear of it, the caller
// learns of the failure, the peer is reported so that nothing offers the
// profile any more. Asked again, nothing more is reported. Nothing is
// written.
void TestBusinessProfileRequests::profileGoneIsDropped()
{
    QFETCH(QByteArray, error);
    QFETCH(bool, dropped);

    crv::base::RVUser* owner = rig_.person();
    // A first, successful request puts a profile in place, since there must be something to drop.
    rig_.server().setRule(biz::TLPGetBusinessProfile::kTypeId,
                          RequestRule(Reply::Answer, profileAnswer(QStringLiteral("Shop"))));
    rig_.wrapper()->requestBusinessProfile(owner, {});
    QVERIFY(rig_.settle());
    QVERIFY(owner->hasBusinessProfile());
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(owner);
    // Removes the lines left by the first request, its peer report among them, so that only the
    // failing request is compared.
    rig_.heard.clear();

    rig_.server().setRule(biz::TLPGetBusinessProfile::kTypeId, RequestRule(Reply::Error, error));
    LogRecorder log;
    rig_.wrapper()->requestBusinessProfile(owner, rig_.completion());
    // Arrivals add up over the test: one from the storing request and one from this one, then 3
    // after the last request below.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(biz::TLPGetBusinessProfile::kTypeId).size(), 2,
                              kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(owner->hasBusinessProfile(), !dropped);
    // When the profile is dropped, the change comes before the completion, so a caller told of the
    // failure no longer finds the old profile. When it is kept, only the caller hears anything.
    const QStringList expected =
        dropped ? QStringList{"profile changed", "done false", "peer 201 80000"}
                : QStringList{"done false"};
    QCOMPARE(rig_.heard, expected);

    // The third request gives the same single line in all rows, for different reasons: in the
    // dropped rows no profile is left to remove, in the last row it is kept once more.
    rig_.heard.clear();
    rig_.wrapper()->requestBusinessProfile(owner, rig_.completion());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(biz::TLPGetBusinessProfile::kTypeId).size(), 3,
                              kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, QStringList{"done false"});
    QCOMPARE(apiLines(log), QStringList());
}

void TestBusinessProfileRequests::gallery_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QStringList>("heard");

    // The ids are out of numeric order on purpose, so sorting them would fail.
    QTest::newRow("answer order") << QList<QByteArray>{galleryAnswer({13, 11, 12})}
                                  << QStringList{"gallery 13,11,12"};
    // After 11,12,13 the answer 14,12 leaves no 11 or 13 and puts 12 behind 14. Merging the lists
    // or keeping the old positions would both give something else.
    QTest::newRow("second answer replaces the first")
        << QList<QByteArray>{galleryAnswer({11, 12, 13}), galleryAnswer({14, 12})}
        << QStringList{"gallery 11,12,13", "gallery 14,12"};
    // The emptied gallery still tells its watcher, with a line that has no ids after the space.
    QTest::newRow("empty answer empties")
        << QList<QByteArray>{galleryAnswer({11}), galleryAnswer({})}
        << QStringList{"gallery 11", "gallery "};
    QTest::newRow("slice read like the whole list")
        << QList<QByteArray>{gallerySliceAnswer({21, 22})} << QStringList{"gallery 21,22"};
    // The ids 0, 31, 0, 32 leave 31 and 32 in their order: a skipped photo leaves no gap and does
    // not end the reading.
    QTest::newRow("empty photos skipped")
        << QList<QByteArray>{galleryAnswer({0, 31, 0, 32})} << QStringList{"gallery 31,32"};
}

// Each answer replaces the gallery; the photos are the model's; nothing is
// reported to the Context's members.
void TestBusinessProfileRequests::gallery()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QStringList, heard);

    profiletest::GalleryWatcher watcher(&rig_.heard);
    watcher.setCollection(rig_.person()->photoGallery().data());
    // Only what the answers cause should be compared, so anything heard while the watcher was
    // being attached is discarded.
    rig_.heard.clear();
    LogRecorder log;
    // Each round settles before the next rule is set, so the answers are applied in the order of
    // the list and each request meets its own answer.
    for (const QByteArray& answer : answers) {
        rig_.server().setRule(biz::TLPGetBusinessGallery::kTypeId,
                              RequestRule(Reply::Answer, answer));
        rig_.wrapper()->requestBusinessPhotoGallery(rig_.person());
        QVERIFY(rig_.settle());
    }
    QCOMPARE(rig_.heard, heard);
    const auto gallery = rig_.person()->photoGallery();
    // Looks each photo up by its id in the model and expects the very entry the gallery holds. For
    // the row that ends empty the loop does nothing, and the heard lines alone decide.
    for (int i = 0; i < gallery->count(); ++i)
        QCOMPARE(rig_.api.context->model()->photo(gallery->at(i)->id()), gallery->at(i));
    QCOMPARE(apiLines(log), QStringList());
}

void TestBusinessProfileRequests::galleryFailure()
{
    // One photo is there beforehand, so a failure that emptied the gallery would be seen in the
    // count below.
    rig_.person()->photoGallery()->setPhotos(
        {rig_.api.context->model()->addPhoto(profiletest::photoRecord(5))});
    rig_.server().setRule(biz::TLPGetBusinessGallery::kTypeId,
                          RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    rig_.wrapper()->requestBusinessPhotoGallery(rig_.person());
    // This request takes no completion, so the log line is the only sign of the failure and also
    // the thing to wait for. A failed profile request is the reverse: its caller is told and the
    // log stays empty.
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log),
                              QStringList{"ERROR TLPGetBusinessGallery Error::NotFound"}, kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.person()->photoGallery()->count(), 1);
    QCOMPARE(rig_.heard, QStringList());
}

void TestBusinessProfileRequests::currentAvailability_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("available") << bytesOf(biz::TL_businessCurrentAvailabilityAvailable())
                               << QStringList{"type 1"};
    QTest::newRow("unavailable") << bytesOf(biz::TL_businessCurrentAvailabilityUnavailable())
                                 << QStringList{"type 2"};
    QTest::newRow("busy") << bytesOf(biz::TL_businessCurrentAvailabilityBusy())
                          << QStringList{"type 3"};
    // Open is given to the caller as type 1, the same as available, and only the range tells them
    // apart: the interval from 8:30 to 18:00 reads "type 1 08:30-18:00".
    QTest::newRow("open with today's range")
        << bytesOf(biz::TL_businessCurrentAvailabilityOpen(intervalOf(8, 30, 18, 0)))
        << QStringList{"type 1 08:30-18:00"};
}

// The value goes to the caller only: the model and the members hear nothing.
void TestBusinessProfileRequests::currentAvailability()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, heard);

    // Watches for a change of the profile that must not happen; a line from it would show up in
    // the comparison with heard.
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(rig_.person());
    rig_.server().setRule(biz::TLPGetBusinessCurrentAvailability::kTypeId,
                          RequestRule(Reply::Answer, answer, 0, 2));
    LogRecorder log;
    const crv::AbstractAsyncOp handle = rig_.wrapper()->requestBusinessCurrentAvalability(
        rig_.person(),
        [this](const RVBusinessAvailability& value) { rig_.heard.append(describe(value)); });
    QVERIFY(!handle.isNull());
    QVERIFY(rig_.settle());
    // Without a callback the answer is taken and nothing runs.
    rig_.wrapper()->requestBusinessCurrentAvalability(rig_.person(), {});
    // The second call has no callback to listen for, so its arrival at the server is what shows
    // that it was made.
    QTRY_COMPARE_WITH_TIMEOUT(
        rig_.server().arrivals(biz::TLPGetBusinessCurrentAvailability::kTypeId).size(), 2, kWait);
    QVERIFY(rig_.settle());
    // Compared after both requests, so the single expected line covers the call with a callback
    // and the silent one together.
    QCOMPARE(rig_.heard, heard);
    // The received value must not create a profile for a user who has none.
    QVERIFY(!rig_.person()->hasBusinessProfile());
    QCOMPARE(apiLines(log), QStringList());
}

void TestBusinessProfileRequests::currentAvailabilityFailure()
{
    rig_.server().setRule(biz::TLPGetBusinessCurrentAvailability::kTypeId,
                          RequestRule(Reply::Error, notFound()));
    LogRecorder log;
    // The callback takes only a value and has no way to tell of a failure, so it must not run at
    // all; the error goes to the log instead.
    rig_.wrapper()->requestBusinessCurrentAvalability(
        rig_.person(), [this](const RVBusinessAvailability&) { rig_.heard.append("called"); });
    QTRY_COMPARE_WITH_TIMEOUT(
        apiLines(log), QStringList{"ERROR TLPGetBusinessCurrentAvailability Error::NotFound"},
        kWait);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, QStringList());
}

void TestBusinessProfileRequests::editorsChangeNothing_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    // The method's name as it appears in the error line of the log.
    QTest::addColumn<QString>("name");

    QTest::newRow("business info")
        << Call([](ProfileRig* r) { r->wrapper()->editBusinessInfo(businessInfo()); })
        << biz::TLPEditBusinessInfo::kTypeId << "TLPEditBusinessInfo";
    RVBusinessSchedule schedule;
    schedule.addItem(RVTimeInterval(QTime(9, 0), QTime(17, 30), false), {Qt::Monday});
    QTest::newRow("schedule") << Call([schedule](ProfileRig* r) {
        r->wrapper()->editBusinessSchedule(schedule);
    }) << biz::TLPEditBusinessSchedule::kTypeId
                              << "TLPEditBusinessSchedule";
    QTest::newRow("availability") << Call([](ProfileRig* r) {
        r->wrapper()->setBusinessAvailability(
            RVBusinessAvailability(RVBusinessAvailability::Available));
    }) << biz::TLPSetBusinessAvailability::kTypeId
                                  << "TLPSetBusinessAvailability";
}

// Answered or failing, the own user's profile stays as it was; a failure
// writes its line.
void TestBusinessProfileRequests::editorsChangeNothing()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QString, name);

    // The stored profile differs from what the rows send: "Before" against "Shop", busy against
    // available, no schedule items against one. Any local write by an editor would change one of
    // the values checked at the end.
    rig_.server().setRule(biz::TLPGetBusinessProfile::kTypeId,
                          RequestRule(Reply::Answer, profileAnswer(QStringLiteral("Before"))));
    rig_.wrapper()->requestBusinessProfile(rig_.self(), {});
    QVERIFY(rig_.settle());
    QVERIFY(rig_.self()->hasBusinessProfile());
    profiletest::ProfileWatcher watcher(&rig_.heard);
    watcher.setBusinessProfileOwner(rig_.self());
    rig_.heard.clear();

    LogRecorder log;
    // The same call is made twice, first answered and then failing, with the rig settled in
    // between so that each meets its own rule.
    rig_.server().setRule(method, RequestRule(Reply::Answer));
    call(&rig_);
    QVERIFY(rig_.settle());
    rig_.server().setRule(method, RequestRule(Reply::Error, notFound()));
    call(&rig_);
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.server().arrivals(method).size(), 2);
    // Exactly one line for two requests: the answered one writes nothing.
    QCOMPARE(apiLines(log), QStringList{QStringLiteral("ERROR %1 Error::NotFound").arg(name)});
    QCOMPARE(rig_.heard, QStringList());
    const auto profile = rig_.self()->businessProfile();
    QCOMPARE(profile->info().name(), QStringLiteral("Before"));
    QCOMPARE(profile->availability().type(), qint32(RVBusinessAvailability::Busy));
    QCOMPARE(profile->schedule().items().size(), 0);
}

// The two rows cover different ways to leave something behind: the profile request carries a
// completion that must not run, and the gallery answer brings photos that must not reach the
// model.
void TestBusinessProfileRequests::answerForUserGoneIsDropped_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("profile") << Call([](ProfileRig* r) {
        r->wrapper()->requestBusinessProfile(r->person(), r->completion());
    }) << biz::TLPGetBusinessProfile::kTypeId
                             << profileAnswer(QStringLiteral("Shop"));
    QTest::newRow("gallery") << Call([](ProfileRig* r) {
        r->wrapper()->requestBusinessPhotoGallery(r->person());
    }) << biz::TLPGetBusinessGallery::kTypeId
                             << galleryAnswer({41, 42});
}

void TestBusinessProfileRequests::answerForUserGoneIsDropped()
{
    QFETCH(Call, call);
    QFETCH(quint32, method);
    QFETCH(QByteArray, answer);

    rig_.server().setRule(method, RequestRule(Reply::Answer, answer, 300));
    LogRecorder log;
    call(&rig_);
    // The order matters: the request has to be at the server before the model is cleared, and the
    // delayed answer has to come after it. Clearing earlier would leave no user to ask for.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    rig_.api.context->model()->clear();
    // Confirms that the user really is gone while the answer is still on its way.
    QVERIFY(!rig_.person());
    QVERIFY(rig_.settle());
    // Nothing runs, not even the completion with a failure, and the lost user is not logged as an
    // error either.
    QCOMPARE(rig_.heard, QStringList());
    QCOMPARE(apiLines(log), QStringList());
    // Photo 41 is in the gallery answer, so this shows that its photos are not added to the model
    // once their user is gone.
    QVERIFY(!rig_.api.context->model()->photo(41));
}

void TestBusinessProfileRequests::cancelledHandleRunsNothing_data()
{
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("profile") << biz::TLPGetBusinessProfile::kTypeId
                             << profileAnswer(QStringLiteral("Shop"));
    QTest::newRow("current availability") << biz::TLPGetBusinessCurrentAvailability::kTypeId
                                          << bytesOf(biz::TL_businessCurrentAvailabilityBusy());
}

void TestBusinessProfileRequests::cancelledHandleRunsNothing()
{
    QFETCH(quint32, method);
    QFETCH(QByteArray, answer);

    // The answer is held back until releaseHeld(), which leaves time to cancel while the request
    // is open.
    rig_.server().setRule(method, RequestRule(Reply::Hold, answer));
    LogRecorder log;
    crv::AbstractAsyncOp handle;
    // The two requests take callbacks of different kinds, so the call is chosen here by method id;
    // a new row needs its own branch.
    if (method == biz::TLPGetBusinessProfile::kTypeId) {
        handle = rig_.wrapper()->requestBusinessProfile(rig_.person(), rig_.completion());
    } else {
        handle = rig_.wrapper()->requestBusinessCurrentAvalability(
            rig_.person(), [this](const RVBusinessAvailability&) { rig_.heard.append("called"); });
    }
    // Cancelling has to wait until the server holds the request, or the test might only cover a
    // request that never left.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().heldCount(), 1, kWait);
    handle.cancel();
    // The wrapper forgets the request at once, without waiting for the server.
    QVERIFY(!rig_.wrapper()->hasPendingRequests());
    const quint64 msgId = rig_.server().arrivals(method).first().msgId;
    // Cancelling also tells the server to drop the answer, naming the message id under which the
    // request arrived.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.api.dropAnswers(), QList<quint64>{msgId}, kWait);
    // The answer is sent in spite of the cancel, so the client has to ignore one that comes too
    // late.
    rig_.server().releaseHeld();
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // late answer to do harm before the checks.
    QTest::qWait(300);
    rig_.flush();
    QCOMPARE(rig_.heard, QStringList());
    QCOMPARE(apiLines(log), QStringList());
    QVERIFY(!rig_.person()->hasBusinessProfile());
}

// The class with Q_OBJECT is defined in a source file, not a header, so the moc output has to be
// included below; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestBusinessProfileRequests)
#include "tst_businessprofilerequests.moc"
