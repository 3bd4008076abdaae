// The social links row: which links match which service, the row's order
// and size, and opening a link through the desktop services.

#include "tests/gui/support/guitest.h"

#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/sociallinks.h"

#include <QDesktopServices>
#include <QUrl>

using crv::gui::SocialNetworksWidget;

namespace {

// Takes the place of the system browser.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    // Filled in the order of the calls, so a test sees both which links were opened and how many.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this method by its name as a string, so it has to stay a slot called
    // "open" with one QUrl argument.
    void open(const QUrl& url) { opened.append(url); }
};

// The size is scaled and then rounded to whole pixels: a scale of 1.25 gives 50.
int buttonSize()
{
    return qRound(40 * crv::gui::style.scale);
}

// Returns the indexes in rising order. It asks isHidden because isVisible would be false for every
// button as long as the row itself has not been shown.
QList<int> shownEntries(const SocialNetworksWidget& widget)
{
    QList<int> entries;
    for (int i = 0; i < SocialNetworksWidget::kEntryCount; ++i) {
        if (!widget.button(i)->isHidden())
            entries.append(i);
    }
    return entries;
}

}  // namespace

class TestSocialLinks : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and data row. URL handlers hold for the whole process and the
    // recorder is shared by all tests, so its list is emptied here. Both schemes are covered
    // because links with either are accepted.
    void init()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder_, "open");
        recorder_.opened.clear();
    }

    // Removes the handlers again, so none of them still points to the recorder when this object is
    // destroyed.
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("url");
        // The index of the button that must appear, or -1 when the link fits no service.
        QTest::addColumn<int>("entry");
        QTest::newRow("profile") << QStringLiteral("https://www.facebook.com/shop.one") << 0;
        QTest::newRow("without www") << QStringLiteral("http://instagram.com/shop") << 1;
        QTest::newRow("chat digits") << QStringLiteral("https://wa.me/4912345678") << 2;
        // This host takes digits only as its path, unlike the others, where a name will do.
        QTest::newRow("chat not digits") << QStringLiteral("https://wa.me/shop") << -1;
        QTest::newRow("short link") << QStringLiteral("https://t.me/shopchannel") << 3;
        // Scheme and host are matched without regard to case.
        QTest::newRow("capitals") << QStringLiteral("HTTPS://WWW.LINKEDIN.COM/company/x") << 5;
        QTest::newRow("channel") << QStringLiteral("https://youtube.com/@shop") << 6;
        // A host alone is not enough; something has to follow the slash.
        QTest::newRow("no path") << QStringLiteral("https://twitter.com/") << -1;
        QTest::newRow("other scheme") << QStringLiteral("ftp://twitter.com/shop") << -1;
        QTest::newRow("unknown host") << QStringLiteral("https://example.org/shop") << -1;
        // Look-alike hosts: one character where a dot should be.
        QTest::newRow("host dot") << QStringLiteral("https://facebookxcom/shop") << -1;
        QTest::newRow("www dot") << QStringLiteral("https://wwwxtwitter.com/shop") << -1;
        QTest::newRow("short host dot") << QStringLiteral("https://wa-me/12345") << -1;
        QTest::newRow("link host dot") << QStringLiteral("https://tqme/shop") << -1;
        // The host must match from its beginning: this one merely ends in "t.me".
        QTest::newRow("prefix host") << QStringLiteral("https://evilt.me/shop") << -1;
    }

    void matching()
    {
        QFETCH(QString, url);
        QFETCH(int, entry);
        SocialNetworksWidget widget(nullptr);
        QCOMPARE(widget.entryFor(url), entry);
        widget.addUrl(url);
        // A link without a match is dropped: no button appears and the row stays empty.
        QCOMPARE(shownEntries(widget), entry < 0 ? QList<int>() : QList<int>{entry});
        QCOMPARE(widget.isEmpty(), entry < 0);
    }

    void secondLinkReplacesFirst()
    {
        SocialNetworksWidget widget(nullptr);
        widget.addUrl(QStringLiteral("https://t.me/first"));
        widget.addUrl(QStringLiteral("https://t.me/second"));
        QCOMPARE(shownEntries(widget), QList<int>{3});
        // Each entry holds one link, kept in its button's "url" property, so a later link for the
        // same service takes the earlier one's place.
        QCOMPARE(widget.button(3)->property("url").toString(),
                 QStringLiteral("https://t.me/second"));
    }

    void rowFollowsEntryOrder()
    {
        SocialNetworksWidget widget(nullptr);
        widget.addUrl(QStringLiteral("https://twitter.com/shop"));
        widget.addUrl(QStringLiteral("https://instagram.com/shop"));
        QCOMPARE(shownEntries(widget), (QList<int>{1, 4}));
        QCOMPARE(widget.button(1)->pos(), QPoint(0, 0));
        // Entry 4 was added first, yet it stands second: places go by entry index, not by order of
        // adding. Hidden entries take no room, so it sits one button width from the left, and the
        // row is two buttons wide.
        QCOMPARE(widget.button(4)->pos(), QPoint(buttonSize(), 0));
        QCOMPARE(widget.size(), QSize(2 * buttonSize(), buttonSize()));
        QVERIFY(guitest::showAndExpose(&widget));
        guitest::saveScreenshot(&widget, QStringLiteral("sociallinks-two"));
    }

    void noLinks()
    {
        SocialNetworksWidget widget(nullptr);
        widget.addUrl(QStringLiteral("https://wa.me/1"));
        // A link is added first, so this shows that clearing hides a button that was in use.
        widget.clear();
        QVERIFY(widget.isEmpty());
        QCOMPARE(shownEntries(widget), QList<int>());
        // An empty row has no width but keeps the height of a button.
        QCOMPARE(widget.size(), QSize(0, buttonSize()));
        QCOMPARE(widget.sizeHint(), QSize(0, buttonSize()));
    }

    void clickOpensUnchanged()
    {
        SocialNetworksWidget widget(nullptr);
        // Capitals in all parts: the link must match in spite of them and still be opened as
        // given.
        const QString url = QStringLiteral("HTTPS://WWW.YOUTUBE.COM/Channel/Shop");
        widget.addUrl(url);
        widget.addUrl(QStringLiteral("https://facebook.com/x"));
        QVERIFY(guitest::showAndExpose(&widget));
        QTest::mouseClick(widget.button(6), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(recorder_.opened, QList<QUrl>{QUrl(url)});
        // QUrl itself turns scheme and host into lower case, so the path is where a lost capital
        // would show.
        QCOMPARE(recorder_.opened.first().path(), QStringLiteral("/Channel/Shop"));
    }

private:
    // A member and not a local, because the handlers registered in init keep pointing to it until
    // cleanup.
    UrlRecorder recorder_;
};

BRIVOLA_GUI_TEST_MAIN(TestSocialLinks)
#include "tst_sociallinks.moc"
