// Business profiles with their owner and subscribers, the information and
// category values, search cards, and photo collections with theirs. Photos
// are the model's photo media.

#include "base/model/businessextendedprofile.h"
#include "base/model/businessinfo.h"
#include "base/model/businessprofile.h"
#include "base/model/businessprofileowner.h"
#include "base/model/photo.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/tltext.h"
#include "tests/base/contextrig.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/users/availability/availability.h"

#include <QTest>

#include <functional>
#include <memory>

using crv::base::fromTLstring;
using crv::base::RVBusinessAvailability;
using crv::base::RVBusinessCard;
using crv::base::RVBusinessCategoryList;
using crv::base::RVBusinessInfo;
using crv::base::RVBusinessProfileOwner;
using crv::base::RVBusinessProfilePrivacy;
using crv::base::RVBusinessProfileSubscriber;
using crv::base::RVBusinessSchedule;
using crv::base::RVPhotoMedia;
using crv::base::RVPhotoMediaCollection;
using crv::base::RVPhotoMediaCollectionSubscriber;
using crv::base::RVTimeInterval;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace biz = tl::business;

namespace {

constexpr quint64 kAccessHash = 0x1234abcd5678ef90ull;

QSharedPointer<tl::TLPhoto> photoOf(qint64 id)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    const auto add = [&](const char* letter, int width) {
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring(letter),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id * 100 + width)), TLint(7),
                                                        TLlong(kAccessHash)),
            TLint(width), TLint(width), TLint(width * 10)));
    };
    add("s", 90);
    add("m", 320);
    add("x", 800);
    add("a", 160);
    add("b", 320);
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(kAccessHash), TLint(1), TLstring(),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

QSharedPointer<biz::TL_businessInfo> infoOf(const QString& name, const QStringList& tags)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tlTags;
    for (const QString& tag : tags)
        tlTags.append(TLstring(tag));
    return QSharedPointer<biz::TL_businessInfo>::create(
        TLstring(name), TLstring("desc"), TLstring("addr"), TLstring("mail@x"), TLstring("call us"),
        TLlong(77), tlTags, TLstring("https://site"),
        QSharedPointer<biz::TL_businessProfilePrivacy>::create(true, false),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
}

biz::TL_businessProfile profileOf(const QString& name, const QSharedPointer<tl::TLPhoto>& photo)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>> days;
    days.append(QSharedPointer<tl::TL_dayOfWeekTuesday>::create());
    tl::core::TLTypeBoxed<tl::core::TLptrVector<biz::TLBusinessScheduleItem>> items;
    items.append(QSharedPointer<biz::TL_businessScheduleItem>::create(
        QSharedPointer<tl::TL_timeInterval>::create(QSharedPointer<tl::TL_time>::create(9, 0, 0),
                                                    QSharedPointer<tl::TL_time>::create(17, 0, 0)),
        days));
    return biz::TL_businessProfile(infoOf(name, {QStringLiteral("one"), QStringLiteral("two")}),
                                   photo, QSharedPointer<biz::TL_businessSchedule>::create(items),
                                   QSharedPointer<biz::TL_businessAvailabilityAvailable>::create(),
                                   QSharedPointer<biz::TL_businessProfileStatusActive>::create(),
                                   QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
}

QString doctorJson(const QString& firstName)
{
    return QStringLiteral("{\"data\":{\"doctor\":{\"user\":{\"firstName\":\"%1\"},\"bio\":\"b\"}}}")
        .arg(firstName);
}

tl::users::availability::TL_availabilityStatus unavailable()
{
    return tl::users::availability::TL_availabilityStatus(
        QSharedPointer<tl::users::availability::TL_availabilityStatusTypeUnavailable>::create(
            TLstring()),
        0);
}

class CountingSubscriber : public RVBusinessProfileSubscriber {
public:
    void onBusinessProfileChanged() override
    {
        ++calls;
        if (onChanged)
            onChanged();
    }
    int calls = 0;
    std::function<void()> onChanged;
};

class CollectionRecorder : public RVPhotoMediaCollectionSubscriber {
public:
    explicit CollectionRecorder(QStringList* log, QString name) : log_(log), name_(std::move(name))
    {
    }
    void onCollectionChanged() override
    {
        log_->append(
            name_ + (collection() ? QStringLiteral(" changed") : QStringLiteral(" changed, none")));
        if (onChanged)
            onChanged();
    }
    void onPhotoAdded(RVPhotoMedia* photo) override
    {
        log_->append(name_ + QStringLiteral(" added %1").arg(photo->id()));
    }
    void onPhotoRemoved(qint64 fileId) override
    {
        log_->append(name_ + QStringLiteral(" removed %1").arg(fileId));
    }
    std::function<void()> onChanged;

private:
    QStringList* log_;
    QString name_;
};

}  // namespace

