// Message bubbles, service items and the two components laid out, painted
// into images and hit-tested with the program's theme, on a real context,
// model and histories, and the interface's click targets and painting.

#include "base/history/historyitemservices.h"
#include "base/history/historymedia.h"
#include "base/history/historyservice.h"
#include "base/model/documentmedia.h"
#include "base/model/participants.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/updates/userupdateshandler.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/historylinks/historylinks.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/text/textcommand.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/stripes.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/messages/writepolicy.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/chats.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/roles.h"
#include "tl/schema/updates/userupdates.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace crv::base;
using namespace histrig;
using crv::gui::style;
using MessagePtr = QSharedPointer<tl::TLMessage>;
using MediaPtr = QSharedPointer<tl::TLMessageMedia>;
using ReactionsPtr = QSharedPointer<tl::reactions::TLMessageReactions>;
using Reactions = QList<QPair<QString, int>>;

namespace {

// Ids of the group chat and the channel that init() puts into the model before each test. chat()
// and channel() open their histories by the same ids.
constexpr qint32 kChat = 300;
constexpr qint32 kChannel = 400;
// The width used both to lay histories out and to size the images they are painted into. Points
// taken from bubbleRect() or avatarRect() therefore fall inside the image on either side of the
// history.
constexpr int kWidth = 600;
// An opaque colour laid under an item before it is painted. A pixel that still equals it was left
// untouched, which is how the tests find gaps, round corners and places where no bubble is drawn.
const QColor kBackground(200, 0, 200);

// Reads the global style at the moment of the call, so expected sizes follow whatever theme is in
// place, including one that ScaledStyle has swapped in.
int s(int base)
{
    return crv::gui::scaled(base, style.scale);
}

// The theme at another scale while it lives, as the program builds it.
class ScaledStyle {
public:
    // The old theme is copied before anything is replaced, and the new one is fully loaded before
    // it becomes the global style. Items must be laid out after this point to take the new sizes.
    explicit ScaledStyle(float scale)
    {
        kept_ = style;
        crv::gui::Style scaled(scale);
        scaled.load();
        style = scaled;
    }
    // Runs on each way out of the test, also when a failed QVERIFY or QCOMPARE returns early, so
    // the changed scale does not leak into the tests that follow.
    ~ScaledStyle() { style = kept_; }
    // A copy would put the old theme back a second time, and possibly too early, when it is
    // destroyed.
    ScaledStyle(const ScaledStyle&) = delete;
    ScaledStyle& operator=(const ScaledStyle&) = delete;

private:
    crv::gui::Style kept_;
};

// Builds the counters in the order of the list and gives them one common date. The order matters
// to the reordering test, and the date lets it tell the counters of an update from those the
// message already had.
ReactionsPtr reactionsOf(const Reactions& list, qint64 chosenAt = 0)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> counters;
    for (const auto& [emoticon, count] : list)
        counters.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoticon)),
            TLint(count), QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(chosenAt)))));
    return QSharedPointer<tl::reactions::TL_messageReactions>::create(counters);
}

QSharedPointer<tl::TLPeer> peerOf(const History* history)
{
    // Types other than Chat and Channel fall through to a user peer made from the same id.
    const PeerId peer = history->peer()->peerId();
    if (peer.type == PeerId::Chat)
        return QSharedPointer<tl::TL_peerChat>::create(TLint(qint32(peer.id)));
    if (peer.type == PeerId::Channel)
        return QSharedPointer<tl::TL_peerChannel>::create(TLint(qint32(peer.id)));
    return msgrig::userPeer(qint32(peer.id));
}

// Cases name only the fields they set; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct MessageShape {
    // It also sets the date, kNoon + id, so messages added with rising ids are a second or more
    // apart and in time order. A long-text document takes this id as its own too.
    qint32 id = 1;
    qint32 from = kFriend;
    // The default stays in place when media is set as well; cases that want the media alone must
    // pass an empty text.
    QString text = QStringLiteral("hello");
    bool outgoing = false;
    bool unread = false;
    qint32 replyTo = 0;
    // Wins over replyTo when both are set, because messageOf() tries the forwarded form first.
    qint32 forwardFrom = 0;
    qint64 photo = 0;
    QSharedPointer<tl::TLPhoto> photoRecord;  // used instead of `photo` when set
    QString longText;                         // the preview of a long-text document
    Reactions reactions;
    MediaPtr media;  // used instead of the others when set
};

// The text preview is the document's one attribute, with no file name beside it. The tests expect
// a message carrying such a document to have media of type LongMessage, where fileMedia() below
// leads to Document.
QSharedPointer<tl::TL_document> longTextDocument(quint64 id, const QString& preview)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeTextPreview>::create(TLstring(preview)));
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(5), TLint(1700), TLstring("text/plain"), TLint(10),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3), attributes,
        QSharedPointer<tl::TL_documentTypeFile>::create());
}

MessagePtr messageOf(const History* history, const MessageShape& shape)
{
    const auto from = msgrig::senderOf(shape.from);
    const auto to = peerOf(history);
    const auto text = msgrig::richText(shape.text);
    MediaPtr media = QSharedPointer<tl::TL_messageMediaEmpty>::create();
    // The media choices run from weakest to strongest, each overwriting the one before: photo,
    // photoRecord, longText, then media. A shape with both photo and longText set therefore
    // becomes a long-text document.
    if (shape.photo)
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(msgrig::photoOf(shape.photo));
    if (shape.photoRecord)
        media = QSharedPointer<tl::TL_messageMediaPhoto>::create(shape.photoRecord);
    if (!shape.longText.isEmpty())
        media = QSharedPointer<tl::TL_messageMediaDocument>::create(
            longTextDocument(quint64(shape.id), shape.longText));
    if (shape.media)
        media = shape.media;
    const auto reactions = reactionsOf(shape.reactions);
    // Here shape.from is the one who forwards and shape.forwardFrom the author of the original.
    // The original is dated 50 seconds before kNoon, so it is older than the forward itself: id 11
    // gives kNoon + 11 against kNoon - 50.
    if (shape.forwardFrom)
        return msgrig::decoded<tl::TLMessage>(
            tl::TL_messageForwarded(TLBool(shape.unread), TLBool(shape.outgoing), TLint(shape.id),
                                    msgrig::senderOf(shape.forwardFrom), TLint(kNoon - 50), from,
                                    to, TLint(kNoon + shape.id), text, media, reactions));
    if (shape.replyTo)
        return msgrig::decoded<tl::TLMessage>(
            tl::TL_messageReply(TLBool(shape.unread), TLBool(shape.outgoing), TLBool(false),
                                TLint(shape.id), TLint(shape.replyTo), from, to,
                                TLint(kNoon + shape.id), text, media, TLint(0), reactions));
    return msgrig::decoded<tl::TLMessage>(tl::TL_message(
        TLBool(shape.unread), TLBool(shape.outgoing), TLBool(false), TLBool(false), TLint(shape.id),
        from, to, TLint(kNoon + shape.id), text, media, TLint(0), reactions));
}

QSharedPointer<tl::TLChat> chatRecord(qint32 id)
{
    // The write policy lets members write, in contrast to the channel below. hitTests() relies on
    // the difference: a reaction chip is a click target in this chat and not in the channel.
    return msgrig::decoded<tl::TLChat>(tl::TL_chatPublic(
        TLint(id), TLstring("Room"), TLstring("room"), QSharedPointer<tl::TL_roleRegular>::create(),
        TLint(0), QSharedPointer<tl::TL_photoEmpty>::create(), TLint(2), TLint(1), TLint(0),
        QSharedPointer<tl::calls::TL_callRingPolicyRegular>::create(), TLstring(""),
        QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create()));
}

// A channel where the own user only reads.
QSharedPointer<tl::TLChannel> channelRecord(qint32 id)
{
    return msgrig::decoded<tl::TLChannel>(tl::TL_channel(
        TLint(id), TLstring("News"), TLstring(""), QSharedPointer<tl::TL_roleRegular>::create(),
        TLBool(false), TLBool(false), TLBool(false), TLlong(42), TLint(0),
        QSharedPointer<tl::TL_photoEmpty>::create(), TLint(1), TLint(1), TLstring(""), TLint(0),
        TLBool(false), TLBool(false), TLBool(false), TLint(0), TLint(0), {}));
}

int colorDistance(const QColor& a, const QColor& b)
{
    // The sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white; alpha is ignored. The test background against black gives 200 + 0 + 200 = 400.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The colour over the test background.
QColor over(const QColor& color)
{
    // Letting QPainter blend one real pixel gives the expected value the same rounding as the
    // painted items. Black at alpha 128 over the background's 200, 0, 200 comes out near 100, 0,
    // 100.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    p.fillRect(0, 0, 1, 1, color);
    p.end();
    return image.pixelColor(0, 0);
}

// A photo with one cached square size of red and blue columns two pixels
// wide.
QSharedPointer<tl::TLPhoto> stripedPhoto(qint64 id, int side)
{
    return msgrig::photoOf(id, side, side, testsupport::stripedPng(side, side).toStdString());
}

// The item painted at the ratio, in device pixels.
QImage paintedAt(HistoryItem* item, qreal ratio)
{
    // Rounding up keeps a last row or column that the ratio covers only in part. At 1.25 the 600
    // logical columns become 750 device pixels.
    QImage image(int(std::ceil(kWidth * ratio)), int(std::ceil(item->bodyHeight() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so the item goes on painting in logical coordinates while the
    // image keeps the device's pixels. Without it the item would cover only part of the image at a
    // ratio of 1.
    image.setDevicePixelRatio(ratio);
    image.fill(kBackground);
    QPainter p(&image);
    item->paint(&p, 0, {});
    p.end();
    return image;
}

// A bold word and a word that links to another address, written as text
// commands, followed by `plain`.
QString withCommands(const QString& plain)
{
    using crv::gui::TextCommand;
    const QString c(QChar(crv::gui::kTextCommand));
    const auto code = [](TextCommand command) { return QChar(char16_t(command)); };
    const QString url = QStringLiteral("https://elsewhere.example/");
    // Between two marker units each command carries its code and arguments. InlineLink holds the
    // address's length as one character and then the address; LinkIndex with 0 goes back to
    // unlinked text. A layout that obeyed them would give "bold" a text flag and "here" a link
    // index, the two things laidOutPlain() looks for.
    return c + code(TextCommand::BoldOn) + c + QStringLiteral("bold") + c +
           code(TextCommand::BoldOff) + c + c + code(TextCommand::InlineLink) +
           QChar(char16_t(url.size())) + url + c + QStringLiteral("here") + c +
           code(TextCommand::LinkIndex) + QChar(char16_t(0)) + c + plain;
}

// Neither a link nor a style in the laid-out text, and the words kept.
bool laidOutPlain(const crv::gui::RichText& text)
{
    // Blocks are checked one by one because a style leaves no trace in the list of links, only in
    // the flags of the block it covers.
    for (const crv::gui::ITextBlock* block : text.blocks) {
        if (block->linkIndex() != 0 || block->textFlags() != 0)
            return false;
    }
    // Both words must survive, so a layout that threw the whole text away would fail just like one
    // that obeyed the commands. A marker unit left behind in the text fails too.
    return text.links.isEmpty() && text.text.contains(QStringLiteral("bold")) &&
           text.text.contains(QStringLiteral("here")) &&
           !text.text.contains(QChar(crv::gui::kTextCommand));
}

MediaPtr fileMedia(quint64 id, const QString& name)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(name)));
    return QSharedPointer<tl::TL_messageMediaDocument>::create(
        QSharedPointer<tl::TL_document>::create(
            TLlong(id), TLlong(5), TLint(1700), TLstring("application/pdf"), TLint(10),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create()));
}

MediaPtr contactMedia(const QString& firstName)
{
    return QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring("+4915100000001"), TLstring(""), TLstring(firstName), TLstring("Card"), TLint(0));
}

