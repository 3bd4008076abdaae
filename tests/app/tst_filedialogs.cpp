/*
 * Drives the program's open and save dialogs and its web-site launch inside a temporary home
 * folder, then checks what each dialog showed, what the callback received and which folder was
 * remembered. A test first arms onDialog(), then makes the crv::system call; a timer finds the
 * dialog, records it in seen_ and runs the test's action, which closes it. Results are read after
 * that call returns. main() has to build the sandbox and the environment before the tests run,
 * since the paths and the xdg-open recorder depend on both.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include "app/core/applog.h"
#include "app/filedialogs.h"
#include "app/platform/system.h"
#include "config/deployment.h"
#include "config/globalconfig.h"

namespace {

// Points at the QTemporaryDir in main(), which has to set it before home() or recorderLog() is
// called.
QTemporaryDir* sandbox = nullptr;

QString home()
{
    return sandbox->path() + QStringLiteral("/home");
}
QString recorderLog()
{
    return sandbox->path() + QStringLiteral("/xdg-open.log");
}

// Makes missing parent folders, then writes one byte over whatever the file held. Tests wrap the
// result in QVERIFY, so they stop at once when their files cannot be made.
bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

class UrlCatcher : public QObject {
    Q_OBJECT

public slots:
    // QDesktopServices finds this by the string "open" passed in openWebSite(), so it must stay a
    // slot of that name taking a QUrl; a rename would still compile and fail at run time.
    void open(const QUrl& url) { urls.append(url.toString()); }

public:
    QStringList urls;
};

// What the dialog showed when it opened.
struct Seen {
    QString title;
    QString folder;
    // Text of the file name field; empty when the dialog has no such field.
    QString fileName;
    QStringList filters;
};

}  // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();

    void openDialogsRememberFolder();
    void allFilesShowsNamesWithoutExtension();
    void cancelledOrNoCallback();
    void missingFolderFallsBackToHome();
    void saveDialogUsesDownloadFolder();
    void saveNameWithQuotes();
    void downloadFolderFallback();
    void openWebSite();

private:
    // Runs `action` on the next file dialog that opens, after noting what it
    // shows; a screenshot is saved under `shot` when given.
    void onDialog(const std::function<void(QFileDialog*)>& action, const QString& shot = QString());
    static void choose(QFileDialog* dialog, const QString& folder, const QStringList& names);

    std::optional<Seen> seen_;
};

// QTest runs this before each test. With both remembered folders cleared, a test's first dialog
// starts from the defaults, whatever the previous test chose.
void TestFileDialogs::init()
{
    seen_.reset();
    crv::config::setLastOpenFolder(QString());
    crv::config::setLastSaveFolder(QString());
}

// Has to be called before the dialog is opened: the timer then fires inside the dialog's own event
// loop. The action may capture a test's locals by reference, because it runs before the opening
// call returns. If no dialog appears, seen_ stays empty and the test's QVERIFY(seen_) fails.
void TestFileDialogs::onDialog(const std::function<void(QFileDialog*)>& action, const QString& shot)
{
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this, timer, action, shot]() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Not shown yet, or the modal window is of another kind: look again at the next tick, 20
        // ms later.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer stops before the action, which may run an event loop of its own, as the
        // qWaitFor() in allFilesShowsNamesWithoutExtension() does; a live timer would start the
        // action again. deleteLater() keeps the timer and this lambda alive until the slot has
        // returned.
        timer->stop();
        timer->deleteLater();
        // The object name Qt gives this field in its own widget dialog; a native dialog has no
        // such child.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Recorded before the action can change the folder or close the dialog.
        seen_ = Seen{dialog->windowTitle(), dialog->directory().absolutePath(),
                     edit ? edit->text() : QString(), dialog->nameFilters()};
        if (!shot.isEmpty()) {
            // The environment variable wins; the compiled-in folder serves when it is unset.
            const QString dir = qEnvironmentVariable(
                "BRIVOLA_TEST_ARTIFACTS", QStringLiteral(BRIVOLA_TEST_ARTIFACTS_DEFAULT));
            QDir().mkpath(dir);
            dialog->grab().save(dir + QLatin1Char('/') + shot + QStringLiteral(".png"));
        }
        action(dialog);
    });
    timer->start();
}

void TestFileDialogs::choose(QFileDialog* dialog, const QString& folder, const QStringList& names)
{
    // The folder goes first, because the typed names are relative to it.
    dialog->setDirectory(folder);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (names.size() == 1) {
        edit->setText(names.first());
    } else {
        // Several names become one text with each name in quotes: a.txt and b.txt give "a.txt"
        // "b.txt", which Qt splits back into two files.
        QStringList quoted;
        for (const QString& name : names)
            quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
        edit->setText(quoted.join(QLatin1Char(' ')));
    }
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through the base
}

void TestFileDialogs::openDialogsRememberFolder()
{
    const QString first = sandbox->path() + "/pictures";
    const QString second = sandbox->path() + "/documents";
    QVERIFY(touch(first + "/one.png"));
    QVERIFY(touch(second + "/a.txt") && touch(second + "/b.txt"));

    QString picked;
    onDialog([&](QFileDialog* d) { choose(d, first, {"one.png"}); }, "filedialogs_select_file");
    crv::system::selectFile("Images (*.png)", [&](const QString& path) { picked = path; });
    // Shows that a dialog opened at all. QVERIFY leaves the test on failure, so the lines below
    // can read seen_.
    QVERIFY(seen_);
    QCOMPARE(seen_->title, QStringLiteral("Select file"));
    QCOMPARE(seen_->folder, home());
    QCOMPARE(seen_->filters, QStringList{"Images (*.png)"});
    QCOMPARE(picked, first + "/one.png");
    QCOMPARE(crv::config::lastOpenFolder(), first);

    QStringList files;
    // Without the reset, the first dialog's record would satisfy the check even if the second one
    // did not open.
    seen_.reset();
    onDialog(
        [&](QFileDialog* d) {
            choose(d, second, {"a.txt", "b.txt"});
        },
        "filedialogs_select_files");
    crv::system::selectFiles("Text (*.txt)", [&](const QStringList& list) { files = list; });
    QVERIFY(seen_);
    QCOMPARE(seen_->title, QStringLiteral("Select files"));
    QCOMPARE(seen_->folder, first);
    // The order in which the dialog returns the files is not part of the check.
    files.sort();
    QCOMPARE(files, (QStringList{second + "/a.txt", second + "/b.txt"}));
    QCOMPARE(crv::config::lastOpenFolder(), second);

    seen_.reset();
    onDialog([&](QFileDialog* d) { d->reject(); });
    // The last argument replaces the default title, and the dialog starts in the folder of the
    // previous choice.
    crv::system::selectFiles(
        "", [&](const QStringList&) {}, "Attach documents");
    QVERIFY(seen_);
    QCOMPARE(seen_->title, QStringLiteral("Attach documents"));
    QCOMPARE(seen_->folder, second);
}

void TestFileDialogs::allFilesShowsNamesWithoutExtension()
{
    // A literal *.* asks for a dot in the name, which README and Makefile lack. The test expects
    // the filter to reach the dialog as *, with these names both listed and selectable.
    const QString folder = sandbox->path() + "/project";
    QVERIFY(touch(folder + "/README") && touch(folder + "/Makefile") && touch(folder + "/a.txt"));

    QStringList files;
    QStringList listed;
    onDialog([&](QFileDialog* d) {
        d->setDirectory(folder);
        // The listing fills in from a worker thread.
        auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // Dereferences view, so each use below comes after a check of view.
        const auto rows = [view]() { return view->model()->rowCount(view->rootIndex()); };
        // Waits up to 5 seconds for three entries. The result is dropped, because a short listing
        // fails the comparison of `listed` later.
        if (view)
            (void)QTest::qWaitFor([&]() { return rows() >= 3; }, 5000);
        for (int row = 0; view && row < rows(); ++row)
            listed.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        choose(d, folder, {"a.txt", "README", "Makefile"});
    });
    crv::system::selectFiles("All files (*.*);;Photos (*.jpg *.jpeg *.png *.bmp)",
                             [&](const QStringList& list) { files = list; });
    QVERIFY(seen_);
    QCOMPARE(seen_->filters, (QStringList{"All files (*)", "Photos (*.jpg *.jpeg *.png *.bmp)"}));
    listed.sort();
    // Sorted by character code, so capitals come before lower case.
    QCOMPARE(listed, (QStringList{"Makefile", "README", "a.txt"}));
    files.sort();
    QCOMPARE(files, (QStringList{folder + "/Makefile", folder + "/README", folder + "/a.txt"}));

    QString picked;
    seen_.reset();
    onDialog([&](QFileDialog* d) { choose(d, folder, {"README"}); });
    crv::system::selectFile("All files (*.*)", [&](const QString& path) { picked = path; });
    QVERIFY(seen_);
    QCOMPARE(seen_->filters, QStringList{"All files (*)"});
    QCOMPARE(picked, folder + "/README");

    QString chosen;
    seen_.reset();
    onDialog([&](QFileDialog* d) { choose(d, folder, {"NOTES"}); });
    // Text (*.txt) is the first filter, yet the path is expected back as NOTES, with no suffix
    // added.
    crv::system::selectSaveFileName("NOTES", "Text (*.txt);;All files (*.*)",
                                    [&](const QString& path) { chosen = path; });
    QVERIFY(seen_);
    QCOMPARE(seen_->filters, (QStringList{"Text (*.txt)", "All files (*)"}));
    QCOMPARE(chosen, folder + "/NOTES");
}

void TestFileDialogs::cancelledOrNoCallback()
{
    const QString folder = sandbox->path() + "/other";
    QVERIFY(touch(folder + "/c.txt"));
    // A known value that differs from `folder`, so a wrongly stored folder would show.
    crv::config::setLastOpenFolder(home());

    bool called = false;
    onDialog([&](QFileDialog* d) {
        d->setDirectory(folder);
        d->reject();
    });
    crv::system::selectFile("", [&](const QString&) { called = true; });
    QVERIFY(seen_);
    QVERIFY(!called);
    QCOMPARE(crv::config::lastOpenFolder(), home());

    seen_.reset();
    onDialog([&](QFileDialog* d) { choose(d, folder, {"c.txt"}); });
    // Without a callback the dialog still opens and accepts c.txt, but the remembered folder must
    // not change.
    crv::system::selectFile("", nullptr);
    QVERIFY(seen_);
    QCOMPARE(crv::config::lastOpenFolder(), home());

    seen_.reset();
    onDialog([&](QFileDialog* d) { d->reject(); });
    crv::system::selectSaveFileName("n.txt", "", [&](const QString&) { called = true; });
    QVERIFY(seen_);
    QVERIFY(!called);
    QVERIFY(crv::config::lastSaveFolder().isEmpty());
}

void TestFileDialogs::missingFolderFallsBackToHome()
{
    const QString gone = sandbox->path() + "/gone";
    QVERIFY(QDir().mkpath(gone));
    crv::config::setLastOpenFolder(gone);
    // The folder exists when it is stored and is gone when the dialog opens, so the stored path
    // alone cannot decide where the dialog starts.
    QVERIFY(QDir(gone).removeRecursively());
    onDialog([&](QFileDialog* d) { d->reject(); });
    crv::system::selectFile("", nullptr);
    QVERIFY(seen_);
    QCOMPARE(seen_->folder, home());
}

void TestFileDialogs::saveDialogUsesDownloadFolder()
{
    const QString downloads = home() + "/Downloads/Brivola";
    // Save dialogs of earlier tests can have made this folder. removeRecursively() also returns
    // true when there is nothing to remove.
    QVERIFY(QDir(home() + "/Downloads").removeRecursively());
    QVERIFY(!QFileInfo::exists(downloads));
    const QString target = sandbox->path() + "/saved/report.txt";
    // The folder is made but not the file: by default QFileDialog asks before overwriting an
    // existing one, and that question would wait for an answer.
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));

    QString chosen;
    onDialog([&](QFileDialog* d) { choose(d, QFileInfo(target).absolutePath(), {"report.txt"}); },
             "filedialogs_save");
    crv::system::selectSaveFileName("photo 1.jpg", "Images (*.jpg)",
                                    [&](const QString& path) { chosen = path; });
    QVERIFY(seen_);
    QCOMPARE(seen_->title, QStringLiteral("Save to"));
    QCOMPARE(seen_->folder, downloads);
    QCOMPARE(seen_->fileName, QStringLiteral("photo 1.jpg"));
    // The default folder is created for the dialog even though the file is then saved elsewhere.
    QVERIFY(QFileInfo(downloads).isDir());
    QCOMPARE(chosen, target);
    QCOMPARE(crv::config::lastSaveFolder(), QFileInfo(target).absolutePath());

    seen_.reset();
    onDialog([&](QFileDialog* d) { d->reject(); });
    crv::system::selectSaveFileName("next.txt", "", nullptr);
    QVERIFY(seen_);
    QCOMPARE(seen_->folder, QFileInfo(target).absolutePath());
}

// A proposed name with double quotes, saved as the dialog proposes it, is
// saved under the whole name and not under its quoted part.
void TestFileDialogs::saveNameWithQuotes()
{
    QString chosen;
    // Accepts with the field untouched, so the proposed name itself goes through the dialog's
    // parsing.
    onDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
    crv::system::selectSaveFileName(QStringLiteral("Meeting-Plan \"q\" & #1"), "ICS files (*.ics)",
                                    [&](const QString& path) { chosen = path; });
    QVERIFY(seen_);
    // The double quotes have become single ones and no .ics is added.
    QCOMPARE(chosen, home() + QStringLiteral("/Downloads/Brivola/Meeting-Plan 'q' & #1"));
    QCOMPARE(seen_->fileName, QStringLiteral("Meeting-Plan 'q' & #1"));
}

void TestFileDialogs::downloadFolderFallback()
{
    const QByteArray savedHome = qgetenv("HOME");
    const QString other = sandbox->path() + "/blocked-home";
    QVERIFY(touch(other + "/Downloads"));  // a plain file where the folder should be
    qputenv("HOME", other.toUtf8());
    const QString folder = crv::system::downloadFolder();
    // Put back before the compare: a failing QCOMPARE returns at once and would leave later tests
    // with the wrong home.
    qputenv("HOME", savedHome);
    // Downloads is a file here, so no folder can be made below it and the home folder itself is
    // returned.
    QCOMPARE(folder, other);

    QCOMPARE(crv::system::downloadFolder(), home() + "/Downloads/Brivola");
}

void TestFileDialogs::openWebSite()
{
    // The offscreen platform has no URL launcher: there the address is taken
    // from the desktop-services hook instead of the xdg-open recorder.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    UrlCatcher catcher;
    if (offscreen)
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // What has been opened so far. A log that does not exist yet counts as nothing opened.
    const auto opened = [&]() -> QByteArray {
        if (offscreen)
            return catcher.urls.join('\n').toUtf8();
        QFile log(recorderLog());
        return log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
    };

    crv::config::deployment().webSiteUrl.clear();
    crv::system::openWebSite();
    // xdg-open runs as a separate process, so an unwanted launch needs a moment to show up in the
    // log.
    QTest::qWait(300);
    QVERIFY(opened().isEmpty());

    crv::config::deployment().webSiteUrl = QStringLiteral("https://www.example.org/start?from=app");
    crv::system::openWebSite();
    QVERIFY(QTest::qWaitFor([&]() { return !opened().isEmpty(); }, 10000));
    QCOMPARE(opened(), QByteArray("https://www.example.org/start?from=app"));
    if (offscreen)
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

int main(int argc, char** argv)
{
    // Declared first and so destroyed last, after the application and the test object.
    QTemporaryDir dir;
    sandbox = &dir;
    QDir().mkpath(home());
    QDir().mkpath(dir.path() + "/config");
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + "/config").toUtf8());

    // The desktop's URL handler is a recorder first on PATH.
    const QString bin = dir.path() + "/bin";
    QDir().mkpath(bin);
    QFile recorder(bin + "/xdg-open");
    recorder.open(QIODevice::WriteOnly);
    // Appends each argument on a line of its own; recorderLog() names the file openWebSite() reads
    // back.
    recorder.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + recorderLog().toUtf8() + "\"\n");
    recorder.close();
    // Without the execute permission the search along PATH would pass over the script.
    recorder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.toUtf8() + ':' + qgetenv("PATH"));
    // These can name a browser, so they are dropped to keep the caller's session from affecting
    // the launch.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    // The widget dialog, not the desktop's, so that the test can drive it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    TestFileDialogs test;
    const int result = QTest::qExec(&test, argc, argv);
    crv::AppLog::deleteInstance();
    return result;
}

#include "tst_filedialogs.moc"
