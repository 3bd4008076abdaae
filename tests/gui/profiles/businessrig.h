/*
 * Builds business protocol records from plain test values and runs a signed-in client that can
 * receive them. Info and Range values pass through infoRecord() and scheduleRecord() into
 * profileRecord(), while arrived() goes the other way and decodes what the client sent. Rig adds
 * the business service to the main screen rig: startAll() must succeed before the accessors,
 * person() or push() are used, and stopAll() ends the session. Context, people and updates share
 * one organisation id, so a pushed update concerns the context that the accessors look up.
 */
#pragma once

// The business card and editors on the real facade's main window, signed in
// at the loopback test server in organisation 7, whose business service
// answers and records the business requests. The own user and the people
// made here get business profiles from protocol records, as the profile
// answer gives them.

#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/context/context.h"
#include "base/model/businessprofile.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/dialogholder.h"
#include "tests/base/history/messagerig.h"
#include "tests/gui/mainscreen/mainscreenrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/businessservice.h"
#include "tl/schema/business/profile.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/business/schedule.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/updates/userupdates.h"

#include <QTest>

#include <memory>

namespace businesstest {

using windowstest::kWait;
namespace biz = tl::business;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// The context is activated and looked up under this id, and new people and updates carry it too; a
// different value in one place would miss the others.
constexpr qint32 kOrganization = 7;

// The information of a test business.
struct Info {
    QString name = QStringLiteral("Blue Bakery");
    QString description = QStringLiteral("Bread and cakes");
    QString address = QStringLiteral("Harbour Street 5");
    QString email = QStringLiteral("shop@bakery.test");
    QString contact = QStringLiteral("+15550199");
    // Matches the category that startAll() adds to the model as "Bakery"; another id needs its own
    // entry there to have a name.
    qint64 categoryId = 3;
    QStringList tags = {QStringLiteral("bread")};
    QString site = QStringLiteral("bakery.test");
    bool searchable = true;
    bool scheduledCalls = false;
};

// One opening range in UTC and its days (1 Monday ... 7 Sunday).
struct Range {
    // Both times are handed to RVTimeInterval unchanged, so tests give them in UTC whatever the
    // machine's time zone.
    QTime from;
    QTime to;
    QList<int> days;
};

// Sunday is the default branch: 7 lands there, and so does a number outside 1 to 7, without an
// error. Callers therefore keep to that range.
inline QSharedPointer<tl::TLDayOfWeek> dayRecord(int day)
{
    switch (day) {
        case 1:
            return QSharedPointer<tl::TL_dayOfWeekMonday>::create();
        case 2:
            return QSharedPointer<tl::TL_dayOfWeekTuesday>::create();
        case 3:
            return QSharedPointer<tl::TL_dayOfWeekWednesday>::create();
        case 4:
            return QSharedPointer<tl::TL_dayOfWeekThursday>::create();
        case 5:
            return QSharedPointer<tl::TL_dayOfWeekFriday>::create();
        case 6:
            return QSharedPointer<tl::TL_dayOfWeekSaturday>::create();
        default:
            return QSharedPointer<tl::TL_dayOfWeekSunday>::create();
    }
}

// The record takes its fields by position, and several neighbours are plain strings, so swapping
// two of them would still compile. The two flags of Info go into a nested privacy record, and the
// date is fixed to keep the record the same from run to run.
inline QSharedPointer<biz::TL_businessInfo> infoRecord(const Info& info)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>> tags;
    for (const QString& tag : info.tags)
        tags.append(TLstring(tag));
    return QSharedPointer<biz::TL_businessInfo>::create(
        TLstring(info.name), TLstring(info.description), TLstring(info.address),
        TLstring(info.email), TLstring(info.contact), TLlong(quint64(info.categoryId)), tags,
        TLstring(info.site),
        QSharedPointer<biz::TL_businessProfilePrivacy>::create(TLBool(info.searchable),
                                                               TLBool(info.scheduledCalls)),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
}

// A range becomes one schedule item carrying all its days: 09:00 to 17:00 with days {1, 2} gives a
// single item with Monday and Tuesday. Two ranges on the same day stay two items, and an empty
// list gives a schedule without items.
inline QSharedPointer<biz::TL_businessSchedule> scheduleRecord(const QList<Range>& ranges)
{
    auto schedule = QSharedPointer<biz::TL_businessSchedule>::create();
    for (const Range& range : ranges) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDayOfWeek>> days;
        for (int day : range.days)
            days.append(dayRecord(day));
        schedule->items.append(QSharedPointer<biz::TL_businessScheduleItem>::create(
            crv::base::RVTimeInterval(range.from, range.to, false).toTL(), days));
    }
    return schedule;
}

