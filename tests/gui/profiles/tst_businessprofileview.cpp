// The business profile view as view 5 of the real main screen, signed in at
// the loopback test server, and the chats page's business filter beside it.

#include "tests/gui/profiles/businessviewrig.h"
#include "tests/gui/support/hostiletexts.h"

#include "app/core/clock.h"
#include "base/model/anonymoususer.h"
#include "base/model/businessextendedprofile.h"
#include "base/model/photocollection.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/profiles/availabilitycombobox.h"
#include "gui/profiles/businessprofiledialog.h"
#include "gui/profiles/businesssearchfilterwidget.h"
#include "gui/profiles/businesssections.h"
#include "gui/profiles/panel/profileview.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/profiles/searchmodepanel.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/rating.h"
#include "gui/widgets/searchfield.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/account/account.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/users/users.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using businesstest::arrived;
using businessviewtest::availabilityRecord;
using businessviewtest::Extended;
using businessviewtest::extendedJson;
using businessviewtest::kWait;
using crv::base::RVBusinessExtendedAvailability;
using crv::gui::AvailabilityComboBox;
using crv::gui::BusinessProfileView;
using crv::gui::MainScreen;
using Content = crv::gui::BusinessProfileView::Content;
namespace biz = tl::business;
namespace av = tl::users::availability;

// Shows professional profiles in the main screen and checks the requests sent, the loading and
// failed states, the layout, the buttons, the availability box and how late answers are handled,
// and then the business filter of the chats page. Tests prepare the server's answers through
// businessPerson() or ownBusiness(). They then call showLoaded(), which waits for the rating as
// the sign of a loaded profile, or rig_.show() where the loading itself matters. The rig lasts for
// the whole run, so init() resets the delays, and cleanup() clears the overlay and any call. The
// last test destroys the main screen and has to bring it back.
Q_DECLARE_METATYPE(QList<int>)

namespace {

constexpr quint32 kFullUser = tl::users::TLPGetFullUser::kTypeId;
constexpr quint32 kProfile = biz::TLPGetBusinessProfile::kTypeId;
constexpr quint32 kExtended = biz::TLPGetExtendedUserProfile::kTypeId;
constexpr quint32 kAnonymousExtended = biz::TLPGetExtendedUserProfileOfAnonUser::kTypeId;
constexpr quint32 kGallery = biz::TLPGetBusinessGallery::kTypeId;
constexpr quint32 kNavigation = tl::account::TLPUpdateNavigationState::kTypeId;
constexpr quint32 kAvailability = av::TLPGetAvailabilityStatus::kTypeId;
constexpr quint32 kSetAvailability = av::TLPSetAvailabilityStatus::kTypeId;
// The order matters: the expected counts in initializeSends_data() are listed in the same order,
// with the navigation state at index 4 and the availability at index 5.
constexpr quint32 kMethods[] = {kFullUser, kProfile,    kExtended,
                                kGallery,  kNavigation, kAvailability};

QByteArray notFound()
{
    return testserver::objectBytes(tl::TL_errorNotFound());
}

// Everything but the name label.
QList<QWidget*> loadedWidgets(Content* content)
{
    // The list is meant for the question whether everything is hidden. It does not suit the
    // opposite one, since a loaded profile still hides the gallery section without photos and
    // several buttons for the own user.
    QList<QWidget*> widgets = {content->specializationLabel(),
                               content->availabilityBox(),
                               content->rating(),
                               content->chatButton(),
                               content->callButton(),
                               content->videoButton(),
                               content->shareButton(),
                               content->settingsSection(),
                               content->sharedMediaSection(),
                               content->infoSection(),
                               content->socialNetworksSection(),
                               content->hoursSection(),
                               content->extendedInfoSection(),
                               content->gallerySection()};
    return widgets;
}

// isVisible() is also false for a widget whose parent is hidden, so a test that wants proof that
// the view is on screen checks the name label as well.
bool allHidden(Content* content)
{
    for (QWidget* widget : loadedWidgets(content)) {
        if (widget->isVisible())
            return false;
    }
    return true;
}

}  // namespace

class TestBusinessProfileView : public QObject {
    Q_OBJECT

private:
    businessviewtest::Rig rig_;
    // Feeds the ids of gallery photos and goes up with each use, so that no photo id comes twice:
    // the first is 9300 + 5000 = 14300.
    qint32 nextUser_ = 5000;

    int arrivals(quint32 method) const { return rig_.arrivals(method); }

