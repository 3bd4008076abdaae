// Organisation records: categories, photo sizes (real remote photos, some
// loaded from the loopback test server's file store), roles and permissions,
// equality, and the account notices a loaded photo sends.

#include "base/account/account.h"
#include "base/model/organization.h"
#include "base/model/photo.h"
#include "config/runtimeconfig.h"
#include "tests/base/contextrig.h"
#include "tests/base/model/filestorefixture.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/root/photos.h"

#include <QTest>

#include <memory>

using crv::AbstractPhoto;
using crv::base::AccountRole;
using crv::base::AccountSubscriber;
using crv::base::PersistentAccount;
using crv::base::PersistentAccountSubscriber;
using crv::base::RVOrganization;
using crv::base::RVOrgSubcategory;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
namespace adm = tl::administration;
namespace cat = tl::categories;

namespace {

// The limit for loads from the file store. The waiting macros return as soon as their condition
// holds, so a long limit costs time only on failure.
constexpr int kWait = modeltest::kFileStoreWait;
constexpr qint32 kOrganization = 7;
// Part of the file location. A file added to the store has to carry the same hash and the id built
// in sizeOf(), or the load would ask for something else.
constexpr quint64 kAccessHash = 0x5566778899aabbccull;

// The same call provides the bytes put into the store and the byte count announced in sizeOf(), so
// the two agree for a given width.
QByteArray picture(int width)
{
    return modeltest::pngPicture(width, width, Qt::darkYellow);
}

// One size: "b320" still on the server (file id fileBase + width), "b320L"
// with its bytes, so already loaded.
QSharedPointer<tl::TLPhotoSize> sizeOf(const QString& entry, quint64 fileBase)
{
    QString letter;
    qsizetype i = 0;
    // For "b320L" the loop stops at the digit with letter "b" and i = 1; the width is then the 5 -
    // 1 - 1 = 3 characters "320". Names of several letters work as well: "full100" gives "full"
    // and 100. A capital L is kept out of the name because it marks a loaded size.
    while (i < entry.size() && entry.at(i).isLetter() && entry.at(i) != QLatin1Char('L'))
        letter += entry.at(i++);
    const bool loaded = entry.endsWith(QLatin1Char('L'));
    const int width = entry.mid(i, entry.size() - i - (loaded ? 1 : 0)).toInt();
    // The width is added to the base to give each size its own file id: base 0xa000 with "a160"
    // gives 0xa0a0, the id loadedPhotoTellsTheAccount() stores its file under.
    const auto location = QSharedPointer<tl::TL_fileLocation>::create(
        TLlong(fileBase + quint64(width)), TLint(kOrganization), TLlong(kAccessHash));
    if (loaded) {
        // The bytes are a 4 pixel picture whatever width is announced. A test that expects 320
        // from "b320L" thus also shows that width() reports the announced width, not that of the
        // decoded picture.
        const QByteArray bytes = picture(4);
        return QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring(letter), location, TLint(width), TLint(width), TLstring(bytes.toStdString()));
    }
    return QSharedPointer<tl::TL_photoSize>::create(TLstring(letter), location, TLint(width),
                                                    TLint(width), TLint(picture(width).size()));
}

// Nothing is added to the store under the default base, so a size without L stays unloaded there.
// Tests that load for real pass a base of their own, which also keeps their file ids apart.
QSharedPointer<tl::TLPhoto> photoOf(const QStringList& entries, quint64 fileBase = 0x9000)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    for (const QString& entry : entries)
        sizes.append(sizeOf(entry, fileBase));
    return QSharedPointer<tl::TL_photo>::create(TLlong(1), TLlong(2), TLint(3), TLstring(),
                                                QSharedPointer<tl::TL_geoPointEmpty>::create(),
                                                sizes);
}

