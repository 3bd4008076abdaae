// The About dialog and the change log on the real overlay of the signed-in
// main window. The button follows the real self-updater reading its feed
// from a loopback HTTPS server; the change log comes from the same server.

#include "app/appupdater.h"
#include "config/deployment.h"
#include "config/globalconfig.h"
#include "gui/accountdialogs/aboutdialog.h"
#include "gui/accountdialogs/changelogdialog.h"
#include "gui/core/durationtext.h"
#include "gui/widgets/label.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"
#include "tests/support/testtls.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using crv::autoupdate::AppUpdater;
using crv::gui::AboutDialog;
using crv::gui::ChangelogDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::HttpRequest;
using testsupport::HttpResponse;

namespace {

// Checks the About and change log dialogs inside one signed-in window that stays up for the whole
// run. The start-up slot points the deployment settings at a local HTTPS server and only then
// starts the rig, because the updater reads them as the window is made. Each test sets the
// server's routes, opens a dialog, and compares its widgets with the updater's state or the
// server's reply. Routes, recorded requests and the overlay are cleared after each test, while the
// updater's state carries over to the next.
const QString kFeedPath = QStringLiteral("/feed/version.json");
// The changelogUrl setting holds just the server's base URL, so the dialog itself adds this path.
// The feed differs: its setting already ends in "/feed" and the updater adds "/version.json".
const QString kChangelogPath = QStringLiteral("/desktop/Brivola/changelog");

// A feed offering `version` with one file of `content` under "/lang/".
QByteArray feed(const QList<int>& version, const QByteArray& content = QByteArray())
{
    QJsonArray files;
    // Null and empty differ here. The default argument is null and gives an empty file list, while
    // an empty but non-null array would still list a file of size 0.
    if (!content.isNull()) {
        files.append(QJsonObject{
            {"name", "about-test.bin"},
            {"path", "/lang/"},
            {"checksum", QString::fromLatin1(
                             QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())},
            {"size", content.size()},
            {"permissions", 0x6644}});
    }
    // All four numbers are read by index, so a caller must pass at least four, as in {1, 32, 2,
    // 0}.
    const QJsonObject root{
        {"version", QJsonArray::fromVariantList({version[0], version[1], version[2], version[3]})},
        {"backCompatibility", QJsonArray::fromVariantList({1, 0, 0, 0})},
        {"files", files}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

HttpResponse plain(const QByteArray& body)
{
    HttpResponse r;
    r.contentType = "text/plain; charset=utf-8";
    r.body = body;
    return r;
}

// Whether the button's painted text holds pixels of exactly that colour.
bool paintedIn(crv::gui::TextButton* button, const QColor& color)
{
    const QImage image = button->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QColor::rgb() reports an opaque alpha on both sides, so only red, green and blue
            // count. Smoothed glyph edges blend with the background and do not match; at least one
            // fully covered pixel is needed.
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

}  // namespace

// Qt Test runs the slots in the order they are declared, so a new test belongs before
// downloadThenReady, which leaves the updater restarting. The class has Q_OBJECT in a .cpp file,
// hence the .moc include after main.
class TestAboutDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(tlsDir_.isValid());
        QVERIFY2(tls_.create(tlsDir_.path()), "openssl could not make the test certificates");
        // The test authority goes into the default configuration before any request is made, since
        // later connections take their trusted certificates from it. Without it the handshake with
        // the local server would fail.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(tls_.ca);
        QSslConfiguration::setDefaultConfiguration(config);
        // Keeps a proxy set on the machine from catching the requests to the loopback server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        web_.setTls(tls_.certificate, tls_.key);
        // Listening comes before baseUrl() is read below, as the address has to include the port
        // the server got.
        QVERIFY(web_.listen(QHostAddress::LocalHost));
        // The updater is made with the window: its feed first.
        crv::config::deployment().autoUpdateUrl = web_.baseUrl() + QStringLiteral("/feed");
        crv::config::deployment().changelogUrl = web_.baseUrl();
        crv::config::deployment().termsUrl = QStringLiteral("https://www.example.test/terms");
        // The updater made with the window installs here.
        QVERIFY(installRoot_.isValid());
        // Gives the install root a "lang" folder with one file already in it, the same folder the
        // feed's "/lang/" path names in the last test.
        QVERIFY(QDir(installRoot_.path()).mkpath(QStringLiteral("lang")));
        QFile present(installRoot_.path() + QStringLiteral("/lang/im.en.qm"));
        QVERIFY(present.open(QIODevice::WriteOnly) && present.write("catalogue") == 9);
        present.close();
        crv::config::setBundlePath(installRoot_.path());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QCOMPARE(AppUpdater::instance()->state(), crv::autoupdate::Idle);
        // Confirms that the updater took the temporary folder, so the install in the last test
        // writes there and not into the program's own folder.
        QCOMPARE(AppUpdater::instance()->installRoot(), installRoot_.path());
    }
    void cleanupTestCase()
    {
        // The window and its updater go down first, while the settings they were started with are
        // still in place.
        rig_.stop();
        crv::config::deployment().autoUpdateUrl.clear();
        crv::config::deployment().changelogUrl.clear();
        crv::config::deployment().termsUrl.clear();
    }
    void cleanup()
    {
        // Runs after every test and every data row. A dialog left open would otherwise still be on
        // the overlay when the next test looks for its own.
        QVERIFY(rig_.clearOverlay());
        web_.clearRoutes();
        web_.clearRequests();
    }

    void bytesProgress_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        // The total picks the unit for both figures. A total of 1023 stays in bytes, while 1024
        // switches to Kb.
        QTest::newRow("bytes") << qint64(1000) << qint64(1023) << "1000 / 1023 bytes";
        // The loaded part is cut down, not rounded: 1023 of 1024 bytes is 0 whole Kb, although it
        // is nearly 1.
        QTest::newRow("Kb") << qint64(1023) << qint64(1024) << "0 / 1 Kb";
        // From 1048576 bytes on, the figures carry one decimal: 524288 / 1048576 = 0.5.
        QTest::newRow("MB") << qint64(524288) << qint64(1048576) << "0.5 / 1.0 MB";
    }
    void bytesProgress()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        QCOMPARE(crv::gui::formatBytesProgress(done, total), text);
        AboutDialog* dialog = open();
        QVERIFY(dialog);
        // Calls the slot directly, so no download is needed and the numbers are exact. The bar's
        // value is in bytes, not in percent.
        dialog->onUpdaterDownloadProgress(done, total);
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Downloading Updates...  ") + text);
        QCOMPARE(dialog->downloadBar()->value(), float(done));
    }

    void checkFindsNothing()
    {
        // Offers exactly the version that is running, 1.32.1 build 4833, so the updater finds
        // nothing newer and returns to Idle.
        web_.route(kFeedPath, [](const HttpRequest&) {
            return HttpResponse::json(feed({1, 32, 1, 4833}));
        });
        AboutDialog* dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->name(), QStringLiteral("dlg_about"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QCOMPARE(dialog->versionLabel()->text(), QStringLiteral("1.32.1 (Build 4833)"));
        QCOMPARE(dialog->nameLabel()->text(), QCoreApplication::applicationName());
        QVERIFY(dialog->noticesLabel()->text().contains(QLatin1Char('\n')));
        QVERIFY(dialog->downloadBar()->isHidden());
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Check Updates"));
        QVERIFY(dialog->updateButton()->isActive());
        // Stacked below the logo, each button at the last one's bottom row.
        QCOMPARE(dialog->changelogButton()->y(), dialog->updateButton()->geometry().bottom());
        // QRect::bottom() is y + height - 1, so neighbouring buttons share one pixel row. A button
        // at y 100 with height 30 has its bottom at 129, and the next one starts there.
        QCOMPARE(dialog->termsButton()->y(), dialog->changelogButton()->geometry().bottom());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("about")));

        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QVERIFY(dialog->updateRequested());
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Checking Updates..."));
        QVERIFY(!dialog->updateButton()->isActive());
        // Idle is the state both before and after a check. The "Checking Updates..." text tested
        // above shows that the check had begun, so Idle here means it has ended.
        QTRY_COMPARE_WITH_TIMEOUT(AppUpdater::instance()->state(), crv::autoupdate::Idle, kWait);
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Latest version installed"));
        QVERIFY(!dialog->updateButton()->isActive());
        QVERIFY(paintedIn(dialog->updateButton(), QColor(0xB0, 0xB0, 0xB0)));
        QCOMPARE(web_.requests().size(), 1);
        // A second click asks nothing more.
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QCOMPARE(web_.requests().size(), 1);
    }

    void failures()
    {
        web_.route(kFeedPath, [](const HttpRequest&) { return HttpResponse::error(404); });
        AboutDialog* dialog = open();
        QVERIFY(dialog);
        // The click marks this dialog as having asked for the check. That is why the failure is
        // shown as an error here, and not in the second half, where the updater starts the check
        // itself.
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(AppUpdater::instance()->state(), crv::autoupdate::Failed, kWait);
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Error during update"));
        QVERIFY(!dialog->updateButton()->isActive());
        QVERIFY(paintedIn(dialog->updateButton(), QColor(0xC0, 0x2F, 0x1D)));
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("about-error")));
        // The second half needs a new dialog whose button was never clicked, since the request
        // mark belongs to the dialog.
        QVERIFY(rig_.clearOverlay());

        // A failure on the updater's own schedule invites a check.
        dialog = open();
        QVERIFY(dialog);
        web_.clearRequests();
        AppUpdater::instance()->checkUpdates();
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Checking Updates..."));
        // The updater was already Failed from the first half. Waiting for the new request first
        // ties the Failed state below to this check and not to the old one.
        QTRY_COMPARE_WITH_TIMEOUT(web_.requests().size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(AppUpdater::instance()->state(), crv::autoupdate::Failed, kWait);
        QCOMPARE(dialog->updateButton()->text(), QStringLiteral("Check Updates"));
        QVERIFY(dialog->updateButton()->isActive());
    }

    void changelogAndTerms()
    {
        QByteArrayList pageLines;
        // Sixty long lines make the label taller than the dialog, which the height check below
        // relies on.
        for (int i = 1; i <= 60; ++i)
            pageLines << "Version 1." + QByteArray::number(i) +
                             ": fixes and improvements across the program, with a line long enough "
                             "to wrap";
        const QByteArray page = pageLines.join('\n');
        web_.route(kChangelogPath, [page](const HttpRequest&) { return plain(page); });
        AboutDialog* about = open();
        QVERIFY(about);
        QTest::mouseClick(about->changelogButton(), Qt::LeftButton);
        ChangelogDialog* dialog = rig_.waitFor<ChangelogDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Change Log"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(), QString::fromUtf8(page), kWait);
        QCOMPARE(web_.requests().size(), 1);
        QCOMPARE(web_.requests().first().method, QByteArray("GET"));
        QCOMPARE(rig_.currentHolder()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(dialog->isEnabled());
        // Wrapped at the dialog's width and taller than the visible part.
        QVERIFY(dialog->label()->width() <= dialog->width());
        QVERIFY(dialog->label()->height() > dialog->height());
        QVERIFY(dialog->scrollArea());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("changelog")));

        // A finish with no stored reply is logged and changes nothing.
        testsupport::LogRecorder log;
        // The reply was already used up when the page loaded, so this extra call takes the branch
        // for a missing reply.
        dialog->onReplyFinished();
        const QStringList lines =
            log.lines().filter(QStringLiteral("got reply, but there is no active requests"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QStringLiteral("ERROR")));
        QCOMPARE(dialog->label()->text(), QString::fromUtf8(page));

        // Closing it leaves the About dialog; its terms button opens the page.
        QVERIFY(rig_.clickBox(false));
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<AboutDialog>(), about, kWait);
        // Opened addresses are collected in the rig's list. Emptying it first lets the comparison
        // below expect just the one from this click.
        rig_.urls.urls.clear();
        QTest::mouseClick(about->termsButton(), Qt::LeftButton);
        QCOMPARE(rig_.urls.urls,
                 QList<QUrl>{QUrl(QStringLiteral("https://www.example.test/terms"))});
    }

    // Tags, backslashes and the text-command character of the page are text,
    // not markup: no bold block, no link.
    void changelogShowsThePageAsTyped()
    {
        // The literal is split before the final "b" because a hex escape takes every hex digit
        // that follows: "\x10b" would be read as one escape, not as 0x10 and the letter.
        const QByteArray page =
            "Version 2: <b>faster</b> <a href=\"https://example.test/x\">start</a>"
            "\nPaths like C:\\data\\brivola and \\<i>escapes\\</i> stay\n"
            "a\x10\x01\x10"
            "b";
        web_.route(kChangelogPath, [page](const HttpRequest&) { return plain(page); });
        rig_.facade()->showDialog(new ChangelogDialog, true, false);
        ChangelogDialog* dialog = rig_.waitFor<ChangelogDialog>();
        QVERIFY(dialog);
        // The command's code is left as a control character, shown as a blank.
        const QString shown = QString::fromUtf8(page.left(page.size() - 5)) + QStringLiteral("a b");
        // The last five bytes of the page are a, 0x10, 0x01, 0x10 and b. They are cut off and
        // replaced by the three characters expected on screen, so the whole command counts as one
        // character.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(), shown, kWait);
        QVERIFY(dialog->label()->richText().links.isEmpty());
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<ChangelogDialog>(), kWait);
    }

    void changelogFails_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("404") << true;
        QTest::newRow("no server") << false;
    }
    void changelogFails()
    {
        QFETCH(bool, serverUp);
        web_.route(kChangelogPath, [](const HttpRequest&) { return HttpResponse::error(404); });
        // Nothing is expected to listen on port 1, so the connection itself fails and the 404
        // route goes unused. Both kinds of failure must give the same text.
        if (!serverUp)
            crv::config::deployment().changelogUrl = QStringLiteral("https://127.0.0.1:1");
        rig_.facade()->showDialog(new ChangelogDialog, true, false);
        ChangelogDialog* dialog = rig_.waitFor<ChangelogDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(),
                                  QStringLiteral("Failed to load changelog"), kWait);
        // A failed load has to undo the loading state as a successful one does: normal cursor,
        // dialog enabled, and still open so that the message can be read.
        QCOMPARE(rig_.currentHolder()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(dialog->isEnabled());
        QCOMPARE(rig_.current<ChangelogDialog>(), dialog);
        // The setting is shared by all tests, and the next one loads the change log from the local
        // server again.
        crv::config::deployment().changelogUrl = web_.baseUrl();
    }

    void changelogClosedWhileLoading()
    {
        web_.route(kChangelogPath, [](const HttpRequest&) { return HttpResponse::stall(); });
        testsupport::LogRecorder log;
        rig_.facade()->showDialog(new ChangelogDialog, true, false);
        // The QPointer turns null when the dialog is destroyed, so the wait after the click proves
        // that it was deleted and not merely hidden.
        QPointer<ChangelogDialog> dialog = rig_.waitFor<ChangelogDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE_WITH_TIMEOUT(web_.requests().size(), 1, kWait);
        QCOMPARE(dialog->label()->text(), QStringLiteral("Loading.."));
        QVERIFY(!dialog->isEnabled());
        QCOMPARE(rig_.currentHolder()->cursor().shape(), Qt::WaitCursor);
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, kWait);
        // Gives a finish signal still in the queue the chance to arrive before the log is searched
        // for the "got reply" error.
        QCoreApplication::processEvents();
        QCOMPARE(log.count(QStringLiteral("got reply")), 0);
    }

    // Last: the updater ends ready to install. The window opens the dialog
    // when the download starts.
    // Last: the install stops the program for its restart.
    void downloadThenReady()
    {
        QByteArray content(200000, 'u');
        web_.route(kFeedPath, [content](const HttpRequest&) {
            return HttpResponse::json(feed({1, 32, 2, 0}, content));
        });
        // The path joins the feed's address, "version", the four version numbers with dots, and
        // the file's path and name from the feed.
        web_.route(QStringLiteral("/feed/version/1.32.2.0/lang/about-test.bin"),
                   [content](const HttpRequest&) {
                       HttpResponse r;
                       r.body = content;
                       // 200000 bytes in pieces of 50000 make four pieces with 600 ms pauses,
                       // which keeps the download running long enough to check the dialog in the
                       // middle of it.
                       r.chunkSize = 50000;
                       r.chunkDelayMs = 600;
                       return r;
                   });
        // The look of the button when the download is ready, before the
        // window's install prompt covers the dialog.
        QString readyText;
        bool readyActive = false;
        bool readyBarHidden = false;
        QPointer<AboutDialog> shown;
        AppUpdater::instance()->checkUpdates();
        shown = rig_.waitFor<AboutDialog>();
        QVERIFY(shown);
        // Connected after the dialog, so it sees the dialog's answer.
        QObject scope;
        // The lambda writes to local variables by reference. The scope object is declared after
        // them and so destroyed before them, which ends the connection even when a check leaves
        // the test early.
        connect(AppUpdater::instance(), &AppUpdater::stateChanged, &scope,
                [&](crv::autoupdate::States state) {
                    if (state != crv::autoupdate::ReadyToInstall || !shown)
                        return;
                    readyText = shown->updateButton()->text();
                    readyActive = shown->updateButton()->isActive();
                    readyBarHidden = shown->downloadBar()->isHidden();
                });
        QCOMPARE(AppUpdater::instance()->state(), crv::autoupdate::Downloading);
        QVERIFY(!shown->downloadBar()->isHidden());
        // The state's text until the first progress signal replaces it.
        shown->onUpdaterStateChanged(crv::autoupdate::Downloading);
        AppUpdater* updater = AppUpdater::instance();
        // The state's text has one space and brackets, the progress signal's has two spaces and
        // none. The wait below uses that difference to tell that a real progress signal has
        // arrived.
        QCOMPARE(
            shown->updateButton()->text(),
            QStringLiteral("Downloading Updates... (%1)")
                .arg(crv::gui::formatBytesProgress(updater->bytesLoaded(), updater->bytesTotal())));
        QCOMPARE(shown->downloadBar()->value(), float(updater->bytesLoaded()));
        QVERIFY(!shown->updateButton()->isActive());
        // The null test ends the wait if the dialog is deleted meanwhile, instead of calling
        // through a null pointer; the QVERIFY after it then reports the loss.
        QTRY_VERIFY_WITH_TIMEOUT(!shown || shown->updateButton()->text().startsWith(
                                               QStringLiteral("Downloading Updates...  ")),
                                 kWait);
        QVERIFY(shown);
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("about-download")));
        QTRY_COMPARE_WITH_TIMEOUT(AppUpdater::instance()->state(), crv::autoupdate::ReadyToInstall,
                                  kWait);
        // The first three numbers are joined with dots and the fourth goes in brackets: 1, 32, 2,
        // 0 gives "1.32.2 (0)". The values come from the lambda, taken at the moment the state
        // changed.
        QCOMPARE(readyText, QStringLiteral("Update to 1.32.2 (0)"));
        QVERIFY(readyActive);
        QVERIFY(readyBarHidden);

        // The click installs: the file lands under the install root and the
        // program stops for its restart into the new version.
        QVERIFY(shown);
        // The install prompt may lie over the dialog. Boxes are dismissed one by one until the
        // About dialog is on top and can take the click.
        while (rig_.current<AboutDialog>() != shown.data())
            QVERIFY(rig_.dismissBox());
        testsupport::LogRecorder log;
        QTest::mouseClick(shown->updateButton(), Qt::LeftButton);
        // The files are checked and moved off the GUI thread.
        QTRY_COMPARE_WITH_TIMEOUT(AppUpdater::instance()->state(), crv::autoupdate::Restarting,
                                  kWait);
        QCOMPARE(log.count(QStringLiteral("restarting app...")), 1);
        // The exit reason is what marks this stop as a restart after an update.
        QCOMPARE(crv::config::exitReason(), quint8(crv::ExitReasonUpdateRestart));
        QFile installed(installRoot_.path() + QStringLiteral("/lang/about-test.bin"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), content);
    }

private:
    // Returns null when no About dialog appears in time, so callers check the result before using
    // it.
    AboutDialog* open()
    {
        rig_.facade()->showAboutDialog(false);
        return rig_.waitFor<AboutDialog>();
    }

    // Members are destroyed in reverse order: the rig goes first, then the server, and the
    // temporary folders with the certificates and installed files last.
    QTemporaryDir tlsDir_;
    QTemporaryDir installRoot_;
    testsupport::TlsMaterial tls_;
    testsupport::HttpServer web_;
    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestAboutDialog>(argc, argv);
}

#include "tst_aboutdialog.moc"
