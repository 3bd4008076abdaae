// Search: found messages, users and meetings, the message-search filters,
// and the five search requests with their bases and answers.

#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/mentioned.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/users.h"
#include "tl/schema/search/search.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

namespace se = tl::search;
namespace meeting = tl::calls::scheduled::meeting;

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

QSharedPointer<tl::TLMentionedUserEntities> noPeers()
{
    return QSharedPointer<tl::TL_mentionedUserEntities>::create();
}

QList<quint32> wordsOf(const RVLModel& object)
{
    TLstream stream;
    object.write(stream);
    return words(stream);
}

// The filters of the global message search of each kind.
Vector<se::TLSearchMessagesFilter> filtersOfKind(int kind)
{
    Vector<se::TLSearchMessagesFilter> filters;
    if (kind == 1) {
        filters.append(QSharedPointer<se::TL_searchMessagesFilterChannels>::create());
    } else if (kind == 2) {
        filters.append(QSharedPointer<se::TL_searchMessagesFilterAnonymousChats>::create());
    } else {
        filters.append(QSharedPointer<se::TL_searchMessagesFilterDialogs>::create());
        filters.append(QSharedPointer<se::TL_searchMessagesFilterRegularChats>::create());
        filters.append(QSharedPointer<se::TL_searchMessagesFilterAnonymousChats>::create());
    }
    return filters;
}

}  // namespace

static_assert(std::is_base_of_v<tl::TLOrganizationRequest, se::TLPSearchUsers>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, se::TLPSearchUsers>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, se::TLPSearchUsersAdvanced>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, se::TLPSearchMessages>);
static_assert(!std::is_base_of_v<tl::TLConversationRequest, se::TLPSearchMessages>);
static_assert(std::is_base_of_v<tl::TLConversationRequest, se::TLPSearchConversationMessages>);
static_assert(std::is_base_of_v<tl::TLOrganizationRequest, se::TLPSearchScheduledMeetings>);

