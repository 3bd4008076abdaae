// The call bar and the call screen body over real call states: which buttons
// show in which situation, the More menu of a narrow bar, the requests its
// clicks send to the loopback server, hanging up and the status lines.

#include "tests/gui/callscreens/callviewrig.h"
#include "tests/gui/support/guitest.h"

#include "base/model/rvchat.h"
#include "config/runtimeconfig.h"
#include "gui/callmeetingdialogs/calldialog.h"
#include "gui/callmeetingdialogs/calluserpickers.h"
#include "gui/callscreens/calldropdialog.h"
#include "gui/callscreens/callvideosurface.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/buttontooltip.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/toolbox.h"

#include <QRegion>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

using callviewtest::BodyHost;
using callviewtest::CallViewRig;
using callviewtest::Situation;
using crv::base::ConferenceCallType;
using crv::gui::CallControlPanel;
using crv::gui::CallDropDialog;
using dialogtest::kWait;
using B = crv::gui::CallControlPanel;
namespace conf = tl::calls::conference;

Q_DECLARE_METATYPE(Situation)

namespace {

constexpr int kWide = 1400;

// The theme at another scale while it lives, as the program builds it.
class ScaledStyle {
public:
    explicit ScaledStyle(float scale)
    {
        kept_ = crv::gui::style;
        crv::gui::Style scaled(scale);
        scaled.load();
        crv::gui::style = scaled;
    }
    ~ScaledStyle() { crv::gui::style = kept_; }
    ScaledStyle(const ScaledStyle&) = delete;
    ScaledStyle& operator=(const ScaledStyle&) = delete;

private:
    crv::gui::Style kept_;
};

// The first and last rows of the band [top, bottom] of the image that hold
// a pixel the test accepts; (-1, -1) when none does.
template <typename Test>
QPair<int, int> rowsWith(const QImage& image, int top, int bottom, Test accepts)
{
    QPair<int, int> rows(-1, -1);
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (accepts(image.pixel(x, y))) {
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y;
                break;
            }
        }
    }
    return rows;
}

// The heights of the body's name line (white) and status lines (red) over
// the avatar view of a weak connection.
QPair<int, int> avatarTextHeights(const QImage& shot, const QColor& statusColor)
{
    const auto red = [statusColor](QRgb c) {
        return qAbs(qRed(c) - statusColor.red()) <= 6 &&
               qAbs(qGreen(c) - statusColor.green()) <= 6 &&
               qAbs(qBlue(c) - statusColor.blue()) <= 6;
    };
    const auto white = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; };
    // The body's status lines are the first red run; the bar's status line,
    // in the same colour, lies far below.
    QPair<int, int> status = rowsWith(shot, 0, shot.height() - 1, red);
    if (status.first < 0)
        return {0, 0};
    int last = status.first;
    for (int y = status.first + 1; y < shot.height() && y <= last + 30; ++y) {
        if (rowsWith(shot, y, y, red).first >= 0)
            last = y;
    }
    status.second = last;
    // The name is the nearest white run above the status lines.
    int bottom = status.first - 1;
    while (bottom > 0 && rowsWith(shot, bottom, bottom, white).first < 0)
        --bottom;
    int top = bottom;
    while (top > 0 && rowsWith(shot, top - 1, top - 1, white).first >= 0)
        --top;
    return {bottom - top + 1, status.second - status.first + 1};
}

// The camera's buttons show only where the machine has a camera.
QList<int> withVideo(QList<int> buttons)
{
    if (!crv::calls::hasVideoCaptureDevices())
        buttons.removeAll(B::VideoButton);
    return buttons;
}

}  // namespace

class TestCallBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        rig_.manager();
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup() { QVERIFY(rig_.leave()); }

    void rules_data();
    void rules();
    void narrowBarFillsMoreMenu();
    void rowStaysInsideNarrowBar_data();
    void rowStaysInsideNarrowBar();
    void moreMenuInsideFloatingWindow_data();
    void moreMenuInsideFloatingWindow();
    void moreMenuCloses_data();
    void moreMenuCloses();
    void clicksReachServer();
    void acceptedCallTakesAcceptTooltipAway();
    void hangUp_data();
    void hangUp();
    void dropDialogWording_data();
    void dropDialogWording();
    void dropDialogButtonsFollowScale();
    void barSizesFollowScale_data();
    void barSizesFollowScale();
    void statusLines();
    void avatarTextsFollowScale();
    void clicksWithoutCallDoNothing();
    void addUsers_data();
    void addUsers();
    void invitationLongName();

private:
    CallViewRig rig_;
};

