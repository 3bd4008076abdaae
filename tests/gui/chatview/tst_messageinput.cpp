// The composer on the real conversation view, signed in at the loopback test
// server: real widgets and key events, the requests seen at the server.

#include "tests/gui/chatview/composerrig.h"

#include "app/core/appservices.h"
#include "base/history/draft.h"
#include "base/history/historymessage.h"
#include "base/model/tltext.h"
#include "base/model/webpagemedia.h"
#include "calls/callsmodule.h"
#include "config/runtimeconfig.h"
#include "filetasks/filereader.h"
#include "gui/accountdialogs/photosourcedialogs.h"
#include "gui/accountdialogs/photouploaddialog.h"
#include "gui/callmeetingdialogs/photogalleryuploaddialog.h"
#include "gui/chatview/attachmentsmenu.h"
#include "gui/chatview/historytitlebar.h"
#include "gui/chatview/messageinput.h"
#include "gui/lists/modelusers.h"
#include "gui/text/emoji/emoji.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/textinput.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/logrecorder.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/conversation/editing.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/messages/richtext.h"
#include "tl/schema/opengraph/requests.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPair>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

using chatviewtest::boxTexts;
using chatviewtest::closeBoxes;
using chatviewtest::kWait;
using chatviewtest::Rig;
using composertest::requestOf;
using crv::base::History;
using crv::gui::MessageInput;
using testsupport::LogRecorder;

namespace {

using SendMessage = tl::messages::TLPSendMessage;
using SetTyping = tl::messages::TLPSetTyping;
using ByUrl = tl::opengraph::TLPGetWebPageByUrl;
using UpdateDraft = tl::conversation::TLPUpdateDraft;
using Forward = tl::messages::TLPForwardMessages;

// Types, pastes, drops and clicks in the message composer and compares three things: the field,
// the draft kept by the history and the requests that reached the test server. Most tests open a
// new friend and bind an extra composer to its history; those about leaving a chat use the view's
// own composer instead. The server's record grows over the whole run, so tests filter it by peer,
// count from a starting value or clear it. Drafts pass between composer and history in both
// directions, and tests that replace the server's rules restore the typing rule at their end.
constexpr quint32 kTypingAction = 0xa5b1b630;

QString richTextOf(const QSharedPointer<tl::messages::TLInputMessageContent>& content)
{
    QSharedPointer<tl::messages::TLRichText> text;
    if (auto* plain = content ? content->asInputMessageContentText() : nullptr)
        text = plain->text;
    else if (auto* media = content ? content->asInputMessageContentMedia() : nullptr)
        text = media->text;
    auto* rich = dynamic_cast<tl::messages::TL_richText*>(text.data());
    return rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>");
}

// Checks that what was typed stays as the history's plain draft, and that
// without text no draft stays.
void checkPlainDraft(const History* history, const QString& typed)
{
    // A failed QVERIFY here returns from this helper alone, not from the test that called it. A
    // caller with more steps to do has to look at QTest::currentTestFailed() first.
    if (typed.isEmpty()) {
        QVERIFY(!history->draft());
        return;
    }
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->type(), int(crv::base::Draft::MessageType));
    QCOMPARE(history->draft()->text(), typed);
}

// The time-out of a running single-shot timer, delivered now.
void fireTimer(const QTimer& timer)
{
    // The composer hands out its timers as const, hence the cast. The timer is stopped first, as a
    // single-shot timer is no longer active when its time-out is delivered. The signal takes a
    // private argument and can't be emitted from outside, so it is invoked by name; the direct
    // connection means its handlers have run on return.
    QVERIFY(timer.isActive());
    auto* running = const_cast<QTimer*>(&timer);
    running->stop();
    QMetaObject::invokeMethod(running, "timeout", Qt::DirectConnection);
}

// The text and the replied message id (0 for a plain draft) of an input
// draft the server saw; "<none>" for another kind.
QPair<QString, qint32> savedDraftOf(const QByteArray& bytes)
{
    // A reply draft yields its text and the id it answers, for example "kept after a crash" and 2.
    // Whatever is not a reply, an unreadable draft included, goes to draftText with the id 0.
    tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
    const auto draft = tl::messages::TLInputMessageDraft::create(in);
    if (auto* reply = draft ? draft->asInputMessageDraftReply() : nullptr) {
        auto* rich = dynamic_cast<tl::messages::TL_richText*>(reply->text.data());
        return {rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>"),
                reply->replyTo.value};
    }
    return {composertest::draftText(bytes), 0};
}

}  // namespace

class TestMessageInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The emoji table is filled before a composer exists, because drafts are turned into
        // images and emoji are looked up by index or text in the tests.
        crv::emoji::initTable();
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
        // Typing in a field sends typing reports in nearly every test, so the server gets a
        // standing answer for them. clearRules() drops this rule with the others, which is why
        // tests that call it set it again.
        rig_.service.sessions->setRule(SetTyping::kTypeId,
                                       testserver::RequestRule(testserver::Reply::Answer));
    }
    void cleanupTestCase() { composertest::stop(rig_); }
    void init() { QVERIFY(composertest::bringToFront(rig_)); }
    void cleanup()
    {
        // Runs after a failed test too, so a composer left by an early return is gone before the
        // next test. Deleting null is fine for tests that made none, and the reset keeps the
        // pointer from being deleted twice.
        delete input_;
        input_ = nullptr;
        QVERIFY(closeBoxes(rig_.window()));
    }

    void sending_data();
    void sending();
    void forwardDraftSendsWithoutText_data();
    void forwardDraftSendsWithoutText();
    void coordinates_data();
    void coordinates();
    void gifQuery();
    void gifPrefixRules_data();
    void gifPrefixRules();
    void linkPreview();
    void loadedLinkPreviewBlursThumbnail();
    void untitledLinkPreviewShowsAddress_data();
    void untitledLinkPreviewShowsAddress();
    void linkChangeWaitsAgain();
    void linkFollowsEditsAnywhere_data();
    void linkFollowsEditsAnywhere();
    void failedLinkIsAskedForAgain();
    void escapeClosesConversation();
    void escapeDropsReplyDraft();
    void deletedTargetLeavesPlainDraft_data();
    void deletedTargetLeavesPlainDraft();
    void editedTargetRefreshesBar();
    void escapeKeepsPlainDraft();
    void closingKeepsTypedText_data();
    void closingKeepsTypedText();
    void switchingChatsKeepsTypedText();
    void loadedDraftIsNotUndone_data();
    void loadedDraftIsNotUndone();
    void clearingDropsDraftAtOnce_data();
    void clearingDropsDraftAtOnce();
    void sendingClearsServerDraft();
    void pauseSavesTypedDraft_data();
    void pauseSavesTypedDraft();
    void refusedSend_data();
    void refusedSend();
    void pastedImageIsOneUpload();
    void pastedFilesAreOneTask();
    void droppedNamesSendOnlyThoseFiles();
    void attachedPhotos_data();
    void attachedPhotos();
    void takePhotoOpensTheCamera();
    void remoteDraftReplacesText();
    void emojiRoundTrip();
    void typingAtTheServer();
    void compositionIsTypingNotText();
    void draftTooLongForAPacketStaysHere();
    void unbindingDisablesAndHides();
    void attachmentsMenuRows();
    void droppedForwardKeepsTypedText_data();
    void droppedForwardKeepsTypedText();
    void deletedForwardedMessagesLeaveBar_data();
    void deletedForwardedMessagesLeaveBar();
    void forwardDeletedWhileAwayShowsWhatIsLeft_data();
    void forwardDeletedWhileAwayShowsWhatIsLeft();
    void targetDeletedWhileAwayLeavesPlainDraft_data();
    void targetDeletedWhileAwayLeavesPlainDraft();

private:
    // Every announced upload has all its bytes at the server: the files may
    // go (a file is read part by part while it is sent).
    bool uploadsComplete() const
    {
        // Adds up the bytes received for a file and compares them with the announced size. A
        // repeated part is left out: 60, 60 again and 42 count as 102. With no upload announced
        // the answer is true, so callers first wait for the number of uploads they expect.
        QHash<quint64, qint64> received;
        for (const testserver::UploadPartRecord& part : rig_.service.sessions->uploadParts()) {
            if (!part.repeat)
                received[part.fileId] += part.bytes.size();
        }
        for (const testserver::UploadInitRecord& init : rig_.service.sessions->uploadInits()) {
            if (received.value(init.fileId) < init.size)
                return false;
        }
        return true;
    }

    // A new friend with three messages, opened, and a composer bound to it
    // at the bottom of the view.
    History* openFriend()
    {
        // The waiting macros contain a plain return, which a function with a result can't have, so
        // they stand in a lambda. A failure in it marks the test as failed but doesn't stop this
        // function.
        crv::base::RVPeerData* peer = rig_.friendWith(3);
        History* history = rig_.historyOf(peer);
        rig_.open(peer);
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
            QVERIFY(rig_.settle(history));
        }();
        // This composer is a second one beside the view's own, and the two share the history and
        // its draft. It is bound once the history is shown and settled.
        input_ = composertest::composerFor(rig_, history);
        return history;
    }
    // Finds the messages sent to this history's peer by comparing the serialized peers, since the
    // arrivals hold those of earlier tests as well. The returned pointers are owned by the
    // requests put into keep, so keep has to live as long as they are used.
    QList<SendMessage*> sent(const History* history, QList<QSharedPointer<SendMessage>>& keep)
    {
        QList<SendMessage*> found;
        const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
        for (const auto& item : rig_.service.sessions->arrivals(SendMessage::kTypeId)) {
            auto request = requestOf<SendMessage>(item);
            if (request && chatviewtest::bytesOf(*request->peer) == peer) {
                keep.append(request);
                found.append(request.data());
            }
        }
        return found;
    }
    QStringList sentTexts(const History* history)
    {
        // The texts are copied out while keep still owns the requests, so the result stays valid
        // after both lists are gone.
        QList<QSharedPointer<SendMessage>> keep;
        QStringList texts;
        for (SendMessage* request : sent(history, keep))
            texts.append(richTextOf(request->content));
        return texts;
    }
    // Sends a closing marker and waits until the server has it, so that what
    // came before it has arrived too.
    QStringList textsAfterMarker(const History* history)
    {
        // Proves that something was not sent without waiting for a fixed time: once the marker is
        // there, earlier messages are there too. It replaces whatever the field holds, and it
        // types into input_, so it needs a test that called openFriend(). A marker that never
        // arrives gives "<no marker>", which no test expects.
        input_->setText(QStringLiteral("marker"));
        QTest::keyClick(input_->textField(), Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return sentTexts(history).contains(QStringLiteral("marker")); },
                             kWait))
            return {QStringLiteral("<no marker>")};
        QStringList texts = sentTexts(history);
        texts.removeAll(QStringLiteral("marker"));
        return texts;
    }
    QList<crv::base::HistoryMessage*> messagesOf(const History* history, QList<qint32> ids)
    {
        QList<crv::base::HistoryMessage*> found;
        // The result keeps the order and the length of the ids. An id without a message, or with
        // another class of item, leaves a null at its place, which callers check before use.
        for (const qint32 id : ids)
            found.append(dynamic_cast<crv::base::HistoryMessage*>(
                rig_.model()->message(crv::base::MessageKey{history->peerId(), id})));
        return found;
    }
    QList<quint32> typingKinds(const History* history)
    {
        QList<quint32> kinds;
        const QByteArray peer = chatviewtest::bytesOf(*history->peer()->inputPeer());
        for (const auto& item : rig_.service.sessions->arrivals(SetTyping::kTypeId)) {
            auto request = requestOf<SetTyping>(item);
            if (!request || chatviewtest::bytesOf(*request->peer) != peer)
                continue;
            // A serialized action starts with its type id as four little-endian bytes, so the kind
            // can be read without building the object. The list keeps the order of arrival, which
            // lets a test tell a report from the cancel that follows it.
            const QByteArray action = chatviewtest::bytesOf(*request->action);
            kinds.append(qFromLittleEndian<quint32>(action.constData()));
        }
        return kinds;
    }

    Rig rig_;
    // Owned by the test and deleted in cleanup(). It stays null in tests that work with the view's
    // own composer, and the helpers that type through it can't be used there.
    MessageInput* input_ = nullptr;
};

