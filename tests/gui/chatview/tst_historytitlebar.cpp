// The conversation title bar on the conversation view of the real main
// screen, signed in at the loopback test server: the buttons that the peer,
// the permissions and the call state allow, the status and typing lines,
// and the presses and hovers over the title.

#include "tests/gui/chatview/chatrecord.h"
#include "tests/gui/chatview/chatviewrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/paintrecorder.h"

#include "app/core/clock.h"
#include "base/account/account.h"
#include "base/model/anonymouschat.h"
#include "base/model/organization.h"
#include "base/model/rvchat.h"
#include "base/model/rvuser.h"
#include "base/model/useraction.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "gui/callmeetingdialogs/conferencecallinitiationdialog.h"
#include "gui/callmeetingdialogs/createscheduledcalldialog.h"
#include "gui/callscreens/conferencecallsmenu.h"
#include "gui/callscreens/screensharingdialog.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/historyview.h"
#include "gui/mainscreen/callscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/listview.h"
#include "tl/schema/administration/roles.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/anonymous/requests.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/accountupdates.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <optional>

using chatviewtest::kWait;
using crv::base::AccountRole;
using crv::gui::HistoryTitleBar;
using crv::gui::MainScreen;

namespace {

namespace adm = tl::administration;

// Other tests build separate chats at fixed distances from this id: memberRunsOutOfOnline uses
// kChat + 10 (890) and crowdComesOnlineAtOnce kChat + 20 (900). A new id has to keep clear of
// those, or two tests would share one chat and its member count.
constexpr qint32 kChat = 880;
constexpr qint32 kCreatorChat = 881;
// The role added directly by roleWith and the one pushed by the server carry this same id, so the
// removeRole(kRole) in init and cleanup clears whichever of them a test left behind.
constexpr qint64 kRole = 4242;
constexpr qint32 kLongNameUser = 7301;

// The button offsets below are written unscaled and go through here, so the comparisons with
// widget geometry hold at whatever style.scale the run has.
int px(int value)
{
    return crv::gui::scaled(value, crv::gui::style.scale);
}

// Builds a role for RVOrganization::addRole without the server. Code 8 becomes the one-to-one call
// permission and code 10 the conference permission; another code is skipped without a message, so
// a mistyped one gives a role that allows less, not an error. {8, 10} gives both permissions.
QSharedPointer<AccountRole> roleWith(const QList<int>& codes)
{
    adm::TL_accountRole record;
    record.id = tl::core::TLlong(quint64(kRole));
    record.name = tl::core::TLstring("calls");
    for (int code : codes) {
        if (code == 8)
            record.permissions.append(QSharedPointer<adm::TL_permissionStartP2PCall>::create());
        else if (code == 10)
            record.permissions.append(
                QSharedPointer<adm::TL_permissionStartConferenceCall>::create());
    }
    return QSharedPointer<AccountRole>::create(record);
}

// The role as the server grants it in organisation 7.
QSharedPointer<tl::updates::TL_accountUpdateRoleGranted> grantedInOrganization(
    const QList<int>& codes)
{
    // Unlike the record in roleWith, this one is allocated on the heap, as the update holds it by
    // shared pointer, and it also needs a role type: the grant travels as a server update and has
    // to say that the role belongs to an organisation.
    auto record = QSharedPointer<adm::TL_accountRole>::create();
    record->id = tl::core::TLlong(quint64(kRole));
    record->name = tl::core::TLstring("calls");
    record->roleType = QSharedPointer<adm::TL_accountRoleTypeOrganization>::create();
    for (int code : codes) {
        if (code == 8)
            record->permissions.append(QSharedPointer<adm::TL_permissionStartP2PCall>::create());
        else if (code == 10)
            record->permissions.append(
                QSharedPointer<adm::TL_permissionStartConferenceCall>::create());
    }
    return QSharedPointer<tl::updates::TL_accountUpdateRoleGranted>::create(
        record,
        QSharedPointer<adm::TL_roleContextOrganization>::create(
            tl::core::TLint(chatviewtest::kOrganization)),
        tl::core::TLint(0));
}

// The revocation carries no permissions, just the role's id and the context. Both must be the same
// as in grantedInOrganization, or the role granted before would not be the one taken away.
QSharedPointer<tl::updates::TL_accountUpdateRoleRevoked> revokedInOrganization()
{
    return QSharedPointer<tl::updates::TL_accountUpdateRoleRevoked>::create(
        tl::core::TLlong(quint64(kRole)),
        QSharedPointer<adm::TL_roleContextOrganization>::create(
            tl::core::TLint(chatviewtest::kOrganization)),
        tl::core::TLint(0));
}

// The profile view: notes the peers it is given.
class ProfileView : public crv::gui::AbstractView {
public:
    // The list is borrowed from the test object and written to for as long as the view lives, so
    // it must outlive the view.
    ProfileView(MainScreen* screen, QList<crv::base::RVPeerData*>* peers)
        : AbstractView(screen), peers_(peers)
    {
    }
    // The same number as in the setViewMaker calls and in the currentView check of
    // pressOpensProfile; the three have to change together.
    int viewId() override { return 3; }
    void setPeer(crv::base::RVPeerData* peer) override
    {
        // A null peer is left out, so an empty list means that no profile was opened and the tests
        // can compare the list with exactly the peers they expect.
        if (peer)
            peers_->append(peer);
    }

private:
    QList<crv::base::RVPeerData*>* peers_;
};

// Collects the shown call buttons by walking the enum from ScheduledCallButton to
// ConferenceCallButton. This relies on the call buttons being consecutive there, and the result
// comes in enum order, so expected lists must be written in that order too.
QList<int> visibleCallButtons(const HistoryTitleBar& bar)
{
    QList<int> shown;
    for (int index = HistoryTitleBar::ScheduledCallButton;
         index <= HistoryTitleBar::ConferenceCallButton; ++index) {
        // The bar's own record is checked against the widget. isVisibleTo(&bar) tells whether the
        // button would show if the bar did, so a bar that is itself hidden does not disturb the
        // result. If the two disagree the answer is {-1}, which equals none of the expected lists
        // and fails the comparison.
        const bool visible = bar.isButtonVisible(index);
        if (visible != bar.button(index)->isVisibleTo(&bar))
            return {-1};
        if (visible)
            shown.append(index);
    }
    return shown;
}

}  // namespace

// The tests share one signed-in rig and one title bar, since signing in for each would be slow and
// is not what they check. What a test changes on them (roles, call state, current view, back
// button, search mark) must therefore be undone by the test itself or by init and cleanup.
class TestHistoryTitleBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void construction();
    void buttons_data();
    void buttons();
    void callEndBringsButtonsBack();
    void buttonsFollowPushedRoles_data();
    void buttonsFollowPushedRoles();
    void buttonsLayout();
    void statusAndTyping();
    void memberRunsOutOfOnline();
    void crowdComesOnlineAtOnce();
    void leftMarginCloses();
    void pressOpensProfile();
    void scheduledCallOpensDialog();
    void screenSharingCall();
    void screenSharingWithoutCall_data();
    void screenSharingWithoutCall();
    void conferenceMenu_data();
    void conferenceMenu();
    void creatorVideoConferenceAsksFirst();
    void conferenceMenuRefused_data();
    void conferenceMenuRefused();
    void statusHoverAsksForDetails();
    void withoutHistory();
    void anonymousChatButton_data();
    void anonymousChatButton();
    void callScreenChat();
    void callScreenLongTitle_data();
    void callScreenLongTitle();
    void callScreenAnonymousChat_data();
    void callScreenAnonymousChat();

