// Message items and their media items on a real context and model: server
// messages are written to a stream and read back by the generated
// factories, then filed by the peer's history.

#include "app/core/clock.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/historyservice.h"
#include "base/model/audiomedia.h"
#include "base/model/documentmedia.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "base/model/webpagemedia.h"
#include "config/runtimeconfig.h"
#include "tests/base/contextrig.h"
#include "tests/base/history/messagerig.h"
#include "tests/support/logrecorder.h"
#include "tests/support/zerosizemedia.h"
#include "tl/core/tlstream.h"
#include "tl/schema/contacts/link.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/reactions/reactions.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/giphy.h"
#include "tl/schema/root/messageactions.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/root/senders.h"
#include "tl/schema/root/userid.h"
#include "tl/schema/root/users.h"
#include "tl/schema/root/userstatus.h"
#include "tl/schema/ui/inline.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace crv::base;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using namespace msgrig;
using MessagePtr = QSharedPointer<tl::TLMessage>;
using MediaPtr = QSharedPointer<tl::TLMessageMedia>;
using MediaFactory = std::function<MediaPtr()>;

namespace {

// init registers both users under this organization.
constexpr qint32 kOrganization = 7;
// kSelf is the signed-in side and kFriend the peer, so the history under test is the one with
// kFriend.
constexpr qint32 kSelf = 1;
constexpr qint32 kFriend = 2;
// 12:00 UTC as seconds since the epoch. Local times and days differ by zone, so the expectations
// below are computed from this value in local time and not written out.
constexpr qint32 kNoon = 1700049600;
// Media kinds of the history's indexes.
constexpr int kPhotos = 0;
// These are index numbers, not HistoryMedia types: a document is kind 1 here but type 0, and a
// contact is kind 8 but type 7.
constexpr int kFiles = 1;
constexpr int kContacts = 8;

// Builds the reaction list of a message with at most one entry. A count of 0 gives an empty list
// object, not a null one, and then the emoticon is not used.
QSharedPointer<tl::reactions::TLMessageReactions> reactionsOf(const QString& emoticon, int count)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::reactions::TLReactionCounter>> list;
    if (count > 0)
        list.append(QSharedPointer<tl::reactions::TL_reactionCounter>::create(
            QSharedPointer<tl::reactions::TL_reactionEmoji>::create(TLstring(emoticon)), count,
            QSharedPointer<tl::TL_realDateTime>::create(TLlong(0))));
    return QSharedPointer<tl::reactions::TL_messageReactions>::create(list);
}

// The explicit "no media" constructor. Messages carry this object in place of a null pointer, and
// updateMedia takes it as the order to drop an item.
MediaPtr noMedia()
{
    return QSharedPointer<tl::TL_messageMediaEmpty>::create();
}

// Id 0 stands for an empty photo: the message then gets no media item and its text becomes "Empty
// photo".
MediaPtr photoMedia(qint64 id)
{
    return QSharedPointer<tl::TL_messageMediaPhoto>::create(photoOf(id));
}

// Keeps the ids in order, zeros included, so a gallery can mix real and empty photos. {5, 0, 6}
// ends as an item with two entries.
MediaPtr galleryMedia(const QList<qint64>& ids)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhoto>> photos;
    for (qint64 id : ids)
        photos.append(photoOf(id));
    return QSharedPointer<tl::TL_messageMediaPhotoGallery>::create(photos);
}

// Returns the concrete document and not the media wrapper, because updateMediaRekeys hands the
// bare document to the model. A preview adds one text attribute; together with text/plain it turns
// the item from a plain document (type 0) into a long message (type 9).
QSharedPointer<tl::TL_document> documentOf(quint64 id, const QString& mime,
                                           const QString& preview = QString())
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    if (!preview.isEmpty())
        attributes.append(
            QSharedPointer<tl::TL_documentAttributeTextPreview>::create(TLstring(preview)));
    return QSharedPointer<tl::TL_document>::create(
        TLlong(id), TLlong(5), TLint(1700), TLstring(mime), TLint(10),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(3), attributes,
        QSharedPointer<tl::TL_documentTypeFile>::create());
}

MediaPtr documentMedia(quint64 id, const QString& mime = QStringLiteral("application/pdf"),
                       const QString& preview = QString())
{
    return QSharedPointer<tl::TL_messageMediaDocument>::create(documentOf(id, mime, preview));
}

// The audio sits one level inside the media object; updateMediaRekeys unwraps it again to add it
// to the model by itself.
MediaPtr audioMedia(quint64 id)
{
    return QSharedPointer<tl::TL_messageMediaAudio>::create(QSharedPointer<tl::TL_audio>::create(
        TLlong(id), TLlong(5), TLint(1700), TLint(3), TLstring("audio/ogg"), TLint(4), TLint(1)));
}

// The list of resource sizes is left empty, so the id is what tells one GIF from another here.
MediaPtr giphyMedia(const QString& id)
{
    return QSharedPointer<tl::TL_messageMediaGiphy>::create(
        TLstring(id), TLBool(false),
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLGiphyResourceSize>>());
}

// A page still pending: it has an id and an address but no title or content, and that is enough
// for a web page item.
MediaPtr webpageMedia(quint64 id)
{
    return QSharedPointer<tl::TL_messageMediaWebPage>::create(
        QSharedPointer<tl::opengraph::TL_webPagePending>::create(TLlong(id),
                                                                 TLstring("https://example.org")));
}

// Without a point the media constructor stays the same and just its content is empty. Such a
// message gets no item but keeps its own text, unlike an empty photo.
MediaPtr geoMedia(bool point)
{
    if (!point)
        return QSharedPointer<tl::TL_messageMediaGeo>::create(
            QSharedPointer<tl::TL_geoPointEmpty>::create());
    return QSharedPointer<tl::TL_messageMediaGeo>::create(QSharedPointer<tl::TL_geoPoint>::create(
        tl::core::TLdouble(59.5), tl::core::TLdouble(18.25)));
}

// Both phone and mail are filled in. The names give the "Ann Bee" expected as type text in
// mediaItemRows.
MediaPtr contactMedia()
{
    return QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring("+46 1"), TLstring("ann@example.org"), TLstring("Ann"), TLstring("Bee"),
        TLint(kFriend));
}

// Video messages get no media item: their text is replaced by "Video" and a line is logged. The
// field values matter just as far as the message must survive writing and reading.
MediaPtr videoMedia()
{
    return QSharedPointer<tl::TL_messageMediaVideo>::create(QSharedPointer<tl::TL_video>::create(
        TLlong(9), TLlong(5), TLint(1700), TLstring(""), TLint(4), TLstring("video/mp4"), TLint(10),
        QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(1), TLint(2),
        TLint(3)));
}

// Two rows: an ordinary button with id 5 beside a URL button, then an ordinary button with id 7.
// inlineChoices relies on this mix of row lengths and button kinds.
MediaPtr keyboardMedia()
{
    namespace ui = tl::ui;
    // The shared pointer is turned into the base type explicitly so that the lambda returns what
    // the outer vector stores.
    const auto row = [](const QList<QSharedPointer<ui::TLButton>>& buttons) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<ui::TLButton>> list;
        for (const auto& button : buttons)
            list.append(button);
        return QSharedPointer<ui::TLButtonsRow>(QSharedPointer<ui::TL_buttonsRow>::create(list));
    };
    // Converted to the base button type so that ordinary and URL buttons fit into one list.
    const auto ordinary = [](qint32 id, const QString& label) {
        return QSharedPointer<ui::TLButton>(QSharedPointer<ui::TL_buttonOrdinary>::create(
            TLint(id), TLstring(label), TLstring("")));
    };
    tl::core::TLTypeBoxed<tl::core::TLptrVector<ui::TLButtonsRow>> rows;
    rows.append(row({ordinary(5, QStringLiteral("Yes")),
                     QSharedPointer<ui::TLButton>(QSharedPointer<ui::TL_buttonOpenUrl>::create(
                         TLstring("Site"), TLstring("https://example.org")))}));
    rows.append(row({ordinary(7, QStringLiteral("No"))}));
    return QSharedPointer<tl::TL_messageMediaKeyboard>::create(
        QSharedPointer<ui::TL_keyboardInline>::create(rows));
}