MediaPtr webPageMedia(quint64 id, const QString& title, const QString& description)
{
    return QSharedPointer<tl::TL_messageMediaWebPage>::create(
        QSharedPointer<tl::opengraph::TL_webPage>::create(
            TLlong(id), TLstring(title), QSharedPointer<tl::TL_photoEmpty>::create(),
            TLstring("https://example.org/page"), TLstring(description)));
}

// The friend's "joined" service line, id 20 at noon.
HistoryBaseMessage* joinedLine(History* history)
{
    // Only creates the line; the caller hands it to the history with _addItem().
    // serviceReactionIgnored() addresses its update to this id, so the two must change together.
    return history->createMessage(msgrig::decoded<tl::TLMessage>(tl::TL_messageService(
        TLBool(false), TLBool(false), TLint(20), msgrig::senderOf(kFriend), msgrig::userPeer(kSelf),
        TLint(kNoon), QSharedPointer<tl::TL_messageActionContactJoined>::create())));
}

}  // namespace

// Tests share one pattern: build messages from a MessageShape or a service action, add them to a
// history, lay the whole history out, then read geometry, paint into an image or ask linkAt().
// Rectangles and heights are read after layoutAll(), since it sets them. Item coordinates start at
// the item's own top and at the history's left edge. Expected sizes are worked out from the style
// and s(), so they hold at other scales.
class TestHistoryBubbles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void metricsFromTheme();
    void emojiOnly_data();
    void emojiOnly();
    void nameWidth_data();
    void nameWidth();
    void deletionRegroupsTheNextMessage_data();
    void deletionRegroupsTheNextMessage();
    void forwardHeader();
    void outsideTextsLaidOutPlain_data();
    void outsideTextsLaidOutPlain();
    void replyBlock();
    void replyThumbnailAtRatio_data();
    void replyThumbnailAtRatio();
    void servicePhotoAtRatio_data();
    void servicePhotoAtRatio();
    void infoLabel();
    void bottomGapAndRects_data();
    void bottomGapAndRects();
    void engineText();
    void senderTextRunsNoCommands_data();
    void senderTextRunsNoCommands();
    void serviceItems();
    void servicePhoto();
    void servicePhotoLoadsItsPicture();
    void serviceBoxAtEveryScale_data();
    void serviceBoxAtEveryScale();
    void chipGeometry_data();
    void chipGeometry();
    void reactionRowWidens();
    void reorderedReactionsNoRelayout();
    void serviceReactionIgnored();
    void bubbleColours();
    void squaredCornersAndTail();
    void highlightAndSelection();
    void components();
    void statusIcons_data();
    void statusIcons();
    void hitTests();
    void mediaBoxEdges();
    void readMoreBesideInfo_data();
    void readMoreBesideInfo();
    void textPosition();
    void screenshots();

private:
    History* chat() const;
    History* channel() const;
    History* bookmarks() const;
    HistoryMessage* add(History* history, const MessageShape& shape);
    // Placed and laid out at the history width.
    void layoutAll(History* history) { history->resizeToWidth(kWidth); }
    QImage paint(HistoryItem* item, const HistoryPaintArgs& args = {}) const;
    // Paints the whole item again for one pixel. The point is in the coordinates of bubbleRect(),
    // as the item is painted with its top at 0.
    QColor sample(HistoryItem* item, const QPoint& point, const HistoryPaintArgs& args = {}) const
    {
        return paint(item, args).pixelColor(point);
    }
    int infoFontWidth(const QString& text) const
    {
        return style.fontRegular13D->metrics.horizontalAdvance(text);
    }

    // Declared before rig_ and so destroyed after it: the folder set as the storage root exists
    // for as long as the rig does.
    QTemporaryDir storage_;
    Rig rig_;
};

void TestHistoryBubbles::initTestCase()
{
    QVERIFY(storage_.isValid());
    // The storage root is set before the rig starts, so that the program's files go to the
    // temporary folder.
    crv::config::setStorageRootPath(storage_.path());
    // Fixes the default locale, so text formatted with it does not depend on the settings of the
    // machine that runs the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    crv::emoji::initTable();
    crv::emoji::loadSprites(style.emojiSizes.normal.pixel, style.emojiSizes.large.pixel,
                            style.emojiSizes.picker.pixelSize, style.emojiSizes.small.pixel);
    // Stops the run here with a clear message. Without the sheets the emoji and reaction tests
    // would fail later on pixels, far from the cause.
    QVERIFY2(!crv::emoji::sheet(0, 0).isNull(), "the emoji sheets did not load");
    installHistoryItemServices();
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
}

void TestHistoryBubbles::cleanupTestCase()
{
    // Takes back what installHistoryItemServices() registered in initTestCase().
    HistoryItemServices::registerImplementation(nullptr);
}

void TestHistoryBubbles::init()
{
    // begin() comes first, because the chat and the channel are added to the model the rig holds
    // for this test.
    rig_.begin();
    rig_.model()->addChat(chatRecord(kChat));
    rig_.model()->addChannel(channelRecord(kChannel));
}

void TestHistoryBubbles::cleanup()
{
    rig_.end();
}

History* TestHistoryBubbles::chat() const
{
    return rig_.model()->history(PeerId::Chat, kChat, true);
}

History* TestHistoryBubbles::channel() const
{
    return rig_.model()->history(PeerId::Channel, kChannel, true);
}

History* TestHistoryBubbles::bookmarks() const
{
    return rig_.model()->history(PeerId::Bookmarks, 1, true);
}

HistoryMessage* TestHistoryBubbles::add(History* history, const MessageShape& shape)
{
    // Returns null when no message could be made, which callers check where it matters. The item
    // is in the history afterwards but not laid out; layoutAll() has to follow before its geometry
    // is read, and adding several first spares a layout for each.
    HistoryBaseMessage* item = history->createMessage(messageOf(history, shape));
    if (!item)
        return nullptr;
    history->_addItem(item);
    return item->toHistoryMessage();
}

QImage TestHistoryBubbles::paint(HistoryItem* item, const HistoryPaintArgs& args) const
{
    // The image is at least one row high, since a QImage of no height is null and cannot be
    // painted on. It covers the body only, without the date header or unread bar; components()
    // makes its own image for those.
    QImage image(kWidth, qMax(1, item->bodyHeight()), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    item->paint(&p, 0, args);
    p.end();
    return image;
}

void TestHistoryBubbles::metricsFromTheme()
{
    const HistoryMetrics& m = historyMetrics();
    QCOMPARE(m.dateHeaderHeight, style.historyItems.value1);
    QCOMPARE(m.itemSpacing, s(16));
    QCOMPARE(m.margin, s(7));
    QCOMPARE(m.maxMessageWidth, s(450));
    QCOMPARE(m.bubbleRadius, style.historyItems.value10);
    QCOMPARE(m.avatarSize, s(36));
    // Three quarters of the history's width, held to a scaled maximum. For 600 that is 450, which
    // equals the maximum at a scale of 1 and is the smaller of the two at larger scales.
    QCOMPARE(historyItemWidth(kWidth), qMin(int(kWidth * 0.75), s(450)));
}

void TestHistoryBubbles::emojiOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("replyTo");
    QTest::addColumn<qint32>("forwardFrom");
    QTest::addColumn<bool>("bubble");
    const QString face = QStringLiteral("\U0001F600");
    QTest::newRow("1 emoji") << face << 0 << 0 << false;
    QTest::newRow("2 emoji") << face.repeated(2) << 0 << 0 << false;
    QTest::newRow("3 emoji") << face.repeated(3) << 0 << 0 << false;
    // The limit lies between three and four: up to three emoji stand free and large, and a fourth
    // brings the bubble back.
    QTest::newRow("4 emoji") << face.repeated(4) << 0 << 0 << true;
    // A quoted or forwarded block needs a bubble to stand in, so here even a single emoji gets
    // one.
    QTest::newRow("emoji reply") << face << 5 << 0 << true;
    QTest::newRow("emoji forward") << face << 0 << kOther << true;
}