private:
    crv::base::RVPeerData* userPeer();
    crv::base::RVPeerData* chatPeer();
    crv::base::anonymous::RVAnonymousChat* anonymousChat(bool creator, bool suspended);
    void show(crv::base::RVPeerData* peer);
    crv::base::RVOrganization* organization() const { return rig_.context()->organization(); }

    chatviewtest::Rig rig_;
    // A child of the rig's conversation view, whether found there or made in initTestCase. The
    // view owns it, so it is not deleted here and must not be used after rig_.stopAll().
    HistoryTitleBar* bar_ = nullptr;
    // Filled by ProfileView::setPeer through the pointer that the view maker hands over; emptied
    // before each test.
    QList<crv::base::RVPeerData*> profiles_;
};

void TestHistoryTitleBar::initTestCase()
{
    // Registered before the rig starts, so the maker is in place by the time the main screen is
    // used. The lambda keeps this object and the address of profiles_, which is why
    // cleanupTestCase replaces it with an empty maker.
    MainScreen::setViewMaker(
        3, [this](MainScreen* screen) { return new ProfileView(screen, &profiles_); });
    QString reason;
    QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
    crv::gui::HistoryView* view = rig_.view();
    QVERIFY(view);
    bar_ = view->findChild<HistoryTitleBar*>();
    // Makes a bar under the view when the view has none of its own. show() then gives it a size,
    // as no layout of the view does that for it.
    if (!bar_)
        bar_ = new HistoryTitleBar(view);
    // init, cleanup and many tests use the organisation without a null check, so the run has to
    // stop here if there is none.
    QVERIFY(organization());
}

void TestHistoryTitleBar::cleanupTestCase()
{
    // The rig goes down first, while the view maker and the calls manager that its screens can
    // refer to are still there.
    rig_.stopAll();
    MainScreen::setViewMaker(3, {});
    crv::calls::CallsManager::deleteInstance();
}

void TestHistoryTitleBar::init()
{
    // Done before each test as well as after it, so that the first test, too, starts from an
    // organisation without this role.
    organization()->removeRole(kRole);
    profiles_.clear();
    // pressOpensProfile ends with view 3 as the current one. Without going back, the next test
    // would work on a title bar that is not on screen.
    rig_.mainScreen()->showView(2, false, false);
}

void TestHistoryTitleBar::cleanup()
{
    // A call left running is set inactive before the manager goes, so that the title bar, which
    // follows the state, hears of its end. The exists() check keeps tests that touched no call
    // from reaching for a manager here.
    if (crv::calls::CallsManager::exists())
        crv::calls::CallsManager::instance()->callEntity()->setState(crv::INACTIVE);
    // Deleting the manager gives the next test a fresh call entity from instance(), without the
    // peer, source or conference settings of this one.
    crv::calls::CallsManager::deleteInstance();
    organization()->removeRole(kRole);
}

// Callers count on a new user from each call: memberRunsOutOfOnline takes two in a row and expects
// them to be counted as separate members.
crv::base::RVPeerData* TestHistoryTitleBar::userPeer()
{
    return rig_.friendWith(3);
}

crv::base::RVPeerData* TestHistoryTitleBar::chatPeer()
{
    // The second argument is the member count that the status line shows: 3 reads as "3 members"
    // in memberRunsOutOfOnline. Each call adds the record under the same id, so the tests that use
    // this helper work with one chat.
    crv::base::RVChat* chat = rig_.model()->addChat(chatrecord::privateChat(kChat, 8, 1));
    chat->addParticipant(rig_.model()->user(rig_.model()->selfUserId()),
                         crv::base::RVChatParticipant::Regular, false);
    return chat;
}

// Makes an anonymous chat whose role and state are the two things the suspend/resume button
// depends on: the role decides whether it is shown, the state whether it is checked.
crv::base::anonymous::RVAnonymousChat* TestHistoryTitleBar::anonymousChat(bool creator,
                                                                          bool suspended)
{
    // The counter outlives the call, so each data row gets a chat of its own and inherits no state
    // from an earlier row. The ids start above the 32-bit range and need the qint64.
    static qint64 nextChat = 0x600000001;
    const qint64 id = nextChat++;
    QSharedPointer<tl::TLRole> role;
    if (creator)
        role = QSharedPointer<tl::TL_roleCreator>::create();
    else
        role = QSharedPointer<tl::TL_roleRegular>::create();
    QSharedPointer<tl::anonymous::TLAnonymousChatState> state;
    if (suspended)
        state = QSharedPointer<tl::anonymous::TL_anonymousChatStateSuspended>::create();
    else
        state = QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create();
    return rig_.model()->addAnonymousChat(
        msgrig::decoded<tl::anonymous::TLAnonymousChat>(tl::anonymous::TL_anonymousChatInPrivate(
            tl::core::TLlong(quint64(id)), tl::core::TLstring("Guests"),
            QSharedPointer<tl::TL_photoEmpty>::create(), role, state, tl::core::TLint(2),
            tl::core::TLint(1))));
}

// Puts a peer on the shared bar in the order the tests need: the view gets the peer first, then
// the bar is refreshed to read it. Roles are best added before this call, as the refresh takes
// them in at once.
void TestHistoryTitleBar::show(crv::base::RVPeerData* peer)
{
    rig_.view()->setPeer(peer);
    // A bar the view has not laid out wide enough gets 800 by px(56), so that the buttons and the
    // title have room. A width of 399 is replaced, one of 400 is kept; tests therefore compute
    // positions from bar_->width() and not from 800.
    if (bar_->width() < 400)
        bar_->setGeometry(0, 0, 800, px(56));
    bar_->refresh();
}

void TestHistoryTitleBar::construction()
{
    QCOMPARE(bar_->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(bar_->hasMouseTracking());
    QCOMPARE(bar_->peerDetailsTimer().interval(), 250);
    // The timer behind the hover over the status line. Being single-shot, it goes inactive by
    // itself after 250 ms, which statusHoverAsksForDetails waits for.
    QVERIFY(bar_->peerDetailsTimer().isSingleShot());
    QVERIFY(!bar_->isButtonVisible(HistoryTitleBar::CloseButton));
    QVERIFY(bar_->button(HistoryTitleBar::SearchButton)->isCheckable());
    QSignalSpy search(bar_, &HistoryTitleBar::searchClicked);
    QSignalSpy back(bar_, &HistoryTitleBar::backClicked);
    QSignalSpy close(bar_, &HistoryTitleBar::closeClicked);
    // The signals are emitted by hand because the close button is hidden in the main screen, where
    // no real click could reach it; this checks just the wiring from each button to the bar's own
    // signal.
    emit bar_->button(HistoryTitleBar::SearchButton)->clicked();
    emit bar_->button(HistoryTitleBar::BackButton)->clicked();
    emit bar_->button(HistoryTitleBar::CloseButton)->clicked();
    QCOMPARE(search.size(), 1);
    QCOMPARE(back.size(), 1);
    QCOMPARE(close.size(), 1);
    bar_->setSearchChecked(true);
    QVERIFY(bar_->button(HistoryTitleBar::SearchButton)->isChecked());
    // The bar is shared, so the mark is taken off again for the tests after this one.
    bar_->setSearchChecked(false);
}

void TestHistoryTitleBar::buttons_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QList<int>>("permissions");
    QTest::addColumn<int>("state");
    // The expected buttons, in the enum order that visibleCallButtons returns.
    QTest::addColumn<QList<int>>("shown");
    using L = QList<int>;
    const int scheduled = HistoryTitleBar::ScheduledCallButton;
    const int audio = HistoryTitleBar::AudioCallButton;
    const int screen = HistoryTitleBar::ScreenCallButton;
    const int conference = HistoryTitleBar::ConferenceCallButton;
    // No camera here: the video button stays hidden.
    QTest::newRow("user, calls allowed")
        << "user" << L{8, 10} << int(crv::INACTIVE) << L{scheduled, audio, screen};
    QTest::newRow("user, no permission") << "user" << L{} << int(crv::INACTIVE) << L{};
    // With a user the one-to-one permission decides about the call buttons, the scheduled call
    // included; the conference permission alone brings none of them.
    QTest::newRow("user, conference permission only")
        << "user" << L{10} << int(crv::INACTIVE) << L{};
    // A running call takes away the buttons that would start another one at once. Scheduling a
    // call for later stays possible, so that button remains.
    QTest::newRow("user during a call") << "user" << L{8} << int(crv::ACTIVE) << L{scheduled};
    QTest::newRow("user while connecting")
        << "user" << L{8} << int(crv::CONNECTING) << L{scheduled};
    QTest::newRow("chat, conferences allowed")
        << "chat" << L{8, 10} << int(crv::INACTIVE) << L{conference};
    QTest::newRow("chat, conference permission only")
        << "chat" << L{10} << int(crv::INACTIVE) << L{conference};
    // The counterpart of the user rows: a chat's conference button depends on code 10, and code 8
    // alone shows nothing.
    QTest::newRow("chat, calls only") << "chat" << L{8} << int(crv::INACTIVE) << L{};
    QTest::newRow("chat during a call") << "chat" << L{10} << int(crv::ACTIVE) << L{};
}

