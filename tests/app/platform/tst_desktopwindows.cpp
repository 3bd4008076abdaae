// Window levels, native window ids and activation under a real window
// manager, and revealing a file: through a recording file manager on a
// private session bus, else by opening its folder.
#include "app/platform/system.h"
#include "tests/gui/support/guitest.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QWindow>

using namespace crv;

namespace {

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// A connection of its own, apart from sessionBus(): the recorder then sits on the bus like another
// program.
const QString kServiceConnection = QStringLiteral("recording-file-manager");

// Filled in main() before the tests run. It stays empty when the bus gives no address;
// initTestCase then fails and the other tests do not run.
QString busAddress;

// org.freedesktop.FileManager1 as a recorder.
class FileManagerRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

// Stands in for the system's handler of file addresses while a test has it set, so that no real
// program opens a folder.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The window's _NET_WM_STATE as the window manager keeps it.
QString netWmState(QWidget* widget)
{
    // xprop reads the property from the X server, so the result is what the window manager has
    // set, not the flags Qt holds.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(system::windowNumber(widget)),
                 QStringLiteral("_NET_WM_STATE")});
    if (!xprop.waitForFinished(5000))
        return QString();
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

}  // namespace

class TestDesktopWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowNumber();
    void overlayLevelKeepsWindowShown_data();
    void overlayLevelKeepsWindowShown();
    void activateMainWindow();
    void revealThroughFileManager();
    void revealByOpeningFolder();

private:
    QTemporaryDir folder_;
};

void TestDesktopWindows::initTestCase()
{
    QVERIFY2(!busAddress.isEmpty(), "no private session bus");
    QVERIFY(folder_.isValid());
}

void TestDesktopWindows::windowNumber()
{
    QCOMPARE(system::windowNumber(nullptr), quint64(0));
    QWidget window;
    QWidget* child = new QWidget(&window);
    QVERIFY(guitest::showAndExpose(&window));
    QVERIFY(system::windowNumber(&window) != 0);
    // The child has no native window of its own, so it answers with the number of the top-level
    // window around it.
    QCOMPARE(system::windowNumber(child), quint64(window.winId()));
    QCOMPARE(system::windowNumber(&window), quint64(window.windowHandle()->winId()));
}

void TestDesktopWindows::overlayLevelKeepsWindowShown_data()
{
    QTest::addColumn<bool>("keepStyle");
    QTest::newRow("keep style") << true;
    QTest::newRow("tool window") << false;
}

void TestDesktopWindows::overlayLevelKeepsWindowShown()
{
    QFETCH(bool, keepStyle);
    QWidget window;
    window.resize(200, 120);
    QVERIFY(guitest::showAndExpose(&window));
    // A plain window is not above the others, so the state seen later comes from
    // makeOverlayWindow.
    QVERIFY(!netWmState(&window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    system::makeOverlayWindow(&window, keepStyle);
    QVERIFY(window.isVisible());
    QVERIFY(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // The widget's flags are used again when its native window is remade, so the hint has to be
    // here as well as on the QWindow.
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt::Tool is a window type made of several bits, so the type is masked out and compared
    // whole: Tool without keepStyle, another type with it.
    QCOMPARE((window.windowHandle()->flags() & Qt::WindowType_Mask) == Qt::Tool, !keepStyle);
    // The window manager works in its own time, so its property is polled, whereas Qt's flags
    // above are compared at once.
    QTRY_VERIFY(netWmState(&window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    guitest::saveScreenshot(
        &window, keepStyle ? QStringLiteral("overlay-keep-style") : QStringLiteral("overlay-tool"));

    system::setModalPanelLevel(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    QTRY_VERIFY(!netWmState(&window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));

    // A window not made yet takes the flags when it is shown.
    QWidget later;
    system::makeOverlayWindow(&later, true);
    QVERIFY(!later.isVisible());
    QVERIFY(guitest::showAndExpose(&later));
    QTRY_VERIFY(netWmState(&later).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
}

void TestDesktopWindows::activateMainWindow()
{
    QWidget main;
    main.resize(300, 200);
    QWidget other;
    other.resize(300, 200);
    QVERIFY(guitest::showAndExpose(&main));
    QVERIFY(guitest::showAndExpose(&other));
    // Makes sure that main is not the active window; otherwise the check below could pass without
    // any work being done.
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    system::activateMainWindow(&main);
    QTRY_COMPARE(QApplication::activeWindow(), &main);
    system::activateMainWindow(nullptr);
}

void TestDesktopWindows::revealThroughFileManager()
{
    FileManagerRecorder recorder;
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, kServiceConnection);
    QVERIFY(bus.isConnected());
    // The object is registered before the service name: once the name is visible a call can come
    // in, and it needs the object.
    QVERIFY(bus.registerObject(kFileManagerPath, &recorder, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(kFileManager));
    QTRY_VERIFY(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(kFileManager).value());

    UrlRecorder opener;
    // A fallback that opens the folder would land in opener; its empty list below shows that the
    // file manager alone was used.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    const QString path = folder_.filePath(QStringLiteral("report 1.pdf"));
    QVERIFY(system::showInFolder(path));
    QTRY_COMPARE(recorder.shown.size(), 1);
    // The file name has a blank, and the address is expected as toString() writes it, with the
    // blank not turned into %20.
    QCOMPARE(recorder.shown.first(), QStringList{QUrl::fromLocalFile(path).toString()});
    QVERIFY(opener.opened.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    bus.unregisterService(kFileManager);
    bus.unregisterObject(kFileManagerPath);
    QDBusConnection::disconnectFromBus(kServiceConnection);
    // The next test needs a bus without a file manager, so the name has to be gone before this one
    // ends.
    QTRY_VERIFY(
        !QDBusConnection::sessionBus().interface()->isServiceRegistered(kFileManager).value());
}

void TestDesktopWindows::revealByOpeningFolder()
{
    UrlRecorder opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    const QString path = folder_.filePath(QStringLiteral("notes.txt"));
    QVERIFY(system::showInFolder(path));
    // The folder is opened, not the file, and at once: the list is compared without waiting.
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder_.path())});
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

int main(int argc, char** argv)
{
    guitest::WindowManagerScope windowManager;
    if (!windowManager.isReady()) {
        qCritical("FAIL: window manager fixture: %s", qPrintable(windowManager.error()));
        return 1;
    }
    QProcess bus;
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
    bus.start();
    // The daemon prints its address as one line; trimmed() takes off the line end, which would
    // otherwise become part of the address.
    if (bus.waitForStarted(5000) && bus.waitForReadyRead(5000))
        busAddress = QString::fromLocal8Bit(bus.readLine()).trimmed();
    // Qt reads this variable when the session bus is first used, so it is set before the
    // application exists.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
    int result = 0;
    {
        // The inner block ends the application before the bus is stopped, so it does not lose its
        // connection while it runs.
        QApplication app(argc, argv);
        TestDesktopWindows test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.terminate();
    bus.waitForFinished(3000);
    return result;
}

#include "tst_desktopwindows.moc"