// Each title is the id in upper case, so a test can tell whether id and title were swapped. An
// empty list is allowed and gives media without options.
MediaPtr multiChoiceMedia(const QStringList& ids)
{
    namespace ui = tl::ui;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<ui::TLChoiceItem>> items;
    for (const QString& id : ids)
        items.append(
            QSharedPointer<ui::TL_choiceItem>::create(TLstring(id), TLstring(id.toUpper())));
    return QSharedPointer<tl::TL_messageMediaMultiChoice>::create(
        QSharedPointer<ui::TL_multiChoiceInline>::create(items));
}

// The usual message of these tests. It goes through the stream and the generated factories, so an
// item is built from a decoded object and not from the one made here. The optional arguments
// default to a read, incoming message without media, dated kNoon.
MessagePtr textMessage(qint32 id, const QString& text, const MediaPtr& media = noMedia(),
                       bool outgoing = false, bool unread = false, qint32 date = kNoon)
{
    // Sender and peer change places with the direction: incoming is from kFriend to kSelf,
    // outgoing from kSelf to kFriend. Both belong to the same conversation, so history_ can file
    // either. Two reactions of one kind are attached, which forwardAndReactions counts.
    return decoded<tl::TLMessage>(tl::TL_message(
        TLBool(unread), TLBool(outgoing), TLBool(false), TLBool(false), TLint(id),
        senderOf(outgoing ? kSelf : kFriend), userPeer(outgoing ? kFriend : kSelf), TLint(date),
        richText(text), media, TLint(0), reactionsOf(QStringLiteral("a"), 2)));
}

// An incoming reply without reactions. The quoted id need not exist yet; replyQuote files the
// reply first on purpose. replyQuote also expects the item to come out as edited.
MessagePtr replyMessage(qint32 id, qint32 replyTo)
{
    return decoded<tl::TLMessage>(tl::TL_messageReply(
        TLBool(false), TLBool(false), TLBool(true), TLint(id), TLint(replyTo), senderOf(kFriend),
        userPeer(kSelf), TLint(kNoon), richText(QStringLiteral("re")), noMedia(), TLint(0),
        reactionsOf(QString(), 0)));
}

// An outgoing message from kSelf whose first author is originalFrom, written 50 seconds before the
// forwarding. Being one's own, recent and without media, it can fail canEdit just for being
// forwarded.
MessagePtr forwardedMessage(qint32 id, qint32 originalFrom, const QString& text)
{
    return decoded<tl::TLMessage>(
        tl::TL_messageForwarded(TLBool(false), TLBool(true), TLint(id), senderOf(originalFrom),
                                TLint(kNoon - 50), senderOf(kSelf), userPeer(kFriend), TLint(kNoon),
                                richText(text), noMedia(), reactionsOf(QString(), 0)));
}

// The placeholder form of a message, with sender, peer and date but no text. Deleted and hidden
// are separate flags, and both lead to the same preview.
MessagePtr emptyMessage(qint32 id, bool deleted, bool hidden)
{
    return decoded<tl::TLMessage>(tl::TL_messageEmpty(
        TLBool(false), TLBool(false), TLBool(deleted), TLBool(hidden), TLBool(false), TLint(id),
        senderOf(kFriend), userPeer(kSelf), TLint(kNoon)));
}

// The messages the model links to a medium.
QList<HistoryMessage*> linkedTo(RVModel* model, RVMediaData* media)
{
    // Gathered into a list so that a test compares the whole set: a missing link, a leftover one
    // or a double one makes the comparison fail.
    QList<HistoryMessage*> messages;
    model->forEachMediaMessage(media, [&](HistoryMessage* m) { messages.append(m); });
    return messages;
}

// A media item that records its attach and detach calls.
class RecordingMedia final : public testsupport::ZeroSizeMedia {
public:
    // The two constructors mirror the base class: one medium, which may be null, or a list of
    // media.
    RecordingMedia(RVMediaData* media, QStringList* log) : ZeroSizeMedia(media), log_(log) {}
    RecordingMedia(const QList<RVMediaData*>& list, QStringList* log)
        : ZeroSizeMedia(list), log_(log)
    {
    }
    // No test clones this item; the overrides that return nothing are here to make the class
    // concrete.
    HistoryMedia* clone() const override { return nullptr; }
    Type type() const override { return Photo; }
    void mediaUpdated() override {}
    QString typeText() const override { return {}; }
    // The entry carries the message id, so the order of the entries shows which message was left
    // and which was joined.
    void onDetach(HistoryBaseMessage* m) override
    {
        log_->append(QStringLiteral("detach %1").arg(m->id()));
    }
    void onAttach(HistoryBaseMessage* m) override
    {
        log_->append(QStringLiteral("attach %1").arg(m->id()));
    }

private:
    // Not owned. The list must outlive the item, so mediaPairs declares it before the items.
    QStringList* log_;
};

}  // namespace

// Lets the test tables carry a factory as a column type. It stands outside the unnamed namespace
// because the macro specializes a Qt template that lives in the global one.
Q_DECLARE_METATYPE(MediaFactory)

class TestHistoryMessage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and around each row of a table, so
    // ids such as 10 can be used again without meeting an earlier message.
    void init();
    void cleanup();

    void previewText_data();
    void previewText();
    void deletedUpToMark();
    void sourceTextCutAndTrimmed();
    void canEdit_data();
    void canEdit();
    void readStates();
    void checkDeletionPassesHeader();
    void grouping();
    void setMediaPerConstructor_data();
    void setMediaPerConstructor();
    void videoIsLogged();
    void updateMediaRekeys();
    void updateMediaWithoutItem();
    void updateMediaIndexPerKind_data();
    void updateMediaIndexPerKind();
    void updateMediaIndexFollowsTheMedia();
    void timeTextFollowsDateAndEditedMark();
    void dayAcrossMidnight();
    void replyQuote();
    void forwardAndReactions();
    void mediaPairs();
    void mediaItemRows_data();
    void mediaItemRows();
    void inlineChoices();
    void placeTexts();
    void serviceItem();
    void nullSenderIsLogged();

private:
    // Has the history build the item from a decoded message. Gives null when no item is made or
    // when it is a service message, so tests of service lines call createMessage themselves. The
    // item is not put beside its neighbours here; tests about order pass the items to
    // appendMessages afterwards. The caller does not delete the result.
    HistoryMessage* file(const MessagePtr& message)
    {
        HistoryBaseMessage* item = history_->createMessage(message);
        return item ? item->toHistoryMessage() : nullptr;
    }

    // Holds a plain pointer to the context, which init sets anew for each run.
    rig::TestEnvironment environment_;
    std::unique_ptr<rig::TestContext> context_;
    // Both pointers are borrowed from the context: they hold from init to cleanup and dangle after
    // that.
    RVModel* model_ = nullptr;
    History* history_ = nullptr;
};

