// The conversation view showing messages whose values from the server are
// odd: dates at the ends of the range, very long texts and names, media of
// no, negative or huge sizes and without file references, replies and
// forwards naming what the client does not know, repeated and odd ids in one
// page, odd reaction counts. The view lays them out and paints them.

#include "tests/gui/chatview/chatviewrig.h"

#include "app/core/appservices.h"
#include "base/history/historiesmanager.h"
#include "base/history/historyitem.h"
#include "gui/historylinks/historyitemlinks.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/updates/userupdates.h"

#include <limits>

using chatviewtest::kOrganization;
using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::base::History;
using msgrig::TLBool;
using msgrig::TLint;
using msgrig::TLlong;
using msgrig::TLstring;

namespace {

// Negating kMin or adding 1 to kMax does not fit in qint32, so these two values expose code that
// computes with a size, date or count before bounding it.
constexpr qint32 kMin = std::numeric_limits<qint32>::min();
constexpr qint32 kMax = std::numeric_limits<qint32>::max();

// Each value has one row in pageWithOddMessage_data. Most are built in the switch of oddMessage;
// the two replies and the forward are told apart after it, and LongName changes the sender's
// record in the test instead of the message. A new value needs both a row and a place where it
// takes effect.
enum class Odd {
    DateZero,
    DateSmallest,
    DateLargest,
    LongText,
    CutSurrogatePair,
    LoneSurrogates,
    PhotoNoSize,
    PhotoNegativeSize,
    PhotoHugeSize,
    PhotoNoSizes,
    PhotoEmptyReference,
    DocumentHuge,
    DocumentNegative,
    DocumentImageHuge,
    VideoHuge,
    AudioNegative,
    ReplyUnknown,
    ReplyItself,
    ForwardUnknown,
    RepeatedId,
    IdZero,
    ReactionsOdd,
    ReactionLoneSurrogate,
    PhotoHugeBytes,
    LongName,
    GalleryOddSizes,
};

// Builds a photo with exactly one size entry. A negative width also forces the declared byte count
// to -1, whatever was passed: -50 by -70 gives -1, while 300 by 200 with kMax keeps kMax.
QSharedPointer<tl::TLPhoto> photoWith(qint64 id, qint32 width, qint32 height, bool reference,
                                      qint32 bytes = 0)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    // Without a reference the location object still exists with all its fields zero, so the reader
    // meets an empty location, not a null pointer.
    const auto location =
        reference ? QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id)),
                                                                TLint(kOrganization), TLlong(5))
                  : QSharedPointer<tl::TL_fileLocation>::create(TLlong(0), TLint(0), TLlong(0));
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(TLstring(QStringLiteral("m")), location,
                                                          TLint(width), TLint(height),
                                                          TLint(width < 0 ? -1 : bytes)));
    return QSharedPointer<tl::TL_photo>::create(
        TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
}

// Every document made here has a file name of 5004 characters, 5000 times "f" and ".bin", so each
// document row tests the eliding of a long name along with its own odd value.
QSharedPointer<tl::TLMessageMedia> documentWith(qint64 id, qint32 size,
                                                const QSharedPointer<tl::TLDocumentAttribute>& attr,
                                                const QString& mime)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(
        TLstring(QString(5000, QLatin1Char('f')) + QStringLiteral(".bin"))));
    // Callers with nothing to add pass {}, a null pointer, which must not get into the attribute
    // list.
    if (attr)
        attributes.append(attr);
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(quint64(id)), TLlong(5), TLint(1700), TLstring(mime), TLint(size),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring(QStringLiteral("s"))), TLint(1),
            attributes, QSharedPointer<tl::TL_documentTypeFile>::create()));
}

