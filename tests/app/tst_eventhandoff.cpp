// Handing a meeting to the desktop on real files: the calendar file, opening
// it, saving it where the user chooses, the mail draft and the web calendar
// link, with recorders for the desktop's URL handlers.
#include "app/core/applog.h"
#include "app/eventhandoff.h"
#include "app/platform/calendarhandoff.h"
#include "config/deployment.h"
#include "config/globalconfig.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

using namespace crv;

namespace {

// The event has no line break at its end, while kCalendar has one after END:VEVENT, so an exact
// match also shows that the writer adds it before closing the calendar.
const QString kEvent = QStringLiteral("BEGIN:VEVENT\r\nSUMMARY:Weekly\r\nEND:VEVENT");
const QByteArray kCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Weekly\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// Stands in for the desktop: QDesktopServices looks up the handler's slot by name at run time, so
// open() has to stay a slot that takes a QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A file that can't be opened reads as empty, which never equals kCalendar, so a missing file
// fails the comparison without a check of its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestEventHandoff : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest calls this before each test function and again before each data row, so a row can
    // expect exactly one recorded URL.
    void init();
    void cleanupTestCase();

    void calendarFrame();
    void openIcsEventMakesFolder();
    void temporaryFileCannotBeOpened();
    void exportToChosenFile();
    void shareByMailWritesFile();
    void mailDraft_data();
    void mailDraft();
    void webCalendar_data();
    void webCalendar();
    void webCalendarNotConfigured();
    void webCalendarUnderArabicInterface();

private:
    // Runs `action` on the next modal file dialog.
    void onDialog(const std::function<void(QFileDialog*)>& action);
    // A subfolder of root_, so tests can delete it whole to start from a missing storage folder
    // while root_ itself stays.
    QString storageRoot() const { return root_.path() + QStringLiteral("/storage"); }

    QTemporaryDir root_;
    // Registered by address as the URL handler, so it must outlive the registration;
    // cleanupTestCase() ends that before the object goes.
    UrlRecorder recorder_;
    QString logFile_;
};