void TestHistoryTitleBar::buttons()
{
    QFETCH(QString, peer);
    QFETCH(QList<int>, permissions);
    QFETCH(int, state);
    QFETCH(QList<int>, shown);

    // The rows are written for a machine without a camera. With one, the video button could appear
    // and the expected lists would no longer fit, so this is checked first.
    QVERIFY(!crv::calls::hasVideoCaptureDevices());
    // The rows without permissions get no role at all, not an empty one.
    if (!permissions.isEmpty())
        organization()->addRole(roleWith(permissions));
    show(peer == "user" ? userPeer() : chatPeer());
    // The call state is set after show() and no refresh follows, so the bar has to react to the
    // change of state itself.
    crv::calls::CallsManager::instance()->callEntity()->setState(state);
    QCOMPARE(visibleCallButtons(*bar_), shown);
    QVERIFY(bar_->isButtonVisible(HistoryTitleBar::SearchButton));
    QVERIFY(!bar_->isButtonVisible(HistoryTitleBar::VideoCallButton));
    QVERIFY(!bar_->isButtonVisible(HistoryTitleBar::AnonymousChatButton));
    if (shown.contains(HistoryTitleBar::ScreenCallButton))
        QVERIFY(!bar_->button(HistoryTitleBar::ScreenCallButton)->isChecked());
    if (shown == QList<int>{HistoryTitleBar::ConferenceCallButton}) {
        // Alone at the right, 5 px left of the hidden screen button's place;
        // search follows it.
        const QRect conference = bar_->button(HistoryTitleBar::ConferenceCallButton)->geometry();
        const QRect search = bar_->button(HistoryTitleBar::SearchButton)->geometry();
        // QRect::right() is the last column inside the rectangle, hence the + 1 for the edge. At
        // scale 1 in a bar 800 wide, the conference button ends at 800 - 16 - 5 = 779, and the
        // search button ends 5 px left of where it begins.
        QCOMPARE(conference.right() + 1, bar_->width() - px(16) - px(5));
        QCOMPARE(search.right() + 1, conference.left() - px(5));
        QCOMPARE(conference.top(), (bar_->height() - conference.height()) / 2);
    }
}

void TestHistoryTitleBar::callEndBringsButtonsBack()
{
    organization()->addRole(roleWith({8}));
    show(userPeer());
    crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
    call->setState(crv::ACTIVE);
    QVERIFY(!bar_->isButtonVisible(HistoryTitleBar::AudioCallButton));
    // Nothing refreshes the bar between the two states; the buttons return through its own
    // handling of the call's end.
    call->setState(crv::INACTIVE);
    QVERIFY(bar_->isButtonVisible(HistoryTitleBar::AudioCallButton));
    QVERIFY(bar_->isButtonVisible(HistoryTitleBar::ScreenCallButton));

    // The call buttons and the scheduled call follow the roles.
    organization()->removeRole(kRole);
    // The handler is called directly after the role is gone, and the refresh below must come to
    // the same result. Both ways of working out the buttons are covered, the partial update and
    // the full one.
    bar_->onRolesChanged();
    QCOMPARE(visibleCallButtons(*bar_), QList<int>{});
    bar_->refresh();
    QCOMPARE(visibleCallButtons(*bar_), QList<int>{});
}

void TestHistoryTitleBar::buttonsFollowPushedRoles_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QList<int>>("permissions");
    QTest::addColumn<QList<int>>("shown");
    using L = QList<int>;
    QTest::newRow("user, calls") << "user" << L{8}
                                 << L{HistoryTitleBar::ScheduledCallButton,
                                      HistoryTitleBar::AudioCallButton,
                                      HistoryTitleBar::ScreenCallButton};
    QTest::newRow("chat, conferences")
        << "chat" << L{10} << L{HistoryTitleBar::ConferenceCallButton};
}

