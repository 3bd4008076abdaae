// A chat session as a person has it: the program's own start-up steps with
// loopback deployment values, against the standalone test server's chat
// session scenario (Anna Berg holds 10,000 messages), driven through the real
// pages and widgets. One screenshot after each step.

#include "app/core/appservices.h"
#include "app/platform/system.h"
#include "app/rvapp.h"
#include "base/appmanager/rvappmanager.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/peerdata.h"
#include "base/model/rvmodel.h"
#include "gui/chatview/historycontent.h"
#include "gui/chatview/historyoverlay.h"
#include "gui/chatview/historyview.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modeldialogs.h"
#include "gui/mainscreen/mainscreen.h"
#include "gui/mainscreen/pagechats.h"
#include "gui/signin/startupcodepage.h"
#include "gui/signin/startupphonepage.h"
#include "gui/signin/startupqrcodeauthpage.h"
#include "gui/signin/startupscreen.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/phoneinput.h"
#include "gui/widgets/textbutton.h"
#include "gui/widgets/textinput.h"
#include "gui/windows/mainwindow.h"
#include "mmedia/audiorecorder.h"
#include "tests/e2e/loopbackdeployment.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/pulserig.h"
#include "tests/support/windowmanager.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace {

using crv::base::History;
using crv::base::HistoryBaseMessage;
using crv::gui::HistoryView;
using crv::gui::MainScreen;
using crv::gui::MainWindow;
using crv::gui::StartupScreen;

constexpr int kWait = 30000;
constexpr qint32 kOrganization = 3;
constexpr qint32 kAnna = 101;
// Also the id of the newest message before the session, so what the tests send gets 10001 for
// "hello", 10002 for the file and 10003 for the recording.
constexpr qint32 kMessages = 10000;
// The server's own message, pushed after the file. Its id lies above those of the session, so it
// can be the newest one while 10003 is still to come.
constexpr qint32 kAnswer = 20001;
const QString kSiteKey = QStringLiteral("6LeE2eLoopbackSiteKeyForTheSignInCheck00");

// The standalone server with its certificates, and the lines it printed.
struct Server {
    // Declared before the process and so destroyed after it: the server is started with
    // certificate files from this folder.
    QTemporaryDir folder;
    QProcess process;
    QString output;

    // Takes in what the server printed since the last call and searches everything collected so
    // far. A line printed earlier still matches, and `waitFor` returns at once for it; to notice a
    // repeated line, compare `count` before and after, as `holdRecord` does.
    bool said(const QString& text)
    {
        output += QString::fromUtf8(process.readAllStandardOutput());
        return output.contains(text);
    }
    int count(const QString& text)
    {
        said(QString());
        return int(output.count(text));
    }
    bool waitFor(const QString& text)
    {
        return QTest::qWaitFor([this, &text] { return said(text); }, kWait);
    }
    // The rest of the first line that starts with `key` and a blank.
    QString value(const QString& key)
    {
        said(QString());
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(key + QLatin1Char(' ')))
                return line.mid(key.size() + 1).trimmed();
        // Reached when no such line has been printed yet, so callers first wait for the step that
        // prints it.
        return {};
    }
};

Server* server = nullptr;

// A shell step of the loopback certificate helpers, in the server's folder.
bool runCertificateStep(const QString& script)
{
    QProcess shell;
    shell.setWorkingDirectory(server->folder.path());
    // `sh -c` takes the argument after its script as $0, here the path of the helper file. The
    // command sources that file first, so the functions named in `script` are known, and runs in
    // the server's folder, where the certificates are to lie.
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral(". \"$0\"; %1").arg(script),
                 QStringLiteral(BRIVOLA_SOURCE_DIR "/scripts/loopbackcerts.sh")});
    return shell.waitForFinished(kWait) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// Certificates, the server started and its values handed to the deployment.