void TestCallBar::rules_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("buttons");
    using crv::gui::InDialog;
    using crv::gui::InMainWindow;
    using crv::gui::ScreenSharing;
    const int moderated = ConferenceCallType::Moderated;
    const int broadcast = ConferenceCallType::Broadcast;

    QTest::newRow("one-to-one, main window")
        << Situation{} << int(InMainWindow)
        << withVideo({B::BackButton, B::SettingsButton, B::FullScreenButton, B::WhiteboardButton,
                      B::ScreencastButton, B::RecordButton, B::MicButton, B::VideoButton,
                      B::AddUsersButton, B::ChatButton, B::EndCallButton});
    QTest::newRow("one-to-one ringing, call dialog")
        << Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING}
        << int(InDialog)
        << withVideo({B::MicButton, B::VideoButton, B::AcceptButton, B::EndCallButton});
    QTest::newRow("moderated, may not speak")
        << Situation{moderated, false, false} << int(InMainWindow)
        << QList<int>{B::BackButton,   B::SettingsButton, B::FullScreenButton,   B::RaiseHandButton,
                      B::RecordButton, B::ChatButton,     B::ParticipantsButton, B::EndCallButton};
    QTest::newRow("moderated, allowed to speak")
        << Situation{moderated, false, true} << int(InMainWindow)
        << withVideo({B::BackButton, B::SettingsButton, B::FullScreenButton, B::WhiteboardButton,
                      B::ScreencastButton, B::StopSpeakButton, B::RecordButton, B::MicButton,
                      B::VideoButton, B::ChatButton, B::ParticipantsButton, B::EndCallButton});
    QTest::newRow("moderator") << Situation{moderated, true} << int(InMainWindow)
                               << withVideo({B::BackButton, B::SettingsButton, B::FullScreenButton,
                                             B::WhiteboardButton, B::MuteAllButton,
                                             B::ScreencastButton, B::RecordButton, B::MicButton,
                                             B::VideoButton, B::ChatButton, B::ParticipantsButton,
                                             B::EndCallButton});
    QTest::newRow("broadcast viewer")
        << Situation{broadcast, false, false, crv::Viewer} << int(InMainWindow)
        << QList<int>{B::BackButton, B::SettingsButton,     B::FullScreenButton, B::RecordButton,
                      B::ChatButton, B::ParticipantsButton, B::EndCallButton};
    QTest::newRow("sharing strip") << Situation{} << int(ScreenSharing)
                                   << withVideo({B::BackButton, B::ScreencastButton, B::MicButton,
                                                 B::VideoButton, B::EndCallButton});
}

void TestCallBar::rules()
{
    QFETCH(Situation, situation);
    QFETCH(int, mode);
    QFETCH(QList<int>, buttons);

    rig_.enter(situation);
    BodyHost view(mode, QSize(kWide, 700));
    view.body->activate();
    QVERIFY(view.body->isActive());
    view.panel()->updateLayout(kWide);
    QCOMPARE(view.shown(), buttons);

    if (situation.conference == ConferenceCallType::Moderated && !situation.own &&
        !situation.allowedToSpeak) {
        // Speaking granted: stop speak replaces raise hand, the microphone returns.
        rig_.call()->setFlags(crv::AllowedToSpeak, true);
        view.panel()->updateLayout(kWide);
        QVERIFY(view.panel()->isButtonShown(B::StopSpeakButton));
        QVERIFY(!view.panel()->isButtonShown(B::RaiseHandButton));
        QVERIFY(view.panel()->isButtonShown(B::MicButton));
    }
    if (QTest::currentDataTag() == QLatin1String("one-to-one ringing, call dialog")) {
        // The incoming layout: small buttons with tooltips, rounded outer corners.
        QVERIFY(view.panel()->isIncomingLayout());
        QCOMPARE(view.panel()->button(B::AcceptButton)->width(),
                 crv::gui::scaled(58, crv::gui::style.scale));
        QVERIFY(view.panel()->button(B::AcceptButton)->tooltip());
        QVERIFY(view.icon(buttons.first())->flags() & crv::gui::IconButton::RoundLeft);
        QVERIFY(view.icon(B::EndCallButton)->flags() & crv::gui::IconButton::RoundRight);
        // Accept and end call show white glyphs on their green and red fills.
        for (int index : {int(B::AcceptButton), int(B::EndCallButton)}) {
            const QImage image = view.icon(index)->grab().toImage();
            int white = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    white += c.red() > 230 && c.green() > 230 && c.blue() > 230 ? 1 : 0;
                }
            QVERIFY2(white > 20, qPrintable(QString::number(index)));
        }
    } else {
        QCOMPARE(view.panel()->button(B::EndCallButton)->width(),
                 crv::gui::scaled(76, crv::gui::style.scale));
        QVERIFY(!view.panel()->button(B::EndCallButton)->tooltip());
    }
    view.body->deactivate();
}