// Builds a record that is the same each time except for the arguments, so equality tests can vary
// one thing. Without a photo it gets the empty photo object and not a null pointer; without an
// account there is nobody to notify.
QSharedPointer<RVOrganization> organization(qint32 id,
                                            const QSharedPointer<tl::TLPhoto>& photo = {},
                                            PersistentAccount* account = nullptr,
                                            const QString& name = QStringLiteral("Acme"))
{
    return QSharedPointer<RVOrganization>::create(
        account, id, name, QStringLiteral("desc"), QStringLiteral("a@b.c"), QStringLiteral("acme"),
        true,
        QSharedPointer<cat::TL_organizationCategory>::create(TLlong(11), TLint(2),
                                                             TLstring("Health")),
        QSharedPointer<cat::TL_organizationSubcategory>::create(TLlong(12), TLint(3),
                                                                TLstring("Clinics")),
        photo ? photo : QSharedPointer<tl::TLPhoto>(QSharedPointer<tl::TL_photoEmpty>::create()),
        RVOrganization::Registered);
}

// Each call creates a new role object, even for the same id. equalityIgnoresCategoryAndPhoto()
// relies on this.
QSharedPointer<AccountRole> role(qint64 id, const QList<QSharedPointer<adm::TLPermission>>& grants)
{
    adm::TL_accountRole tl;
    tl.id = TLlong(quint64(id));
    tl.name = TLstring("role");
    for (const auto& grant : grants)
        tl.permissions.append(grant);
    return QSharedPointer<AccountRole>::create(tl);
}

// Keeps all notices in one list, so a test can check their order as well as their number.
class RecordingSubscriber : public PersistentAccountSubscriber {
public:
    using PersistentAccountSubscriber::PersistentAccountSubscriber;
    void onAccountUpdated() override { calls.append(QStringLiteral("account")); }
    void onAccountDestroyed() override { calls.append(QStringLiteral("destroyed")); }
    void onOrganizationUpdated(RVOrganization* organization) override
    {
        calls.append(QStringLiteral("organization %1").arg(organization->id()));
    }
    QStringList calls;
};

// Listens through the plain interface and records no organisation notices. Side by side with
// RecordingSubscriber it shows which changes count as a change of the account itself.
class PlainSubscriber : public AccountSubscriber {
public:
    using AccountSubscriber::AccountSubscriber;
    void onAccountUpdated() override { calls.append(QStringLiteral("account")); }
    void onAccountDestroyed() override { calls.append(QStringLiteral("destroyed")); }
    QStringList calls;
};

}  // namespace

class TestOrganization : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fieldsAndCategories();
    void emptySubcategory();
    void nameWithoutDirectionControls();
    void photoForSize_data();
    void photoForSize();
    void noSquareSizes();
    void laterLetterReplaces();
    void roles();
    void permissionCodes_data();
    void permissionCodes();
    void equalityIgnoresCategoryAndPhoto();
    void currentAndDefault();
    void loadedPhotoTellsTheAccount();
    void lateCallbackOfDeadRecord();
    void lateCallbackAfterTheAccount();
    void accountDestroyedDetachesSubscribers();

private:
    modeltest::FileStoreFixture store_;
    // A reference into store_, so store_ has to be declared first.
    nettest::ServiceRig& rig_ = store_.rig;
};

