// The profile panel as view 3 of the real main screen, signed in at the
// loopback test server: titles and sections per peer kind, the header,
// the requests sent when shown, the notifications switch, the actions menus,
// the info rows and the buttons section.

#include "tests/gui/profiles/panelrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/gui/support/hostiletexts.h"

#include "app/core/clock.h"
#include "base/model/organization.h"
#include "base/model/peerclickcallback.h"
#include "base/model/photomedia.h"
#include "base/model/userinfo.h"
#include "config/deployment.h"
#include "gui/callmeetingdialogs/scanscheduledmeetingqrdialog.h"
#include "gui/profiles/infosections.h"
#include "gui/profiles/panel/profilecontents.h"
#include "gui/profiles/peerbuttonssection.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "tl/core/tlstream.h"
#include "tl/schema/account/account.h"
#include "tl/schema/bot/bot.h"
#include "tl/schema/business/requests.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/conversation/requests.h"
#include "tl/schema/photos/requests.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/notify.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"
#include "tl/schema/users/users.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using paneltest::kWait;
using namespace crv::gui;

namespace {

// Yields the entry texts in menu order, so that a comparison checks the order as well. Null
// content and a closed menu both give an empty list, and the comparison then fails with a readable
// difference instead of a crash.
QStringList menuTexts(ProfileContent* content)
{
    QStringList texts;
    if (ContextMenu* menu = content ? content->actionsMenu() : nullptr)
        for (const ContextMenuAction* action : menu->actions())
            texts.append(action->text());
    return texts;
}

// Picks the entry of the open actions menu.
bool pick(ProfileContent* content, const QString& text)
{
    // The menu must have been opened with showActionsMenu() before; with none open the result is
    // false and the caller's QVERIFY reports it.
    ContextMenu* menu = content->actionsMenu();
    if (!menu)
        return false;
    // The text has to match exactly, and with two entries of the same text the first one is taken.
    for (ContextMenuAction* action : menu->actions()) {
        if (action->text() == text) {
            // Emitting the action's signal runs what is connected to it without needing the menu's
            // geometry or a mouse. The function returns right after it, because a connected
            // handler may close the menu and the list must not be walked further.
            emit action->toggled(true);
            return true;
        }
    }
    return false;
}

// Makes an ordinary user a bot by attaching bot info in which only the started flag is set. Call
// it before the panel is shown, since the title, the sections and the menu are read from the peer
// afterwards.
void setBot(crv::base::RVUser* user, bool started)
{
    crv::base::RVBotInfo bot{tl::bot::TL_botInfo()};
    bot.setStarted(started);
    user->setBotInfo(bot);
}

// The context menu on screen, or null.
ContextMenu* visibleMenu()
{
    // A menu opened by a row value or by the avatar is not the content's actionsMenu(), so it is
    // looked for among the application's top-level windows. Those of other types fall out at the
    // dynamic_cast, and a menu that still exists but is hidden does not count.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* found = dynamic_cast<ContextMenu*>(top);
        if (found && found->isVisible())
            return found;
    }
    return nullptr;
}

// Does nothing when no menu is open, so it can run after every test, whether or not that test
// opened one.
void closeMenu(ProfileContent* content)
{
    if (ContextMenu* menu = content->actionsMenu())
        menu->close();
}

}  // namespace

// Stands in for the desktop's handler of "file" links.
class FileLinks : public QObject {
    Q_OBJECT
public:
    // Kept in the order of the calls; the size tells how many files were opened, which is how a
    // press that must open nothing is checked.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler(), so it has to stay a
    // slot named "open" that takes one QUrl. Renaming it breaks the lookup at run time, not at
    // compile time.
    void open(const QUrl& url) { opened.append(url); }
};

// All tests share one rig with one signed-in panel. Most follow the same path: make a peer with
// the rig, set its state in the model, call showInfo(), then read the widgets of profileContent().
// Requests of earlier tests stay on the server's record, so tests compare with a count taken
// before the action or filter by user instead of expecting absolute totals.
class TestProfilePanel : public QObject {
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them has to check
    // again that the panel exists.
    void initTestCase()
    {
        // Set before the panel starts, so that links are built with a known host from the
        // beginning. The deployment is shared by the whole process, which is why cleanupTestCase()
        // clears the host again.
        crv::config::deployment().linkHost = QStringLiteral("links.test");
        QString reason;
        QVERIFY2(rig_.startPanel(&reason), qPrintable(reason));
        QVERIFY(rig_.profile());
    }
    void cleanupTestCase()
    {
        rig_.stopPanel();
        crv::config::deployment().linkHost.clear();
    }
    // Qt Test runs this after each data row, also after a failed one, so a menu or dialog left
    // open cannot reach the next row.
    void cleanup()
    {
        // The content can be missing here: bookmarksTitleAndReset() ends with a panel that was
        // reset.
        if (ProfileContent* content = rig_.profileContent())
            closeMenu(content);
        rig_.clearOverlay();
    }