void TestHistoryBubbles::emojiOnly()
{
    QFETCH(QString, text);
    QFETCH(qint32, replyTo);
    QFETCH(qint32, forwardFrom);
    QFETCH(bool, bubble);
    History* history = chat();
    // This is the message that the reply row quotes. Its sender differs from that of the tested
    // item, so the item heads a group of its own; otherwise its name would be hidden for that
    // reason and the check of showsSenderName() would show nothing.
    add(history, {.id = 5, .from = kOther, .text = QStringLiteral("quoted")});
    HistoryMessage* item =
        add(history, {.id = 10, .text = text, .replyTo = replyTo, .forwardFrom = forwardFrom});
    QVERIFY(item);
    layoutAll(history);
    const bool emojiOnly = !bubble;
    // isEmojiOnly() looks at the text, not at the bubble: a lone emoji in a reply or forward still
    // counts although it has a bubble. Of the rows only "4 emoji" expects false, and it is also
    // the one that shows the sender's name.
    QCOMPARE(item->isEmojiOnly(), emojiOnly || replyTo || forwardFrom);
    // In a chat an incoming message names its sender unless it is emoji only.
    QCOMPARE(item->showsSenderName(), !(emojiOnly || replyTo || forwardFrom));
    if (emojiOnly)
        QCOMPARE(item->textHeight(), style.emojiSizes.large.logical);
    const QRect rect = item->bubbleRect();
    // Two pixels in from the left edge is past the outline and still inside the padding, so no
    // text can be hit.
    const QColor inside = sample(item, QPoint(rect.left() + 2, rect.center().y()));
    if (bubble) {
        QVERIFY2(colorDistance(inside, style.incomingBubble->color) < 12,
                 qPrintable(inside.name()));
        return;
    }
    QCOMPARE(inside, kBackground);
    // The time sits on a dark plate.
    const QRect info(rect.right() - historyMetrics().infoInset - item->infoWidth() + 1,
                     rect.bottom() - item->infoHeight() + 1, item->infoWidth(), item->infoHeight());
    // The label keeps s(2) free on either side of the time, so one pixel in from its left edge
    // shows the plate without any letter on it.
    const QColor plate = sample(item, QPoint(info.left() + 1, info.center().y()));
    QVERIFY2(colorDistance(plate, over(QColor(0, 0, 0, 128))) < 12, qPrintable(plate.name()));
}

void TestHistoryBubbles::nameWidth_data()
{
    QTest::addColumn<bool>("inChat");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<bool>("named");
    QTest::newRow("one-to-one") << false << false << false;
    QTest::newRow("chat, incoming") << true << false << true;
    QTest::newRow("chat, outgoing") << true << true << false;
}

void TestHistoryBubbles::nameWidth()
{
    QFETCH(bool, inChat);
    QFETCH(bool, outgoing);
    QFETCH(bool, named);
    History* history = inChat ? chat() : rig_.history;
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();
    HistoryMessage* item =
        add(history,
            {.id = 10, .from = outgoing ? kSelf : kFriend, .text = longText, .outgoing = outgoing});
    // Sent by someone else than the message before it, so in the chat it heads a group and shows
    // its name. The single letter makes sure the name, not the text, decides the width.
    HistoryMessage* shortOne =
        add(history, {.id = 11, .from = kOther, .text = QStringLiteral("a")});
    layoutAll(history);
    QCOMPARE(item->showsSenderName(), named);
    // A message with a name gives up the avatar's size less the gap beside it. At a scale of 1
    // that is 450 - (36 - 9) = 423; the others keep the full 450.
    const int itemWidth = historyItemWidth(kWidth);
    // A text wider than the bubble fills the available width.
    QCOMPARE(item->width(), named ? itemWidth - (s(36) - s(9)) : itemWidth);
    if (!inChat)
        return;
    // A short text widens to the sender's name.
    const int name = style.fontBold14->metrics.horizontalAdvance(shortOne->sender()->name());
    // The name's width plus the padding on both sides, and one pixel more than this natural width,
    // the same extra pixel that forwardHeader() and replyBlock() expect.
    QCOMPARE(shortOne->width(), name + 2 * s(10) + 1);
    QCOMPARE(shortOne->headerHeight(), style.fontBold14->height);
}

void TestHistoryBubbles::deletionRegroupsTheNextMessage_data()
{
    QTest::addColumn<qint32>("firstFrom");
    QTest::addColumn<qint32>("middleFrom");
    QTest::addColumn<bool>("namedBefore");
    QTest::addColumn<bool>("namedAfter");
    // The last message is from kFriend in both rows. Here 11 is from kFriend as well, so 12
    // follows it without a name; once 11 is gone, 12 comes after kOther and has to show its name.
    QTest::newRow("starts a group") << kOther << kFriend << false << true;
    // The reverse: 11 from kOther separates two messages of kFriend, and without it 12 joins 10
    // and loses its name line.
    QTest::newRow("joins the group before") << kFriend << kOther << true << false;
}

// The messages beside a deleted one are laid out again: whether the next one
// heads a group, with its sender's name, and the gap below the previous one
// depend on what now comes beside them.
void TestHistoryBubbles::deletionRegroupsTheNextMessage()
{
    QFETCH(qint32, firstFrom);
    QFETCH(qint32, middleFrom);
    QFETCH(bool, namedBefore);
    QFETCH(bool, namedAfter);
    History* history = chat();
    add(history, {.id = 10, .from = firstFrom});
    add(history, {.id = 11, .from = middleFrom});
    HistoryMessage* last = add(history, {.id = 12, .from = kFriend});
    layoutAll(history);
    const int nameHeight = style.fontBold14->height;
    QCOMPARE(last->headerHeight(), namedBefore ? nameHeight : 0);

    // No layoutAll() follows on purpose: the deletion itself has to bring the neighbours' layout
    // and the history's height up to date.
    rig_.model()->deleteMessage(MessageKey{history->peerId(), 11});
    QCOMPARE(last->showsSenderName(), namedAfter);
    QCOMPARE(last->headerHeight(), namedAfter ? nameHeight : 0);
    // The history's height is that of a full layout.
    const int heightNow = history->height();
    // Going to another width and back makes the history lay everything out anew; asking for the
    // width it already has might change nothing. The height kept after the deletion must equal
    // this result, or later items would stand at the wrong place.
    history->resizeToWidth(kWidth + 1);
    history->resizeToWidth(kWidth);
    QCOMPARE(heightNow, history->height());
}

void TestHistoryBubbles::forwardHeader()
{
    History* history = rig_.history;
    // A one-to-one history shows no names, and a sender other than the forward's keeps the two
    // messages out of one group. Both then have the same gap below, and their bodies differ by the
    // forward header alone.
    HistoryMessage* plain =
        add(history, {.id = 10, .from = kOther, .text = QStringLiteral("same text")});
    HistoryMessage* forwarded =
        add(history, {.id = 11, .text = QStringLiteral("same text"), .forwardFrom = kOther});
    layoutAll(history);
    const HistoryForwardBlock* block = forwarded->forwardBlock();
    QVERIFY(block);
    // The header wraps within the bubble less the padding on both sides, so its height depends on
    // the final width of the message.
    QCOMPARE(block->height, block->header.heightForWidth(forwarded->width() - 2 * s(10)));
    QVERIFY(block->height > 0);
    QCOMPARE(forwarded->bodyHeight() - plain->bodyHeight(), block->height);
    // Text widths are in 1/64 pixel and are rounded up here: 6400 gives 100 pixels, 6401 already
    // 101. Rounding down could leave the last word too little room and wrap it.
    const int natural = (block->header.naturalWidth + 63) / 64 + 2 * s(10);
    const int content = historyItemWidth(kWidth) - 2 * s(10);
    QCOMPARE(forwarded->width(), natural < content ? natural + 1 : content);
}

void TestHistoryBubbles::outsideTextsLaidOutPlain_data()
{
    QTest::addColumn<QString>("place");
    QTest::newRow("sender name in a reply") << "reply name";
    QTest::newRow("name in a forward header") << "forward";
    QTest::newRow("long text preview") << "long text";
    QTest::newRow("file name") << "file";
    QTest::newRow("contact card name") << "contact";
    QTest::newRow("link preview title") << "page title";
    QTest::newRow("link preview description") << "page description";
}

// Names, titles and texts from the server are laid out as they read, with
// their command units dropped; the program's own links stay.
void TestHistoryBubbles::outsideTextsLaidOutPlain()
{
    QFETCH(QString, place);
    History* history = rig_.history;
    const QString odd = withCommands(QStringLiteral(" x"));
    // The other user's record as the server sends it.
    rig_.model()->addUser(friendRecord(kOther, odd), true);
    // The quoted message carries the odd text too, besides the odd name of its sender. The reply
    // row then lays both out, and its check reads the name.
    add(history, {.id = 5, .from = kOther, .text = odd});
    // The text stays at its default here, so the row's own place is the one in this message where
    // the commands can come from.
    MessageShape shape{.id = 11};
    if (place == u"reply name")
        shape.replyTo = 5;
    else if (place == u"forward")
        shape.forwardFrom = kOther;
    else if (place == u"long text")
        shape.longText = odd;
    else if (place == u"file")
        shape.media = fileMedia(31, odd);
    else if (place == u"contact")
        shape.media = contactMedia(odd);
    else
        shape.media = webPageMedia(32, odd, odd);
    HistoryMessage* message = add(history, shape);
    QVERIFY(message);
    layoutAll(history);
    const HistoryMedia* media = message->media();
    const crv::gui::RichText* text = nullptr;
    if (place == u"reply name") {
        QVERIFY(message->replyBlock());
        // The program's own link belongs to the block and not to the laid-out text. That is why
        // laidOutPlain() can ask for a text without any links while the block can still be
        // clicked.
        QVERIFY(message->replyBlock()->link);
        text = &message->replyBlock()->nameText;
    } else if (place == u"forward") {
        QVERIFY(message->forwardBlock());
        QVERIFY(message->forwardBlock()->link);
        text = &message->forwardBlock()->header;
    } else if (place == u"long text") {
        // The type is checked before the cast in each of these branches; static_cast on another
        // kind of media would be undefined behaviour.
        QVERIFY(media && media->type() == HistoryMedia::LongMessage);
        text = &static_cast<const HistoryLongMessage*>(media)->text();
    } else if (place == u"file") {
        QVERIFY(media && media->type() == HistoryMedia::Document);
        text = &static_cast<const HistoryDocument*>(media)->name();
    } else if (place == u"contact") {
        QVERIFY(media && media->type() == HistoryMedia::Contact);
        text = &static_cast<const HistoryContact*>(media)->nameText();
    } else {
        QVERIFY(media && media->type() == HistoryMedia::Webpage);
        const auto* page = static_cast<const HistoryWebpage*>(media);
        // Both rows for the link preview build the same page, with the commands in title and
        // description alike, and differ only in the text they read back.
        text = place == u"page title" ? &page->title() : &page->description();
    }
    QVERIFY2(laidOutPlain(*text), qPrintable(text->text));
}