void TestCallBar::narrowBarFillsMoreMenu()
{
    rig_.enter(Situation{});
    BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    CallControlPanel* panel = view.panel();
    QVERIFY(!panel->isButtonShown(B::MoreButton));
    const int full = panel->buttonsWidth();
    const QList<int> wide = view.shown();

    // Narrowing moves the leftmost buttons into the menu, Back first.
    int width = kWide;
    auto narrowUntil = [&](int index) {
        while (!panel->isButtonInMenu(index) && width > 100) {
            width -= 10;
            view.host->resize(width, 700);
            view.body->setGeometry(0, 0, width, 700);
        }
    };
    narrowUntil(B::BackButton);
    QVERIFY(panel->isButtonInMenu(B::BackButton));
    QVERIFY(!panel->isButtonInMenu(B::SettingsButton));
    QVERIFY(panel->isButtonShown(B::MoreButton));
    narrowUntil(B::SettingsButton);
    QVERIFY(panel->isButtonInMenu(B::SettingsButton));
    QVERIFY(panel->buttonsWidth() < full);
    // Narrow enough that the chat button leaves the bar as well.
    narrowUntil(B::ChatButton);
    QVERIFY(panel->isButtonInMenu(B::ChatButton));

    QSignalSpy chat(view.body, &crv::gui::CallWidget::chatToggled);
    panel->showMoreMenu();
    crv::gui::MenuToolBox* menu = panel->moreMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    crv::gui::MenuToolBoxItem* chatItem = nullptr;
    for (crv::gui::MenuToolBoxItem* item : menu->items()) {
        if (item->id() == B::ChatButton)
            chatItem = item;
    }
    QVERIFY(chatItem);
    QCOMPARE(chatItem->text(), QStringLiteral("Chat"));
    // The menu holds exactly the buttons that left the bar, none that the
    // call hides (Accept, Participants or the web panel of a one-to-one call).
    QList<int> inMenu;
    for (crv::gui::MenuToolBoxItem* item : menu->items())
        inMenu.append(item->id());
    QList<int> moved;
    for (int index : wide) {
        if (panel->isButtonInMenu(index))
            moved.append(index);
    }
    QCOMPARE(inMenu, moved);
    QCOMPARE(menu->items().first()->id(), int(B::BackButton));
    dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callbar_more_menu"));
    QTRY_VERIFY_WITH_TIMEOUT(chatItem->isVisible(), kWait);
    QTest::mouseClick(chatItem, Qt::LeftButton, {}, chatItem->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(chat.size(), 1, kWait);
    QCOMPARE(chat.first().first().toBool(), true);
    view.body->deactivate();
}

// However narrow the bar, the buttons left on it lie wholly inside its width: the
// floating window's 300 px and a main window narrowed beside the side panel
// keep More (and the row it heads) clickable up to the bar's right edge.
void TestCallBar::rowStaysInsideNarrowBar_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("mode");
    const Situation moderator{ConferenceCallType::Moderated, true};
    QTest::newRow("one-to-one, floating window") << Situation{} << int(crv::gui::Floating);
    QTest::newRow("one-to-one, main window") << Situation{} << int(crv::gui::InMainWindow);
    QTest::newRow("moderator, main window") << moderator << int(crv::gui::InMainWindow);
}

void TestCallBar::rowStaysInsideNarrowBar()
{
    QFETCH(Situation, situation);
    QFETCH(int, mode);
    rig_.enter(situation);
    BodyHost view(mode, QSize(kWide, 700));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    CallControlPanel* panel = view.panel();
    for (const int width : {900, 600, 450, 400, 360, 300, 240, 200}) {
        view.host->resize(width, 700);
        view.body->setGeometry(0, 0, width, 700);
        QCOMPARE(panel->width(), width);
        const QList<int> shown = view.shown();
        QVERIFY(!shown.isEmpty());
        for (const int index : shown) {
            const QRect box = panel->button(index)->geometry();
            QVERIFY2(box.left() >= 0 && box.right() < panel->width(),
                     qPrintable(QStringLiteral("width %1: button %2 at %3..%4")
                                    .arg(width)
                                    .arg(index)
                                    .arg(box.left())
                                    .arg(box.right())));
        }
    }
    QVERIFY(panel->isButtonShown(B::MoreButton));
    dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callbar_narrow_row"));
    view.body->deactivate();
}

// The floating call window is 300 px wide: every button but More leaves the
// bar. The menu, taller than the room above the bar, stays inside the window
// where it fits. A conference's list (nine rows without a camera, ten with
// one) does not fit a window lower than the list: the menu goes on the
// screen, whole, as near to its place above More as the screen allows.
void TestCallBar::moreMenuInsideFloatingWindow_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("height");
    // Where the window stands: 0 in the screen's middle, 1 at its top edge,
    // 2 in its bottom right corner.
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("inWindow");
    const Situation moderator{ConferenceCallType::Moderated, true};
    QTest::newRow("one-to-one") << Situation{} << 499 << 0 << true;
    QTest::newRow("conference, low window") << moderator << 440 << 0 << false;
    QTest::newRow("conference, window at the screen's top") << moderator << 440 << 1 << false;
    QTest::newRow("conference, window in the screen's corner") << moderator << 440 << 2 << false;
    QTest::newRow("conference, tall window") << moderator << 900 << 1 << true;
}