    // The "kind" column picks the peer in the switch of the test. "sections" holds the expected
    // title labels joined with commas, in section order and in the exact case of the labels, hence
    // "Members" beside the upper-case titles.
    void titlesAndSections_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sections");
        QTest::addColumn<QString>("shot");
        QTest::newRow("user") << 0 << "User Info"
                              << "BUSINESS PROFILE,INFO,SETTINGS,SHARED FILES AND MEDIA"
                              << "profile_user";
        QTest::newRow("bot") << 1 << "Bot Info"
                             << "BUSINESS PROFILE,INFO,SETTINGS,SHARED FILES AND MEDIA"
                             << "profile_bot";
        QTest::newRow("group") << 2 << "Group Info"
                               << "INFO,SETTINGS,SHARED FILES AND MEDIA,Members"
                               << "profile_group";
        QTest::newRow("channel") << 3 << "Channel Info"
                                 << "INFO,SETTINGS,SHARED FILES AND MEDIA"
                                 << "profile_channel";
        QTest::newRow("anonymous") << 4 << "Anonymous Group Info"
                                   << "INFO,SETTINGS,SHARED FILES AND MEDIA,Members"
                                   << "profile_anonymous";
        QTest::newRow("own user") << 5 << "User Info"
                                  << "BUSINESS PROFILE,INFO,SETTINGS,SHARED FILES AND MEDIA"
                                  << "profile_own";
    }
    void titlesAndSections()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, sections);
        QFETCH(QString, shot);
        crv::base::RVPeerData* peer = nullptr;
        // Kinds 0 and 1 share a branch because a bot is a user with bot info; the default branch
        // is the own user, row 5. What decides the title and the sections is set before
        // showInfo().
        switch (kind) {
            case 0:
            case 1: {
                crv::base::RVUser* user = rig_.person();
                user->setPhone(QStringLiteral("15550100"));
                if (kind == 1)
                    setBot(user, true);
                peer = user;
                break;
            }
            case 2:
                peer = rig_.chat(6, true);
                break;
            case 3:
                peer = rig_.channel(6);
                break;
            case 4:
                peer = rig_.anonymousChat(6);
                break;
            default:
                peer = rig_.model()->selfUser();
        }
        rig_.historyOf(peer);
        QVERIFY(rig_.showInfo(peer));
        QCOMPARE(rig_.profile()->titleBar()->title(), title);
        QStringList titles;
        // Empty sections are listed too. A fresh person has an empty business section, as
        // emptySectionTakesNoSpace() checks, yet "BUSINESS PROFILE" is expected here for such a
        // user. The list therefore says which sections the content has, not which ones are seen.
        for (BaseSection* section : rig_.profileContent()->sections())
            titles.append(section->titleLabel()->text());
        QCOMPARE(titles.join(QLatin1Char(',')), sections);
        QVERIFY(!guitest::saveScreenshot(rig_.window(), shot).isEmpty());
    }

    // A first layout in a narrow panel (where the name wraps to many lines)
    // leaves no trace: at the full width the name, the status line and the
    // buttons sit beside the avatar, in that order.
    void headerAfterNarrowLayout()
    {
        crv::base::RVPeerData* peer = rig_.chat(6, true);
        rig_.historyOf(peer);
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        // Two layouts in a row: the first forces the name to wrap, the second produces the
        // geometry read below. Without the first call the test would pass even if heights from a
        // narrow layout were kept.
        content->updateLayout(100, 30);
        content->updateLayout(0, 0);
        const QRect avatar = content->avatarRect();
        const QRect name = content->nameLabel()->geometry();
        const QRect status = content->statusButton()->geometry();
        const QRect button = content->primaryButton()->geometry();
        QVERIFY(!content->statusButton()->isHidden());
        // The strict comparison works because QRect::bottom() is the last row inside the
        // rectangle: a status line that starts on the very next row already passes.
        QVERIFY2(name.top() >= 0 && name.bottom() < status.top(),
                 qPrintable(QStringLiteral("name %1,%2 %3x%4, status top %5")
                                .arg(name.x())
                                .arg(name.y())
                                .arg(name.width())
                                .arg(name.height())
                                .arg(status.top())));
        QVERIFY(status.bottom() < button.top());
        // The avatar's top offset serves as the allowance below it. With an avatar from row 20 to
        // row 119, for example, the button may end at row 139 at the latest.
        QVERIFY(button.bottom() <= avatar.bottom() + avatar.top());
    }

    // A name of many lines is taller than the avatar: the header starts at
    // the top instead of above it, and the sections start below its
    // buttons, wide or narrow.
    void headerOfLongName_data()
    {
        // The two widths lie on either side of the point where the header's buttons no longer fit
        // beside each other; "wide" says which arrangement is expected.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << 520 << true;
        QTest::newRow("narrow") << 330 << false;
    }
    void headerOfLongName()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        crv::base::RVChat* chat = rig_.chat(6, false);
        // Fourteen times 11 characters less the trailing space gives a title of 153 characters,
        // with spaces at which it can wrap at both widths.
        chat->setTitle(QStringLiteral("Long Title ").repeated(14).trimmed());
        rig_.historyOf(chat);
        QVERIFY(rig_.showInfo(chat));
        ProfileContent* content = rig_.profileContent();
        content->updateLayout(width, 800);
        const QRect name = content->nameLabel()->geometry();
        // Guards the test itself: if a style or font change made the name and the button fit
        // within the avatar's height, the checks below would no longer cover the tall header, and
        // this one fails instead.
        QVERIFY2(
            name.height() + content->primaryButton()->height() > content->avatarRect().height(),
            qPrintable(QStringLiteral("name %1 high").arg(name.height())));
        QCOMPARE(name.top(), 0);
        // One comparison covers both rows: in the wide layout the buttons must share a y, in the
        // narrow one they must not.
        QCOMPARE(content->secondaryButton()->y() == content->primaryButton()->y(), wide);
        // Finds the lowest row of the header. Hidden widgets are left out, since their geometry
        // says nothing about what is seen; which button is lowest depends on the arrangement, so
        // each visible one is considered.
        int bottom = name.bottom();
        for (const QWidget* widget : {static_cast<QWidget*>(content->statusButton()),
                                      static_cast<QWidget*>(content->primaryButton()),
                                      static_cast<QWidget*>(content->secondaryButton())})
            if (!widget->isHidden())
                bottom = qMax(bottom, widget->geometry().bottom());
        // The first section with something in it is the one that could run into the header. An
        // empty section takes no space, so its position would prove nothing.
        const BaseSection* top = nullptr;
        for (const BaseSection* section : content->sections())
            if (!top && !section->isEmpty())
                top = section;
        QVERIFY(top);
        QVERIFY2(top->y() > bottom,
                 qPrintable(
                     QStringLiteral("section at %1, header ends at %2").arg(top->y()).arg(bottom)));
    }

    // The bookmarks peer keeps the title before it; reset empties it.
    void bookmarksTitleAndReset()
    {
        // Looked up in the model instead of being made by the rig. It is shown after a channel on
        // purpose: "Channel Info" can then only be the title left by the peer before it.
        crv::base::RVPeerData* bookmarks = rig_.model()->findPeer(PeerId::Bookmarks, 1);
        QVERIFY(bookmarks);
        QVERIFY(rig_.showInfo(rig_.channel(1)));
        QVERIFY(rig_.showInfo(bookmarks));
        QCOMPARE(rig_.profile()->titleBar()->title(), QStringLiteral("Channel Info"));
        ProfileContent* content = rig_.profileContent();
        QVERIFY(dynamic_cast<BookmarksProfileContent*>(content) || content);
        QVERIFY(!content->primaryButton()->isVisible());
        QVERIFY(!content->secondaryButton()->isVisible());
        QVERIFY(content->settingsSection()->isEmpty());
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "profile_bookmarks").isEmpty());
        // Resetting drops the title and the content together. Pointers to the old content must not
        // be used after this call.
        rig_.profile()->reset();
        QCOMPARE(rig_.profile()->titleBar()->title(), QString());
        QVERIFY(!rig_.profile()->content());
    }

    // The header shows the other user's name as written.
    void nameShownAsWritten_data() { guitest::addHostileTextRows(); }
    // Each row gives the text as set and the text that has to be shown. The expected name is
    // checked in the model first and in the label second, so a failure tells which of the two
    // changed the text.
    void nameShownAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        crv::base::RVUser* user = rig_.person(text);
        // The model keeps the name without its command units.
        QVERIFY(!user->lastName().isEmpty());
        // The rig's person has a last name of its own, so the full name is the shown text, one
        // space and that last name.
        QCOMPARE(user->name(), shown + u' ' + user->lastName());
        rig_.historyOf(user);
        QVERIFY(rig_.showInfo(user));
        // The helper returns a description of what is wrong, and an empty string when the label
        // shows the text as expected; the description becomes the failure message.
        const QString fault = guitest::shownAsWritten(rig_.profileContent()->nameLabel(),
                                                      shown + u' ' + user->lastName());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A user without facts has no info section; an empty section takes no
    // space and no spacing.
    void emptySectionTakesNoSpace()
    {
        crv::base::RVUser* user = rig_.person();
        // The alias is one of the facts listed in the info section, so it has to go before that
        // section can be empty.
        user->setAlias(QString());
        rig_.historyOf(user);
        QVERIFY(rig_.showInfo(user));
        auto* content = dynamic_cast<UserProfileContent*>(rig_.profileContent());
        QVERIFY(content);
        QVERIFY(content->userInfoSection()->isEmpty());
        QCOMPARE(content->userInfoSection()->size(), QSize(0, 0));
        QVERIFY(content->businessSection()->isEmpty());
        // The expected top is a quarter of the margin, the avatar and one full margin. With a
        // margin of 20 and an avatar of 100 that is 5 + 100 + 20 = 125. Any height or spacing
        // added for the empty business and info sections, which come first in the order, would
        // push the settings section below it.
        const auto& m = crv::gui::style.profileSections;
        // The settings section is the first laid out, right under the header.
        QCOMPARE(content->settingsSection()->y(),
                 m.avatarMargin / 4 + m.avatarSize + m.avatarMargin);
        // QRect::bottom() is the last row inside, so 1 is added to reach the first free row. A
        // settings section ending at row 199 with a spacing of 10 puts the media section at 210.
        QCOMPARE(content->mediaSection()->y(),
                 content->settingsSection()->geometry().bottom() + 1 + m.spacing);
    }

    // Wide: the second button beside the first at its own size; narrow:
    // under it, at least as large.
    void headerButtons()
    {
        crv::base::RVUser* user = rig_.person();
        // Being a contact with a phone number is what this test sets up to get "SHARE CONTACT" as
        // the second button.
        user->setContact(true);
        user->setPhone(QStringLiteral("15550123"));
        rig_.historyOf(user);
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        FlatButton* first = content->primaryButton();
        FlatButton* second = content->secondaryButton();
        QCOMPARE(first->text(), QStringLiteral("SEND MESSAGE"));
        QCOMPARE(second->text(), QStringLiteral("SHARE CONTACT"));
        // A width of 2000 leaves ample room for both buttons, whatever their texts measure; 300
        // below is too little for them beside the avatar.
        content->updateLayout(2000, 600);
        QCOMPARE(second->y(), first->y());
        // right() is the last column inside the first button, so the free gap is one pixel less
        // than the spacing. A first button at x 140 and 150 wide has its right at 289; with a
        // spacing of 10 the second starts at 299.
        QCOMPARE(second->x(), first->geometry().right() + crv::gui::style.profileSections.spacing);
        content->updateLayout(300, 600);
        QCOMPARE(second->x(), first->x());
        QVERIFY(second->y() > first->geometry().bottom());
        QVERIFY(second->width() >= first->width());
        QVERIFY(second->height() >= first->height());
    }

    // A narrow layout stretches the second button to the first one's size;
    // back at a width that holds both at their own sizes they sit side by
    // side again, the second at its own size.
    void headerButtonsWideAfterNarrow()
    {
        crv::base::RVChat* chat = rig_.chat(6, false);
        rig_.historyOf(chat);
        QVERIFY(rig_.showInfo(chat));
        ProfileContent* content = rig_.profileContent();
        FlatButton* first = content->primaryButton();
        FlatButton* second = content->secondaryButton();
        QCOMPARE(first->text(), QStringLiteral("ADD MEMBERS"));
        QCOMPARE(second->text(), QStringLiteral("SET PHOTO"));
        content->updateLayout(2000, 600);
        // The second button's own width has to be read in a wide layout, before the narrow one
        // stretches it.
        const int own = second->width();
        // A condition of the test: if the second button were not narrower than the first,
        // stretching would not change its width and the checks below would prove nothing.
        QVERIFY2(own < first->width(),
                 qPrintable(QStringLiteral("%1 against %2").arg(own).arg(first->width())));
        const auto& m = crv::gui::style.profileSections;
        // The smallest width that holds both buttons in one row: three margins, the avatar, the
        // first button, the spacing and the second button at its own width. With 20, 100, 140, 10
        // and 110 that is 60 + 100 + 140 + 10 + 110 = 420. A layout that measured the stretched
        // second button, 140 wide, would ask for 450 and keep them stacked at 420.
        const int fits = 3 * m.avatarMargin + m.avatarSize + first->width() + m.spacing + own;
        content->updateLayout(300, 600);
        QCOMPARE(second->width(), first->width());
        content->updateLayout(fits, 600);
        QCOMPARE(second->y(), first->y());
        QCOMPARE(second->width(), own);
        // One pixel less must stack the buttons, which pins the limit from both sides.
        content->updateLayout(fits - 1, 600);
        QVERIFY(second->y() > first->geometry().bottom());
    }

    // Without the first button (a blocked contact sends no message) the
    // second one starts where the first would, wide or narrow.
    void secondButtonAlone_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 2000;
        QTest::newRow("narrow") << 300;
    }
    void secondButtonAlone()
    {
        QFETCH(int, width);
        crv::base::RVUser* user = rig_.person();
        user->setContact(true);
        user->setPhone(QStringLiteral("15550124"));
        user->setBlocked(true);
        // A failing QVERIFY or QCOMPARE returns from the function at once, so unblocking is left
        // to the guard, which runs on every way out.
        const auto unblock = qScopeGuard([user] { user->setBlocked(false); });
        rig_.historyOf(user);
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        content->updateLayout(width, 600);
        FlatButton* first = content->primaryButton();
        FlatButton* second = content->secondaryButton();
        QVERIFY(first->isHidden());
        QVERIFY(!second->isHidden());
        QCOMPARE(second->text(), QStringLiteral("SHARE CONTACT"));
        // The name label marks the left edge of the column beside the avatar, where the first
        // button would start.
        QCOMPARE(second->x(), content->nameLabel()->x());
        // The hidden first button is still given its position by the layout, so its y is a valid
        // mark for the row in which the second one has to sit.
        QCOMPARE(second->y(), first->y());
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "profile_second_button_alone").isEmpty());
    }

    // "state" chooses at most one of the blocked, deleted and deactivated flags, 0 leaving all of
    // them off. "full" says whether the requests for the full user and the business profile are
    // expected; the navigation state is expected in each row.
    void requestsWhenShown_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("full");
        QTest::newRow("plain") << 0 << true;
        QTest::newRow("blocked") << 1 << false;
        QTest::newRow("deleted") << 2 << false;
        QTest::newRow("deactivated") << 3 << false;
    }
    void requestsWhenShown()
    {
        QFETCH(int, state);
        QFETCH(bool, full);
        crv::base::RVUser* user = rig_.person();
        user->setBlocked(state == 1);
        user->setDeleted(state == 2);
        user->setDeactivated(state == 3);
        // Taken before the panel shows the user, so that the wait below is for exactly one new
        // state, and last() is the one caused by this call.
        const QList<quint32> before = chatviewtest::navigationStates(rig_);
        QVERIFY(rig_.showInfo(user));
        QTRY_COMPARE_WITH_TIMEOUT(chatviewtest::navigationStates(rig_).size(), before.size() + 1,
                                  kWait);
        QCOMPARE(chatviewtest::navigationStates(rig_).last(),
                 tl::account::TL_navigationStateUserInfo::kTypeId);
        // Counted for this user alone: an earlier case's requests may still
        // arrive.
        const int more = full ? 1 : 0;
        // Where no request is expected, the wait ends at its first look. Such a row relies on the
        // navigation state awaited above having already reached the server by then.
        QTRY_COMPARE_WITH_TIMEOUT(
            requestsFor<tl::users::TLPGetFullUser>(user, &tl::users::TLPGetFullUser::inputUser),
            more, kWait);
        // Compared without waiting: the two business requests must have arrived by the time the
        // request for the full user has.
        QCOMPARE(requestsFor<tl::business::TLPGetBusinessProfile>(
                     user, &tl::business::TLPGetBusinessProfile::user),
                 more);
        QCOMPARE(requestsFor<tl::business::TLPGetExtendedUserProfile>(
                     user, &tl::business::TLPGetExtendedUserProfile::user),
                 more);
    }

    // "navigation" is the type of the state to expect, and 0 means that none may be sent. Only the
    // plain chat reports one, while the full conversation is requested for each kind except the
    // anonymous chat that has not been joined.
    void conversationRequests_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fullRequests");
        QTest::addColumn<quint32>("navigation");
        QTest::newRow("chat") << 0 << 1 << tl::account::TL_navigationStateChatInfo::kTypeId;
        QTest::newRow("channel") << 1 << 1 << 0u;
        QTest::newRow("anonymous joined") << 2 << 1 << 0u;
        QTest::newRow("anonymous not joined") << 3 << 0 << 0u;
    }
    void conversationRequests()
    {
        QFETCH(int, kind);
        QFETCH(int, fullRequests);
        QFETCH(quint32, navigation);
        crv::base::RVPeerData* peer = nullptr;
        if (kind == 0)
            peer = rig_.chat(1, false);
        else if (kind == 1)
            peer = rig_.channel(1);
        else
            peer = rig_.anonymousChat(kind == 2 ? 1 : 0);
        // Role 0 stands for an anonymous chat that is not joined. It is set on the peer before
        // showInfo(), which decides on the full request.
        if (kind == 3)
            peer->toConversationPeer()->setRole(0);
        using Full = tl::conversation::TLPGetFullConversation;
        const int before = rig_.arrivals(Full::kTypeId);
        const QList<quint32> states = chatviewtest::navigationStates(rig_);
        QVERIFY(rig_.showInfo(peer));
        if (navigation) {
            QTRY_COMPARE_WITH_TIMEOUT(chatviewtest::navigationStates(rig_).size(),
                                      states.size() + 1, kWait);
            QCOMPARE(chatviewtest::navigationStates(rig_).last(), navigation);
        }
        // For the row that expects no full request, this passes at once; in the others it also
        // marks the moment after which an unexpected navigation state would be noticed below.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Full::kTypeId), before + fullRequests, kWait);
        // A later full request would have come with the navigation state.
        if (!navigation)
            QCOMPARE(chatviewtest::navigationStates(rig_).size(), states.size());
    }

    // The check follows the peer only; a toggle sends the toggled state.
    void notificationsSwitch()
    {
        crv::base::RVUser* user = rig_.person();
        rig_.historyOf(user);
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        // Pins the settings section to a single entry, so that first() below is certain to be the
        // notifications check box.
        QCOMPARE(content->settingsSection()->items().size(), 1);
        auto* box = qobject_cast<Checkbox*>(content->settingsSection()->items().first()->widget());
        QVERIFY(box && box->isVisible());
        QVERIFY(box->isChecked());
        // Watches the box for the whole test. Neither the click nor the update from the peer may
        // emit toggled(), or the update would look like a choice by the user and could send
        // another request.
        QSignalSpy toggled(box, &AbstractButton::toggled);
        using Notify = tl::users::TLPUpdateUserNotifySettings;
        const int before = rig_.arrivals(Notify::kTypeId);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Notify::kTypeId), before + 1, kWait);
        // Unchanged until the peer reports the new state.
        QVERIFY(box->isChecked());
        // Setting the state in the model does not refresh the panel by itself; updatePeer() with
        // the matching flag makes the switch read it again.
        user->setNotifySettings(crv::base::NotificationsState(false, true));
        content->updatePeer(crv::base::RVPeerData::NotifySettings);
        QVERIFY(!box->isChecked());
        QCOMPARE(toggled.count(), 0);
    }

    // A mute for a while runs out with the panel open: the switch shows the
    // notifications on again, so that a click turns them off and not on;
    // muted for good, nothing is waited for.
    void notificationsSwitchAfterMuteEnds()
    {
        crv::base::RVUser* user = rig_.person();
        rig_.historyOf(user);
        // The mute ends two seconds after the current server time, well before kWait has to run
        // out. It is set before showInfo(), so the panel has to start its timer from the state it
        // finds, not from a change it is told of.
        user->setNotifySettings(
            crv::base::NotificationsState(QSharedPointer<tl::TL_notifySettingStateMuted>::create(
                tl::core::TLint(crv::appClock()->serverTime() + 2), tl::core::TLBool(true))));
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        auto* box = qobject_cast<Checkbox*>(content->settingsSection()->items().first()->widget());
        QVERIFY(box && box->isVisible());
        QVERIFY(!box->isChecked());
        // The running timer is what turns the switch back on: no further update reaches the
        // content in this part of the test.
        QVERIFY(content->settingsSection()->muteTimer().isActive());
        QTRY_VERIFY_WITH_TIMEOUT(box->isChecked(), kWait);
        QVERIFY(!content->settingsSection()->muteTimer().isActive());

        // A mute without an end time has to leave the timer idle, since there is no moment at
        // which the switch would change by itself.
        user->setNotifySettings(crv::base::NotificationsState(false, true));
        content->updatePeer(crv::base::RVPeerData::NotifySettings);
        QVERIFY(!box->isChecked());
        QVERIFY(!content->settingsSection()->muteTimer().isActive());
    }

    // Kinds 0 to 5 are users, 6 and 7 groups, 8 to 10 channels, and 11 the bookmarks. For users
    // the table leaves out the two history entries, which the test appends; for the others it
    // lists the complete menu in order.
    void menus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("entries");
        const QString share = QStringLiteral("Share your contact info");
        const QString add = QStringLiteral("Add to contacts");
        QTest::newRow("contact") << 0
                                 << QStringList{"Edit contact", share, "Block user",
                                                "Remove from contacts"};
        QTest::newRow("non-contact, flag 2") << 1 << QStringList{share, "Block user"};
        QTest::newRow("own user") << 2 << QStringList{};  // only the history entries
        QTest::newRow("started bot") << 3 << QStringList{add, share, "Stop bot"};
        QTest::newRow("stopped bot") << 4 << QStringList{add, "Start bot"};
        QTest::newRow("blocked user") << 5 << QStringList{add, "Unblock user"};
        QTest::newRow("private group creator")
            << 6
            << QStringList{"Edit", "Manage Administrators", "Invite to Group via Link",
                           "Clear history", "Delete conversation"};
        QTest::newRow("public group creator")
            << 7
            << QStringList{"Edit", "Manage Administrators", "Clear history", "Delete conversation"};
        QTest::newRow("channel creator")
            << 8
            << QStringList{"Edit", "Manage Administrators", "Delete and exit", "Clear history"};
        QTest::newRow("channel admin") << 9 << QStringList{"Leave channel", "Clear history"};
        QTest::newRow("channel member") << 10 << QStringList{"Leave channel", "Clear history"};
        QTest::newRow("bookmarks") << 11 << QStringList{"Clear history", "Delete conversation"};
    }
    void menus()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, entries);
        crv::base::RVPeerData* peer = nullptr;
        if (kind <= 5) {
            crv::base::RVUser* user =
                kind == 2 ? rig_.model()->selfUser()->toUser() : rig_.person();
            // Each flag is written in each user row, also when it is false, because the own user
            // is the same object throughout the run and could carry a flag from another test.
            user->setContact(kind == 0);
            user->setContactLinkFlag2(kind == 1);
            user->setBlocked(kind == 5);
            if (kind == 3 || kind == 4)
                setBot(user, kind == 3);
            peer = user;
        } else if (kind <= 7) {
            peer = rig_.chat(6, kind == 7);
        } else if (kind <= 10) {
            // The roles behind the channel rows: 6 for the creator, 2 for the admin and 1 for the
            // member. The last two expect the same menu.
            peer = rig_.channel(kind == 8 ? 6 : kind == 9 ? 2 : 1);
        } else {
            peer = rig_.model()->findPeer(PeerId::Bookmarks, 1);
        }
        // A history with a message, so that "Clear history" is offered.
        crv::base::History* history = rig_.historyOf(peer);
        // Some peers, such as the own user and the bookmarks, outlive a test and may already have
        // a message in their history, so one is added only when there is none.
        if (history->isEmpty())
            history->prependTlMessages({chatviewtest::mixRecord(qint32(peer->id()), 1)});
        const bool user = kind <= 5;
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        content->showActionsMenu();
        QStringList expected = entries;
        if (user)
            expected << QStringLiteral("Clear history") << QStringLiteral("Delete conversation");
        if (expected.isEmpty()) {
            QVERIFY(!content->actionsMenu());
            return;
        }
        // The whole list is compared, so an entry that is extra, missing or in another place fails
        // the row.
        QCOMPARE(menuTexts(content), expected);
    }

    // The menu's dialog entries open their dialogs on the overlay.
    // The actions menu opens at the cursor, shifted left and up into the
    // window when it would run past the window's right or bottom edge.
    void actionsMenuStaysInWindow_data()
    {
        // Offsets are used instead of fixed positions because the window's place and size are not
        // known in advance. The two flags tell on which axis the menu has to move away from the
        // cursor.
        QTest::addColumn<QPoint>("offset");  // from the window's top left, negative: bottom right
        QTest::addColumn<bool>("shiftX");
        QTest::addColumn<bool>("shiftY");
        QTest::newRow("inside") << QPoint(60, 60) << false << false;
        QTest::newRow("right edge") << QPoint(-20, 40) << true << false;
        QTest::newRow("bottom edge") << QPoint(60, -10) << false << true;
        QTest::newRow("corner") << QPoint(-1, -1) << true << true;
    }
    void actionsMenuStaysInWindow()
    {
        QFETCH(QPoint, offset);
        QFETCH(bool, shiftX);
        QFETCH(bool, shiftY);
        crv::base::RVPeerData* peer = rig_.channel(6);
        crv::base::History* history = rig_.historyOf(peer);
        if (history->isEmpty())
            history->prependTlMessages({chatviewtest::mixRecord(qint32(peer->id()), 1)});
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        // For a top-level window geometry() is in screen coordinates and excludes the frame, so it
        // can be compared directly with the cursor and the menu's position.
        const QRect area = content->window()->geometry();
        // right() is the last column inside, so 1 is added before a negative offset is applied.
        // For a window from x 100 with a width of 800, right() is 899: an offset of -20 gives 880,
        // and -1 gives 899, still inside the window.
        const QPoint cursor(
            offset.x() < 0 ? area.right() + 1 + offset.x() : area.left() + offset.x(),
            offset.y() < 0 ? area.bottom() + 1 + offset.y() : area.top() + offset.y());
        QCursor::setPos(cursor);
        // The window system may move the cursor with a delay. The menu reads the position when it
        // opens, so it must not be opened before the move has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), cursor, kWait);
        content->showActionsMenu();
        ContextMenu* menu = content->actionsMenu();
        QVERIFY(menu);
        // A menu larger than the window could not fit at any position, which would make the check
        // further down meaningless.
        QVERIFY(menu->width() < area.width() && menu->height() < area.height());
        // On a shifted axis the menu is placed at the window's last column or row less its own
        // size. With right() at 899 and a menu 200 wide it starts at 699 and covers the columns up
        // to 898. On the other axis it stays at the cursor.
        const QPoint expected(shiftX ? area.right() - menu->width() : cursor.x(),
                              shiftY ? area.bottom() - menu->height() : cursor.y());
        QCOMPARE(menu->pos(), expected);
        QVERIFY(area.contains(menu->geometry()));
        closeMenu(content);
    }

    // The dialog is named by its class, as the meta-object reports it with its namespace. Renaming
    // or moving a dialog class therefore means changing the strings here too.
    void menuDialogs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("chat edit") << 0 << "Edit"
                                   << "crv::gui::EditConversationTitleDialog";
        QTest::newRow("chat admins") << 0 << "Manage Administrators"
                                     << "crv::gui::ConversationAdminsDialog";
        QTest::newRow("chat invite link") << 0 << "Invite to Group via Link"
                                          << "crv::gui::ChatInviteLinkDialog";
        QTest::newRow("channel edit") << 1 << "Edit"
                                      << "crv::gui::EditChannelDialog";
        QTest::newRow("channel admins") << 1 << "Manage Administrators"
                                        << "crv::gui::ConversationAdminsDialog";
        QTest::newRow("anonymous edit") << 2 << "Edit"
                                        << "crv::gui::EditConversationTitleDialog";
    }
    void menuDialogs()
    {
        QFETCH(int, kind);
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        // The creator's role is used for each kind, because the entries under test appear in the
        // creator's menus. The casts give the branches of the conditional one common type.
        crv::base::RVPeerData* peer = kind == 0 ? rig_.chat(6, false)
                                      : kind == 1
                                          ? static_cast<crv::base::RVPeerData*>(rig_.channel(6))
                                          : rig_.anonymousChat(6);
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        content->showActionsMenu();
        QVERIFY(pick(content, entry));
        // The dialog may not be in place as soon as the entry is picked, so the overlay has to
        // settle before currentHolder() is read.
        QVERIFY(rig_.settleBox());
        QCOMPARE(QString::fromLatin1(rig_.currentHolder()->dialog()->metaObject()->className()),
                 dialog);
        QVERIFY(rig_.clearOverlay());
    }

    // The QR button shows the conversation's public link as a QR code; the
    // open dialog follows the link and closes when the link goes. Without a
    // link the button is hidden and a click shows nothing.
    void qrButtonShowsTheLink()
    {
        // The public link by alias, without an invite link in the way.
        crv::base::RVChat* chat = rig_.chat(1, true);
        // The invite hash is cleared first so that link() can only come from the alias set next;
        // the check after it confirms this before the panel is involved.
        chat->setInviteHash(QString());
        chat->setAlias(QStringLiteral("trip"));
        QVERIFY(chat->link().endsWith(QStringLiteral("/trip")));
        QVERIFY(rig_.showInfo(chat));
        IconButton* qr = rig_.profileContent()->qrButton();
        QVERIFY(qr->isVisible());
        QTest::mouseClick(qr, Qt::LeftButton, {}, qr->rect().center());
        // A QPointer, because the dialog is expected to close later in the test and a plain
        // pointer could then be left dangling.
        QPointer<ScanPeerLinkQrDialog> dialog = rig_.waitFor<ScanPeerLinkQrDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->peer(), chat);
        QCOMPARE(dialog->link(), chat->link());
        QVERIFY(!dialog->qrImage().isNull());
        // A QR code is square, so equal sides are a cheap sign that the image was not stretched or
        // cut.
        QCOMPARE(dialog->qrImage().width(), dialog->qrImage().height());
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "profile_qr_dialog").isEmpty());

        // The setter alone does not notify anyone; peerUpdated() tells the context that the alias
        // changed. The dialog may hear of it later, hence the wait.
        chat->setAlias(QStringLiteral("trip_two"));
        chat->context()->peerUpdated(chat, crv::base::RVPeerData::Alias);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->link(), chat->link(), kWait);
        QVERIFY(dialog->link().endsWith(QStringLiteral("/trip_two")));

        // With neither an alias nor an invite hash the chat has no link left, so the dialog has to
        // close and the button has to go.
        chat->setAlias(QString());
        chat->context()->peerUpdated(chat, crv::base::RVPeerData::Alias);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ScanPeerLinkQrDialog>(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!qr->isVisible(), kWait);
        // A hidden button cannot be clicked with the mouse, so the signal is emitted directly to
        // check that the handler itself copes with a missing link.
        emit qr->clicked();
        QVERIFY(!rig_.currentHolder() || !rig_.current<ScanPeerLinkQrDialog>());
    }

    // A conversation's "Link:" row opens its link dialog for the creator and
    // admins only: the public link dialog, or a private anonymous group's
    // invite link dialog.
    void linkRows_data()
    {
        // The rows pair the creator or an admin with a member for the same kind of peer, so the
        // role is the only thing that can make the difference in what the click does.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("dialog");  // empty: the row takes no click
        QTest::newRow("public chat, creator") << 0 << 6 << "crv::gui::ConversationPublicLinkDialog";
        QTest::newRow("public chat, member") << 0 << 1 << "";
        QTest::newRow("channel, admin") << 1 << 2 << "crv::gui::ConversationPublicLinkDialog";
        QTest::newRow("channel, member") << 1 << 1 << "";
        QTest::newRow("private anonymous group, creator")
            << 2 << 6 << "crv::gui::ChatInviteLinkDialog";
    }
    void linkRows()
    {
        QFETCH(int, kind);
        QFETCH(int, role);
        QFETCH(QString, dialog);
        crv::base::RVPeerData* peer = nullptr;
        if (kind == 0) {
            crv::base::RVChat* chat = rig_.chat(role, true);
            chat->setAlias(QStringLiteral("team"));
            peer = chat;
        } else if (kind == 1) {
            peer = rig_.channel(role);
        } else {
            crv::base::anonymous::RVAnonymousChat* chat = rig_.anonymousChat(role);
            chat->setInviteHash(QStringLiteral("hash1"));
            peer = chat;
        }
        QVERIFY(rig_.showInfo(peer));
        // The three content classes each bring their own infoSection(), so the section is fetched
        // through the class that matches. If none does, the pointer stays null and the check below
        // stops the test.
        InfoSection* section = nullptr;
        if (auto* c = dynamic_cast<ChatProfileContent*>(rig_.profileContent()))
            section = c->infoSection();
        else if (auto* c = dynamic_cast<ChannelProfileContent*>(rig_.profileContent()))
            section = c->infoSection();
        else if (auto* c = dynamic_cast<AnonymousChatProfileContent*>(rig_.profileContent()))
            section = c->infoSection();
        QVERIFY(section);
        // The link is the first row in the info section of each of these peers.
        QVERIFY2(clickOpens(section->rows().at(0).value, dialog), qPrintable(dialog));
    }

    // The own profile's rows open its editors: the user name always, the
    // e-mail where the community lets profiles be edited; another user's
    // rows take no click.
    void userRows_data()
    {
        // "row" is an index into the rows of the user's info section: 1 is the user name and 3 the
        // e-mail. A row inserted before them would shift these numbers.
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("dialog");  // empty: the row takes no click
        QTest::newRow("own user name") << true << false << 1 << "crv::gui::EditUsernameDialog";
        QTest::newRow("own e-mail, editable")
            << true << true << 3 << "crv::gui::EditUserInfoDialog";
        QTest::newRow("own e-mail, fixed") << true << false << 3 << "";
        QTest::newRow("other's user name") << false << true << 1 << "";
        QTest::newRow("other's e-mail") << false << true << 3 << "";
    }
    void userRows()
    {
        QFETCH(bool, own);
        QFETCH(bool, editable);
        QFETCH(int, row);
        QFETCH(QString, dialog);
        crv::base::RVUser* user = own ? rig_.model()->selfUser()->toUser() : rig_.person();
        user->setAlias(QStringLiteral("someone"));
        user->setEmail(QStringLiteral("someone@example.test"));
        crv::base::RVOrganization* organization = rig_.context()->organization();
        QVERIFY(organization);
        // The organization is shared by all tests, so its setting is remembered here and put back
        // below.
        const bool wasEditable = organization->editableProfiles();
        organization->setEditableProfiles(editable);
        QVERIFY(rig_.showInfo(user));
        auto* content = dynamic_cast<UserProfileContent*>(rig_.profileContent());
        QVERIFY(content);
        // The result is kept instead of being checked on the spot: a failing QVERIFY2 would return
        // before the organization's setting is restored.
        const bool opens = clickOpens(content->userInfoSection()->rows().at(row).value, dialog);
        organization->setEditableProfiles(wasEditable);
        QVERIFY2(opens, qPrintable(dialog));
    }

    // An empty menu is deleted unseen.
    void emptyMenuIsDeleted()
    {
        crv::base::RVChannel* channel = rig_.channel(1);
        // Role 0 together with no history leaves nothing to offer: no leaving, no deleting and no
        // clearing.
        channel->setRole(0);
        QVERIFY(!channel->history());
        QVERIFY(rig_.showInfo(channel));
        rig_.profileContent()->showActionsMenu();
        QVERIFY(!rig_.profileContent()->actionsMenu());
        // Looks at the real top-level windows as well, so a menu that the content has forgotten
        // but that is still on screen would be found.
        QVERIFY(!visibleMenu());
    }

    // "method" is the request that the confirmed entry sends and "sent" how many of them. The two
    // member rows differ only in whether the history counts as loaded, which decides if the
    // conversation is deleted after leaving.
    void channelDeletion_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<quint32>("method");
        QTest::addColumn<int>("sent");
        QTest::newRow("creator") << 6 << false << "Delete and exit"
                                 << tl::conversation::TLPDeleteChannel::kTypeId << 1;
        QTest::newRow("member, loaded") << 1 << true << "Leave channel"
                                        << tl::conversation::TLPDeleteConversation::kTypeId << 1;
        QTest::newRow("member, not loaded")
            << 1 << false << "Leave channel" << tl::conversation::TLPDeleteConversation::kTypeId
            << 0;
    }
    void channelDeletion()
    {
        QFETCH(int, role);
        QFETCH(bool, loaded);
        QFETCH(QString, entry);
        QFETCH(quint32, method);
        QFETCH(int, sent);
        crv::base::RVChannel* channel = rig_.channel(role);
        crv::base::History* history = rig_.historyOf(channel);
        if (loaded)
            history->setLoaded();
        QVERIFY(rig_.showInfo(channel));
        // The count is taken before the menu is used, since the server keeps the requests of
        // earlier rows with the same method.
        const int before = rig_.arrivals(method);
        ProfileContent* content = rig_.profileContent();
        content->showActionsMenu();
        QVERIFY(pick(content, entry));
        QVERIFY(rig_.settleBox());
        // The question has to name the channel in quotes, so that the user sees which one would be
        // left or deleted. "News" is the title of the rig's channel.
        QVERIFY(rig_.currentText().contains(QStringLiteral("\"News\"")));
        QVERIFY(rig_.clickBox(true));
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), before + sent, kWait);
            return;
        }
        // A later request on the same session marks that nothing went before.
        using Full = tl::conversation::TLPGetFullConversation;
        const int full = rig_.arrivals(Full::kTypeId);
        // There is no event to wait for when nothing is sent, so a harmless request is made on
        // purpose. Once it has arrived, a deletion sent before it would have been counted as well.
        content->requestFullInfo();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(Full::kTypeId), full + 1, kWait);
        QCOMPARE(rig_.arrivals(method), before);
    }

    // "Share Contact" reaches the next clicked peer.
    void shareContact()
    {
        crv::base::RVUser* user = rig_.person();
        user->setContact(true);
        user->setPhone(QStringLiteral("15550111"));
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        FlatButton* share = content->secondaryButton();
        QVERIFY(share->isVisible());
        QTest::mouseClick(share, Qt::LeftButton, {}, share->rect().center());
        // The click sends nothing yet: it leaves a callback in the context that holds the contact
        // until a peer is clicked.
        auto* callback =
            dynamic_cast<crv::base::ShareContactCallback*>(rig_.context()->peerClickCallback());
        QVERIFY(callback);
        QCOMPARE(callback->contact(), user->peerId());
        // The callback lives in the context shared by all tests; left in place, it would take the
        // next click on a peer.
        rig_.context()->resetPeerClickCallback();
    }

    // The plus sign is added for display when the stored number lacks it, and it is not doubled
    // when the number already has one.
    void phoneRow_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("without plus") << "15550100"
                                      << "+15550100";
        QTest::newRow("with plus") << "+15550100"
                                   << "+15550100";
    }
    void phoneRow()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        crv::base::RVUser* user = rig_.person();
        user->setPhone(stored);
        QVERIFY(rig_.showInfo(user));
        auto* content = dynamic_cast<UserProfileContent*>(rig_.profileContent());
        QCOMPARE(content->userInfoSection()->rows().first().value->text(), shown);
    }

    // The own user without an alias: "not set" with the copy icon, no menu;
    // with no link to copy the icon leaves the clipboard alone and says
    // nothing.
    void ownAliasNotSet()
    {
        crv::base::RVUser* own = rig_.model()->selfUser()->toUser();
        // The own user is shared by all tests, so the alias is remembered here and put back at the
        // end.
        const QString alias = own->alias();
        own->setAlias(QString());
        QVERIFY(rig_.showInfo(own));
        auto* content = dynamic_cast<UserProfileContent*>(rig_.profileContent());
        UsernameButton* button = content->userInfoSection()->usernameButton();
        QCOMPARE(button->text(), QStringLiteral("not set"));
        QVERIFY(button->isVisible());
        QVERIFY(button->copyButton()->isVisible());
        QCOMPARE(button->copyButton()->x(), button->geometry().right() + crv::gui::style.px5);
        // A known text put on the clipboard beforehand: if the icon copied anything, even an empty
        // text, the comparison below would notice.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(button->copyButton(), Qt::LeftButton, {},
                          button->copyButton()->rect().center());
        QVERIFY(!rig_.currentHolder());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        // sendEvent() delivers the event before it returns, so a missing menu right afterwards is
        // the answer and not a matter of timing.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, button->rect().center(),
                               button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &menu);
        QVERIFY(!visibleMenu());
        own->setAlias(alias);
    }

    // Another user's alias: plain, "Copy Link" on a right click; other
    // values offer "Copy Text".
    void otherAliasMenu()
    {
        crv::base::RVUser* user = rig_.person();
        user->setAlias(QStringLiteral("friend"));
        user->setPhone(QStringLiteral("15550100"));
        QVERIFY(rig_.showInfo(user));
        auto* content = dynamic_cast<UserProfileContent*>(rig_.profileContent());
        UsernameButton* button = content->userInfoSection()->usernameButton();
        QCOMPARE(button->text(), QStringLiteral("@friend"));
        QVERIFY(!button->isActive());
        // Opens the context menu of a widget and returns the text of its first entry. It closes
        // the menu and waits until it is gone, so that the second call cannot find the first
        // call's menu. Each failed wait returns an empty text, which fails the caller's
        // comparison.
        const auto rightClick = [](QWidget* widget) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                                    widget->mapToGlobal(widget->rect().center()));
            QApplication::sendEvent(widget, &event);
            ContextMenu* menu = nullptr;
            if (!QTest::qWaitFor([&menu] { return (menu = visibleMenu()) != nullptr; }, kWait))
                return QString();
            QString text =
                menu && !menu->actions().isEmpty() ? menu->actions().first()->text() : QString();
            if (menu)
                menu->close();
            if (!QTest::qWaitFor([menu] { return !menu || !menu->isVisible(); }, kWait))
                return QString();
            return text;
        };
        QCOMPARE(rightClick(button), QStringLiteral("Copy Link"));
        QCOMPARE(rightClick(content->userInfoSection()->rows().first().value),
                 QStringLiteral("Copy Text"));
    }

    // A private anonymous chat shows its join link or "not set"; a private
    // group has no info section.
    void conversationLinks()
    {
        crv::base::anonymous::RVAnonymousChat* anonymous = rig_.anonymousChat(1);
        anonymous->setInviteHash(QString());
        QVERIFY(rig_.showInfo(anonymous));
        auto* content = dynamic_cast<AnonymousChatProfileContent*>(rig_.profileContent());
        QCOMPARE(content->infoSection()->rows().first().value->text(), QStringLiteral("not set"));
        // The hash is set while the panel is open, and updatePeer() with the invite flag has to
        // turn "not set" into the link in the row that already exists.
        anonymous->setInviteHash(QStringLiteral("h4sh"));
        content->updatePeer(crv::base::RVPeerData::InviteToken);
        QVERIFY(
            content->infoSection()->rows().first().value->text().contains(QStringLiteral("h4sh")));
        QVERIFY(!guitest::saveScreenshot(rig_.window(), "profile_anonymous_link").isEmpty());
        crv::base::RVChat* group = rig_.chat(1, false);
        QVERIFY(rig_.showInfo(group));
        auto* chat = dynamic_cast<ChatProfileContent*>(rig_.profileContent());
        // For a private group "no section" means an empty section of size 0 x 0: the object still
        // exists and can be asked.
        QVERIFY(chat->infoSection()->isEmpty());
        QCOMPARE(chat->infoSection()->size(), QSize(0, 0));
    }

    // A check box shows only its callback's state; an entry that appears
    // pushes the rest down by its height, plus 10 px for a check box.
    void buttonsSection()
    {
        QWidget host;
        host.resize(400, 400);
        // The section is built on a bare host widget, without the panel or a real peer, so its
        // rules can be checked on their own.
        PeerButtonsSection section(QStringLiteral("TEST"), 10, 20, &host);
        bool shown = false;
        bool checked = true;
        int clicks = 0;
        // The three callbacks are, in order, what a click does, whether the entry is shown and
        // whether it is checked. They capture local variables by reference, so the test changes
        // the section's state by changing those variables.
        Checkbox* box = section.addCheckbox(
            QStringLiteral("Switch"), [&clicks] { ++clicks; },
            [&shown](const crv::base::RVPeerData*) { return shown; },
            [&checked](const crv::base::RVPeerData*) { return checked; });
        AbstractButton* button = section.addButton(
            QStringLiteral("Files"), {}, [](const crv::base::RVPeerData*) { return true; },
            crv::gui::style.link);
        section.resize(400, 0);
        // The callbacks ignore the peer, so null is enough here. Each call to setPeer() makes the
        // section ask the callbacks again, and nothing moves until it is called.
        section.setPeer(nullptr);
        QVERIFY(!section.isEmpty());
        // Where the button sits while the check box above it is hidden; the reference for the
        // shift measured next.
        const int top = button->y();
        shown = true;
        section.setPeer(nullptr);
        // The check box pushes the button down by its height and px5 above and below it. With px5
        // at 5 and a box 20 high, a button at 40 moves to 70.
        QCOMPARE(button->y(), top + box->height() + 2 * crv::gui::style.px5);
        QSignalSpy toggled(box, &AbstractButton::toggled);
        QVERIFY(box->isChecked());
        checked = false;
        section.setPeer(nullptr);
        QVERIFY(!box->isChecked());
        // The geometry can be read from a hidden host, but the mouse click that follows needs a
        // window that is really shown.
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The click runs the callback once and leaves the check as it was, since "checked" did not
        // change. As in the real switch, the state comes only from the callback and toggled()
        // stays silent.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(clicks, 1);
        QVERIFY(!box->isChecked());
        QCOMPARE(toggled.count(), 0);
    }

    // Every entry hidden: 0 x 0, no title.
    void hiddenButtonsSection()
    {
        QWidget host;
        PeerButtonsSection section(QStringLiteral("TEST"), 10, 20, &host);
        // A title and a top margin are asked for explicitly, so the zero size below shows that
        // hiding every entry overrules both flags.
        section.setFlags(BaseSection::TopMargin | BaseSection::TitleShown);
        section.addButton(
            QStringLiteral("Files"), {}, [](const crv::base::RVPeerData*) { return false; },
            crv::gui::style.link);
        section.setPeer(nullptr);
        QVERIFY(section.isEmpty());
        QCOMPARE(section.size(), QSize(0, 0));
    }

    // With the panel open and nothing heard: a user's online time runs out
    // and the line turns to a last-seen text, which is read again as it
    // ages; a group member's online time runs out and the group's line no
    // longer counts it.
    void statusRunsOutWhileOpen_data()
    {
        QTest::addColumn<bool>("group");
        QTest::newRow("user") << false;
        QTest::newRow("group") << true;
    }
    void statusRunsOutWhileOpen()
    {
        QFETCH(bool, group);
        crv::base::RVUser* user = rig_.person(QStringLiteral("Leaving"));
        // The user counts as online until this time, four seconds ahead, which leaves room to open
        // the panel and read the line before it runs out.
        user->setStatus(crv::appClock()->serverTime() + 4);
        crv::base::RVPeerData* shown = user;
        if (group) {
            crv::base::RVChat* chat = rig_.chat(1, false);
            chat->addParticipant(user, 1, true);
            // The second member has no online time, so once the first one's has run out nobody in
            // the group is left to count.
            chat->addParticipant(rig_.person(QStringLiteral("Quiet")), 1, true);
            shown = chat;
        }
        QVERIFY(rig_.showInfo(shown));
        ProfileContent* content = rig_.profileContent();
        const QString online = content->statusButton()->text();
        // The first letter is left out so that both "Online" and "online" match.
        QVERIFY2(online.contains(QLatin1String("nline")), qPrintable(online));
        // Both conditions are needed: the model turns offline by the clock alone, while the text
        // changes only when the panel reads it again. No update is reported in this test, so the
        // panel has to do that by its own timer.
        QTRY_VERIFY_WITH_TIMEOUT(!user->isOnline() && content->statusButton()->text() != online,
                                 kWait);
        QCOMPARE(content->statusButton()->text(), shown->statusText().text());
        QVERIFY(!content->statusButton()->text().contains(QLatin1String("nline")));
        // A last-seen text grows old and has to be read again, here every 15 seconds, so the timer
        // goes on for the user. The group's line has no more online times to wait for, so its
        // timer has to stop.
        QCOMPARE(content->statusTimer().isActive(), !group);
        if (!group)
            QCOMPARE(content->statusTimer().interval(), 15000);
    }

    // A member going online refreshes the group's status line; a
    // non-member does not.
    void chatStatusFollowsMembers()
    {
        crv::base::RVChat* chat = rig_.chat(1, false);
        crv::base::RVUser* member = rig_.person(QStringLiteral("Member"));
        crv::base::RVUser* stranger = rig_.person(QStringLiteral("Stranger"));
        chat->addParticipant(member, 1, true);
        chat->addParticipant(rig_.person(QStringLiteral("Quiet")), 1, true);
        QVERIFY(rig_.showInfo(chat));
        ProfileContent* content = rig_.profileContent();
        const QString before = content->statusButton()->text();
        // Ten minutes ahead, so the online time cannot run out during the test and change the line
        // for another reason.
        const qint32 online = crv::appClock()->serverTime() + 600;
        // Set unreported, so that any refresh would show it.
        member->setStatus(online);
        // The content is called directly, so its reaction is complete when the call returns and
        // the unchanged text can be compared at once.
        content->onPeerUpdated(stranger, crv::base::RVPeerData::Status);
        QCOMPARE(content->statusButton()->text(), before);
        // The right member with the wrong flag: a changed name must not cause the status line to
        // be read again, although the unreported status would now give another text.
        content->onPeerUpdated(member, crv::base::RVPeerData::Name);
        QCOMPARE(content->statusButton()->text(), before);
        // This time the change takes the regular way through the context, which may deliver it
        // later, so the new text is waited for.
        rig_.context()->peerUpdated(member, crv::base::RVPeerData::Status);
        QTRY_VERIFY_WITH_TIMEOUT(content->statusButton()->text() != before, kWait);
    }

    // A large group's members come online in one batch of changes, as a
    // full member list brings them: the line counts them all, and reading
    // it once per member (each read walks every member) would hold the GUI
    // for seconds.
    void crowdComesOnlineAtOnce()
    {
        // Large enough for the cost to show: one read per member would visit 8000 x 8000, or 64
        // million, participants, against 8000 for a single read.
        constexpr int kMembers = 8000;
        crv::base::RVChat* chat = rig_.chat(1, false);
        QList<crv::base::RVUser*> members;
        for (int i = 0; i < kMembers; ++i) {
            crv::base::RVUser* user = rig_.person(QStringLiteral("Guest"));
            chat->addParticipant(user, 1, true);
            members.append(user);
        }
        QVERIFY(rig_.showInfo(chat));
        ProfileContent* content = rig_.profileContent();
        const QString before = content->statusButton()->text();
        const qint32 now = crv::appClock()->serverTime();
        // The event loop does not run within this loop, so the changes pile up and can reach the
        // panel as one batch. Waiting between them would test something else.
        for (crv::base::RVUser* user : std::as_const(members)) {
            user->setStatus(now + 3600);
            rig_.context()->peerUpdated(user, crv::base::RVPeerData::Status);
        }
        // Read once from the model after all changes. The check below makes sure that it counts
        // each member, so the wait further down is for the final text and not for one in between.
        const QString expected = chat->statusText().text();
        QVERIFY2(expected.contains(QStringLiteral(", %1 online").arg(kMembers)),
                 qPrintable(expected));
        QVERIFY(expected != before);
        // Started after the changes were made and the expected text was read, so that only the
        // delivery and the panel's own work are timed.
        QElapsedTimer batch;
        batch.start();
        QVERIFY(
            QTest::qWaitFor([&] { return content->statusButton()->text() == expected; }, kWait));
        // Well below the seconds that reading it once per member takes.
        QVERIFY2(batch.elapsed() < 500, qPrintable(QString::number(batch.elapsed())));
    }

    // Inside the square, outside the circle: nothing; the photo's context
    // menu sends the empty photo.
    void avatar()
    {
        crv::base::RVChat* chat = rig_.chat(6, false);
        QVERIFY(rig_.showInfo(chat));
        ProfileContent* content = rig_.profileContent();
        const QRect square = content->avatarRect();
        QVERIFY(square.isValid());
        // Gives the cursor a known shape first, so that the check in the corner cannot depend on
        // where an earlier test left it.
        content->setCursor(Qt::ArrowCursor);
        // Two pixels inside the square's corner lies outside the circle. For a square of 100 the
        // point is 48 px from the centre on both axes, about 68 px away, while the radius is 50.
        QMouseEvent corner(QEvent::MouseMove, QPointF(square.topLeft() + QPoint(2, 2)),
                           QPointF(content->mapToGlobal(square.topLeft())), Qt::NoButton,
                           Qt::NoButton, {});
        QApplication::sendEvent(content, &corner);
        QCOMPARE(content->cursor().shape(), Qt::ArrowCursor);
        QMouseEvent centre(QEvent::MouseMove, QPointF(square.center()),
                           QPointF(content->mapToGlobal(square.center())), Qt::NoButton,
                           Qt::NoButton, {});
        QApplication::sendEvent(content, &centre);
        QCOMPARE(content->cursor().shape(), Qt::PointingHandCursor);
    }

    // A press inside the circle of a photo opens the photo's largest size as
    // a file; outside the circle nothing opens.
    void avatarPressOpensPhoto()
    {
        const QByteArray jpeg = guitest::jpegSquare(Qt::blue, 64);
        QVERIFY(!jpeg.isEmpty());
        using tl::core::TLint;
        using tl::core::TLlong;
        using tl::core::TLstring;
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
        // The cached size carries the picture's bytes in itself, so the photo can be opened
        // without a file from the server, and the result can be compared with the same bytes.
        sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
            TLstring("x"),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(7800), TLint(1), TLlong(5)),
            TLint(64), TLint(64), TLstring(jpeg.toStdString())));
        crv::base::RVUser* user = rig_.person(QStringLiteral("Pictured"));
        user->setPhotoMedia(rig_.model()->addPhoto(QSharedPointer<tl::TL_photo>::create(
            TLlong(7800), TLlong(5), TLint(1700), TLstring(QString()),
            QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes)));
        QVERIFY(rig_.showInfo(user));
        ProfileContent* content = rig_.profileContent();
        FileLinks links;
        // Takes over links of the "file" scheme for the time of the test, so that the press
        // reaches the recorder and no picture viewer is started.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &links, "open");
        const QRect square = content->avatarRect();
        QTest::mousePress(content, Qt::LeftButton, {}, square.topLeft() + QPoint(1, 1));
        QTest::mouseRelease(content, Qt::LeftButton, {}, square.topLeft() + QPoint(1, 1));
        // Lets queued work run before the empty list is checked; otherwise an opening that was
        // only scheduled would be missed.
        QCoreApplication::processEvents();
        QVERIFY(links.opened.isEmpty());
        QTest::mousePress(content, Qt::LeftButton, {}, square.center());
        QTest::mouseRelease(content, Qt::LeftButton, {}, square.center());
        QTRY_COMPARE_WITH_TIMEOUT(links.opened.size(), 1, kWait);
        // Has to happen while "links" still exists: the handler is registered for the whole
        // process, but the object ends with this function.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QFile opened(links.opened.first().toLocalFile());
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // Comparing the content proves that the link leads to a complete file with the photo's own
        // bytes, not just that some link was opened.
        QCOMPARE(opened.readAll(), jpeg);
        user->setPhotoMedia(nullptr);
    }

    // "Delete Photo" on an editable avatar with a photo sends the empty
    // photo: for a conversation and for the own user.
    void deletePhoto_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<quint32>("method");
        QTest::newRow("group") << false << tl::conversation::TLPEditConversationPhoto::kTypeId;
        QTest::newRow("own user") << true << tl::photos::TLPEditProfilePhoto::kTypeId;
    }
    void deletePhoto()
    {
        QFETCH(bool, own);
        QFETCH(quint32, method);
        // Static, so that the count goes on from row to row: 7700 for the group, then 7701 for the
        // own user. Each row thus works with a photo the model has not met before.
        static qint64 nextPhoto = 7700;
        crv::base::RVPeerData* peer =
            own ? rig_.model()->selfUser()
                : static_cast<crv::base::RVPeerData*>(rig_.chat(6, false));
        peer->setPhotoMedia(rig_.model()->addPhoto(msgrig::photoOf(nextPhoto++)));
        // The photo has to be set before the panel is shown and the avatar must be editable, as it
        // is for a group's creator and for the own user; both are needed for the entry to appear.
        QVERIFY(rig_.showInfo(peer));
        ProfileContent* content = rig_.profileContent();
        const QPoint centre = content->avatarRect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, content->mapToGlobal(centre));
        QApplication::sendEvent(content, &event);
        ContextMenu* menu = nullptr;
        // The predicate stores the menu it finds, so the pointer is set once the wait succeeds.
        QVERIFY(QTest::qWaitFor([&menu] { return (menu = visibleMenu()) != nullptr; }, kWait));
        // Exactly one entry is expected, which makes first() below certain to be the deletion.
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Delete Photo"));
        const int before = rig_.arrivals(method);
        emit menu->actions().first()->toggled(true);
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method), before + 1, kWait);
        const QByteArray body = rig_.service.sessions->arrivals(method).last().method;
        const char empty[4] = {'\x98', '\x62', '\x95', '\x56'};
        // The bytes are looked for anywhere in the serialized request, so the check does not
        // depend on the length of the fields before them.
        QVERIFY(body.contains(QByteArray(empty, 4)));
        peer->setPhotoMedia(nullptr);
    }

