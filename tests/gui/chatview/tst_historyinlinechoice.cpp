// A bot's keyboard and multiple choice in the conversation view, signed in at
// the loopback test server: clicks on their tiles reach the server as the
// button press and the submitted choice.

#include "tests/gui/chatview/composerrig.h"

#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/theme/style.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/ui/requests.h"
#include "tl/schema/updates/userupdates.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

using namespace chatviewtest;
using crv::base::ChoiceItem;
using crv::base::HistoryInlineChoice;
using crv::base::HistoryMessage;

namespace {

constexpr qint32 kMessage = 1;

// Rows of ordinary buttons "A" to "C" with ids 11 to 13 (or from `base`
// on), then a link button.
QSharedPointer<tl::TLMessageMedia> keyboardMedia(qint32 base = 11)
{
    using Buttons = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>>;
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
    const auto ordinary = [](qint32 id, const char* label) {
        return QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
            msgrig::TLint(id), tl::core::TLstring(label), tl::core::TLstring());
    };
    Buttons top;
    top.append(ordinary(base, "A"));
    top.append(ordinary(base + 1, "B"));
    Buttons second;
    second.append(ordinary(base + 2, "C"));
    Buttons third;
    third.append(QSharedPointer<tl::ui::TL_buttonOpenUrl>::create(
        tl::core::TLstring("Page"), tl::core::TLstring("https://example.com/")));
    for (const Buttons& row : {top, second, third})
        rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(row));
    return QSharedPointer<tl::TL_messageMediaKeyboard>::create(
        QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
}

// One row of ordinary buttons per list of labels, ids from 31 on.
QSharedPointer<tl::TLMessageMedia> keyboardRows(const QList<QStringList>& labels)
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButtonsRow>> rows;
    qint32 id = 31;
    for (const QStringList& row : labels) {
        tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLButton>> buttons;
        for (const QString& label : row)
            buttons.append(QSharedPointer<tl::ui::TL_buttonOrdinary>::create(
                msgrig::TLint(id++), tl::core::TLstring(label), tl::core::TLstring()));
        rows.append(QSharedPointer<tl::ui::TL_buttonsRow>::create(buttons));
    }
    return QSharedPointer<tl::TL_messageMediaKeyboard>::create(
        QSharedPointer<tl::ui::TL_keyboardInline>::create(rows));
}

// Items "x", "y" and "z", or those of `ids`.
QSharedPointer<tl::TLMessageMedia> choiceMedia(const QStringList& ids = {"x", "y", "z"})
{
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::ui::TLChoiceItem>> items;
    for (const QString& id : ids)
        items.append(QSharedPointer<tl::ui::TL_choiceItem>::create(
            tl::core::TLstring(id), tl::core::TLstring(QStringLiteral("Item %1").arg(id))));
    return QSharedPointer<tl::TL_messageMediaMultiChoice>::create(
        QSharedPointer<tl::ui::TL_multiChoiceInline>::create(items));
}

QByteArray botMessageBytes(qint32 bot, const QSharedPointer<tl::TLMessageMedia>& media)
{
    using msgrig::TLBool;
    using msgrig::TLint;
    const tl::TL_message message(TLBool(false), TLBool(false), TLBool(false), TLBool(false),
                                 TLint(kMessage), msgrig::senderOf(bot), msgrig::userPeer(selfId),
                                 TLint(kNoon), msgrig::richText(QStringLiteral("Pick one")), media,
                                 TLint(0),
                                 QSharedPointer<tl::reactions::TL_messageReactions>::create());
    return bytesOf(message);
}

// The requests of that kind the server got, decoded.
template <class Request>
QList<QSharedPointer<Request>> arrived(const Rig& rig)
{
    QList<QSharedPointer<Request>> out;
    for (const testserver::ClientItem& item : rig.service.sessions->arrivals(Request::kTypeId)) {
        if (const auto request = composertest::requestOf<Request>(item))
            out.append(request);
    }
    return out;
}

}  // namespace

