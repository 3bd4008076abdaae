// The history input commands and the commands of drafts, end to end: the
// context controller's real requests at the loopback server, the long-text
// question through a recording interface and the long-text document task.

#include "base/historyinputcommand.h"

#include "base/history/draft.h"
#include "base/model/rvchannel.h"
#include "base/model/tltext.h"
#include "filetasks/filetasksmanager.h"
#include "tests/base/files/filesrig.h"
#include "tests/filetasks/taskrig.h"
#include "tests/support/runtimeconfigscope.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/messages.h"

#include <QTest>

#include <algorithm>
#include <memory>

using crv::base::Draft;
using crv::base::History;
using crv::base::HistoryCommandEdit;
using crv::base::HistoryCommandForward;
using crv::base::HistoryCommandReplyTo;
using crv::base::HistoryCommandSendMessage;
using crv::base::HistoryInputCommand;
using crv::base::HistoryMessage;
using filesrig::kFriend;
using filesrig::kFriendPeer;
using tl::core::TLBool;
using tl::core::TLint;
using tl::core::TLstring;

namespace {

// Short on purpose, so that literals of nine, ten and eleven characters cover both sides of the
// limit.
constexpr qint32 kLimit = 10;
constexpr qint32 kOther = 43;
const PeerId kOtherPeer{PeerId::User, kOther};

using MessageRequest = tl::messages::TLPSendMessage;
using ReplyRequest = tl::messages::TLPSendMessageReply;
using EditRequest = tl::messages::TLPEditMessage;
using ForwardRequest = tl::messages::TLPForwardMessages;

// Gives a marker instead of failing when the text is null or of another type, so a mismatch shows
// up readably in the comparison of the caller.
QString textOf(const QSharedPointer<tl::messages::TLRichText>& text)
{
    auto* rich = dynamic_cast<tl::messages::TL_richText*>(text.data());
    return rich ? crv::base::fromTLstring(rich->text) : QStringLiteral("<none>");
}

// "text:<text>" or "media:<text>" of a message content.
QString contentOf(const QSharedPointer<tl::messages::TLInputMessageContent>& content)
{
    if (!content)
        return QStringLiteral("<null>");
    // The prefix records which kind of content was sent, so one string comparison checks both the
    // kind and the text.
    if (auto* media = content->asInputMessageContentMedia())
        return QStringLiteral("media:") + textOf(media->text);
    if (auto* text = dynamic_cast<tl::messages::TL_inputMessageContentText*>(content.data()))
        return QStringLiteral("text:") + textOf(text->text);
    return QStringLiteral("<other>");
}

// The contact in the form a request carries. contactMedia() below builds the same contact in the
// form a message holds, and the send and reply tests pass both to execute.
QSharedPointer<tl::TLInputMedia> inputContact()
{
    return QSharedPointer<tl::TL_inputMediaContact>::create(TLstring("+1"), TLstring(""),
                                                            TLstring("A"), TLstring("B"));
}

QSharedPointer<tl::TLMessageMedia> contactMedia()
{
    return QSharedPointer<tl::TL_messageMediaContact>::create(
        TLstring("+1"), TLstring(""), TLstring("A"), TLstring("B"), TLint(9));
}

// An incoming message of the friend's conversation, as the server sends it.
HistoryMessage* incoming(crv::base::RVModel* model, qint32 id, const QString& text)
{
    using namespace msgrig;
    auto record = decoded<tl::TLMessage>(
        tl::TL_message(TLBool(false), TLBool(false), TLBool(false), TLBool(false), TLint(id),
                       senderOf(kFriend), userPeer(ctxtest::kSelfId), TLint(1700000000),
                       richText(text), QSharedPointer<tl::TL_messageMediaEmpty>::create(), TLint(0),
                       QSharedPointer<tl::reactions::TL_messageReactions>::create()));
    crv::base::HistoryBaseMessage* filed = model->addMessage(record, false);
    // The result is null when the model files no message or files one that is not a
    // HistoryMessage, so the tests check it before relying on it.
    return filed ? filed->toHistoryMessage() : nullptr;
}

}  // namespace