// A role granted and revoked by the server while the conversation is open
// brings the buttons and takes them away again, with the conference menu
// that was open.
void TestHistoryTitleBar::buttonsFollowPushedRoles()
{
    QFETCH(QString, peer);
    QFETCH(QList<int>, permissions);
    QFETCH(QList<int>, shown);
    show(peer == "user" ? userPeer() : chatPeer());
    // Without a role nothing is shown, so the buttons seen after the grant can only come from the
    // pushed update.
    QCOMPARE(visibleCallButtons(*bar_), QList<int>{});

    // The role arrives as an account update through the signed-in session, not through addRole,
    // and so takes a while; the buttons are waited for, with no refresh from the test.
    rig_.updates->appendAccount(grantedInOrganization(permissions));
    QTRY_COMPARE_WITH_TIMEOUT(visibleCallButtons(*bar_), shown, kWait);
    // Fetched for the user row as well, where it is never opened, so the last check of this test
    // holds for both rows.
    crv::gui::ConferenceCallsMenu* menu = rig_.view()->conferenceMenu();
    if (peer == "chat") {
        crv::gui::IconButton* button = bar_->button(HistoryTitleBar::ConferenceCallButton);
        // The menu opens within the click, so it can be checked without waiting. It has to be open
        // here for its disappearance after the revocation to mean anything.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QVERIFY(menu->isVisible());
    }

    rig_.updates->appendAccount(revokedInOrganization());
    QTRY_COMPARE_WITH_TIMEOUT(visibleCallButtons(*bar_), QList<int>{}, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
}

void TestHistoryTitleBar::buttonsLayout()
{
    organization()->addRole(roleWith({8, 10}));
    show(userPeer());
    // The positions below depend on exactly these three buttons being shown, since each one is
    // placed from its right-hand neighbour.
    QCOMPARE(visibleCallButtons(*bar_),
             (QList<int>{HistoryTitleBar::ScheduledCallButton, HistoryTitleBar::AudioCallButton,
                         HistoryTitleBar::ScreenCallButton}));
    const auto geometry = [this](int index) { return bar_->button(index)->geometry(); };
    const QRect screen = geometry(HistoryTitleBar::ScreenCallButton);
    const QRect audio = geometry(HistoryTitleBar::AudioCallButton);
    const QRect scheduled = geometry(HistoryTitleBar::ScheduledCallButton);
    const QRect search = geometry(HistoryTitleBar::SearchButton);
    // The row is built from the right: the screen button 16 px from the edge, then audio,
    // scheduled call and search, each 5 px left of the one before.
    QCOMPARE(screen.right() + 1, bar_->width() - px(16));
    QCOMPARE(audio.right() + 1, screen.left() - px(5));
    QCOMPARE(scheduled.right() + 1, audio.left() - px(5));
    QCOMPARE(search.right() + 1, scheduled.left() - px(5));
    for (const QRect& r : {screen, audio, scheduled, search})
        QCOMPARE(r.top(), (bar_->height() - r.height()) / 2);
    // What the title has to leave free: two margins of 16, three gaps of 5 and the four buttons,
    // so at scale 1 it is 47 px plus their widths. A QRect made from two points includes the
    // second one, so the title area's right() is exactly the bar's width less this sum.
    const int reserved = 2 * px(16) + screen.width() + 3 * px(5) + audio.width() +
                         scheduled.width() + search.width();
    QCOMPARE(bar_->titleArea(), QRect(QPoint(px(16), px(4)),
                                      QPoint(bar_->width() - reserved, bar_->height() - px(4))));

    // The back button moves the title right of it.
    bar_->setBackVisible(true);
    const QRect back = geometry(HistoryTitleBar::BackButton);
    QCOMPARE(back.left(), px(5));
    // The title normally starts at px(16). With the back button it starts after a margin of 5, the
    // button's width and a gap of 10.
    QCOMPARE(bar_->titleArea().left(), px(5) + back.width() + px(10));
    QVERIFY(!guitest::saveScreenshot(bar_, "title-bar-user").isEmpty());
    bar_->setBackVisible(false);
}

void TestHistoryTitleBar::statusAndTyping()
{
    crv::base::RVPeerData* typist = userPeer();
    crv::base::RVPeerData* peer = chatPeer();
    show(peer);
    const crv::base::PeerStatus status = peer->statusText();
    QCOMPARE(bar_->statusText(), status.text());
    QVERIFY(!bar_->statusText().isEmpty());
    {
        // Painting into a recorder gives the text and its colour as drawn, which statusText()
        // alone does not show. The block ends this recorder's life before the second painting
        // below gets its own.
        painttest::PaintRecorder recorder(bar_->size());
        bar_->render(&recorder);
        const painttest::TextRecord* line = recorder.findText(status.text());
        QVERIFY(line);
        QCOMPARE(line->color, status.color()->color);
        QVERIFY(recorder.findText(peer->name()));
    }

    // Someone typing: the typing text in the accent colour.
    crv::base::History* history = rig_.historyOf(peer);
    // The action is stamped with the present second and updateUserActions is run by the same
    // clock, so the action is still fresh when the history puts its text together.
    history->setUserAction(typist->toUser(),
                           crv::base::RVUserAction(crv::base::RVUserAction::Typing,
                                                   int(QDateTime::currentSecsSinceEpoch())));
    QVERIFY(history->hasUserActions());
    history->updateUserActions(int(QDateTime::currentSecsSinceEpoch()));
    const QString typing = history->actingText();
    QVERIFY(!typing.isEmpty());
    painttest::PaintRecorder recorder(bar_->size());
    bar_->render(&recorder);
    // Just the first six characters are looked for, so the check does not depend on how the end of
    // the line is drawn.
    const painttest::TextRecord* line = recorder.findText(typing.left(6));
    QVERIFY(line);
    QCOMPARE(line->color, crv::gui::style.accent->color);
    // The typing text takes the place of the status and is not drawn beside it.
    QVERIFY(!recorder.findText(status.text()));
    bar_->update();
    QVERIFY(!guitest::saveScreenshot(bar_, "title-bar-typing").isEmpty());
}

// A member's online time runs out with nothing heard about it (its client
// went away): the chat's line is read again then and counts only those
// still online, as a freshly opened view would.
void TestHistoryTitleBar::memberRunsOutOfOnline()
{
    // A chat of its own, with a count of 3, so that members added here do not show up in the chat
    // of the other tests.
    crv::base::RVChat* chat = rig_.model()->addChat(chatrecord::privateChat(kChat + 10, 3, 1));
    chat->addParticipant(rig_.model()->user(rig_.model()->selfUserId()),
                         crv::base::RVChatParticipant::Regular, false);
    crv::base::RVUser* leaving = userPeer()->toUser();
    crv::base::RVUser* staying = userPeer()->toUser();
    // The online times are compared with the server's clock, which can differ from the local one,
    // so they are set from it as well.
    const qint32 now = crv::appClock()->serverTime();
    // Online for another two or three seconds, and for an hour.
    leaving->setStatus(now + 2);
    staying->setStatus(now + 3600);
    chat->addParticipant(leaving, crv::base::RVChatParticipant::Regular, false);
    chat->addParticipant(staying, crv::base::RVChatParticipant::Regular, false);
    show(chat);
    // The signed-in user counts as online too: self, the leaving and the staying member make
    // three. After some two seconds the leaving one drops out and two are left.
    QCOMPARE(bar_->statusText(), QStringLiteral("3 members, 3 online"));
    // Neither a refresh nor a peer update is sent, so the change has to come from the bar's own
    // status timer.
    QTRY_COMPARE_WITH_TIMEOUT(bar_->statusText(), QStringLiteral("3 members, 2 online"), kWait);
    QCOMPARE(bar_->statusText(), chat->statusText().text());
    // The next run-out is the staying member's, an hour on.
    QVERIFY(bar_->statusTimer().isActive());
    // The interval is in milliseconds: the staying member has up to 3,600,000 left and at least
    // 3,500,000 is asked for. The 100 seconds between allow for the time spent on the waits above.
    QVERIFY(bar_->statusTimer().interval() > 3500 * 1000);
}

// A large group's members come online in one batch of changes, as a full
// member list brings them: the line counts them all, and reading it once
// per member (each read walks every member) would hold the GUI for seconds.
void TestHistoryTitleBar::crowdComesOnlineAtOnce()
{
    // Large enough to tell one reading from many: read once per member, the line would cost about
    // 8000 times 8001, some 64 million, visits to members. The chat itself is made with one more
    // for the signed-in user.
    constexpr int kMembers = 8000;
    crv::base::RVModel* model = rig_.model();
    crv::base::RVChat* chat = model->addChat(chatrecord::privateChat(kChat + 20, kMembers + 1, 1));
    chat->addParticipant(model->user(model->selfUserId()), crv::base::RVChatParticipant::Regular,
                         false);
    QList<crv::base::RVUser*> members;
    for (int i = 0; i < kMembers; ++i) {
        // Takes the ids 900000 to 907999; other users of these tests must stay outside that range.
        const qint32 id = 900000 + i;
        model->addUser(msgrig::userRecord(id, chatviewtest::kOrganization, QStringLiteral("Guest")),
                       true);
        crv::base::RVUser* user = model->user(id);
        QVERIFY(user);
        chat->addParticipant(user, crv::base::RVChatParticipant::Regular, false);
        members.append(user);
    }
    show(chat);
    // Lets the bar catch up with the members just added, so that the text kept as the starting
    // point is a settled one.
    QVERIFY(
        QTest::qWaitFor([&] { return bar_->statusText() == chat->statusText().text(); }, kWait));
    const QString before = bar_->statusText();

    const qint32 now = crv::appClock()->serverTime();
    for (crv::base::RVUser* user : std::as_const(members)) {
        user->setStatus(now + 3600);
        // All 8000 changes are announced without a return to the event loop in between, which is
        // what makes them one batch.
        rig_.context()->peerUpdated(user, crv::base::RVPeerData::Status);
    }
    const QString expected = chat->statusText().text();
    QVERIFY(expected.startsWith(QStringLiteral("%1 members, ").arg(kMembers + 1)));
    // If the text had not changed, the wait below would succeed at once and prove nothing.
    QVERIFY(expected != before);
    // Started after the expected text has been worked out, so that this reading of the whole
    // member list is not counted against the bar.
    QElapsedTimer batch;
    batch.start();
    QVERIFY(QTest::qWaitFor([&] { return bar_->statusText() == expected; }, kWait));
    // Well below the seconds that reading it once per member takes.
    QVERIFY2(batch.elapsed() < 500, qPrintable(QString::number(batch.elapsed())));
}

void TestHistoryTitleBar::leftMarginCloses()
{
    crv::base::RVPeerData* peer = userPeer();
    // Opening through the rig makes the peer the context's current one, which is what closing the
    // conversation empties; show() then brings the bar up to date.
    rig_.open(peer);
    show(peer);
    QCOMPARE(rig_.context()->currentPeer(), peer->peerId());
    // A press beside the margin and a release in it close nothing.
    QTest::mousePress(bar_, Qt::LeftButton, {}, QPoint(px(16) + 4, bar_->height() / 2));
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, QPoint(px(8), bar_->height() / 2));
    QCOMPARE(rig_.context()->currentPeer(), peer->peerId());
    // The press just made lay in the title, which opens the profile on the press already. The
    // conversation view is brought back and the noted profile dropped before the real case.
    rig_.mainScreen()->showView(2, false, false);
    profiles_.clear();

    // x = px(8) lies left of the title area, which starts at px(16). The press alone does nothing
    // visible; the conversation closes on the release, and only when both happen in the margin.
    QTest::mousePress(bar_, Qt::LeftButton, {}, QPoint(px(8), bar_->height() / 2));
    QVERIFY(profiles_.isEmpty());
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, QPoint(px(8), bar_->height() / 2));
    QVERIFY(rig_.context()->currentPeer().isEmpty());
}

