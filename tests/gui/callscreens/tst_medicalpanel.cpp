// The call's web panel against a loopback HTTPS server whose certificate the
// web engine checks for real: the address of each page with the visit id and
// the token, the page buttons of business accounts, the blank page without a
// visit id or a usable base address, and which links reach the desktop: web
// links opening a new window do, other schemes and windows that a script
// opens by itself do not.

#include "tests/gui/support/guitest.h"
#include "tests/support/httpserver.h"
#include "tests/support/logrecorder.h"
#include "tests/support/runtimeconfigscope.h"
#include "tests/support/webtestenv.h"

#include "config/globalconfig.h"
#include "config/runtimeconfig.h"
#include "gui/callscreens/medicalpanel.h"
#include "gui/callscreens/medicalpanellinkshandlerwebpage.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using crv::gui::MedicalPanel;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LogRecorder;
using testsupport::RuntimeConfigScope;

namespace {

constexpr int kWait = 30000;
const char* const kSchemes[] = {"https",      "http",    "file",   "data",
                                "javascript", "brivola", "mailto", "vnd-x"};
const QString kToken = QStringLiteral("tok-Secret-9f3");
const QString kVisit = QStringLiteral("visit-4471");
const QString kLink = QStringLiteral("https://example.test/report?id=7");

int px(int n)
{
    return crv::gui::scaled(n, crv::gui::style.scale);
}

// Receives the addresses the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Every page names itself and holds two links that open a new tab.
QByteArray pageHtml(const QString& path)
{
    return QStringLiteral(
               "<html><body style=\"margin:0;background:#ffffff\">"
               "<h1 id=\"name\">%1</h1>"
               "<a id=\"out\" target=\"_blank\" href=\"%2\" style=\"position:fixed;"
               "left:10px;top:80px;padding:30px;font-size:30px\">open</a>"
               "<a id=\"later\" target=\"_blank\" href=\"%2\" style=\"position:fixed;"
               "left:10px;top:200px;padding:30px;font-size:30px\">later</a>"
               "</body></html>")
        .arg(path.mid(1), kLink)
        .toUtf8();
}

QVariant evaluate(QWebEnginePage* page, const QString& code)
{
    auto result = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    page->runJavaScript(code, [result](const QVariant& value) {
        result->first = true;
        result->second = value;
    });
    if (!QTest::qWaitFor([result] { return result->first; }, kWait))
        return QVariant();
    return result->second;
}

}  // namespace

class TestMedicalPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The engine reads the trusted CA when it starts, with the first view.
        QCOMPARE(testsupport::WebTestEnv::engineChildren(), 0);
        QString reason;
        QVERIFY2(web_.setUp(&reason), qPrintable(reason));
        https_.setTls(web_.tls().certificate, web_.tls().key);
        QVERIFY(https_.listen(QHostAddress::LocalHost));
        https_.route(QStringLiteral("/"), [](const HttpRequest& request) {
            HttpResponse response;
            response.contentType = "text/html; charset=utf-8";
            response.body = pageHtml(request.path);
            return response;
        });
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink_, "open");
        crv::config::setOAuthToken(kToken);
    }
    void cleanupTestCase()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        crv::config::setOAuthToken(QString());
    }
    void init()
    {
        https_.clearRequests();
        sink_.urls.clear();
        config_ = std::make_unique<RuntimeConfigScope>([this](crv::config::RuntimeConfig& c) {
            c.productConfig.insert(QString::fromLatin1(crv::config::kWebPanelUrlKey),
                                   https_.baseUrl());
        });
    }
    void cleanup()
    {
        panel_.reset();
        config_.reset();
    }

    void pageAddress_data();
    void pageAddress();
    void pageButtons_data();
    void pageButtons();
    void newVisitReloadsPage();
    void noVisitIdStaysBlank();
    void unusableBaseAddress_data();
    void unusableBaseAddress();
    void newTabLinkGoesToDesktop();
    void linkTargets_data();
    void linkTargets();
    void scriptWindowNeedsClick();
    void closeButton_data();
    void closeButton();