// The rig starts once for the whole run, and begin and end surround each test. A test executes a
// command and then looks at two places: the requests that reached the server, and the questions
// that facade_ recorded. Since a refused or empty command must leave no request, many tests wait a
// fixed time and then check that nothing arrived.
class TestHistoryCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        crv::UiFacade::registerImplementation(&facade_);
    }
    void cleanupTestCase() { rig_.finish(); }
    void init()
    {
        rig_.begin();
        // The server needs a rule for every method a test sends, so the reply, edit and forward
        // requests get their default answer here.
        rig_.context.answerDefault(ReplyRequest::kTypeId);
        rig_.context.answerDefault(EditRequest::kTypeId);
        rig_.context.answerDefault(ForwardRequest::kTypeId);
        rig_.context.addUser(kOther);
        facade_.clear();
        // Holds the lowered limit for one test; cleanup() ends it.
        limit_ = std::make_unique<testsupport::RuntimeConfigScope>(
            [](crv::config::RuntimeConfig& config) { config.maxMessageLength = kLimit; });
    }
    void cleanup()
    {
        limit_.reset();
        // Done before the rig ends, because upload tasks are created with a pointer to the
        // context.
        crv::FileTasksManager::deleteInstance();
        rig_.end();
    }

    void sendBelowTheLimitGoesAtOnce();
    void sendAtTheLimitAsks();
    void answerNoSendsPieces_data();
    void answerNoSendsPieces();
    void answerYesSendsADocument();
    void answerAfterTheHistoryIsGoneIsDropped();
    void dismissedQuestionKeepsTheText_data();
    void dismissedQuestionKeepsTheText();
    void emptySendSendsNothing();
    void pieces_data();
    void pieces();
    void forward_data();
    void forward();
    void editAndReply_data();
    void editAndReply();
    void readOnlyTargets_data();
    void readOnlyTargets();
    void noHistoryIsNotPossible();
    void draftsMakeTheirCommands();
    void emptyForwardDraftIsNotPossible();

private:
    History* history(const PeerId& peer = kFriendPeer) { return rig_.model()->history(peer, true); }
    QStringList sentTexts()
    {
        QList<testserver::ClientItem> items = rig_.arrivals(MessageRequest::kTypeId);
        // Sorted by message id, so the list follows the order in which the client made the
        // requests and not the order of their arrival.
        std::sort(items.begin(), items.end(),
                  [](const auto& a, const auto& b) { return a.msgId < b.msgId; });
        QStringList out;
        for (const auto& item : items)
            out.append(contentOf(ctxtest::requestOf<MessageRequest>(item)->content));
        return out;
    }
    // Waits for `count` sends, then a little more for any stray one.
    QStringList waitSent(int count)
    {
        (void)QTest::qWaitFor(
            [&] { return rig_.arrivals(MessageRequest::kTypeId).size() >= count; }, ctxtest::kWait);
        // An extra send arriving in this time makes the list too long and fails the comparison.
        // With a count of 0 the wait above succeeds at once, and this pause is the whole check. A
        // send that is missing is not reported here but by the caller's comparison.
        QTest::qWait(200);
        return sentTexts();
    }

    filesrig::FilesRig rig_;
    taskrig::RecordingFacade facade_;
    // A pointer, so that the scope can begin in init() and end in cleanup() instead of with a
    // block.
    std::unique_ptr<testsupport::RuntimeConfigScope> limit_;
};

void TestHistoryCommands::sendBelowTheLimitGoesAtOnce()
{
    HistoryCommandSendMessage command;
    // Nine characters against a limit of ten: one below the limit is sent with no question.
    QCOMPARE(command.execute(history(), "123456789", contactMedia(), inputContact()),
             HistoryInputCommand::Done);
    QVERIFY(facade_.questions.isEmpty());
    QCOMPARE(waitSent(1), QStringList{"media:123456789"});
}