void TestHistoryBubbles::replyBlock()
{
    History* history = rig_.history;
    add(history, {.id = 5, .text = QStringLiteral("short")});
    add(history, {.id = 6, .text = QStringLiteral("long preview ").repeated(30)});
    add(history, {.id = 7, .text = QString(), .photo = 77});
    // The reference for the height check below. It has the same sender and text as the replies and
    // is not the last of the group, so it and toShort have equal gaps and differ by the reply
    // block alone.
    HistoryMessage* plain = add(history, {.id = 10, .text = QStringLiteral("ok")});
    HistoryMessage* toShort = add(history, {.id = 11, .text = QStringLiteral("ok"), .replyTo = 5});
    HistoryMessage* toLong = add(history, {.id = 12, .text = QStringLiteral("ok"), .replyTo = 6});
    HistoryMessage* toPhoto = add(history, {.id = 13, .text = QStringLiteral("ok"), .replyTo = 7});
    // No message 4 is ever added to this history, so the block has nothing to quote.
    HistoryMessage* missing = add(history, {.id = 14, .text = QStringLiteral("ok"), .replyTo = 4});
    layoutAll(history);
    // Two lines, the sender's name and the preview, each with the height of its own font.
    const int lines = style.fontSemibold13E->height + style.fontBold14->height;
    QCOMPARE(toShort->replyBlock()->height, lines);
    // The block brings its gap of s(5) above and below, so the body grows by more than the block's
    // own height.
    QCOMPARE(toShort->bodyHeight() - plain->bodyHeight(), lines + 2 * s(5));
    // The preview counts up to 200 wide.
    const int natural = s(8) + s(200) + 2 * s(10);
    const int content = historyItemWidth(kWidth) - 2 * s(10);
    QCOMPARE(toLong->width(), natural < content ? natural + 1 : content);
    // A thumbnail takes its slot and at least its height.
    QVERIFY(toPhoto->replyBlock()->thumbnail);
    QCOMPARE(toPhoto->replyBlock()->height, qMax(s(40), lines));
    // The placeholder stands where the name would be, and there is no link, as a click would have
    // no message to go to.
    QCOMPARE(missing->replyBlock()->name, QStringLiteral("Message unavailable"));
    QVERIFY(!missing->replyBlock()->link);
}

void TestHistoryBubbles::replyThumbnailAtRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("deviceSized");
    QTest::newRow("1.25") << qreal(1.25) << true;
    QTest::newRow("1.75") << qreal(1.75) << true;
    QTest::newRow("2") << qreal(2.0) << false;
}

// At a fractional ratio the quoted photo's thumbnail is made in the device's
// pixels: a picture twice the device size in stripes two pixels wide shows
// stripes one device pixel wide. At whole ratios the logical one is drawn.
void TestHistoryBubbles::replyThumbnailAtRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, deviceSized);
    // The size in device pixels, rounded to the nearest. A thumbnail of 40 logical pixels at 1.25
    // takes 50, so the picture is made 100 wide, and halving it turns its two-pixel stripes into
    // stripes of one device pixel.
    const int device = int(std::lround(historyMetrics().replyThumbnail * ratio));
    const auto record = stripedPhoto(78, 2 * device);

    History* history = rig_.history;
    add(history, {.id = 7, .text = QString(), .photoRecord = record});
    HistoryMessage* reply = add(history, {.id = 13, .text = QStringLiteral("ok"), .replyTo = 7});
    layoutAll(history);
    QVERIFY(reply->replyBlock()->thumbnail);

    // Clean stripes over at least half the thumbnail show that it was scaled straight to the
    // device's size. At a ratio of 2 the picture is four times the logical size, so one logical
    // pixel covers a red and a blue pair, and no long run of stripes is left.
    const int longest = testsupport::longestStripeRun(paintedAt(reply, ratio));
    if (deviceSized)
        QVERIFY2(longest >= device / 2, qPrintable(QString::number(longest)));
    else
        QVERIFY2(longest < device / 4, qPrintable(QString::number(longest)));
}

void TestHistoryBubbles::servicePhotoAtRatio_data()
{
    // Both tests use the same rows. Calling the function here fills the table of the running test,
    // so servicePhotoAtRatio() must fetch the same two columns.
    replyThumbnailAtRatio_data();
}

// The same for the new group photo a service line shows.
void TestHistoryBubbles::servicePhotoAtRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, deviceSized);
    const int device = int(std::lround(historyMetrics().servicePhoto * ratio));
    History* history = rig_.history;
    HistoryBaseMessage* line = history->createMessage(msgrig::decoded<tl::TLMessage>(
        tl::TL_messageService(TLBool(false), TLBool(false), TLint(30), msgrig::senderOf(kFriend),
                              msgrig::userPeer(kSelf), TLint(kNoon),
                              QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
                                  stripedPhoto(79, 2 * device), TLint(1)))));
    history->_addItem(line);
    HistoryServiceMessage* service = line->toHistoryServiceMessage();
    // Without its photo the line would paint no stripes, and the row for a ratio of 2, which
    // expects few, would pass for the wrong reason.
    QVERIFY(service && service->photo());
    layoutAll(history);
    const int longest = testsupport::longestStripeRun(paintedAt(service, ratio));
    if (deviceSized)
        QVERIFY2(longest >= device / 2, qPrintable(QString::number(longest)));
    else
        QVERIFY2(longest < device / 4, qPrintable(QString::number(longest)));
}

void TestHistoryBubbles::infoLabel()
{
    History* history = rig_.history;
    HistoryMessage* incoming = add(history, {.id = 10});
    HistoryMessage* own = add(history, {.id = 11, .from = kSelf, .outgoing = true});
    layoutAll(history);
    // Measured once and used for both messages, whose dates lie one second apart.
    const int time = infoFontWidth(incoming->timeText());
    QCOMPARE(incoming->infoWidth(), time + 2 * s(2));
    QCOMPARE(incoming->infoHeight(), style.fontRegular13D->height + 2 * s(2));
    // An outgoing message widens its label by s(6) and s(18) for the status icon, 24 pixels at a
    // scale of 1.
    QCOMPARE(own->infoWidth(), time + 2 * s(2) + s(6) + s(18));
    QCOMPARE(own->infoHeight(), qMax(style.fontRegular13D->height + 2 * s(2), s(10)));
    // The text's last line keeps room for the label.
    for (HistoryMessage* item : {incoming, own}) {
        // The room is kept by a Skip block at the end of the text. It takes part in the line
        // breaking, so when the last line is too full the label gets a line of its own instead of
        // covering words.
        const crv::gui::ITextBlock* last = item->richText().blocks.last();
        QCOMPARE(last->type(), crv::gui::TextBlockType::Skip);
        // The block's width is in 1/64 pixel and is rounded to the nearest here. It holds the
        // label and a gap of s(15) before it.
        QCOMPARE((last->width + 32) / 64, s(15) + item->infoWidth());
        // The block is a tenth lower than the label, cut down to whole pixels: a label 19 high
        // gives int(17.1) = 17. The cast relies on the type check two lines above.
        QCOMPARE(static_cast<const crv::gui::SkipBlock*>(last)->height,
                 int(0.9 * item->infoHeight()));
    }
}

void TestHistoryBubbles::bottomGapAndRects_data()
{
    QTest::addColumn<int>("peer");  // 0 one-to-one, 4 bookmarks
    QTest::addColumn<bool>("outgoing");
    QTest::newRow("other side") << 0 << false;
    QTest::newRow("own side") << 0 << true;
    QTest::newRow("bookmarks") << 4 << true;
}

void TestHistoryBubbles::bottomGapAndRects()
{
    QFETCH(int, peer);
    QFETCH(bool, outgoing);
    History* history = peer == 4 ? bookmarks() : rig_.history;
    const qint32 from = outgoing ? kSelf : kFriend;
    HistoryMessage* first = add(history, {.id = 10, .from = from, .outgoing = outgoing});
    HistoryMessage* last = add(history, {.id = 11, .from = from, .outgoing = outgoing});
    layoutAll(history);
    // Half the gap within a group lies above the bubble and the rest of the item's gap below it.
    // At a scale of 1 the first message has 2 rows above and 2 below, and the last has 2 above and
    // 8 below, since its gap is (4 + 16) / 2 = 10.
    const int half = s(4) / 2;
    // Attached to the next: gap 4; the group's last: (4 + 16) / 2.
    QCOMPARE(first->bubbleRect().bottom(), first->bodyHeight() - s(4) - 1 + half);
    QCOMPARE(last->bubbleRect().bottom(), last->bodyHeight() - (s(4) + s(16)) / 2 - 1 + half);
    QCOMPARE(last->bubbleRect().top(), half);
    const QRect bubble = last->bubbleRect();
    const QRect avatar = last->avatarRect();
    // Bookmarks keep to the left side without an avatar, even though their messages are outgoing.
    if (peer == 4) {
        QCOMPARE(bubble.left(), s(10));
        QVERIFY(avatar.isEmpty());
        return;
    }
    const int avatarSpace = s(36) + s(9);
    if (outgoing) {
        // Counted from the right edge. With a message 100 wide at a scale of 1 the bubble starts
        // at 600 - (10 + 100 + 45 + 1) = 444 and ends at 543. The avatar covers 553 to 588, so the
        // gap of 9 lies between them.
        QCOMPARE(bubble.left(), kWidth - (s(10) + last->width() + avatarSpace + 1));
        QCOMPARE(avatar, QRect(kWidth - (s(10) + s(36) + 1), half, s(36), s(36)));
    } else {
        // On the left side the avatar covers 10 to 45 at a scale of 1, and after the gap of 9 the
        // bubble starts at 55.
        QCOMPARE(bubble.left(), s(10) + avatarSpace);
        QCOMPARE(avatar, QRect(s(10), half, s(36), s(36)));
    }
    QCOMPARE(bubble.width(), last->width());
}

