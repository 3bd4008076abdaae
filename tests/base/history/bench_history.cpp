// Filing 10,000 messages (250 pages of 40, 20 to 300 characters, over 30
// days) into one history with prependTlMessages, against registering the
// same messages through RVModel::addMessages without placing them; the first
// and the last page; itemAt and searchAbove at the bottom of that history
// against a history of 100 items. And a 30-conversation page: the model's
// parseConversations plus addMessages against decoding the page.

#include "base/history/history.h"
#include "base/history/historymessage.h"
#include "base/model/rvmodel.h"
#include "config/globalconfig.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tl/core/tlstream.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/conversation/conversations.h"
#include "tl/schema/messages/drafts.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using MessagePtr = QSharedPointer<tl::TLMessage>;

namespace {

constexpr qint32 kOrganization = 7;
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
constexpr int kPages = 250;
constexpr int kPageSize = 40;
constexpr int kMessages = kPages * kPageSize;
constexpr qint32 kStart = 1700049600;
// 30 days in seconds, 2592000. initTestCase spreads the message dates over this span in proportion
// to their ids.
constexpr qint32 kSpan = 30 * 86400;

using msgrig::senderOf;

// Builds a text message of `length` letters m, with no styles, media or reactions, so messages
// differ in size only by their text.
tl::TL_message messageOf(qint32 id, qint32 from, qint32 to, qint32 date, int length)
{
    return tl::TL_message(
        TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id), senderOf(from),
        QSharedPointer<tl::TL_peerUser>::create(TLint(to)), TLint(date),
        QSharedPointer<tl::messages::TL_richText>::create(
            TLstring(QString(length, QLatin1Char('m'))),
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::messages::TLTextStyle>>()),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
}

MessagePtr decodedMessage(const tl::TL_message& message)
{
    // Writes the message and reads it back, so the benchmarks work on objects built by the
    // decoder, as for received data, rather than on the hand-built one.
    tl::core::TLstream stream;
    message.write(stream);
    return tl::TLMessage::create(stream);
}

QSharedPointer<tl::TLUser> userRecord(qint32 id)
{
    return msgrig::userRecord(id, kOrganization, QStringLiteral("First"));
}

// A current context with the friend known.
struct Rig {
    Rig()
    {
        // The environment is filled in and installed before the context is initialized. The friend
        // is then added before the history with that user is fetched.
        environment.active = &context;
        rig::installEnvironment(&environment);
        context.initialize();
        context.model()->addUser(userRecord(kFriend), false);
        history = context.model()->history(PeerId::User, kFriend, true);
    }
    // A destructor body runs before the members are destroyed, so the installed pointer is cleared
    // while environment and context still exist.
    ~Rig() { rig::installEnvironment(nullptr); }

    rig::TestEnvironment environment;
    rig::TestContext context{kOrganization};
    // Not owned by the Rig; use it only while the context lives.
    History* history = nullptr;
};

double ratioCheck(const char* what, qint64 measured, qint64 baseline, double limit)
{
    // A baseline of 0 ns is raised to 1 to avoid dividing by zero. For example, 3000000 ns against
    // 2000000 ns logs 3.000 ms, 2.000 ms and ratio 1.50. The limit is only printed: callers
    // compare the result themselves, so a changed limit has to be changed there too.
    const double ratio = double(measured) / double(qMax<qint64>(baseline, 1));
    qInfo("%s: %.3f ms against %.3f ms, ratio %.2f (limit %.1f)", what, measured / 1e6,
          baseline / 1e6, ratio, limit);
    return ratio;
}

}  // namespace

class BenchHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void filing();
    void searchAtBottom();
    void conversationPage();

private:
    // Newest page first, each newest message first.
    QList<QList<MessagePtr>> pages_;
    // A member, so that the storage directory outlasts the test functions; it is removed along
    // with the object.
    QTemporaryDir dir_;
};