private:
    MedicalPanel* makePanel(bool business, const QString& visitId = QString())
    {
        panel_ = std::make_unique<MedicalPanel>(nullptr, nullptr);
        panel_->resize(px(400), px(600));
        panel_->setButtonsVisible(business);
        if (!visitId.isEmpty())
            panel_->setVisitId(visitId);
        if (!guitest::showAndExpose(panel_.get()))
            return nullptr;
        return panel_.get();
    }
    // The page requests the server read, without the browser's own.
    QList<HttpRequest> pageRequests() const
    {
        QList<HttpRequest> out;
        for (const HttpRequest& request : https_.requests()) {
            if (request.path != QStringLiteral("/favicon.ico"))
                out.append(request);
        }
        return out;
    }
    // Waits until the view shows the page of that path, fully loaded.
    bool shows(const QString& path)
    {
        return QTest::qWaitFor(
            [this, path] {
                QWebEngineView* view = panel_->view();
                return view && view->url().path() == path && !view->page()->isLoading() &&
                       evaluate(view->page(), QStringLiteral("document.readyState")) ==
                           QStringLiteral("complete");
            },
            kWait);
    }
    bool isBlank() const
    {
        QWebEngineView* view = panel_->view();
        return panel_->pageUrl().isEmpty() && (!view || view->url().isEmpty() ||
                                               view->url() == QUrl(QStringLiteral("about:blank")));
    }
    // A real click at the element's centre in the view.
    bool clickElement(const QString& id)
    {
        QWebEngineView* view = panel_->view();
        const QVariantList box =
            evaluate(view->page(),
                     QStringLiteral("(function () { var r = document.getElementById('%1')"
                                    ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                    " r.top + r.height / 2]; })()")
                         .arg(id))
                .toList();
        QWidget* target = view->focusProxy();
        if (box.size() != 2 || !target)
            return false;
        const QPoint at(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        return true;
    }
    // Clicks arrive in order: once the second link is out, whatever the
    // click before it did has been done. The links pages are gone by then.
    bool laterLinkOut()
    {
        if (!clickElement(QStringLiteral("later")) ||
            !QTest::qWaitFor([this] { return sink_.urls.contains(QUrl(kLink)); }, kWait))
            return false;
        return QTest::qWaitFor(
            [this] {
                return panel_->view()
                    ->page()
                    ->findChildren<crv::gui::MedicalPanelLinksHandlerWebPage*>()
                    .isEmpty();
            },
            kWait);
    }
    // The web view's content is composed apart from the widgets: taken
    // from the screen.
    bool saveScreenshot(const QString& name)
    {
        QScreen* screen = panel_->screen();
        const QString dir = guitest::artifactsDir();
        if (!screen || !QDir().mkpath(dir))
            return false;
        const QPixmap shot = screen->grabWindow(panel_->winId());
        return !shot.isNull() &&
               shot.save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG");
    }

    testsupport::WebTestEnv web_;
    testsupport::HttpServer https_;
    UrlSink sink_;
    std::unique_ptr<RuntimeConfigScope> config_;
    std::unique_ptr<MedicalPanel> panel_;
};

// The notes page is asked for with the visit id and the token in the query,
// each percent-encoded; the log names the base and the page, never the two.
void TestMedicalPanel::pageAddress_data()
{
    QTest::addColumn<QString>("visit");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArray>("query");

    QTest::newRow("plain") << kVisit << kToken
                           << QByteArray("visitId=visit-4471&token=tok-Secret-9f3");
    QTest::newRow("delimiters in the values")
        << QStringLiteral("v&1#2?3+4 5=6") << QStringLiteral("t&o=k+/n")
        << QByteArray("visitId=v%261%232%3F3%2B4%205%3D6&token=t%26o%3Dk%2B%2Fn");
    QTest::newRow("path parts in the visit id")
        << QStringLiteral("../../admin/x?y") << kToken
        << QByteArray("visitId=..%2F..%2Fadmin%2Fx%3Fy&token=tok-Secret-9f3");
    QTest::newRow("no token yet") << kVisit << QString() << QByteArray("visitId=visit-4471&token=");
}