void TestCallBar::moreMenuInsideFloatingWindow()
{
    QFETCH(Situation, situation);
    QFETCH(int, height);
    QFETCH(int, place);
    QFETCH(bool, inWindow);

    rig_.enter(situation);
    BodyHost view(crv::gui::Floating, QSize(300, height));
    QVERIFY(view.host->screen());
    const QRect screen = view.host->screen()->availableGeometry();
    QPoint at = screen.topLeft() + QPoint(100, 300);
    if (place == 1)
        at = screen.topLeft() + QPoint(100, 0);
    else if (place == 2)
        at = screen.bottomRight() - QPoint(300, height) + QPoint(1, 1);
    view.host->move(at);
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    QCOMPARE(view.host->geometry().topLeft(), at);
    view.body->activate();
    CallControlPanel* panel = view.panel();
    QCOMPARE(view.shown(), QList<int>{B::MoreButton});
    QVERIFY(panel->isButtonInMenu(B::BackButton));
    QVERIFY(panel->isButtonInMenu(B::EndCallButton));

    panel->showMoreMenu();
    crv::gui::MenuToolBox* menu = panel->moreMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    QCOMPARE(menu->parentWidget(), static_cast<QWidget*>(view.body));
    QCOMPARE(menu->isWindow(), !inWindow);
    const QList<crv::gui::MenuToolBoxItem*> items = menu->items();
    QVERIFY(items.size() >= 2);
    QCOMPARE(items.first()->id(), int(B::BackButton));
    QCOMPARE(items.last()->id(), int(B::EndCallButton));
    QTRY_VERIFY_WITH_TIMEOUT(items.last()->isVisible(), kWait);
    QVERIFY(items.first()->isVisible());

    const auto onScreen = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect box = onScreen(menu);
    QVERIFY2(screen.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(box.x())
                                                  .arg(box.y())
                                                  .arg(box.width())
                                                  .arg(box.height())));
    for (crv::gui::MenuToolBoxItem* item : items)
        QVERIFY(box.contains(onScreen(item)));
    const QRect more = onScreen(panel->button(B::MoreButton));
    if (inWindow) {
        QVERIFY(view.body->rect().contains(menu->geometry()));
        for (crv::gui::MenuToolBoxItem* item : items) {
            const QPoint centre = item->mapTo(view.body, item->rect().center());
            QCOMPARE(view.body->childAt(centre), static_cast<QWidget*>(item));
        }
    } else {
        QVERIFY2(menu->height() > view.body->height(), qPrintable(QString::number(menu->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(menu->windowHandle()->geometry(), box);
        // A window cut to the menu's shape keeps every row.
        const QRegion shape = menu->mask();
        for (crv::gui::MenuToolBoxItem* item : items)
            QVERIFY(shape.isEmpty() || shape.contains(item->mapTo(menu, item->rect().center())));
        if (place == 1) {
            // No room above More: pushed down to the screen's top.
            QCOMPARE(box.top(), screen.top());
        } else {
            QCOMPARE(box.bottom() + 1 + crv::gui::style.px3, more.top());
        }
    }
    dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callbar_floating_more_menu"));
    if (!inWindow && place != 1) {
        // The menu's window goes with the call window.
        view.host->hide();
        QVERIFY(!menu->isVisible());
    }

    if (!inWindow && place == 1) {
        // Where the window grows to hold it, the menu goes back inside.
        menu->hide();
        view.host->resize(300, 900);
        view.body->setGeometry(0, 0, 300, 900);
        panel->showMoreMenu();
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
        QVERIFY(!menu->isWindow());
        QVERIFY(menu->mask().isEmpty());
        QVERIFY(view.body->rect().contains(menu->geometry()));
        crv::gui::MenuToolBoxItem* back = menu->items().first();
        QCOMPARE(back->id(), int(B::BackButton));
        QTRY_VERIFY_WITH_TIMEOUT(back->isVisible(), kWait);
        const QPoint centre = back->mapTo(view.body, back->rect().center());
        QCOMPARE(view.body->childAt(centre), static_cast<QWidget*>(back));
    }
    view.body->deactivate();
}

// The More menu of a call stays open only while the user is at it: the call
// ending or the view hiding takes it away at once, a press beside it, Escape
// or a second click on More fade it out. It never comes back by itself.
void TestCallBar::moreMenuCloses_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("call ends") << QStringLiteral("end");
    QTest::newRow("view hidden and shown") << QStringLiteral("hide");
    QTest::newRow("press beside the menu") << QStringLiteral("press");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("More clicked again") << QStringLiteral("more");
}

void TestCallBar::moreMenuCloses()
{
    QFETCH(QString, action);

    rig_.enter(Situation{});
    // Room for the menu above the bar: it covers neither More nor the top.
    BodyHost view(crv::gui::Floating, QSize(300, 900));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    CallControlPanel* panel = view.panel();
    QVERIFY(panel->isButtonShown(B::MoreButton));
    crv::gui::IconButton* more = view.icon(B::MoreButton);
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    crv::gui::MenuToolBox* menu = panel->moreMenu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    QVERIFY(!menu->isWindow());
    QVERIFY(menu->geometry().bottom() < panel->y());
    QTRY_VERIFY_WITH_TIMEOUT(menu->animationState() == crv::gui::RVAnimatedWidget::NoAnimation,
                             kWait);

    if (action == QLatin1String("end")) {
        view.body->deactivate();
        QVERIFY(!menu->isVisible());
        // The next call's bar shows without it.
        view.body->activate();
        QVERIFY(panel->isButtonShown(B::MoreButton));
        QVERIFY(!menu->isVisible());
    } else if (action == QLatin1String("hide")) {
        view.host->hide();
        view.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
        QVERIFY(!menu->isVisible());
    } else if (action == QLatin1String("press")) {
        const QPoint beside(view.body->width() / 2, 5);
        QVERIFY(!menu->geometry().contains(beside));
        QTest::mouseClick(view.body, Qt::LeftButton, {}, beside);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    } else if (action == QLatin1String("escape")) {
        QTest::keyClick(view.host.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    } else {
        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kWait);
    }
    // More opens it again.
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
    view.body->deactivate();
    QVERIFY(!menu->isVisible());
}

void TestCallBar::clicksReachServer()
{
    // A participant of a moderated conference asks to speak.
    rig_.enter(Situation{ConferenceCallType::Moderated, false, false});
    {
        BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
        view.body->activate();
        view.panel()->updateLayout(kWide);
        const int asks = rig_.count(conf::TLPRequestToSpeak::kTypeId);
        QTest::mouseClick(view.icon(B::RaiseHandButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPRequestToSpeak::kTypeId), asks + 1, kWait);

        // Allowed now: stop speaking and the microphone go to the server too.
        rig_.call()->setFlags(crv::AllowedToSpeak, true);
        view.panel()->updateLayout(kWide);
        const int stops = rig_.count(conf::TLPSetAllowedToSpeak::kTypeId);
        QTest::mouseClick(view.icon(B::StopSpeakButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSetAllowedToSpeak::kTypeId), stops + 1,
                                  kWait);
        const int mutes = rig_.count(conf::TLPMuteAudio::kTypeId);
        QTest::mouseClick(view.icon(B::MicButton), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPMuteAudio::kTypeId), mutes + 1, kWait);
        QVERIFY(rig_.call()->testFlags(crv::MicrophoneMuted));
        QTRY_VERIFY_WITH_TIMEOUT(view.icon(B::MicButton)->isChecked(), kWait);
        QCOMPARE(view.panel()->button(B::MicButton)->shownText(), QStringLiteral("Unmute mic"));
        view.body->deactivate();
    }
    QVERIFY(rig_.leave());

    // The moderator mutes everybody.
    rig_.enter(Situation{ConferenceCallType::Moderated, true});
    BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
    view.body->activate();
    view.panel()->updateLayout(kWide);
    const int muteAll = rig_.count(conf::TLPSetParticipantsMuted::kTypeId);
    QTest::mouseClick(view.icon(B::MuteAllButton), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPSetParticipantsMuted::kTypeId), muteAll + 1,
                              kWait);
    view.body->deactivate();
}