void TestHistoryCommands::sendAtTheLimitAsks()
{
    HistoryCommandSendMessage command;
    // Exactly ten characters already ask. The result is Done although nothing has been sent,
    // because the command's work ends with handing over the question.
    QCOMPARE(command.execute(history(), "1234567890", nullptr, nullptr), HistoryInputCommand::Done);
    QCOMPARE(facade_.questions.size(), 1);
    const crv::ConfirmationRequest& question = facade_.questions[0];
    QCOMPARE(question.text, QStringLiteral("Do you want to send long message as document?"));
    QCOMPARE(question.buttons, 1);
    QCOMPARE(question.colorIndex, 0);
    QVERIFY(!question.replaceAll);
    QVERIFY(question.onConfirm);
    QVERIFY(question.onCancel);
    // The question stays unanswered, so any request arriving in this time would have been sent
    // without the user's consent.
    QTest::qWait(200);
    QVERIFY(sentTexts().isEmpty());
}

void TestHistoryCommands::answerNoSendsPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");
    // A text of exactly the limit is asked about, yet it still fits in one piece and so makes a
    // single send.
    QTest::newRow("L") << "abcdefghij" << QStringList{"media:abcdefghij"};
    // 21 characters make pieces of 10, 10 and 1.
    QTest::newRow("2L + 1") << "abcdefghijklmnopqrstu"
                            << QStringList{"media:abcdefghij", "text:klmnopqrst", "text:u"};
}

// "No": pieces of at most L, only the first with the media; the command
// object is long gone when the answer comes.
void TestHistoryCommands::answerNoSendsPieces()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sent);
    {
        HistoryCommandSendMessage command;
        QCOMPARE(command.execute(history(), text, contactMedia(), inputContact()),
                 HistoryInputCommand::Done);
    }
    QCOMPARE(facade_.questions.size(), 1);
    // onCancel is the "No" answer, which sends the text as messages. It differs from onDismiss,
    // which sends nothing.
    facade_.questions[0].onCancel();
    QCOMPARE(waitSent(sent.size()), sent);
}

void TestHistoryCommands::answerYesSendsADocument()
{
    const QString text = QStringLiteral("a long text of more than ten characters");
    {
        HistoryCommandSendMessage command;
        QCOMPARE(command.execute(history(), text, nullptr, nullptr), HistoryInputCommand::Done);
    }
    QCOMPARE(facade_.questions.size(), 1);
    facade_.questions[0].onConfirm();
    // The instance appears within the confirm call itself, so this needs no wait. cleanup()
    // removes it after each test, so it cannot be left over from an earlier one.
    QVERIFY(crv::FileTasksManager::exists());
    QTRY_COMPARE_WITH_TIMEOUT(rig_.announced().size(), 1, ctxtest::kWait);
    const quint64 fileId = rig_.announced()[0];
    // The document holds the whole text as UTF-8, not cut at the limit of ten.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.context.server().uploadedFile(fileId), text.toUtf8(),
                              ctxtest::kWait);
    // The one message is the document's, sent once its upload is done.
    QTRY_COMPARE_WITH_TIMEOUT(rig_.sentMessages().size(), 1, ctxtest::kWait);
    const auto media = filesrig::FilesRig::mediaOf(*rig_.sentMessages()[0]);
    QVERIFY(media);
    auto* document = media->asInputMediaUploadedDocument();
    QVERIFY(document);
    QCOMPARE(crv::base::fromTLstring(document->mimeType), QStringLiteral("text/plain"));
}