void TestHistoryTitleBar::pressOpensProfile()
{
    crv::base::RVPeerData* peer = userPeer();
    show(peer);
    const QPoint title = bar_->titleArea().center();
    QTest::mousePress(bar_, Qt::LeftButton, {}, title);
    // On the press already.
    QCOMPARE(profiles_, QList<crv::base::RVPeerData*>{peer});
    QTRY_COMPARE_WITH_TIMEOUT(rig_.mainScreen()->currentView(), 3, kWait);
    // Completes the press so that no button stays held for the tests that follow.
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, title);
}

// The calendar button of a user's conversation opens the dialog that
// schedules a call with that user; a chat gets none.
void TestHistoryTitleBar::scheduledCallOpensDialog()
{
    organization()->addRole(roleWith({8}));
    show(userPeer());
    // No dialog may be open beforehand, or the one found after the click might not be the one it
    // opened.
    QVERIFY(!rig_.currentHolder());
    crv::gui::IconButton* button = bar_->button(HistoryTitleBar::ScheduledCallButton);
    QVERIFY(button->isVisibleTo(bar_));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    auto* dialog = rig_.waitFor<crv::gui::CreateScheduledCallDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->titleInput());
    QVERIFY(!guitest::saveScreenshot(rig_.window(), "title-bar-scheduled-call").isEmpty());
    QVERIFY(rig_.clearOverlay());

    show(chatPeer());
    // The button is hidden for a chat, so its signal is sent by hand: the receiver has to turn the
    // chat away itself and not rely on the button being out of reach.
    emit bar_->scheduledCallClicked();
    QVERIFY(!rig_.currentHolder());
}

// The screen-sharing button asks for a screen or window; the pick starts a
// one-to-one sharing call with the user from that source.
void TestHistoryTitleBar::screenSharingCall()
{
    organization()->addRole(roleWith({8}));
    crv::base::RVPeerData* peer = userPeer();
    show(peer);
    crv::gui::IconButton* button = bar_->button(HistoryTitleBar::ScreenCallButton);
    QVERIFY(button->isVisibleTo(bar_));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    auto* dialog = rig_.waitFor<crv::gui::ScreenSharingDialog>();
    QVERIFY(dialog);
    crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
    // Opening the dialog starts nothing; the call begins with the pick.
    QCOMPARE(call->state(), qint32(crv::INACTIVE));
    // The X server's screen, picked in the dialog.
    crv::gui::ScreenSharingDialogContent* content = dialog->content();
    QVERIFY(content->screensModel()->rowCount() > 0);
    const QModelIndex first = content->screensModel()->index(0);
    // The source is read from the model before the click, as the dialog goes away after it and the
    // call's source is compared with this value.
    const auto source = first.data(crv::gui::ScreenCaptureSourcesModel::IdRole)
                            .value<crv::voxalin::DesktopCaptureSourceId>();
    QCOMPARE(source.type, 0);
    crv::gui::ListView* screens = content->screensView();
    // An item view takes its mouse events on the viewport, and visualRect() is in the viewport's
    // coordinates, so the click goes there and not to the view.
    QTest::mouseClick(screens->viewport(), Qt::LeftButton, {}, screens->visualRect(first).center());
    QVERIFY(call->state() != qint32(crv::INACTIVE));
    QCOMPARE(call->peerId(), peer->peerId());
    QCOMPARE(call->callType(), qint32(crv::Screen));
    QCOMPARE(call->desktopCaptureSourceId(), source);
    // The screen is shared from the start, with no further step to switch it on.
    QVERIFY(!call->testFlags(crv::DesktopMuted));
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
}

void TestHistoryTitleBar::screenSharingWithoutCall_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::newRow("chat") << true;
    QTest::newRow("no conversation") << false;
}

// A peer that cannot be called gets the dialog but no call; without a
// conversation there is no dialog either.
void TestHistoryTitleBar::screenSharingWithoutCall()
{
    QFETCH(bool, withHistory);
    // Both permissions are granted, so what stops the call below is the peer and not a missing
    // role.
    organization()->addRole(roleWith({8, 10}));
    show(chatPeer());
    if (!withHistory) {
        rig_.view()->setPeer(nullptr);
        bar_->refresh();
    }
    QVERIFY(!rig_.currentHolder());
    // Sent directly, as the screen button is not shown for a chat or without a conversation.
    emit bar_->screenCallClicked();
    crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
    if (!withHistory) {
        QVERIFY(!rig_.currentHolder());
        return;
    }
    auto* dialog = rig_.waitFor<crv::gui::ScreenSharingDialog>();
    QVERIFY(dialog);
    // A made-up source stands for the pick. The call must stay inactive and also keep its default
    // source, so that nothing of a refused pick is carried into a later call.
    emit dialog->content()->sourceSelected(crv::voxalin::DesktopCaptureSourceId{0, 1, 0});
    QCOMPARE(call->state(), qint32(crv::INACTIVE));
    QCOMPARE(call->desktopCaptureSourceId(), crv::voxalin::DesktopCaptureSourceId());
    QVERIFY(rig_.clearOverlay());
}

void TestHistoryTitleBar::conferenceMenu_data()
{
    QTest::addColumn<bool>("creator");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("type");
    using Menu = crv::gui::ConferenceCallsMenu;
    using Type = crv::base::ConferenceCallType;
    // No camera and no conference options: video starts at once.
    QTest::newRow("video conference")
        << false << int(Menu::VideoConference) << true << int(Type::Democracy);
    QTest::newRow("audio conference")
        << false << int(Menu::AudioConference) << false << int(Type::Democracy);
    QTest::newRow("broadcast by the creator")
        << true << int(Menu::Broadcasting) << true << int(Type::Broadcast);
}