void TestOrganization::initTestCase()
{
    // start() reports success with an empty string; any other text is the reason shown when the
    // tests are given up.
    const QString failure = store_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestOrganization::cleanupTestCase()
{
    store_.stop();
}

void TestOrganization::fieldsAndCategories()
{
    const auto record = organization(5);
    QCOMPARE(record->id(), 5);
    QCOMPARE(record->name(), QStringLiteral("Acme"));
    QCOMPARE(record->email(), QStringLiteral("a@b.c"));
    QCOMPARE(record->category().id(), qint64(11));
    QCOMPARE(record->category().priority(), 2);
    QCOMPARE(record->category().name(), QStringLiteral("Health"));
    // The kind tells the two levels apart: 0 for a category, 1 for a subcategory. It belongs to
    // the place in the record, not to the value put there.
    QCOMPARE(record->category().kind(), 0);
    QCOMPARE(record->subcategory().name(), QStringLiteral("Clinics"));
    QCOMPARE(record->subcategory().kind(), 1);
    QCOMPARE(record->registrationState(), 3);
    QCOMPARE(record->registrationType(), 0);
    QVERIFY(!record->isSearchable());
    QVERIFY(record->editableProfiles());

    // The setters copy id, priority and name only.
    record->setCategory(RVOrgSubcategory(QSharedPointer<cat::TL_organizationSubcategory>::create(
        TLlong(40), TLint(1), TLstring("Dental"))));
    QCOMPARE(record->category().id(), qint64(40));
    // The value passed in was a subcategory of kind 1, yet the record's category keeps kind 0.
    QCOMPARE(record->category().kind(), 0);
    // The empty photo has no sizes, so any wanted width gives null.
    QVERIFY(organization(6)->photoForSize(100).isNull());
}

void TestOrganization::emptySubcategory()
{
    // The empty constructor brings no id, priority or name; they read as 0, 0 and an empty text,
    // while the kind is still that of a subcategory.
    const RVOrgSubcategory empty(QSharedPointer<cat::TL_organizationSubcategoryEmpty>::create());
    QCOMPARE(empty.id(), qint64(0));
    QCOMPARE(empty.priority(), 0);
    QVERIFY(empty.name().isEmpty());
    QVERIFY(empty.isEmpty());
    QCOMPARE(empty.kind(), 1);
    // A default-constructed value counts as empty too, so callers need just one check.
    QVERIFY(RVOrgSubcategory().isEmpty());
}

// The name stands beside other words ("... just joined %1"): it cannot
// reverse them.
void TestOrganization::nameWithoutDirectionControls()
{
    // Embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069) are removed wherever
    // they stand, in the middle of a word as well. An escape takes exactly four hex digits, so the
    // A after 202E is a letter of the name.
    const auto record =
        organization(5, {}, nullptr, QStringLiteral("\u202EAc\u2067me\u2069\u202C\u202A"));
    QCOMPARE(record->name(), QStringLiteral("Acme"));
    // The setter has to filter like the constructor. The right-to-left mark U+200F stays: it does
    // not open a run that could reach into the words that follow.
    record->setName(QStringLiteral("\u202Dne\u2066w\u2068 \u200Fname\u202B"));
    QCOMPARE(record->name(), QStringLiteral("new \u200Fname"));
    // Other control characters, here U+0001, U+0002 and U+0010, are dropped as well.
    record->setName(u"\u0010\u0001\u0010Acme\u0010\u0002\u0010"_qs);
    QCOMPARE(record->name(), QStringLiteral("Acme"));
}

// The choice starts with the smallest size that is at least as wide as wanted, or the widest if
// none is. If that one is not loaded, a wider loaded one is taken instead. A narrower one is not,
// even if it is loaded.
void TestOrganization::photoForSize_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("width");  // of the answer; 0: null
    const QStringList loaded{"a160L", "b320L", "c640L"};
    QTest::newRow("200") << loaded << 200 << 320;
    QTest::newRow("640") << loaded << 640 << 640;
    QTest::newRow("1000") << loaded << 1000 << 640;
    QTest::newRow("0") << loaded << 0 << 160;
    // For 200 the fit is b with 320, but it would have to be fetched first, so the loaded c with
    // 640 is used.
    QTest::newRow("b not loaded") << QStringList{"a160L", "b320", "c640L"} << 200 << 640;
    // Nothing wider is loaded, so b is returned unloaded for the caller to load. The loaded a with
    // 160 would be too small for 200.
    QTest::newRow("b and c not loaded") << QStringList{"a160L", "b320", "c640"} << 200 << 320;
    QTest::newRow("d not loaded is kept") << QStringList{"a160L", "d1280"} << 1000 << 1280;
    // Sizes named s, m or full are not candidates here, even when loaded. noSquareSizes() shows
    // that photoAt() still reaches them.
    QTest::newRow("family 0 only") << QStringList{"s90L", "m320L", "full1280L"} << 200 << 0;
    // Letters are case-sensitive: B is as unknown as z, and neither replaces b.
    QTest::newRow("unknown letter") << QStringList{"z320L", "B320L"} << 200 << 0;
}