void TestHistoryBubbles::engineText()
{
    History* history = rig_.history;
    HistoryMessage* item =
        add(history, {.id = 10, .text = QStringLiteral("see https://example.org/a now")});
    // Finding the address adds a link to the laid-out text and leaves the message's own text as it
    // was written.
    QCOMPARE(item->text(), QStringLiteral("see https://example.org/a now"));
    QVERIFY(!item->richText().links.isEmpty());
    QCOMPARE(item->previewText(), item->text());
}

void TestHistoryBubbles::senderTextRunsNoCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");  // of the one link the bubble shows
    const QChar c(0x10);
    const QString evil = QStringLiteral("http://evil.io");
    // A link command that shows one address and opens another.
    QTest::newRow("inline link") << QString(c) + QChar(0x08) + QChar(char16_t(evil.size())) + evil +
                                        c + QStringLiteral("Open https://bank.com/login")
                                 << QStringLiteral("https://bank.com/login");
    // A link index that would hide the address after it from detection.
    QTest::newRow("link index") << QStringLiteral("see ") + c + QChar(0x07) + QChar(0x01) + c +
                                       QStringLiteral(" example.com")
                                << QStringLiteral("example.com");
}

// A message as its sender wrote it is shown with the links found in its text
// only: command units in it are not obeyed.
void TestHistoryBubbles::senderTextRunsNoCommands()
{
    QFETCH(QString, text);
    QFETCH(QString, target);
    // No layout is needed here: the rich text with its links is there as soon as the message has
    // been added.
    HistoryMessage* item = add(rig_.history, {.id = 10, .from = kFriend, .text = text});
    const QString shown = item->richText().text;
    QStringList targets;
    for (const auto& link : item->richText().links) {
        QVERIFY(link);
        // What a click opens stands in the bubble.
        QVERIFY2(shown.contains(link->text()), qPrintable(link->text() + " in " + shown));
        targets.append(link->text());
    }
    // The loop above would also pass with no links at all. This makes sure that the address a
    // reader sees is still found and can be clicked.
    QVERIFY2(targets.contains(target), qPrintable(targets.join(' ')));
}

void TestHistoryBubbles::serviceItems()
{
    History* history = rig_.history;
    HistoryBaseMessage* line = joinedLine(history);
    auto* service = line->toHistoryServiceMessage();
    QVERIFY(service);
    history->_addItem(service);
    layoutAll(history);
    const int itemWidth = historyItemWidth(kWidth);
    const int natural = (service->richText().naturalWidth + 63) / 64;
    // A condition of the checks below: with the wide padding the short text must still fit, or the
    // line would already use the narrow padding.
    QVERIFY(natural + 2 * s(40) <= itemWidth);
    QCOMPARE(service->textPadding(), s(40));
    QCOMPARE(service->width(), natural + 2 * s(40));
    QCOMPARE(service->bubbleRect().left(), (kWidth - service->width()) / 2);
    QCOMPARE(service->bubbleRect().top(), s(16) / 2);
    // A name link in the text is not a target.
    QSharedPointer<Link> link;
    // Starts as true, so the check after the loop passes only if linkAt() itself sets it to false.
    bool overText = true;
    const QRect rect = service->bubbleRect();
    for (int x = rect.left(); x <= rect.right() && !link; x += 2)
        service->linkAt(x, rect.center().y(), link, &overText);
    QVERIFY(!link);
    QVERIFY(!overText);

    // Too wide: the whole item width with the narrow padding.
    service->setText(QStringLiteral("long service words ").repeated(20), true);
    // The history keeps its width, so without this mark layoutAll() could leave the line as it is
    // and the new text would not be measured.
    history->markLayoutDirty();
    layoutAll(history);
    // The text is now wider than the item, so the padding falls from s(40) to s(10) and the box
    // takes the full item width, still centred.
    QCOMPARE(service->textPadding(), s(10));
    QCOMPARE(service->width(), itemWidth);
    QCOMPARE(service->bubbleRect().left(), (kWidth - itemWidth) / 2);
}

// A one-line service text shows on its box at every interface scale: the
// box is never lower than its two rounded corners.
void TestHistoryBubbles::serviceBoxAtEveryScale_data()
{
    QTest::addColumn<float>("scale");
    QTest::newRow("100 %") << 1.0f;
    QTest::newRow("125 %") << 1.25f;
    QTest::newRow("150 %") << 1.5f;
    QTest::newRow("200 %") << 2.0f;
}

void TestHistoryBubbles::serviceBoxAtEveryScale()
{
    QFETCH(float, scale);
    // Has to stand before the line is made and laid out, since both take their sizes from the
    // global style. It lives to the end of the function, so the painting below uses the same
    // scale.
    ScaledStyle theme(scale);
    History* history = rig_.history;
    HistoryBaseMessage* line = joinedLine(history);
    auto* service = line->toHistoryServiceMessage();
    QVERIFY(service);
    history->_addItem(service);
    layoutAll(history);
    const int oneLine =
        service->richText().heightForWidth(service->width() - 2 * service->textPadding());
    const QRect box = service->bubbleRect();
    const int corners = 2 * style.serviceBubbleCorners.image(0)->height();
    QCOMPARE(box.height(), std::max(oneLine + 2 * s(2), corners));
    QCOMPARE(service->bodyHeight(), box.height() + s(16));
    // Beside the text, inside the box: the theme's service background.
    const QImage shot = paint(service);
    // Halfway into the left padding, where no letter can change the colour.
    const QPoint beside(box.left() + service->textPadding() / 2, box.center().y());
    QVERIFY(shot.pixelColor(beside) != kBackground);
    // The second point lies in the padding above the text. Equal colours show that the box is
    // filled evenly, from its top part to the strip beside the text.
    QCOMPARE(shot.pixelColor(beside), shot.pixelColor(box.center().x(), box.top() + 1));
    // Above and below it the history's background.
    QCOMPARE(shot.pixelColor(beside.x(), box.top() - 1), kBackground);
    QCOMPARE(shot.pixelColor(beside.x(), box.bottom() + 1), kBackground);
}

void TestHistoryBubbles::servicePhoto()
{
    History* history = rig_.history;
    const auto make = [&](qint32 id, qint64 photo) {
        HistoryBaseMessage* line = history->createMessage(msgrig::decoded<tl::TLMessage>(
            tl::TL_messageService(TLBool(false), TLBool(false), TLint(id),
                                  msgrig::senderOf(kFriend), msgrig::userPeer(kSelf), TLint(kNoon),
                                  QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(
                                      msgrig::photoOf(photo), TLint(1)))));
        history->_addItem(line);
        return line->toHistoryServiceMessage();
    };
    HistoryServiceMessage* without = make(20, 0);
    // The same action gives both lines the same text, and here the photo is taken off one of them.
    // The heights then differ by the picture's s(90) and its gap of s(10) alone.
    without->setPhoto(nullptr);
    HistoryServiceMessage* with = make(21, 9);
    QVERIFY(with->photo());
    layoutAll(history);
    QVERIFY(with->width() >= s(90));
    QCOMPARE(with->bodyHeight() - without->bodyHeight(), s(90) + s(10));
    const QRect square = with->photoRect();
    QCOMPARE(square.size(), QSize(s(90), s(90)));
    QSharedPointer<Link> link;
    with->linkAt(square.center().x(), square.center().y(), link, nullptr);
    QVERIFY(link);
    QCOMPARE(link->type(), int(MediaPhotoLinkType));
    // The square's corners lie outside the round picture: at a scale of 1 the point is about 61
    // pixels from the centre, beyond the radius of 45. The link still holds the photo from the
    // call before, so linkAt() has to clear it on a miss.
    with->linkAt(square.left() + 2, square.top() + 2, link, nullptr);
    QVERIFY(!link);
    with->linkAt(square.right() - 2, square.bottom() - 2, link, nullptr);
    QVERIFY(!link);

    // Its picture as a circle; a photo without any picture: black.
    QVERIFY(paint(with).pixelColor(square.center()) != QColor(Qt::black));
    QCOMPARE(paint(with).pixelColor(square.topLeft()), kBackground);
    // A photo record with an empty list of sizes, so there is nothing to draw and nothing to load.
    RVPhotoMedia* bare = rig_.model()->addPhoto(QSharedPointer<tl::TL_photo>::create(
        TLlong(31), TLlong(5), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>()));
    QVERIFY(bare);
    with->setPhoto(bare);
    QCOMPARE(paint(with).pixelColor(square.center()), QColor(Qt::black));
}

// A new group photo held only by the server: painting the line starts its
// download, and the picture is drawn once it is here.
void TestHistoryBubbles::servicePhotoLoadsItsPicture()
{
    constexpr quint64 kFile = 0x7a01;
    constexpr quint64 kHash = 0x55;
    const QByteArray jpeg = guitest::jpegSquare(Qt::red, 120);
    QVERIFY(!jpeg.isEmpty());
    // The server gives the file out by id and hash, so the location in the record below must carry
    // the same two values.
    rig_.api.server().addFile(kFile, kHash, jpeg);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring(QStringLiteral("x")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(kFile), TLint(apitest::kOrganization),
                                                    TLlong(kHash)),
        TLint(120), TLint(120), TLint(qint32(jpeg.size()))));
    const auto photo = QSharedPointer<tl::TL_photo>::create(
        TLlong(kFile), TLlong(kHash), TLint(1700), TLstring(QString()),
        QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
    History* history = rig_.history;
    HistoryBaseMessage* item =
        history->createMessage(msgrig::decoded<tl::TLMessage>(tl::TL_messageService(
            TLBool(false), TLBool(false), TLint(22), msgrig::senderOf(kFriend),
            msgrig::userPeer(kSelf), TLint(kNoon),
            QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(photo, TLint(1)))));
    history->_addItem(item);
    HistoryServiceMessage* line = item->toHistoryServiceMessage();
    QVERIFY(line && line->photo());
    layoutAll(history);
    // The photo size the line draws at s(90). Holding it here lets the test watch the very object
    // that the painting sets loading.
    const QSharedPointer<crv::AbstractPhoto> picture = line->photo()->photoForSize(s(90), 0);
    // It must not be loaded yet, or the test would not show that the painting starts the download.
    QVERIFY(picture && !picture->isLoaded());
    const QPoint centre = line->photoRect().center();
    // This painting does more than check the empty circle: it asks for the file. Without it the
    // wait below would run into its limit.
    QCOMPARE(paint(line).pixelColor(centre), kBackground);
    QTRY_VERIFY_WITH_TIMEOUT(picture->isLoaded(), 10000);
    const QColor shown = paint(line).pixelColor(centre);
    // The limits are loose because JPEG does not keep colours exactly.
    QVERIFY2(shown.red() > 200 && shown.green() < 60 && shown.blue() < 60,
             qPrintable(shown.name()));
}

