// Text links: their targets, their equality and where a click goes. Web
// targets reach a URL handler installed for the test, never a browser.
#include "base/appmanager/applink.h"
#include "base/textlinkactions.h"
#include "config/deployment.h"
#include "gui/text/textlink.h"
#include "tests/support/logrecorder.h"

#include <QDesktopServices>
#include <QSharedPointer>
#include <QTest>
#include <QUrl>

#include <functional>

using crv::AbstractTextLink;
using LinkPtr = QSharedPointer<AbstractTextLink>;
using MakeLink = std::function<LinkPtr()>;

// Lets Qt Test store a std::function in a data column, which needs a type known to the meta-object
// system.
Q_DECLARE_METATYPE(MakeLink)

namespace {

// Each of these is routed to Opener for the whole run. file and smb are included although links
// with them must not open: if one did, it would be recorded by the test and not reach the desktop.
const QStringList kSchemes{"http", "https", "ftp", "mailto", "file", "smb", "brivola", "corvo"};

// What the desktop opener was given.
class Opener : public QObject {
    Q_OBJECT

public:
    // Addresses in the order they arrived, fully percent-encoded, so that rows compare with one
    // exact spelling. init() empties it before each test and each data row.
    QStringList opened;

public slots:
    // Has to remain a slot named open that takes one QUrl: setUrlHandler() finds it by that name
    // at run time.
    void open(const QUrl& url) { opened.append(url.toString(QUrl::FullyEncoded)); }
};

// A receiver of the program's own links.
class Listener : public crv::AppLinksListener {
public:
    // Records the numeric type and the parts joined with slashes, for example "2
    // org/7/joinchat/abc", and reports the link as handled.
    int openAppLink(const crv::AppLink& link) override
    {
        seen.append(QString::number(link.type()) + QLatin1Char(' ') + link.parts().join('/'));
        return Handled;
    }
    QStringList seen;
};

// A click target that is no text link.
class OtherLink : public crv::base::Link {
public:
    // Differs from the 0 that equals() expects of text links, so a comparison can tell the two
    // apart by type.
    int type() const override { return 3; }
    void onClick() override {}
    bool equals(const crv::base::Link* other) const override { return other == this; }
};

// Returns a factory and not a link, so a table row holds no live object and each call makes a new
// one. Equality is therefore tested between separate objects.
template <typename T>
MakeLink make(const QString& text)
{
    return [text] { return LinkPtr(new T(text)); };
}

// TextLink takes a second argument, which make() cannot pass on. It states whether the link is
// shown in full.
MakeLink web(const QString& text, bool full = true)
{
    return [text, full] { return LinkPtr(new crv::TextLink(text, full)); };
}

// Counts lines, not occurrences: a line that contains the part twice still adds one.
int countLines(const testsupport::LogRecorder& log, const QString& part)
{
    int count = 0;
    for (const QString& line : log.lines())
        count += line.contains(part) ? 1 : 0;
    return count;
}

}  // namespace

class TestTextLink : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void url_data();
    void url();
    void readable_data();
    void readable();
    void equals_data();
    void equals();
    void click_data();
    void click();
    void unsafeSchemeWarns();
    void ownLinksGoToTheApp_data();
    void ownLinksGoToTheApp();

private:
    // The installed URL handlers point at this object, so it has to outlive them.
    // cleanupTestCase() removes them before the test object goes away.
    Opener opener_;
};

void TestTextLink::initTestCase()
{
    for (const QString& scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, &opener_, "open");
}

void TestTextLink::cleanupTestCase()
{
    for (const QString& scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
    // Drops whatever actions the last test installed, so that none are left behind when the tests
    // end.
    crv::setTextLinkActions(nullptr);
}

// Runs before each data row as well. Resetting the actions undoes installTextLinkActions() from an
// earlier test, which the row "mention without actions" depends on.
void TestTextLink::init()
{
    opener_.opened.clear();
    crv::setTextLinkActions(nullptr);
}

void TestTextLink::url_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("bare domain") << "example.com/path?q=1"
                                 << "http://example.com/path?q=1";
    // Characters not allowed in an address are encoded as UTF-8 bytes: the space becomes %20 and ä
    // becomes %C3%A4.
    QTest::newRow("bare domain, encoded") << "example.com/a b/ä"
                                          << "http://example.com/a%20b/%C3%A4";
    QTest::newRow("letters scheme kept") << "https://example.com/x"
                                         << "https://example.com/x";
    QTest::newRow("other letters scheme kept") << "ftp://files.org/f"
                                               << "ftp://files.org/f";
    QTest::newRow("scheme with digits") << "h2tp://example.com/x"
                                        << "http://h2tp://example.com/x";
    QTest::newRow("scheme with plus") << "svn+ssh://host.org/r"
                                      << "http://svn+ssh://host.org/r";
    QTest::newRow("no slashes after scheme") << "mailto:a@b.org"
                                             << "http://mailto:a@b.org";
}