// The history (and here the whole model) may go before the answer.
void TestHistoryCommands::answerAfterTheHistoryIsGoneIsDropped()
{
    HistoryCommandSendMessage command;
    QCOMPARE(command.execute(history(), "abcdefghijk", nullptr, nullptr),
             HistoryInputCommand::Done);
    QCOMPARE(facade_.questions.size(), 1);
    // A copy, so the callbacks can still be called after the model is cleared and the rig has been
    // ended and begun again.
    const crv::ConfirmationRequest question = facade_.questions[0];
    // First round: the model is still there but emptied, so both answers have to notice that their
    // history is gone.
    rig_.model()->clear();
    question.onCancel();
    question.onConfirm();
    // Second round: the context the question came from has ended and a new one is in place. The
    // old answers must not reach the new one either.
    rig_.end();
    rig_.begin();
    question.onCancel();
    question.onConfirm();
    QTest::qWait(300);
    QVERIFY(sentTexts().isEmpty());
    // "Yes" would have created the file tasks manager, so its absence shows that the confirm calls
    // were dropped as well.
    QVERIFY(!crv::FileTasksManager::exists());
}

void TestHistoryCommands::dismissedQuestionKeepsTheText_data()
{
    QTest::addColumn<QString>("typedMeanwhile");
    QTest::addColumn<QString>("draft");
    // The second column is the draft expected after the question is dismissed: the unsent text if
    // the composer is empty, otherwise what was typed since.
    QTest::newRow("composer empty") << QString() << "abcdefghijk";
    QTest::newRow("typed meanwhile") << "newer"
                                     << "newer";
}

// Closed with neither answer: nothing is sent and the text comes back as the
// draft the composer shows, unless the user typed something else since.
void TestHistoryCommands::dismissedQuestionKeepsTheText()
{
    QFETCH(QString, typedMeanwhile);
    QFETCH(QString, draft);
    {
        HistoryCommandSendMessage command;
        QCOMPARE(command.execute(history(), "abcdefghijk", nullptr, nullptr),
                 HistoryInputCommand::Done);
    }
    // The composer empties itself once the command is done.
    history()->setDraft(nullptr);
    // Typed after the composer was emptied and before the question is closed, which is the case
    // where the old text must not overwrite the new one.
    if (!typedMeanwhile.isEmpty())
        history()->setDraftText(typedMeanwhile);
    QCOMPARE(facade_.questions.size(), 1);
    QVERIFY(facade_.questions[0].onDismiss);
    facade_.questions[0].onDismiss();
    QVERIFY(history()->draft());
    // The text returns as a plain message draft, not as an edit, a reply or a forward.
    QCOMPARE(history()->draft()->type(), Draft::MessageType);
    QCOMPARE(history()->draft()->text(), draft);
    QCOMPARE(waitSent(0), QStringList());
}

void TestHistoryCommands::emptySendSendsNothing()
{
    HistoryCommandSendMessage command;
    QVERIFY(!command.canSendWithoutText());
    // An empty text is Done and not an error: it has no pieces, so there is nothing to send.
    QCOMPARE(command.execute(history(), QString(), nullptr, nullptr), HistoryInputCommand::Done);
    QCOMPARE(waitSent(0), QStringList());
}

void TestHistoryCommands::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<qsizetype>>("starts");
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // two code units
    // No text gives no piece at all, not one empty piece.
    QTest::newRow("empty") << QString() << 3 << QList<qsizetype>();
    // The length is a multiple of the limit: pieces start at 0 and 3, and no empty piece follows
    // at 6.
    QTest::newRow("exact") << "abcdef" << 3 << QList<qsizetype>({0, 3});
    QTest::newRow("rest") << "abcdefg" << 3 << QList<qsizetype>({0, 3, 6});
    // A limit of zero or less turns splitting off, so the text stays in one piece.
    QTest::newRow("zero limit: one piece") << "abcdefg" << 0 << QList<qsizetype>({0});
    QTest::newRow("negative limit: one piece") << "abcdefg" << -5 << QList<qsizetype>({0});
    // The pair takes units 2 and 3, so a cut at 3 would split it. The first piece stops at 2
    // instead, the second takes the pair and "c", and the last starts at 5 with "d".
    QTest::newRow("pair kept whole") << "ab" + pair + "cd" << 3 << QList<qsizetype>({0, 2, 5});
    // Here the cut at 3 falls just before the pair, so the first piece keeps its full length.
    QTest::newRow("pair at a piece's start") << "abc" + pair << 3 << QList<qsizetype>({0, 3});
    // The pair is longer than the limit but is still taken whole. The piece exceeds the limit by
    // one unit, and the next starts at 2.
    QTest::newRow("limit 1 takes the pair") << pair + "x" << 1 << QList<qsizetype>({0, 2});
}