bool startServer(QString* reason)
{
    // The temporary home that main set, so the trusted authority is not added to the real user's
    // home.
    const QString home = qEnvironmentVariable("HOME");
    if (!runCertificateStep(QStringLiteral("make_loopback_certs . 'brivola e2e authority' && "
                                           "trust_loopback_authority \"%1\" ca.pem "
                                           "'brivola e2e authority'")
                                .arg(home))) {
        *reason = QStringLiteral("no loopback certificates");
        return false;
    }
    server->process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick a free port, which the server then prints.
    server->process.start(
        QStringLiteral(BRIVOLA_TESTSERVER),
        {QStringLiteral("--scenario"), QStringLiteral("chatsession"), QStringLiteral("--port"),
         QStringLiteral("0"), QStringLiteral("--web-cert"), server->folder.filePath("web.pem"),
         QStringLiteral("--web-key"), server->folder.filePath("web.key"),
         QStringLiteral("--site-key"), kSiteKey});
    if (!server->process.waitForStarted(kWait) ||
        !server->waitFor(QStringLiteral("scenario chatsession ready"))) {
        *reason = QStringLiteral("the server did not start: ") + server->output +
                  QString::fromUtf8(server->process.readAllStandardError());
        return false;
    }
    const QString listening = server->value(QStringLiteral("listening on"));
    qputenv("BRIVOLA_E2E_PORT", listening.section(QLatin1Char(':'), -1).toUtf8());
    qputenv("BRIVOLA_E2E_RSA_MODULUS", server->value(QStringLiteral("rsa modulus")).toUtf8());
    qputenv("BRIVOLA_E2E_RSA_EXPONENT", server->value(QStringLiteral("rsa exponent")).toUtf8());
    qputenv("BRIVOLA_E2E_KEY_FINGERPRINT",
            server->value(QStringLiteral("key fingerprint")).toUtf8());
    qputenv("BRIVOLA_E2E_WEB_URL", server->value(QStringLiteral("web")).toUtf8());
    qputenv("BRIVOLA_E2E_SITE_KEY", kSiteKey.toUtf8());
    e2e::useLoopbackDeployment();
    return true;
}

// Asks the process to end and kills it if it has not done so after 30 seconds; the last wait
// collects a killed process. If the server never ran, the calls have no effect, so main can use
// this after a failed start too.
void stopServer()
{
    server->process.terminate();
    if (!server->process.waitForFinished(kWait))
        server->process.kill();
    server->process.waitForFinished(kWait);
}

MainWindow* mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

StartupScreen* startupScreen()
{
    MainWindow* window = mainWindow();
    return window ? qobject_cast<StartupScreen*>(window->existingScreen(MainWindow::ScreenStartup))
                  : nullptr;
}

MainScreen* mainScreen()
{
    MainWindow* window = mainWindow();
    return window ? qobject_cast<MainScreen*>(window->existingScreen(MainWindow::ScreenMain))
                  : nullptr;
}

// Non-null only once the page is current, visible and no longer moving, so a click on it lands
// where the widget is drawn. `page` is tested first because it is null whenever `screen` is, which
// guards the call on `screen`.
template <class Page>
Page* shownPage(int id)
{
    StartupScreen* screen = startupScreen();
    auto* page = screen ? dynamic_cast<Page*>(screen->existingPage(id)) : nullptr;
    return page && screen->currentPageId() == id && page->isVisible() && page->isAnimationStopped()
               ? page
               : nullptr;
}

HistoryView* historyView()
{
    MainScreen* screen = mainScreen();
    return screen ? qobject_cast<HistoryView*>(screen->view(2)) : nullptr;
}

// Null until the program has a context for the organization, so it can be asked early. `message`
// uses it without a check and is called only after the conversation has opened.
crv::base::Context* context()
{
    crv::RVApp* app = qobject_cast<crv::RVApp*>(QCoreApplication::instance());
    return app && app->appManager() ? app->appManager()->findContext(kOrganization) : nullptr;
}

HistoryBaseMessage* message(History* history, qint32 id)
{
    return context()->model()->message(crv::base::MessageKey{history->peerId(), id});
}