// A call accepted in the floating window (its community is not the open
// one) keeps the window and its bar; the Accept button goes from under the
// mouse, and so does the tooltip it showed.
void TestCallBar::acceptedCallTakesAcceptTooltipAway()
{
    rig_.enter(Situation{-1, false, false, crv::Participant, false, true, crv::CONNECTING});
    BodyHost view(crv::gui::Floating, QSize(560, 500));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    CallControlPanel* panel = view.panel();
    QVERIFY(panel->isIncomingLayout());
    crv::gui::CallPanelButton* accept = panel->button(B::AcceptButton);
    crv::gui::ButtonTooltip* tooltip = accept->tooltip();
    QVERIFY(tooltip);
    QVERIFY(accept->isVisible());
    guitest::sendEnter(accept);
    QVERIFY(tooltip->isVisible());

    rig_.call()->setFlags(crv::Accepted, true);
    rig_.call()->setState(crv::PREACTIVE);
    QVERIFY(!panel->isButtonShown(B::AcceptButton));
    QVERIFY(!accept->isVisible());
    QVERIFY(!tooltip->isVisible());
    // Another button's tooltip still follows the mouse.
    crv::gui::CallPanelButton* end = panel->button(B::EndCallButton);
    QVERIFY(end->isVisible() && end->tooltip());
    guitest::sendEnter(end);
    QVERIFY(end->tooltip()->isVisible());
    guitest::sendLeave(end);
    QVERIFY(!end->tooltip()->isVisible());
    view.body->deactivate();
}

void TestCallBar::hangUp_data()
{
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("choice");  // -1 no dialog, else the button clicked
    QTest::addColumn<qint32>("state");

    const int moderated = ConferenceCallType::Moderated;
    QTest::newRow("one-to-one leaves at once") << Situation{} << -1 << qint32(crv::DISCONNECTING);
    QTest::newRow("participant leaves at once")
        << Situation{moderated, false, true} << -1 << qint32(crv::DISCONNECTING);
    QTest::newRow("owner ends for all")
        << Situation{moderated, true} << 0 << qint32(crv::DISCONNECTING);
    QTest::newRow("owner leaves") << Situation{moderated, true} << 1
                                  << qint32(crv::SWITCHING_TO_REGULAR);
    QTest::newRow("owner cancels") << Situation{moderated, true} << 2 << qint32(crv::ACTIVE);
}