void TestOrganization::photoForSize()
{
    QFETCH(QStringList, sizes);
    QFETCH(int, wanted);
    QFETCH(int, width);
    const auto record = organization(5, photoOf(sizes));
    const QSharedPointer<AbstractPhoto> photo = record->photoForSize(wanted);
    // A width of 0 in the row means that no photo may be returned at all.
    if (width == 0) {
        QVERIFY(photo.isNull());
        return;
    }
    QVERIFY(photo);
    QCOMPARE(photo->width(), width);
}

void TestOrganization::noSquareSizes()
{
    const auto record =
        organization(5, photoOf({"s90L", "m320", "x800", "y1280", "w2560", "full100"}));
    QCOMPARE(record->photoAt(0)->width(), 90);
    QCOMPARE(record->photoAt(5)->width(), 100);
    // One width below all sizes, one between them and one above. None may fall back to the sizes
    // that photoAt() returns.
    for (int width : {0, 100, 5000})
        QVERIFY(record->photoForSize(width).isNull());
    // Setting the empty photo has to clear the old sizes and not just leave them in place.
    record->setPhoto(QSharedPointer<tl::TL_photoEmpty>::create());
    QVERIFY(record->photoAt(0).isNull());
}

void TestOrganization::laterLetterReplaces()
{
    const auto record = organization(5, photoOf({"a100L", "a150L"}));
    // Both sizes would fit a wanted width of 10, and 100 would win as the smaller one. The answer
    // 150 shows that the second "a" took the place of the first.
    QCOMPARE(record->photoForSize(10)->width(), 150);
}

void TestOrganization::roles()
{
    const auto record = organization(5);
    QVERIFY(!record->hasPermission(4));
    record->addRole(role(5, {QSharedPointer<adm::TL_permissionReportSpam>::create()}));
    record->addRole(role(9, {QSharedPointer<adm::TL_permissionCreateChannel>::create()}));
    // A permission holds if any of the roles grants it: 4 comes from role 9 and 13 from role 5.
    QVERIFY(record->hasPermission(4));
    QVERIFY(record->hasPermission(13));
    record->removeRole(9);
    QVERIFY(!record->hasPermission(4));
    // Removing an id that no role has changes nothing.
    record->removeRole(77);
    // A role with an id already present replaces the old one and is not merged with it: 8 appears
    // and 13 from the first version is gone.
    record->addRole(role(5, {QSharedPointer<adm::TL_permissionStartP2PCall>::create()}));
    QVERIFY(record->hasPermission(8));
    QVERIFY(!record->hasPermission(13));
    record->clearRoles();
    QVERIFY(!record->hasPermission(8));
}

void TestOrganization::permissionCodes_data()
{
    QTest::addColumn<QSharedPointer<adm::TLPermission>>("permission");
    // The numeric code callers pass to hasPermission(). Permissions without a number of their own,
    // the last two rows, end up as 0.
    QTest::addColumn<int>("code");
    using P = QSharedPointer<adm::TLPermission>;
    // P converts each pointer to the base type, because a row accepts only values of exactly the
    // type its column was declared with.
    QTest::newRow("edit role") << P(QSharedPointer<adm::TL_permissionEditRole>::create()) << 1;
    QTest::newRow("create channel")
        << P(QSharedPointer<adm::TL_permissionCreateChannel>::create()) << 4;
    QTest::newRow("p2p call") << P(QSharedPointer<adm::TL_permissionStartP2PCall>::create()) << 8;
    QTest::newRow("report spam") << P(QSharedPointer<adm::TL_permissionReportSpam>::create()) << 13;
    QTest::newRow("edit subscriptions")
        << P(QSharedPointer<adm::TL_permissionEditSubscriptions>::create()) << 17;
    QTest::newRow("channel categories")
        << P(QSharedPointer<adm::TL_permissionEditChannelCategories>::create()) << 0;
    QTest::newRow("integration api")
        << P(QSharedPointer<adm::TL_permissionUseIntegrationApi>::create()) << 0;
}