void TestTextLink::url()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QCOMPARE(crv::TextLink(text, true).url(), url);
    // Both classes must turn the same text into the same address.
    QCOMPARE(crv::CustomTextLink(text).url(), url);
}

void TestTextLink::readable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("readable");
    QTest::newRow("encoded path shown decoded")
        << "https://example.com/%C3%A4" << QString::fromUtf8("https://example.com/ä");
    QTest::newRow("plain") << "example.com/x"
                           << "example.com/x";
}

void TestTextLink::readable()
{
    QFETCH(QString, text);
    QFETCH(QString, readable);
    crv::TextLink link(text, false);
    QCOMPARE(link.readable(), readable);
    // Decoding is for display: text() must still return exactly what was passed in.
    QCOMPARE(link.text(), text);
}

void TestTextLink::equals_data()
{
    QTest::addColumn<MakeLink>("first");
    QTest::addColumn<MakeLink>("second");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same web link") << web("a.com/x") << web("a.com/x") << true;
    // The flag is part of a link's identity, so the same address shown in full and shortened are
    // two different links.
    QTest::newRow("shown in full differs")
        << web("a.com/x", true) << web("a.com/x", false) << false;
    // The class alone does not separate these two: a custom link equals a web link with the same
    // text whose flag is false.
    QTest::newRow("custom and web, same text and flag")
        << web("a.com/x", false) << make<crv::CustomTextLink>("a.com/x") << true;
    QTest::newRow("other text") << web("a.com/x") << web("a.com/y") << false;
    QTest::newRow("same e-mail") << make<crv::EmailLink>("a@b.org")
                                 << make<crv::EmailLink>("a@b.org") << true;
    // Here the text is the same and the kind decides: a mention never equals a hashtag.
    QTest::newRow("mention and hashtag, same text")
        << make<crv::MentionLink>("@abc") << make<crv::HashtagLink>("@abc") << false;
    QTest::newRow("other mention")
        << make<crv::MentionLink>("@abc") << make<crv::MentionLink>("@abd") << false;
    QTest::newRow("same bot command")
        << make<crv::BotCommandLink>("/start") << make<crv::BotCommandLink>("/start") << true;
}

void TestTextLink::equals()
{
    QFETCH(MakeLink, first);
    QFETCH(MakeLink, second);
    QFETCH(bool, equal);
    const LinkPtr a = first();
    const LinkPtr b = second();
    QCOMPARE(a->type(), 0);
    QCOMPARE(a->equals(b.data()), equal);
    // Asked in both directions, since each side may run its own implementation and the answers
    // must agree.
    QCOMPARE(b->equals(a.data()), equal);
    QVERIFY(!a->equals(nullptr));
    OtherLink other;
    // equals() gets any click target through the base class, so it must refuse a foreign type, as
    // it does a null pointer above, and not assume a text link.
    QVERIFY(!a->equals(&other));
}

void TestTextLink::click_data()
{
    QTest::addColumn<MakeLink>("link");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("opened");
    const QStringList page{"http://example.com/p"};
    QTest::newRow("web, left") << web("example.com/p") << int(Qt::LeftButton) << page;
    // The middle button opens a link just as the left one does; the right and back buttons open
    // nothing.
    QTest::newRow("web, middle") << web("example.com/p") << int(Qt::MiddleButton) << page;
    QTest::newRow("web, right") << web("example.com/p") << int(Qt::RightButton) << QStringList();
    QTest::newRow("web, back button")
        << web("example.com/p") << int(Qt::BackButton) << QStringList();
    QTest::newRow("https kept") << web("https://example.com/p", false) << int(Qt::LeftButton)
                                << QStringList{"https://example.com/p"};
    // The address itself has no scheme; the link adds mailto: when it opens.
    QTest::newRow("e-mail") << make<crv::EmailLink>("a@b.org") << int(Qt::LeftButton)
                            << QStringList{"mailto:a@b.org"};
    QTest::newRow("e-mail, middle") << make<crv::EmailLink>("a@b.org") << int(Qt::MiddleButton)
                                    << QStringList{"mailto:a@b.org"};
    QTest::newRow("e-mail, right")
        << make<crv::EmailLink>("a@b.org") << int(Qt::RightButton) << QStringList();
    // A click on a custom target opens nothing here, although its url() would give a web address.
    QTest::newRow("custom target")
        << make<crv::CustomTextLink>("example.com/p") << int(Qt::LeftButton) << QStringList();
    QTest::newRow("hashtag") << make<crv::HashtagLink>("#tag") << int(Qt::LeftButton)
                             << QStringList();
    // A mention relies on the installed actions. With none set, the click must pass quietly and
    // not fail.
    QTest::newRow("mention without actions")
        << make<crv::MentionLink>("@abc") << int(Qt::LeftButton) << QStringList();
}