void TestCallBar::hangUp()
{
    QFETCH(Situation, situation);
    QFETCH(int, choice);
    QFETCH(qint32, state);

    rig_.enter(situation);
    BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
    view.body->activate();
    view.panel()->updateLayout(kWide);
    const int drops = rig_.count(conf::TLPDropCall::kTypeId);
    QTest::mouseClick(view.icon(B::EndCallButton), Qt::LeftButton);
    if (choice >= 0) {
        QVERIFY(rig_.settleBox());
        auto* dialog = rig_.current<CallDropDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("dlg_calldrop"));
        QCOMPARE(rig_.call()->state(), qint32(crv::ACTIVE));
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callbar_drop_dialog")));
        crv::gui::FlatButton* button = choice == 0   ? dialog->endForAllButton()
                                       : choice == 1 ? dialog->leaveButton()
                                                     : dialog->cancelButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<CallDropDialog>(), kWait);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig_.call()->state(), state, kWait);
    if (state == crv::DISCONNECTING && situation.conference >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(rig_.count(conf::TLPDropCall::kTypeId), drops + 1, kWait);
    if (choice == 1)
        QTRY_VERIFY_WITH_TIMEOUT(rig_.count(conf::TLPSetConferenceCallType::kTypeId) > 0, kWait);
    view.body->deactivate();
}

void TestCallBar::dropDialogWording_data()
{
    QTest::addColumn<bool>("meeting");
    QTest::addColumn<QString>("endText");
    QTest::addColumn<QString>("leaveText");
    QTest::newRow("meeting") << true << "End Meeting For All"
                             << "Leave Meeting";
    QTest::newRow("call") << false << "End Call For All"
                          << "Leave Call";
}

void TestCallBar::dropDialogWording()
{
    QFETCH(bool, meeting);
    QFETCH(QString, endText);
    QFETCH(QString, leaveText);
    CallDropDialog dialog(meeting);
    QCOMPARE(dialog.endForAllButton()->text(), endText);
    QCOMPARE(dialog.leaveButton()->text(), leaveText);
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancel"));
    dialog.resize(dialog.contentWidth(), dialog.contentHeightForWidth(dialog.contentWidth()));
    dialog.layoutContent();
    QCOMPARE(dialog.leaveButton()->y(),
             dialog.endForAllButton()->geometry().bottom() + crv::gui::style.px8);
    QCOMPARE(dialog.cancelButton()->y(),
             dialog.leaveButton()->geometry().bottom() + crv::gui::style.px8);
}

// The hang-up choices take the theme's 13 px semibold font at any scale.
void TestCallBar::dropDialogButtonsFollowScale()
{
    for (float scale : {1.0f, 2.0f}) {
        ScaledStyle theme(scale);
        CallDropDialog dialog(false);
        const int height =
            crv::gui::style.fontSemibold13->height + 2 * crv::gui::scaled(9, crv::gui::style.scale);
        for (crv::gui::FlatButton* button :
             {dialog.endForAllButton(), dialog.leaveButton(), dialog.cancelButton()})
            QCOMPARE(button->height(), height);
    }
}

// The room the bar keeps for the title grows with the theme like its
// buttons: a ringing bar is as wide as that room, and an answered call's bar
// moves the same buttons into the menu as at scale 1 on a bar as much
// narrower.
void TestCallBar::barSizesFollowScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("100 %") << 1.0f;
    QTest::newRow("150 %") << 1.5f;
    QTest::newRow("200 %") << 2.0f;
}

void TestCallBar::barSizesFollowScale()
{
    QFETCH(float, scale);
    constexpr int kWidth = 1000;
    QCOMPARE(crv::gui::style.scale, 1.0f);
    rig_.enter(Situation{});
    QList<int> menu;
    {
        BodyHost view(crv::gui::InMainWindow, QSize(kWidth, 700));
        view.body->activate();
        view.panel()->updateLayout(kWidth);
        for (int i = 0; i < B::kButtonCount; ++i) {
            if (view.panel()->isButtonInMenu(i))
                menu.append(i);
        }
        view.body->deactivate();
    }
    // Some buttons move and some stay: the bar is neither too wide nor too
    // narrow for the check.
    QVERIFY(!menu.isEmpty());
    QVERIFY(menu.size() < 6);

    ScaledStyle theme(scale);
    {
        const int width = crv::gui::scaled(kWidth, scale);
        BodyHost view(crv::gui::InMainWindow, QSize(width, 700));
        view.body->activate();
        view.panel()->updateLayout(width);
        QList<int> scaledMenu;
        for (int i = 0; i < B::kButtonCount; ++i) {
            if (view.panel()->isButtonInMenu(i))
                scaledMenu.append(i);
        }
        QCOMPARE(scaledMenu, menu);
        view.body->deactivate();
    }
    QVERIFY(rig_.leave());

    rig_.enter(Situation{-1, false, false, crv::Participant, false, false, crv::CONNECTING});
    BodyHost view(crv::gui::Floating, QSize(crv::gui::scaled(700, scale), 700));
    view.body->activate();
    QVERIFY(view.panel()->buttonsWidth() < crv::gui::scaled(300, scale));
    QCOMPARE(view.panel()->minimumWidth(), crv::gui::scaled(300, scale));
    view.body->deactivate();
}