void TestOrganization::permissionCodes()
{
    QFETCH(QSharedPointer<adm::TLPermission>, permission);
    QFETCH(int, code);
    const auto granted = role(3, {permission});
    QCOMPARE(granted->id(), qint64(3));
    QCOMPARE(granted->name(), QStringLiteral("role"));
    QVERIFY(granted->hasPermission(code));
    // Goes through all codes from 0 to 17, so a permission that also sets a neighbouring code is
    // caught. In the rows for 0, the code 0 itself is the granted one.
    for (int other = 0; other <= 17; ++other) {
        if (other != code)
            QVERIFY(!granted->hasPermission(other));
    }
}

void TestOrganization::equalityIgnoresCategoryAndPhoto()
{
    const auto first = organization(5, photoOf({"a160L"}));
    const auto second = organization(5);
    second->setCategory(RVOrgSubcategory());
    // The records differ in photo and category and are equal all the same.
    QVERIFY(*first == *second);
    // Added to both records as the same object, since roles are compared by identity and not by
    // content.
    const auto shared = role(9, {});
    first->addRole(shared);
    QVERIFY(*first != *second);
    second->addRole(shared);
    QVERIFY(*first == *second);
    // The same id with another role object differs.
    second->addRole(role(9, {}));
    QVERIFY(*first != *second);
    // Puts the shared role back, replacing the one with the same id, so that the searchable flag
    // is the only difference left for the next check.
    second->addRole(shared);
    second->setSearchable(true);
    QVERIFY(*first != *second);
    QVERIFY(*organization(5) != *organization(5, {}, nullptr, QStringLiteral("Other")));
}

// isCurrent() compares the record's id with that of the environment's context at the time of the
// call, and isDefault() compares it with the configured default.
void TestOrganization::currentAndDefault()
{
    const auto record = organization(kOrganization);
    rig_.environment.context = nullptr;
    QVERIFY(!record->isCurrent());
    rig::TestContext other(kOrganization + 1);
    rig_.environment.context = &other;
    QVERIFY(!record->isCurrent());
    rig::TestContext own(kOrganization);
    rig_.environment.context = &own;
    QVERIFY(record->isCurrent());
    // The environment holds a plain pointer to a local object, so it is cleared before that object
    // goes out of scope.
    rig_.environment.context = nullptr;

    // Read from the configuration, so the test holds for whatever default is set there.
    const qint32 defaultId = crv::config::runtimeConfig().defaultOrganizationId;
    QVERIFY(organization(defaultId)->isDefault());
    QVERIFY(!organization(defaultId + 1)->isDefault());
    QVERIFY(record->isFeature8Available());
}