// Without arguments beyond the info, the profile has no opening hours and no photo, is active and
// counts as available. A null availability selects that last default; a test passes its own record
// to get another state.
inline biz::TL_businessProfile profileRecord(
    const Info& info, const QList<Range>& ranges = {},
    const QSharedPointer<biz::TLBusinessAvailability>& availability = nullptr)
{
    return biz::TL_businessProfile(
        infoRecord(info), QSharedPointer<tl::TL_photoEmpty>::create(), scheduleRecord(ranges),
        availability ? availability
                     : QSharedPointer<biz::TL_businessAvailabilityAvailable>::create(),
        QSharedPointer<biz::TL_businessProfileStatusActive>::create(),
        QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)));
}

// The request of a method as the server saw it, decoded; null when fewer arrived.
template <class Request>
QSharedPointer<Request> arrived(const signintest::SignInRig& rig, int index = 0)
{
    // The type id picks out the requests of this method, so index counts among those and not among
    // all traffic; 0 is the first in the list.
    const QList<testserver::ClientItem> items = rig.service.sessions->arrivals(Request::kTypeId);
    if (index < 0 || index >= items.size())
        return nullptr;
    const QByteArray& bytes = items.at(index).method;
    // The stream reads from the bytes held by the local list, which stays alive until the request
    // is decoded. The dynamic cast gives null when the decoded object is of another type.
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    return tl::testsupport::readRequest(in).template dynamicCast<Request>();
}

class Rig : public mainscreentest::MainScreenRig {
public:
    bool startAll(QString* reason)
    {
        if (!start(reason))
            return false;
        // The service needs the sessions that start() sets up, and it is in place before the
        // sign-in so that it can answer requests the client makes from then on.
        business = std::make_unique<testserver::BusinessService>(*service.sessions);
        if (!showWindow() || !startConnected() || !signInByPhone()) {
            *reason = QStringLiteral("no sign-in");
            return false;
        }
        // Activation comes before self(), which goes through the context of this organisation;
        // without it context() would have nothing to find.
        appManager->activateContext(kOrganization, ::PeerId(), false);
        facade()->showScreen(crv::gui::MainWindow::ScreenMain);
        if (!waitForUpdateStates() || !self()) {
            *reason = QStringLiteral("no own user");
            return false;
        }
        model()->businessCategories()->add(3, QStringLiteral("Bakery"));
        return true;
    }
    void stopAll()
    {
        // The service was built on the rig's sessions, so it goes first, while they still exist.
        business.reset();
        stop();
    }

    crv::base::Context* context() const { return appManager->findContext(kOrganization); }
    // Neither this nor self() checks the context for null, so both need the organisation to be
    // active. self() does allow for a missing own user and returns null then, which startAll()
    // uses as its last check.
    crv::base::RVModel* model() const { return context()->model(); }
    crv::base::RVUser* self() const
    {
        crv::base::RVPeerData* peer = model()->selfUser();
        return peer ? peer->toUser() : nullptr;
    }
    crv::base::PersistentAccount* account() const
    {
        return accounts->account() ? accounts->account()->asPersistent() : nullptr;
    }
    // A new person of organisation 7.
    crv::base::RVUser* person()
    {
        // Ids run upwards from 700 and are not reused within a rig, so a second call gives person
        // 701 instead of updating the first.
        const qint32 id = nextUser_++;
        model()->addUser(msgrig::userRecord(id, kOrganization, QStringLiteral("Friend")), true);
        // The user is read back from the model, so the pointer is the model's own object and the
        // caller does not delete it.
        return model()->findPeer(PeerId::User, id)->toUser();
    }
    // Pushes one business update of organisation 7.
    template <class Update>
    void push(const QSharedPointer<Update>& update)
    {
        updates->appendUser(kOrganization, update);
    }

    // Clicks the holder's accept button (true) or cancel button.
    bool clickHolder(bool accept) const { return clickBox(accept); }

    // As a member of the derived class it is destroyed before the base rig's members, so the order
    // of stopAll() also holds when a test ends without calling it.
    std::unique_ptr<testserver::BusinessService> business;

private:
    qint32 nextUser_ = 700;
};

using windowstest::runWithWindowManager;

}  // namespace businesstest