void TestHistoryCommands::pieces()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QList<qsizetype>, starts);
    QCOMPARE(HistoryCommandSendMessage::pieceStarts(text, limit), starts);
}

void TestHistoryCommands::forward_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");
    // The forward goes out alone, with no empty message after it.
    QTest::newRow("without text") << QString() << QStringList();
    QTest::newRow("with text") << "see above" << QStringList{"text:see above"};
    // Twelve characters are split into 10 and 2.
    QTest::newRow("with a long text")
        << "abcdefghijkl" << QStringList{"text:abcdefghij", "text:kl"};
}

// The forward first, then the typed text in pieces, with no question.
void TestHistoryCommands::forward()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sent);
    HistoryMessage* one = incoming(rig_.model(), 5, "one");
    HistoryMessage* two = incoming(rig_.model(), 6, "two");
    QVERIFY(one && two);
    HistoryCommandForward command({one, two});
    // The forwarded messages are content enough, so this command may run with no text typed,
    // unlike a send, an edit or a reply.
    QVERIFY(command.canSendWithoutText());
    // The messages come from the friend's conversation and are forwarded to another user.
    QCOMPARE(command.execute(history(kOtherPeer), text, nullptr, nullptr),
             HistoryInputCommand::Done);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(ForwardRequest::kTypeId).size(), 1, ctxtest::kWait);
    QCOMPARE(waitSent(sent.size()), sent);
    QVERIFY(facade_.questions.isEmpty());
    const auto forward = rig_.arrivals(ForwardRequest::kTypeId)[0];
    const auto request = ctxtest::requestOf<ForwardRequest>(forward);
    QCOMPARE(request->messages.size(), 2);
    // Message ids grow in the order the client makes its requests, so a larger id shows that the
    // text was sent after the forward.
    for (const auto& item : rig_.arrivals(MessageRequest::kTypeId))
        QVERIFY(item.msgId > forward.msgId);
}

void TestHistoryCommands::editAndReply_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("text");
    // The result travels through the table as an int and is cast back to int for the comparison.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("sent");
    using C = HistoryInputCommand;
    QTest::newRow("edit") << true << "changed" << int(C::Done) << "text:changed";
    // An edit to an empty text is a real request, so "text:" is expected. A completely empty
    // string in this column means that no request may arrive.
    QTest::newRow("edit, empty text") << true << QString() << int(C::Done) << "text:";
    QTest::newRow("edit, L") << true << "abcdefghij" << int(C::Done) << "text:abcdefghij";
    // The limit is inclusive for edits and replies: ten characters pass and eleven are refused. A
    // plain send already asks at ten.
    QTest::newRow("edit, L + 1") << true << "abcdefghijk" << int(C::TextTooLong) << QString();
    QTest::newRow("reply") << false << "agreed" << int(C::Done) << "media:agreed";
    // Unlike the empty edit, an empty reply sends nothing, although it also returns Done and had
    // media passed along.
    QTest::newRow("reply, empty text") << false << QString() << int(C::Done) << QString();
    QTest::newRow("reply, L") << false << "abcdefghij" << int(C::Done) << "media:abcdefghij";
    QTest::newRow("reply, L + 1") << false << "abcdefghijk" << int(C::TextTooLong) << QString();
}