// What Return sends from a plain field: nothing for an empty one, the
// trimmed text otherwise (blanks only reach the command as an empty text,
// which sends nothing); the field is emptied after a send.
void TestMessageInput::sending_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("clearedAfter");
    QTest::newRow("empty") << QString() << QStringList() << true;
    QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList() << true;
    QTest::newRow("text") << QStringLiteral("hello") << QStringList{"hello"} << true;
    QTest::newRow("trimmed") << QStringLiteral("  hi there ") << QStringList{"hi there"} << true;
}

void TestMessageInput::sending()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(bool, clearedAfter);
    History* history = openFriend();
    QTest::keyClicks(input_->textField(), typed);
    QCOMPARE(input_->text(), typed);
    // The button follows the raw text, not the trimmed one: three blanks show it, though sending
    // them then sends nothing.
    QCOMPARE(input_->sendButton()->isVisible(), !typed.isEmpty());
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    // In the rows given, the field ends empty after Return, also for blanks that produced no
    // message.
    QCOMPARE(input_->textField()->isEmpty(), clearedAfter || typed.isEmpty());
    // The row "trimmed" types "  hi there " and finds "hi there" at the server; the first two rows
    // find an empty list.
    QCOMPARE(textsAfterMarker(history), sent);
}

// A forward draft shows its preview and is sent by Return with an empty
// field, without a text message.
void TestMessageInput::forwardDraftSendsWithoutText_data()
{
    QTest::addColumn<QList<qint32>>("ids");
    QTest::addColumn<QString>("previewText");
    // An empty preview text in a row means that the bar shows the single message's own preview.
    // With more than one message it shows their number.
    QTest::newRow("one") << QList<qint32>{2} << QString();
    QTest::newRow("three") << QList<qint32>{1, 2, 3} << QStringLiteral("3 forwarded messages");
}

void TestMessageInput::forwardDraftSendsWithoutText()
{
    QFETCH(QList<qint32>, ids);
    QFETCH(QString, previewText);
    History* history = openFriend();
    const QList<crv::base::HistoryMessage*> messages = messagesOf(history, ids);
    for (crv::base::HistoryMessage* message : messages)
        QVERIFY(message);
    // The draft is put straight into the history, and the bound composer picks it up from there,
    // so the check waits for the bar.
    history->setDraft(
        std::make_unique<crv::base::DraftForward>(QString(), history->peer(), messages));
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().title.text, QStringLiteral("Forward"), kWait);
    QVERIFY(input_->preview().sendable);
    if (previewText.isEmpty())
        QCOMPARE(input_->preview().text.text, messages.first()->previewTextSimplified());
    else
        QCOMPARE(input_->preview().text.text, previewText);
    // The field itself has no text here. The forward alone makes the composer count as filled,
    // which puts the send button in the place of the record button.
    QVERIFY(!input_->isEmpty());
    QVERIFY(input_->sendButton()->isVisible());
    QVERIFY(!input_->recordButton()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(input_->clearButton()->isVisible(), kWait);
    QVERIFY(!guitest::saveScreenshot(input_, QStringLiteral("composer-forward-preview")).isEmpty());

    // Arrivals of earlier tests are still recorded, so the new forward is counted from the number
    // seen before the key.
    const int before = rig_.service.sessions->arrivals(Forward::kTypeId).size();
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->arrivals(Forward::kTypeId).size(), before + 1,
                              kWait);
    QVERIFY(!history->draft());
    QTRY_VERIFY_WITH_TIMEOUT(!input_->preview().hasTitle(), kWait);
    // Return sent the forward alone: apart from the marker no text message went to this peer, not
    // even an empty one.
    QCOMPARE(textsAfterMarker(history), QStringList());
}

// A coordinate pair alone shows the geographic preview; an out-of-range
// latitude or a text of 24 characters or more does not.
void TestMessageInput::coordinates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("previewText");
    QTest::newRow("pair") << QStringLiteral("55.75, 37.61") << QStringLiteral("55.75000, 37.61000");
    // The preview prints both numbers with five decimals and without a plus sign, so "+2.25" comes
    // back as "2.25000".
    QTest::newRow("no blank") << QStringLiteral("-1.5,+2.25")
                              << QStringLiteral("-1.50000, 2.25000");
    QTest::newRow("latitude 91") << QStringLiteral("91.0, 37.61") << QString();
    // This row and the next are the two sides of the length limit. They hold the same pair and
    // differ by a single zero, 23 characters against 24. The last row shows that numbers without a
    // decimal point are no coordinates.
    QTest::newRow("23 characters")
        << QStringLiteral("55.75000000, 37.6100000") << QStringLiteral("55.75000, 37.61000");
    QTest::newRow("24 characters") << QStringLiteral("55.750000000, 37.6100000") << QString();
    QTest::newRow("integers") << QStringLiteral("55, 37") << QString();
}

void TestMessageInput::coordinates()
{
    QFETCH(QString, typed);
    QFETCH(QString, previewText);
    openFriend();
    input_->setText(typed);
    if (previewText.isEmpty()) {
        QCOMPARE(input_->inlineMedia().kind, 0);
        QVERIFY(!input_->preview().hasTitle());
        return;
    }
    // The kinds seen in these tests are 0 for nothing, 1 for a web page and 2 for coordinates.
    QCOMPARE(input_->inlineMedia().kind, 2);
    QCOMPARE(input_->preview().title.text, QStringLiteral("Geo Location"));
    QCOMPARE(input_->preview().text.text, previewText);
    // Unlike a forward, the coordinate preview is nothing that could be sent without a text.
    QVERIFY(!input_->preview().sendable);
    QTRY_VERIFY_WITH_TIMEOUT(input_->clearButton()->isVisible(), kWait);
    // The clear button dismisses it; the text stays.
    QTest::mouseClick(input_->clearButton(), Qt::LeftButton);
    QCOMPARE(input_->inlineMedia().kind, 0);
    QCOMPARE(input_->text(), typed);
}

// "@gif " and a word ask for the GIF browser with every new word; deleting
// the prefix releases it once.
void TestMessageInput::gifQuery()
{
    openFriend();
    QSignalSpy called(input_, &MessageInput::giphyBrowserCalled);
    QSignalSpy released(input_, &MessageInput::giphyBrowserReleased);
    QTest::keyClicks(input_->textField(), QStringLiteral("@gif cats"));
    QVERIFY(!called.isEmpty());
    // The signal carries the browser's type, 1 for GIFs, and then the query without its prefix.
    QCOMPARE(called.last().at(0).toInt(), 1);
    QCOMPARE(called.last().at(1).toString(), QStringLiteral("cats"));
    called.clear();
    // Four backspaces take away "cats" and leave "@gif " with an empty query. The browser is not
    // released at that point, as the count of 0 below shows.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(input_->textField(), Qt::Key_Backspace);
    QTest::keyClicks(input_->textField(), QStringLiteral("dogs"));
    QCOMPARE(called.last().at(1).toString(), QStringLiteral("dogs"));
    QCOMPARE(released.size(), 0);

    QTest::keyClick(input_->textField(), Qt::Key_Home);
    // Five deletes remove "@gif " from the front. The first of them already breaks the prefix, and
    // the other four must not release the browser again.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(input_->textField(), Qt::Key_Delete);
    QCOMPARE(input_->text(), QStringLiteral("dogs"));
    QCOMPARE(released.size(), 1);
    QVERIFY(!input_->isGiphyActive());
}

void TestMessageInput::gifPrefixRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    // Type 2 is the sticker browser. A type of 0 stands for no call at all: the prefix has to be
    // in lower case, at the very start and followed by a blank.
    QTest::newRow("sticker") << QStringLiteral("@sticker smile") << 2;
    QTest::newRow("capitals") << QStringLiteral("@GIF cats") << 0;
    QTest::newRow("no blank") << QStringLiteral("@gifcats") << 0;
    QTest::newRow("not at the start") << QStringLiteral("a @gif cats") << 0;
}

void TestMessageInput::gifPrefixRules()
{
    QFETCH(QString, typed);
    QFETCH(int, type);
    openFriend();
    QSignalSpy called(input_, &MessageInput::giphyBrowserCalled);
    QTest::keyClicks(input_->textField(), typed);
    if (type == 0) {
        QCOMPARE(called.size(), 0);
        return;
    }
    QCOMPARE(called.last().at(0).toInt(), type);
    // The expected query is what follows the first blank, "smile" for "@sticker smile".
    QCOMPARE(called.last().at(1).toString(), typed.mid(typed.indexOf(' ') + 1));
}