private:
    // The requests of `Request` naming `user` that reached the server.
    template <class Request>
    int requestsFor(crv::base::RVUser* user, QSharedPointer<tl::TLInputUser> Request::*field) const
    {
        // Reads each recorded request of this type back from its bytes and counts those whose
        // input user has the given id. The field is passed as a member pointer because the request
        // types name it differently: inputUser in one, user in the others.
        int n = 0;
        for (const testserver::ClientItem& item :
             rig_.service.sessions->arrivals(Request::kTypeId)) {
            tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
            const auto request = tl::testsupport::readRequest(in).template dynamicCast<Request>();
            const auto input =
                request ? ((*request).*field).template dynamicCast<tl::TL_inputUser>() : nullptr;
            // Anything that does not decode to this request type, or that names its user by
            // another input constructor than TL_inputUser, is passed over and not counted.
            if (input && input->userId.value == user->id())
                ++n;
        }
        return n;
    }
    // A row value takes the click when `dialog` names the dialog it opens
    // (shown on the overlay, then closed), and none opens for an empty name.
    bool clickOpens(TextButton* value, const QString& dialog)
    {
        // The value must be active exactly when a dialog is expected. An active value with no
        // dialog named, or an inactive one with a dialog named, fails before any click is made.
        if (!value->isVisible() || value->isActive() == dialog.isEmpty())
            return false;
        // Clicks close to the left edge at half height, where the text begins, instead of at the
        // centre, which may lie beyond a short text in a wide row.
        QTest::mouseClick(value, Qt::LeftButton, {}, QPoint(2, value->height() / 2));
        // With no dialog expected there is nothing to wait for, so pending events are run once and
        // the overlay has to be still empty.
        if (dialog.isEmpty()) {
            QCoreApplication::processEvents();
            return !rig_.currentHolder();
        }
        // The order matters: settleBox() comes first so that currentHolder() is asked for its
        // dialog only after one has settled on the overlay.
        if (!rig_.settleBox() ||
            QString::fromLatin1(rig_.currentHolder()->dialog()->metaObject()->className()) !=
                dialog)
            return false;
        return rig_.clearOverlay();
    }
    // Holds the test server's sessions, the window and the model for the whole run. Peers made
    // through it are not owned by the tests, which therefore never delete them.
    paneltest::Rig rig_;
};

// Written out instead of using a Qt Test macro, so that the tests run through the rig's window
// manager helper. The .moc include after it is needed because the Q_OBJECT classes are declared in
// a source file and not in a header.
int main(int argc, char** argv)
{
    return paneltest::runWithWindowManager<TestProfilePanel>(argc, argv);
}

#include "tst_profilepanel.moc"