// Message `id` of the peer, made odd as asked.
QSharedPointer<tl::TLMessage> oddMessage(qint32 peer, qint32 id, Odd odd)
{
    // The peer is the sender and the own account the receiver, so each odd message is an incoming
    // one.
    const auto from = msgrig::senderOf(peer);
    const auto to = msgrig::userPeer(chatviewtest::selfId);
    QString text = QStringLiteral("%1 odd one").arg(id);
    // Dates follow the ids, 60 apart: id 10 gets kNoon + 600. Only the three date cases replace
    // this value.
    qint32 date = chatviewtest::kNoon + id * 60;
    // Kept apart from id because a record may name another id than the one its caller stores it
    // under.
    qint32 messageId = id;
    // Declared as the base type so that any case can put its own media here; cases that leave it
    // alone send the explicit empty media, never a null pointer.
    QSharedPointer<tl::TLMessageMedia> media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    switch (odd) {
        case Odd::DateZero:
            date = 0;
            break;
        case Odd::DateSmallest:
            date = kMin;
            break;
        case Odd::DateLargest:
            date = kMax;
            break;
        case Odd::LongText:
            // Five characters 20000 times make 100000 characters, with spaces where lines can
            // break.
            text = QStringLiteral("word ").repeated(20000);
            break;
        // In UTF-16 units: 255 letters, a pair at 255 and 256, a space, then 7933 letters up to
        // 8191, and a pair at 8191 and 8192. A cut after 256 units or after 8192 units therefore
        // splits a pair. Changing the length of any piece moves the pairs off these limits.
        case Odd::CutSurrogatePair:
            // The longest text kept ends inside the pair; so does the preview.
            text = QStringLiteral("a").repeated(255) + QStringLiteral("\U0001F600 ") +
                   QStringLiteral("y").repeated(8191 - 258) + QStringLiteral("\U0001F600");
            break;
        case Odd::LoneSurrogates:
            // Three malformed sequences: a high half with no low one, a low half with no high one,
            // and both in the wrong order. They are joined from single QChar values, as each half
            // is only one UTF-16 unit.
            text = QStringLiteral("lone ") + QChar(0xD83D) + QStringLiteral(" high, ") +
                   QChar(0xDE00) + QStringLiteral(" low, reversed ") + QChar(0xDE00) +
                   QChar(0xD83D);
            break;
        case Odd::ReactionLoneSurrogate:
            // The count of 2 is ordinary, so the counter is not dropped for its number and the
            // broken emoji itself has to be handled.
            reactions->reactionCounters.append(
                QSharedPointer<tl::reactions::TL_reactionCounter>::create(
                    QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
                        TLstring(QString(QChar(0xD83D)))),
                    TLint(2), QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
            break;
        case Odd::GalleryOddSizes: {
            tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photos;
            // Covers zero area, extreme ratios both ways, negative sides, an area far beyond 32
            // bits, and a zero height alone, which breaks a ratio computed as width by height.
            const QList<std::pair<qint32, qint32>> sizes = {{0, 0},   {kMax, 1},    {1, kMax},
                                                            {-5, -5}, {kMax, kMax}, {300, 0}};
            // Each photo gets its own id: message 10 uses 7200 to 7205, away from the 7010 that a
            // single photo of the same message would have.
            for (int i = 0; i < sizes.size(); ++i)
                photos.append(
                    photoWith(7100 + id * 10 + i, sizes.at(i).first, sizes.at(i).second, true));
            media = QSharedPointer<tl::TL_messageMediaPhotoGallery>::create(photos);
            break;
        }
        case Odd::PhotoHugeBytes:
            // The dimensions are ordinary; only the declared byte count is at the limit.
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                photoWith(7000 + id, 300, 200, true, kMax));
            break;
        case Odd::PhotoNoSize:
            media =
                QSharedPointer<tl::TL_messageMediaPhoto>::create(photoWith(7000 + id, 0, 0, true));
            break;
        case Odd::PhotoNegativeSize:
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                photoWith(7000 + id, -50, -70, true));
            break;
        case Odd::PhotoHugeSize:
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                photoWith(7000 + id, kMax, kMax, true));
            break;
        case Odd::PhotoNoSizes:
            // Built by hand because photoWith always appends a size. Here the list is empty, so
            // code that picks the best size finds no entry at all.
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                QSharedPointer<tl::TL_photo>::create(
                    TLlong(quint64(7000 + id)), TLlong(5), TLint(1700), TLstring(QString()),
                    QSharedPointer<tl::TL_geoPointEmpty>::create(),
                    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>()));
            break;
        case Odd::PhotoEmptyReference:
            media = QSharedPointer<tl::TL_messageMediaPhoto>::create(
                photoWith(7000 + id, 300, 200, false));
            break;
        case Odd::DocumentHuge:
            media = documentWith(8000 + id, kMax, {}, QStringLiteral("application/octet-stream"));
            break;
        case Odd::DocumentNegative:
            media = documentWith(8000 + id, -1, {}, QString());
            break;
        case Odd::DocumentImageHuge:
            // The declared sides are kMax while the file claims only 100 bytes, so the byte size
            // gives no hint that the picture is too large to lay out as declared.
            media = documentWith(
                8000 + id, 100,
                QSharedPointer<tl::TL_documentAttributeImageSize>::create(TLint(kMax), TLint(kMax)),
                QStringLiteral("image/png"));
            break;
        case Odd::VideoHuge:
            media = documentWith(8000 + id, kMax,
                                 QSharedPointer<tl::TL_documentAttributeVideo>::create(
                                     TLint(kMax), TLint(kMax), TLint(kMin)),
                                 QStringLiteral("video/mp4"));
            break;
        case Odd::AudioNegative:
            media = QSharedPointer<tl::TL_messageMediaAudio>::create(
                QSharedPointer<tl::TL_audio>::create(
                    TLlong(quint64(8000 + id)), TLlong(5), TLint(1700), TLint(kMin),
                    TLstring(QStringLiteral("audio/ogg")), TLint(-5), TLint(1)));
            break;
        // With id 10 the record names 9, so the page holds 9 twice and no 10. The test looks the
        // message up under 9 and accepts 19 items for this reason.
        case Odd::RepeatedId:
            // Stored under its own id, names the one before it.
            messageId = id - 1;
            break;
        case Odd::IdZero:
            messageId = 0;
            break;
        case Odd::ReactionsOdd:
            // All four counters carry the same emoji. Adding up just kMax and 123456 already
            // overflows qint32, and 0 and -3 are counts no real reaction has.
            for (const qint32 count : {kMax, 0, -3, 123456})
                reactions->reactionCounters.append(
                    QSharedPointer<tl::reactions::TL_reactionCounter>::create(
                        QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
                            TLstring(QString::fromUtf8("\xF0\x9F\x91\x8D"))),
                        TLint(count),
                        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(kMax)))));
            break;
        // Reached by the replies, the forward and LongName, which keep the plain text and empty
        // media. A new enum value without a case also lands here and silently gives an ordinary
        // message.
        default:
            break;
    }
    // Must come after the switch, since several cases replace the text.
    const auto rich = msgrig::richText(text);
    // A reply to itself points at its own id, which would loop in code that follows replies
    // without a stop. The other target, 987654, is far outside the page of ids 1 to 20.
    if (odd == Odd::ReplyUnknown || odd == Odd::ReplyItself)
        return QSharedPointer<tl::TL_messageReply>::create(
            TLBool(false), TLBool(false), TLBool(false), TLint(messageId),
            TLint(odd == Odd::ReplyItself ? messageId : 987654), from, to, TLint(date), rich, media,
            TLint(0), reactions);
    if (odd == Odd::ForwardUnknown)
        return QSharedPointer<tl::TL_messageForwarded>::create(
            TLBool(false), TLBool(false), TLint(messageId), msgrig::senderOf(777777), TLint(kMin),
            from, to, TLint(date), rich, media, reactions);
    // The integer after the media is kMin in every plain message built here, on top of the oddity
    // asked for.
    return QSharedPointer<tl::TL_message>::create(TLBool(false), TLBool(false), TLBool(false),
                                                  TLBool(false), TLint(messageId), from, to,
                                                  TLint(date), rich, media, TLint(kMin), reactions);
}

}  // namespace