// Only the first of two links is looked up, with "http://" added, 500 ms
// after the last change; a pending page shows "Getting Link Info...".
void TestMessageInput::linkPreview()
{
    constexpr quint64 kPage = 777001;
    // The server answers with a page that is still pending, so the preview has an address to show
    // but no title of its own yet.
    const QSharedPointer<tl::opengraph::TLWebPage> page =
        QSharedPointer<tl::opengraph::TL_webPagePending>::create(
            tl::core::TLlong(kPage), tl::core::TLstring("http://example.org/first"));
    rig_.service.sessions->setRule(
        ByUrl::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, chatviewtest::bytesOf(*page)));
    const int before = rig_.service.sessions->arrivals(ByUrl::kTypeId).size();
    openFriend();
    QElapsedTimer typed;
    // The clock starts before the first key, while the wait runs from the last change. The time
    // measured is therefore never shorter than the wait, and a slow test thread can't make the
    // check fail.
    typed.start();
    QTest::keyClicks(input_->textField(),
                     QStringLiteral("see example.org/first and https://example.com/second"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/first"));
    QVERIFY(input_->linkTimer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(input_->inlineMedia().kind, 1, kWait);
    QVERIFY(typed.elapsed() >= 500);
    const auto arrivals = rig_.service.sessions->arrivals(ByUrl::kTypeId);
    // Typing the text letter by letter passes through many shorter links. One request in total
    // shows that each change put the lookup off and that the second link was not asked for.
    QCOMPARE(arrivals.size(), before + 1);
    auto request = requestOf<ByUrl>(arrivals.last());
    QVERIFY(request);
    QCOMPARE(crv::base::fromTLstring(request->url), QStringLiteral("http://example.org/first"));
    QCOMPARE(input_->preview().title.text, QStringLiteral("Getting Link Info..."));
    QCOMPARE(input_->preview().text.text, QStringLiteral("http://example.org/first"));
    QTRY_VERIFY_WITH_TIMEOUT(input_->clearButton()->isVisible(), kWait);
    QVERIFY(!guitest::saveScreenshot(input_, QStringLiteral("composer-link-preview")).isEmpty());

    // The link leaves the text: the preview goes.
    input_->setText(QStringLiteral("no link now"));
    // Without a link in the text both the preview and the remembered address have to go, or the
    // old page would still be offered with the new text.
    QCOMPARE(input_->inlineMedia().kind, 0);
    QVERIFY(input_->linkUrl().isEmpty());
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

// A loaded page whose photo size cannot be loaded shows the photo's small
// size that came along, blurred.
void TestMessageInput::loadedLinkPreviewBlursThumbnail()
{
    const QByteArray jpeg = guitest::jpegSquare(Qt::red, 16);
    QVERIFY(!jpeg.isEmpty());
    using tl::core::TLint;
    using tl::core::TLlong;
    using tl::core::TLstring;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    // The small size carries its picture inside the answer, so it can be shown without a download.
    // The larger one is just a reference.
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring("s"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(880001), TLint(0), TLlong(1)), TLint(16),
        TLint(16), TLstring(jpeg.toStdString())));
    // Not held by the server's file store: its download fails.
    sizes.append(QSharedPointer<tl::TL_photoSize>::create(
        TLstring("m"),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(880002), TLint(0), TLlong(1)),
        TLint(320), TLint(320), TLint(4000)));
    const QSharedPointer<tl::opengraph::TLWebPage> page =
        QSharedPointer<tl::opengraph::TL_webPage>::create(
            TLlong(777002), TLstring("Example page"),
            QSharedPointer<tl::TL_photo>::create(
                TLlong(880000), TLlong(1), TLint(1700000000), TLstring(""),
                QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes),
            TLstring("http://example.org/page"), TLstring("About the example"));
    rig_.service.sessions->setRule(
        ByUrl::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, chatviewtest::bytesOf(*page)));
    openFriend();
    QTest::keyClicks(input_->textField(), QStringLiteral("example.org/page"));
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().title.text, QStringLiteral("Example page"), kWait);
    QCOMPARE(input_->preview().text.text, QStringLiteral("About the example"));
    QTRY_VERIFY_WITH_TIMEOUT(!input_->preview().pixmap.isNull(), kWait);
    const QImage shown = input_->preview().pixmap.toImage();
    // The pixel is taken from the centre, away from edges that blurring may mix with their
    // surroundings. The limits are wide because JPEG and scaling shift a pure red a little.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60,
             qPrintable(middle.name()));
    input_->setText(QString());
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

// A loaded page without a title still shows its panel, under the page's
// address, so the preview that goes with the message can be seen and dropped.
void TestMessageInput::untitledLinkPreviewShowsAddress_data()
{
    // A title of blanks has to count as missing too, otherwise the panel would appear with a line
    // that looks empty.
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("  ");
}