static_assert(std::is_same_v<se::TLPSearchUsers::Answer, se::TLSearchUsersResponse>);
static_assert(std::is_void_v<se::TLPSearchUsersAdvanced::Answer>);
static_assert(std::is_same_v<se::TLPSearchMessages::Answer, se::TLFoundMessages>);
static_assert(std::is_same_v<se::TLPSearchConversationMessages::Answer, se::TLFoundMessages>);
static_assert(
    std::is_same_v<se::TLPSearchScheduledMeetings::Answer, se::TLSearchScheduledMeetingsResponse>);

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        const Reader found = reader<se::TLFoundMessages>();
        QTest::newRow("no messages")
            << make<se::TL_foundMessages>(Vector<tl::TLMessage>(), noPeers(), 0) << found
            << QList<quint32>{0x474a4494, kVector, 0} + kNoEntities + QList<quint32>{0};
        QTest::newRow("one message of 12 hits")
            << Maker([] {
                   Vector<tl::TLMessage> messages;
                   messages.append(tl::testsupport::sample<tl::TL_messageEmpty>());
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<se::TL_foundMessages>::create(messages, noPeers(), 12));
               })
            << found
            << QList<quint32>{0x474a4494, kVector, 1} +
                   wordsOf(*tl::testsupport::sample<tl::TL_messageEmpty>()) + kNoEntities +
                   QList<quint32>{12};
        // 16 bytes.
        QTest::newRow("no users, no more")
            << make<se::TL_searchUsersResponse>(Vector<tl::TLUser>(), TLBool(false))
            << reader<se::TLSearchUsersResponse>()
            << QList<quint32>{0x88b8a73e, kVector, 0, kFalse};
        QTest::newRow("one user, more available")
            << Maker([] {
                   Vector<tl::TLUser> users;
                   users.append(QSharedPointer<tl::TL_userEmpty>::create(5, 7));
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<se::TL_searchUsersResponse>::create(users, TLBool(true)));
               })
            << reader<se::TLSearchUsersResponse>()
            << QList<quint32>{0x88b8a73e, kVector, 1, 0x55bb490b, 5, 7, kTrue};
        QTest::newRow("one meeting of 3 hits")
            << Maker([] {
                   Vector<meeting::TLScheduledMeeting> meetings;
                   meetings.append(tl::testsupport::sample<meeting::TL_scheduledMeeting>());
                   return QSharedPointer<RVLModel>(
                       QSharedPointer<se::TL_searchScheduledMeetingsResponse>::create(
                           meetings, noPeers(), 3));
               })
            << reader<se::TLSearchScheduledMeetingsResponse>()
            << QList<quint32>{0xbe6f335e, kVector, 1} +
                   wordsOf(*tl::testsupport::sample<meeting::TL_scheduledMeeting>()) + kNoEntities +
                   QList<quint32>{3};
        const Reader filter = reader<se::TLSearchMessagesFilter>();
        QTest::newRow("channels filter")
            << make<se::TL_searchMessagesFilterChannels>() << filter << QList<quint32>{0x73aa5327};
        QTest::newRow("regular chats filter") << make<se::TL_searchMessagesFilterRegularChats>()
                                              << filter << QList<quint32>{0x8bd8ee88};
        QTest::newRow("anonymous chats filter") << make<se::TL_searchMessagesFilterAnonymousChats>()
                                                << filter << QList<quint32>{0xd22d69a6};
        QTest::newRow("dialogs filter")
            << make<se::TL_searchMessagesFilterDialogs>() << filter << QList<quint32>{0x5cc41e30};
    }

    void records()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);

        checkGolden(make, read, wire);
    }

    // What the searchers take from a page.
    void pageFields()
    {
        TLstream stream = streamOf({0x88b8a73e, kVector, 1, 0x55bb490b, 5, 7, kTrue});
        const QSharedPointer<se::TLSearchUsersResponse> users =
            se::TLSearchUsersResponse::create(stream);
        QCOMPARE(users->users.size(), 1);
        QVERIFY(users->users[0]->asUserEmpty());
        QCOMPARE(users->moreAvailable.value, true);

        TLstream found =
            streamOf(QList<quint32>{0x474a4494, kVector, 0} + kNoEntities + QList<quint32>{40});
        const QSharedPointer<se::TLFoundMessages> page = se::TLFoundMessages::create(found);
        QCOMPARE(page->totalHits.value, 40);
        QVERIFY(page->messages.isEmpty());
        QVERIFY(page->mentionedUserEntities);
    }

    void failures_data()
    {
        addRefusalColumns();

        QTest::newRow("found messages id at the filter factory")
            << reader<se::TLSearchMessagesFilter>()
            << QList<quint32>{0x474a4494, kVector, 0} + kNoEntities + QList<quint32>{0}
            << QStringLiteral("TLSearchMessagesFilter::create : [bad type id : 0x474a4494]");
        QTest::newRow("users answer id at the found messages factory")
            << reader<se::TLFoundMessages>() << QList<quint32>{0x88b8a73e, kVector, 0, kFalse}
            << QStringLiteral("TLFoundMessages::create : [bad type id : 0x88b8a73e]");
        QTest::newRow("found messages id at the users answer factory")
            << reader<se::TLSearchUsersResponse>() << QList<quint32>{0x474a4494}
            << QStringLiteral("TLSearchUsersResponse::create : [bad type id : 0x474a4494]");
        QTest::newRow("users answer id at the meetings answer factory")
            << reader<se::TLSearchScheduledMeetingsResponse>() << QList<quint32>{0x88b8a73e}
            << QStringLiteral(
                   "TLSearchScheduledMeetingsResponse::create : [bad type id : 0x88b8a73e]");
        QTest::newRow("a peer among the messages")
            << reader<se::TLFoundMessages>()
            << QList<quint32>{0x474a4494, kVector, 1, 0x050dd725, 4} + kNoEntities +
                   QList<quint32>{0}
            << QStringLiteral("TLMessage::create : [bad type id : 0x050dd725]");
        QTest::newRow("a user id among the users")
            << reader<se::TLSearchUsersResponse>()
            << QList<quint32>{0x88b8a73e, kVector, 1, 0x4db8459a, 5, kTrue}
            << QStringLiteral("TLUser::create : [bad type id : 0x4db8459a]");
        QTest::newRow("a filter among the meetings")
            << reader<se::TLSearchScheduledMeetingsResponse>()
            << QList<quint32>{0xbe6f335e, kVector, 1, 0x73aa5327} + kNoEntities + QList<quint32>{0}
            << QStringLiteral("TLScheduledMeeting::create : [bad type id : 0x73aa5327]");
        QTest::newRow("more hits than words")
            << reader<se::TLSearchUsersResponse>()
            << QList<quint32>{0x88b8a73e, kVector, 5, 0x55bb490b, 5}
            << QStringLiteral("TLptrVector::fromStream : [items count > available]");
    }

    void failures() { checkRefusalRow(); }

    void requests_data()
    {
        addRequestColumns();

        // 12 bytes beside the text.
        QTest::newRow("searchUsers abc, first page of 5")
            << make<se::TLPSearchUsers>(TLstring("abc"), 5, 0)
            << QList<quint32>{0x4f2dff73, kAbc, 5, 0}
            << QStringLiteral("4f2dff73 63626103 00000005 00000000");
        QTest::newRow("searchUsersAdvanced")
            << make<se::TLPSearchUsersAdvanced>(TLstring("abc"), TLstring(), TLstring(), TLstring(),
                                                TLstring("abc"), 1, -1)
            << QList<quint32>{0x41da71d8, kAbc, 0, 0, 0, kAbc, 1, 0xffffffff} << QString();
        QTest::newRow("searchMessages kind 0: three filters")
            << make<se::TLPSearchMessages>(TLstring("abc"), 10, 20, filtersOfKind(0))
            << QList<quint32>{0xe13d3cdc, kAbc,       10,         20,        kVector,
                              3,          0x5cc41e30, 0x8bd8ee88, 0xd22d69a6}
            << QStringLiteral("e13d3cdc 63626103 0000000a 00000014 1cb5c415 00000003   ");
        QTest::newRow("searchMessages kind 1: channels")
            << make<se::TLPSearchMessages>(TLstring("abc"), 10, 0, filtersOfKind(1))
            << QList<quint32>{0xe13d3cdc, kAbc, 10, 0, kVector, 1, 0x73aa5327} << QString();
        QTest::newRow("searchMessages kind 2: anonymous chats")
            << make<se::TLPSearchMessages>(TLstring("abc"), 10, 0, filtersOfKind(2))
            << QList<quint32>{0xe13d3cdc, kAbc, 10, 0, kVector, 1, 0xd22d69a6} << QString();
        QTest::newRow("searchConversationMessages")
            << make<se::TLPSearchConversationMessages>(
                   QSharedPointer<tl::TLInputPeer>(QSharedPointer<tl::TL_inputPeerChat>::create(4)),
                   TLstring("abc"), 10, 10)
            << QList<quint32>{0x39668077, 0xe678ace1, 4, kAbc, 10, 10}
            << QStringLiteral("39668077 00000004 63626103 0000000a 0000000a");
        QTest::newRow("searchScheduledMeetings")
            << make<se::TLPSearchScheduledMeetings>(TLstring("abc"), 10, 0)
            << QList<quint32>{0xa593830e, kAbc, 10, 0} << QString();
    }

    // Written words and size; the server-side reader gets the same request.
    void requests() { checkRequestRow(); }

    void conversationPeer()
    {
        const QSharedPointer<tl::TLInputPeer> peer =
            QSharedPointer<tl::TL_inputPeerChat>::create(4);
        const QSharedPointer<tl::TLConversationRequest> search =
            QSharedPointer<se::TLPSearchConversationMessages>::create(peer, TLstring("abc"), 10, 0);
        QCOMPARE(search->conversationPeer().data(), peer.data());
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
