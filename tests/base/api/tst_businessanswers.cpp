// Business answers on loopback for a user and for an anonymous user: the
// profile, the extended profile, the availability and the gallery reach
// their owner, its subscribers hear each answer once, and the Context's
// members hear a peer report for a user, a loaded profile for an anonymous
// user; the anonymous requests' words, failures and users gone before the
// answer.

#include "profilerig.h"

#include "base/model/anonymoususer.h"
#include "base/model/businessavailability.h"
#include "base/model/businessextendedprofile.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/photos/photos.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/errorsnotfound.h"
#include "tl/schema/users/availability/availability.h"

#include <QTest>

using apitest::apiLines;
using apitest::bytesOf;
using apitest::kWait;
using crv::base::ApiWrapper;
using crv::base::RVBusinessAvailability;
using crv::base::RVBusinessProfileOwner;
using crv::base::anonymous::RVAnonymousUser;
using profiletest::ProfileRig;
using testserver::Reply;
using testserver::RequestRule;
using testsupport::LogRecorder;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace biz = tl::business;
namespace av = tl::users::availability;

namespace {

// Wider than 32 bits, so that both words of the id matter.
constexpr qint64 kAnonymousId = 0x0000000500000009;

enum Owner { Person, Anonymous };
enum Answer { Profile, Extended, Availability, Gallery };

// A profile whose name and availability tell the answers apart.
QByteArray profileOf(const QString& name, bool available)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tags;
    QSharedPointer<biz::TLBusinessAvailability> availability;
    if (available)
        availability = QSharedPointer<biz::TL_businessAvailabilityAvailable>::create();
    else
        availability = QSharedPointer<biz::TL_businessAvailabilityUnavailable>::create();
    const auto when = QSharedPointer<tl::TL_dateTime>::create(TLlong(1710000000));
    return bytesOf(biz::TL_businessProfile(
        QSharedPointer<biz::TL_businessInfo>::create(
            TLstring(name), TLstring(), TLstring(), TLstring(), TLstring(), TLlong(0), tags,
            TLstring(),
            QSharedPointer<biz::TL_businessProfilePrivacy>::create(TLBool(false), TLBool(true)),
            when),
        QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<biz::TL_businessSchedule>::create(
            tl::core::TLTypeBoxed<tl::core::TLptrVector<biz::TLBusinessScheduleItem>>()),
        availability, QSharedPointer<biz::TL_businessProfileStatusActive>::create(), when));
}

QByteArray extendedOf(const QString& firstName)
{
    return bytesOf(biz::TL_extendedUserProfile(
        TLstring(QStringLiteral("{\"data\":{\"doctor\":{\"user\":{\"firstName\":\"%1\"}}}}")
                     .arg(firstName))));
}

QByteArray availabilityOf(bool available)
{
    QSharedPointer<av::TLAvailabilityStatusType> type;
    if (available)
        type = QSharedPointer<av::TL_availabilityStatusTypeAvailable>::create(TLstring());
    else
        type = QSharedPointer<av::TL_availabilityStatusTypeUnavailable>::create(TLstring());
    return bytesOf(av::TL_availabilityStatus(type, TLint(2000000000)));
}

QByteArray galleryOf(const QList<qint64>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photos;
    for (qint64 id : ids)
        photos.append(profiletest::photoRecord(id));
    return bytesOf(tl::photos::TL_photos(photos));
}

// One row per reader of an anonymous user, answered well.
void anonymousReaders(const QList<qint64>& galleryIds)
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("profile") << int(Profile) << biz::TLPGetBusinessProfileOfAnonUser::kTypeId
                             << profileOf(QStringLiteral("Shop"), true);
    QTest::newRow("extended") << int(Extended) << biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId
                              << extendedOf(QStringLiteral("Ann"));
    QTest::newRow("gallery") << int(Gallery) << biz::TLPGetBusinessGalleryOfAnonUser::kTypeId
                             << galleryOf(galleryIds);
}

// The answer's value as the owner keeps it.
QString stored(const RVBusinessProfileOwner* owner, int answer)
{
    switch (answer) {
        case Profile:
            if (!owner->hasBusinessProfile())
                return QStringLiteral("none");
            return QStringLiteral("%1 type %2")
                .arg(owner->businessProfile()->info().name())
                .arg(owner->businessProfile()->availability().type());
        case Extended:
        case Availability:
            if (!owner->extendedProfile())
                return QStringLiteral("none");
            return QStringLiteral("%1 kind %2")
                .arg(owner->extendedProfile()->fullName())
                .arg(owner->extendedProfile()->availability().type());
        default: {
            QStringList ids;
            for (int i = 0; i < owner->photoGallery()->count(); ++i)
                ids.append(QString::number(owner->photoGallery()->at(i)->id()));
            return ids.join(QLatin1Char(','));
        }
    }
}

}  // namespace