// The name and the status lines under the avatar grow with the theme.
void TestCallBar::avatarTextsFollowScale()
{
    rig_.enter(Situation{});
    rig_.call()->setFlags(crv::RemoteVideoDisabled | crv::RemoteDesktopDisabled, true);
    BodyHost view(crv::gui::InMainWindow, QSize(900, 1000));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    rig_.call()->setState(crv::RECONNECTING);
    QVERIFY(!view.body->statusText().isEmpty());
    QVERIFY(!view.body->centralHasVideo());

    const QPair<int, int> normal =
        avatarTextHeights(view.body->grab().toImage(), view.body->statusColor());
    QVERIFY2(normal.first > 8 && normal.second > 16,
             qPrintable(QStringLiteral("%1 %2").arg(normal.first).arg(normal.second)));
    QPair<int, int> doubled;
    {
        ScaledStyle theme(2.0f);
        doubled = avatarTextHeights(view.body->grab().toImage(), view.body->statusColor());
    }
    const QString heights = QStringLiteral("name %1 -> %2, status %3 -> %4")
                                .arg(normal.first)
                                .arg(doubled.first)
                                .arg(normal.second)
                                .arg(doubled.second);
    QVERIFY2(doubled.first >= normal.first * 17 / 10, qPrintable(heights));
    QVERIFY2(doubled.second >= normal.second * 17 / 10, qPrintable(heights));
    rig_.call()->setState(crv::ACTIVE);
    view.body->deactivate();
}

void TestCallBar::statusLines()
{
    rig_.enter(Situation{});
    rig_.call()->setFlags(crv::RemoteVideoDisabled | crv::RemoteDesktopDisabled, true);
    BodyHost view(crv::gui::InMainWindow, QSize(900, 700));
    view.host->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.host.get()));
    view.body->activate();
    CallControlPanel* panel = view.panel();
    QCOMPARE(panel->statusText(), QStringLiteral("Online"));
    QCOMPARE(panel->statusColor(), QColor(Qt::white));

    rig_.call()->setState(crv::RECONNECTING);
    QCOMPARE(panel->statusText(), QStringLiteral("Weak connection..."));
    QCOMPARE(panel->statusColor(), QColor(243, 79, 73));
    QCOMPARE(view.body->statusText(),
             QStringLiteral("Your connection is weak,\nplease wait while we try to fix this"));
    QCOMPARE(view.body->statusColor(), QColor(243, 79, 73));
    QVERIFY(dialogtest::DialogRig::save(view.host.get(), QStringLiteral("callbody_reconnecting")));
    // The avatar's white glow lies above the name, centred in the video area.
    const QRect area = view.body->videoSurface()->geometry();
    QVERIFY(area.height() > 0);

    rig_.call()->setState(crv::ACTIVE);
    QCOMPARE(panel->statusText(), QStringLiteral("Online"));
    QCOMPARE(panel->statusColor(), QColor(Qt::white));
    QVERIFY(view.body->statusText().isEmpty());

    // The duration replaces the status once the peer's call state updates.
    rig_.call()->activate();
    panel->onPeerUpdated(panel->peer(), crv::base::RVPeerData::CallState);
    QVERIFY(panel->peer());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d+:\\d\\d$")).match(panel->statusText()).hasMatch(),
        qPrintable(panel->statusText()));
    view.body->deactivate();
}

void TestCallBar::clicksWithoutCallDoNothing()
{
    BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
    QVERIFY(!view.body->isActive());
    const bool muted = rig_.call()->testFlags(crv::MicrophoneMuted);
    view.panel()->onMuteAudioButtonClicked();
    view.panel()->onMuteVideoButtonClicked();
    view.panel()->onRequestToSpeakToggled(true);
    view.panel()->onUnmuteAllParticipantsClicked();
    view.body->onDropCall();
    QCOMPARE(rig_.call()->testFlags(crv::MicrophoneMuted), muted);
    QCOMPARE(rig_.call()->state(), qint32(crv::INACTIVE));
    QVERIFY(!rig_.current<CallDropDialog>());
    // No context for the call's organisation: the body stays inactive.
    view.body->activate();
    QVERIFY(!view.body->isActive());
}

void TestCallBar::addUsers_data()
{
    QTest::addColumn<qint32>("defaultOrganization");
    QTest::addColumn<bool>("opens");
    QTest::newRow("signed-in default") << dialogtest::kOrganization << true;
    QTest::newRow("no context for the default") << qint32(99) << false;
}