class TestBusinessProfile : public QObject {
    Q_OBJECT

private slots:
    void profileFromProtocol();
    void secondAnswerUpdatesTheSameProfile();
    void profileWithoutPhoto();
    void setterNotifications();
    void infoToProtocol();
    void infoEquality();
    void categoryList();
    void card();
    void namesWithoutDirectionControls();
    void extendedProfileNotifications();
    void extendedAvailabilityNeedsAProfile();
    void subscribersAndOwnerLifetime();
    void subscriberDeletedDuringPassIsNotCalled();
    void galleryNotifications();
    void removeByFileIdRemovesTheFirstOnly();
    void collectionPhotoForSize();
    void setCollectionNull();
    void collectionDestroyed();
    void collectionSubscriberDeletedDuringPass();

private:
    rig::TestContext context_;
};

void TestBusinessProfile::profileFromProtocol()
{
    RVBusinessProfileOwner owner(context_.model());
    CountingSubscriber subscriber;
    subscriber.setBusinessProfileOwner(&owner);
    QCOMPARE(subscriber.calls, 0);
    QVERIFY(!owner.hasBusinessProfile());

    owner.setBusinessProfile(profileOf(QStringLiteral("Clinic"), photoOf(501)));
    QCOMPARE(subscriber.calls, 1);
    QVERIFY(owner.hasBusinessProfile());
    const auto profile = owner.businessProfile();
    QCOMPARE(profile->info().name(), QStringLiteral("Clinic"));
    QCOMPARE(profile->info().contactInfo(), QStringLiteral("call us"));
    QCOMPARE(profile->info().email(), QStringLiteral("mail@x"));
    QCOMPARE(profile->info().categoryId(), qint64(77));
    QCOMPARE(profile->info().tags(), (QStringList{"one", "two"}));
    QCOMPARE(profile->info().privacy(), RVBusinessProfilePrivacy(true, false));
    QCOMPARE(profile->schedule().items().size(), 1);
    QCOMPARE(profile->schedule().items().at(0).days, QList<Qt::DayOfWeek>{Qt::Tuesday});
    QCOMPARE(profile->availability().type(), qint32(RVBusinessAvailability::Available));
    QCOMPARE(profile->availability().text(), QStringLiteral("Available"));

    RVPhotoMedia* photo = profile->photo();
    QVERIFY(photo);
    QCOMPARE(photo->id(), qint64(501));
    QCOMPARE(photo, context_.model()->addPhoto(photoOf(501)));
    QCOMPARE(profile->photoForSize(0)->width(), 800);
    QCOMPARE(profile->photoForSize(0), photo->largestPhoto(0));
    QCOMPARE(profile->photoForSize(300)->width(), 320);
    QCOMPARE(profile->photoForSize(300), photo->photoForSize(300, 0));
}

void TestBusinessProfile::secondAnswerUpdatesTheSameProfile()
{
    RVBusinessProfileOwner owner(context_.model());
    CountingSubscriber subscriber;
    subscriber.setBusinessProfileOwner(&owner);
    owner.setBusinessProfile(profileOf(QStringLiteral("First"), photoOf(502)));
    const auto before = owner.businessProfile();
    owner.setBusinessProfile(profileOf(QStringLiteral("Second"), photoOf(503)));
    QCOMPARE(owner.businessProfile(), before);
    QCOMPARE(before->info().name(), QStringLiteral("Second"));
    QCOMPARE(before->photo()->id(), qint64(503));
    QCOMPARE(subscriber.calls, 2);
}

void TestBusinessProfile::profileWithoutPhoto()
{
    RVBusinessProfileOwner owner(context_.model());
    owner.setBusinessProfile(
        profileOf(QStringLiteral("x"), QSharedPointer<tl::TL_photoEmpty>::create()));
    QVERIFY(owner.businessProfile()->photo() == nullptr);
    QVERIFY(owner.businessProfile()->photoForSize(0).isNull());
    QVERIFY(owner.businessProfile()->photoForSize(100).isNull());
}

