/*
 * Checks how link text becomes an AppLink and how a waiting link is offered to listeners.
 * Table-driven tests feed custom-scheme and web texts to the two parsers and compare type,
 * organisation and token, and another test sends the builders' output back through the web parser.
 * The dispatch tests open links in front of small recording listeners and look at what stays
 * pending after their answers. The link host, the runtime configuration and the pending link are
 * process-wide, so the tests set or reset them instead of holding them in the test object.
 */
#include <QtTest>

#include "base/appmanager/applink.h"
#include "config/deployment.h"
#include "config/runtimeconfig.h"

using crv::AppLink;
using crv::AppLinksListener;

namespace {

// The "dots are literal" row depends on the dots in this host: used as an unescaped pattern, it
// would also match 127x0x0x1.
const QString kHost = QStringLiteral("127.0.0.1");

// Constructing one is enough to be asked by AppLink::open, and destroying it ends that, so the
// tests control who listens through scope alone. It gives the same answer to each link and keeps
// the link's parts joined by slashes, for example org/12/abc.
class RecordingListener : public AppLinksListener {
public:
    explicit RecordingListener(int answer) : answer(answer) {}
    int openAppLink(const AppLink& link) override
    {
        seen.append(link.parts().join(QLatin1Char('/')));
        return answer;
    }
    int answer;
    QStringList seen;
};

}  // namespace