class TestHistoryInlineChoice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The click targets of media items, as the program installs them.
        crv::base::installHistoryItemServices();
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
    }
    void cleanupTestCase() { composertest::stop(rig_); }
    void init() { QVERIFY(composertest::bringToFront(rig_)); }

    void keyboardButtonClicked_data();
    void keyboardButtonClicked();
    void choiceSubmitted_data();
    void choiceSubmitted();
    void editedWhilePressed_data();
    void editedWhilePressed();
    void pressedTwiceQuickly();
    void releasedElsewhere_data();
    void releasedElsewhere();
    void submittedAgain();
    void pressLetGoOffTheBar();
    void keyboardRowsFit();
    void keyboardNeverWiderThanBubble_data();
    void keyboardNeverWiderThanBubble();
    void labelCommandsStayText();
    void doubleClickSelectsWordUnderPointer_data();
    void doubleClickSelectsWordUnderPointer();

private:
    // A new bot-like user whose one message carries the media, its
    // conversation open; null when it does not show.
    HistoryMessage* openWith(const QSharedPointer<tl::TLMessageMedia>& media)
    {
        const qint32 id = nextUser_++;
        rig_.model()->addUser(msgrig::userRecord(id, kOrganization, QStringLiteral("Bot")), true);
        crv::base::RVPeerData* peer = rig_.model()->findPeer(PeerId::User, id);
        const QByteArray bytes = botMessageBytes(id, media);
        rig_.store->addMessage(bytesOf(*peer->inputPeer()), kMessage, bytes);
        tl::core::TLstream in(bytes.constData(), quint32(bytes.size()));
        History* history = rig_.historyOf(peer);
        history->prependTlMessages({tl::TLMessage::create(in)});
        history->setDialogState(kMessage, 0);
        history->setLoaded();
        if (!rig_.openAndSettle(peer))
            return nullptr;
        auto* message = dynamic_cast<HistoryMessage*>(
            rig_.model()->message(crv::base::MessageKey{peer->peerId(), kMessage}));
        peerId_ = id;
        return message && message->block() && message->media() ? message : nullptr;
    }
    // The content point of a media point of the message.
    QPoint contentPoint(const HistoryMessage* message, const QPoint& inMedia) const
    {
        const QPoint origin(message->bubbleRect().left(), message->textRect().bottom() + 1);
        return QPoint(0,
                      rig_.content()->topPadding() + message->top() + message->componentsHeight()) +
               origin + inMedia;
    }
    // The server got one submission after the `before` ones, of `id` alone.
    void oneSubmission(qsizetype before, const QString& id)
    {
        QTRY_VERIFY_WITH_TIMEOUT(arrived<tl::ui::TLPSubmitChoice>(rig_).size() > before, kWait);
        QCOMPARE(arrived<tl::ui::TLPSubmitChoice>(rig_).size(), before + 1);
        const auto sent = arrived<tl::ui::TLPSubmitChoice>(rig_).last();
        QCOMPARE(sent->itemIds.size(), 1);
        QCOMPARE(
            QString::fromStdString(sent->itemIds.first().cdata(tl::core::TLstring::kTypeId)->value),
            id);
    }
    void click(const QPoint& at)
    {
        QTest::mouseMove(rig_.content(), at);
        QTest::mouseClick(rig_.content(), Qt::LeftButton, {}, at);
    }

    // The bot edits its message on the server's stream: new text and media.
    void pushEdit(const QSharedPointer<tl::TLMessageMedia>& media)
    {
        auto update = QSharedPointer<tl::updates::TL_userUpdateEditMessage>::create();
        update->organizationId_ = msgrig::TLint(kOrganization);
        update->peer = msgrig::userPeer(peerId_);
        update->messageId = msgrig::TLint(kMessage);
        update->newText = msgrig::richText(QStringLiteral("Pick again"));
        update->newMedia = media;
        rig_.updates->appendUser(kOrganization, update);
    }

    Rig rig_;
    qint32 nextUser_ = 700;
    qint32 peerId_ = 0;
};