// The screen at rest, then its picture.
void shot(const QString& name)
{
    MainWindow* window = mainWindow();
    // QVERIFY leaves only this function: the test is marked as failed, but the caller goes on with
    // its next line.
    QVERIFY(window);
    QVERIFY(!guitest::saveScreenshot(window, QStringLiteral("chatsession-") + name).isEmpty());
}

// One session in steps: Qt Test runs the slots in the order of declaration, and each goes on from
// the state the one before left in the program and on the server. `openAnnaBerg` sets `view_` and
// `history_`; the later steps check `history_` first, so they stop at once if it failed. A new
// step that sends a message shifts the ids the following ones expect.
class TestChatSession : public QObject {
    Q_OBJECT

private slots:
    void signInByPhone();
    void openAnnaBerg();
    void wheelUpAndBack();
    void sendHello();
    void sendFile();
    void holdRecord();
    void pushedMessageIsRead();

private:
    QScrollBar* bar() const { return view_->messageList()->verticalScrollBar(); }
    // The history y of the viewport's top edge.
    int viewportTop() const { return bar()->value() - view_->content()->topPadding(); }

    HistoryView* view_ = nullptr;
    History* history_ = nullptr;
};

void TestChatSession::signInByPhone()
{
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow() && mainWindow()->isVisible(), kWait);
    mainWindow()->resize(1100, 800);
    // In the foreground, as a person's window is: what shows gets read.
    mainWindow()->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    QVERIFY(server->waitFor(QStringLiteral("request TLPRequestAuthentication")));
    QTRY_VERIFY_WITH_TIMEOUT(shownPage<crv::gui::StartupQrCodeAuthPage>(StartupScreen::QrCode),
                             kWait);
    auto* qr = shownPage<crv::gui::StartupQrCodeAuthPage>(StartupScreen::QrCode);
    QTest::mouseClick(qr->phoneButton(), Qt::LeftButton, {}, qr->phoneButton()->rect().center());

    QTRY_VERIFY_WITH_TIMEOUT(shownPage<crv::gui::StartupPhonePage>(StartupScreen::Phone), kWait);
    crv::gui::PhoneInput* input =
        shownPage<crv::gui::StartupPhonePage>(StartupScreen::Phone)->phoneInput();
    QTest::keyClicks(input->codeInput(), QStringLiteral("49"));
    QTest::keyClicks(input->numberInput(), QStringLiteral("15123456789"));
    QTest::keyClick(input->numberInput(), Qt::Key_Return);
    const QString phone = server->value(QStringLiteral("phone"));
    QVERIFY(server->waitFor(QStringLiteral("request TLPSendCode \"%1\"").arg(phone)));
    // `said` and not `waitFor`: once the code has been requested, the token has to be there
    // already.
    QVERIFY(server->said(QStringLiteral("token issued")));

    QTRY_VERIFY_WITH_TIMEOUT(shownPage<crv::gui::StartupCodePage>(StartupScreen::Code), kWait);
    // No Return follows: typing the code is enough to send the authorization request.
    QTest::keyClicks(shownPage<crv::gui::StartupCodePage>(StartupScreen::Code)->codeInput(),
                     server->value(QStringLiteral("code")));
    QVERIFY(server->waitFor(QStringLiteral("request TLPAuthorizeAccount \"%1\"").arg(phone)));
    QVERIFY(server->waitFor(QStringLiteral("[organization 3] TLPGetConversations")));
    QTRY_VERIFY_WITH_TIMEOUT(
        mainScreen() && mainScreen()->isVisible() && mainScreen()->isAnimationStopped(), kWait);
    shot(QStringLiteral("1-signed-in"));
}