// The conference button of a chat pops the conference calls menu up under
// the title; a row starts that conference in the chat.
void TestHistoryTitleBar::conferenceMenu()
{
    QFETCH(bool, creator);
    QFETCH(int, row);
    QFETCH(bool, video);
    QFETCH(int, type);
    QVERIFY(!crv::calls::hasVideoCaptureDevices());
    organization()->addRole(roleWith({10}));
    crv::base::RVPeerData* chat = chatPeer();
    if (creator) {
        // The creator's chat has its own id, so the chat of chatPeer() keeps its ordinary role for
        // the other rows. The role is replaced before addChat, because the model reads it from the
        // record.
        QSharedPointer<tl::TLChat> record = chatrecord::privateChat(kCreatorChat, 8, 1);
        record->asChatPrivate()->role_ = QSharedPointer<tl::TL_roleCreator>::create();
        chat = rig_.model()->addChat(record);
        QVERIFY(chat);
    }
    show(chat);
    crv::gui::HistoryView* view = rig_.view();
    crv::gui::ConferenceCallsMenu* menu = view->conferenceMenu();
    QVERIFY(menu);
    QVERIFY(!menu->isVisible());
    crv::gui::IconButton* button = bar_->button(HistoryTitleBar::ConferenceCallButton);
    QVERIFY(button->isVisibleTo(bar_));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->parentWidget(), view);
    QCOMPARE(menu->geometry().right() + 1, view->width() - px(4));
    // titleRect() ends on its last row, so the menu starts on the one right below the title.
    QCOMPARE(menu->y(), view->titleRect().bottom() + 1);
    QList<bool> active;
    for (crv::gui::MenuToolBoxItem* item : menu->items())
        active.append(item->isActive());
    // Broadcasting is the creator's.
    QCOMPARE(active, (QList<bool>{true, true, creator}));
    // Leaving the button hides it, hovering it brings it back.
    emit bar_->conferenceCallLeaved();
    // Hiding after the pointer leaves is not immediate and has to be waited for, while entering
    // shows the menu within the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    emit bar_->conferenceCallEntered();
    QVERIFY(menu->isVisible());

    crv::gui::MenuToolBoxItem* item = menu->items().at(row);
    // The item is clicked at its centre, so the opening animation has to be over and the item in
    // its final place, or the click could miss it.
    QTRY_VERIFY_WITH_TIMEOUT(item->isVisible() && menu->isAnimationStopped(), kWait);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    crv::CallEntity* call = crv::calls::CallsManager::instance()->callEntity();
    QVERIFY(call->state() != qint32(crv::INACTIVE));
    QCOMPARE(call->peerId(), chat->peerId());
    // For the audio row this is false with type Democracy, for the video row true with Democracy,
    // and for broadcasting true with Broadcast.
    QCOMPARE(call->conferenceParams().type().videoAllowed(), video);
    QCOMPARE(int(call->conferenceParams().type().type()), type);
    // Everyone may speak at once, except in a broadcast.
    QCOMPARE(call->conferenceParams().type().defaultAllowedToSpeak(),
             type != int(crv::base::ConferenceCallType::Broadcast));
    // Video being allowed in the conference does not switch the camera on; there is none here.
    QVERIFY(!call->conferenceParams().cameraOn());
    // None of the rows asks anything first, the creator's broadcast included. The creator's video
    // conference does, as the next test shows.
    QVERIFY(!rig_.currentHolder());
}

// The creator of a group is asked for the preferences before a video
// conference starts.
void TestHistoryTitleBar::creatorVideoConferenceAsksFirst()
{
    QVERIFY(!crv::calls::hasVideoCaptureDevices());
    organization()->addRole(roleWith({10}));
    QSharedPointer<tl::TLChat> record = chatrecord::privateChat(kCreatorChat, 8, 1);
    record->asChatPrivate()->role_ = QSharedPointer<tl::TL_roleCreator>::create();
    crv::base::RVPeerData* chat = rig_.model()->addChat(record);
    QVERIFY(chat);
    // The question depends on the peer being one where the user may start a conference, so this is
    // made certain before the menu is used.
    QVERIFY(chat->canInitiateConference());
    show(chat);
    crv::gui::ConferenceCallsMenu* menu = rig_.view()->conferenceMenu();
    crv::gui::IconButton* button = bar_->button(HistoryTitleBar::ConferenceCallButton);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(menu->isVisible());
    crv::gui::MenuToolBoxItem* item =
        menu->items().at(int(crv::gui::ConferenceCallsMenu::VideoConference));
    QTRY_VERIFY_WITH_TIMEOUT(item->isVisible() && menu->isAnimationStopped(), kWait);
    QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
    QVERIFY(rig_.waitFor<crv::gui::ConferenceCallInitiationDialog>());
    // While the question is open no call exists yet; closing the dialog below leaves it at that.
    QCOMPARE(crv::calls::CallsManager::instance()->callEntity()->state(), qint32(crv::INACTIVE));
    QVERIFY(rig_.clearOverlay());
}

void TestHistoryTitleBar::conferenceMenuRefused_data()
{
    QTest::addColumn<QString>("peer");
    QTest::newRow("user") << "user";
    QTest::newRow("chat with a conference running") << "running";
    QTest::newRow("no conversation") << "none";
}

// No menu where no conference may start, and a row chosen anyway starts
// nothing.
void TestHistoryTitleBar::conferenceMenuRefused()
{
    QFETCH(QString, peer);
    // With both permissions granted, the refusals below come from the peer or the running
    // conference and not from the role.
    organization()->addRole(roleWith({8, 10}));
    crv::gui::HistoryView* view = rig_.view();
    crv::base::RVModel* model = rig_.model();
    std::optional<PeerId> running;
    // The model is shared by the tests, and a failing check returns from the middle of this one.
    // The guard removes the conference on every way out; it holds a reference to the optional,
    // which is filled in later, and does nothing for the rows that leave it empty.
    const auto removeCall = qScopeGuard([model, &running] {
        if (running)
            model->removeConferenceCall(*running);
    });
    crv::gui::ConferenceCallsMenu* menu = view->conferenceMenu();
    crv::base::RVPeerData* chat = chatPeer();
    show(chat);
    emit bar_->conferenceCallClicked();
    // Shows first that the menu does open here, so that its absence later is due to the change
    // made in between.
    QVERIFY(menu->isVisible());
    if (peer == "user") {
        // Another peer takes the open menu away.
        show(userPeer());
        QVERIFY(!menu->isVisible());
    } else {
        if (peer == "running") {
            // This row does not test that the menu closes by itself, so it is put away by hand;
            // the two others check that the change of peer does it.
            menu->hide();
            running = chat->peerId();
            rig_.model()->addConferenceCall(
                chat->peerId(), 91, crv::base::CallParticipantId(8),
                crv::base::ConferenceCallType(crv::base::ConferenceCallType::Democracy, true,
                                              true));
            // The model is changed directly, so the view and its title bar have to be told that
            // the peer's call state is another one.
            rig_.context()->peerUpdated(chat, crv::base::RVPeerData::CallState);
        } else {
            view->setPeer(nullptr);
            QVERIFY(!menu->isVisible());
        }
    }
    // Both ways to the menu are tried, the click and the hover, as either could open it.
    emit bar_->conferenceCallClicked();
    emit bar_->conferenceCallEntered();
    QVERIFY(!menu->isVisible());
    // The selection is handed straight to the view, past the hidden menu, so the view has to check
    // for itself whether a conference may start.
    view->onMenuConferenceCallsItemSelected(crv::gui::ConferenceCallsMenu::AudioConference);
    QCOMPARE(crv::calls::CallsManager::instance()->callEntity()->state(), qint32(crv::INACTIVE));
    QVERIFY(!rig_.currentHolder());
}