void TestBusinessProfile::setterNotifications()
{
    RVBusinessProfileOwner owner(context_.model());
    owner.setBusinessProfile(profileOf(QStringLiteral("Clinic"), photoOf(504)));
    CountingSubscriber subscriber;
    subscriber.setBusinessProfileOwner(&owner);
    const auto profile = owner.businessProfile();

    RVBusinessInfo info = profile->info();
    profile->setInfo(info);
    QCOMPARE(subscriber.calls, 0);
    info.setTags({QStringLiteral("two"), QStringLiteral("one")});
    profile->setInfo(info);
    QCOMPARE(subscriber.calls, 1);
    QCOMPARE(profile->info().tags(), (QStringList{"two", "one"}));

    profile->setSchedule(profile->schedule());
    QCOMPARE(subscriber.calls, 2);
    profile->setAvailability(profile->availability());
    QCOMPARE(subscriber.calls, 3);

    RVPhotoMedia* photo = profile->photo();
    profile->setPhoto(photo);
    QCOMPARE(subscriber.calls, 3);
    profile->setPhoto(nullptr);
    QCOMPARE(subscriber.calls, 4);
    QVERIFY(profile->photo() == nullptr);
    profile->setPhoto(photo);
    QCOMPARE(subscriber.calls, 5);
}

void TestBusinessProfile::infoToProtocol()
{
    const QSharedPointer<biz::TL_inputBusinessInfo> empty = RVBusinessInfo().toTL();
    QVERIFY(fromTLstring(empty->name).isEmpty());
    QVERIFY(fromTLstring(empty->site).isEmpty());
    QCOMPARE(empty->categoryId.value, quint64(0));
    QVERIFY(empty->tags.isEmpty());
    QVERIFY(!empty->privacy->asBusinessProfilePrivacy()->searchable.value);
    QVERIFY(!empty->privacy->asBusinessProfilePrivacy()->scheduledCallsEnabled.value);

    const RVBusinessInfo info(*infoOf(QStringLiteral("Shop"), {QStringLiteral("a"), QString()}));
    const QSharedPointer<biz::TL_inputBusinessInfo> sent = info.toTL();
    QCOMPARE(fromTLstring(sent->name), QStringLiteral("Shop"));
    QCOMPARE(fromTLstring(sent->description), QStringLiteral("desc"));
    QCOMPARE(fromTLstring(sent->address), QStringLiteral("addr"));
    QCOMPARE(fromTLstring(sent->email), QStringLiteral("mail@x"));
    QCOMPARE(fromTLstring(sent->contactInfo), QStringLiteral("call us"));
    QCOMPARE(sent->categoryId.value, quint64(77));
    QCOMPARE(sent->tags.size(), 2);
    QVERIFY(fromTLstring(sent->tags.at(1)).isEmpty());
    QCOMPARE(fromTLstring(sent->site), QStringLiteral("https://site"));
    QVERIFY(sent->privacy->asBusinessProfilePrivacy()->searchable.value);
}

void TestBusinessProfile::infoEquality()
{
    const RVBusinessInfo base(*infoOf(QStringLiteral("Shop"), {QStringLiteral("a")}));
    RVBusinessInfo other = base;
    QVERIFY(other == base);
    other.setName(QStringLiteral("shop"));
    QVERIFY(other != base);
    other = base;
    other.setPrivacy(RVBusinessProfilePrivacy(true, true));
    QVERIFY(other != base);
    other = base;
    other.setTags({QStringLiteral("a"), QStringLiteral("a")});
    QVERIFY(other != base);
}

void TestBusinessProfile::categoryList()
{
    RVBusinessCategoryList list;
    QVERIFY(list.category(5).isNull());
    list.add(5, QStringLiteral("Food"));
    list.add(3, QStringLiteral("Health"));
    list.add(5, QStringLiteral("Drinks"));
    QCOMPARE(list.list().size(), 2);
    QCOMPARE(list.list().at(0)->name(), QStringLiteral("Food"));
    QCOMPARE(list.list().at(1)->id(), qint64(3));
    QCOMPARE(list.category(5), list.list().at(0));
    QVERIFY(list.category(4).isNull());
    list.clear();
    QVERIFY(list.list().isEmpty());
    QVERIFY(list.category(5).isNull());
}

void TestBusinessProfile::card()
{
    auto* peer = rig::token<crv::base::RVPeerData>(3);
    RVBusinessCard card(peer);
    QCOMPARE(card.peer(), peer);
    QVERIFY(card.photo() == nullptr);
    QCOMPARE(card.categoryId(), qint64(0));
    QCOMPARE(card.availability().type(), 0);
    QVERIFY(!card.availability().interval().isValid());
    card.setAvailability(RVBusinessAvailability(QSharedPointer<biz::TLBusinessCurrentAvailability>(
        QSharedPointer<biz::TL_businessCurrentAvailabilityBusy>::create())));
    QCOMPARE(card.availability().type(), 3);
    card.setPhoto(context_.model()->addPhoto(photoOf(505)));
    QCOMPARE(card.photo()->id(), qint64(505));
}