void TestMessageInput::untitledLinkPreviewShowsAddress()
{
    QFETCH(QString, title);
    using tl::core::TLlong;
    using tl::core::TLstring;
    const QSharedPointer<tl::opengraph::TLWebPage> page =
        QSharedPointer<tl::opengraph::TL_webPage>::create(
            TLlong(777003), TLstring(title.toStdString()),
            QSharedPointer<tl::TL_photoEmpty>::create(), TLstring("http://example.org/untitled"),
            TLstring("No title here"));
    rig_.service.sessions->setRule(
        ByUrl::kTypeId,
        testserver::RequestRule(testserver::Reply::Answer, chatviewtest::bytesOf(*page)));
    openFriend();
    QTest::keyClicks(input_->textField(), QStringLiteral("example.org/untitled"));
    QTRY_COMPARE_WITH_TIMEOUT(input_->inlineMedia().kind, 1, kWait);
    // The address takes the place of the title, while the description still comes from the page.
    QCOMPARE(input_->preview().title.text, QStringLiteral("http://example.org/untitled"));
    QCOMPARE(input_->preview().text.text, QStringLiteral("No title here"));
    QTRY_VERIFY_WITH_TIMEOUT(input_->clearButton()->isVisible(), kWait);
    // The clear button drops it: nothing goes with the message.
    QTest::mouseClick(input_->clearButton(), Qt::LeftButton);
    // Kind 0 means that the page is detached from the message, although the link is still in the
    // text.
    QCOMPARE(input_->inlineMedia().kind, 0);
    input_->setText(QString());
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

// Editing the link before its lookup cancels it: one request, for the new
// link, 500 ms after the change.
void TestMessageInput::linkChangeWaitsAgain()
{
    // The server stays silent, so no page arrives to change the preview and the request itself is
    // all that is looked at.
    rig_.service.sessions->setRule(ByUrl::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Silence));
    const int before = rig_.service.sessions->arrivals(ByUrl::kTypeId).size();
    openFriend();
    QTest::keyClicks(input_->textField(), QStringLiteral("example.org/a"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/a"));
    // Leaves "example.org/" for a moment, so the field passes from one link through a shorter one
    // to the next before the first wait is over.
    QTest::keyClick(input_->textField(), Qt::Key_Backspace);
    // Started before the last key: the wait runs from that key, which the
    // test thread may be slow to come back from.
    QElapsedTimer changed;
    changed.start();
    QTest::keyClicks(input_->textField(), QStringLiteral("b"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/b"));
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->arrivals(ByUrl::kTypeId).size(), before + 1,
                              kWait);
    // The bound lies 10 ms under the wait of 500 ms, which leaves room for the rounding of timers.
    QVERIFY(changed.elapsed() >= 490);
    auto request = requestOf<ByUrl>(rig_.service.sessions->arrivals(ByUrl::kTypeId).last());
    QCOMPARE(crv::base::fromTLstring(request->url), QStringLiteral("http://example.org/b"));
    // Typing more without changing the link asks for nothing new.
    QTest::keyClicks(input_->textField(), QStringLiteral(" ok"));
    // The link is compared with the one already asked for. An unchanged link must not start the
    // timer again, or each further word would cost a request.
    QVERIFY(!input_->linkTimer().isActive());
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

void TestMessageInput::linkFollowsEditsAnywhere_data()
{
    // The field holds "see example.org/a then more", typed; the edit then
    // puts `typed` at `position` after removing `removed` characters there.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("link");
    // Positions in the text: the link covers 4 to 16, the blank after it is 17, "then" starts at
    // 18 and the text ends at 27.
    QTest::newRow("after the blank") << 18 << 0 << "x"
                                     << "http://example.org/a";
    QTest::newRow("at the end") << 27 << 0 << " z"
                                << "http://example.org/a";
    QTest::newRow("before the blank") << 17 << 0 << "b"
                                      << "http://example.org/ab";
    QTest::newRow("blank removed") << 17 << 1 << ""
                                   << "http://example.org/athen";
    // Removes five characters from 16 on, which are the "a" of the link, the blank and "the". What
    // remains joins to "example.org/n".
    QTest::newRow("blank and more removed") << 16 << 5 << ""
                                            << "http://example.org/n";
    QTest::newRow("inside the link") << 8 << 0 << "x"
                                     << "http://examxple.org/a";
    QTest::newRow("link removed") << 4 << 13 << ""
                                  << "";
    // A link typed in front becomes the first one in the text, and the first one is the link that
    // counts.
    QTest::newRow("earlier link") << 0 << 0 << "example.net/z "
                                  << "http://example.net/z";
    QTest::newRow("line break after the blank") << 18 << 0 << "\n"
                                                << "http://example.org/a";
    QTest::newRow("picture after the blank") << 18 << 0 << "<emoji>"
                                             << "http://example.org/a";
}

// The link follows every edit, before, inside and after it, also once text
// typed after it has left it alone.
void TestMessageInput::linkFollowsEditsAnywhere()
{
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(QString, link);
    rig_.service.sessions->setRule(ByUrl::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Silence));
    openFriend();
    crv::gui::TextInput* field = input_->textField();
    QTest::keyClicks(field, QStringLiteral("see example.org/a then"));
    // Typed in a second step, so the link has already been left alone by text after it when the
    // edit comes.
    QTest::keyClicks(field, QStringLiteral(" more"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/a"));
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(position);
    // Moving the position while keeping the anchor selects the characters to remove, so one Delete
    // takes them out as a single edit. With nothing to remove there is no selection, and a Delete
    // would eat the next character, hence the condition.
    cursor.setPosition(position + removed, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    if (removed > 0)
        QTest::keyClick(field, Qt::Key_Delete);
    if (typed == QLatin1String("<emoji>"))
        input_->insertEmoji(crv::emoji::byIndex(5));
    else if (typed == QLatin1String("\n"))
        field->insertNewLine();
    else
        QTest::keyClicks(field, typed);
    QCOMPARE(input_->linkUrl(), link);
    // A key and its undoing there leave the same link.
    QTest::keyClicks(field, QStringLiteral("q"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(input_->linkUrl(), link);
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

// A link whose lookup failed is asked for again after the next change, also
// one after the link.
void TestMessageInput::failedLinkIsAskedForAgain()
{
    // The silent server keeps the real lookup from ending by itself, so the failure reported by
    // hand below is the one the composer sees.
    rig_.service.sessions->setRule(ByUrl::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Silence));
    openFriend();
    crv::gui::TextInput* field = input_->textField();
    QTest::keyClicks(field, QStringLiteral("see example.org/a then"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/a"));
    // What the pages' manager tells its subscribers of a failed lookup.
    input_->onWebpageFailed(QStringLiteral("http://example.org/a"));
    // Forgetting the address is what makes the retry possible: the same link then counts as new at
    // the next change.
    QVERIFY(input_->linkUrl().isEmpty());
    // The new text stands after the link and doesn't touch it, yet the link has to be found again
    // and its wait started.
    QTest::keyClicks(field, QStringLiteral(" x"));
    QCOMPARE(input_->linkUrl(), QStringLiteral("http://example.org/a"));
    QVERIFY(input_->linkTimer().isActive());
    rig_.service.sessions->clearRules();
    rig_.service.sessions->setRule(SetTyping::kTypeId,
                                   testserver::RequestRule(testserver::Reply::Answer));
}

void TestMessageInput::escapeClosesConversation()
{
    History* history = openFriend();
    // Checked first, so that the empty peer after Escape is known to come from the key.
    QCOMPARE(rig_.context()->currentPeer(), history->peerId());
    QTest::keyClick(input_->textField(), Qt::Key_Escape);
    QVERIFY(rig_.context()->currentPeer().isEmpty());
}

// Escape with a reply draft drops the draft and empties the field; the
// conversation stays.
void TestMessageInput::escapeDropsReplyDraft()
{
    History* history = openFriend();
    crv::base::HistoryMessage* message = messagesOf(history, {2}).first();
    QVERIFY(message);
    history->setDraft(std::make_unique<crv::base::DraftReply>(QStringLiteral("answer"), message));
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), QStringLiteral("answer"), kWait);
    QVERIFY(input_->preview().hasTitle());
    // A reply needs a text to go with it, so its bar doesn't make the composer sendable, as the
    // bar of a forward does.
    QVERIFY(!input_->preview().sendable);
    QTest::keyClick(input_->textField(), Qt::Key_Escape);
    QVERIFY(!history->draft());
    QTRY_VERIFY_WITH_TIMEOUT(input_->textField()->isEmpty(), kWait);
    QVERIFY(!input_->preview().hasTitle());
    // Escape is used up by dropping the reply. Closing the conversation would take a second one.
    QCOMPARE(rig_.context()->currentPeer(), history->peerId());
}

// The message replied to or edited is deleted while a composer holds the
// draft: the bar goes, the typed text stays and goes out as a new message;
// without text no draft stays. The view's own composer, empty, shares the
// history.
void TestMessageInput::deletedTargetLeavesPlainDraft_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::newRow("reply") << false << QStringLiteral("still mine");
    QTest::newRow("edit") << true << QStringLiteral("still mine");
    QTest::newRow("reply, no text") << false << QString();
}

void TestMessageInput::deletedTargetLeavesPlainDraft()
{
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    History* history = openFriend();
    crv::base::HistoryMessage* message = messagesOf(history, {2}).first();
    QVERIFY(message);
    // The draft starts without text and the words are typed afterwards, so they exist in the field
    // when the message goes and may not have reached the draft yet.
    if (edit)
        history->setDraft(std::make_unique<crv::base::DraftEdit>(QString(), message));
    else
        history->setDraft(std::make_unique<crv::base::DraftReply>(QString(), message));
    QTRY_VERIFY_WITH_TIMEOUT(input_->preview().hasTitle(), kWait);
    QTest::keyClicks(input_->textField(), typed);
    QCOMPARE(input_->text(), typed);

    // Deletes through the model, the way the rest of the program learns of it, and not through the
    // composer.
    rig_.model()->deleteMessages(history->peerId().type, history->peerId().id,
                                 {tl::core::TLint(2)});
    QTRY_VERIFY_WITH_TIMEOUT(!input_->preview().hasTitle(), kWait);
    QCOMPARE(input_->text(), typed);
    checkPlainDraft(history, typed);
    // checkPlainDraft() can fail without ending this test, so the failure is asked for here.
    // Without text there is nothing to send either.
    if (QTest::currentTestFailed() || typed.isEmpty())
        return;
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    // The list holds send requests, not edits. Finding the text in it shows that a former edit
    // went out as a new message.
    QCOMPARE(textsAfterMarker(history), QStringList{typed});
}

// The message replied to is edited while the reply is prepared: the bar
// shows the new text.
void TestMessageInput::editedTargetRefreshesBar()
{
    History* history = openFriend();
    crv::base::HistoryMessage* message = messagesOf(history, {2}).first();
    QVERIFY(message);
    message->setText(QStringLiteral("first words"), false);
    history->setDraft(std::make_unique<crv::base::DraftReply>(QString(), message));
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().text.text, QStringLiteral("first words"), kWait);
    // The text and the edited mark are set before the repaint, so whoever reacts to the repaint
    // reads the new words.
    message->setText(QStringLiteral("second words"), false);
    message->setEdited(true);
    message->repaint(true);
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().text.text, QStringLiteral("second words"), kWait);
}

// Escape over a text saved as the chat's plain draft (typed before the chat
// was left) closes the conversation like over a fresh text: the text stays.
void TestMessageInput::escapeKeepsPlainDraft()
{
    History* history = openFriend();
    // A plain draft has no bar to drop, so Escape goes on to close the conversation. The same key
    // over a reply draft would have emptied the field.
    history->setDraft(std::make_unique<crv::base::DraftMessage>(QStringLiteral("keep me")));
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), QStringLiteral("keep me"), kWait);
    QTest::keyClick(input_->textField(), Qt::Key_Escape);
    QVERIFY(rig_.context()->currentPeer().isEmpty());
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->type(), int(crv::base::Draft::MessageType));
    QCOMPARE(history->draft()->text(), QStringLiteral("keep me"));
}

// Dropping a forward, by Escape or by the clear button, keeps the text typed
// over it as a plain draft; without text nothing stays.
void TestMessageInput::droppedForwardKeepsTypedText_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("typed");
    QTest::newRow("Escape") << true << QStringLiteral("and see this");
    QTest::newRow("clear button") << false << QStringLiteral("and see this");
    QTest::newRow("Escape, no text") << true << QString();
    QTest::newRow("clear button, no text") << false << QString();
}

void TestMessageInput::droppedForwardKeepsTypedText()
{
    QFETCH(bool, byEscape);
    QFETCH(QString, typed);
    History* history = openFriend();
    const QList<crv::base::HistoryMessage*> messages = messagesOf(history, {2});
    QVERIFY(messages.first());
    // Here the typed text is part of the forward draft from the start, and the composer has to
    // load both the bar and the words.
    history->setDraft(std::make_unique<crv::base::DraftForward>(typed, history->peer(), messages));
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().title.text, QStringLiteral("Forward"), kWait);
    QCOMPARE(input_->text(), typed);
    QTRY_VERIFY_WITH_TIMEOUT(input_->clearButton()->isVisible(), kWait);
    if (byEscape)
        QTest::keyClick(input_->textField(), Qt::Key_Escape);
    else
        QTest::mouseClick(input_->clearButton(), Qt::LeftButton);
    // Dropping the forward must leave the conversation open, by the key as well as by the button.
    QCOMPARE(rig_.context()->currentPeer(), history->peerId());
    QTRY_VERIFY_WITH_TIMEOUT(!input_->preview().hasTitle(), kWait);
    // The words outlive the forward: "and see this" stays in the field and becomes a plain draft,
    // while an empty text leaves no draft at all.
    QCOMPARE(input_->text(), typed);
    checkPlainDraft(history, typed);
}

// Closing the conversation with text typed in the view's own composer, by
// Escape or by a click in the title bar's left margin: the text becomes the
// history's draft and reaches the server, so the chat list shows it.
void TestMessageInput::closingKeepsTypedText_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::addColumn<QString>("typed");
    QTest::newRow("escape, mention sign") << true << QStringLiteral("@");
    QTest::newRow("escape, words") << true << QStringLiteral("see you at");
    QTest::newRow("title bar margin") << false << QStringLiteral("later then");
}

void TestMessageInput::closingKeepsTypedText()
{
    QFETCH(bool, byEscape);
    QFETCH(QString, typed);
    History* history = rig_.openAndSettle(rig_.friendWith(3));
    QVERIFY(history);
    // Works with the view's own composer, because closing the conversation acts on that one.
    // input_ stays null in this test.
    MessageInput* own = rig_.view()->messageInput();
    own->textField()->setFocus();
    QTest::keyClicks(own->textField(), typed);
    QCOMPARE(own->text(), typed);
    // Typing by itself has not written a draft yet, so the one found after closing was saved by
    // the closing.
    QVERIFY(!history->draft());
    if (byEscape) {
        QTest::keyClick(own->textField(), Qt::Key_Escape);
    } else {
        crv::gui::HistoryTitleBar* bar = rig_.view()->titleBar();
        // With the back button hidden, a point 3 pixels from the left edge belongs to the bar's
        // margin and not to the button.
        bar->setBackVisible(false);
        const QPoint margin(3, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, margin);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, margin);
    }
    QVERIFY(rig_.context()->currentPeer().isEmpty());
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);
    // The history has its draft at once, but the request travels to the server, so this part is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!rig_.requests(UpdateDraft::kTypeId, history).isEmpty(), kWait);
    QCOMPARE(composertest::draftText(rig_.requests(UpdateDraft::kTypeId, history).last().draft),
             typed);
    // Open again: the composer holds the same text, the draft stays.
    rig_.open(history->peer());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    // The same composer object serves the view across chats; after reopening it has loaded the
    // draft again.
    QCOMPARE(own->text(), typed);
    QCOMPARE(history->draft()->text(), typed);
}