class TestBusinessAnswers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { rig_.startCase(); }
    void cleanupTestCase() { rig_.endCase(); }
    void init();
    void cleanup() { rig_.end(); }

    void answersReachOwner_data();
    void answersReachOwner();
    void anonymousRequestWords_data();
    void anonymousRequestWords();
    void anonymousFailures_data();
    void anonymousFailures();
    void anonymousUserGone_data();
    void anonymousUserGone();

private:
    RVAnonymousUser* anonymous() const
    {
        return rig_.api.context->model()->anonymousUser(kAnonymousId);
    }
    RVBusinessProfileOwner* owner(int kind) const
    {
        if (kind == Anonymous)
            return anonymous();
        return rig_.person();
    }
    // Sends the reader of `answer` for the owner.
    void request(int kind, int answer);

    ProfileRig rig_;
};

void TestBusinessAnswers::init()
{
    rig_.begin();
    rig_.api.context->model()->addAnonymousUser(
        QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
            TLlong(quint64(kAnonymousId)), TLstring(QStringLiteral("masked")),
            QSharedPointer<tl::TL_accountTypeBusiness>::create()));
    QVERIFY(anonymous());
    // The members' peer reports as the rig writes them, and the loaded
    // profiles of anonymous users.
    const auto peerReport = rig_.member->onCall;
    rig_.member->onCall = [this, peerReport](const rig::Call& call) {
        if (call.name == QLatin1String("onBusinessProfileLoaded"))
            rig_.heard.append(QStringLiteral("loaded %1")
                                  .arg(call.object == anonymous() ? QStringLiteral("anonymous")
                                                                  : QStringLiteral("?")));
        else
            peerReport(call);
    };
}

void TestBusinessAnswers::request(int kind, int answer)
{
    ApiWrapper* api = rig_.wrapper();
    RVAnonymousUser* masked = kind == Anonymous ? anonymous() : nullptr;
    switch (answer) {
        case Profile:
            if (masked)
                api->requestBusinessProfile(masked, rig_.completion());
            else
                api->requestBusinessProfile(rig_.person(), rig_.completion());
            break;
        case Extended:
            if (masked)
                api->requestExtendedUserProfile(masked, rig_.completion());
            else
                api->requestExtendedUserProfile(rig_.person(), rig_.completion());
            break;
        case Availability:
            api->requestExtendedUserAvailablity(rig_.person(), rig_.completion());
            break;
        default:
            if (masked)
                api->requestBusinessPhotoGallery(masked);
            else
                api->requestBusinessPhotoGallery(rig_.person());
    }
}

void TestBusinessAnswers::answersReachOwner_data()
{
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("answer");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("heard");

    const QList<QByteArray> profiles{profileOf(QStringLiteral("Shop"), false),
                                     profileOf(QStringLiteral("Store"), true)};
    const QList<QByteArray> extended{extendedOf(QStringLiteral("Ann")),
                                     extendedOf(QStringLiteral("Eve"))};
    const QList<QByteArray> galleries{galleryOf({11, 12}), galleryOf({13})};
    // Profile availability type 1: available. Extended kind 3: unavailable,
    // -1: no availability in the profile's text.
    QTest::newRow("user, profile")
        << int(Person) << int(Profile) << biz::TLPGetBusinessProfile::kTypeId << profiles
        << "Store type 1" << QStringList{"profile changed", "done true", "peer 201 80000",
                                         "profile changed", "done true", "peer 201 80000"};
    QTest::newRow("anonymous, profile")
        << int(Anonymous) << int(Profile) << biz::TLPGetBusinessProfileOfAnonUser::kTypeId
        << profiles << "Store type 1"
        << QStringList{"profile changed", "done true", "loaded anonymous",
                       "profile changed", "done true", "loaded anonymous"};
    QTest::newRow("user, extended")
        << int(Person) << int(Extended) << biz::TLPGetExtendedUserProfile::kTypeId << extended
        << "Eve kind -1" << QStringList{"profile changed", "done true", "peer 201 80000",
                                        "profile changed", "done true", "peer 201 80000"};
    QTest::newRow("anonymous, extended, nothing reported")
        << int(Anonymous) << int(Extended) << biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId
        << extended << "Eve kind -1"
        << QStringList{"profile changed", "done true", "profile changed", "done true"};
    QTest::newRow("user, availability")
        << int(Person) << int(Availability) << av::TLPGetAvailabilityStatus::kTypeId
        << QList<QByteArray>{availabilityOf(true), availabilityOf(false)} << "Ann kind 3"
        << QStringList{"profile changed", "done true", "peer 201 80000",
                       "profile changed", "done true", "peer 201 80000"};
    QTest::newRow("user, gallery")
        << int(Person) << int(Gallery) << biz::TLPGetBusinessGallery::kTypeId << galleries << "13"
        << QStringList{"gallery 11,12", "gallery 13"};
    QTest::newRow("anonymous, gallery")
        << int(Anonymous) << int(Gallery) << biz::TLPGetBusinessGalleryOfAnonUser::kTypeId
        << galleries << "13" << QStringList{"gallery 11,12", "gallery 13"};
}