void TestHistoryBubbles::chipGeometry_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("digits");
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("9") << 9 << 1;
    QTest::newRow("42") << 42 << 2;
    QTest::newRow("999") << 999 << 3;
    QTest::newRow("1000") << 1000 << 4;
    // Four digits are the most a chip makes room for: 123456 gets the same width as 1000.
    QTest::newRow("123456") << 123456 << 4;
}

void TestHistoryBubbles::chipGeometry()
{
    QFETCH(int, count);
    QFETCH(int, digits);
    QCOMPARE(reactionchips::digits(count), digits);
    const int emoji = style.emojiSizes.small.logical;
    const int widest = style.fontBold10->metrics.maxWidth();
    // Room is counted with the widest glyph of the font for each digit, so the width depends on
    // how many digits there are and not on which.
    QCOMPARE(reactionchips::width(count, false), emoji + s(8) + digits * widest + s(2));
    // One-to-one: no count for 1.
    QCOMPARE(reactionchips::width(count, true),
             count <= 1 ? emoji + s(8) : emoji + s(8) + digits * widest + s(2));
    QCOMPARE(reactionchips::height(), emoji + s(6));
}

void TestHistoryBubbles::reactionRowWidens()
{
    History* history = chat();
    const Reactions many = {{QStringLiteral("\U0001F600"), 1200},
                            {QStringLiteral("\U0001F44D"), 300},
                            {QStringLiteral("\u2764"), 20},
                            {QStringLiteral("\U0001F602"), 7},
                            {QStringLiteral("\U0001F389"), 5}};
    // Sent by someone else than the next message, so both head a group, show a name and have the
    // same gaps; their heights then differ by the reaction row alone.
    HistoryMessage* plain = add(history, {.id = 10, .from = kOther, .text = QStringLiteral("ok")});
    HistoryMessage* item =
        add(history, {.id = 11, .text = QStringLiteral("ok"), .reactions = many});
    layoutAll(history);
    QCOMPARE(item->reactions().size(), 5);
    // The text "ok" is far narrower than five chips, so the row sets the width. It leaves room for
    // the time label, which shares the line with the chips.
    QCOMPARE(item->width(), item->reactionsWidth() + item->infoWidth() + s(24));
    QCOMPARE(item->bodyHeight() - plain->bodyHeight(), s(6) + style.emojiSizes.small.logical);
}