// Typed text becomes the chat's draft at the server a moment after the last
// change, while the chat stays open, so that a crash loses nothing; the field
// keeps its text and cursor through the save.
void TestMessageInput::pauseSavesTypedDraft_data()
{
    QTest::addColumn<qint32>("replyTo");
    // An id of 0 stands for a plain draft, as in savedDraftOf(). The other row answers message 2.
    QTest::newRow("plain") << 0;
    QTest::newRow("reply") << 2;
}

void TestMessageInput::pauseSavesTypedDraft()
{
    QFETCH(qint32, replyTo);
    History* history = openFriend();
    if (replyTo != 0) {
        crv::base::HistoryMessage* target = messagesOf(history, {replyTo}).first();
        QVERIFY(target);
        history->setDraft(std::make_unique<crv::base::DraftReply>(QString(), target));
    }
    const int before = int(rig_.requests(UpdateDraft::kTypeId, history).size());
    const QTimer& timer = input_->draftSaveTimer();
    // Setting a draft from the program, as the reply row just did, must not start the save timer.
    // Typing does.
    QVERIFY(!timer.isActive());
    input_->textField()->setFocus();
    QTest::keyClicks(input_->textField(), QStringLiteral("kept "));
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), MessageInput::kDraftSaveDelayMs);
    QTest::keyClicks(input_->textField(), QStringLiteral("after a crash"));
    const QString typed = QStringLiteral("kept after a crash");
    QCOMPARE(input_->text(), typed);
    QVERIFY(timer.isActive());
    // Nothing is sent while the typing goes on. The number is taken from before the first key, so
    // a request per key would show here.
    QCOMPARE(int(rig_.requests(UpdateDraft::kTypeId, history).size()), before);
    QTextCursor cursor = input_->textField()->textCursor();
    // The cursor is put inside the text, after "kept". A save that loaded the text back into the
    // field would move it to another place.
    cursor.setPosition(4);
    input_->textField()->setTextCursor(cursor);

    // Delivers the pause now, so the test doesn't have to wait for the real delay.
    fireTimer(timer);
    QTRY_COMPARE_WITH_TIMEOUT(int(rig_.requests(UpdateDraft::kTypeId, history).size()), before + 1,
                              kWait);
    const auto saved = savedDraftOf(rig_.requests(UpdateDraft::kTypeId, history).last().draft);
    QCOMPARE(saved.first, typed);
    // The target has to go to the server with the text; otherwise a reply would come back as a
    // plain draft.
    QCOMPARE(saved.second, replyTo);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->type(),
             int(replyTo != 0 ? crv::base::Draft::ReplyType : crv::base::Draft::MessageType));
    QCOMPARE(history->draft()->text(), typed);
    QCOMPARE(input_->text(), typed);
    // The draft just saved comes back to the composer as a change of the history, and it must not
    // be loaded over the field it came from.
    QCOMPARE(input_->textField()->textCursor().position(), 4);
    QVERIFY(!timer.isActive());
    QCOMPARE(rig_.view()->history(), history);

    // The next case starts without a draft.
    history->setDraft(nullptr);
}

// Going to another chat empties the field by the program, not by the user:
// the text typed stays the left chat's draft.
void TestMessageInput::switchingChatsKeepsTypedText()
{
    History* history = rig_.openAndSettle(rig_.friendWith(3));
    QVERIFY(history);
    MessageInput* own = rig_.view()->messageInput();
    own->textField()->setFocus();
    const QString typed = QStringLiteral("back in a moment");
    QTest::keyClicks(own->textField(), typed);
    QCOMPARE(own->text(), typed);

    // The other chat has its own empty draft state, so the shared composer is emptied on the way.
    // If that counted as clearing by the user, the draft of the first chat would be dropped.
    crv::base::RVPeerData* other = rig_.friendWith(1);
    rig_.open(other);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), rig_.historyOf(other), kWait);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), typed);

    rig_.open(history->peer());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    QCOMPARE(own->text(), typed);
    // The rig and its histories live on after this test, so the draft is taken away.
    history->setDraft(nullptr);
}

void TestMessageInput::loadedDraftIsNotUndone_data()
{
    QTest::addColumn<bool>("onOpening");
    QTest::newRow("draft of the chat opened") << true;
    QTest::newRow("draft set while open") << false;
}

// A draft loaded into the field is where its undo steps start: undo takes
// back only what was typed over it, never the loaded text itself.
void TestMessageInput::loadedDraftIsNotUndone()
{
    QFETCH(bool, onOpening);
    History* history = rig_.openAndSettle(rig_.friendWith(3));
    QVERIFY(history);
    MessageInput* own = rig_.view()->messageInput();
    const QString loaded = QStringLiteral("written yesterday");
    // The draft can reach the field in two ways: it is there when the chat is opened, or it is set
    // while the chat is shown. The first way needs a detour over another chat.
    if (onOpening) {
        crv::base::RVPeerData* other = rig_.friendWith(1);
        rig_.open(other);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), rig_.historyOf(other), kWait);
        history->setDraft(std::make_unique<crv::base::DraftMessage>(loaded));
        rig_.open(history->peer());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    } else {
        history->setDraft(std::make_unique<crv::base::DraftMessage>(loaded));
    }
    QTRY_COMPARE_WITH_TIMEOUT(own->text(), loaded, kWait);
    own->textField()->setFocus();
    // Loading has to leave an empty undo stack. If the load were a step of its own, the first undo
    // would empty the field, and the draft with it.
    QVERIFY(!own->textField()->document()->isUndoAvailable());

    QTest::keyClicks(own->textField(), QStringLiteral(" and today"));
    QCOMPARE(own->text(), loaded + QStringLiteral(" and today"));
    // The first undo takes back " and today" as one step. The second finds nothing to undo and has
    // to leave the loaded words alone.
    QTest::keyClick(own->textField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(own->text(), loaded);
    QTest::keyClick(own->textField(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(own->text(), loaded);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), loaded);
    history->setDraft(nullptr);
}

void TestMessageInput::clearingDropsDraftAtOnce_data()
{
    QTest::addColumn<qint32>("replyTo");
    QTest::newRow("plain") << 0;
    QTest::newRow("reply") << 2;
}

// Emptying the field takes the text out of the draft at once, so that the
// chat list shows no draft the field no longer holds; a reply keeps its
// target. The server hears of it after the pause as before.
void TestMessageInput::clearingDropsDraftAtOnce()
{
    QFETCH(qint32, replyTo);
    History* history = openFriend();
    const QString text = QStringLiteral("soon gone");
    // Builds a new draft for each call, because the server's draft and the local one are owned
    // separately. Equal text and the same date of 1000 make them agree. A missing reply target
    // gives null, which the check after setDraft() catches.
    const auto draftOf = [&]() -> std::unique_ptr<crv::base::Draft> {
        if (replyTo == 0)
            return std::make_unique<crv::base::DraftMessage>(text, 1000);
        crv::base::HistoryMessage* target = messagesOf(history, {replyTo}).first();
        return target ? std::make_unique<crv::base::DraftReply>(text, 1000, target) : nullptr;
    };
    history->setServerDraft(draftOf());
    history->setDraft(draftOf());
    QVERIFY(history->draft());
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), text, kWait);
    const QTimer& timer = input_->draftSaveTimer();
    input_->textField()->setFocus();
    const int before = int(rig_.requests(UpdateDraft::kTypeId, history).size());

    QTest::keyClick(input_->textField(), Qt::Key_A, Qt::ControlModifier);
    // The selection is removed by one key, so the field goes from full to empty in a single
    // change.
    QTest::keyClick(input_->textField(), Qt::Key_Backspace);
    QVERIFY(input_->text().isEmpty());
    // The local draft changes at once while the server is told after the pause, so the timer has
    // to be running.
    QVERIFY(timer.isActive());
    if (replyTo == 0) {
        // A plain draft is nothing but its text, so it disappears with it. A reply still has a
        // target to keep and stays with an empty text.
        QVERIFY(!history->draft());
    } else {
        QVERIFY(history->draft());
        QCOMPARE(history->draft()->type(), int(crv::base::Draft::ReplyType));
        QVERIFY(history->draft()->text().isEmpty());
    }

    fireTimer(timer);
    QTRY_VERIFY_WITH_TIMEOUT(int(rig_.requests(UpdateDraft::kTypeId, history).size()) > before,
                             kWait);
    const QByteArray saved = rig_.requests(UpdateDraft::kTypeId, history).last().draft;
    if (replyTo == 0) {
        tl::core::TLstream in(saved.constData(), quint32(saved.size()));
        const auto draft = tl::messages::TLInputMessageDraft::create(in);
        // The server is told to drop a plain draft by a draft of the empty kind, not by a plain
        // one without text.
        QVERIFY(draft && draft->asInputMessageDraftEmpty());
    } else {
        // The reply's target, message 2, is still sent although the text is empty.
        QCOMPARE(savedDraftOf(saved), qMakePair(QString(), replyTo));
    }

    // The next case starts without a draft.
    history->setDraft(nullptr);
    // The server's copy is removed as well, or the two would differ for whoever opens this history
    // next.
    history->setServerDraft(nullptr);
}