void TestEventHandoff::initTestCase()
{
    QVERIFY(root_.isValid());
    config::setStorageRootPath(storageRoot());
    // The log lies beside the storage folder, not in it, so the tests that remove storageRoot()
    // don't take the log away.
    logFile_ = root_.filePath(QStringLiteral("log.txt"));
    QVERIFY(AppLog::instance()->init(LogNormal, logFile_));
    // From here on QDesktopServices::openUrl() calls the recorder for these schemes and starts no
    // desktop program. The string "open" must match the slot's name.
    for (const char* scheme : {"file", "mailto", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "open");
}

void TestEventHandoff::init()
{
    recorder_.opened.clear();
}

void TestEventHandoff::cleanupTestCase()
{
    for (const char* scheme : {"file", "mailto", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Call this before the code that shows the dialog. That code blocks in the dialog's own event
// loop, and the timer fires inside that loop. `action` is captured by copy because the caller's
// temporary is gone once this function returns.
void TestEventHandoff::onDialog(const std::function<void(QFileDialog*)>& action)
{
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [timer, action]() {
        // With no modal widget, or one of another type, the cast gives null and the timer tries
        // again 20 ms later.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, so an action that processes events can't be started a
        // second time. Deletion is deferred because this lambda is still running from the timer's
        // own signal.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void TestEventHandoff::calendarFrame()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(system::writeIcsCalendar(kEvent, &buffer));
    QCOMPARE(buffer.data(), kCalendar);
    // Each of the six lines ends in a line feed, so split() gives seven pieces, the last one
    // empty: 7 - 1 = 6.
    QCOMPARE(buffer.data().split('\n').size() - 1, 6);

    // A buffer that was never opened can't be written to, and this has to come back as false, as
    // does a null device.
    QBuffer closed;
    QVERIFY(!system::writeIcsCalendar(kEvent, &closed));
    QVERIFY(!system::writeIcsCalendar(kEvent, nullptr));
}

void TestEventHandoff::openIcsEventMakesFolder()
{
    // Without the storage folder, the call has to create both it and its tmp subfolder before it
    // can write.
    QDir(storageRoot()).removeRecursively();
    QVERIFY(system::openIcsEvent(kEvent));
    const QString path = storageRoot() + QStringLiteral("/tmp/event.ics");
    QCOMPARE(readAll(path), kCalendar);
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl::fromLocalFile(path)});

    // Overwritten the next time.
    QVERIFY(system::openIcsEvent(QStringLiteral("BEGIN:VEVENT\r\nEND:VEVENT")));
    // The second event is shorter than the first, so leftovers would show up here if the old file
    // were not truncated.
    QCOMPARE(readAll(path), QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                                       "END:VEVENT\r\nEND:VCALENDAR\r\n"));
}

void TestEventHandoff::temporaryFileCannotBeOpened()
{
    const QString path = storageRoot() + QStringLiteral("/tmp/event.ics");
    QDir(storageRoot()).removeRecursively();
    QVERIFY(QDir().mkpath(path));  // a folder where the file should be
    QVERIFY(!system::openIcsEvent(kEvent));
    QVERIFY(
        !system::shareIcsEventByMail(QString(), QStringLiteral("s"), QStringLiteral("b"), kEvent));
    QVERIFY(recorder_.opened.isEmpty());
    const QByteArray log = AppLog::instance()->logContent();
    // The refusal must also reach the log with the full path; on failure the whole log is printed.
    QVERIFY2(log.contains("ERROR failed to open temp ics file " + path.toUtf8()), log.constData());
    // Clears the folder that blocks the file name, so event.ics can be written again.
    QDir(path).removeRecursively();
}

void TestEventHandoff::exportToChosenFile()
{
    const QString folder = root_.filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(folder));
    QString proposed;
    QStringList filters;
    bool returned = false;
    // Capturing locals by reference works because exportIcsEvent() returns only after the dialog
    // has closed, while they are still alive.
    onDialog([&](QFileDialog* dialog) {
        // The call has not come back yet: the dialog is modal.
        QVERIFY(!returned);
        // This is the object name inside Qt's own widget dialog, which is why main() turns native
        // dialogs off. The proposed name is read before it is replaced below.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        proposed = edit ? edit->text() : QString();
        filters = dialog->nameFilters();
        dialog->setDirectory(folder);
        if (edit)
            edit->setText(QStringLiteral("weekly.ics"));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own handling still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(system::exportIcsEvent(QString(), kEvent));
    returned = true;
    // An empty name argument makes the dialog propose "event".
    QCOMPARE(proposed, QStringLiteral("event"));
    QCOMPARE(filters, QStringList{QStringLiteral("ICS files (*.ics)")});
    QCOMPARE(readAll(folder + QStringLiteral("/weekly.ics")), kCalendar);
    // After saving, the folder is opened, not the file.
    QCOMPARE(recorder_.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

    // Cancelled: true all the same, nothing written or opened.
    recorder_.opened.clear();
    onDialog([](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(system::exportIcsEvent(QStringLiteral("Meeting-Weekly"), kEvent));
    QVERIFY(recorder_.opened.isEmpty());
}

void TestEventHandoff::shareByMailWritesFile()
{
    QDir(storageRoot()).removeRecursively();
    // False is expected here although the file is written, so the file's content and the empty
    // recorder carry the real checks.
    QVERIFY(!system::shareIcsEventByMail(QString(), QStringLiteral("Meeting invitation (Weekly)"),
                                         QStringLiteral("Invitation to a scheduled meeting"),
                                         kEvent));
    QCOMPARE(readAll(storageRoot() + QStringLiteral("/tmp/event.ics")), kCalendar);
    QVERIFY(recorder_.opened.isEmpty());
}

void TestEventHandoff::mailDraft_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("decodedBody");

    // With all fields empty, not even a "?" follows the scheme.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "mailto:"
                           << "";
    // Blanks must become %20, not "+", and the empty subject is left out altogether.
    QTest::newRow("body only") << ""
                               << ""
                               << "Join us"
                               << "mailto:?body=Join%20us"
                               << "Join us";
    QTest::newRow("recipient and subject")
        << "ann@example.com"
        << "Meeting invitation (Weekly)"
        << ""
        << "mailto:ann@example.com?subject=Meeting%20invitation%20%28Weekly%29"
        << "";
    // "&", "=" and "#" would end a field or start a new one if left bare. Escaped as %26, %3D and
    // %23, they keep the "cc" and "bcc" texts inside the subject and body.
    QTest::newRow("fields in the text stay text")
        << ""
        << "a&cc=x@y.z"
        << "b#c&bcc=q@r.s\nnext"
        << "mailto:?subject=a%26cc%3Dx%40y.z&body=b%23c%26bcc%3Dq%40r.s%0Anext"
        << "b#c&bcc=q@r.s\nnext";
}

void TestEventHandoff::mailDraft()
{
    QFETCH(QString, recipient);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, link);
    QFETCH(QString, decodedBody);
    QVERIFY(system::openMailDraft(recipient, subject, body));
    QCOMPARE(recorder_.opened.size(), 1);
    const QUrl opened = recorder_.opened.first();
    // Compared in encoded form, since a decoded one would hide which characters were escaped.
    QCOMPARE(opened.toString(QUrl::FullyEncoded), link);
    const QUrlQuery query(opened);
    QVERIFY(!query.hasQueryItem(QStringLiteral("cc")));
    QVERIFY(!query.hasQueryItem(QStringLiteral("bcc")));
    // A missing body item reads as an empty string, which fits the rows without a body.
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), decodedBody);
}

void TestEventHandoff::webCalendar_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("minutes");  // end after start
    QTest::addColumn<bool>("opened");
    QTest::newRow("with details") << "Weekly"
                                  << "Agenda & notes" << 60 << true;
    QTest::newRow("no details") << "Weekly"
                                << "" << 60 << true;
    QTest::newRow("end equals start") << "Weekly"
                                      << "" << 0 << true;
    // The end lies one minute before the start, 11:29 against 11:30, and the call must refuse;
    // equal times, as in the row above, are accepted.
    QTest::newRow("end before start") << "Weekly"
                                      << "x" << -1 << false;
    QTest::newRow("signs in the texts")
        << "C++ Q&A #2 = 50%"
        << "https://links.localhost/3/joinmeeting/a+b?x=1&y=2\nnext" << 60 << true;
}

void TestEventHandoff::webCalendar()
{
    QFETCH(QString, title);
    QFETCH(QString, details);
    QFETCH(int, minutes);
    QFETCH(bool, opened);
    config::deployment().webCalendarUrl = QStringLiteral("https://127.0.0.1:8443");
    // 11:30 at UTC+2 is 09:30 UTC.
    const QDateTime start(QDate(2024, 5, 1), QTime(11, 30), QTimeZone(2 * 3600));
    const QDateTime end = start.addSecs(minutes * 60);
    QCOMPARE(system::openWebCalendarEvent(title, details, start, end), opened);
    if (!opened) {
        QVERIFY(recorder_.opened.isEmpty());
        return;
    }
    QCOMPARE(recorder_.opened.size(), 1);
    const QUrl url = recorder_.opened.first();
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(url.path(), QStringLiteral("/calendar/render"));
    const QUrlQuery query(url);
    QStringList keys;
    // Collected in the order they appear in the URL, so the comparison covers order as well as
    // presence. Empty details must leave the key out, not give it an empty value.
    for (const auto& item : query.queryItems())
        keys << item.first;
    const QStringList expected = details.isEmpty()
                                     ? QStringList{"action", "text", "dates"}
                                     : QStringList{"action", "text", "details", "dates"};
    QCOMPARE(keys, expected);
    QCOMPARE(query.queryItemValue(QStringLiteral("action")), QStringLiteral("TEMPLATE"));
    QCOMPARE(query.queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), title);
    // The web page reads a bare "+" as a blank.
    QVERIFY2(!url.query(QUrl::FullyEncoded).contains(QLatin1Char('+')),
             qPrintable(url.query(QUrl::FullyEncoded)));
    QCOMPARE(query.queryItemValue(QStringLiteral("details"), QUrl::FullyDecoded), details);
    // The refused row has returned by now, so minutes is 60 or 0. Start 11:30 at UTC+2 gives
    // 093000Z, and 60 minutes more gives 103000Z; with 0 both stamps are the same.
    QCOMPARE(query.queryItemValue(QStringLiteral("dates"), QUrl::FullyDecoded),
             minutes ? QStringLiteral("20240501T093000Z/20240501T103000Z")
                     : QStringLiteral("20240501T093000Z/20240501T093000Z"));
}