void TestHistoryInlineChoice::keyboardButtonClicked_data()
{
    QTest::addColumn<int>("tile");
    QTest::addColumn<qint32>("buttonId");
    QTest::newRow("first row") << 1 << 12;
    QTest::newRow("second row") << 2 << 13;
}

// A click on an ordinary button sends its id with the message and its
// sender; a click on the link button before it sends nothing.
void TestHistoryInlineChoice::keyboardButtonClicked()
{
    QFETCH(int, tile);
    QFETCH(qint32, buttonId);
    const qsizetype before = arrived<tl::ui::TLPClickButton>(rig_).size();
    HistoryMessage* message = openWith(keyboardMedia());
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    QCOMPARE(keyboard->type(), crv::base::HistoryMedia::InlineKeyboard);
    QVERIFY(keyboard->tileRect(3).isValid());
    click(contentPoint(message, keyboard->tileRect(3).center()));
    QVERIFY(keyboard->tileRect(tile).isValid());
    click(contentPoint(message, keyboard->tileRect(tile).center()));
    QTRY_COMPARE_WITH_TIMEOUT(arrived<tl::ui::TLPClickButton>(rig_).size(), before + 1, kWait);
    const auto sent = arrived<tl::ui::TLPClickButton>(rig_).last();
    QCOMPARE(sent->buttonId.value, buttonId);
    QCOMPARE(sent->messageId.value, kMessage);
    QCOMPARE(sent->senderId.value, peerId_);
    const auto* peer = sent->peer ? sent->peer->asInputPeerUser() : nullptr;
    QVERIFY(peer);
    QCOMPARE(peer->userId.value, peerId_);
}

void TestHistoryInlineChoice::choiceSubmitted_data()
{
    QTest::addColumn<QList<int>>("tiles");
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("first and third") << QList<int>{0, 2} << QStringList{"x", "z"};
    QTest::newRow("toggled back") << QList<int>{1, 0, 1} << QStringList{"x"};
    QTest::newRow("nothing") << QList<int>{} << QStringList{};
}