// Two answers in turn: each stored, each heard once, in the order of the
// handler's steps.
void TestBusinessAnswers::answersReachOwner()
{
    QFETCH(int, owner);
    QFETCH(int, answer);
    QFETCH(quint32, method);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QString, kept);
    QFETCH(QStringList, heard);

    RVBusinessProfileOwner* target = this->owner(owner);
    QVERIFY(target);
    if (answer == Availability)
        target->setExtendedProfile(
            QStringLiteral("{\"data\":{\"doctor\":{\"user\":{\"firstName\":\"Ann\"}}}}"));
    profiletest::ProfileWatcher profileWatcher(&rig_.heard);
    profileWatcher.setBusinessProfileOwner(target);
    profiletest::GalleryWatcher galleryWatcher(&rig_.heard);
    galleryWatcher.setCollection(target->photoGallery().data());
    rig_.heard.clear();

    LogRecorder log;
    for (const QByteArray& body : answers) {
        rig_.server().setRule(method, RequestRule(Reply::Answer, body));
        request(owner, answer);
        QVERIFY(rig_.settle());
    }
    QCOMPARE(rig_.server().arrivals(method).size(), answers.size());
    QCOMPARE(rig_.heard, heard);
    QCOMPARE(stored(target, answer), kept);
    QCOMPARE(apiLines(log), QStringList());
    // The other owner got nothing.
    RVBusinessProfileOwner* other = this->owner(owner == Person ? Anonymous : Person);
    QVERIFY(!other->hasBusinessProfile());
    QVERIFY(!other->hasGalleryPhotos());
}

void TestBusinessAnswers::anonymousRequestWords_data()
{
    anonymousReaders({});
}

// The constructor and the 64-bit id, low word first, within the
// organisation.
void TestBusinessAnswers::anonymousRequestWords()
{
    QFETCH(int, answer);
    QFETCH(quint32, method);
    QFETCH(QByteArray, reply);
    rig_.checkRequestWords([this, answer](ProfileRig*) { request(Anonymous, answer); }, method,
                           profiletest::wordBytes({method, 9, 5}), reply);
}

void TestBusinessAnswers::anonymousFailures_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<quint32>("method");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("heard");

    QTest::newRow("profile, no line")
        << int(Profile) << biz::TLPGetBusinessProfileOfAnonUser::kTypeId << profiletest::notFound()
        << QStringList() << QStringList{"done false"};
    QTest::newRow("extended")
        << int(Extended) << biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId
        << profiletest::notFound()
        << QStringList{"ERROR TLPGetExtendedUserProfileOfAnonUser Error::NotFound"}
        << QStringList{"done false"};
    QTest::newRow("extended, none kept, no line")
        << int(Extended) << biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId
        << bytesOf(tl::TL_errorNotFoundSsoId(TLint(5))) << QStringList()
        << QStringList{"done false"};
    QTest::newRow("gallery") << int(Gallery) << biz::TLPGetBusinessGalleryOfAnonUser::kTypeId
                             << profiletest::notFound()
                             << QStringList{"ERROR TLPGetBusinessGalleryOfAnonUser Error::NotFound"}
                             << QStringList();
}

// Nothing stored and nothing told to the members.
void TestBusinessAnswers::anonymousFailures()
{
    QFETCH(int, answer);
    QFETCH(quint32, method);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, heard);

    rig_.server().setRule(method, RequestRule(Reply::Error, error));
    LogRecorder log;
    request(Anonymous, answer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    QVERIFY(rig_.settle());
    QTRY_COMPARE_WITH_TIMEOUT(apiLines(log), lines, kWait);
    QCOMPARE(rig_.heard, heard);
    QVERIFY(!anonymous()->hasBusinessProfile());
    QVERIFY(!anonymous()->hasExtendedProfile());
    QVERIFY(!anonymous()->hasGalleryPhotos());
}

void TestBusinessAnswers::anonymousUserGone_data()
{
    anonymousReaders({41});
}

// The answer finds no one: no completion, no member told, no photo kept.
void TestBusinessAnswers::anonymousUserGone()
{
    QFETCH(int, answer);
    QFETCH(quint32, method);
    QFETCH(QByteArray, reply);

    rig_.server().setRule(method, RequestRule(Reply::Answer, reply, 300));
    LogRecorder log;
    request(Anonymous, answer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.server().arrivals(method).size(), 1, kWait);
    rig_.api.context->model()->clear();
    QVERIFY(!anonymous());
    QVERIFY(rig_.settle());
    QCOMPARE(rig_.heard, QStringList());
    QCOMPARE(apiLines(log), QStringList());
    QVERIFY(!rig_.api.context->model()->photo(41));
}

QTEST_MAIN(TestBusinessAnswers)
#include "tst_businessanswers.moc"