void TestMedicalPanel::pageAddress()
{
    QFETCH(QString, visit);
    QFETCH(QString, token);
    QFETCH(QByteArray, query);
    crv::config::setOAuthToken(token);
    LogRecorder log;
    QVERIFY(makePanel(false, visit));
    QVERIFY(shows(QStringLiteral("/notes")));
    crv::config::setOAuthToken(kToken);

    const QList<HttpRequest> requests = pageRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].target, "/notes?" + query);
    QCOMPARE(requests[0].queryValue(QStringLiteral("visitId")), visit);
    QCOMPARE(requests[0].queryValue(QStringLiteral("token")), token);
    QCOMPARE(evaluate(panel_->view()->page(), QStringLiteral("document.getElementById('name')"
                                                             ".textContent"))
                 .toString(),
             QStringLiteral("notes"));
    QVERIFY(panel_->view()->page()->profile()->isOffTheRecord());

    const QStringList lines = log.lines();
    QCOMPARE(log.count(QStringLiteral("Medical panel base url =>")), 1);
    for (const QString& line : lines) {
        if (line.contains(QStringLiteral("Medical panel base url =>"))) {
            QVERIFY2(line.contains(QStringLiteral(" - INFO Medical panel base url => ") +
                                   https_.baseUrl() + QStringLiteral(" notes\n")),
                     qPrintable(line));
        }
        QVERIFY2(!line.contains(kToken), qPrintable(line));
        if (!token.isEmpty())
            QVERIFY2(!line.contains(token), qPrintable(line));
        QVERIFY2(!line.contains(visit), qPrintable(line));
    }
    QVERIFY(saveScreenshot(QStringLiteral("medicalpanel_notes")));
}

// A business account gets the five page buttons in a column at the right
// edge, each loading its page; any other account none, the view taking the
// whole width and showing the notes page.
void TestMedicalPanel::pageButtons_data()
{
    QTest::addColumn<bool>("business");
    QTest::newRow("business account") << true;
    QTest::newRow("other account") << false;
}

void TestMedicalPanel::pageButtons()
{
    QFETCH(bool, business);
    MedicalPanel* panel = makePanel(business, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    const int w = panel->width();
    const int column = px(50);
    QCOMPARE(panel->buttonColumnWidth(), column);
    QCOMPARE(panel->view()->geometry(), QRect(0, 0, business ? w - column : w, panel->height()));
    for (int i = 0; i < MedicalPanel::kPageCount; ++i) {
        QVERIFY(panel->pageButton(i));
        QCOMPARE(panel->pageButton(i)->id(), i);
        QCOMPARE(panel->pageButton(i)->isVisible(), business);
        QCOMPARE(panel->pageButton(i)->pos(), QPoint(w - column + px(5), px(5) + i * px(50)));
    }
    QCOMPARE(panel->pageGroup()->checkedId(), 0);
    if (!business) {
        QCOMPARE(pageRequests().size(), 1);
        return;
    }
    QVERIFY(saveScreenshot(QStringLiteral("medicalpanel_buttons")));

    const QStringList pages{"/diagnosis", "/radiology", "/lab-tests", "/prescription", "/notes"};
    for (int k = 0; k < pages.size(); ++k) {
        const int index = (k + 1) % MedicalPanel::kPageCount;
        https_.clearRequests();
        QTest::mouseClick(panel->pageButton(index), Qt::LeftButton);
        QVERIFY2(shows(pages[k]), qPrintable(pages[k]));
        QCOMPARE(panel->currentPage(), index);
        QCOMPARE(panel->pageGroup()->checkedId(), index);
        const QList<HttpRequest> requests = pageRequests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].path, pages[k]);
        QCOMPARE(requests[0].queryValue(QStringLiteral("visitId")), kVisit);
        QCOMPARE(requests[0].queryValue(QStringLiteral("token")), kToken);
    }

    // Telling the panel again always returns to the first page.
    QTest::mouseClick(panel->pageButton(3), Qt::LeftButton);
    QVERIFY(shows(QStringLiteral("/lab-tests")));
    https_.clearRequests();
    panel->setButtonsVisible(true);
    QVERIFY(shows(QStringLiteral("/notes")));
    QCOMPARE(panel->pageGroup()->checkedId(), 0);
    QCOMPARE(pageRequests().size(), 1);
}