void TestChatSession::openAnnaBerg()
{
    QVERIFY(mainScreen());
    // The chat list row of Anna Berg, once the list has it.
    crv::gui::PageChats* chats = nullptr;
    // A plain index holds only until the model changes, so the click follows right after the wait.
    QModelIndex row;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (crv::gui::PageChats* page : mainScreen()->findChildren<crv::gui::PageChats*>()) {
                if (!page->isVisible())
                    continue;
                QAbstractItemModel* model = page->list()->model();
                for (int i = 0; model && i < model->rowCount(); ++i) {
                    const QModelIndex index = model->index(i, 0);
                    auto* peer = static_cast<crv::base::RVPeerData*>(
                        index.data(crv::PeerRole).value<void*>());
                    if (peer && peer->name() == QLatin1String("Anna Berg")) {
                        chats = page;
                        row = index;
                        return true;
                    }
                }
            }
            return false;
        },
        kWait));
    QTest::mouseClick(chats->list()->viewport(), Qt::LeftButton, {},
                      chats->list()->visualRect(row).center());
    QTRY_VERIFY_WITH_TIMEOUT(historyView() && historyView()->history() &&
                                 historyView()->history()->peerId().id == kAnna &&
                                 historyView()->isAnimationStopped() &&
                                 mainScreen()->isAnimationStopped(),
                             kWait);
    view_ = historyView();
    history_ = view_->history();
    QTRY_VERIFY_WITH_TIMEOUT(
        message(history_, kMessages) && view_->content()->isMessageVisible(kMessages), kWait);
    shot(QStringLiteral("2-conversation"));
}