// QTest keeps row values by meta type, so the enum must be declared before addColumn and QFETCH
// use it. The macro specializes a Qt template and has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Odd)

class TestHistoryViewOddValues : public QObject {
    Q_OBJECT

private slots:
    // Runs once: the window, the store and the session started here serve all rows.
    void initTestCase()
    {
        // As the program does at start: links and boxes of the items.
        crv::base::installHistoryItemServices();
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        rig_.window()->resize(1000, 700);
    }
    void cleanupTestCase() { rig_.stopAll(); }
    // QTest calls this before each row. Activation is carried out by the window system some time
    // later, hence the wait; if it times out, the row fails without running its body.
    void init()
    {
        rig_.window()->showNormal();
        rig_.window()->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(crv::AppServices::instance()->isInForeground(), kWait);
    }

    void pageWithOddMessage_data();
    void pageWithOddMessage();
    void pushedOddUpdates();

private:
    // Nothing resets the rig between rows, so users, messages and scroll positions left by one row
    // are still there in the next.
    Rig rig_;
};

// QTest pairs this with pageWithOddMessage by the _data suffix. The row names also become the
// screenshot names, so they need to stay distinct.
void TestHistoryViewOddValues::pageWithOddMessage_data()
{
    // The column name must equal the variable name in QFETCH, or the row fails at run time.
    QTest::addColumn<Odd>("odd");
    QTest::newRow("date zero") << Odd::DateZero;
    QTest::newRow("date smallest") << Odd::DateSmallest;
    QTest::newRow("date largest") << Odd::DateLargest;
    QTest::newRow("long text") << Odd::LongText;
    QTest::newRow("surrogate pair cut") << Odd::CutSurrogatePair;
    QTest::newRow("lone surrogates") << Odd::LoneSurrogates;
    QTest::newRow("photo of no size") << Odd::PhotoNoSize;
    QTest::newRow("photo of negative size") << Odd::PhotoNegativeSize;
    QTest::newRow("photo of huge size") << Odd::PhotoHugeSize;
    QTest::newRow("photo without sizes") << Odd::PhotoNoSizes;
    QTest::newRow("photo without file reference") << Odd::PhotoEmptyReference;
    QTest::newRow("document of huge size") << Odd::DocumentHuge;
    QTest::newRow("document of negative size") << Odd::DocumentNegative;
    QTest::newRow("image document of huge size") << Odd::DocumentImageHuge;
    QTest::newRow("video of huge size") << Odd::VideoHuge;
    QTest::newRow("audio of negative size") << Odd::AudioNegative;
    QTest::newRow("reply to unknown") << Odd::ReplyUnknown;
    QTest::newRow("reply to itself") << Odd::ReplyItself;
    QTest::newRow("forward from unknown") << Odd::ForwardUnknown;
    QTest::newRow("repeated id") << Odd::RepeatedId;
    QTest::newRow("id zero") << Odd::IdZero;
    QTest::newRow("odd reactions") << Odd::ReactionsOdd;
    QTest::newRow("reaction of a lone surrogate") << Odd::ReactionLoneSurrogate;
    QTest::newRow("photo of huge declared bytes") << Odd::PhotoHugeBytes;
    QTest::newRow("sender of a long name") << Odd::LongName;
    QTest::newRow("gallery of odd sizes") << Odd::GalleryOddSizes;
}