void TestHistoryMessage::init()
{
    // The order matters: the environment gets its context and is installed before initialize runs,
    // so code reached from there that asks for the environment finds this context.
    context_ = std::make_unique<rig::TestContext>(kOrganization);
    environment_.active = context_.get();
    rig::installEnvironment(&environment_);
    context_->initialize();
    model_ = context_->model();
    // Both users are in the model before the history is requested and before messages name them as
    // sender.
    model_->addUser(selfRecord(kSelf, kOrganization), true);
    model_->addUser(userRecord(kFriend, kOrganization, QStringLiteral("Friend")), true);
    history_ = model_->history(PeerId::User, kFriend, true);
    // A failure here stops the run before a test would use a null history.
    QVERIFY(history_);
    // One minute after the default date, so an ordinary message is 60 seconds old. The clock is
    // shared by the process; setting it here also undoes what canEdit did to it.
    crv::appClock()->setServerTime(kNoon + 60);
}

void TestHistoryMessage::cleanup()
{
    // The context goes first, while the environment is still installed, so that its teardown can
    // still reach the environment.
    context_.reset();
    rig::installEnvironment(nullptr);
}

// Qt Test fills the table before init has run, so the rows may hold decoded protocol objects but
// nothing taken from model_ or history_.
void TestHistoryMessage::previewText_data()
{
    QTest::addColumn<MessagePtr>("message");
    QTest::addColumn<QString>("expected");
    // Exactly the longest text that is shown whole.
    const QString a256(256, QLatin1Char('a'));
    QTest::newRow("256 kept") << textMessage(10, a256) << a256;
    // The 257th character brings the cut: the first 256 stay and three dots follow, 259 characters
    // in total.
    QTest::newRow("257 cut") << textMessage(10, a256 + QLatin1Char('b')) << a256 + "...";
    QTest::newRow("deleted") << emptyMessage(10, true, false) << "Message deleted";
    QTest::newRow("hidden") << emptyMessage(10, false, true) << "Message deleted";
    // The fixed phrase wins over the message's own text, so "hi" does not show.
    QTest::newRow("forwarded with text")
        << forwardedMessage(10, kFriend, QStringLiteral("hi")) << "Forwarded message";
    // The name of the medium stands in just when there is no text; the next row has both, and
    // there the text wins.
    QTest::newRow("media name without text")
        << textMessage(10, QString(), photoMedia(5)) << "Photo";
    QTest::newRow("text before media")
        << textMessage(10, QStringLiteral("look"), photoMedia(5)) << "look";
}

void TestHistoryMessage::previewText()
{
    QFETCH(MessagePtr, message);
    QFETCH(QString, expected);
    // Filed here and not in the table, since filing needs the history made by init.
    HistoryMessage* item = file(message);
    QVERIFY(item);
    QCOMPARE(item->previewText(), expected);
}

void TestHistoryMessage::deletedUpToMark()
{
    HistoryMessage* at = file(textMessage(30, QStringLiteral("x")));
    HistoryMessage* above = file(textMessage(31, QStringLiteral("y")));
    // The mark includes its own id: 30 counts as deleted, 31 does not.
    history_->deleteHistoryUpTo(30);
    QVERIFY(at->isDeleted());
    QCOMPARE(at->previewText(), QStringLiteral("Message deleted"));
    QVERIFY(!above->isDeleted());

    // A pending message is never covered by the mark.
    auto* pending = new HistoryMessage(history_);
    // Messages being sent have negative ids. -3 is below the mark of 30, so a bare comparison of
    // the numbers would count it as deleted.
    pending->setId(-3);
    QVERIFY(!pending->isDeleted());
    // Made with new and not filed in the history, so the test deletes it.
    delete pending;
}

void TestHistoryMessage::sourceTextCutAndTrimmed()
{
    // Blanks and line breaks at both ends go, while the single blank inside stays.
    HistoryMessage* item = file(textMessage(10, QStringLiteral("  hi there \n")));
    QCOMPARE(item->text(), QStringLiteral("hi there"));
    QCOMPARE(item->textOptions(), 0x4f);
    QVERIFY(!item->isRichText());

    // Cut first, then trimmed: trailing blanks inside the kept part go too.
    const QString source = QString(8190, QLatin1Char('x')) + QStringLiteral("  yz");
    // The source has 8190 + 2 + 2 = 8194 characters. The cut to 8192 drops "yz" and leaves two
    // blanks at the end, which trimming then removes: 8190. Trimmed before the cut, the text would
    // keep those blanks.
    item->setText(source, true);
    QCOMPARE(item->text(), QString(8190, QLatin1Char('x')));
    QVERIFY(item->isRichText());
    // Nothing to trim here, so the bare limit shows: 9000 becomes 8192. The second argument also
    // takes the rich text mark off again.
    item->setText(QString(9000, QLatin1Char('z')), false);
    QCOMPARE(item->text().size(), 8192);
}

void TestHistoryMessage::canEdit_data()
{
    // A factory and not a finished object: the media is built inside the test, after init.
    QTest::addColumn<MediaFactory>("media");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("expected");
    // Read from the configuration so that the two rows at the limit follow it.
    const int timeout = crv::config::runtimeConfig().editMessageTimeout;
    // 30 days of 86400 seconds. Comparing it here makes a changed setting show up under its own
    // name.
    QCOMPARE(timeout, 2592000);
    QTest::newRow("text") << MediaFactory(noMedia) << true << 60 << true;
    QTest::newRow("incoming") << MediaFactory(noMedia) << false << 60 << false;
    // A photo rules out editing, while a web page, being an attachment to a text, does not.
    QTest::newRow("photo") << MediaFactory([] { return photoMedia(5); }) << true << 60 << false;
    QTest::newRow("web page") << MediaFactory([] { return webpageMedia(8); }) << true << 60 << true;
    // The limit itself is excluded: at an age of 2591999 seconds the message can be edited, at
    // 2592000 no longer.
    QTest::newRow("just young enough") << MediaFactory(noMedia) << true << timeout - 1 << true;
    QTest::newRow("timeout reached") << MediaFactory(noMedia) << true << timeout << false;
}

void TestHistoryMessage::canEdit()
{
    QFETCH(MediaFactory, media);
    QFETCH(bool, outgoing);
    QFETCH(int, age);
    QFETCH(bool, expected);
    HistoryMessage* item = file(textMessage(10, QStringLiteral("x"), media(), outgoing));
    // The age is made by moving the server clock, not the message's date. That happens after
    // filing, so canEdit has to look at the clock when it is called.
    crv::appClock()->setServerTime(kNoon + age);
    QCOMPARE(item->canEdit(), expected);
}

void TestHistoryMessage::readStates()
{
    // Filed as incoming and unread, the last two arguments.
    HistoryMessage* incoming = file(textMessage(30, QStringLiteral("x"), noMedia(), false, true));
    QVERIFY(!incoming->isRead());
    // The second argument picks the side: true moves the mark for incoming messages, false the one
    // for messages the peer has read.
    history_->applyReadHistory(30, true);
    QVERIFY(incoming->isRead());

    // Id 40 lies above the mark just set, and that mark is for the other side, so the message
    // starts out unread by the peer.
    HistoryMessage* own = file(textMessage(40, QStringLiteral("y"), noMedia(), true, true));
    QVERIFY(!own->isReadByPeer());
    history_->applyReadHistory(40, false);
    QVERIFY(own->isReadByPeer());
    // With the unread flag cleared as well, the answer must stay the same.
    own->setUnread(false);
    QVERIFY(own->isReadByPeer());

    auto* pending = new HistoryMessage(history_);
    // The peer's mark stands at 40 by now and -2 is below it, yet a message still being sent
    // cannot have been read.
    pending->setId(-2);
    pending->setUnread(true);
    QVERIFY(!pending->isReadByPeer());
    delete pending;
}