void TestOrganization::loadedPhotoTellsTheAccount()
{
    const quint64 base = 0xa000;
    // The file must be in the store before the first ensureLoaded(), and its id must be the one
    // sizeOf() derives from "a160".
    rig_.sessions->addFile(base + 160, kAccessHash, picture(160));
    const qint32 defaultId = crv::config::runtimeConfig().defaultOrganizationId;
    PersistentAccount account(42);
    RecordingSubscriber persistent(&account);
    PlainSubscriber plain(&account);
    QCOMPARE(persistent.account(), &account);

    const auto other = organization(defaultId + 1, photoOf({"a160"}, base), &account);
    // False means the bytes are not there yet. The call has started the load, which finishes once
    // the event loop runs.
    QVERIFY(!other->photoForSize(160)->ensureLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(other->photoForSize(160)->isLoaded(), kWait);
    // For a record other than the default one, a finished load brings a single organisation notice
    // and no account notice, so the plain subscriber hears nothing.
    QCOMPARE(persistent.calls, QStringList{QStringLiteral("organization %1").arg(defaultId + 1)});
    QVERIFY(plain.calls.isEmpty());

    // The default organisation also counts as an account change.
    persistent.calls.clear();
    const auto defaultRecord = organization(defaultId, photoOf({"a160"}, base), &account);
    // The result is not checked here: the location is the one already fetched for the other
    // record.
    defaultRecord->photoForSize(160)->ensureLoaded();
    QTRY_VERIFY_WITH_TIMEOUT(defaultRecord->photoForSize(160)->isLoaded(), kWait);
    // The order matters: the organisation notice comes first, then the account notice. The plain
    // subscriber gets just the latter.
    QCOMPARE(persistent.calls, (QStringList{QStringLiteral("organization %1").arg(defaultId),
                                            QStringLiteral("account")}));
    QCOMPARE(plain.calls, QStringList{QStringLiteral("account")});

    persistent.calls.clear();
    defaultRecord->notifyUpdated();
    // Calling notifyUpdated() by hand gives the same two notices as a finished load.
    QCOMPARE(persistent.calls.size(), 2);
}

void TestOrganization::lateCallbackOfDeadRecord()
{
    const quint64 base = 0xb000;
    rig_.sessions->addFile(base + 160, kAccessHash, picture(160));
    PersistentAccount account(42);
    RecordingSubscriber subscriber(&account);
    auto record = organization(kOrganization, photoOf({"a160"}, base), &account);
    // A widget still holds the size when the record goes.
    const QSharedPointer<AbstractPhoto> size = record->photoForSize(160);
    QVERIFY(!size->ensureLoaded());
    // The event loop has not run since the load was started, so the record is certain to be gone
    // before the load can finish.
    record.reset();
    QTRY_VERIFY_WITH_TIMEOUT(size->isLoaded(), kWait);
    // The account and its subscriber are still alive, so a callback that ignored the record's end
    // would show up here.
    QVERIFY(subscriber.calls.isEmpty());
}

// The reverse of the test above: the record lives on and the account goes first. The record was
// given a plain pointer and must not use it after that.
void TestOrganization::lateCallbackAfterTheAccount()
{
    const quint64 base = 0xc000;
    rig_.sessions->addFile(base + 160, kAccessHash, picture(160));
    auto account = std::make_unique<PersistentAccount>(42);
    RecordingSubscriber subscriber(account.get());
    const auto record = organization(kOrganization, photoOf({"a160"}, base), account.get());
    QVERIFY(!record->photoForSize(160)->ensureLoaded());
    account.reset();
    // The destructor tells its subscribers at once, without the event loop. The list must stay at
    // this one entry from here on.
    QCOMPARE(subscriber.calls, QStringList{QStringLiteral("destroyed")});
    QTRY_VERIFY_WITH_TIMEOUT(record->photoForSize(160)->isLoaded(), kWait);
    QCOMPARE(subscriber.calls, QStringList{QStringLiteral("destroyed")});
    // A direct notice on a record whose account is gone must do nothing, just like the one from
    // the finished load.
    record->notifyUpdated();
    QCOMPARE(subscriber.calls, QStringList{QStringLiteral("destroyed")});
}

void TestOrganization::accountDestroyedDetachesSubscribers()
{
    auto account = std::make_unique<PersistentAccount>(42);
    RecordingSubscriber persistent(account.get());
    PlainSubscriber plain(account.get());
    {
        // Registers and goes away while the account lives. Its destructor has to take it off the
        // list, or notifyUpdated() below would call a dead object.
        PlainSubscriber gone(account.get());
    }
    account->notifyUpdated();
    QCOMPARE(plain.calls, QStringList{QStringLiteral("account")});
    account.reset();
    QCOMPARE(plain.calls, (QStringList{QStringLiteral("account"), QStringLiteral("destroyed")}));
    // The subscribers outlive the account here. The cleared pointer tells their destructors that
    // there is nothing left to leave.
    QVERIFY(plain.account() == nullptr);
    QVERIFY(persistent.account() == nullptr);
    QCOMPARE(persistent.calls.last(), QStringLiteral("destroyed"));
}

QTEST_MAIN(TestOrganization)
#include "tst_organization.moc"