// Scrolls from message 10000 up to 9000 one notch at a time and follows one message through each
// notch. If the scroll value were not corrected when an older slice is inserted above, the text
// would jump, and the check after the notch would find it.
void TestChatSession::wheelUpAndBack()
{
    QVERIFY(history_);
    QWidget* viewport = view_->messageList()->viewport();
    const int height = viewport->height();
    const qint32 target = kMessages - 1000;
    // Each wheel step moves the message in the viewport's middle down by at
    // most a viewport, never up, across every older slice the view prepends.
    for (int step = 0; step < 20000; ++step) {
        auto* anchored = dynamic_cast<HistoryBaseMessage*>(
            history_->findMessageAbove(viewportTop() + height / 2));
        QVERIFY(anchored);
        if (anchored->id() <= target)
            break;
        const qint32 id = anchored->id();
        // Distance from the viewport's top edge. Older messages put in above raise both the item's
        // top and the scroll value, so the difference shows only the movement a person sees.
        const int before = anchored->top() - viewportTop();
        const int value = bar()->value();
        QWheelEvent wheel(QPointF(viewport->rect().center()),
                          QPointF(viewport->mapToGlobal(viewport->rect().center())), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        // At the top of what is loaded: the next slice comes.
        if (bar()->value() == value)
            QTRY_VERIFY_WITH_TIMEOUT(bar()->value() != value || history_->minLoadedId() < id,
                                     kWait);
        QCoreApplication::processEvents();
        // Fetched again by id instead of using `anchored`, which also proves that the message is
        // still loaded.
        HistoryBaseMessage* same = message(history_, id);
        QVERIFY2(same, qPrintable(QString::number(id)));
        const int after = same->top() - viewportTop();
        // In a viewport of 700, a message at 300 may end up between 300 and 1000. Less means that
        // it jumped up, more that text went by unseen.
        QVERIFY2(
            after >= before && after - before <= height,
            qPrintable(
                QStringLiteral("message %1 went from %2 to %3").arg(id).arg(before).arg(after)));
    }
    QVERIFY(history_->minLoadedId() <= target);
    shot(QStringLiteral("3-wheeled-up"));
    // The jump button brings the list back to the newest message.
    crv::gui::IconButton* toBottom = view_->toBottomButton()->button();
    QTRY_VERIFY_WITH_TIMEOUT(toBottom->isVisible(), kWait);
    QTest::mouseClick(toBottom, Qt::LeftButton, {}, toBottom->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(
        bar()->value() == bar()->maximum() && view_->content()->isMessageVisible(kMessages), kWait);
}

void TestChatSession::sendHello()
{
    QVERIFY(history_);
    crv::gui::MessageInput* input = view_->messageInput();
    input->textField()->setFocus();
    QTest::keyClicks(input->textField(), QStringLiteral("hello"));
    QTest::keyClick(input->textField(), Qt::Key_Return);
    QVERIFY(server->waitFor(QStringLiteral("[organization 3] TLPSendMessage")));
    // The echo gives the pending item the server's id; it stays one item.
    QTRY_VERIFY_WITH_TIMEOUT(history_->lastMessage() && !history_->lastMessage()->isPending() &&
                                 history_->lastMessage()->id() == kMessages + 1,
                             kWait);
    QCOMPARE(history_->lastMessage()->text(), QStringLiteral("hello"));
    QVERIFY(message(history_, kMessages + 1));
    QVERIFY(input->textField()->isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(view_->content()->isMessageVisible(kMessages + 1), kWait);
    shot(QStringLiteral("4-hello"));
}

void TestChatSession::sendFile()
{
    QVERIFY(history_);
    // Deleted with its file when the step ends. The step waits for the server's answer before it
    // returns, as the upload needs the file until then.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40000, 'n'));
    }
    // The dialog the attach button opens: the path in its name field, then
    // Open. (Typed, the path's completer pop-up may take the Return.)
    bool chosen = false;
    bool named = false;
    // The click below may return only when the dialog has closed, so the dialog is served from a
    // timer, whose ticks also arrive while a modal dialog runs its own event loop.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible() || chosen)
                continue;
            // Set before the picture is taken, so that a tick arriving meanwhile does not serve
            // the dialog a second time.
            chosen = true;
            guitest::saveScreenshot(dialog, QStringLiteral("chatsession-5-file-dialog"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                // Closed even without its name field, or a modal dialog would hold up the step for
                // good; `named` then fails the step.
                dialog->reject();
                continue;
            }
            named = true;
            name->setText(path);
            // QFileDialog declares accept() as protected. Through the base class it can be called
            // and, being virtual, still runs the file dialog's version, which takes the path from
            // the name field.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    chooser.start(50);
    crv::gui::IconButton* attach = view_->messageInput()->attachButton();
    QTest::mouseClick(attach, Qt::LeftButton, {}, attach->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(chosen, kWait);
    chooser.stop();
    QVERIFY(named);
    QVERIFY(server->waitFor(QStringLiteral("pushed message %1").arg(kAnswer)));
    bool counted = false;
    QVERIFY(server->value(QStringLiteral("stored parts")).toInt(&counted) > 0 && counted);
    // At least 10002 rather than equal, because the answer 20001 may already be the last message.
    QTRY_VERIFY_WITH_TIMEOUT(
        history_->lastMessage() && history_->lastMessage()->id() >= kMessages + 2, kWait);
    // The echo files the document: its item shows the file.
    QTRY_VERIFY_WITH_TIMEOUT(
        message(history_, kMessages + 2) && message(history_, kMessages + 2)->hasMedia(), kWait);
    shot(QStringLiteral("5-file"));
}

void TestChatSession::holdRecord()
{
    QVERIFY(history_);
    crv::gui::MessageInput* input = view_->messageInput();
    QWidget* record = input->recordButton();
    QTRY_VERIFY_WITH_TIMEOUT(record->isVisible(), kWait);
    const QString send = QStringLiteral("[organization 3] TLPSendMessage");
    // "hello" and the file have already put this line into the output, so `waitFor` would return
    // at once. The recording is sent when the count has grown by one.
    const int sends = server->count(send);
    auto* recorder = crv::mmedia::AudioRecorder::instance();
    // Press and release are separate calls, so the button stays held while the waits between them
    // run the event loop and the recorder collects sound.
    QTest::mousePress(record, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(recorder->isRecording(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(recorder->recordingDurationMs() >= 1500, kWait);
    shot(QStringLiteral("6-recording"));
    // Released over the button: the recording is sent.
    QCursor::setPos(record->mapToGlobal(record->rect().center()));
    QTest::mouseRelease(record, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(server->count(send) == sends + 1, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(input->textField()->isVisible(), kWait);
    // The third message sent in the session, after "hello" and the file.
    QTRY_VERIFY_WITH_TIMEOUT(message(history_, kMessages + 3) &&
                                 !message(history_, kMessages + 3)->isPending() &&
                                 message(history_, kMessages + 3)->hasMedia(),
                             kWait);
    shot(QStringLiteral("6-voice"));
}

void TestChatSession::pushedMessageIsRead()
{
    QVERIFY(history_);
    // The window active again after the file dialog. The window manager may
    // keep the focus from a window that asks for it without a real click (the
    // test's input is synthetic), so after a few requests the window is made
    // active as a click on it would.
    int asked = 0;
    QVERIFY(QTest::qWaitFor(
        [this, &asked] {
            // What is shown gets marked as read while the window is in the foreground, so the
            // checks below depend on this.
            if (crv::AppServices::instance()->isInForeground())
                return true;
            mainWindow()->raise();
            mainWindow()->activateWindow();
            // From the 21st attempt on, Qt itself is told that the window is active, whatever the
            // window manager decided.
            if (++asked > 20)
                QApplication::setActiveWindow(mainWindow());
            return false;
        },
        kWait));
    QTRY_VERIFY_WITH_TIMEOUT(
        message(history_, kAnswer) && view_->content()->isMessageVisible(kAnswer), kWait);
    QCOMPARE(message(history_, kAnswer)->text(), QStringLiteral("Got your file, thanks!"));
    QTRY_COMPARE_WITH_TIMEOUT(history_->localReadMark(), kAnswer, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(history_->unreadCount(), 0, kWait);
    QVERIFY(server->waitFor(QStringLiteral("[organization 3] TLPReadHistory")));
    shot(QStringLiteral("7-pushed-read"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: windows need the display until `app` is gone. `home`
    // outlives `app` in the same way, as the program's folders lie in it.
    testsupport::WindowManagerScope display;
    if (!display.isReady()) {
        qCritical("FAIL: X server fixture: %s", qPrintable(display.error()));
        return 1;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // The sound server goes first: OpenAL Soft finds it at its first call.
    testsupport::PulseRig pulse;
    // The monitor of the tone source becomes the default source, so the program records a 440 Hz
    // tone without choosing a device.
    if (!pulse.start() || !pulse.addToneMicrophone("mic", "Test Microphone", 440, 0.5) ||
        !pulse.pactl({"set-default-source", "mic.monitor"})) {
        qCritical("FAIL: sound server fixture: %s", qPrintable(pulse.error()));
        return 1;
    }
    // The first stream on a new server's monitor takes a while to deliver;
    // the recording starts on a warm one.
    const std::unique_ptr<testsupport::MonitorRecording> warm =
        pulse.recordMonitor("mic", 48000, 1);
    // 4800 frames at 48000 Hz are 100 ms of sound, awaited for up to 10 seconds. `warm` lives to
    // the end of main, so the monitor is still in use when the recording step comes.
    if (!warm->started() || !warm->waitForFrames(4800, 10000)) {
        qCritical("FAIL: sound server fixture: the tone does not arrive");
        return 1;
    }
    crv::system::setApplicationDelegate();
    // The program gets only its name; the command line goes to qExec. Both variables stand before
    // `app` because QApplication refers to them for its whole life.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    crv::RVApp app(appArgc, appArgv);
    Server running;
    server = &running;
    QString reason;
    // Stays 1 unless the tests ran; qExec then returns the number of failed ones, 0 for success.
    int code = 1;
    // The server comes first, since its address and key have to be in the deployment before the
    // program's init() runs.
    if (!startServer(&reason)) {
        qCritical("FAIL: test server fixture: %s", qPrintable(reason));
    } else if (!app.init() || !app.appManager()->init()) {
        qCritical("FAIL: the program did not start");
    } else {
        TestChatSession test;
        code = QTest::qExec(&test, argc, argv);
        crv::base::RVAppManager::cleanup();
    }
    // The program is shut down while its server still runs, so it does not lose its connection on
    // the way out. A failed start comes through here as well.
    app.shutdown();
    stopServer();
    server = nullptr;
    return code;
}

#include "tst_chatsession.moc"