void TestHistoryCommands::editAndReply()
{
    QFETCH(bool, edit);
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, sent);
    HistoryMessage* target = incoming(rig_.model(), 8, "target");
    QVERIFY(target);
    std::unique_ptr<HistoryInputCommand> command;
    if (edit)
        command = std::make_unique<HistoryCommandEdit>(target);
    else
        command = std::make_unique<HistoryCommandReplyTo>(target);
    QVERIFY(!command->canSendWithoutText());
    // Only the reply gets media for the request, which is why its expected content starts with
    // "media:" and that of the edit with "text:".
    const QSharedPointer<tl::TLInputMedia> media = edit ? nullptr : inputContact();
    QCOMPARE(int(command->execute(history(), text, contactMedia(), media)), result);

    const quint32 method = edit ? EditRequest::kTypeId : ReplyRequest::kTypeId;
    if (sent.isEmpty()) {
        // Nothing to wait for in this case, so the test gives a wrong request time to arrive
        // before it looks.
        QTest::qWait(300);
        QVERIFY(rig_.arrivals(method).isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(method).size(), 1, ctxtest::kWait);
        const auto item = rig_.arrivals(method)[0];
        if (edit) {
            const auto request = ctxtest::requestOf<EditRequest>(item);
            // 8 is the id given to the target above, so the request must name that message.
            QCOMPARE(request->messageId.value, 8);
            QCOMPARE(contentOf(request->content), sent);
        } else {
            const auto request = ctxtest::requestOf<ReplyRequest>(item);
            QCOMPARE(request->replyToMessageId.value, 8);
            QCOMPARE(contentOf(request->content), sent);
        }
    }
    // Neither command may fall back to an ordinary send, not even when the text is too long.
    QVERIFY(rig_.arrivals(MessageRequest::kTypeId).isEmpty());
}

void TestHistoryCommands::readOnlyTargets_data()
{
    QTest::addColumn<int>("kind");
    // The number selects the command the test builds: 0 edits, 1 replies, 2 forwards.
    QTest::newRow("edit") << 0;
    QTest::newRow("reply") << 1;
    QTest::newRow("forward") << 2;
}

void TestHistoryCommands::readOnlyTargets()
{
    QFETCH(int, kind);
    crv::base::RVChannel* channel = rig_.model()->findOrCreateChannel(55);
    // A precondition of the test: if the new channel could be written to, the refusals below would
    // prove nothing.
    QVERIFY(channel->isReadOnly());
    HistoryMessage* message = incoming(rig_.model(), 3, "x");
    QVERIFY(message);
    std::unique_ptr<HistoryInputCommand> command;
    if (kind == 0)
        command = std::make_unique<HistoryCommandEdit>(message);
    if (kind == 1)
        command = std::make_unique<HistoryCommandReplyTo>(message);
    if (kind == 2)
        command = std::make_unique<HistoryCommandForward>(QList<HistoryMessage*>{message});
    // The message itself belongs to the friend's conversation. The read-only history it is
    // executed on is what makes the command impossible.
    QCOMPARE(command->execute(history(channel->peerId()), "text", nullptr, nullptr),
             HistoryInputCommand::NotPossible);
    QTest::qWait(200);
    // The ordinary send is checked too, because a forward also sends its typed text, which must
    // not go out when the forward is refused.
    for (quint32 method : {EditRequest::kTypeId, ReplyRequest::kTypeId, ForwardRequest::kTypeId,
                           MessageRequest::kTypeId})
        QVERIFY(rig_.arrivals(method).isEmpty());
}