// Twenty messages of which the tenth is odd: the view opens on them, lays
// them out within sane bounds and paints them.
void TestHistoryViewOddValues::pageWithOddMessage()
{
    QFETCH(Odd, odd);
    crv::base::RVPeerData* peer = rig_.friendWith(0);
    const qint32 peerId = qint32(peer->peerId().id);
    const QByteArray input = chatviewtest::bytesOf(*peer->inputPeer());
    // The name grows to 100000 characters before the conversation is opened, so the very first
    // layout already meets it. The tenth message itself stays ordinary in this row.
    if (odd == Odd::LongName)
        rig_.model()->addUser(
            msgrig::userRecord(peerId, kOrganization, QStringLiteral("name ").repeated(20000)),
            true);
    for (qint32 id = 1; id <= 20; ++id) {
        const QSharedPointer<tl::TLMessage> message =
            id == 10 ? oddMessage(peerId, id, odd) : chatviewtest::mixRecord(peerId, id);
        // Stored under the loop's id, not the record's own: for the repeated id, entry 10 holds a
        // record that says 9, and for id zero one that says 0.
        rig_.store->addMessage(input, id, chatviewtest::bytesOf(*message));
    }
    History* history = rig_.historyOf(peer);
    // Only message 20 is put into the model by hand. The other nineteen wait in the store, so the
    // odd one arrives in a loaded page, as it would from the server.
    history->prependTlMessages({chatviewtest::mixRecord(peerId, 20)});
    history->setDialogState(20, 0);
    history->setLoaded();

    QVERIFY(rig_.openAndSettle(peer));
    QVERIFY(history->height() > 0);
    // No item is higher than a few screens.
    int items = 0;
    for (crv::base::HistoryItem* item = history->itemAt(0); item; item = item->next()) {
        ++items;
        // The lower bound catches heights that collapsed or wrapped to negative; the upper one
        // catches a kMax side taken at face value.
        QVERIFY2(item->height() > 0 && item->height() < 40000,
                 qPrintable(QString::number(item->height())));
        QVERIFY(item->width() <= rig_.content()->width());
    }
    // Twenty records give twenty items, except with the repeated id, where only 1 to 9 and 11 to
    // 20 are distinct.
    QVERIFY(items >= 19);
    // The odd one is in place.
    const qint32 oddId = odd == Odd::RepeatedId ? 9 : odd == Odd::IdZero ? 0 : 10;
    crv::base::HistoryBaseMessage* shown =
        rig_.model()->message(crv::base::MessageKey{peer->peerId(), oddId});
    // Being in the model is not enough: without a block the message has no place in the laid out
    // history, and the scrolling below relies on its top().
    QVERIFY(shown && shown->block());
    // A header depends on the message before: 10 has left the day of 9, and 11 is back on an
    // ordinary day after 10, so both must carry one.
    if (odd == Odd::DateZero || odd == Odd::DateSmallest || odd == Odd::DateLargest) {
        // Its day differs from both neighbours': each of the three starts a day.
        for (const qint32 id : {10, 11}) {
            crv::base::HistoryBaseMessage* item =
                rig_.model()->message(crv::base::MessageKey{peer->peerId(), id});
            QVERIFY2(item->hasComponent(crv::base::HistoryItemComponent::DateHeader),
                     qPrintable(QString::number(id)));
        }
    }
    // Leaves 80 pixels of what comes before in sight. A message near the top is clamped: a top of
    // 50 gives 0, not -30.
    rig_.bar()->setValue(std::max(0, shown->top() - 80));
    QVERIFY(rig_.settle(history));
    guitest::saveScreenshot(rig_.window(), QTest::currentDataTag());
    QVERIFY(!rig_.view()->messageList()->viewport()->grab().isNull());
    // Scrolled through from top to bottom, painting each screen.
    for (int value = 0; value <= rig_.bar()->maximum(); value += rig_.viewportHeight() / 2) {
        rig_.bar()->setValue(value);
        // repaint() paints at once. With update() the requests would merge until the event loop
        // runs, and the positions in between would never be painted.
        rig_.view()->messageList()->viewport()->repaint();
    }
    // Half-screen steps can miss the end: with a step of 300 and a maximum of 1000 the loop stops
    // at 900.
    rig_.bar()->setValue(rig_.bar()->maximum());
    QVERIFY(rig_.settle(history));
    QVERIFY(history->lastMessage());
    // Neither an id of 0 nor a date later than all the others may displace the newest message; 20
    // stays last in every row.
    QCOMPARE(history->lastMessage()->id(), 20);
    QVERIFY(!history->lastMessage()->previewText().isEmpty());
}