// Sending a draft the server keeps clears it there while the chat stays
// open, so that a quit before leaving it does not bring the text back.
void TestMessageInput::sendingClearsServerDraft()
{
    History* history = openFriend();
    const QString text = QStringLiteral("saved earlier");
    // Both drafts have the same text and date, as if the text had been saved earlier, so the
    // composer starts out in step with the server.
    history->setServerDraft(std::make_unique<crv::base::DraftMessage>(text, 1000));
    history->setDraft(std::make_unique<crv::base::DraftMessage>(text, 1000));
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), text, kWait);
    QVERIFY(input_->isDraftSynced());
    // Looks through the draft requests of this history for one of the empty kind. It is asked
    // before the send too, to show that no such request was there already.
    const auto clearedAtServer = [&] {
        for (const testserver::HistoryRequest& request :
             rig_.requests(UpdateDraft::kTypeId, history)) {
            tl::core::TLstream in(request.draft.constData(), quint32(request.draft.size()));
            const auto draft = tl::messages::TLInputMessageDraft::create(in);
            if (draft && draft->asInputMessageDraftEmpty())
                return true;
        }
        return false;
    };
    QVERIFY(!clearedAtServer());
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QVERIFY(!history->draft());
    QTRY_VERIFY_WITH_TIMEOUT(clearedAtServer(), kWait);
    // The chat is still open, so the clearing came from the send and not from leaving the
    // conversation.
    QCOMPARE(rig_.view()->history(), history);
    QCOMPARE(textsAfterMarker(history), QStringList{text});
}

// A refused edit keeps the text and the draft and says why.
void TestMessageInput::refusedSend_data()
{
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<QString>("box");
    QTest::newRow("too long") << true << QStringLiteral("Message text too long");
    // Without a message the edit draft has no target, and the composer answers with the general
    // error.
    QTest::newRow("not possible") << false << QStringLiteral("Unknown error");
}

void TestMessageInput::refusedSend()
{
    QFETCH(bool, withMessage);
    QFETCH(QString, box);
    // The limit is lowered to 10 characters for this test. The edit text has 24, so it is refused
    // on its length without a long text to type.
    const testsupport::RuntimeConfigScope limit(
        [](crv::config::RuntimeConfig& config) { config.maxMessageLength = 10; });
    History* history = openFriend();
    crv::base::HistoryMessage* message = withMessage ? messagesOf(history, {3}).first() : nullptr;
    const QString text = QStringLiteral("an edit that is too long");
    history->setDraft(std::make_unique<crv::base::DraftEdit>(text, message));
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), text, kWait);
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(rig_.window()), QStringList{box}, kWait);
    // After a refusal the user can correct the text: the field and the edit draft are both still
    // there behind the box.
    QCOMPARE(input_->text(), text);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->type(), int(crv::base::Draft::EditType));
}

// A pasted picture becomes one image task, which offers the photo dialog.
void TestMessageInput::pastedImageIsOneUpload()
{
    openFriend();
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The clipboard takes ownership of this object, so it is created with new and not deleted
    // here.
    auto* data = new QMimeData;
    data->setImageData(image);
    QApplication::clipboard()->setMimeData(data);
    input_->textField()->setFocus();
    QTest::keyClick(input_->textField(), Qt::Key_V, Qt::ControlModifier);
    crv::gui::PhotoUploadDialog* dialog = rig_.waitFor<crv::gui::PhotoUploadDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->purpose(), 0);
    QVERIFY(input_->textField()->isEmpty());
    QVERIFY(rig_.clearOverlay());

    // Undecodable image data is ignored.
    QMimeData broken;
    // Claims to be a PNG but can't be decoded. A good picture follows it as a marker, so the
    // dialog that appears shows that the composer went on past the broken one.
    broken.setData(QStringLiteral("image/png"), QByteArray("not a png"));
    input_->onMediaPasted(&broken);
    QMimeData marker;
    marker.setImageData(image);
    input_->onMediaPasted(&marker);
    dialog = rig_.waitFor<crv::gui::PhotoUploadDialog>();
    QVERIFY(dialog);
    // The dialog has to hold the 40 by 30 picture pasted last.
    QCOMPARE(dialog->reader()->image().size(), image.size());
    QVERIFY(rig_.clearOverlay());
}

// Three local files and a web address pasted together: one files task with
// the three paths, each sent as a document.
void TestMessageInput::pastedFilesAreOneTask()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QUrl> urls;
    // The files are 100, 101 and 102 bytes long, so a size tells which file arrived. The QFile
    // closes at the end of each round, and its bytes are on disk before the paste.
    for (int i = 0; i < 3; ++i) {
        QFile file(dir.filePath(QStringLiteral("note%1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100 + i, 'x'));
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    urls.append(QUrl(QStringLiteral("https://example.org/page")));
    openFriend();
    // Forgets the uploads of earlier tests, so that the counts below start at zero.
    rig_.service.sessions->clearUploads();
    auto* data = new QMimeData;
    data->setUrls(urls);
    QApplication::clipboard()->setMimeData(data);
    QTest::keyClick(input_->textField(), Qt::Key_V, Qt::ControlModifier);
    // Four addresses were pasted. The web address is no local file and adds no upload.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->uploadInits().size(), 3, kWait);
    QList<qint32> sizes;
    for (const testserver::UploadInitRecord& init : rig_.service.sessions->uploadInits())
        sizes.append(init.size);
    // The uploads may be announced in another order than the files were pasted, so the sizes are
    // compared sorted.
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<qint32>{100, 101, 102}));
    QVERIFY(input_->textField()->isEmpty());
    // The temporary directory is removed when the test returns, and the files are read while they
    // are sent, so the test stays until the last byte has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(uploadsComplete(), kWait);
}

// Files dropped on the text field by absolute names (also as
// "file://localhost/...") are sent; a relative name or one on another host
// names no file here and sends nothing, though a file of that name is near.
void TestMessageInput::droppedNamesSendOnlyThoseFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    // Sizes 200 to 203 name the four files: 0 and 3 are to be sent, while 1 and 2 serve the
    // relative and the remote name.
    for (int i = 0; i < 4; ++i) {
        QFile file(dir.filePath(QStringLiteral("drop note %1.txt").arg(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(200 + i, 'x'));
        paths.append(file.fileName());
    }
    const QString previous = QDir::currentPath();
    // Makes the test's directory the current one, so that the relative name really leads to a file
    // here. Without that it would be refused simply for not existing.
    QVERIFY(QDir::setCurrent(dir.path()));
    // Goes back also when a check fails and returns early. It is declared after the directory and
    // so runs before the directory is removed.
    const auto back = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    // "//tmp/x" is "/tmp/x" to the file system.
    const QString head = paths[2].section(QLatin1Char('/'), 1, 1);
    QUrl remote;
    remote.setScheme(QStringLiteral("file"));
    remote.setHost(head);
    remote.setPath(paths[2].mid(head.size() + 1));
    // Confirms the trap: the name of the other host does lead to an existing file, so a test for
    // existence alone would let it through.
    QVERIFY(QFileInfo(remote.toLocalFile()).isFile());
    QUrl local = QUrl::fromLocalFile(paths[3]);
    local.setHost(QStringLiteral("localhost"));
    QUrl relative;
    relative.setScheme(QStringLiteral("file"));
    relative.setPath(QFileInfo(paths[1]).fileName());
    QVERIFY(QFileInfo(relative.toLocalFile()).isFile());

    openFriend();
    rig_.service.sessions->clearUploads();
    QMimeData data;
    data.setUrls({relative, QUrl::fromLocalFile(paths[0]), remote, local});
    // Drag and drop events of a scrolling text widget go to its viewport, so they are sent there
    // and not to the field.
    QWidget* field = input_->textField()->viewport();
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &enter);
    // A drop follows an accepted enter, as in a real drag. One usable file among the four is
    // enough for the offer to be accepted.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->uploadInits().size(), 2, kWait);
    QList<qint32> sizes;
    for (const testserver::UploadInitRecord& init : rig_.service.sessions->uploadInits())
        sizes.append(init.size);
    std::sort(sizes.begin(), sizes.end());
    // File 0 came by its absolute name and file 3 by way of "localhost". The relative and the
    // remote one, 201 and 202, are missing.
    QCOMPARE(sizes, (QList<qint32>{200, 203}));
    QVERIFY(input_->textField()->isEmpty());

    // Only names that are no file here: nothing is sent; the names are
    // typed in as a web address would be.
    QMimeData strangers;
    strangers.setUrls({relative, remote});
    QDragEnterEvent strangersIn(at, Qt::CopyAction, &strangers, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &strangersIn);
    QDropEvent refused(QPointF(at), Qt::CopyAction, &strangers, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &refused);
    QCOMPARE(input_->textField()->toPlainText(), strangers.text());
    // A good file dropped afterwards closes the sequence: it is the third upload in all and has
    // 201 bytes.
    data.setUrls({QUrl::fromLocalFile(paths[1])});
    QDragEnterEvent lastIn(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &lastIn);
    QVERIFY(lastIn.isAccepted());
    QDropEvent last(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(field, &last);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->uploadInits().size(), 3, kWait);
    QCOMPARE(rig_.service.sessions->uploadInits().last().size, 201);
    QTRY_VERIFY_WITH_TIMEOUT(uploadsComplete(), kWait);
}

// The attachments menu's "Photo" row: one chosen photo goes through the photo
// dialog, several through the gallery dialog.
void TestMessageInput::attachedPhotos_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one photo") << 1;
    QTest::newRow("three photos") << 3;
}

void TestMessageInput::attachedPhotos()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(guitest::jpegSquare(QColor(40 * i, 90, 200), 64));
        // The names are quoted because the dialog's name field takes several files as quoted names
        // with blanks between them.
        names.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    openFriend();
    // The file dialog answers with the chosen names.
    bool answered = false;
    // The file dialog is modal and may keep the call that opens it from returning. The timer is
    // therefore started before that call and answers the dialog from inside its event loop.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [&answered, timer, &dir, &names] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // The dialog may not exist or be visible yet; the next tick, 20 ms later, looks again.
        if (!dialog || !dialog->isVisible() || !edit)
            return;
        timer->stop();
        timer->deleteLater();
        // The directory comes first, since the names entered are relative to it.
        dialog->setDirectory(dir.path());
        edit->setText(names.join(QLatin1Char(' ')));
        // QFileDialog hides accept() as protected, while QDialog has it public. The call is
        // virtual, so the file dialog's own version still runs and reads the names.
        static_cast<QDialog*>(dialog)->accept();
        answered = true;
    });
    timer->start();
    // Row id 2 stands for photos, the same id that the menu test expects.
    rig_.view()->onMenuAttachmentsItemSelected(2);
    QTRY_VERIFY_WITH_TIMEOUT(answered, kWait);
    if (count == 1) {
        QVERIFY(rig_.waitFor<crv::gui::PhotoUploadDialog>());
        // The other dialog is ruled out as well, so a single photo can't open both.
        QVERIFY(!rig_.current<crv::gui::PhotoGalleryUploadDialog>());
    } else {
        QVERIFY(rig_.waitFor<crv::gui::PhotoGalleryUploadDialog>());
        QVERIFY(!rig_.current<crv::gui::PhotoUploadDialog>());
    }
    QVERIFY(rig_.clearOverlay());
}