class TestAppLink : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row. One test clears the host and others leave
    // a link pending, so both are put back here; otherwise results would depend on the order of
    // the tests.
    void init()
    {
        crv::config::deployment().linkHost = kHost;
        AppLink::setPending(AppLink());
    }

    // Type 0 and an empty link are separate results here. Text with the right scheme but an
    // unknown shape is not empty, while a foreign scheme, a capital one or no text gives an empty
    // link. The organisation can survive in an unrecognised link, as 12 does in org/12/other/t.
    void parsesCustomScheme_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("orgId");
        QTest::addColumn<QString>("token");

        QTest::newRow("alias") << "brivola:///org/12/abc" << 1 << false << 12 << "abc";
        QTest::newRow("joinchat") << "brivola:///org/12/joinchat/xyz" << 2 << false << 12 << "xyz";
        QTest::newRow("calls") << "brivola:///org/7/calls/t_1" << 3 << false << 7 << "t_1";
        QTest::newRow("joinmeeting") << "brivola:///org/7/joinmeeting/m" << 4 << false << 7 << "m";
        // A negative number is read as it stands but rules out the alias type. Text that does not
        // fit a 32-bit number becomes 0 and the link is still an alias, as the rows with x and
        // 99999999999 show.
        QTest::newRow("negative org") << "brivola:///org/-5/abc" << 0 << false << -5 << "";
        QTest::newRow("org and id only") << "brivola:///org/12" << 0 << false << 0 << "";
        QTest::newRow("org only") << "brivola:///org" << 0 << false << 0 << "";
        QTest::newRow("trailing slash") << "brivola:///org/12/abc/" << 0 << false << 12 << "";
        QTest::newRow("unknown word") << "brivola:///org/12/other/t" << 0 << false << 12 << "";
        QTest::newRow("too many parts")
            << "brivola:///org/12/joinchat/a/b" << 0 << false << 12 << "";
        QTest::newRow("non-numeric org") << "brivola:///org/x/abc" << 1 << false << 0 << "abc";
        QTest::newRow("org beyond 32 bits")
            << "brivola:///org/99999999999/abc" << 1 << false << 0 << "abc";
        QTest::newRow("confirm email")
            << "brivola:///confirm-auth-email/t1" << 5 << false << 0 << "t1";
        QTest::newRow("confirm email, third part")
            << "brivola:///confirm-auth-email/t1/x" << 0 << false << 0 << "";
        QTest::newRow("password recovery")
            << "brivola:///auth-email-password-recovery/r2" << 6 << false << 0 << "r2";
        QTest::newRow("capital scheme") << "BRIVOLA:///org/12/abc" << 0 << true << 0 << "";
        QTest::newRow("capital word") << "brivola:///ORG/12/abc" << 0 << false << 0 << "";
        QTest::newRow("web link") << "https://127.0.0.1/12/abc" << 0 << true << 0 << "";
        QTest::newRow("empty") << "" << 0 << true << 0 << "";
        // The 3 is not in the text: with joinmeeting as the first part, the organisation comes
        // from the runtime configuration, and 3 is its default.
        QTest::newRow("joinmeeting first") << "brivola:///joinmeeting/x" << 0 << false << 3 << "";
    }

    void parsesCustomScheme()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, empty);
        QFETCH(int, orgId);
        QFETCH(QString, token);
        const AppLink link(text);
        QCOMPARE(link.type(), type);
        QCOMPARE(link.isEmpty(), empty);
        QCOMPARE(link.organizationId(), orgId);
        QCOMPARE(link.token(), token);
    }

    void joinMeetingOrganisationFollowsRuntimeConfig()
    {
        crv::config::RuntimeConfig config;
        config.defaultOrganizationId = 41;
        crv::config::setRuntimeConfig(config);
        QCOMPARE(AppLink(QStringLiteral("brivola:///joinmeeting/x")).organizationId(), 41);
        // Puts the default back, because the "joinmeeting first" row expects 3 and would see 41.
        crv::config::setRuntimeConfig(crv::config::RuntimeConfig());
    }

    // The web parser differs from the custom-scheme one: a trailing slash is accepted, a query is
    // ignored, and the scheme may be in capitals while the token keeps its case (ABC stays ABC).
    void parsesWebLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("orgId");
        QTest::addColumn<QString>("token");

        QTest::newRow("alias") << "https://127.0.0.1/12/abc" << 1 << 12 << "abc";
        QTest::newRow("http") << "http://127.0.0.1/12/abc" << 1 << 12 << "abc";
        QTest::newRow("joinchat, not alias")
            << "https://127.0.0.1/12/joinchat/abc" << 2 << 12 << "abc";
        QTest::newRow("calls") << "https://127.0.0.1/3/calls/c_9" << 3 << 3 << "c_9";
        QTest::newRow("joinmeeting") << "https://127.0.0.1/3/joinmeeting/m1" << 4 << 3 << "m1";
        QTest::newRow("trailing slash") << "https://127.0.0.1/12/abc/" << 1 << 12 << "abc";
        QTest::newRow("query ignored") << "https://127.0.0.1/12/abc?x=1" << 1 << 12 << "abc";
        QTest::newRow("host in capitals") << "HTTPS://127.0.0.1/12/ABC" << 1 << 12 << "ABC";
        QTest::newRow("token stops at dash")
            << "https://127.0.0.1/12/joinchat/ab-cd" << 2 << 12 << "ab";
        QTest::newRow("dots are literal") << "https://127x0x0x1/12/abc" << 0 << 0 << "";
        QTest::newRow("other host") << "https://10.0.0.1/12/abc" << 0 << 0 << "";
        QTest::newRow("no org number") << "https://127.0.0.1/ab/cd" << 0 << 0 << "";
        QTest::newRow("custom scheme") << "brivola:///org/12/abc" << 0 << 0 << "";
    }

    void parsesWebLinks()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, orgId);
        QFETCH(QString, token);
        const AppLink link = AppLink::fromWebLink(text);
        QCOMPARE(link.type(), type);
        // For web links type 0 and empty coincide: text that does not match leaves nothing behind,
        // not even an organisation.
        QCOMPARE(link.isEmpty(), type == 0);
        QCOMPARE(link.organizationId(), orgId);
        QCOMPARE(link.token(), token);
    }

    // The token has an underscore and no dash because the web parser ends a token at a dash:
    // team_1 comes back whole, while ab-cd would come back as ab. Both alias builders parse back
    // as type 1.
    void buildersParseBack()
    {
        struct Case {
            QString link;
            int type;
        };
        const QList<Case> cases = {
            {AppLink::peerAliasLink(5, QStringLiteral("team_1")), 1},
            {AppLink::userAliasLink(5, QStringLiteral("team_1")), 1},
            {AppLink::joinChatLink(5, QStringLiteral("team_1")), 2},
            {AppLink::callLink(5, QStringLiteral("team_1")), 3},
            {AppLink::joinMeetingLink(5, QStringLiteral("team_1")), 4},
        };
        for (const Case& c : cases) {
            const AppLink parsed = AppLink::fromWebLink(c.link);
            QCOMPARE(parsed.type(), c.type);
            QCOMPARE(parsed.organizationId(), 5);
            QCOMPARE(parsed.token(), QStringLiteral("team_1"));
        }
        QCOMPARE(AppLink::joinChatLink(5, QStringLiteral("t")),
                 QStringLiteral("https://127.0.0.1/5/joinchat/t"));
        // The key id is printed signed.
        QCOMPARE(AppLink::approveAuthLink(18446744073709551615ull, QStringLiteral("c0de")),
                 QStringLiteral("https://127.0.0.1/approve-auth?authKeyId=-1&code=c0de"));
        // 9223372036854775808 is 2^63, the first id whose signed form is negative. The check after
        // it takes the id one lower, the largest that prints unchanged.
        QCOMPARE(AppLink::approveAuthLink(9223372036854775808ull, QStringLiteral("a+b&c")),
                 QStringLiteral("https://127.0.0.1/approve-auth?authKeyId=-9223372036854775808&"
                                "code=a+b&c"));
        QCOMPARE(
            AppLink::approveAuthLink(9223372036854775807ull, QStringLiteral("c")),
            QStringLiteral("https://127.0.0.1/approve-auth?authKeyId=9223372036854775807&code=c"));
    }

    void emptyHostTurnsWebLinksOff()
    {
        // The empty host disables both directions: parsing gives an empty link and the builders
        // give an empty string. init() sets the host again for the next test.
        crv::config::deployment().linkHost.clear();
        QVERIFY(AppLink::fromWebLink(QStringLiteral("https://127.0.0.1/12/abc")).isEmpty());
        QVERIFY(AppLink::joinChatLink(5, QStringLiteral("t")).isEmpty());
        QVERIFY(AppLink::approveAuthLink(1, QStringLiteral("c")).isEmpty());
    }

    void dispatchOffersPendingLink()
    {
        RecordingListener later(AppLinksListener::Later);
        AppLink::open(AppLink(QStringLiteral("brivola:///org/12/abc")));
        QCOMPARE(later.seen, QStringList{QStringLiteral("org/12/abc")});
        QCOMPARE(AppLink::pending().token(), QStringLiteral("abc"));

        // Offered again on an empty open; a handler that takes it clears it.
        {
            // Lives only in this block, so it cannot take the links opened further down. The outer
            // listener is offered the same link too, which brings its count to 2 after the block.
            RecordingListener taker(AppLinksListener::Handled);
            AppLink::open(AppLink());
            QCOMPARE(taker.seen.size(), 1);
            QVERIFY(AppLink::pending().isEmpty());
        }
        QCOMPARE(later.seen.size(), 2);

        // A newer link replaces a waiting one; a failure also clears it.
        AppLink::open(AppLink(QStringLiteral("brivola:///org/12/first")));
        AppLink::open(AppLink(QStringLiteral("brivola:///org/12/second")));
        QCOMPARE(AppLink::pending().token(), QStringLiteral("second"));
        {
            RecordingListener failing(AppLinksListener::Failed);
            AppLink::open(AppLink());
            QVERIFY(AppLink::pending().isEmpty());
        }

        // Nothing pending: listeners are not asked.
        const int before = later.seen.size();
        AppLink::open(AppLink());
        QCOMPARE(later.seen.size(), before);
    }

    void unknownLinkStaysPending()
    {
        RecordingListener notMine(AppLinksListener::NotMine);
        AppLink::open(AppLink(QStringLiteral("brivola:///org")));
        QCOMPARE(notMine.seen.size(), 1);
        QVERIFY(!AppLink::pending().isEmpty());
        // The link has the right scheme but no known shape, so it is type 0 without being empty,
        // and a NotMine answer does not clear it.
        QCOMPARE(AppLink::pending().type(), 0);
    }

    void destroyedListenerIsNotAsked()
    {
        // Deleting the listener has to take it out of the set that AppLink::open walks. A leftover
        // entry would mean a call through freed memory, and its Handled answer would clear the
        // link that is expected to stay.
        auto* gone = new RecordingListener(AppLinksListener::Handled);
        delete gone;
        AppLink::open(AppLink(QStringLiteral("brivola:///org/1/a")));
        QCOMPARE(AppLink::pending().token(), QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(TestAppLink)
#include "tst_applink.moc"