// Odd updates pushed by the server while the conversation is open: edits and
// deletions of messages and chats never loaded, reactions of odd counts,
// read marks at the ends of the range, new messages of odd ids, of a chat
// the client does not know and of a date far ahead. The view keeps showing
// the conversation; the reactions nobody gave are not shown.
void TestHistoryViewOddValues::pushedOddUpdates()
{
    namespace up = tl::updates;
    crv::base::RVPeerData* peer = rig_.friendWith(30);
    History* history = rig_.openAndSettle(peer);
    QVERIFY(history);
    const qint32 peerId = qint32(peer->peerId().id);
    const auto peerOf = [peerId] { return msgrig::userPeer(peerId); };
    // Generic because each update has its own type. All of them go into one sequence for the
    // organization, and the wait further down relies on that order.
    const auto push = [this](const auto& update) {
        rig_.updates->appendUser(kOrganization, update);
    };
    const auto idsOf = [](const QList<qint32>& ids) {
        tl::core::TLTypeBoxed<tl::core::TLvector<TLint>> out;
        for (const qint32 id : ids)
            out.append(TLint(id));
        return out;
    };

    push(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), peerOf(), TLint(4242), msgrig::richText(QStringLiteral("x")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0)));
    push(QSharedPointer<up::TL_userUpdateEditMessage>::create(
        TLint(kOrganization), QSharedPointer<tl::TL_peerChat>::create(TLint(99999)), TLint(1),
        msgrig::richText(QStringLiteral("x")), QSharedPointer<tl::TL_messageMediaEmpty>::create(),
        TLint(0)));
    // Of these ids only 29 is meant to hit a loaded message, and it comes twice, so the second
    // deletion meets one already deleted. The rest lie at or below zero or beyond the newest.
    push(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
        TLint(kOrganization), peerOf(), idsOf({kMin, -1, 0, 29, 29, 4242, kMax}), TLint(0)));
    push(QSharedPointer<up::TL_userUpdateDeleteMessages>::create(
        TLint(kOrganization), QSharedPointer<tl::TL_peerChannel>::create(TLint(99999)),
        idsOf({1, 2}), TLint(0)));
    auto reactions = QSharedPointer<tl::reactions::TL_messageReactions>::create();
    // Four counters of one emoji of which only the last has a count above zero. The check at the
    // end expects exactly that one, so the others must be neither shown nor added in.
    for (const qint32 count : {0, -7, kMin, 4})
        reactions->reactionCounters.append(
            QSharedPointer<tl::reactions::TL_reactionCounter>::create(
                QSharedPointer<tl::reactions::TL_reactionEmoji>::create(
                    TLstring(QString::fromUtf8("\xE2\x9D\xA4"))),
                TLint(count), QSharedPointer<tl::TL_realDateTime>::create(TLlong(1700000000))));
    push(QSharedPointer<up::TL_userUpdateMessageReactions>::create(TLint(kOrganization), peerOf(),
                                                                   TLint(28), reactions, TLint(0)));
    // The same reactions for an id that was never loaded: there is no message to attach them to.
    push(QSharedPointer<up::TL_userUpdateMessageReactions>::create(
        TLint(kOrganization), peerOf(), TLint(4242), reactions, TLint(0)));
    // Both marks lie below every real message id, so they must not move the read position
    // backwards or spoil the unread count.
    push(QSharedPointer<up::TL_userUpdateReadHistory>::create(TLint(kOrganization), peerOf(),
                                                              TLint(kMin), TLint(-1), TLint(0)));
    push(QSharedPointer<up::TL_userUpdateReadHistory>::create(
        TLint(kOrganization), QSharedPointer<tl::TL_peerChat>::create(TLint(99999)), TLint(kMax),
        TLint(3), TLint(0)));
    // A message of a chat never named, then one of the peer dated far ahead.
    auto stray = QSharedPointer<tl::TL_message>::create(
        TLBool(true), TLBool(false), TLBool(false), TLBool(false), TLint(5),
        msgrig::senderOf(777777), QSharedPointer<tl::TL_peerChat>::create(TLint(99999)),
        TLint(chatviewtest::kNoon), msgrig::richText(QStringLiteral("stray")),
        QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
        QSharedPointer<tl::reactions::TL_messageReactions>::create());
    push(QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), stray, TLlong(0),
                                                             TLint(0)));
    // Id 31 follows the 30 messages of the conversation, so it becomes the last one whatever its
    // date says.
    auto ahead = oddMessage(peerId, 31, Odd::DateLargest);
    push(QSharedPointer<up::TL_userUpdateNewMessage>::create(TLint(kOrganization), ahead, TLlong(0),
                                                             TLint(0)));

    // Message 31 was pushed last, so its arrival is the sign that the updates before it have been
    // handled. An update added after it would not be covered by this wait.
    QTRY_VERIFY_WITH_TIMEOUT(history->lastMessage() && history->lastMessage()->id() == 31, kWait);
    QVERIFY(rig_.settle(history));
    // Updates naming other chats must not switch the open conversation.
    QCOMPARE(rig_.view()->history(), history);
    crv::base::HistoryBaseMessage* deleted =
        rig_.model()->message(crv::base::MessageKey{peer->peerId(), 29});
    // Both outcomes are accepted: the message is gone from the model, or it stays there marked as
    // deleted.
    QVERIFY(!deleted || deleted->isDeleted());
    // The neighbour of the deleted message was not in the list and must survive; the reaction
    // checks below use it too.
    QVERIFY(!rig_.model()->message(crv::base::MessageKey{peer->peerId(), 28})->isDeleted());
    // An edit, a read mark and a new message all named this chat, and none of them may leave a
    // history behind.
    QVERIFY(!rig_.model()->history(PeerId{PeerId::Chat, 99999}, false));
    crv::base::HistoryMessage* reacted =
        rig_.model()->message(crv::base::MessageKey{peer->peerId(), 28})->toHistoryMessage();
    // The counts 0, -7 and kMin are dropped and 4 is kept as it came, not as a sum.
    QCOMPARE(reacted->reactions().size(), 1);
    QCOMPARE(reacted->reactions().first().count(), 4);
    QVERIFY(history->unreadCount() >= 0);
    // Brings message 31 into the viewport, so the far date is laid out and painted before the
    // screenshot.
    rig_.bar()->setValue(rig_.bar()->maximum());
    QVERIFY(rig_.settle(history));
    guitest::saveScreenshot(rig_.window(), QStringLiteral("pushed odd updates"));
}

int main(int argc, char** argv)
{
    // The test class has Q_OBJECT in a .cpp file, so its moc output is included below; without
    // that the meta-object is undefined at link time.
    return windowstest::runTests<TestHistoryViewOddValues>(argc, argv);
}

#include "tst_historyviewoddvalues.moc"