// Clicks toggle the items; a click on "Submit" sends those selected, in
// their order.
void TestHistoryInlineChoice::choiceSubmitted()
{
    QFETCH(QList<int>, tiles);
    QFETCH(QStringList, chosen);
    const qsizetype before = arrived<tl::ui::TLPSubmitChoice>(rig_).size();
    HistoryMessage* message = openWith(choiceMedia());
    QVERIFY(message);
    auto* choice = static_cast<HistoryInlineChoice*>(message->media());
    QCOMPARE(choice->type(), crv::base::HistoryMedia::MultiChoice);
    for (int tile : std::as_const(tiles)) {
        QVERIFY(choice->tileRect(tile).isValid());
        click(contentPoint(message, choice->tileRect(tile).center()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(choice->submitRect().isValid(), kWait);
    click(contentPoint(message, choice->submitRect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(arrived<tl::ui::TLPSubmitChoice>(rig_).size(), before + 1, kWait);
    const auto sent = arrived<tl::ui::TLPSubmitChoice>(rig_).last();
    QStringList ids;
    for (const tl::core::TLstring& id : sent->itemIds)
        ids.append(QString::fromStdString(id.cdata(tl::core::TLstring::kTypeId)->value));
    QCOMPARE(ids, chosen);
    QCOMPARE(sent->messageId.value, kMessage);
    QCOMPARE(sent->senderId.value, peerId_);
}

void TestHistoryInlineChoice::editedWhilePressed_data()
{
    QTest::addColumn<bool>("choice");
    QTest::newRow("keyboard") << false;
    QTest::newRow("multiple choice") << true;
}

// The bot replaces its keyboard or choice between the press and the
// release: the release sends nothing for the new one, which then works as
// usual.
void TestHistoryInlineChoice::editedWhilePressed()
{
    QFETCH(bool, choice);
    const qsizetype clicks = arrived<tl::ui::TLPClickButton>(rig_).size();
    const qsizetype submits = arrived<tl::ui::TLPSubmitChoice>(rig_).size();
    HistoryMessage* message = openWith(choice ? choiceMedia() : keyboardMedia());
    QVERIFY(message);
    auto* before = static_cast<HistoryInlineChoice*>(message->media());
    QTRY_VERIFY_WITH_TIMEOUT(!choice || before->submitRect().isValid(), kWait);
    const QPoint at = contentPoint(
        message, choice ? before->submitRect().center() : before->tileRect(0).center());
    QTest::mouseMove(rig_.content(), at);
    QTest::mousePress(rig_.content(), Qt::LeftButton, {}, at);
    pushEdit(choice ? choiceMedia({"p", "q", "r"}) : keyboardMedia(21));
    QTRY_VERIFY_WITH_TIMEOUT(
        message->media() && message->media() != before && message->textRect().isValid(), kWait);
    auto* after = static_cast<HistoryInlineChoice*>(message->media());
    QTRY_VERIFY_WITH_TIMEOUT(!choice || after->submitRect().isValid(), kWait);
    QCOMPARE(
        contentPoint(message, choice ? after->submitRect().center() : after->tileRect(0).center()),
        at);
    QTest::mouseRelease(rig_.content(), Qt::LeftButton, {}, at);
    // A click on the new media after it is the only one the server gets.
    if (choice) {
        click(contentPoint(message, after->tileRect(1).center()));
        click(contentPoint(message, after->submitRect().center()));
        oneSubmission(submits, QStringLiteral("q"));
    } else {
        click(contentPoint(message, after->tileRect(1).center()));
        QTRY_VERIFY_WITH_TIMEOUT(arrived<tl::ui::TLPClickButton>(rig_).size() > clicks, kWait);
        QCOMPARE(arrived<tl::ui::TLPClickButton>(rig_).size(), clicks + 1);
        QCOMPARE(arrived<tl::ui::TLPClickButton>(rig_).last()->buttonId.value, 22);
    }
}

// The second click of a double click presses nothing: the first one's
// answer may have moved another button under the pointer by then.
void TestHistoryInlineChoice::pressedTwiceQuickly()
{
    const qsizetype before = arrived<tl::ui::TLPClickButton>(rig_).size();
    HistoryMessage* message = openWith(keyboardMedia());
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    const QPoint at = contentPoint(message, keyboard->tileRect(1).center());
    QTest::mouseMove(rig_.content(), at);
    QTest::mouseClick(rig_.content(), Qt::LeftButton, {}, at);
    // What the window system sends for the second click of a double click.
    const QPointF global = rig_.content()->mapToGlobal(QPointF(at));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig_.content(), &twice);
    QTest::mouseRelease(rig_.content(), Qt::LeftButton, {}, at);
    // A later single click still presses its button, and comes second.
    click(contentPoint(message, keyboard->tileRect(2).center()));
    QTRY_VERIFY_WITH_TIMEOUT(arrived<tl::ui::TLPClickButton>(rig_).size() >= before + 2, kWait);
    QList<qint32> ids;
    for (const auto& sent : arrived<tl::ui::TLPClickButton>(rig_).mid(before))
        ids.append(sent->buttonId.value);
    QCOMPARE(ids, (QList<qint32>{12, 13}));
}

void TestHistoryInlineChoice::releasedElsewhere_data()
{
    QTest::addColumn<bool>("choice");
    // A tile, or -1: the top of the "Submit" bar, -2: just above it, -3:
    // left of the first tile.
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("released");
    QTest::newRow("keyboard, onto the next button") << false << 0 << 1;
    QTest::newRow("keyboard, off the buttons") << false << 0 << -3;
    QTest::newRow("choice, off Submit") << true << -1 << -2;
    QTest::newRow("choice, item onto another") << true << 1 << 2;
}

// A press that the pointer takes to another button, item or off the bar
// before the release clicks nothing; the next plain click works as usual.
void TestHistoryInlineChoice::releasedElsewhere()
{
    QFETCH(bool, choice);
    QFETCH(int, pressed);
    QFETCH(int, released);
    const qsizetype clicks = arrived<tl::ui::TLPClickButton>(rig_).size();
    const qsizetype submits = arrived<tl::ui::TLPSubmitChoice>(rig_).size();
    HistoryMessage* message = openWith(choice ? choiceMedia() : keyboardMedia());
    QVERIFY(message);
    auto* media = static_cast<HistoryInlineChoice*>(message->media());
    QTRY_VERIFY_WITH_TIMEOUT(!choice || media->submitRect().isValid(), kWait);
    // Moves of at most a few pixels up or down: no drag selection starts.
    const auto pointOf = [&](int target) {
        const QRect bar = media->submitRect();
        const QRect first = media->tileRect(0);
        if (target >= 0)
            return contentPoint(message, media->tileRect(target).center());
        if (target == -1)
            return contentPoint(message, QPoint(bar.center().x(), bar.top() + 6));
        if (target == -2)
            return contentPoint(message, QPoint(bar.center().x(), bar.top() - 6));
        return contentPoint(message, QPoint(first.left() - 3, first.center().y()));
    };
    const QPoint from = pointOf(pressed);
    const QPoint to = pointOf(released);
    QVERIFY(from != to);
    QTest::mouseMove(rig_.content(), from);
    QTest::mousePress(rig_.content(), Qt::LeftButton, {}, from);
    QTest::mouseMove(rig_.content(), to);
    QTest::mouseRelease(rig_.content(), Qt::LeftButton, {}, to);
    for (const ChoiceItem& item : media->items())
        QVERIFY(!item.selected);
    if (choice) {
        click(pointOf(2));
        click(contentPoint(message, media->submitRect().center()));
        oneSubmission(submits, QStringLiteral("z"));
    } else {
        click(pointOf(1));
        QTRY_VERIFY_WITH_TIMEOUT(arrived<tl::ui::TLPClickButton>(rig_).size() > clicks, kWait);
        QCOMPARE(arrived<tl::ui::TLPClickButton>(rig_).size(), clicks + 1);
        QCOMPARE(arrived<tl::ui::TLPClickButton>(rig_).last()->buttonId.value, 12);
    }
}

// A second "Submit" after the choice changed sends the items chosen now,
// not those of the first submission.
void TestHistoryInlineChoice::submittedAgain()
{
    const qsizetype before = arrived<tl::ui::TLPSubmitChoice>(rig_).size();
    HistoryMessage* message = openWith(choiceMedia());
    QVERIFY(message);
    auto* choice = static_cast<HistoryInlineChoice*>(message->media());
    QTRY_VERIFY_WITH_TIMEOUT(choice->submitRect().isValid(), kWait);
    click(contentPoint(message, choice->tileRect(0).center()));
    click(contentPoint(message, choice->submitRect().center()));
    oneSubmission(before, QStringLiteral("x"));
    click(contentPoint(message, choice->tileRect(0).center()));
    click(contentPoint(message, choice->tileRect(1).center()));
    click(contentPoint(message, choice->submitRect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(arrived<tl::ui::TLPSubmitChoice>(rig_).size() > before + 1, kWait);
    QCOMPARE(arrived<tl::ui::TLPSubmitChoice>(rig_).size(), before + 2);
    oneSubmission(before + 1, QStringLiteral("y"));
}

// A press on "Submit" let go away from the bar sends nothing, and the
// bar lights up again under the pointer afterwards instead of keeping its
// pressed look.
void TestHistoryInlineChoice::pressLetGoOffTheBar()
{
    const qsizetype before = arrived<tl::ui::TLPSubmitChoice>(rig_).size();
    HistoryMessage* message = openWith(choiceMedia());
    QVERIFY(message);
    auto* choice = static_cast<HistoryInlineChoice*>(message->media());
    QTRY_VERIFY_WITH_TIMEOUT(choice->submitRect().isValid(), kWait);
    const QRect bar = choice->submitRect();
    // Left of the centred label, clear of the rounded corners.
    const QPoint spot = contentPoint(message, QPoint(bar.left() + 12, bar.bottom() - 8));
    // Onto the message's text: no drag selection starts.
    const QRect text = message->textRect();
    QVERIFY(text.isValid());
    const QPoint away =
        QPoint(0, rig_.content()->topPadding() + message->top() + message->componentsHeight()) +
        QPoint(text.left() + 3, text.center().y());
    const auto barColour = [&] {
        QCoreApplication::processEvents();
        const QImage image = rig_.content()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(spot.x() * ratio), int(spot.y() * ratio))).rgb();
    };
    const QRgb lit = QColor(46, 125, 106).lighter(120).rgb();
    QTest::mouseMove(rig_.content(), spot);
    QTRY_COMPARE_WITH_TIMEOUT(barColour(), lit, kWait);
    QTest::mousePress(rig_.content(), Qt::LeftButton, {}, spot);
    QTRY_COMPARE_WITH_TIMEOUT(barColour(), qRgb(46, 125, 106), kWait);
    QTest::mouseMove(rig_.content(), away);
    QTest::mouseRelease(rig_.content(), Qt::LeftButton, {}, away);
    QVERIFY(rig_.content()->selection().isEmpty());
    QTest::mouseMove(rig_.content(), spot);
    QTRY_COMPARE_WITH_TIMEOUT(barColour(), lit, kWait);
    QCOMPARE(arrived<tl::ui::TLPSubmitChoice>(rig_).size(), before);
}

// Short buttons take a third of the width and longer ones two thirds, gaps
// included: a row of three thirds, or of a third and two thirds, ends where
// a row of one wide button does.
void TestHistoryInlineChoice::keyboardRowsFit()
{
    const QString wide(80, QLatin1Char('W'));
    HistoryMessage* message = openWith(keyboardRows({{"A", "B", "C"}, {wide}}));
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    const QRect whole = keyboard->tileRect(3);
    QVERIFY(whole.isValid());
    const QRect first = keyboard->tileRect(0);
    const QRect third = keyboard->tileRect(2);
    QCOMPARE(third.top(), first.top());
    QCOMPARE(first.left(), whole.left());
    QVERIFY2(third.right() <= whole.right() && third.right() >= whole.right() - 2,
             qPrintable(QStringLiteral("three thirds end at %1, the whole row at %2")
                            .arg(third.right())
                            .arg(whole.right())));
    QVERIFY(keyboard->width() <= message->bubbleRect().width());

    // A label about half the width gets two thirds beside a third.
    const QFontMetricsF metrics(crv::gui::style.fontRegular13->font);
    QString half(QStringLiteral("m"));
    while (metrics.horizontalAdvance(half) < whole.width() / 2.0)
        half.append(QLatin1Char('m'));
    message = openWith(keyboardRows({{"A", half}, {wide}}));
    QVERIFY(message);
    keyboard = static_cast<HistoryInlineChoice*>(message->media());
    const QRect small = keyboard->tileRect(0);
    const QRect large = keyboard->tileRect(1);
    QVERIFY(keyboard->tileRect(2).isValid());
    QCOMPARE(large.top(), small.top());
    QVERIFY(large.width() > small.width());
    QCOMPARE(large.right(), keyboard->tileRect(2).right());
}

// Long labels wrap inside their tile; a row of them, or of many buttons,
// still ends at the bubble's width.
void TestHistoryInlineChoice::keyboardNeverWiderThanBubble_data()
{
    QTest::addColumn<QList<QStringList>>("labels");
    QTest::addColumn<int>("tileRows");
    const QString sentence = QStringLiteral("a label long enough to wrap over lines ").repeated(8);
    const QString huge = QStringLiteral("word ").repeated(4000);
    QTest::newRow("short buttons fit") << QList<QStringList>{{"A", "B", "C"}, {"D"}} << 2;
    QTest::newRow("two long labels") << QList<QStringList>{{sentence, sentence}} << 2;
    QTest::newRow("long labels after short ones")
        << QList<QStringList>{{"A", sentence, "B", sentence}, {"C"}} << 5;
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(i % 60 < 2 ? huge : QStringLiteral("Button %1").arg(i));
    QTest::newRow("300 buttons, some huge") << QList<QStringList>{many} << -1;
}

void TestHistoryInlineChoice::keyboardNeverWiderThanBubble()
{
    QFETCH(QList<QStringList>, labels);
    QFETCH(int, tileRows);
    // One button wider than the bubble gets the whole width there is.
    HistoryMessage* message = openWith(keyboardRows({{QString(200, QLatin1Char('W'))}}));
    QVERIFY(message);
    const int whole = message->media()->width();
    message = openWith(keyboardRows(labels));
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    QVERIFY2(
        keyboard->width() <= whole,
        qPrintable(
            QStringLiteral("keyboard %1 wide, room for %2").arg(keyboard->width()).arg(whole)));
    QVERIFY(message->bubbleRect().right() < rig_.content()->width());
    QSet<int> tops;
    for (int i = 0; i < keyboard->items().size(); ++i) {
        const QRect tile = keyboard->tileRect(i);
        QVERIFY(tile.isValid());
        QVERIFY2(tile.right() < keyboard->width(), qPrintable(QString::number(i)));
        tops.insert(tile.top());
    }
    if (tileRows >= 0)
        QCOMPARE(int(tops.size()), tileRows);
}

// A bot's label is shown as the bot wrote it: the units of a text command in
// it hide nothing (here a link target) and the tile is as wide as for the
// label without them.
void TestHistoryInlineChoice::labelCommandsStayText()
{
    HistoryMessage* message = openWith(keyboardRows({{QString(200, QLatin1Char('W'))}}));
    QVERIFY(message);
    const int whole = static_cast<HistoryInlineChoice*>(message->media())->tileRect(0).width();
    const QFontMetricsF metrics(crv::gui::style.fontRegular13->font);
    // Under 32 units, so that the command's length unit is a control unit.
    QString target(QStringLiteral("W"));
    while (target.size() < 31 && metrics.horizontalAdvance(target) < whole / 2.0)
        target.append(QLatin1Char('W'));
    QVERIFY(metrics.horizontalAdvance(QStringLiteral("A")) < whole / 3.0);
    QVERIFY(metrics.horizontalAdvance(target + QLatin1Char('A')) > whole / 3.0);
    const QChar command(0x10);
    const QString hidden =
        QString(command) + QChar(8) + QChar(char16_t(target.size())) + target + command + "A";
    message = openWith(keyboardRows({{hidden, QStringLiteral("B")}, {target + "A", "B"}}));
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    QCOMPARE(keyboard->tileRect(0).width(), keyboard->tileRect(2).width());
    QCOMPARE(keyboard->items().first().title, hidden);
}

void TestHistoryInlineChoice::doubleClickSelectsWordUnderPointer_data()
{
    QTest::addColumn<bool>("onText");
    QTest::addColumn<QString>("selected");
    QTest::newRow("on the text") << true << QStringLiteral("Pick");
    QTest::newRow("on a button") << false << QString();
}

// A double click on the message's text selects the word there; one on a
// button of its keyboard selects no word of the text.
void TestHistoryInlineChoice::doubleClickSelectsWordUnderPointer()
{
    QFETCH(bool, onText);
    QFETCH(QString, selected);
    HistoryMessage* message = openWith(keyboardMedia());
    QVERIFY(message);
    auto* keyboard = static_cast<HistoryInlineChoice*>(message->media());
    const QRect text = message->textRect();
    QVERIFY(text.isValid());
    const QPoint body(0,
                      rig_.content()->topPadding() + message->top() + message->componentsHeight());
    const QPoint at = onText ? body + QPoint(text.left() + 3, text.center().y())
                             : contentPoint(message, keyboard->tileRect(3).center());
    QTest::mouseMove(rig_.content(), at);
    QTest::mouseClick(rig_.content(), Qt::LeftButton, {}, at);
    const QPointF global = rig_.content()->mapToGlobal(QPointF(at));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rig_.content(), &twice);
    QTest::mouseRelease(rig_.content(), Qt::LeftButton, {}, at);
    QCOMPARE(rig_.content()->selectedText(), selected);
}

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestHistoryInlineChoice>(argc, argv);
}

#include "tst_historyinlinechoice.moc"