// A new visit id reloads the page shown last; the same one loads nothing.
void TestMedicalPanel::newVisitReloadsPage()
{
    MedicalPanel* panel = makePanel(true, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    QTest::mouseClick(panel->pageButton(2), Qt::LeftButton);
    QVERIFY(shows(QStringLiteral("/radiology")));
    https_.clearRequests();
    panel->setVisitId(kVisit);
    panel->setVisitId(QStringLiteral("visit-5002"));
    QVERIFY(QTest::qWaitFor(
        [this] {
            return panel_->view()->url().query().contains(QStringLiteral("visit-5002")) &&
                   !panel_->view()->page()->isLoading();
        },
        kWait));
    const QList<HttpRequest> requests = pageRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].path, QStringLiteral("/radiology"));
    QCOMPARE(requests[0].queryValue(QStringLiteral("visitId")), QStringLiteral("visit-5002"));

    // Without a visit the page goes blank and the next one reloads it.
    panel->setVisitId(QString());
    QTRY_VERIFY_WITH_TIMEOUT(isBlank(), kWait);
    panel->setVisitId(kVisit);
    QVERIFY(shows(QStringLiteral("/radiology")));
}

// Without a visit id nothing is asked for and nothing logged, though the
// base address is known; the panel paints its own background.
void TestMedicalPanel::noVisitIdStaysBlank()
{
    LogRecorder log;
    MedicalPanel* panel = makePanel(true);
    QVERIFY(panel);
    panel->loadPage(1);
    QVERIFY(isBlank());
    QVERIFY(!panel->view());
    QCOMPARE(panel->currentPage(), 0);
    QCOMPARE(guitest::pixelAt(panel, QPoint(px(20), panel->height() - px(20))), QColor(41, 41, 41));
    QCOMPARE(log.count(QStringLiteral("medical panel")), 0);
    QCOMPARE(log.count(QStringLiteral("Medical panel")), 0);
    QCOMPARE(https_.requests().size(), 0);
}

// Without a base address, or with one that is not https, the panel shows
// the blank page and says why; the server is never asked.
void TestMedicalPanel::unusableBaseAddress_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("line");
    QTest::newRow("none") << 0 << "Base url not found for medical panel";
    QTest::newRow("plain http") << 1 << "Base url is not https for medical panel";
}

void TestMedicalPanel::unusableBaseAddress()
{
    QFETCH(int, base);
    QFETCH(QString, line);
    const RuntimeConfigScope scope([this, base](crv::config::RuntimeConfig& c) {
        const QString key = QString::fromLatin1(crv::config::kWebPanelUrlKey);
        if (base == 0)
            c.productConfig.remove(key);
        else
            c.productConfig.insert(key,
                                   QStringLiteral("http://127.0.0.1:%1").arg(https_.serverPort()));
    });
    // A page shown before goes blank.
    MedicalPanel* panel = makePanel(false);
    QVERIFY(panel);
    LogRecorder log;
    panel->setVisitId(kVisit);
    QVERIFY(isBlank());
    QCOMPARE(log.count(line), 1);
    for (const QString& written : log.lines()) {
        if (written.contains(line))
            QVERIFY2(written.contains(QStringLiteral(" - ERROR ") + line), qPrintable(written));
        QVERIFY(!written.contains(kToken));
    }
    QCOMPARE(log.count(QStringLiteral("Medical panel base url")), 0);
    QCOMPARE(https_.requests().size(), 0);
}

// A link with a new-window target goes to the desktop's browser and the
// panel keeps its page.
void TestMedicalPanel::newTabLinkGoesToDesktop()
{
    MedicalPanel* panel = makePanel(false, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    const QUrl shown = panel->view()->url();
    QVERIFY(clickElement(QStringLiteral("out")));
    QTRY_COMPARE_WITH_TIMEOUT(sink_.urls, QList<QUrl>{QUrl(kLink)}, kWait);
    QCOMPARE(panel->view()->url(), shown);
    QCOMPARE(evaluate(panel->view()->page(), QStringLiteral("document.getElementById('name')"
                                                            ".textContent"))
                 .toString(),
             QStringLiteral("notes"));
    QCOMPARE(pageRequests().size(), 1);
}

// Only web addresses reach the desktop, from a link with a new-window target;
// any other scheme, in a new window or in the page itself, opens nothing and
// the panel keeps its page.
void TestMedicalPanel::linkTargets_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("newTab");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https, new tab") << "https://example.test/a?x=1#f" << true << true;
    QTest::newRow("http, new tab") << "http://example.test/b" << true << true;
    QTest::newRow("file, new tab") << "file:///etc/passwd" << true << false;
    QTest::newRow("script, new tab") << "javascript:void(0)" << true << false;
    QTest::newRow("data, new tab") << "data:text/html,<b>x</b>" << true << false;
    QTest::newRow("own scheme, new tab") << "brivola:///org/7/joinchat/abc" << true << false;
    QTest::newRow("other program, new tab") << "vnd-x://open?f=1" << true << false;
    QTest::newRow("mail, new tab") << "mailto:a@example.test" << true << false;
    QTest::newRow("file, in the page") << "file:///etc/passwd" << false << false;
    QTest::newRow("own scheme, in the page") << "brivola:///org/7/joinchat/abc" << false << false;
    QTest::newRow("other program, in the page") << "vnd-x://open?f=1" << false << false;
    QTest::newRow("mail, in the page") << "mailto:a@example.test" << false << false;
}