void TestHistoryBubbles::reorderedReactionsNoRelayout()
{
    History* history = rig_.history;
    HistoryMessage* item =
        add(history, {.id = 10,
                      .text = QStringLiteral("ok"),
                      .reactions = {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 1}}});
    layoutAll(history);
    // Taken before the text changes. The longer text then works as a detector: as long as the
    // height stays the same, the item has not been laid out again.
    const int height = item->bodyHeight();
    // A longer text is picked up only by a relayout.
    item->setText(QStringLiteral("a much longer text ").repeated(20), false);
    const auto apply = [&](const Reactions& list) {
        rig_.context()->userUpdatesHandler()->applyUpdate(
            QSharedPointer<tl::updates::TL_userUpdateMessageReactions>::create(
                TLint(apitest::kOrganization), msgrig::userPeer(kFriend), TLint(10),
                reactionsOf(list, 1700), TLint(0)));
    };
    // The same counts in another order are taken as no change. Neither the layout nor the stored
    // list is touched, so the date below is still the 0 from the start and not the 1700 of the
    // update.
    apply({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
    QCOMPARE(item->bodyHeight(), height);
    QCOMPARE(item->reactions().first().chosenAt(), qint64(0));
    // Now the count of "b" differs, so the list is replaced, its new order with it, and the layout
    // picks up the long text.
    apply({{QStringLiteral("b"), 3}, {QStringLiteral("a"), 2}});
    QVERIFY(item->bodyHeight() > height);
    QCOMPARE(item->reactions().first().emoticon(), QStringLiteral("b"));
}

void TestHistoryBubbles::serviceReactionIgnored()
{
    History* history = rig_.history;
    HistoryBaseMessage* line = joinedLine(history);
    history->_addItem(line);
    layoutAll(history);
    const int height = line->bodyHeight();
    // As in the test above, the longer text would show in the height if the update caused a
    // layout.
    line->setText(QStringLiteral("a much longer text ").repeated(20), true);
    rig_.context()->userUpdatesHandler()->applyUpdate(
        QSharedPointer<tl::updates::TL_userUpdateMessageReactions>::create(
            TLint(apitest::kOrganization), msgrig::userPeer(kFriend), TLint(20),
            reactionsOf({{QStringLiteral("a"), 4}}), TLint(0)));
    QCOMPARE(line->bodyHeight(), height);
}

void TestHistoryBubbles::bubbleColours()
{
    History* history = rig_.history;
    HistoryMessage* incoming = add(history, {.id = 10});
    HistoryMessage* own = add(history, {.id = 11, .from = kSelf, .outgoing = true});
    layoutAll(history);
    for (auto [item, color] : {std::pair{incoming, style.incomingBubble->color},
                               std::pair{own, style.outgoingBubble->color}}) {
        const QRect rect = item->bubbleRect();
        // Between the outline and the start of the text, so the colour is that of the bubble's
        // fill.
        const QColor inside = sample(item, QPoint(rect.left() + 2, rect.center().y()));
        QVERIFY2(colorDistance(inside, color) < 6, qPrintable(inside.name()));
    }
}

void TestHistoryBubbles::squaredCornersAndTail()
{
    History* history = rig_.history;
    HistoryMessage* first = add(history, {.id = 10});
    HistoryMessage* second = add(history, {.id = 11});
    HistoryMessage* emoji =
        add(history, {.id = 12, .from = kOther, .text = QStringLiteral("\U0001F600")});
    layoutAll(history);
    const QColor bubble = style.incomingBubble->color;
    const qreal r = style.scale / 2 + historyMetrics().bubbleRadius / 2;
    // One step diagonally in from a corner of the bubble. Where the corner is round the arc leaves
    // this point outside the fill, and where it is square the fill covers it.
    const int d = int(r * 0.3);
    // The lone top corner is round; toward the attached message it is square.
    const auto bubbleLike = [&](HistoryItem* item, const QPoint& point) {
        // Asks which of the two colours is nearer instead of comparing exactly, because smooth
        // edges and the shadow mix them near a corner.
        const QColor c = sample(item, point);
        return colorDistance(c, bubble) < colorDistance(c, kBackground);
    };
    const QRect a = first->bubbleRect();
    const QRect b = second->bubbleRect();
    // Two messages of one group: the first is round at the top left and square below, the second
    // square at the top and round below. The corners that face each other are the square ones.
    QVERIFY(!bubbleLike(first, a.topLeft() + QPoint(d, d)));
    QVERIFY(bubbleLike(first, a.bottomLeft() + QPoint(d, -d)));
    QVERIFY(bubbleLike(second, b.topLeft() + QPoint(d, d)));
    QVERIFY(!bubbleLike(second, b.bottomLeft() + QPoint(d, -d)));
    // The tail of the group's last message, beside the avatar's centre, out
    // of the bubble's shadow.
    const int out = s(2) + 1;
    const QPoint tail(b.left() - out, second->avatarRect().center().y());
    QVERIFY(bubbleLike(second, tail));
    QVERIFY(!bubbleLike(first, QPoint(a.left() - out, first->avatarRect().center().y())));
    // In a highlighted message the spot of the tail is nearer the background than the bubble's
    // colour.
    HistoryPaintArgs highlighted;
    highlighted.flags = HistoryPaintArgs::Highlighted;
    const QColor highlightedTail = paint(second, highlighted).pixelColor(tail);
    QVERIFY(colorDistance(highlightedTail, bubble) > colorDistance(highlightedTail, kBackground));
    const QRect e = emoji->bubbleRect();
    // An exact match with the background: without a bubble there is neither a tail nor a shadow.
    QCOMPARE(sample(emoji, QPoint(e.left() - out, emoji->avatarRect().center().y())), kBackground);
}

void TestHistoryBubbles::highlightAndSelection()
{
    History* history = rig_.history;
    HistoryMessage* item = add(history, {.id = 10});
    layoutAll(history);
    const QRect rect = item->bubbleRect();
    const QPoint edge(rect.left(), rect.center().y());
    HistoryPaintArgs args;
    args.flags = HistoryPaintArgs::Highlighted;
    const QColor highlight = style.highlightBubble->color;
    const QColor plainEdge = sample(item, edge);
    const QColor outlined = paint(item, args).pixelColor(edge);
    // Compared with the plain edge rather than with the colour itself, as the outline is blended
    // into the edge and need not reach the full highlight colour.
    QVERIFY2(colorDistance(outlined, highlight) < colorDistance(plainEdge, highlight),
             qPrintable(outlined.name()));

    args.flags = HistoryPaintArgs::Selected;
    const QPoint inside(rect.left() + 3, rect.center().y());
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The expected colour is worked out on one pixel: the plain bubble with the selection colour
    // over it at a quarter opacity. The small tolerance below allows for a difference in rounding.
    expected.fill(sample(item, inside));
    QPainter p(&expected);
    p.setOpacity(0.25);
    p.fillRect(0, 0, 1, 1, style.textSelection->color);
    p.end();
    const QColor selected = paint(item, args).pixelColor(inside);
    QVERIFY2(colorDistance(selected, expected.pixelColor(0, 0)) <= 6, qPrintable(selected.name()));
}

void TestHistoryBubbles::components()
{
    History* history = rig_.history;
    HistoryMessage* item = add(history, {.id = 10});
    // The bar is set by hand. The date header needs no such call: the layout gives it to the first
    // message of the history.
    item->setComponent(HistoryItemComponent::UnreadBar, true, false);
    layoutAll(history);
    QVERIFY(item->hasComponent(HistoryItemComponent::DateHeader));
    // Uses height(), which includes the components, where paint() uses bodyHeight(). In the
    // smaller image the bar and header would push the message out at the bottom.
    QImage image(kWidth, item->height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter p(&image);
    item->paintWithComponents(&p, 0);
    p.end();
    const HistoryMetrics& m = historyMetrics();
    const int barTop = m.itemSpacing / 2;
    // A translucent white plate: over the background's 200, 0, 200 it gives about 237, 172, 237.
    // The row read next is the top one, where the separator line covers the plate.
    QCOMPARE(image.pixelColor(2, barTop + 3), over(QColor(255, 255, 255, 172)));
    QCOMPARE(image.pixelColor(2, barTop), style.separator->color);
    // From the top down the bar comes first with its full spacing, and then the header after half
    // a spacing. With a spacing of 16 that is the bar's height + 24.
    const int headerTop = m.unreadBarHeight + m.itemSpacing + m.itemSpacing / 2;
    const int boxLeft = (kWidth - m.dateHeaderWidth) / 2;
    const QColor header = image.pixelColor(boxLeft + s(2), headerTop + m.dateHeaderHeight / 2);
    QVERIFY2(colorDistance(header, over(QColor(0, 0, 0, 48))) <= 3, qPrintable(header.name()));
    QCOMPARE(image.pixelColor(boxLeft - 2, headerTop + m.dateHeaderHeight / 2), kBackground);
    // White text in the header and accent text in the bar.
    bool white = false;
    bool accent = false;
    for (int x = boxLeft; x < boxLeft + m.dateHeaderWidth; ++x) {
        // One row through the middle of the header has to cross letters. Exact white is enough to
        // tell them from the dark translucent plate.
        white = white || image.pixelColor(x, headerTop + m.dateHeaderHeight / 2) == Qt::white;
    }
    for (int x = 0; x < kWidth; ++x)
        accent = accent || colorDistance(image.pixelColor(x, barTop + m.unreadBarHeight / 2),
                                         style.accent->color) < 30;
    QVERIFY(white);
    QVERIFY(accent);
    QCOMPARE(QCoreApplication::translate("History", "Unread Messages"),
             QStringLiteral("Unread Messages"));
}

void TestHistoryBubbles::statusIcons_data()
{
    QTest::addColumn<int>("peer");  // 0 one-to-one, 2 channel, 4 bookmarks
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("unread");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<int>("slot");  // -1 none
    using namespace crv::gui::icons;
    // This message is unread as well and would get a check like the "sent" row; the failure takes
    // its place.
    QTest::newRow("failed") << 0 << false << true << true << false << int(kStatusFail);
    QTest::newRow("pending") << 0 << true << true << false << false << int(kTime1);
    QTest::newRow("pending over media") << 0 << true << true << false << true << int(kTime2);
    QTest::newRow("sent") << 0 << false << true << false << false << int(kGreenCheck1);
    QTest::newRow("sent over media") << 0 << false << true << false << true << int(kWhiteCheck1);
    QTest::newRow("read") << 0 << false << false << false << false << int(kDoubleGreenCheck1);
    QTest::newRow("read over media")
        << 0 << false << false << false << true << int(kDoubleWhiteCheck2);
    // A channel shows no status at all, not even while sending. Bookmarks show the clock until the
    // message is sent and then nothing, as there is no one who could read it.
    QTest::newRow("channel pending") << 2 << true << true << false << false << -1;
    QTest::newRow("channel sent") << 2 << false << true << false << false << -1;
    QTest::newRow("bookmarks pending") << 4 << true << true << false << false << int(kTime4);
    QTest::newRow("bookmarks sent") << 4 << false << true << false << false << -1;
}

void TestHistoryBubbles::statusIcons()
{
    QFETCH(int, peer);
    QFETCH(bool, pending);
    QFETCH(bool, unread);
    QFETCH(bool, failed);
    QFETCH(bool, photo);
    QFETCH(int, slot);
    History* history = peer == 2 ? channel() : peer == 4 ? bookmarks() : rig_.history;
    HistoryMessage* item = add(history, {.id = 10,
                                         .from = kSelf,
                                         .text = photo ? QString() : QStringLiteral("hi"),
                                         .outgoing = true,
                                         .unread = unread,
                                         .photo = photo ? 55 : 0});
    QVERIFY(item);
    // A negative id marks the message as not sent yet. Both this and the failure are set before
    // the layout, so that label and icon are worked out from the final state.
    if (pending)
        item->setId(-5);
    item->setFailed(failed);
    layoutAll(history);
    const QImage painted = paint(item);
    // The same without any status icon in the table.
    const unsigned statusSlots[] = {crv::gui::icons::kStatusFail,
                                    crv::gui::icons::kTime1,
                                    crv::gui::icons::kTime2,
                                    crv::gui::icons::kTime4,
                                    crv::gui::icons::kGreenCheck1,
                                    crv::gui::icons::kWhiteCheck1,
                                    crv::gui::icons::kDoubleGreenCheck1,
                                    crv::gui::icons::kDoubleWhiteCheck2};
    // The icons are taken out of the shared theme for one painting and put back right after. No
    // check that could return early may stand between the two loops, or later tests would paint
    // without icons. The 8 here and in the loops has to match the length of statusSlots.
    crv::gui::RVPixmap* saved[8];
    for (int i = 0; i < 8; ++i) {
        saved[i] = style.pixmaps[statusSlots[i]];
        style.pixmaps[statusSlots[i]] = nullptr;
    }
    const QImage bare = paint(item);
    for (int i = 0; i < 8; ++i)
        style.pixmaps[statusSlots[i]] = saved[i];
    if (slot < 0) {
        // With no icon expected, emptying the table must not change a single pixel.
        QCOMPARE(painted, bare);
        return;
    }
    QVERIFY(painted != bare);
    const QRect bubble = item->bubbleRect();
    int bottom = bubble.bottom();
    // Over a photo the label stands s(3) higher than inside a text bubble.
    if (photo)
        bottom -= s(3);
    // QRect's right() and bottom() are the last pixels inside, hence the + 1. With a right edge at
    // 199, an inset of 5 and a label 40 wide it starts at 155, covers 155 to 194 and leaves 5
    // columns free.
    const QRect box(bubble.right() - historyMetrics().infoInset - item->infoWidth() + 1,
                    bottom - item->infoHeight() + 1, item->infoWidth(), item->infoHeight());
    // Exactly the expected icon drawn over the bare label.
    int matches = 0;
    for (unsigned candidate : statusSlots) {
        const crv::gui::RVPixmap* icon = style.pixmap(candidate);
        QVERIFY(icon && !icon->isNull());
        // Each candidate is drawn on a fresh copy of the bare painting and the whole image is
        // compared. This checks the picture, its place and the absence of other differences in one
        // step.
        QImage expected = bare;
        QPainter p(&expected);
        p.drawPixmap(box.right() - s(2) - icon->width() + 1,
                     box.top() + (box.height() - icon->height()) / 2, icon->pixmap());
        p.end();
        if (expected == painted) {
            ++matches;
            QCOMPARE(int(candidate), slot);
        }
    }
    // A count of 0 means that the painted icon is not one of the candidates or stands somewhere
    // else; more than 1 means that two slots hold the same picture.
    QCOMPARE(matches, 1);
}

void TestHistoryBubbles::hitTests()
{
    History* group = chat();
    add(group, {.id = 4, .from = kOther, .text = QStringLiteral("quoted")});
    HistoryMessage* named = add(group, {.id = 5, .text = QStringLiteral("named")});
    HistoryMessage* reply =
        add(group, {.id = 6, .from = kOther, .text = QStringLiteral("re"), .replyTo = 4});
    // An own message shows no name in the chat, so the forward header is the first line of its
    // bubble, where the test below looks for it.
    HistoryMessage* forward = add(group, {.id = 7,
                                          .from = kSelf,
                                          .text = QStringLiteral("fw"),
                                          .outgoing = true,
                                          .forwardFrom = kOther});
    HistoryMessage* linked = add(group, {.id = 8,
                                         .text = QStringLiteral("see https://example.org now"),
                                         .reactions = {{QStringLiteral("\U0001F600"), 3}}});
    HistoryMessage* readOnly = add(channel(), {.id = 9,
                                               .from = kOther,
                                               .text = QStringLiteral("ch"),
                                               .reactions = {{QStringLiteral("\U0001F600"), 3}}});
    layoutAll(group);
    // The channel is a history of its own and has to be laid out separately.
    layoutAll(channel());
    const HistoryMetrics& m = historyMetrics();
    QSharedPointer<Link> link;
    bool overText = false;

    // The avatar circle, not its corners.
    const QRect avatar = named->avatarRect();
    named->linkAt(avatar.center().x(), avatar.center().y(), link, &overText);
    QVERIFY(link);
    QCOMPARE(link->type(), int(PeerLinkType));
    QVERIFY(link->equals(named->senderLink().data()));
    // Just inside the square but outside the circle: at a scale of 1 about 24 pixels from the
    // centre, with a radius of 18. The link from the call before has to be cleared.
    named->linkAt(avatar.left() + 1, avatar.top() + 1, link, &overText);
    QVERIFY(!link);

    // The name line.
    const QRect bubble = named->bubbleRect();
    named->linkAt(bubble.left() + m.paddingX + 2, bubble.top() + m.paddingY + 2, link, &overText);
    QVERIFY(link);
    QCOMPARE(link->type(), int(PeerLinkType));

    // The forward header, then the reply block.
    const QRect fw = forward->bubbleRect();
    forward->linkAt(fw.left() + m.paddingX + 2, fw.top() + m.paddingY + 2, link, &overText);
    QVERIFY(link);
    QCOMPARE(link->type(), int(PeerLinkType));
    const QRect re = reply->bubbleRect();
    // The reply comes from another sender than the message before it, so its name line stands
    // above the block. The block starts after the padding, that line and the gap.
    const int replyTop = re.top() + m.paddingY + style.fontBold14->height + m.blockGap;
    reply->linkAt(re.left() + m.paddingX + 4, replyTop + 2, link, &overText);
    QVERIFY(link);
    QCOMPARE(link->type(), int(MessageLinkType));
    // Built from the peer and the number of the quoted message, to check that the click leads to
    // message 4 and not to the reply itself.
    const HistoryMessageLink quoted(group->peer()->peerId(), 4);
    QVERIFY(quoted.equals(link.data()));

    // A text link.
    const QRect text = linked->textRect();
    // Where the address falls depends on the font and the line breaks, so the text is searched
    // until a link turns up. The fresh pointer is needed because the loops stop as soon as it is
    // set.
    QSharedPointer<Link> textLink;
    for (int y = text.top(); y <= text.bottom() && !textLink; y += 2)
        for (int x = text.left(); x < text.right() && !textLink; ++x)
            linked->linkAt(x, y, textLink, &overText);
    QVERIFY(textLink);
    QCOMPARE(textLink->type(), 0);
    QVERIFY(overText);

    // A chip, and none where the own user only reads.
    const int emoji = style.emojiSizes.small.logical;
    const QRect lb = linked->bubbleRect();
    // Counted up from the bottom of the bubble, as the reaction row is the last thing in it: past
    // the padding and most of the chip's height, then 3 pixels in from its edges.
    const QPoint chip(lb.left() + m.paddingX + 3, lb.bottom() - m.paddingY - emoji - s(4) + 3);
    linked->linkAt(chip.x(), chip.y(), link, &overText);
    QVERIFY(link);
    QCOMPARE(link->type(), int(MessageReactionLinkType));
    const QRect cb = readOnly->bubbleRect();
    // The same spot on a bubble with the same reaction. The chip is there, but it gives no link.
    readOnly->linkAt(cb.left() + m.paddingX + 3, cb.bottom() - m.paddingY - emoji - s(4) + 3, link,
                     &overText);
    QVERIFY(!link);
}

void TestHistoryBubbles::mediaBoxEdges()
{
    History* history = rig_.history;
    HistoryBaseMessage* made = history->createMessage(msgrig::decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(10),
                       msgrig::senderOf(kFriend), msgrig::userPeer(kSelf), TLint(kNoon),
                       msgrig::richText(QString()),
                       QSharedPointer<tl::TL_messageMediaContact>::create(
                           TLstring("+46 1"), TLstring("ann@example.org"), TLstring("Ann"),
                           TLstring("Bee"), TLint(kFriend)),
                       TLint(0), reactionsOf({}))));
    history->_addItem(made);
    HistoryMessage* item = made->toHistoryMessage();
    layoutAll(history);
    HistoryMedia* media = item->media();
    QVERIFY(media && media->width() > 0 && media->height() > 0);
    QVERIFY(media->hasPadding());
    const HistoryMetrics& m = historyMetrics();
    // In a one-to-one history there is no name line, so the media starts directly after the
    // padding.
    const QPoint at = item->bubbleRect().topLeft() + QPoint(m.paddingX, m.paddingY);
    QSharedPointer<Link> link;
    // The far edge still counts as part of the media. For a card 200 wide the offsets 0 to 200 hit
    // and -1 and 201 miss, which the four calls here check.
    item->linkAt(at.x() + media->width(), at.y() + media->height(), link, nullptr);
    QVERIFY(link);
    QCOMPARE(link->type(), int(SharedContactLinkType));
    item->linkAt(at.x(), at.y(), link, nullptr);
    QVERIFY(link);
    item->linkAt(at.x() + media->width() + 1, at.y() + 1, link, nullptr);
    QVERIFY(!link);
    item->linkAt(at.x() - 1, at.y() + 1, link, nullptr);
    QVERIFY(!link);
}