void BenchHistory::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    // A fixed seed gives the same text lengths on each run, which keeps timings comparable. The
    // unsigned arithmetic wraps by definition.
    quint32 seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so they are shifted out. The remainder
        // is 0 to 280, and with the 20 added below the lengths run from 20 to 300.
        return int((seed >> 8) % 281);
    };
    for (int page = 0; page < kPages; ++page) {
        QList<MessagePtr> messages;
        for (int i = 0; i < kPageSize; ++i) {
            // Ids fall from 10000 at page 0, entry 0 to 1 at page 249, entry 39, so each page
            // continues just below the one before it.
            const int id = kMessages - (page * kPageSize + i);
            // The product needs 64 bits: 2592000 * 10000 is about 25.9 billion. Id 5000 lands
            // 1296000 seconds after kStart, and a higher id never gets an earlier date.
            const qint32 date = kStart + qint32(qint64(kSpan) * id / kMessages);
            messages.append(decodedMessage(messageOf(id, kSelf, kFriend, date, 20 + next())));
        }
        pages_.append(messages);
    }
}

void BenchHistory::filing()
{
    // The fastest of three passes is kept, as other load on the machine can only add time. Index 0
    // is filing, index 1 registering.
    qint64 best[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    qint64 firstPage = std::numeric_limits<qint64>::max();
    qint64 lastPage = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < 3; ++pass) {
        {
            // Each measurement starts with an empty model, and the braces end this Rig before the
            // next one installs its environment.
            Rig rig;
            QElapsedTimer timer;
            QElapsedTimer pageTimer;
            timer.start();
            for (int page = 0; page < kPages; ++page) {
                pageTimer.start();
                rig.history->prependTlMessages(pages_.at(page));
                const qint64 spent = pageTimer.nsecsElapsed();
                // The first page goes into an empty history, the last into one that already holds
                // 9960 messages. If the cost of a page grew with the history, the ratio of the two
                // would show it.
                if (page == 0)
                    firstPage = qMin(firstPage, spent);
                else if (page == kPages - 1)
                    lastPage = qMin(lastPage, spent);
            }
            best[0] = qMin(best[0], timer.nsecsElapsed());
            // Reaching id 1 shows that filing went down to the oldest message.
            QCOMPARE(rig.history->minLoadedId(), 1);
        }
        {
            Rig rig;
            QElapsedTimer timer;
            timer.start();
            for (const QList<MessagePtr>& page : pages_) {
                // Filling the vector falls within the timed part, so it counts towards the
                // baseline.
                tl::core::TLptrVector<tl::TLMessage> vector;
                for (const MessagePtr& message : page)
                    vector.append(message);
                rig.context.model()->addMessages(vector, true);
            }
            best[1] = qMin(best[1], timer.nsecsElapsed());
            // Guards the baseline: the messages must be in the model but none placed in the
            // history, or both sides would measure the same work.
            QVERIFY(rig.history->isEmpty());
            QCOMPARE(rig.context.model()->messages(rig.history->peerId()).size(), kMessages);
        }
    }
    const double filingRatio =
        ratioCheck("prependTlMessages vs addMessages register-only", best[0], best[1], 1.5);
    const double pageRatio = ratioCheck("last page vs first page", lastPage, firstPage, 2.0);
    // Both ratios have been logged by now, so a failure here does not hide the other figure.
    QVERIFY2(filingRatio <= 1.5, qPrintable(QString::number(filingRatio)));
    QVERIFY2(pageRatio <= 2.0, qPrintable(QString::number(pageRatio)));
}