// Business names stand beside other words ("Photos by %1"): they cannot
// reverse them.
void TestBusinessProfile::namesWithoutDirectionControls()
{
    const RVBusinessInfo info(*infoOf(QStringLiteral("\u202EClin\u2067ic\u2069\u202C"), {}));
    QCOMPARE(info.name(), QStringLiteral("Clinic"));
    QCOMPARE(info.description(), QStringLiteral("desc"));
    RVBusinessCard card(rig::token<crv::base::RVPeerData>(3));
    card.setName(QStringLiteral("\u202BBakery\u2066 \u200Fnorth\u202A"));
    QCOMPARE(card.name(), QStringLiteral("Bakery \u200Fnorth"));
    card.setName(u"\u0010\u0001\u0010Bakery\u0010\u0002\u0010"_qs);
    QCOMPARE(card.name(), QStringLiteral("Bakery"));
}

void TestBusinessProfile::extendedProfileNotifications()
{
    RVBusinessProfileOwner owner(context_.model());
    CountingSubscriber subscriber;
    subscriber.setBusinessProfileOwner(&owner);
    owner.setExtendedProfile(doctorJson(QStringLiteral("Anna")));
    QCOMPARE(subscriber.calls, 1);
    QVERIFY(owner.hasExtendedProfile());
    QCOMPARE(owner.extendedProfile()->fullName(), QStringLiteral("Anna"));

    owner.setExtendedProfile(QStringLiteral("not json"));
    QCOMPARE(subscriber.calls, 2);
    QVERIFY(owner.extendedProfile().isNull());
    QVERIFY(!owner.hasExtendedProfile());
}