    // A business person whose extended profile the server gives.
    crv::base::RVUser* businessPerson(const Extended& extended = {})
    {
        crv::base::RVUser* user = rig_.person();
        user->setAccountType(1);
        // The answer is stored before the view is shown, because showing the view sends the
        // request for it.
        rig_.business->setExtendedProfile(user->id(), extendedJson(extended));
        return user;
    }
    crv::base::RVUser* ownBusiness()
    {
        crv::base::RVUser* self = rig_.self();
        self->setAccountType(1);
        // The own user's extended profile is stored under 0, unlike another person's, which goes
        // by the user id. The availability uses the real id in both cases.
        rig_.business->setExtendedProfile(0, extendedJson(Extended()));
        rig_.business->setAvailability(qint32(self->id()), availabilityRecord(true, 0));
        return self;
    }
    // Gives false when the view cannot be shown or the rating does not appear within kWait. The
    // rating is hidden while loading and after a failure, so seeing it means that the extended
    // profile has arrived.
    bool showLoaded(crv::base::RVUser* user)
    {
        return rig_.show(user) &&
               QTest::qWaitFor([this] { return rig_.content()->rating()->isVisible(); }, kWait);
    }

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startView(&reason), qPrintable(reason));
        // A fixed window size gives the screenshots and the positions the same ground on each run.
        rig_.window()->resize(1100, 760);
        QVERIFY(rig_.mainScreen());
        QVERIFY(rig_.mainScreen()->businessProfileView());
    }
    void cleanupTestCase()
    {
        // The calls manager is deleted while the view and the services behind it are still
        // running.
        if (crv::calls::CallsManager::exists())
            crv::calls::CallsManager::deleteInstance();
        rig_.stopView();
    }
    void init()
    {
        // The server side keeps a delay until it is changed, and the tests that set one do not
        // take it back. Resetting here, before each test and data row, also covers a test that
        // failed halfway.
        for (quint32 method : {kExtended, kAvailability, kGallery, kProfile, kSetAvailability})
            rig_.business->setDelay(method, 0);
    }
    void cleanup()
    {
        QVERIFY(rig_.clearOverlay());
        if (crv::calls::CallsManager::exists()) {
            // The call is set inactive before its manager goes, and the next row of calls() begins
            // by checking that no call is active.
            crv::calls::CallsManager::instance()->callEntity()->setState(crv::INACTIVE);
            crv::calls::CallsManager::deleteInstance();
        }
    }

    // The view is view 5, kept in the back list and not disposable.
    void viewOfTheMainScreen()
    {
        BusinessProfileView* view = rig_.view();
        QVERIFY(view);
        QCOMPARE(view->viewId(), 5);
        QVERIFY(view->isInHistory());
        QVERIFY(!view->isDisposable());
        QVERIFY(rig_.show(businessPerson()));
        QCOMPARE(rig_.mainScreen()->currentView(), 5);
        QCOMPARE(view->titleBar()->title(), QStringLiteral("Professional Profile"));

        // The business view stays off for the facade: it opens the card.
        crv::base::RVUser* other = businessPerson();
        other->setBusinessProfile(businesstest::profileRecord(businesstest::Info()));
        // The main screen leaves view 5 first. The content must then not take up the other user,
        // which it would if the facade opened this view instead of the card.
        rig_.mainScreen()->showView(1, false, false);
        rig_.facade()->showBusinessProfile(other);
        QVERIFY(rig_.waitFor<crv::gui::BusinessProfileDialog>());
        QVERIFY(rig_.view()->content()->user() != other);
    }

    // Every request for a person, only the navigation state for a blocked
    // one; the availability follows the extended profile.
    void initializeSends_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QList<int>>("sent");
        // The columns follow kMethods, so a person gets one request of each kind.
        QTest::newRow("person") << false << QList<int>{1, 1, 1, 1, 1, 1};
        // For a blocked person the single 1 at index 4 is the navigation state.
        QTest::newRow("blocked") << true << QList<int>{0, 0, 0, 0, 1, 0};
    }
    void initializeSends()
    {
        QFETCH(bool, blocked);
        QFETCH(QList<int>, sent);
        crv::base::RVUser* user = businessPerson();
        user->setBlocked(blocked);
        rig_.business->setAvailability(qint32(user->id()), availabilityRecord(true, 0));
        QList<int> before;
        for (quint32 method : kMethods)
            before.append(arrivals(method));
        QVERIFY(rig_.show(user));
        // Waits for the request that comes last. For a person that is the availability, which is
        // sent after the extended profile's answer, so the others have been counted by then.
        const quint32 last = blocked ? kNavigation : kAvailability;
        const int index =
            int(std::find(std::begin(kMethods), std::end(kMethods), last) - std::begin(kMethods));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(last), before.at(index) + 1, kWait);
        QList<int> delta;
        for (int i = 0; i < int(std::size(kMethods)); ++i)
            delta.append(arrivals(kMethods[i]) - before.at(i));
        // Comparing the whole list catches a request sent twice or one that should not be sent, as
        // well as a missing one.
        QCOMPARE(delta, sent);
        const auto navigation =
            arrived<tl::account::TLPUpdateNavigationState>(rig_, arrivals(kNavigation) - 1);
        QVERIFY(navigation && navigation->states.size() == 1);
        const tl::account::TL_navigationStateUserInfo* state =
            navigation->states.at(0)->asNavigationStateUserInfo();
        QVERIFY(state && state->user && state->user->asInputUser());
        QCOMPARE(state->user->asInputUser()->userId.value, qint32(user->id()));
        // The block is taken back because the model is shared with the tests that follow.
        user->setBlocked(false);
    }

    // "Loading..." until the extended profile, then the profile.
    void loadingThenProfile()
    {
        // The answer is held back for 400 milliseconds so that the loading state can be seen at
        // all. The checks right after show() run without waiting for the same reason.
        rig_.business->setDelay(kExtended, 400);
        crv::base::RVUser* user = businessPerson();
        QVERIFY(rig_.show(user));
        Content* content = rig_.content();
        QCOMPARE(content->nameLabel()->text(), QStringLiteral("Loading..."));
        QVERIFY(allHidden(content));
        QTRY_COMPARE_WITH_TIMEOUT(content->nameLabel()->text(), QStringLiteral("Ada Lind"), kWait);
        // The specializations are joined with a comma and a space in the order the server gave
        // them.
        QCOMPARE(content->specializationLabel()->text(), QStringLiteral("Cardiology, Surgery"));
        QVERIFY(content->specializationLabel()->isVisible());
        QVERIFY(content->rating()->isVisible());
        QCOMPARE(content->rating()->value(), 4.5f);
        QCOMPARE(content->rating()->votes(), 12);
        QVERIFY(content->availabilityBox()->isVisible());
        QVERIFY(content->infoSection()->isVisible());
        QVERIFY(content->hoursSection()->isVisible());
        QVERIFY(!content->loadFailed());
    }

    // The name and the specializations show as the business wrote them.
    void outsideTextShownAsWritten_data() { guitest::addHostileTextRows(); }
    void outsideTextShownAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Extended fields;
        // Only the first name is replaced. The last name stays "Lind", so the label is expected to
        // read the shown form followed by " Lind".
        fields.firstName = text;
        fields.specializations = {text, QStringLiteral("Surgery")};
        QVERIFY(rig_.show(businessPerson(fields)));
        Content* content = rig_.content();
        QTRY_VERIFY_WITH_TIMEOUT(content->specializationLabel()->isVisible(), kWait);
        QString fault =
            guitest::shownAsWritten(content->nameLabel(), shown + QStringLiteral(" Lind"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fault = guitest::shownAsWritten(content->specializationLabel(),
                                        shown + QStringLiteral(", Surgery"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A failed extended profile reads "Failed to get profile"; a failed
    // business profile only refreshes.
    void failedRequests_data()
    {
        QTest::addColumn<quint32>("method");
        QTest::addColumn<QString>("name");
        QTest::newRow("extended profile") << kExtended << QStringLiteral("Failed to get profile");
        QTest::newRow("business profile") << kProfile << QStringLiteral("Ada Lind");
    }
    void failedRequests()
    {
        QFETCH(quint32, method);
        QFETCH(QString, name);
        crv::base::RVUser* user = businessPerson();
        // The error answers one request. The second show() below gets a proper profile without any
        // reset in between.
        rig_.business->setError(method, notFound());
        const int extended = arrivals(kExtended);
        QVERIFY(rig_.show(user));
        Content* content = rig_.content();
        QTRY_COMPARE_WITH_TIMEOUT(content->nameLabel()->text(), name, kWait);
        // One request and no more: a failure does not make the view ask again by itself.
        QCOMPARE(arrivals(kExtended), extended + 1);
        // Just the extended profile decides between failed and loaded. When the business profile
        // fails, the flag stays off and the widgets appear.
        QCOMPARE(content->loadFailed(), method == kExtended);
        QCOMPARE(allHidden(content), method == kExtended);
        // The next loading clears the failure.
        QVERIFY(rig_.show(user));
        QTRY_COMPARE_WITH_TIMEOUT(content->nameLabel()->text(), QStringLiteral("Ada Lind"), kWait);
        QVERIFY(!content->loadFailed());
    }

    // A profile already in the model shows only the name until an answer.
    void hiddenUntilFirstReply()
    {
        crv::base::RVUser* user = businessPerson();
        user->setExtendedProfile(extendedJson(Extended()));
        QVERIFY(user->hasExtendedProfile());
        rig_.business->setDelay(kExtended, 400);
        // Both answers are held back because either of them ends the hidden state. With one still
        // quick the widgets could be visible before they are checked.
        rig_.business->setDelay(kProfile, 400);
        QVERIFY(rig_.show(user));
        Content* content = rig_.content();
        QCOMPARE(content->nameLabel()->text(), QStringLiteral("Ada Lind"));
        QVERIFY(content->nameLabel()->isVisible());
        QVERIFY(allHidden(content));
        QTRY_VERIFY_WITH_TIMEOUT(content->rating()->isVisible(), kWait);
    }

    // Below round(400 x scale) the column is centred; at that width it is wide.
    void layoutWidth_data()
    {
        QTest::addColumn<int>("less");
        // The value is the number of pixels below the limit. At scale 1 the rows lay the content
        // out at 399 and 400 pixels, the two sides of the switch.
        QTest::newRow("narrow") << 1;
        QTest::newRow("wide") << 0;
    }
    void layoutWidth()
    {
        QFETCH(int, less);
        QVERIFY(showLoaded(businessPerson()));
        Content* content = rig_.content();
        const int limit = crv::gui::scaled(400, crv::gui::style.scale);
        const int width = limit - less;
        const int side = crv::gui::scaled(150, crv::gui::style.scale);
        const int m = crv::gui::style.profileSections.avatarMargin;
        // The content is laid out by a direct call, so the width is exact to the pixel and does
        // not depend on what the window leaves for it.
        content->updateLayout(width, 600);
        QCOMPARE(content->width(), width);
        const QRect avatar = content->avatarRect();
        QCOMPARE(avatar.size(), QSize(side, side));
        QCOMPARE(avatar.top(), m / 4);
        crv::gui::Label* name = content->nameLabel();
        if (less) {
            // Integer division drops the half pixel: at scale 1 the avatar starts at (399 - 150) /
            // 2 = 124.
            QCOMPARE(avatar.left(), (width - side) / 2);
            QCOMPARE(name->x(), (width - name->width()) / 2);
            QCOMPARE(name->y(), avatar.top() + side + m);
            QVERIFY(content->infoSection()->y() > content->chatButton()->y());
        } else {
            QCOMPARE(avatar.left(), m);
            // In the wide layout the name starts to the right of the avatar, after the left
            // margin, the avatar's side and a second margin.
            QCOMPARE(name->x(), m + side + m);
            QCOMPARE(content->availabilityBox()->x(), m + side + m - crv::gui::style.px5);
        }
        // The action buttons stand in one row.
        QCOMPARE(content->callButton()->y(), content->chatButton()->y());
        QVERIFY(content->callButton()->x() > content->chatButton()->x());
        // The rating's last row of pixels is y + height - 1, so the buttons may start on the very
        // next row but must not overlap it.
        QVERIFY(content->chatButton()->y() >
                content->rating()->y() + content->rating()->height() - 1);
        guitest::saveScreenshot(content, less ? QStringLiteral("businessview_narrow")
                                              : QStringLiteral("businessview_wide"));
    }

    // The own user gets no "Chat", no calls and no button sections; another
    // user gets all of them.
    void buttonsByUser_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own") << true;
        QTest::newRow("other") << false;
    }
    void buttonsByUser()
    {
        QFETCH(bool, own);
        crv::base::RVUser* user = own ? ownBusiness() : businessPerson();
        // A conversation, for the shared media.
        QVERIFY(rig_.model()->history(user->peerId(), true));
        QVERIFY(showLoaded(user));
        Content* content = rig_.content();
        QCOMPARE(content->chatButton()->isVisible(), !own);
        // The call buttons are compared with canCall() and then with the expected answer itself.
        // The first check ties them to the model, and the second notices a model that gives the
        // wrong answer for both users.
        QCOMPARE(content->callButton()->isVisible(), user->canCall());
        QCOMPARE(content->videoButton()->isVisible(), user->canCall());
        QCOMPARE(content->callButton()->isVisible(), !own);
        // Sharing depends on the contact details and not on whose profile it is, so it has no
        // fixed expectation per row.
        QCOMPARE(content->shareButton()->isVisible(), user->hasContactInfo());
        QCOMPARE(content->settingsSection()->isVisible(), !own);
        QCOMPARE(content->sharedMediaSection()->isVisible(), !own);
        // The sections' peers are checked just for another user, since for the own user both
        // sections stay hidden.
        if (!own) {
            QCOMPARE(content->settingsSection()->peer(), user);
            QCOMPARE(content->sharedMediaSection()->peer(), user);
        }
    }

    // A mute for a while runs out with the profile open: the switch shows
    // the notifications on again, so that a click turns them off, not on.
    void notificationsSwitchAfterMuteEnds()
    {
        crv::base::RVUser* user = businessPerson();
        QVERIFY(rig_.model()->history(user->peerId(), true));
        // The mute ends two seconds ahead by the server's clock, not this machine's. That leaves
        // time to see the muted state and still ends soon enough to be waited for.
        user->setNotifySettings(
            crv::base::NotificationsState(QSharedPointer<tl::TL_notifySettingStateMuted>::create(
                tl::core::TLint(crv::appClock()->serverTime() + 2), tl::core::TLBool(true))));
        QVERIFY(showLoaded(user));
        crv::gui::PeerButtonsSection* section = rig_.content()->settingsSection();
        // The cast gives null if the section's first entry is not a checkbox, and the check on the
        // next line then fails instead of using it.
        auto* box = qobject_cast<crv::gui::Checkbox*>(section->items().first()->widget());
        QVERIFY(box && box->isVisible());
        // The box stands for notifications being on, so it is unchecked during the mute.
        QVERIFY(!box->isChecked());
        // The running timer is what lets the section notice the end of the mute, as no update
        // comes from the server at that moment. Once the mute is over it must not run on.
        QVERIFY(section->muteTimer().isActive());
        QTRY_VERIFY_WITH_TIMEOUT(box->isChecked(), kWait);
        QVERIFY(!section->muteTimer().isActive());
    }

    // An anonymous business user: the profile without action buttons or
    // button sections.
    void anonymousUser()
    {
        // The id does not fit into 32 bits: it is 7 * 2^32 + 1, and cutting it would leave 1. The
        // profile is found only if all 64 bits travel with the request.
        const qint64 id = 0x700000001;
        auto* anonymous =
            rig_.model()->addAnonymousUser(QSharedPointer<tl::anonymous::TL_anonymousUser>::create(
                tl::core::TLlong(quint64(id)), tl::core::TLstring("Guest Doctor"),
                QSharedPointer<tl::TL_accountTypeBusiness>::create()));
        QVERIFY(anonymous);
        rig_.business->setExtendedProfile(id, extendedJson(Extended()));
        const int asked = arrivals(kAnonymousExtended);
        // The user is set before the view is switched to, and rig_.show() is not used because it
        // takes an ordinary user.
        rig_.mainScreen()->businessProfileView()->setAnonymousUser(anonymous);
        rig_.mainScreen()->showView(5, false, false);
        Content* content = rig_.content();
        QTRY_VERIFY_WITH_TIMEOUT(content->rating()->isVisible(), kWait);
        QCOMPARE(arrivals(kAnonymousExtended), asked + 1);
        QCOMPARE(content->anonymousUser(), anonymous);
        // The content holds one kind of user at a time, so the ordinary one must be null here.
        QVERIFY(!content->user());
        // The widgets are of different classes, and the loop's list needs one common pointer type,
        // hence the casts.
        for (QWidget* widget : {static_cast<QWidget*>(content->chatButton()),
                                static_cast<QWidget*>(content->callButton()),
                                static_cast<QWidget*>(content->videoButton()),
                                static_cast<QWidget*>(content->shareButton()),
                                static_cast<QWidget*>(content->settingsSection()),
                                static_cast<QWidget*>(content->sharedMediaSection())})
            QVERIFY(!widget->isVisible());
        QVERIFY(content->infoSection()->isVisible());
    }

    // "Call" and "Video" start a one-to-one call with the user, voice and video.
    void calls_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::newRow("call") << true;
        QTest::newRow("video") << false;
    }
    void calls()
    {
        QFETCH(bool, voice);
        crv::base::RVUser* user = businessPerson();
        QVERIFY(showLoaded(user));
        Content* content = rig_.content();
        crv::gui::IconButton* button = voice ? content->callButton() : content->videoButton();
        QVERIFY(button->isVisible());
        crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
        // The test starts from a known state. Without it a call left over from the row before
        // would satisfy the check after the click.
        QCOMPARE(call->state(), crv::INACTIVE);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The state is read without waiting, so the click itself has to start the call. Which
        // state comes first is left open.
        QVERIFY(call->state() != crv::INACTIVE);
        QCOMPARE(call->organizationPeerId().peerId, user->peerId());
        // A voice call carries the flag that turns the remote video off and a video call does not,
        // so the flag must equal the row's value.
        QCOMPARE(call->testFlags(crv::RemoteVideoDisabled), voice);
    }

    // "Chat" opens the conversation; "Share" waits for the peer to send to.
    void chatAndShare()
    {
        crv::base::RVUser* user = businessPerson();
        // The contact mark and the e-mail address give the user contact details to share, on which
        // the visibility of "Share" depends.
        user->setContact(true);
        user->setEmail(QStringLiteral("ada@clinic.test"));
        QVERIFY(showLoaded(user));
        Content* content = rig_.content();
        QVERIFY(content->shareButton()->isVisible());
        // No callback may be waiting yet, so the one found after the click was set by it.
        QVERIFY(!rig_.context()->peerClickCallback());
        QTest::mouseClick(content->shareButton(), Qt::LeftButton, {},
                          content->shareButton()->rect().center());
        QVERIFY(rig_.context()->peerClickCallback());
        // The waiting share is dropped before "Chat" is clicked, so that it cannot take part in
        // opening the conversation or stay behind for later tests.
        rig_.context()->resetPeerClickCallback();
        QTest::mouseClick(content->chatButton(), Qt::LeftButton, {},
                          content->chatButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.context()->currentPeer(), user->peerId(), kWait);
    }

    // The gallery section shows once the gallery has a photo.
    void gallery_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::newRow("none") << false;
        QTest::newRow("one") << true;
    }
    void gallery()
    {
        QFETCH(bool, photos);
        crv::base::RVUser* user = businessPerson();
        if (photos)
            rig_.business->setGallery(qint32(user->id()), {msgrig::photoOf(9300 + nextUser_++)});
        // The gallery answers 300 milliseconds late, which leaves time to see the profile loaded
        // and the section still hidden.
        rig_.business->setDelay(kGallery, 300);
        const int asked = arrivals(kGallery);
        QVERIFY(showLoaded(user));
        Content* content = rig_.content();
        QVERIFY(!content->gallerySection()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kGallery), asked + 1, kWait);
        if (photos) {
            QTRY_VERIFY_WITH_TIMEOUT(content->gallerySection()->isVisible(), kWait);
            QVERIFY(!content->gallerySection()->isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(user->photoGallery()->count() == 0, kWait);
            QVERIFY(!content->gallerySection()->isVisible());
        }
    }

    // The box reads the declared availability and never reports it.
    void availabilityShown_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("iconRow");
        // The type is the availability's own number and the icon row the entry of the popup whose
        // icon the box borrows. The two are not the same order: no availability, -1, uses row 3.
        QTest::newRow("none") << -1 << QStringLiteral("Unavailable") << 3;
        QTest::newRow("available") << 0 << QStringLiteral("Available") << 0;
        QTest::newRow("backup") << 2 << QStringLiteral("Available as backup") << 2;
        QTest::newRow("until") << 1 << QStringLiteral("Available till ") << 1;
    }
    void availabilityShown()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(int, iconRow);
        QVERIFY(showLoaded(businessPerson()));
        AvailabilityComboBox* box = rig_.content()->availabilityBox();
        QSignalSpy spy(box, &AvailabilityComboBox::selectionChanged);
        RVBusinessExtendedAvailability availability(type);
        // The end is two hours ahead and is set for all types, although the text is compared with
        // it only for type 1.
        const QDateTime end = QDateTime::currentDateTime().addSecs(7200);
        availability.setExpiresAt(end);
        box->setAvailability(availability);
        QVERIFY(box->text().startsWith(text));
        if (type == 1)
            QCOMPARE(box->text(), text + end.toString(QStringLiteral("h:mm dd.MM.yyyy")));
        // Copies of one pixmap share their cache key, so equal keys show that it is the same icon
        // without comparing pixels.
        QCOMPARE(box->icon().pixmap().cacheKey(),
                 crv::gui::AvailabilityPopupDelegate::rowIcon(iconRow).pixmap().cacheKey());
        // The signal stands for a choice made by the user. Showing a state that came from
        // elsewhere must not look like one.
        QCOMPARE(spy.count(), 0);
    }

    // The box is active only for the own user after the availability answer.
    void availabilityActive_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("active");
        QTest::newRow("own") << true << false << true;
        // The own user alone is not enough: when the availability request fails the box stays
        // inactive.
        QTest::newRow("own, failed") << true << true << false;
        QTest::newRow("other") << false << false << false;
    }
    void availabilityActive()
    {
        QFETCH(bool, own);
        QFETCH(bool, fails);
        QFETCH(bool, active);
        crv::base::RVUser* user = own ? ownBusiness() : businessPerson();
        rig_.business->setAvailability(qint32(user->id()), availabilityRecord(true, 0));
        if (fails)
            rig_.business->setError(kAvailability, notFound());
        const int asked = arrivals(kAvailability);
        QVERIFY(showLoaded(user));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kAvailability), asked + 1, kWait);
        AvailabilityComboBox* box = rig_.content()->availabilityBox();
        if (active) {
            QTRY_VERIFY_WITH_TIMEOUT(box->isActive(), kWait);
            QCOMPARE(box->text(), QStringLiteral("Available"));
        } else {
            // The refresh after the answer has run once the profile shows it.
            QTRY_VERIFY_WITH_TIMEOUT(
                user->extendedProfile()->availability().type() == (fails ? -1 : 0), kWait);
            // The check means something only after the answer, since the own user's box is
            // inactive before it as well.
            QVERIFY(!box->isActive());
        }
    }

    // "Available for" waits for an hour button; "4h" sends an end four hours
    // ahead. Other rows are sent without an end.
    void availabilityChosen()
    {
        QVERIFY(showLoaded(ownBusiness()));
        AvailabilityComboBox* box = rig_.content()->availabilityBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->isActive(), kWait);
        const int sent = arrivals(kSetAvailability);
        // Row 1 does not finish the choice. The box shows an open end, and the popup with the hour
        // buttons has to be visible before anything can be sent.
        box->setCurrentIndex(box->model()->index(1, 0));
        QCOMPARE(box->text(), QStringLiteral("Available till ..."));
        // The popup must have stopped moving before its geometry is compared and its picture
        // taken.
        QTRY_VERIFY_WITH_TIMEOUT(
            box->availabilityPopup()->isVisible() && box->availabilityPopup()->isAnimationStopped(),
            kWait);
        crv::gui::AvailabilityPopupList* popup = box->availabilityPopup();
        QCOMPARE(popup->width(), crv::gui::scaled(300, crv::gui::style.scale));
        // The hour buttons stand in row 1, inside the popup.
        for (crv::gui::FlatButton* hours : popup->hourButtons())
            QVERIFY(popup->rect().contains(hours->geometry()));
        guitest::saveScreenshot(rig_.window(), QStringLiteral("businessview_own"));
        guitest::saveScreenshot(box->availabilityPopup(),
                                QStringLiteral("businessview_availability_popup"));
        // Choosing the row has sent nothing so far; the request waits for a number of hours.
        QCOMPARE(arrivals(kSetAvailability), sent);

        // The button is taken by position, and its text is checked so that a changed order fails
        // here and not at the times below.
        crv::gui::FlatButton* four = box->availabilityPopup()->hourButtons().at(1);
        QCOMPARE(four->text(), QStringLiteral("4h"));
        // This machine's clock runs three hours fast: the end counts from
        // the server's present.
        const qint64 now = QDateTime::currentSecsSinceEpoch() - 3 * 3600;
        crv::appClock()->setServerTime(qint32(now));
        QTest::mouseClick(four, Qt::LeftButton, {}, four->rect().center());
        // The clock is put back right after the click and before the checks, because a failing one
        // leaves the function and would hand the shifted time to later tests.
        crv::appClock()->setServerTime(qint32(QDateTime::currentSecsSinceEpoch()));
        QVERIFY(!box->availabilityPopup()->isVisible());
        QVERIFY(box->text().startsWith(QStringLiteral("Available till ")));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kSetAvailability), sent + 1, kWait);
        // The count noted earlier is also the index of the next request, since the record counts
        // from zero.
        auto request = arrived<av::TLPSetAvailabilityStatus>(rig_, sent);
        QVERIFY(request && request->availabilityStatus);
        const av::TL_availabilityStatus* status =
            request->availabilityStatus->asAvailabilityStatus();
        // An hour button sends the plain available type together with an end, not a type of its
        // own.
        QVERIFY(status && status->type->asAvailabilityStatusTypeAvailable());
        // Four hours are 14400 seconds, counted from the server's time. Counting from the
        // machine's clock would give 10800 seconds more, far outside the two seconds allowed for
        // the click.
        QVERIFY(qAbs(qint64(status->expiresAt.value) - (now + 14400)) <= 2);

        // A failed request keeps the choice.
        rig_.business->setError(kSetAvailability, notFound());
        box->setCurrentIndex(box->model()->index(3, 0));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kSetAvailability), sent + 2, kWait);
        request = arrived<av::TLPSetAvailabilityStatus>(rig_, sent + 1);
        QVERIFY(request && request->availabilityStatus);
        status = request->availabilityStatus->asAvailabilityStatus();
        QVERIFY(status && status->type->asAvailabilityStatusTypeUnavailable());
        // The unavailable row must carry the fixed value for no end, and not the end left over
        // from the four hour choice before it.
        QCOMPARE(status->expiresAt.value, RVBusinessExtendedAvailability::kNoEnd);
        QCOMPARE(box->text(), QStringLiteral("Unavailable"));
        QCOMPARE(box->currentIndex().row(), 3);
    }

    // The chats page lays its search area out again when the filter turns
    // on: the list starts below the whole filter.
    void chatsPageFilter()
    {
        MainScreen* screen = rig_.mainScreen();
        screen->setCurrentPage(0);
        auto* chats = qobject_cast<crv::gui::PageChats*>(screen->page(0));
        QVERIFY(chats);
        QTRY_VERIFY_WITH_TIMEOUT(chats->isVisible(), kWait);
        // A query shows the mode tabs.
        QTest::keyClicks(chats->searchField()->input(), QStringLiteral("clinic"));
        // The business mode is the fifth tab. The tabs appear once there is a query, so the button
        // is waited for before it is clicked.
        crv::gui::TextButton* business = chats->searchModePanel()->buttons().at(4);
        QTRY_VERIFY_WITH_TIMEOUT(business->isVisible(), kWait);
        QTest::mouseClick(business, Qt::LeftButton, {}, business->rect().center());
        crv::gui::BusinessSearchFilterWidget* filter = chats->businessFilterPanel();
        QTRY_VERIFY_WITH_TIMEOUT(filter->isVisible(), kWait);
        QCOMPARE(business->isChecked(), true);
        // While it is off the filter is as high as its switch alone and takes no further room from
        // the list.
        QCOMPARE(filter->height(), filter->advancedSearchButton()->height());
        // The spy is created after the filter has appeared, so the single signal counted comes
        // from the click.
        QSignalSpy activation(filter, &crv::gui::BusinessSearchFilterWidget::activationChanged);
        QTest::mouseClick(filter->advancedSearchButton(), Qt::LeftButton, {},
                          filter->advancedSearchButton()->rect().center());
        QCOMPARE(activation.count(), 1);
        QCOMPARE(filter->height(), filter->sizeHint().height());
        QVERIFY(filter->height() > filter->advancedSearchButton()->height());
        QCOMPARE(chats->list()->y(), filter->y() + filter->height());
        QVERIFY(filter->locationInput()->isVisible());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("chats_business_filter_on"));
        // Turned off from code this time, the filter has to fold up and the list to move back just
        // as after a click.
        filter->setActivated(false);
        QCOMPARE(filter->height(), filter->advancedSearchButton()->height());
        QCOMPARE(chats->list()->y(), filter->y() + filter->height());
    }

    // The main screen goes while an answer is on its way: the answer finds
    // no content. Last, as it takes the main screen away.
    void destroyedWhilePending_data()
    {
        QTest::addColumn<quint32>("held");
        QTest::newRow("extended profile") << kExtended;
        QTest::newRow("availability") << kAvailability;
    }
    void destroyedWhilePending()
    {
        QFETCH(quint32, held);
        // An earlier row may have stopped before it brought the main screen back, so it is shown
        // again when it is missing.
        if (!rig_.mainScreen())
            rig_.facade()->showScreen(crv::gui::MainWindow::ScreenMain);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen(), kWait);
        crv::base::RVUser* user = businessPerson();
        // The server declares the person unavailable, which is the value the model must hold at
        // the end of the availability row.
        rig_.business->setAvailability(qint32(user->id()), availabilityRecord(false, 0));
        rig_.business->setGallery(qint32(user->id()), {msgrig::photoOf(9400 + nextUser_++)});
        rig_.business->setDelay(held, 300);
        // The gallery answer comes last and tells when the held one has come.
        rig_.business->setDelay(kGallery, 900);
        const int asked = arrivals(held);
        QVERIFY(rig_.show(user));
        // The screen is taken away only after the held request has reached the server, as the
        // answer would not be on its way otherwise.
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(held), asked + 1, kWait);
        // A QPointer turns null when its object is destroyed, so it can tell that the view and the
        // screen are really gone. Plain pointers would be left dangling.
        QPointer<BusinessProfileView> view = rig_.view();
        QPointer<MainScreen> screen = rig_.mainScreen();
        rig_.window()->resetScreens();
        QTRY_VERIFY_WITH_TIMEOUT(!screen && !view, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(user->photoGallery()->count(), 1, kWait);
        // The two requests end differently: the extended profile's is given up with the view,
        // while the availability's answer still reaches the user in the model.
        if (held == kExtended) {
            // The cancelled request stored nothing.
            QVERIFY(!user->hasExtendedProfile());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(user->extendedProfile()->availability().type(),
                                      qint32(RVBusinessExtendedAvailability::Unavailable), kWait);
        }
        // The main screen is put back for the next row and for the shutdown of the rig.
        rig_.facade()->showScreen(crv::gui::MainWindow::ScreenMain);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.mainScreen(), kWait);
    }
};

int main(int argc, char** argv)
{
    return businessviewtest::runWithWindowManager<TestBusinessProfileView>(argc, argv);
}

#include "tst_businessprofileview.moc"