void TestTextLink::click()
{
    QFETCH(MakeLink, link);
    QFETCH(int, button);
    QFETCH(QStringList, opened);
    link()->click(Qt::MouseButton(button));
    QCOMPARE(opener_.opened, opened);
    // onClick() takes no button and has to do what a left click does. The list is emptied first,
    // because otherwise it would hold the results of both calls.
    if (button == Qt::LeftButton) {
        opener_.opened.clear();
        link()->onClick();
        QCOMPARE(opener_.opened, opened);
    }
}

void TestTextLink::unsafeSchemeWarns()
{
    // init() has removed the actions, so they are installed here; the refusal and its warning are
    // tested with them in place.
    crv::base::installTextLinkActions();
    Listener listener;
    // The last text differs from the program's own scheme by one extra letter, so a check that
    // compared just the beginning would let it through.
    for (const QString& text :
         {QStringLiteral("file:///etc/hosts"), QStringLiteral("smb://server/share"),
          QStringLiteral("corvoo://x.org/y")}) {
        // One recorder per link, so that each count below belongs to a single click.
        testsupport::LogRecorder log;
        crv::TextLink(text, true).click(Qt::LeftButton);
        const QString scheme = QUrl(text).scheme();
        // Together the two counts require one warning per refused link, and that it names the
        // scheme.
        QCOMPARE(countLines(log, QStringLiteral("WARN")), 1);
        QCOMPARE(countLines(log, QStringLiteral("link with the scheme %1 not opened").arg(scheme)),
                 1);
    }
    QCOMPARE(opener_.opened, QStringList());
    QCOMPARE(listener.seen, QStringList());

    // The listed schemes still open, without a warning.
    testsupport::LogRecorder log;
    // The counterpart to the loop: a listed scheme reaches the opener and leaves no warning, so
    // the refusal does not hit every scheme but http.
    crv::TextLink(QStringLiteral("ftp://files.org/f"), true).click(Qt::LeftButton);
    QCOMPARE(opener_.opened, QStringList{"ftp://files.org/f"});
    QCOMPARE(countLines(log, QStringLiteral("WARN")), 0);
}

void TestTextLink::ownLinksGoToTheApp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("seen");
    // Three slashes mean an empty host, so the path begins with org. The leading number is the
    // link type, here 2 for joinchat and 3 for calls below.
    QTest::newRow("own scheme") << "brivola:///org/7/joinchat/abc"
                                << "2 org/7/joinchat/abc";
    // The short form leaves out org, and the program puts it in front, so both spellings arrive as
    // the same parts.
    QTest::newRow("short web link") << "https://links.test/7/joinchat/abc"
                                    << "2 org/7/joinchat/abc";
    QTest::newRow("short web link without scheme") << "links.test/7/calls/tok1"
                                                   << "3 org/7/calls/tok1";
}

void TestTextLink::ownLinksGoToTheApp()
{
    QFETCH(QString, text);
    QFETCH(QString, seen);
    // The deployment settings are shared by the whole program. The host must be set before the
    // click so that links.test is taken as the program's own.
    crv::config::deployment().linkHost = QStringLiteral("links.test");
    crv::base::installTextLinkActions();
    Listener listener;
    crv::TextLink(text, true).click(Qt::LeftButton);
    // Reset before the comparisons: a failing QCOMPARE leaves the function at once, and the host
    // would otherwise stay set for later tests.
    crv::config::deployment().linkHost.clear();
    QCOMPARE(listener.seen, QStringList{seen});
    // A link taken by the listener must not be passed to the desktop opener as well.
    QCOMPARE(opener_.opened, QStringList());
}

// Creates an application object before the tests run, which the two test programs above do
// without.
QTEST_MAIN(TestTextLink)
#include "tst_textlink.moc"