void TestHistoryMessage::checkDeletionPassesHeader()
{
    HistoryMessage* first = file(textMessage(50, QStringLiteral("a")));
    // One minute later than the first, on the same day; the third message follows a full day after
    // the first.
    HistoryMessage* second =
        file(textMessage(51, QStringLiteral("b"), noMedia(), false, false, kNoon + 60));
    HistoryMessage* nextDay =
        file(textMessage(52, QStringLiteral("c"), noMedia(), false, false, kNoon + 86400));
    // Pages come newest first.
    history_->appendMessages({nextDay, second, first});
    // Just the oldest message of a day carries the date header.
    QVERIFY(first->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(!second->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(nextDay->hasComponent(HistoryItemComponent::DateHeader));

    // Deleting the holder must pass the header to the next message of that day, or the day would
    // be shown without a date.
    first->setDeleted(true);
    QVERIFY(!first->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(second->hasComponent(HistoryItemComponent::DateHeader));

    // The last of its day hands nothing to the next day's message.
    second->setHidden(true);
    // Hiding takes the header away as deleting does. The next day's message had its own header
    // from the start and keeps it.
    QVERIFY(!second->hasComponent(HistoryItemComponent::DateHeader));
    QVERIFY(nextDay->hasComponent(HistoryItemComponent::DateHeader));
}

void TestHistoryMessage::grouping()
{
    // Oldest first: friend, friend, service, friend, own.
    HistoryMessage* a = file(textMessage(70, QStringLiteral("a")));
    HistoryMessage* b = file(textMessage(71, QStringLiteral("b")));
    // Built through createMessage because file() gives null for a service message.
    HistoryBaseMessage* line = history_->createMessage(decoded<tl::TLMessage>(tl::TL_messageService(
        TLBool(false), TLBool(false), TLint(72), senderOf(kFriend), userPeer(kSelf), TLint(kNoon),
        QSharedPointer<tl::TL_messageActionContactJoined>::create())));
    HistoryMessage* c = file(textMessage(73, QStringLiteral("c")));
    HistoryMessage* own = file(textMessage(74, QStringLiteral("d"), noMedia(), true));
    history_->appendMessages({own, c, line, b, a});

    // a and b have the same sender and follow each other, so they form one group: a opens it and b
    // closes it.
    QVERIFY(a->isGroupStart() && !a->isGroupEnd());
    QVERIFY(b->isAttachedToPrevious() && !b->isAttachedToNext());
    // The service line comes next and ends the group, although c is again from the same friend.
    QVERIFY(b->isGroupEnd());
    // A service line belongs to no group, so it neither starts nor ends one.
    QVERIFY(!line->isGroupStart() && !line->isGroupEnd());
    // Between the service line and an own message, c is a group of one: start and end at once.
    QVERIFY(c->isGroupStart() && c->isGroupEnd());
    QVERIFY(own->isGroupStart());
    // The own side and the status both go with an outgoing message in a chat with a user.
    QVERIFY(own->isOwnSide() && own->showsStatus());
    QVERIFY(!c->isOwnSide() && !c->showsStatus());

    // A deleted neighbour is skipped.
    b->setDeleted(true);
    // With b gone, the next neighbour of a is the service line, to which nothing attaches.
    QVERIFY(!a->isAttachedToNext());
    HistoryMessage* e = file(textMessage(75, QStringLiteral("e")));
    HistoryMessage* f = file(textMessage(76, QStringLiteral("f")));
    HistoryMessage* g = file(textMessage(77, QStringLiteral("g")));
    history_->appendMessages({g, f, e});
    // Here the deleted message lies between two of the same sender, so g joins e across it.
    f->setDeleted(true);
    QVERIFY(g->isAttachedToPrevious());
    // Both sides are cast to the common base because the comparison needs equal types.
    QCOMPARE(static_cast<HistoryItem*>(g->previous()), static_cast<HistoryItem*>(e));

    // In a channel nothing is drawn on the own side.
    model_->findOrCreateChannel(9);
    // The channel was created in the model just before, so the history has a peer to belong to.
    History* channel = model_->history(PeerId::Channel, 9, true);
    QVERIFY(channel);
    auto* posted = new HistoryMessage(channel);
    // Marked as outgoing on purpose: the kind of the peer decides, not the flag.
    posted->setOutgoing(true);
    QVERIFY(!posted->isOwnSide());
    QVERIFY(!posted->showsStatus());
    delete posted;
}

void TestHistoryMessage::setMediaPerConstructor_data()
{
    QTest::addColumn<MediaFactory>("media");
    // The numbers are HistoryMedia types, compared as int.
    QTest::addColumn<int>("type");  // -1: no media item
    QTest::addColumn<QString>("text");
    QTest::newRow("photo") << MediaFactory([] { return photoMedia(5); }) << 1 << "t";
    // Without a usable photo there is no item, and a notice replaces the text "t". An empty
    // gallery does the same.
    QTest::newRow("empty photo") << MediaFactory([] { return photoMedia(0); }) << -1
                                 << "Empty photo";
    // The entry with id 0 is dropped, and the other two still make a gallery.
    QTest::newRow("gallery") << MediaFactory([] { return galleryMedia({5, 0, 6}); }) << 2 << "t";
    QTest::newRow("empty gallery") << MediaFactory([] {
        return galleryMedia({0, 0});
    }) << -1 << "Empty images gallery";
    QTest::newRow("document") << MediaFactory([] { return documentMedia(70); }) << 0 << "t";
    // The same constructor as the row above; the text type and the preview make it a long message.
    QTest::newRow("long message") << MediaFactory([] {
        return documentMedia(71, "text/plain", "all of it");
    }) << 9 << "t";
    QTest::newRow("audio") << MediaFactory([] { return audioMedia(72); }) << 3 << "t";
    QTest::newRow("giphy") << MediaFactory([] { return giphyMedia("g1"); }) << 8 << "t";
    QTest::newRow("web page") << MediaFactory([] { return webpageMedia(73); }) << 5 << "t";
    QTest::newRow("geo point") << MediaFactory([] { return geoMedia(true); }) << 6 << "t";
    // No item, but the text stays as it was: no notice is written for an empty position.
    QTest::newRow("empty geo") << MediaFactory([] { return geoMedia(false); }) << -1 << "t";
    QTest::newRow("contact") << MediaFactory(contactMedia) << 7 << "t";
    QTest::newRow("video") << MediaFactory(videoMedia) << -1 << "Video";
    QTest::newRow("none") << MediaFactory(noMedia) << -1 << "t";
}

void TestHistoryMessage::setMediaPerConstructor()
{
    QFETCH(MediaFactory, media);
    QFETCH(int, type);
    QFETCH(QString, text);
    HistoryMessage* item = file(textMessage(10, QStringLiteral("t"), media()));
    QVERIFY(item);
    // Compared before the media, since the rows without an item differ in just this text.
    QCOMPARE(item->text(), text);
    // Returns early, because the checks below dereference the item.
    if (type < 0) {
        QVERIFY(!item->media());
        return;
    }
    QVERIFY(item->media());
    QCOMPARE(int(item->media()->type()), type);
    // The link must go both ways: the message owns an item that points back to it, and the model
    // lists the message under the medium.
    QCOMPARE(item->media()->message(), static_cast<HistoryBaseMessage*>(item));
    // Every media data shown is linked to the message.
    const QList<RVMediaData*> shown = item->media()->mediaDataList().isEmpty()
                                          ? QList<RVMediaData*>{item->media()->mediaData()}
                                          : item->media()->mediaDataList();
    // An item with one medium has an empty list, so its single medium is used instead.
    for (RVMediaData* data : shown) {
        // Items without model data have a null medium, for which there is no link to look up.
        if (data)
            QCOMPARE(linkedTo(model_, data), QList<HistoryMessage*>{item});
    }
    // The gallery was built from {5, 0, 6}, so two entries are left.
    if (type == HistoryMedia::PhotoGallery)
        QCOMPARE(item->media()->mediaDataList().size(), 2);
}

void TestHistoryMessage::videoIsLogged()
{
    // Must exist before the message is filed, as the line is logged while the item is being built.
    testsupport::LogRecorder log;
    HistoryMessage* item = file(textMessage(10, QStringLiteral("t"), videoMedia()));
    QCOMPARE(item->text(), QStringLiteral("Video"));
    // The replaced text gets other options than the 0x4f of an ordinary message.
    QCOMPARE(item->textOptions(), 5);
    QCOMPARE(log.count(QStringLiteral("video media not supported yet")), 1);
}

void TestHistoryMessage::updateMediaRekeys()
{
    // A message being sent shows a local document; the server's copy names
    // the real id.
    auto* pending = new HistoryMessage(history_);
    // A negative id marks the message as still being sent.
    pending->setId(-1);
    RVMediaData* local = model_->addDocument(*documentOf(0x100, "application/pdf"));
    // The item refers to the document object in the model, which makes it possible to see below
    // whether that object was kept.
    pending->setMedia(new HistoryDocument(static_cast<RVDocumentMedia*>(local)));
    QCOMPARE(linkedTo(model_, local), QList<HistoryMessage*>{pending});

    // The server's id replaces the local one on the same object. The model stops finding it under
    // 0x100 and finds it under 0x200, so pointers already held by items stay valid.
    pending->updateMedia(documentMedia(0x200));
    QVERIFY(!model_->document(0x100));
    QCOMPARE(model_->document(0x200), local);
    // The item reports the new id without being touched, since it still shows the same document.
    QCOMPARE(pending->media()->mediaId(), qint64(0x200));

    // Audio the same way.
    auto* voice = new HistoryMessage(history_);
    voice->setId(-2);
    // The cast names the overload that takes an item; setMedia also accepts a protocol object.
    // Clearing the item must remove its link in the model.
    pending->setMedia(static_cast<HistoryMedia*>(nullptr));
    QVERIFY(linkedTo(model_, local).isEmpty());
    // Unwraps the audio from the media object, as the model stores the bare audio.
    RVAudioMedia* audio =
        model_->addAudio(*audioMedia(0x300)->asMessageMediaAudio()->audio->asAudio());
    voice->setMedia(new HistoryAudio(audio));
    // As with the document, the object is kept and just its key moves from 0x300 to 0x301.
    voice->updateMedia(audioMedia(0x301));
    QCOMPARE(model_->audio(0x301), audio);
    QVERIFY(!model_->audio(0x300));

    // An empty media object removes the item.
    voice->updateMedia(noMedia());
    QVERIFY(!voice->media());
    QVERIFY(linkedTo(model_, audio).isEmpty());
    // Neither message was filed, so both are deleted here.
    delete voice;
    delete pending;
}

void TestHistoryMessage::updateMediaWithoutItem()
{
    testsupport::LogRecorder log;
    HistoryMessage* item = file(textMessage(10, QStringLiteral("t")));
    // Nothing shown and nothing received is an ordinary case and leaves no log line.
    item->updateMedia(noMedia());
    QCOMPARE(log.count(QStringLiteral("null media in local message")), 0);
    // updateMedia changes an item that is there and does not create one. A photo for a message
    // without an item is logged and dropped.
    item->updateMedia(photoMedia(5));
    QCOMPARE(log.count(QStringLiteral("null media in local message, nothing to update")), 1);
    QVERIFY(!item->media());

    HistoryMessage* withPhoto = file(textMessage(11, QStringLiteral("t"), photoMedia(5)));
    // Kept to compare the pointer afterwards: a new photo for a photo message must leave the same
    // item in place.
    HistoryMedia* before = withPhoto->media();
    withPhoto->updateMedia(photoMedia(6));
    QCOMPARE(withPhoto->media(), before);
    // A photo is a known type, so the update passes without this complaint.
    QCOMPARE(log.count(QStringLiteral("unknown media type received")), 0);
}

// The media kind (-1: in no index) each message files itself under.
void TestHistoryMessage::updateMediaIndexPerKind_data()
{
    QTest::addColumn<MediaFactory>("media");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("kind");

    QTest::newRow("photo") << MediaFactory([] { return photoMedia(5); }) << false << 0;
    // Galleries share the index of single photos; the kind is not the item's type.
    QTest::newRow("gallery") << MediaFactory([] { return galleryMedia({5, 6}); }) << false << 0;
    QTest::newRow("document") << MediaFactory([] { return documentMedia(7); }) << false << 1;
    QTest::newRow("audio") << MediaFactory([] { return audioMedia(8); }) << false << 6;
    QTest::newRow("web page") << MediaFactory([] { return webpageMedia(9); }) << false << 7;
    QTest::newRow("contact") << MediaFactory(contactMedia) << false << 8;
    QTest::newRow("GIF") << MediaFactory([] { return giphyMedia(QStringLiteral("g")); }) << false
                         << 9;
    QTest::newRow("geo point") << MediaFactory([] { return geoMedia(true); }) << false << 10;
    // A long message arrives as a document but is shown as text, so it is not listed among the
    // files.
    QTest::newRow("long message") << MediaFactory([] {
        return documentMedia(7, QStringLiteral("text/plain"), "long");
    }) << false << -1;
    QTest::newRow("keyboard") << MediaFactory(keyboardMedia) << false << -1;
    QTest::newRow("multiple choice")
        << MediaFactory([] { return multiChoiceMedia({QStringLiteral("a")}); }) << false << -1;
    QTest::newRow("no media") << MediaFactory(noMedia) << false << -1;
    QTest::newRow("empty photo") << MediaFactory([] { return photoMedia(0); }) << false << -1;
    // The same photo as in the first row; the deleted mark alone keeps it out.
    QTest::newRow("photo, below the deleted-up-to id")
        << MediaFactory([] { return photoMedia(5); }) << true << -1;
}

void TestHistoryMessage::updateMediaIndexPerKind()
{
    QFETCH(MediaFactory, media);
    QFETCH(bool, deleted);
    QFETCH(int, kind);

    // Set before the message is filed. The mark includes id 10, so the message is deleted from the
    // moment it exists.
    if (deleted)
        history_->deleteHistoryUpTo(10);
    QVERIFY(file(textMessage(10, QStringLiteral("t"), media())));
    // Goes through the whole range of kinds, so an id filed under a second kind would be noticed
    // too.
    for (int each = 0; each < History::kMediaKindCount; ++each) {
        QCOMPARE(history_->mediaIndex(each).contains(10), each == kind);
        // An empty index answers -1 for its last id.
        QCOMPARE(history_->lastMediaId(each), each == kind ? 10 : -1);
    }
}

// The id leaves the indexes when the message is deleted or loses its media,
// and moves when the media changes kind.
void TestHistoryMessage::updateMediaIndexFollowsTheMedia()
{
    HistoryMessage* photo = file(textMessage(10, QStringLiteral("t"), photoMedia(5)));
    HistoryMessage* other = file(textMessage(11, QStringLiteral("t"), photoMedia(6)));
    // The keys come in ascending order of message id.
    QCOMPARE(history_->mediaIndex(kPhotos).keys(), (QList<qint32>{10, 11}));

    photo->updateMedia(noMedia());
    QVERIFY(!photo->media());
    // The index is brought up to date by an explicit call after each change of the media or the
    // flags; the test does not rely on the setters doing it.
    photo->updateMediaIndex();
    QCOMPARE(history_->mediaIndex(kPhotos).keys(), QList<qint32>{11});

    // Unlike updateMedia, setMedia with a protocol object can give a message without an item a new
    // one.
    photo->setMedia(documentMedia(7));
    photo->updateMediaIndex();
    QCOMPARE(history_->mediaIndex(kFiles).keys(), QList<qint32>{10});
    photo->setMedia(contactMedia());
    photo->updateMediaIndex();
    // After the change to a contact, id 10 must be gone from the files as well as present among
    // the contacts; a stale entry would list it twice.
    QCOMPARE(history_->mediaCount(kFiles), 0);
    QCOMPARE(history_->mediaIndex(kContacts).keys(), QList<qint32>{10});

    // A hidden message leaves the index although its photo is still attached, and comes back when
    // shown again.
    other->setHidden(true);
    other->updateMediaIndex();
    QCOMPARE(history_->mediaCount(kPhotos), 0);
    other->setHidden(false);
    other->updateMediaIndex();
    QCOMPARE(history_->mediaIndex(kPhotos).keys(), QList<qint32>{11});

    // The model's deletion takes the message out while its media is there.
    model_->deleteMessage(MessageKey{history_->peerId(), 11});
    // The object is still read after the model's deletion: it has lost its media, and its index
    // entry went with it.
    QVERIFY(!other->media());
    QCOMPARE(history_->mediaCount(kPhotos), 0);
    // Message 10 was last filed as a contact, so that index empties too.
    model_->deleteMessage(MessageKey{history_->peerId(), 10});
    QCOMPARE(history_->mediaCount(kContacts), 0);
}

// The time text is formatted when read, after every change of the date or
// the edited mark.
void TestHistoryMessage::timeTextFollowsDateAndEditedMark()
{
    // Formats in local time, so the expectation holds in whatever zone the test runs.
    const auto hhmm = [](qint32 date) {
        return QDateTime::fromSecsSinceEpoch(date).toString(QStringLiteral("hh:mm"));
    };
    HistoryMessage* item = file(textMessage(10, QStringLiteral("t")));
    QCOMPARE(item->timeText(), hhmm(kNoon));
    // The text was read once already, so a stored copy from the first reading would show up here.
    item->setDate(kNoon + 3600);
    QCOMPARE(item->timeText(), hhmm(kNoon + 3600));
    item->setEdited(true);
    QCOMPARE(item->timeText(), QStringLiteral("edited ") + hhmm(kNoon + 3600));
    // Taking the mark back must remove the word again, not just leave the date right.
    item->setEdited(false);
    QCOMPARE(item->timeText(), hhmm(kNoon + 3600));
}

// Days asked in turn on both sides of local midnights and back.
void TestHistoryMessage::dayAcrossMidnight()
{
    // Midnight is derived from the local date of kNoon, so the edges are right in the zone of the
    // machine.
    const QDate first = QDateTime::fromSecsSinceEpoch(kNoon).date();
    const qint32 midnight = qint32(first.addDays(1).startOfDay().toSecsSinceEpoch());
    // The steps cross an edge by one second in both directions: midnight - 1 is the first day,
    // midnight the next, then back. midnight + 86399 is the last second of a 24-hour day and +
    // 86400 the first of the one after. The jumps back catch a remembered day that is reused too
    // long.
    const QList<qint32> dates{kNoon,        midnight - 1,     midnight,
                              midnight - 1, midnight + 86399, midnight + 86400,
                              kNoon,        midnight};
    // One item for the whole list, so anything it remembers from one date meets the next.
    HistoryMessage* item = file(textMessage(10, QStringLiteral("t")));
    for (qint32 date : dates) {
        item->setDate(date);
        QCOMPARE(item->day(), QDateTime::fromSecsSinceEpoch(date).date());
    }
}

void TestHistoryMessage::replyQuote()
{
    // Message 40 does not exist yet, so the quote starts with placeholder texts and no target.
    HistoryMessage* reply = file(replyMessage(41, 40));
    QVERIFY(reply->isReply());
    QCOMPARE(reply->replyToId(), 40);
    QVERIFY(reply->isEdited());
    QVERIFY(reply->timeText().startsWith(QStringLiteral("edited ")));
    // Kept and read again after each update, so updateReplyBlock has to refill this object and not
    // replace it.
    const HistoryReplyBlock* block = reply->replyBlock();
    QVERIFY(block);
    QCOMPARE(block->name, QStringLiteral("Message unavailable"));
    QCOMPARE(block->preview, QStringLiteral("..."));
    QVERIFY(!block->hasTarget);

    // The quoted message arrives.
    HistoryMessage* quoted = file(textMessage(40, QStringLiteral("  the   original ")));
    // The test asks for the refresh itself once the quoted message is there.
    reply->updateReplyBlock(false);
    QCOMPARE(block->name, QStringLiteral("Friend Last"));
    // The ends are trimmed and runs of blanks inside shrink to one, so the quote fits a single
    // line.
    QCOMPARE(block->preview, QStringLiteral("the original"));
    QVERIFY(block->hasTarget);
    QCOMPARE(block->target.id, 40);

    // A deleted quote keeps name and preview but has no target.
    quoted->setDeleted(true);
    // The block now quotes the deleted message's notice, and clearing the target leaves the quote
    // with nowhere to lead.
    reply->updateReplyBlock(false);
    QCOMPARE(block->preview, QStringLiteral("Message deleted"));
    QVERIFY(!block->hasTarget);

    // The same id twice changes nothing; -1 removes the quote.
    reply->setReplyToId(40);
    // The same object must survive; a rebuilt block would leave the pointer held here dangling.
    QCOMPARE(reply->replyBlock(), block);
    // From here on the earlier block pointer must not be read, as the quote is gone.
    reply->setReplyToId(-1);
    QVERIFY(!reply->isReply());
    QVERIFY(!reply->replyBlock());
    // The removal finds nothing, which shows that the reply had already given up its link to
    // message 40.
    QVERIFY(!model_->removeLinkedMessage(MessageKey{history_->peerId(), 40}, reply));
}

void TestHistoryMessage::forwardAndReactions()
{
    HistoryMessage* forwarded = file(forwardedMessage(60, kFriend, QStringLiteral("fw")));
    QVERIFY(forwarded->isForwarded());
    QVERIFY(forwarded->forwardBlock());
    QCOMPARE(forwarded->forwardBlock()->text, QStringLiteral("Forwarded from Friend Last"));
    // The author of a forwarded message is the original one, not the user who passed it on.
    QCOMPARE(forwarded->author(), forwarded->forwardBlock()->source);
    // The message is outgoing, one minute old and without media, so it is the forwarding that
    // rules out editing.
    QVERIFY(!forwarded->canEdit());

    // User 999 was not added to the model. The block is made all the same, with a null source and
    // a fallback name, so users of the block must allow for null.
    HistoryMessage* unknownSource = file(forwardedMessage(61, 999, QStringLiteral("fw")));
    QVERIFY(!unknownSource->forwardBlock()->source);
    QCOMPARE(unknownSource->forwardBlock()->text, QStringLiteral("Forwarded from Unknown"));

    HistoryMessage* plain = file(textMessage(62, QStringLiteral("r")));
    // textMessage attaches one kind of reaction with a count of two: one entry, not two.
    QCOMPARE(plain->reactions().size(), 1);
    QCOMPARE(plain->reactions().first().count(), 2);
    // Without a forward, author and sender are the same.
    QCOMPARE(plain->author(), plain->sender());
}

void TestHistoryMessage::mediaPairs()
{
    // Declared before the items, which keep a pointer to it.
    QStringList calls;
    RVPhotoMedia* photo = model_->addPhoto(photoOf(5));
    auto* a = new HistoryMessage(history_);
    a->setId(-1);
    auto* b = new HistoryMessage(history_);
    b->setId(-2);

    auto* item = new RecordingMedia(photo, &calls);
    // Attaching does two things: it links the message in the model and calls onAttach.
    item->setMessage(a);
    QCOMPARE(linkedTo(model_, photo), QList<HistoryMessage*>{a});
    // A direct move from a to b must undo the first link before making the second, or both
    // messages would be updated for one item.
    item->setMessage(b);
    QCOMPARE(linkedTo(model_, photo), QList<HistoryMessage*>{b});
    item->setMessage(nullptr);
    QVERIFY(linkedTo(model_, photo).isEmpty());
    // The move shows as "detach -1" followed by "attach -2".
    QCOMPARE(calls, (QStringList{"attach -1", "detach -1", "attach -2", "detach -2"}));

    // Deleting an attached item unlinks it without a detach call.
    calls.clear();
    item->setMessage(a);
    // By the time a base class destructor runs, a virtual call no longer reaches RecordingMedia,
    // so the log ends with the attach while the link in the model is still removed.
    delete item;
    QVERIFY(linkedTo(model_, photo).isEmpty());
    QCOMPARE(calls, QStringList{"attach -1"});

    // A list registers every entry; a single null media registers none.
    RVPhotoMedia* other = model_->addPhoto(photoOf(6));
    auto* gallery = new RecordingMedia(QList<RVMediaData*>{photo, other}, &calls);
    gallery->setMessage(a);
    QCOMPARE(linkedTo(model_, photo), QList<HistoryMessage*>{a});
    QCOMPARE(linkedTo(model_, other), QList<HistoryMessage*>{a});
    delete gallery;
    // The cast picks the constructor for a single medium. The item lives on the stack and is not
    // owned by the message.
    RecordingMedia none(static_cast<RVMediaData*>(nullptr), &calls);
    none.setMessage(a);
    // Without a medium the answers are neutral: id 0, nothing left to load and nothing under way,
    // so a caller need not test for null first.
    QCOMPARE(none.mediaId(), qint64(0));
    QVERIFY(none.isDownloaded(0));
    QVERIFY(!none.isTransferring(0));
    QCOMPARE(none.downloadProgress(0), 0.0f);
    QSharedPointer<Link> out;
    QVERIFY(!none.linkAt(1, 1, out));
    // Taken off before a is deleted, since the item outlives that message until the end of the
    // function.
    none.setMessage(nullptr);
    delete a;
    delete b;
}

void TestHistoryMessage::mediaItemRows_data()
{
    // In these rows overlay and padding exclude each other: photo, gallery and GIF have the time
    // over the picture and no padding, the others the reverse.
    QTest::addColumn<MediaFactory>("media");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("error");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("padding");
    QTest::addColumn<bool>("aboveText");
    QTest::addColumn<bool>("playable");

    QTest::newRow("photo") << MediaFactory([] { return photoMedia(5); }) << 1 << "Photo" << false
                           << false << true << false << true << false;
    QTest::newRow("gallery") << MediaFactory([] {
        return galleryMedia({5, 6});
    }) << 2 << "Photo gallery"
                             << false << false << true << false << true << false;
    QTest::newRow("document") << MediaFactory([] { return documentMedia(70); }) << 0 << "Document"
                              << false << false << false << true << true << false;
    // Still type 0; the mime type changes the name and makes it playable.
    QTest::newRow("video document")
        << MediaFactory([] { return documentMedia(74, "video/mp4"); }) << 0 << "Video document"
        << false << false << false << true << true << true;
    // The preview text itself serves as the type text.
    QTest::newRow("long message") << MediaFactory([] {
        return documentMedia(71, "text/plain", "all of it");
    }) << 9 << "all of it" << false
                                  << false << false << true << true << false;
    QTest::newRow("audio") << MediaFactory([] { return audioMedia(72); }) << 3 << "Voice message"
                           << false << false << false << true << true << true;
    QTest::newRow("giphy") << MediaFactory([] { return giphyMedia("g1"); }) << 8
                           << "Giphy GIF animation" << false << false << true << false << true
                           << true;
    // The one row drawn below the text, because a page belongs to the text that mentions it.
    QTest::newRow("web page") << MediaFactory([] { return webpageMedia(73); }) << 5 << "Web page"
                              << false << false << false << true << false << false;
    QTest::newRow("geo point") << MediaFactory([] { return geoMedia(true); }) << 6 << "Location"
                               << false << false << false << true << true << false;
    QTest::newRow("contact") << MediaFactory(contactMedia) << 7 << "Ann Bee" << false << false
                             << false << true << true << false;
}

void TestHistoryMessage::mediaItemRows()
{
    QFETCH(MediaFactory, media);
    QFETCH(int, type);
    QFETCH(QString, typeText);
    QFETCH(bool, empty);
    QFETCH(bool, error);
    QFETCH(bool, overlay);
    QFETCH(bool, padding);
    QFETCH(bool, aboveText);
    QFETCH(bool, playable);

    // Filed without text so that mediaText and previewText both have to fall back on the type
    // text.
    HistoryMessage* item = file(textMessage(10, QString(), media()));
    HistoryMedia* m = item->media();
    QVERIFY(m);
    QCOMPARE(int(m->type()), type);
    QCOMPARE(m->typeText(), typeText);
    QCOMPARE(m->isEmpty(), empty);
    QCOMPARE(m->hasError(), error);
    QCOMPARE(m->hasTimeOverlay(), overlay);
    QCOMPARE(m->hasPadding(), padding);
    QCOMPARE(m->isAboveText(), aboveText);
    QCOMPARE(m->isPlayable(), playable);
    QVERIFY(m->isTimeVisible());
    QCOMPARE(item->mediaText(), typeText);
    QCOMPARE(item->previewText(), typeText);

    // The clone belongs to the test. It shares the model's media data but has no message, so
    // deleting it does not touch the first item's link.
    std::unique_ptr<HistoryMedia> copy(m->clone());
    QVERIFY(copy);
    QCOMPARE(copy->type(), m->type());
    QCOMPARE(copy->mediaData(), m->mediaData());
    QCOMPARE(copy->mediaDataList(), m->mediaDataList());
    QVERIFY(!copy->message());
    QCOMPARE(copy->typeText(), typeText);

    // A failed medium reports an error through the message.
    if (RVMediaData* data = m->mediaData()) {
        // The flag is set on the model's data, not on the item, so item and message must both look
        // it up when asked.
        data->setFailed(true);
        QVERIFY(m->hasError());
        QVERIFY(item->isFailed());
        // Put back, because the data belongs to the model and not to this item.
        data->setFailed(false);
    }
}

void TestHistoryMessage::inlineChoices()
{
    // Covers the whole test; the last check counts what was logged since.
    testsupport::LogRecorder log;
    HistoryMessage* keyboard = file(textMessage(10, QStringLiteral("pick"), keyboardMedia()));
    // The cast does not verify the class; the type comparison below does.
    auto* buttons = static_cast<HistoryInlineChoice*>(keyboard->media());
    QVERIFY(buttons);
    QCOMPARE(int(buttons->type()), 10);
    QVERIFY(keyboard->hasMedia());
    QStringList seen;
    // One string per tile: id, title and 1 or 0 for the start of a row. Passing id and title in
    // one call keeps a percent sign in the id from being filled by the title.
    for (const ChoiceItem& item : buttons->items())
        seen.append(QStringLiteral("%1:%2:%3").arg(item.id, item.title).arg(item.rowStart));
    // The URL button has no id; every protocol row starts a tile row.
    QCOMPARE(seen, (QStringList{"5:Yes:1", ":Site:0", "7:No:1"}));
    // A keyboard has no name of its own, so the preview comes from the text.
    QVERIFY(buttons->typeText().isEmpty());
    QCOMPARE(keyboard->previewText(), QStringLiteral("pick"));
    QVERIFY(!buttons->hasPadding());
    QVERIFY(!buttons->isAboveText());
    // Inline choices cannot be copied, so a caller of clone must expect null here.
    QVERIFY(!buttons->clone());
    QSharedPointer<Link> out;
    QVERIFY(!buttons->linkAt(0, 0, out));
    // There is nothing to submit with a keyboard, so the rectangle is null.
    QVERIFY(buttons->submitRect().isNull());

    HistoryMessage* choice = file(textMessage(11, QString(), multiChoiceMedia({"a", "b", "c"})));
    QCOMPARE(int(choice->media()->type()), 11);
    const auto* options = static_cast<HistoryInlineChoice*>(choice->media());
    QCOMPARE(options->items().size(), 3);
    // Id "c" with title "C" shows that order and pairing are kept.
    QCOMPARE(options->items().at(2).id, QStringLiteral("c"));
    QCOMPARE(options->items().at(2).title, QStringLiteral("C"));
    QVERIFY(!options->items().at(0).selected);

    // No options: the media is empty and the message is laid out without it.
    HistoryMessage* none = file(textMessage(12, QStringLiteral("t"), multiChoiceMedia({})));
    // The item exists but is empty, so media() and hasMedia() answer differently; layout goes by
    // the latter.
    QVERIFY(none->media());
    QVERIFY(none->media()->isEmpty());
    QVERIFY(!none->hasMedia());

    // An edit brings a new keyboard item.
    none->updateMedia(keyboardMedia());
    // The multiple choice (type 11) gives way to a keyboard (type 10), so the item is replaced
    // here and not updated in place as a photo is.
    QCOMPARE(int(none->media()->type()), 10);
    QCOMPARE(log.count(QStringLiteral("unknown media type received")), 0);
}

void TestHistoryMessage::placeTexts()
{
    // Four decimals are written out, zeros included.
    QCOMPARE(HistoryGeoPoint(59.5, 18.25).text(), QStringLiteral("59.5000, 18.2500"));
    // The limits themselves, 90 degrees of latitude and 180 of longitude, are still valid.
    QCOMPARE(HistoryGeoPoint(-90.0, 180.0).text(), QStringLiteral("-90.0000, 180.0000"));
    // Half a degree beyond the limit gives a notice and no numbers; the next line does the same
    // for longitude.
    QCOMPARE(HistoryGeoPoint(90.5, 0.0).text(), QStringLiteral("invalid position"));
    QCOMPARE(HistoryGeoPoint(0.0, -180.1).text(), QStringLiteral("invalid position"));

    // The phone number comes first; the mail address is shown when there is none, as with the next
    // contact.
    const HistoryContact phone(5, "Ann", "Bee", "+46 1", "ann@example.org");
    QCOMPARE(phone.detailText(), QStringLiteral("+46 1"));
    const HistoryContact mail(5, "Ann", "Bee", QString(), "ann@example.org");
    QCOMPARE(mail.detailText(), QStringLiteral("ann@example.org"));
    QCOMPARE(mail.typeText(), QStringLiteral("Ann Bee"));

    // A first name cannot reverse the last name or the words beside the card.
    const HistoryContact odd(5, QStringLiteral("\u202EAnn\u2066"),
                             QStringLiteral("Bee\u202B\u2069"), "+46 1", "");
    // The escapes are characters that steer text direction: an override, an isolate, an embedding
    // and the end of an isolate. They are removed when the contact is built, so the single names
    // are free of them as well as the joined one.
    QCOMPARE(odd.firstName(), QStringLiteral("Ann"));
    QCOMPARE(odd.lastName(), QStringLiteral("Bee"));
    QCOMPARE(odd.typeText(), QStringLiteral("Ann Bee"));
    QCOMPARE(odd.nameText().text, QStringLiteral("Ann Bee"));
}

void TestHistoryMessage::serviceItem()
{
    // The action carries photo 9, which filing the line must bring into the model.
    const auto service = decoded<tl::TLMessage>(tl::TL_messageService(
        TLBool(false), TLBool(false), TLint(80), senderOf(kFriend), userPeer(kSelf), TLint(kNoon),
        QSharedPointer<tl::TL_messageActionConversationEditPhoto>::create(photoOf(9), TLint(1))));
    // Called directly, as file() would turn this item into null.
    HistoryBaseMessage* item = history_->createMessage(service);
    QVERIFY(item);
    HistoryServiceMessage* line = item->toHistoryServiceMessage();
    QVERIFY(line);
    // The two conversions exclude each other, and so do the two predicates below.
    QVERIFY(!item->toHistoryMessage());
    QVERIFY(item->isServiceMessage());
    QVERIFY(!item->isMessage());
    QVERIFY(!item->isSelectable());
    QVERIFY(!item->hasMedia());
    QVERIFY(!item->canEdit());
    QVERIFY(!item->isForwarded());
    // A service line is not forwarded, so its author is simply its sender.
    QCOMPARE(item->author(), item->sender());
    QCOMPARE(item->text(), QStringLiteral("Friend Last changed group photo"));
    QVERIFY(item->isRichText());
    QCOMPARE(line->photo(), model_->photo(9));
    // Needed beside the comparison above, which would also hold for two null pointers.
    QVERIFY(line->photo());
    QCOMPARE(line->timeText(), QDateTime::fromSecsSinceEpoch(kNoon).toString("hh:mm"));
    // The photo can be cleared without touching the line itself.
    line->setPhoto(nullptr);
    QVERIFY(!line->photo());

    // A reply to a service message shows it as unavailable.
    HistoryMessage* reply = file(replyMessage(81, 80));
    // Message 80 is in the history, so it is its kind and not its absence that makes the quote
    // unavailable.
    QCOMPARE(reply->replyBlock()->name, QStringLiteral("Message unavailable"));
}

void TestHistoryMessage::nullSenderIsLogged()
{
    // Created before the call that is expected to log.
    testsupport::LogRecorder log;
    auto* message = new HistoryMessage(history_);
    // A null sender is stored and logged once, so code that reads sender() has to cope with null.
    message->setSender(nullptr);
    QVERIFY(!message->sender());
    QCOMPARE(log.count(QStringLiteral("message sender is null")), 1);
    delete message;
}

// Runs on a core application without the GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestHistoryMessage)
#include "tst_historymessage.moc"