void TestEventHandoff::webCalendarNotConfigured()
{
    config::deployment().webCalendarUrl.clear();
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // Equal start and end are accepted when an address is set, so the refusal here comes from the
    // empty address.
    QVERIFY(!system::openWebCalendarEvent(QStringLiteral("Weekly"), QString(), start, start));
    QVERIFY(recorder_.opened.isEmpty());
}

void TestEventHandoff::webCalendarUnderArabicInterface()
{
    // Set again because webCalendarNotConfigured() clears this shared setting.
    config::deployment().webCalendarUrl = QStringLiteral("https://127.0.0.1:8443");
    // The default locale that start-up makes of the Arabic interface language.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::UnitedStates));
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 30), QTimeZone::utc());
    const bool opened = system::openWebCalendarEvent(QStringLiteral("Weekly"), QString(), start,
                                                     start.addSecs(3600));
    // Restored before the checks: a failed QVERIFY returns at once and would leave the Arabic
    // default to whatever runs next.
    QLocale::setDefault(before);
    QVERIFY(opened);
    QCOMPARE(recorder_.opened.size(), 1);
    const QUrlQuery query(recorder_.opened.first());
    // The stamps must keep ASCII digits and this fixed form whatever the default locale is.
    QCOMPARE(query.queryItemValue(QStringLiteral("dates"), QUrl::FullyDecoded),
             QStringLiteral("20240501T093000Z/20240501T103000Z"));
}

int main(int argc, char** argv)
{
    // Declared before the application and the test, so it is destroyed after them. The variables
    // are set before QApplication exists, so that start-up already sees the temporary home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    // The widget dialog, not the desktop's, so that the test can drive it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    TestEventHandoff test;
    const int result = QTest::qExec(&test, argc, argv);
    // Done while `test` still exists, because its root_ holds the log file and is deleted along
    // with it.
    AppLog::deleteInstance();
    // qExec() gives 0 only when no test failed, so the result serves as the exit code.
    return result;
}

#include "tst_eventhandoff.moc"