void TestBusinessProfile::extendedAvailabilityNeedsAProfile()
{
    RVBusinessProfileOwner owner(context_.model());
    CountingSubscriber subscriber;
    subscriber.setBusinessProfileOwner(&owner);
    owner.updateExtendedAvailability(unavailable());
    owner.setExtendedAvailabilityExpiresAt(QDateTime::currentDateTime());
    QCOMPARE(subscriber.calls, 0);

    // A profile without a name counts as none.
    owner.setExtendedProfile(doctorJson(QString()));
    QCOMPARE(subscriber.calls, 1);
    QVERIFY(owner.extendedProfile());
    QVERIFY(!owner.hasExtendedProfile());
    owner.updateExtendedAvailability(unavailable());
    QCOMPARE(subscriber.calls, 1);
    QCOMPARE(owner.extendedProfile()->availability().type(), -1);

    owner.setExtendedProfile(doctorJson(QStringLiteral("Anna")));
    owner.updateExtendedAvailability(unavailable());
    QCOMPARE(subscriber.calls, 3);
    QCOMPARE(owner.extendedProfile()->availability().type(), 3);
    owner.setExtendedAvailabilityExpiresAt(QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    QCOMPARE(subscriber.calls, 4);
    QCOMPARE(owner.extendedProfile()->availability().expiresAt(), 1800000000);
}

void TestBusinessProfile::subscribersAndOwnerLifetime()
{
    auto owner = std::make_unique<RVBusinessProfileOwner>(context_.model());
    QVERIFY(!owner->hasGalleryPhotos());
    auto early = std::make_unique<CountingSubscriber>();
    CountingSubscriber late;
    CountingSubscriber other;
    early->setBusinessProfileOwner(owner.get());
    late.setBusinessProfileOwner(owner.get());
    other.setBusinessProfileOwner(owner.get());
    other.setBusinessProfileOwner(nullptr);
    early.reset();
    owner->notifyBusinessProfileChanged();
    QCOMPARE(late.calls, 1);
    QCOMPARE(other.calls, 0);

    const auto gallery = owner->photoGallery();
    owner.reset();
    QVERIFY(late.businessProfileOwner() == nullptr);
    QCOMPARE(late.calls, 1);
    // The gallery lives on while held.
    QCOMPARE(gallery->count(), 0);
}

void TestBusinessProfile::subscriberDeletedDuringPassIsNotCalled()
{
    RVBusinessProfileOwner owner(context_.model());
    auto first = std::make_unique<CountingSubscriber>();
    auto second = std::make_unique<CountingSubscriber>();
    first->setBusinessProfileOwner(&owner);
    second->setBusinessProfileOwner(&owner);
    int calls = 0;
    // Whichever runs first deletes the other.
    first->onChanged = [&] {
        ++calls;
        second.reset();
    };
    second->onChanged = [&] {
        ++calls;
        first.reset();
    };
    owner.notifyBusinessProfileChanged();
    QCOMPARE(calls, 1);
    QVERIFY(!first || !second);
}

void TestBusinessProfile::galleryNotifications()
{
    RVBusinessProfileOwner owner(context_.model());
    QStringList log;
    CollectionRecorder recorder(&log, QStringLiteral("r"));
    recorder.setCollection(owner.photoGallery().data());
    QCOMPARE(log, QStringList{"r changed"});
    RVPhotoMedia* first = context_.model()->addPhoto(photoOf(601));
    RVPhotoMedia* second = context_.model()->addPhoto(photoOf(602));
    owner.photoGallery()->append(first);
    QVERIFY(owner.hasGalleryPhotos());
    owner.photoGallery()->setPhotos({second, first});
    QCOMPARE(owner.photoGallery()->at(0), second);
    owner.photoGallery()->removeByFileId(999);
    QCOMPARE(log, (QStringList{"r changed", "r added 601", "r changed"}));
    QVERIFY(owner.photoGallery()->at(2) == nullptr);
    QVERIFY(owner.photoGallery()->at(-1) == nullptr);
}

void TestBusinessProfile::removeByFileIdRemovesTheFirstOnly()
{
    RVPhotoMediaCollection collection;
    QStringList log;
    CollectionRecorder recorder(&log, QStringLiteral("r"));
    recorder.setCollection(&collection);
    RVPhotoMedia* shared = context_.model()->addPhoto(photoOf(701));
    RVPhotoMedia* other = context_.model()->addPhoto(photoOf(702));
    collection.setPhotos({other, shared, shared});
    log.clear();
    collection.removeByFileId(701);
    QCOMPARE(collection.count(), 2);
    QCOMPARE(collection.at(0), other);
    QCOMPARE(collection.at(1), shared);
    QCOMPARE(log, QStringList{"r removed 701"});
}

void TestBusinessProfile::collectionPhotoForSize()
{
    RVPhotoMediaCollection collection;
    RVPhotoMedia* photo = context_.model()->addPhoto(photoOf(801));
    collection.append(photo);
    QCOMPARE(collection.photoForSize(0, 200), photo->photoForSize(200, 1));
    QCOMPARE(collection.photoForSize(0, 200)->width(), 320);
    QVERIFY(collection.photoForSize(1, 200).isNull());
    QVERIFY(collection.photoForSize(-1, 200).isNull());
}

void TestBusinessProfile::setCollectionNull()
{
    RVPhotoMediaCollection collection;
    QStringList log;
    CollectionRecorder recorder(&log, QStringLiteral("r"));
    recorder.setCollection(&collection);
    log.clear();
    recorder.setCollection(nullptr);
    QCOMPARE(log, QStringList{"r changed, none"});
    collection.append(context_.model()->addPhoto(photoOf(901)));
    QCOMPARE(log, QStringList{"r changed, none"});
}

void TestBusinessProfile::collectionDestroyed()
{
    auto collection = std::make_unique<RVPhotoMediaCollection>();
    QStringList log;
    CollectionRecorder a(&log, QStringLiteral("a"));
    CollectionRecorder b(&log, QStringLiteral("b"));
    a.setCollection(collection.get());
    b.setCollection(collection.get());
    log.clear();
    collection.reset();
    log.sort();
    QCOMPARE(log, (QStringList{"a changed, none", "b changed, none"}));
    QVERIFY(a.collection() == nullptr);
    QVERIFY(b.collection() == nullptr);
}

void TestBusinessProfile::collectionSubscriberDeletedDuringPass()
{
    RVPhotoMediaCollection collection;
    QStringList log;
    auto a = std::make_unique<CollectionRecorder>(&log, QStringLiteral("a"));
    auto b = std::make_unique<CollectionRecorder>(&log, QStringLiteral("b"));
    a->setCollection(&collection);
    b->setCollection(&collection);
    a->onChanged = [&] { b.reset(); };
    b->onChanged = [&] { a.reset(); };
    log.clear();
    collection.setPhotos({});
    QCOMPARE(log.size(), 1);
    // And while the collection goes.
    auto gone = std::make_unique<RVPhotoMediaCollection>();
    auto c = std::make_unique<CollectionRecorder>(&log, QStringLiteral("c"));
    auto d = std::make_unique<CollectionRecorder>(&log, QStringLiteral("d"));
    c->setCollection(gone.get());
    d->setCollection(gone.get());
    c->onChanged = [&] { d.reset(); };
    d->onChanged = [&] { c.reset(); };
    log.clear();
    gone.reset();
    QCOMPARE(log.size(), 1);
}

QTEST_MAIN(TestBusinessProfile)
#include "tst_businessprofile.moc"