// "Take Photo" (offered when a camera is listed) opens the camera dialog for
// the chat's peer.
void TestMessageInput::takePhotoOpensTheCamera()
{
    openFriend();
    // Calls the view's handler with row id 1 directly, so the test doesn't depend on a camera
    // being listed in the menu.
    rig_.view()->onMenuAttachmentsItemSelected(1);
    QVERIFY(rig_.waitFor<crv::gui::TakePhotoDialog>());
    QVERIFY(rig_.clearOverlay());
}

// A server draft that differs offers the remote-draft button; accepting the
// prompt loads the server's text.
void TestMessageInput::remoteDraftReplacesText()
{
    crv::base::RVPeerData* peer = rig_.friendWith(3);
    History* history = rig_.historyOf(peer);
    // The drafts are set before the chat is opened, so the composer meets the difference when it
    // is bound. That is why this test doesn't use openFriend().
    history->setDraft(std::make_unique<crv::base::DraftMessage>(QStringLiteral("local")));
    history->setServerDraft(
        std::make_unique<crv::base::DraftMessage>(QStringLiteral("from the server"), 2000000000));
    QVERIFY(!history->isDraftSynced());
    rig_.open(peer);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    input_ = composertest::composerFor(rig_, history);
    // The local text wins at first, although the server's draft has the later date; the user has
    // to ask for the other one.
    QCOMPARE(input_->text(), QStringLiteral("local"));
    QVERIFY(!input_->isDraftSynced());
    QVERIFY(input_->remoteDraftButton()->isVisible());
    QTest::mouseClick(input_->remoteDraftButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxTexts(rig_.window()),
                              QStringList{"Replace current draft with the remote one?"}, kWait);
    crv::gui::MessageBox* box = rig_.window()->findChild<crv::gui::MessageBox*>();
    // Emits the box's answer directly in place of a click on its button.
    emit box->confirmed();
    QTRY_COMPARE_WITH_TIMEOUT(input_->text(), QStringLiteral("from the server"), kWait);
    QVERIFY(input_->isDraftSynced());
    QVERIFY(!input_->remoteDraftButton()->isVisible());
}

// Emoji in a draft load as images and come back as the same text when sent.
void TestMessageInput::emojiRoundTrip()
{
    History* history = openFriend();
    const QString text = QString::fromUtf8("hi \xF0\x9F\x98\x80 and \xF0\x9F\x91\x8D!");
    history->setDraft(std::make_unique<crv::base::DraftMessage>(text));
    // In the field an emoji is an image that takes the place of one replacement character, so two
    // of them show that both were recognized.
    QTRY_COMPARE_WITH_TIMEOUT(
        input_->textField()->toPlainText().count(QChar::ObjectReplacementCharacter), 2, kWait);
    // text() turns the images back into the original characters, so callers never see the
    // replacement characters.
    QCOMPARE(input_->text(), text);
    QTest::keyClick(input_->textField(), Qt::Key_End);
    // The first emoji starts at index 3, after "hi ". It takes two UTF-16 units, which is why the
    // expected text adds mid(3, 2).
    input_->insertEmoji(crv::emoji::find(text.constData() + 3, text.constData() + text.size()));
    const QString withThird = text + text.mid(3, 2);
    QCOMPARE(input_->text(), withThird);
    QTest::keyClick(input_->textField(), Qt::Key_Return);
    QCOMPARE(textsAfterMarker(history), QStringList{withThird});
    // Saved as the draft, the text keeps its emoji too.
    input_->setText(text);
    input_->saveDraft();
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), text);
}

// One typing report per half of the typing lifetime, a cancel when the
// lifetime ends, and a cancel when the field empties.
void TestMessageInput::typingAtTheServer()
{
    // A short lifetime lets it run out within the wait of the test.
    const testsupport::RuntimeConfigScope lifetime(
        [](crv::config::RuntimeConfig& config) { config.typingExpireTimeout = 1; });
    History* history = openFriend();
    QTest::keyClicks(input_->textField(), QStringLiteral("abc"));
    QVERIFY(input_->typingTimer().isActive());
    // Three keys in quick succession give one report, not three. The second entry is the cancel
    // sent when the lifetime ends.
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(history).size(), 2, kWait);
    QCOMPARE(typingKinds(history).first(), kTypingAction);
    QVERIFY(typingKinds(history).last() != kTypingAction);
    QVERIFY(!input_->typingTimer().isActive());

    QTest::keyClicks(input_->textField(), QStringLiteral("d"));
    QTest::keyClick(input_->textField(), Qt::Key_A, Qt::ControlModifier);
    // Emptying the field cancels at once, without waiting for the lifetime: the timer is already
    // stopped when the next line looks.
    QTest::keyClick(input_->textField(), Qt::Key_Delete);
    QVERIFY(input_->textField()->isEmpty());
    QVERIFY(!input_->typingTimer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(history).size(), 4, kWait);
    // Entries 2 and 3 are the new report for "d" and its cancel, after the pair from the first
    // part.
    QCOMPARE(typingKinds(history).at(2), kTypingAction);
    QVERIFY(typingKinds(history).at(3) != kTypingAction);
}

// Text an input method composes is typing, reported once and not cancelled
// while the field itself is still empty; it is neither sent by Return nor
// part of the draft or a mention query until committed. A composition given
// up in an empty field cancels the typing.
void TestMessageInput::compositionIsTypingNotText()
{
    // A long lifetime keeps the typing from ending by itself, so a cancel seen here comes from the
    // composition.
    const testsupport::RuntimeConfigScope lifetime(
        [](crv::config::RuntimeConfig& config) { config.typingExpireTimeout = 30; });
    History* history = openFriend();
    crv::gui::TextInput* field = input_->textField();
    // Sends what an input method would send: a text being composed, and optionally a text to
    // commit. The event is handled before the call returns, so the checks can follow directly.
    const auto compose = [&](const QString& preedit, const QString& commit = QString()) {
        QInputMethodEvent event(preedit, {});
        if (!commit.isEmpty())
            event.setCommitString(commit);
        QApplication::sendEvent(field, &event);
    };
    compose(QStringLiteral("n"));
    compose(QStringLiteral("ni"));
    QVERIFY(field->isEmpty());
    QVERIFY(input_->typingTimer().isActive());
    // An empty composition without a commit means that it was given up. The field never got any
    // text, so nothing is left to report as typing.
    compose(QString());
    QVERIFY(!input_->typingTimer().isActive());
    // Composing "n" and then "ni" made one report; the second entry is the cancel.
    QTRY_COMPARE_WITH_TIMEOUT(typingKinds(history).size(), 2, kWait);
    QCOMPARE(typingKinds(history).first(), kTypingAction);
    QVERIFY(typingKinds(history).last() != kTypingAction);

    QTest::keyClicks(field, QStringLiteral("hi @al"));
    compose(QStringLiteral("ice"));
    // The query ends where the committed text ends. The composed "ice" appears on screen but is
    // not searched for yet.
    QCOMPARE(input_->autocompleteQuery(), QStringLiteral("@al"));
    QTest::keyClick(field, Qt::Key_Return);
    // Return during a composition has sent nothing, and the committed part is still in the field.
    QCOMPARE(input_->text(), QStringLiteral("hi @al"));
    input_->saveDraft();
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), QStringLiteral("hi @al"));
    // The commit turns "ice" into ordinary text, so the query grows to "@alice" and Return sends
    // the whole.
    compose(QString(), QStringLiteral("ice"));
    QCOMPARE(input_->autocompleteQuery(), QStringLiteral("@alice"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(field->isEmpty());
    QCOMPARE(textsAfterMarker(history), QStringList{QStringLiteral("hi @alice")});
}

// A pasted text that the server's packets cannot carry stays the chat's
// draft here, without a draft request for it: the connection goes on
// carrying messages. Drafts that fit are saved as before.
void TestMessageInput::draftTooLongForAPacketStaysHere()
{
    History* history = openFriend();
    QString text;
    // Grows the text line by line until it has more characters than a packet may have bytes, so it
    // can't fit in any encoding of at least one byte per character.
    for (int i = 0; text.size() <= crv::config::maxPacketLength(); ++i)
        text += QStringLiteral("line %1 of a long paste\n").arg(i);
    QApplication::clipboard()->setText(text);
    input_->textField()->paste();
    QCOMPARE(input_->text(), text);
    // The save runs as it would after a pause. The text has to reach the local draft even though
    // no request can carry it.
    fireTimer(input_->draftSaveTimer());
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->text(), text);
    // The marker replaces the long text and arrives, which shows that the connection still works.
    QCOMPARE(textsAfterMarker(history), QStringList());
    // Requests for short drafts may be there, but none may carry a part of the long one.
    for (const auto& request : rig_.requests(UpdateDraft::kTypeId, history))
        QVERIFY(composertest::draftText(request.draft).size() < 100);

    // The field was emptied by sending the marker, so the next draft is just "short" and is saved
    // in the usual way.
    QTest::keyClicks(input_->textField(), QStringLiteral("short"));
    fireTimer(input_->draftSaveTimer());
    QTRY_VERIFY_WITH_TIMEOUT(
        !rig_.requests(UpdateDraft::kTypeId, history).isEmpty() &&
            composertest::draftText(rig_.requests(UpdateDraft::kTypeId, history).last().draft) ==
                QStringLiteral("short"),
        kWait);
}

// Without a history the composer is disabled, hidden and empty.
void TestMessageInput::unbindingDisablesAndHides()
{
    openFriend();
    QVERIFY(input_->isEnabled());
    input_->setHistory(nullptr);
    QVERIFY(!input_->isEnabled());
    QVERIFY(!input_->isVisible());
    // With no history there are no two drafts that could differ, so this counts as being in step.
    QVERIFY(input_->isDraftSynced());
    QVERIFY(input_->textField()->isEmpty());
}