void BenchHistory::searchAtBottom()
{
    Rig large;
    for (const QList<MessagePtr>& page : pages_)
        large.history->prependTlMessages(page);
    // The searches go by vertical position, so the items must be laid out first.
    large.history->resizeToWidth(600);
    Rig small;
    // A whole page, then another and the newest 20 of the third make 100 items with ids 9901 to
    // 10000, without a gap.
    small.history->prependTlMessages(pages_.first().mid(0, 40));
    small.history->prependTlMessages(pages_.at(1));
    small.history->prependTlMessages(pages_.at(2).mid(0, 20));
    small.history->resizeToWidth(600);

    auto measure = [](History* history) {
        const int bottom = history->height() - 1;
        // Adding up the returned pointers keeps the calls from being optimised away, and a sum of
        // zero would show that nothing was found.
        quintptr sum = 0;
        QElapsedTimer timer;
        qint64 best = std::numeric_limits<qint64>::max();
        for (int pass = 0; pass < 7; ++pass) {
            timer.start();
            for (int i = 0; i < 2000; ++i) {
                // Moves over the four lowest pixel rows, so the position is not the same on each
                // call.
                sum += quintptr(history->itemAt(bottom - (i % 4)));
                sum += quintptr(history->findMessageAbove(bottom + 1));
            }
            best = qMin(best, timer.nsecsElapsed());
        }
        return std::make_pair(best, sum);
    };
    const auto [largeTime, largeSum] = measure(large.history);
    const auto [smallTime, smallSum] = measure(small.history);
    QVERIFY(largeSum != 0 && smallSum != 0);
    // The large history has 100 times the items. A search by halving needs about 14 steps against
    // 7, while one that visited each item would come out far above the limit of 5.
    const double ratio =
        ratioCheck("itemAt/searchAbove 10,000 vs 100 items", largeTime, smallTime, 5.0);
    QVERIFY2(ratio <= 5.0, qPrintable(QString::number(ratio)));
}

void BenchHistory::conversationPage()
{
    constexpr int kConversations = 30;
    tl::core::TLstream stream;
    for (int i = 0; i < kConversations; ++i) {
        // Users 100 to 129 get one conversation each. Its message follows directly, with the id 50
        // that the conversation names, and the decoding loop must read them in this same
        // alternating order.
        const qint32 user = 100 + i;
        tl::conversation::TL_conversation(
            QSharedPointer<tl::TL_peerUser>::create(TLint(user)), TLint(50), TLint(kStart + i),
            TLint(kStart + i), TLint(1),
            QSharedPointer<tl::messages::TL_messageDraftEmpty>::create())
            .write(stream);
        messageOf(50, kSelf, user, kStart + i, 120).write(stream);
    }
    const QByteArray bytes = stream.toByteArray();

    qint64 best[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    Rig rig;
    RVModel* model = rig.context.model();
    for (int pass = 0; pass < 15; ++pass) {
        // Without clearing, later passes would meet conversations and messages already known. The
        // users are added again before the timer starts, so they are not measured.
        model->clear();
        for (int i = 0; i < kConversations; ++i)
            model->addUser(userRecord(100 + i), false);
        QElapsedTimer timer;
        timer.start();
        tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
        tl::core::TLptrVector<tl::conversation::TLConversation> conversations;
        tl::core::TLptrVector<tl::TLMessage> messages;
        for (int i = 0; i < kConversations; ++i) {
            conversations.append(tl::conversation::TLConversation::create(in));
            messages.append(tl::TLMessage::create(in));
        }
        best[0] = qMin(best[0], timer.nsecsElapsed());
        // Decoding has ended, so the second figure covers only the model's work on objects that
        // are already built.
        timer.restart();
        model->parseConversations(conversations, 0);
        model->addMessages(messages, false);
        best[1] = qMin(best[1], timer.nsecsElapsed());
        QCOMPARE(model->historyList(0).size(), kConversations);
        // Shows that the message was linked to its conversation, not merely stored.
        QVERIFY(model->historyList(0).last()->lastMessage());
    }
    // The indices are the other way round from filing: here index 0 is the baseline, decoding, and
    // index 1 the measured work.
    const double ratio =
        ratioCheck("parseConversations + addMessages vs decoding", best[1], best[0], 2.0);
    QVERIFY2(ratio <= 2.0, qPrintable(QString::number(ratio)));
}

// Runs on a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(BenchHistory)
#include "bench_history.moc"