void TestHistoryBubbles::readMoreBesideInfo_data()
{
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<bool>("fits");
    QTest::newRow("cut before the time") << false << false;
    QTest::newRow("cut before time and status") << true << false;
    QTest::newRow("room for the whole label") << false << true;
}

void TestHistoryBubbles::readMoreBesideInfo()
{
    QFETCH(bool, outgoing);
    QFETCH(bool, fits);
    History* history = rig_.history;
    const qint32 from = outgoing ? kSelf : kFriend;
    // A short message from the same side, used to learn how wide the time label is before the real
    // message is made; outgoing labels are wider by their status.
    const HistoryMessage* probe = add(history, {.id = 10, .from = from, .outgoing = outgoing});
    layoutAll(history);
    const int info = probe->infoWidth();
    const crv::gui::Font& font = style.fontRegular13;
    const int label = font->metrics.horizontalAdvance(QStringLiteral("read more"));
    // The shortest preview that lays the item out wider than the label by
    // half the time label, or by all of it and more.
    const int wanted = label + (fits ? info + s(20) : info / 2);
    // Counted up for each preview tried, so that each gets its own record in the model and not
    // that of a shorter one. Starting at 900 keeps clear of the message's own document, which
    // takes the id 11.
    quint64 documentId = 900;
    const auto standalone = [&](const QString& preview) {
        auto* document = static_cast<RVDocumentMedia*>(
            rig_.model()->addDocument(*longTextDocument(++documentId, preview)));
        return std::make_unique<HistoryLongMessage>(document);
    };
    QString preview = QStringLiteral("m");
    // Grows one letter at a time until the width, rounded up from 1/64 pixel, reaches the goal.
    // Small steps keep it from overshooting into the other case.
    while (((standalone(preview)->text().naturalWidth + 63) >> 6) < wanted)
        preview += QLatin1Char('m');

    HistoryMessage* item = add(
        history, {.id = 11, .from = from, .text = {}, .outgoing = outgoing, .longText = preview});
    layoutAll(history);
    HistoryMedia* media = item->media();
    QVERIFY(media && media->type() == HistoryMedia::LongMessage);
    // The numbers above were worked out with the probe's label, so the real one must be equally
    // wide.
    QCOMPARE(item->infoWidth(), info);
    const int room = media->width() - info;
    QVERIFY(room > 0);
    // Makes sure that the row really sets up the case it is named for before anything is painted.
    QCOMPARE(room > label, fits);

    // The rightmost ink on the label's line, with the item painted at 0, 0.
    const auto labelRight = [&](HistoryMedia& painted) {
        // The extra s(40) on the right catches ink that runs past the media's own width.
        QImage image(painted.width() + s(40), painted.height(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painted.paint(&p, 0, 0);
        p.end();
        // Stays -1 when nothing is drawn on that line, which the checks for more than 0 below turn
        // into a failure.
        int right = -1;
        for (int y = painted.height() - font->height; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    right = qMax(right, x);
        return right;
    };
    // Without a message there is no time label to leave room for.
    const std::unique_ptr<HistoryLongMessage> alone = standalone(preview);
    // Laid out at the width of the message's own media, so that the two paintings differ only in
    // whether a time label needs room.
    alone->layout(media->width());
    QCOMPARE(alone->width(), media->width());
    const int whole = labelRight(*alone);
    QVERIFY(whole > 0);
    const int shown = labelRight(*media);
    QVERIFY(shown > 0);
    if (fits) {
        QCOMPARE(shown, whole);
    } else {
        QVERIFY2(shown < room, qPrintable(QStringLiteral("%1 >= %2").arg(shown).arg(room)));
        // Shows that the cut was needed: the whole label would have reached into the time.
        QVERIFY(whole >= room);
    }
}

void TestHistoryBubbles::textPosition()
{
    History* history = rig_.history;
    HistoryMessage* item = add(history, {.id = 10, .text = QStringLiteral("abcdef")});
    layoutAll(history);
    const QRect text = item->textRect();
    const QFontMetrics& metrics = style.fontSemibold13E->metrics;
    const int before = metrics.horizontalAdvance(QStringLiteral("ab"));
    const int c = metrics.horizontalAdvance(QLatin1Char('c'));
    const int y = text.top() + text.height() / 2;
    // The position changes in the middle of a letter: a quarter of the way into "c" still counts
    // as before it, three quarters as after it.
    QCOMPARE(item->textPositionAt(text.left() + before + c / 4, y), 2);
    QCOMPARE(item->textPositionAt(text.left() + before + (3 * c) / 4, y), 3);
    // A point left of the text gives the start of the line and not a negative position.
    QCOMPARE(item->textPositionAt(text.left() - 3, y), 0);
}

// Puts the kinds of messages tested above into one history and saves the picture to be looked at.
// The only things checked are that the folder can be made and the file written, so a wrong look
// does not fail here.
void TestHistoryBubbles::screenshots()
{
    History* history = chat();
    add(history, {.id = 1, .from = kOther, .text = QStringLiteral("Good morning, everyone!")});
    add(history, {.id = 2,
                  .from = kOther,
                  .text = QStringLiteral("The plan for today is on https://example.org/plan")});
    add(history, {.id = 3,
                  .from = kSelf,
                  .text = QStringLiteral("Thanks, looks good \U0001F44D"),
                  .outgoing = true,
                  .reactions = {{QStringLiteral("\U0001F44D"), 3}, {QStringLiteral("\u2764"), 1}}});
    HistoryBaseMessage* line =
        history->createMessage(msgrig::decoded<tl::TLMessage>(tl::TL_messageService(
            TLBool(false), TLBool(false), TLint(4), msgrig::senderOf(kFriend), peerOf(history),
            TLint(kNoon + 4), QSharedPointer<tl::TL_messageActionContactJoined>::create())));
    history->_addItem(line);
    // Quotes message 2 from across the service line, so the picture shows a reply block with a
    // link address in its preview.
    add(history, {.id = 5, .from = kFriend, .text = QStringLiteral("Which part?"), .replyTo = 2});
    add(history, {.id = 6,
                  .from = kSelf,
                  .text = QStringLiteral("This one"),
                  .outgoing = true,
                  .forwardFrom = kOther});
    add(history, {.id = 7, .from = kFriend, .text = QStringLiteral("\U0001F600\U0001F600")});
    const int height = history->resizeToWidth(kWidth);
    QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    for (HistoryBlock* block : history->blocks())
        for (int i = 0; i < block->count(); ++i) {
            HistoryItem* item = block->itemAt(i);
            // Painted with its components and at its own top, unlike the other tests, which put
            // each item at 0; the date header therefore appears as in the program.
            item->paintWithComponents(&p, item->top());
        }
    p.end();
    const QString dir = guitest::artifactsDir();
    // mkpath() also succeeds when the folder is already there, while save() does not create
    // folders itself.
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(image.save(dir + QStringLiteral("/sample-history.png")));
}

BRIVOLA_GUI_TEST_MAIN(TestHistoryBubbles)

#include "tst_historybubbles.moc"