// Without the meeting-document feature the menu offers the screenshot, the
// camera when there is one, photos and files; a click selects the row's id.
void TestMessageInput::attachmentsMenuRows()
{
    // The menu has the main screen as parent but is owned here, so it goes at the end of the test,
    // before its parent.
    std::unique_ptr<crv::gui::AttachmentsMenu> menu(
        new crv::gui::AttachmentsMenu(rig_.mainScreen()));
    QList<qint32> ids;
    QStringList texts;
    for (const crv::gui::MenuToolBoxItem* item : menu->items()) {
        ids.append(item->id());
        texts.append(item->text());
    }
    const bool camera = crv::calls::hasVideoCaptureDevices();
    // The ids belong to the rows and not to their places: without a camera the list is 0, 2, 3 and
    // the file row keeps its 3.
    QList<qint32> expected{0};
    if (camera)
        expected.append(1);
    expected.append({2, 3});
    QCOMPARE(ids, expected);
    QCOMPARE(texts.contains(QStringLiteral("Take Photo")), camera);
    QVERIFY(texts.contains(QStringLiteral("Screenshot")));
    QCOMPARE(texts.last(), QStringLiteral("File"));

    menu->move(20, 300);
    menu->popup(0);
    // The click below needs the row at its final place, so the opening animation has to be over.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible() && menu->isAnimationStopped(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(menu->items().last()->isVisible(), kWait);
    QVERIFY(!guitest::saveScreenshot(rig_.mainScreen(), QStringLiteral("composer-attachments-menu"))
                 .isEmpty());
    QSignalSpy selected(menu.get(), &crv::gui::MenuToolBox::itemSelected);
    QTest::mouseClick(menu->items().last(), Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_COMPARE_WITH_TIMEOUT(selected.size(), 1, kWait);
    // The id is reported, 3 for the file row, whether it stands third or fourth.
    QCOMPARE(selected.first().at(0).toInt(), 3);
}

// Forwarded messages deleted while the forward waits in the composer: the
// bar shows the messages left, or goes with the last of them; the typed text
// stays either way.
void TestMessageInput::deletedForwardedMessagesLeaveBar_data()
{
    QTest::addColumn<QList<qint32>>("forwarded");
    QTest::addColumn<QList<qint32>>("deleted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<qint32>>("left");
    QTest::newRow("the only one, typed")
        << QList<qint32>{2} << QList<qint32>{2} << QStringLiteral("still mine") << QList<qint32>{};
    QTest::newRow("the only one, no text")
        << QList<qint32>{2} << QList<qint32>{2} << QString() << QList<qint32>{};
    QTest::newRow("all of two") << QList<qint32>{1, 3} << QList<qint32>{1, 3}
                                << QStringLiteral("still mine") << QList<qint32>{};
    QTest::newRow("one of three, typed") << QList<qint32>{1, 2, 3} << QList<qint32>{2}
                                         << QStringLiteral("still mine") << QList<qint32>{1, 3};
    QTest::newRow("two of three, no text")
        << QList<qint32>{1, 2, 3} << QList<qint32>{1, 3} << QString() << QList<qint32>{2};
    // Message 2 is deleted but was not part of the forward, so the bar has to go on showing two
    // messages.
    QTest::newRow("one not forwarded")
        << QList<qint32>{1, 3} << QList<qint32>{2} << QString() << QList<qint32>{1, 3};
}

void TestMessageInput::deletedForwardedMessagesLeaveBar()
{
    QFETCH(QList<qint32>, forwarded);
    QFETCH(QList<qint32>, deleted);
    QFETCH(QString, typed);
    QFETCH(QList<qint32>, left);
    History* history = openFriend();
    const QList<crv::base::HistoryMessage*> messages = messagesOf(history, forwarded);
    for (crv::base::HistoryMessage* message : messages)
        QVERIFY(message);
    history->setDraft(
        std::make_unique<crv::base::DraftForward>(QString(), history->peer(), messages));
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().title.text, QStringLiteral("Forward"), kWait);
    QTest::keyClicks(input_->textField(), typed);
    QCOMPARE(input_->text(), typed);

    tl::core::TLvector<tl::core::TLint> ids;
    for (const qint32 id : deleted)
        ids.append(tl::core::TLint(id));
    rig_.model()->deleteMessages(history->peerId().type, history->peerId().id, ids);
    // With no message left the forward draft is gone, and the composer falls back to a plain draft
    // or to none.
    if (left.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!input_->preview().hasTitle(), kWait);
        QCOMPARE(input_->text(), typed);
        checkPlainDraft(history, typed);
        return;
    }
    // The expected words depend on how many are left: two give "2 forwarded messages", while a
    // single one is shown by its own text.
    const QString shown = left.size() == 1
                              ? messagesOf(history, left).first()->previewTextSimplified()
                              : QStringLiteral("%1 forwarded messages").arg(left.size());
    QTRY_COMPARE_WITH_TIMEOUT(input_->preview().text.text, shown, kWait);
    QCOMPARE(input_->preview().title.text, QStringLiteral("Forward"));
    QCOMPARE(input_->text(), typed);
    QVERIFY(history->draft());
    QCOMPARE(history->draft()->type(), int(crv::base::Draft::ForwardType));
    const auto* forward = static_cast<const crv::base::DraftForward*>(history->draft());
    // The pointers are compared one by one, so the messages left have to be the same objects in
    // their former order.
    QCOMPARE(forward->messages(), messagesOf(history, left));
    QCOMPARE(forward->source(), history->peer());
}

// Forwarded messages deleted while the chat with the forward is not shown:
// back in it, the view's composer shows only the messages left, or no bar.
void TestMessageInput::forwardDeletedWhileAwayShowsWhatIsLeft_data()
{
    QTest::addColumn<QList<qint32>>("forwarded");
    QTest::addColumn<QList<qint32>>("deleted");
    QTest::addColumn<qint32>("left");
    // An id of 0 in the last column means that no message is left and no bar is expected.
    QTest::newRow("all gone") << QList<qint32>{2} << QList<qint32>{2} << 0;
    QTest::newRow("one left") << QList<qint32>{1, 2} << QList<qint32>{2} << 1;
}

void TestMessageInput::forwardDeletedWhileAwayShowsWhatIsLeft()
{
    QFETCH(QList<qint32>, forwarded);
    QFETCH(QList<qint32>, deleted);
    QFETCH(qint32, left);
    History* history = openFriend();
    // Removes the extra composer, which would stay bound to this history and take part in the
    // changes. The view's own composer, which leaves the chat and comes back, is then on its own.
    delete input_;
    input_ = nullptr;
    MessageInput* composer = rig_.view()->messageInput();
    QVERIFY(composer);
    const QList<crv::base::HistoryMessage*> messages = messagesOf(history, forwarded);
    for (crv::base::HistoryMessage* message : messages)
        QVERIFY(message);
    history->setDraft(
        std::make_unique<crv::base::DraftForward>(QString(), history->peer(), messages));
    QTRY_COMPARE_WITH_TIMEOUT(composer->preview().title.text, QStringLiteral("Forward"), kWait);

    crv::base::RVPeerData* other = rig_.friendWith(1);
    rig_.open(other);
    // The deletion has to happen while no composer shows the first chat, so the change of chats is
    // awaited.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), rig_.historyOf(other), kWait);
    tl::core::TLvector<tl::core::TLint> ids;
    for (const qint32 id : deleted)
        ids.append(tl::core::TLint(id));
    rig_.model()->deleteMessages(history->peerId().type, history->peerId().id, ids);
    rig_.open(history->peer());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    QVERIFY(rig_.settle(history));
    // Shows that the checks below look at the composer in use and not at one the view has
    // replaced.
    QCOMPARE(rig_.view()->messageInput(), composer);
    if (!left) {
        QVERIFY(!composer->preview().hasTitle());
        // Neither text nor forward is left, so nothing could be sent from it.
        QVERIFY(composer->isEmpty());
        return;
    }
    QCOMPARE(composer->preview().title.text, QStringLiteral("Forward"));
    QCOMPARE(composer->preview().text.text,
             messagesOf(history, {left}).first()->previewTextSimplified());
    QVERIFY(composer->preview().sendable);
}

// The message of a reply or an edit deleted while its chat is not shown:
// back in it, the bar is gone and the text typed stays, sent as a new
// message; without text no draft stays.
void TestMessageInput::targetDeletedWhileAwayLeavesPlainDraft_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::newRow("reply") << false << QStringLiteral("said while away");
    QTest::newRow("edit") << true << QStringLiteral("said while away");
    QTest::newRow("reply, no text") << false << QString();
}

void TestMessageInput::targetDeletedWhileAwayLeavesPlainDraft()
{
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    History* history = openFriend();
    delete input_;
    input_ = nullptr;
    MessageInput* composer = rig_.view()->messageInput();
    QVERIFY(composer);
    crv::base::HistoryMessage* message = messagesOf(history, {2}).first();
    QVERIFY(message);
    // The text goes in with the draft, as it would be after the chat was left with words typed
    // over the bar.
    if (edit)
        history->setDraft(std::make_unique<crv::base::DraftEdit>(typed, message));
    else
        history->setDraft(std::make_unique<crv::base::DraftReply>(typed, message));
    QTRY_VERIFY_WITH_TIMEOUT(composer->preview().hasTitle(), kWait);

    crv::base::RVPeerData* other = rig_.friendWith(1);
    rig_.open(other);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), rig_.historyOf(other), kWait);
    // No composer is bound to this chat now, so the draft has to lose its target without one
    // helping.
    rig_.model()->deleteMessages(history->peerId().type, history->peerId().id,
                                 {tl::core::TLint(2)});
    rig_.open(history->peer());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.view()->history(), history, kWait);
    QVERIFY(rig_.settle(history));
    QCOMPARE(rig_.view()->messageInput(), composer);
    QVERIFY(!composer->preview().hasTitle());
    QCOMPARE(composer->text(), typed);
    checkPlainDraft(history, typed);
    // The helper's failure doesn't end this test by itself, and the row without text has nothing
    // to send.
    if (QTest::currentTestFailed() || typed.isEmpty())
        return;
    composer->textField()->setFocus();
    QTest::keyClick(composer->textField(), Qt::Key_Return);
    // The marker helper types into input_, which is null here, so the text is looked for directly
    // among the sent ones.
    QTRY_VERIFY_WITH_TIMEOUT(sentTexts(history).contains(typed), kWait);
    QVERIFY(!history->draft());
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestMessageInput>(argc, argv);
}

#include "tst_messageinput.moc"