void TestHistoryTitleBar::statusHoverAsksForDetails()
{
    show(chatPeer());
    QVERIFY(!bar_->statusText().isEmpty());
    const QRect area = bar_->titleArea();
    const crv::gui::Font& status = crv::gui::style.fontRegular13B;
    const crv::gui::Font& name = crv::gui::style.fontSemibold13D;
    // The status line lies below the name: the name's ascent and 8 px down from the top of the
    // title area, then half the line's height to hit its middle. The other point is halfway up the
    // name. Both must follow if the painting of the title changes.
    const QPoint onStatus(area.left() + 3, area.top() + name->ascent + px(8) + status->height / 2);
    const QPoint onName(area.left() + 3, area.top() + name->ascent / 2);

    const auto timerActive = [this] { return bar_->peerDetailsTimer().isActive(); };
    QTest::mouseMove(bar_, onName);
    // Lets the pointer move be delivered before the check that nothing started; checked at once,
    // it would hold simply because the event had not arrived.
    QTest::qWait(0);
    QVERIFY(!timerActive());
    QTest::mouseMove(bar_, onStatus);
    QTRY_VERIFY(timerActive());
    // Leaving the line early cancels.
    QTest::mouseMove(bar_, onName);
    QTRY_VERIFY(!timerActive());
    QTest::mouseMove(bar_, onStatus);
    QTRY_VERIFY(timerActive());
    // The leave event is delivered directly, so the timer can be checked without waiting.
    guitest::sendLeave(bar_);
    QVERIFY(!timerActive());
    // Resting there: the timer runs out.
    QTest::mouseMove(bar_, QPoint(onStatus.x() + 1, onStatus.y()));
    // The pointer was moved one pixel beside the earlier point, so that it is a real move even if
    // the pointer still stands at that point.
    QTRY_VERIFY(timerActive());
    QTRY_VERIFY_WITH_TIMEOUT(!timerActive(), kWait);
    // A refresh stops what the previous peer started.
    QTest::mouseMove(bar_, onStatus);
    QTRY_VERIFY(timerActive());
    bar_->refresh();
    // Otherwise the timer could run out for a peer that is no longer the one shown.
    QVERIFY(!timerActive());
    QVERIFY(!guitest::saveScreenshot(bar_, "title-bar-chat").isEmpty());
}

void TestHistoryTitleBar::withoutHistory()
{
    show(userPeer());
    // Visible with a peer first, so that the hidden bar below is the result of taking the peer
    // away.
    QVERIFY(bar_->isVisible());
    rig_.view()->setPeer(nullptr);
    bar_->refresh();
    QVERIFY(!bar_->isVisible());
    // Presses and hovers do nothing.
    bar_->onPeerUpdated(nullptr, crv::base::RVPeerData::AllUpdateFlags);
    QTest::mousePress(bar_, Qt::LeftButton, {}, QPoint(px(40), 10));
    QVERIFY(profiles_.isEmpty());
}

void TestHistoryTitleBar::anonymousChatButton_data()
{
    QTest::addColumn<bool>("creator");
    QTest::addColumn<bool>("suspended");
    QTest::newRow("own chat, running") << true << false;
    QTest::newRow("own chat, suspended") << true << true;
    QTest::newRow("someone else's chat") << false << false;
}

void TestHistoryTitleBar::anonymousChatButton()
{
    QFETCH(bool, creator);
    QFETCH(bool, suspended);
    using Suspend = tl::anonymous::TLPSuspendAnonymousChat;
    using Resume = tl::anonymous::TLPResumeAnonymousChat;
    // The server stays silent on both requests, so the chat keeps its state and the click can be
    // judged by the requests that arrive alone.
    for (quint32 method : {Suspend::kTypeId, Resume::kTypeId})
        rig_.service.sessions->setRule(method, testserver::RequestRule(testserver::Reply::Silence));
    crv::base::anonymous::RVAnonymousChat* chat = anonymousChat(creator, suspended);
    QVERIFY(chat);
    QCOMPARE(chat->isSuspended(), suspended);
    show(chat);
    QCOMPARE(bar_->isButtonVisible(HistoryTitleBar::AnonymousChatButton), creator);
    crv::gui::IconButton* button = bar_->button(HistoryTitleBar::AnonymousChatButton);
    // Checked means running. The mark follows the state even where the button is hidden, as in the
    // row with someone else's chat.
    QCOMPARE(button->isChecked(), !suspended);
    if (!creator)
        return;
    // The click asks for the opposite of the present state: a running chat sends Suspend, a
    // suspended one Resume.
    const quint32 expected = suspended ? Resume::kTypeId : Suspend::kTypeId;
    const quint32 other = suspended ? Suspend::kTypeId : Resume::kTypeId;
    // The server keeps the requests of earlier rows, so the counts are compared with those before
    // the click and not with zero and one.
    const int before = rig_.service.sessions->arrivals(expected).size();
    const int others = rig_.service.sessions->arrivals(other).size();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->arrivals(expected).size(), before + 1, kWait);
    // Checked after the expected request has arrived, when a wrong one sent by the same click
    // would have had its chance to show up.
    QCOMPARE(rig_.service.sessions->arrivals(other).size(), others);
}

// The call's conversation in a call screen: a plain title and a close
// button that can be seen; no call button, the scheduled call included,
// and the title opens no profile there.
void TestHistoryTitleBar::callScreenChat()
{
    organization()->addRole(roleWith({8, 10}));
    crv::base::RVPeerData* peer = userPeer();
    crv::calls::CallsManager::instance()->callEntity()->setState(crv::ACTIVE);
    show(peer);
    // In the main screen the scheduled call stays available during a call; the bar in the call
    // screen below, with the same peer and role, shows not even that.
    QCOMPARE(visibleCallButtons(*bar_), QList<int>{HistoryTitleBar::ScheduledCallButton});

    // The order of these two matters: the view is placed in the screen and is destroyed first, as
    // locals go in reverse. The other way round, the screen would try to delete a view that lives
    // on the stack.
    crv::gui::CallScreen screen(rig_.window(), rig_.context());
    crv::gui::HistoryView view(&screen, &screen);
    view.setPeer(peer);
    HistoryTitleBar* bar = view.titleBar();
    bar->setGeometry(0, 0, 340, px(56));
    bar->refresh();
    QCOMPARE(bar->callScreenTitle(), peer->name());
    QCOMPARE(visibleCallButtons(*bar), QList<int>{});
    QVERIFY(!bar->isButtonVisible(HistoryTitleBar::SearchButton));
    crv::gui::IconButton* close = bar->button(HistoryTitleBar::CloseButton);
    QVERIFY(bar->isButtonVisible(HistoryTitleBar::CloseButton));
    QVERIFY(close->isVisibleTo(bar));
    QCOMPARE(close->geometry().right() + 1, bar->width() - px(8));

    // The cross is drawn in the button's grey on the bar's white.
    const QImage painted = bar->grab().toImage();
    // The grabbed image is in device pixels while the geometry is in widget units, so each point
    // is multiplied by this ratio before it is read.
    const qreal ratio = painted.devicePixelRatio();
    const QColor grey = crv::gui::style.controlIcon->color;
    const QRect area = close->geometry();
    // Smoothed edges blend the grey with the background, so a channel may differ by up to 23 and
    // still count.
    const auto near = [](int a, int b) { return std::abs(a - b) < 24; };
    int cross = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor c = painted.pixelColor(QPoint(x, y) * ratio);
            if (near(c.red(), grey.red()) && near(c.green(), grey.green()) &&
                near(c.blue(), grey.blue()))
                ++cross;
        }
    }
    // Visibility flags cannot tell a cross drawn in the background's colour from a proper one;
    // counting its grey pixels can. Forty is a lower limit that a few stray pixels do not reach.
    QVERIFY2(cross >= 40, qPrintable(QString::number(cross)));

    QVERIFY(bar->cursor().shape() != Qt::PointingHandCursor);
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->titleArea().center());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->titleArea().center());
    QVERIFY(profiles_.isEmpty());
    QSignalSpy closed(bar, &HistoryTitleBar::closeClicked);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QCOMPARE(closed.size(), 1);
}