// Add users opens the upgrade picker in the default organisation's context;
// without that context the click does nothing.
void TestCallBar::addUsers()
{
    QFETCH(qint32, defaultOrganization);
    QFETCH(bool, opens);
    const crv::config::RuntimeConfig saved = crv::config::runtimeConfig();
    crv::config::RuntimeConfig changed = saved;
    changed.defaultOrganizationId = defaultOrganization;
    crv::config::setRuntimeConfig(changed);
    QList<crv::base::Context*> made;
    CallControlPanel::setAddUsersDialogMaker([&made](crv::base::Context* context) {
        made.append(context);
        return new crv::gui::UpgradeCallDialog(context);
    });
    const auto restore = qScopeGuard([saved] {
        CallControlPanel::setAddUsersDialogMaker({});
        crv::config::setRuntimeConfig(saved);
    });

    rig_.enter(Situation{});
    BodyHost view(crv::gui::InMainWindow, QSize(kWide, 700));
    view.body->activate();
    view.panel()->updateLayout(kWide);
    QVERIFY(view.shown().contains(B::AddUsersButton));
    QTest::mouseClick(view.icon(B::AddUsersButton), Qt::LeftButton);
    if (opens) {
        QCOMPARE(made, QList<crv::base::Context*>{rig_.context()});
        auto* dialog = rig_.waitFor<crv::gui::UpgradeCallDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->context(), rig_.context());
        QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("callbar_add_users")));
        QVERIFY(rig_.clearOverlay());
    } else {
        QVERIFY(made.isEmpty());
        QVERIFY(!rig_.current<crv::gui::UpgradeCallDialog>());
    }
    view.body->deactivate();
}

// A conference offered in the call dialog: its group's name, however long,
// is painted neither over the bar's buttons nor past the video area; it is
// elided instead.
void TestCallBar::invitationLongName()
{
    using callviewtest::kChat;
    crv::base::RVChat* chat = rig_.model()->findOrCreateChat(callviewtest::kChatId);
    QVERIFY(chat);
    if (!rig_.model()->user(callviewtest::kOther))
        rig_.model()->addUser(
            msgrig::userRecord(qint32(callviewtest::kOther), dialogtest::kOrganization,
                               QStringLiteral("Robin")),
            false);
    const QString kept = chat->title();
    const QString longName = QStringLiteral(
        "Meeting with Anna Berg and Ben Kaya about the quarterly budget review and the plans");
    chat->setTitle(longName);
    crv::base::ConferenceCall* conference = rig_.model()->addConferenceCall(
        kChat, callviewtest::kCallId, crv::base::CallParticipantId(0, callviewtest::kOther),
        ConferenceCallType(ConferenceCallType::Democracy, true, true));
    conference->addParticipant(callviewtest::participantOf(callviewtest::kOther));
    const auto restore = qScopeGuard([&] {
        rig_.facade()->hideConferenceCallInvitation();
        chat->setTitle(kept);
    });
    rig_.facade()->showConferenceCallInvitation(conference, false);
    auto* dialog = rig_.waitFor<crv::gui::CallDialog>();
    QVERIFY(dialog);
    crv::gui::CallWidget* body = dialog->body();
    CallControlPanel* panel = body->controlPanel();
    QTRY_VERIFY_WITH_TIMEOUT(body->isActive() && panel->isIncomingLayout(), kWait);
    QCOMPARE(panel->peer(), static_cast<crv::base::RVPeerData*>(chat));
    QVERIFY(dialogtest::DialogRig::save(rig_.window(), QStringLiteral("calldialog_long_name")));
    // Each widget's own painting, without its children: what lies under
    // a button would show through a see-through one.
    const auto paint = [](QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage namedBody = paint(body);
    const QImage namedBar = paint(panel);
    chat->setTitle(QString());
    const QImage unnamedBody = paint(body);
    const QImage unnamedBar = paint(panel);

    // The points where the name changed the picture.
    const auto changed = [](const QImage& a, const QImage& b) {
        QList<QPoint> out;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    out.append(QPoint(x, y));
        return out;
    };
    // The body shows it under the avatar, within the video area.
    const QList<QPoint> inBody = changed(namedBody, unnamedBody);
    QVERIFY(!inBody.isEmpty());
    const QRect area = body->videoSurface()->geometry();
    for (const QPoint& at : inBody)
        QVERIFY2(area.contains(at),
                 qPrintable(QStringLiteral("body: name at %1,%2").arg(at.x()).arg(at.y())));
    // The bar keeps it off every button it shows.
    for (const QPoint& at : changed(namedBar, unnamedBar)) {
        for (int index = 0; index < CallControlPanel::kButtonCount; ++index) {
            QWidget* button = panel->button(index);
            QVERIFY2(!button->isVisible() || !button->geometry().contains(at),
                     qPrintable(QStringLiteral("bar: name at %1,%2 on button %3")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(index)));
        }
    }
}

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallBar>(argc, argv);
}

#include "tst_callbar.moc"