void TestMedicalPanel::linkTargets()
{
    QFETCH(QString, href);
    QFETCH(bool, newTab);
    QFETCH(bool, opened);
    MedicalPanel* panel = makePanel(false, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    const QUrl shown = panel->view()->url();
    QWebEnginePage* page = panel->view()->page();
    QString script =
        QStringLiteral("var a = document.getElementById('out'); a.href = '%1';").arg(href);
    if (!newTab)
        script += QStringLiteral("a.removeAttribute('target');");
    QCOMPARE(evaluate(page, script + QStringLiteral("true")), QVariant(true));
    LogRecorder log;
    QVERIFY(clickElement(QStringLiteral("out")));
    QVERIFY(laterLinkOut());
    QList<QUrl> expected;
    if (opened)
        expected.append(QUrl(href));
    expected.append(QUrl(kLink));
    QCOMPARE(sink_.urls, expected);
    QCOMPARE(panel->view()->url(), shown);
    QCOMPARE(
        evaluate(page, QStringLiteral("document.getElementById('name').textContent")).toString(),
        QStringLiteral("notes"));
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(kToken), qPrintable(line));
}

// A window that a script opens without a click reaches nothing; one that a
// click asks for still goes to the desktop.
void TestMedicalPanel::scriptWindowNeedsClick()
{
    MedicalPanel* panel = makePanel(false, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    QWebEnginePage* page = panel->view()->page();
    QCOMPARE(evaluate(page, QStringLiteral("window.open('https://example.test/popup') === null")),
             QVariant(true));
    QVERIFY(laterLinkOut());
    QCOMPARE(sink_.urls, QList<QUrl>{QUrl(kLink)});

    sink_.urls.clear();
    QCOMPARE(evaluate(page, QStringLiteral("var a = document.getElementById('out');"
                                           " a.onclick = function (e) { e.preventDefault();"
                                           " window.open('https://example.test/asked'); }; true")),
             QVariant(true));
    QVERIFY(clickElement(QStringLiteral("out")));
    QVERIFY(laterLinkOut());
    QCOMPARE(sink_.urls,
             (QList<QUrl>{QUrl(QStringLiteral("https://example.test/asked")), QUrl(kLink)}));
    QCOMPARE(panel->view()->url().path(), QStringLiteral("/notes"));
}

// The close button sits at the top right of the view, above it, and is the
// panel's only way to ask for closing.
void TestMedicalPanel::closeButton_data()
{
    QTest::addColumn<bool>("business");
    QTest::newRow("beside the page buttons") << true;
    QTest::newRow("full width") << false;
}

void TestMedicalPanel::closeButton()
{
    QFETCH(bool, business);
    MedicalPanel* panel = makePanel(business, kVisit);
    QVERIFY(panel);
    QVERIFY(shows(QStringLiteral("/notes")));
    crv::gui::IconButton* close = panel->closeButton();
    const int right = panel->view()->geometry().right();
    QCOMPARE(close->geometry().right(), right - px(5));
    QCOMPARE(close->y(), px(5));
    QVERIFY(close->isVisible());
    QCOMPARE(panel->childAt(close->geometry().center()), close);
    QSignalSpy closed(panel, &MedicalPanel::closeClicked);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(closed.size(), 1);
}

BRIVOLA_GUI_TEST_MAIN(TestMedicalPanel)

#include "tst_medicalpanel.moc"