// A name longer than the call screen's chat panel ends in an ellipsis left
// of the close cross, with the gap the other buttons keep.
void TestHistoryTitleBar::callScreenLongTitle_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("panel") << 340;
    QTest::newRow("narrow panel") << 200;
}

void TestHistoryTitleBar::callScreenLongTitle()
{
    QFETCH(int, width);
    const QString name =
        QStringLiteral("Maximiliane Wolkenstein-Oberhausen von der Lindenallee am Weiher");
    // The user stays in the shared model after the first row, so the second row takes the existing
    // one.
    if (!rig_.model()->user(kLongNameUser))
        rig_.model()->addUser(msgrig::userRecord(kLongNameUser, chatviewtest::kOrganization, name),
                              true);
    crv::base::RVPeerData* peer = rig_.model()->findPeer(PeerId::User, kLongNameUser);
    QVERIFY(peer);

    crv::gui::CallScreen screen(rig_.window(), rig_.context());
    crv::gui::HistoryView view(&screen, &screen);
    view.setPeer(peer);
    view.resize(width, 400);
    HistoryTitleBar* bar = view.titleBar();
    bar->refresh();
    // Painted at the width the view gives it; measured after that.
    const QImage painted = bar->grab().toImage();
    const qreal ratio = painted.devicePixelRatio();
    QCOMPARE(painted.width(), qRound(bar->width() * ratio));
    QVERIFY(bar->width() > width - px(16));
    QCOMPARE(bar->callScreenTitle(), peer->name());
    QVERIFY(peer->name().startsWith(name));
    const QFontMetrics& metrics = crv::gui::style.fontSemibold13D->metrics;
    const QRect area = bar->titleArea();
    // The name must really be too long for the area, or the check of where the shortened text ends
    // would say nothing.
    QVERIFY(metrics.horizontalAdvance(peer->name()) > area.width());
    const QRect close = bar->button(HistoryTitleBar::CloseButton)->geometry();
    QVERIFY(bar->isButtonVisible(HistoryTitleBar::CloseButton));
    QCOMPARE(area.right() + px(16), close.left());

    // The text's dark pixels: they end left of the cross, within a letter and
    // the ellipsis of the area's right edge.
    int left = bar->width();
    // Starting values for the search: they remain when no dark pixel is found, and the -1 is then
    // caught by the first check below.
    int right = -1;
    for (int x = 0; x < bar->width(); ++x) {
        for (int y = 0; y < bar->height(); ++y) {
            const QColor c = painted.pixelColor(QPoint(x, y) * ratio);
            // Dark in all three channels, which picks out the title's text. If the close cross
            // were drawn this dark, it would be taken for text and push the right end too far.
            if (c.red() < 96 && c.green() < 96 && c.blue() < 96) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "no title painted");
    QVERIFY2(left >= area.left(), qPrintable(QString::number(left)));
    QVERIFY2(right < close.left() && right <= area.right(), qPrintable(QString::number(right)));
    // The lower limit keeps the title from being cut much too early. With the area ending at 300
    // and "W…" 24 px wide, the last dark pixel has to lie from 277 to 300.
    QVERIFY2(right > area.right() - metrics.horizontalAdvance(QStringLiteral("W\u2026")),
             qPrintable(QString::number(right)));
}

void TestHistoryTitleBar::callScreenAnonymousChat_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("suspended");
    QTest::newRow("panel, running") << 340 << false;
    QTest::newRow("panel, suspended") << 340 << true;
    QTest::newRow("narrow panel, running") << 200 << false;
}

// An own anonymous chat in the call screen's chat panel: its suspend/resume
// button sits left of the close cross, 5 px apart, and both take clicks.
void TestHistoryTitleBar::callScreenAnonymousChat()
{
    QFETCH(int, width);
    QFETCH(bool, suspended);
    using Suspend = tl::anonymous::TLPSuspendAnonymousChat;
    using Resume = tl::anonymous::TLPResumeAnonymousChat;
    for (quint32 method : {Suspend::kTypeId, Resume::kTypeId})
        rig_.service.sessions->setRule(method, testserver::RequestRule(testserver::Reply::Silence));
    crv::base::anonymous::RVAnonymousChat* chat = anonymousChat(true, suspended);
    QVERIFY(chat);

    crv::gui::CallScreen screen(rig_.window(), rig_.context());
    crv::gui::HistoryView view(&screen, &screen);
    view.setPeer(chat);
    view.resize(width, 400);
    HistoryTitleBar* bar = view.titleBar();
    bar->setGeometry(0, 0, width, px(56));
    bar->refresh();
    // Measured once painted, at the width the view gives it.
    QVERIFY(!guitest::saveScreenshot(bar, "title-bar-call-screen-anonymous").isEmpty());
    // The width the view gives the bar may differ slightly from the one set above, so this allows
    // a little less than the panel and the positions below use bar->width().
    QVERIFY(bar->width() > width - px(16));
    QVERIFY(bar->isButtonVisible(HistoryTitleBar::AnonymousChatButton));
    QVERIFY(bar->isButtonVisible(HistoryTitleBar::CloseButton));
    QVERIFY(!bar->isButtonVisible(HistoryTitleBar::SearchButton));
    crv::gui::IconButton* anonymous = bar->button(HistoryTitleBar::AnonymousChatButton);
    crv::gui::IconButton* close = bar->button(HistoryTitleBar::CloseButton);
    QVERIFY(anonymous->isVisibleTo(bar));
    QCOMPARE(anonymous->isChecked(), !suspended);

    const QRect button = anonymous->geometry();
    const QRect cross = close->geometry();
    QVERIFY(!button.intersects(cross));
    QCOMPARE(cross.right() + 1, bar->width() - px(8));
    // Counted from the right at scale 1 in a bar 340 wide, the cross ends at 332 and the
    // suspend/resume button 5 px left of where the cross begins. The title area in turn ends 16 px
    // before that button.
    QCOMPARE(button.right() + 1, cross.left() - px(5));
    QCOMPARE(button.top(), (bar->height() - button.height()) / 2);
    QCOMPARE(bar->titleArea().right() + px(16), button.left());

    // A click where each is seen reaches that one.
    QSignalSpy closed(bar, &HistoryTitleBar::closeClicked);
    // childAt() finds the topmost child at a point, which shows that neither button is covered by
    // the other or by something else. The clicks below go straight to the widgets and would not
    // notice that.
    QCOMPARE(bar->childAt(button.center()), anonymous);
    QCOMPARE(bar->childAt(cross.center()), close);
    const quint32 expected = suspended ? Resume::kTypeId : Suspend::kTypeId;
    const int before = rig_.service.sessions->arrivals(expected).size();
    QTest::mouseClick(anonymous, Qt::LeftButton, {}, anonymous->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->arrivals(expected).size(), before + 1, kWait);
    // The click on the suspend/resume button must not close the panel as well; the same spy then
    // sees exactly one close from the cross.
    QCOMPARE(closed.size(), 0);
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QCOMPARE(closed.size(), 1);
}

// Its own X server: the hover cases move the pointer.
int main(int argc, char** argv)
{
    // Made before the tests start and kept until they are done, so the application connects to
    // this display and the display outlives it.
    testsupport::WindowManagerScope display(QStringLiteral("1920x1080x24"), false,
                                            QStringLiteral("640x480x24"));
    // Without the display the tests cannot run, so the program ends with an error code and does
    // not pass for a successful run.
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    return windowstest::runTests<TestHistoryTitleBar>(argc, argv);
}

#include "tst_historytitlebar.moc"