void TestHistoryCommands::noHistoryIsNotPossible()
{
    HistoryMessage* message = incoming(rig_.model(), 3, "x");
    HistoryCommandSendMessage send;
    HistoryCommandEdit edit(message);
    HistoryCommandReplyTo reply(message);
    HistoryCommandForward forward({message});
    // A command may be built without a message; the refusal comes only when it is executed.
    HistoryCommandEdit editNothing(nullptr);
    HistoryCommandReplyTo replyNothing(nullptr);
    // All four commands have a usable message or need none, so the missing history is the only
    // reason to refuse.
    for (HistoryInputCommand* command :
         std::initializer_list<HistoryInputCommand*>{&send, &edit, &reply, &forward})
        QCOMPARE(command->execute(nullptr, "text", nullptr, nullptr),
                 HistoryInputCommand::NotPossible);
    // The reverse case: the history is there and the message is missing.
    QCOMPARE(editNothing.execute(history(), "text", nullptr, nullptr),
             HistoryInputCommand::NotPossible);
    QCOMPARE(replyNothing.execute(history(), "text", nullptr, nullptr),
             HistoryInputCommand::NotPossible);
}

void TestHistoryCommands::draftsMakeTheirCommands()
{
    HistoryMessage* one = incoming(rig_.model(), 11, "one");
    HistoryMessage* two = incoming(rig_.model(), 12, "two");
    QVERIFY(one && two);

    const crv::base::DraftMessage plain(QStringLiteral("t"));
    // The temporary command lives until the end of the statement, long enough for the cast to look
    // at it.
    QVERIFY(dynamic_cast<HistoryCommandSendMessage*>(plain.createCommand().get()));

    const crv::base::DraftEdit edit(QStringLiteral("t"), one);
    auto editCommand = edit.createCommand();
    auto* asEdit = dynamic_cast<HistoryCommandEdit*>(editCommand.get());
    QVERIFY(asEdit);
    // The command must refer to the very message the draft was made with, not only be of the right
    // type.
    QCOMPARE(asEdit->message(), one);

    const crv::base::DraftReply reply(QStringLiteral("t"), two);
    auto replyCommand = reply.createCommand();
    auto* asReply = dynamic_cast<HistoryCommandReplyTo*>(replyCommand.get());
    QVERIFY(asReply);
    QCOMPARE(asReply->message(), two);

    // The messages are passed against the order of their ids, 12 before 11, so a command that
    // sorted them would fail below.
    auto forward = std::make_unique<crv::base::DraftForward>(QString(), rig_.friendUser,
                                                             QList<HistoryMessage*>{two, one});
    auto forwardCommand = forward->createCommand();
    // The draft is destroyed before its command is used, so the command has to keep its own list
    // of messages.
    forward.reset();
    auto* asForward = dynamic_cast<HistoryCommandForward*>(forwardCommand.get());
    QVERIFY(asForward);
    QCOMPARE(asForward->messages(), QList<HistoryMessage*>({two, one}));
    // Runs with an empty text, as forwarding allows, and must produce one forward request.
    QCOMPARE(forwardCommand->execute(history(kOtherPeer), QString(), nullptr, nullptr),
             HistoryInputCommand::Done);
    QTRY_COMPARE_WITH_TIMEOUT(rig_.arrivals(ForwardRequest::kTypeId).size(), 1, ctxtest::kWait);
}

void TestHistoryCommands::emptyForwardDraftIsNotPossible()
{
    // An empty list is accepted when the draft and its command are made, and refused only at
    // execution.
    const crv::base::DraftForward draft(QString(), rig_.friendUser, QList<HistoryMessage*>());
    auto command = draft.createCommand();
    QCOMPARE(command->execute(history(kOtherPeer), "text", nullptr, nullptr),
             HistoryInputCommand::NotPossible);
    QTest::qWait(200);
    QVERIFY(rig_.arrivals(ForwardRequest::kTypeId).isEmpty());
    // The typed text is held back as well: with nothing to forward, it must not go out as a
    // message of its own.
    QVERIFY(rig_.arrivals(MessageRequest::kTypeId).isEmpty());
}

QTEST_MAIN(TestHistoryCommands)
#include "tst_historycommands.moc"
