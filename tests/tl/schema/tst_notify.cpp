// Notify peers, notify states, account-wide and per-organisation notification
// settings: exact words and texts, dispatch and the failures of decoding.

#include "tl/schema/root/notify.h"
#include "tl/schema/root/peers.h"

#include <QTest>

#include <functional>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using Accessor = std::function<RVLModel*(RVLModel*)>;

// QTest carries table columns by metatype, and the accessors column of downcasts_data() is a QList
// of this alias. The macro specialises a Qt template, so it has to stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(Accessor)

namespace {

// Erases the concrete result type of a downcast method. Accessors that return different classes
// can then share one QList<Accessor> and be called through the common RVLModel base.
template <class T, class C>
Accessor accessor(C* (T::*get)())
{
    // The model passed in must really be a T, because the cast result is used at once.
    // downcasts_data() keeps to this by pairing accessors of one family with the reader of the
    // same family. The explicit return type converts C* to its base, and a null result stays null.
    return [get](RVLModel* m) -> RVLModel* { return (dynamic_cast<T*>(m)->*get)(); };
}

using State = QSharedPointer<tl::TLNotifySettingState>;
using Peer = QSharedPointer<tl::TLNotifyPeer>;

// Returns the base pointer type, since the settings that hold a state take any of its kinds. The
// two helpers below do the same.
State enabled(bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateEnabled>::create(previews);
}

State disabled(bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateDisabled>::create(previews);
}

// The arguments follow the order of the wire: muteUntil first, then the preview flag.
State muted(int until, bool previews)
{
    return QSharedPointer<tl::TL_notifySettingStateMuted>::create(until, previews);
}

}  // namespace

// Slots ending in _data fill a table, and the slot of the same name runs once for each of its
// rows; the slots without a table build their own input. Wires are lists of 32-bit words, and
// stream cursors count words, not bytes.
class NotifyTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds a way to build the object, a way to read it, its exact words and its two string
    // forms. The words are the constructor id followed by the fields in order, with a nested
    // object written in place, its own id first.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // The reader belongs to the base type, so the first word alone decides which kind of peer
        // is created.
        const Reader peer = reader<tl::TLNotifyPeer>();
        QTest::newRow("notifyPeerChannels") << make<tl::TL_notifyPeerChannels>() << peer
                                            << QList<quint32>{0xd24be0d1} << QString() << QString();
        QTest::newRow("notifyPeerAll") << make<tl::TL_notifyPeerAll>() << peer
                                       << QList<quint32>{0x667b7058} << QString() << QString();
        // The nested peer brings its own id before its number. In the text its line follows the
        // outer label directly, with its own tab. The value string holds only the field, 42 as
        // 0000002a, and neither id.
        QTest::newRow("notifyPeer user 42")
            << make<tl::TL_notifyPeer>(
                   QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerUser>::create(42)))
            << peer << QList<quint32>{0x80a52daf, 0xe18f6db2, 42}
            << QStringLiteral("\t[peer] = \t[userId] = 42") << QStringLiteral("0000002a");
        // A peer without fields still costs one word on the wire but adds nothing to the strings,
        // so the text ends right after the outer label.
        QTest::newRow("notifyPeer bookmarks")
            << make<tl::TL_notifyPeer>(
                   QSharedPointer<tl::TLPeer>(QSharedPointer<tl::TL_peerBookmarks>::create()))
            << peer << QList<quint32>{0x80a52daf, 0x0e56797c} << QStringLiteral("\t[peer] = ")
            << QString();
        QTest::newRow("notifyPeerChats") << make<tl::TL_notifyPeerChats>() << peer
                                         << QList<quint32>{0xfdd9e22e} << QString() << QString();
        QTest::newRow("notifyPeerUsers") << make<tl::TL_notifyPeerUsers>() << peer
                                         << QList<quint32>{0xe0e68bdc} << QString() << QString();
        QTest::newRow("notifyPeerEmails") << make<tl::TL_notifyPeerEmails>() << peer
                                          << QList<quint32>{0x48da9161} << QString() << QString();

        const Reader state = reader<tl::TLNotifySettingState>();
        // The text spells a Bool as a word, while the value string gives eight hex digits:
        // 997275b5 for true and bc799737 for false.
        QTest::newRow("enabled with previews")
            << make<tl::TL_notifySettingStateEnabled>(true) << state
            << QList<quint32>{0x2385c590, kTrue} << QStringLiteral("\t[showPreviews] = true")
            << QStringLiteral("997275b5");
        QTest::newRow("disabled without previews")
            << make<tl::TL_notifySettingStateDisabled>(false) << state
            << QList<quint32>{0x10c915d6, kFalse} << QStringLiteral("\t[showPreviews] = false")
            << QStringLiteral("bc799737");
        // Fields are joined by a line break in the text and by one blank in the value string. The
        // time is decimal in the first and hex in the second: 1700000000 is 0x6553f100.
        QTest::newRow("muted until 1700000000")
            << make<tl::TL_notifySettingStateMuted>(1700000000, true) << state
            << QList<quint32>{0x229f86aa, 1700000000, kTrue}
            << QStringLiteral("\t[muteUntil] = 1700000000\n\t[showPreviews] = true")
            << QStringLiteral("6553f100 997275b5");
        // muteUntil is signed: the word 0xffffffff must come out as -1 in the text, not as
        // 4294967295.
        QTest::newRow("muted until -1")
            << make<tl::TL_notifySettingStateMuted>(-1, false) << state
            << QList<quint32>{0x229f86aa, 0xffffffff, kFalse}
            << QStringLiteral("\t[muteUntil] = -1\n\t[showPreviews] = false")
            << QStringLiteral("ffffffff bc799737");

        const Reader account = reader<tl::TLAccountNotifySettings>();
        QTest::newRow("accountNotifySettingsUsers")
            << make<tl::TL_accountNotifySettingsUsers>(enabled(true)) << account
            << QList<quint32>{0xa3c025cb, 0x2385c590, kTrue}
            << QStringLiteral("\t[state] = \t[showPreviews] = true") << QStringLiteral("997275b5");
        // Both strings equal those of the row above, although this state is disabled and that one
        // enabled. Only the ids in the wire tell the two apart.
        QTest::newRow("accountNotifySettingsEmails")
            << make<tl::TL_accountNotifySettingsEmails>(disabled(true)) << account
            << QList<quint32>{0x76fc5087, 0x10c915d6, kTrue}
            << QStringLiteral("\t[state] = \t[showPreviews] = true") << QStringLiteral("997275b5");
        // A state with two fields shows that nesting adds no indentation: the second line starts
        // with a single tab, as it would at the top level.
        QTest::newRow("accountNotifySettingsAll")
            << make<tl::TL_accountNotifySettingsAll>(muted(5, false)) << account
            << QList<quint32>{0x38271944, 0x229f86aa, 5, kFalse}
            << QStringLiteral("\t[state] = \t[muteUntil] = 5\n\t[showPreviews] = false")
            << QStringLiteral("00000005 bc799737");
        QTest::newRow("accountNotifySettingsChats")
            << make<tl::TL_accountNotifySettingsChats>(disabled(false)) << account
            << QList<quint32>{0x45a11ab0, 0x10c915d6, kFalse}
            << QStringLiteral("\t[state] = \t[showPreviews] = false") << QStringLiteral("bc799737");
        QTest::newRow("accountNotifySettingsChannels")
            << make<tl::TL_accountNotifySettingsChannels>(enabled(false)) << account
            << QList<quint32>{0xb55ad43f, 0x2385c590, kFalse}
            << QStringLiteral("\t[state] = \t[showPreviews] = false") << QStringLiteral("bc799737");

        // The field-less peer gives an empty value string between two blanks.
        QTest::newRow("userNotifySettings 5 all disabled")
            << make<tl::TL_userNotifySettings>(
                   5, Peer(QSharedPointer<tl::TL_notifyPeerAll>::create()), disabled(false))
            << reader<tl::TLUserNotifySettings>()
            << QList<quint32>{0x77f4b23b, 5, 0x667b7058, 0x10c915d6, kFalse}
            << QStringLiteral(
                   "\t[organizationId] = 5\n\t[peer] = \n\t[state] = "
                   "\t[showPreviews] = false")
            << QStringLiteral("00000005  bc799737");
        // The deepest nesting here: the setting holds a notify peer, which holds a chat peer.
        // Hence [peer] appears twice in the text, first for the field of the setting, then for
        // that of the notify peer. The value string flattens all of it to four numbers: 12, 9, the
        // time and the flag.
        QTest::newRow("userNotifySettings chat 9 muted")
            << make<tl::TL_userNotifySettings>(12,
                                               Peer(QSharedPointer<tl::TL_notifyPeer>::create(
                                                   QSharedPointer<tl::TL_peerChat>::create(9))),
                                               muted(1700000000, true))
            << reader<tl::TLUserNotifySettings>()
            << QList<quint32>{0x77f4b23b, 12,         0x80a52daf, 0x050dd725,
                              9,          0x229f86aa, 1700000000, kTrue}
            << QStringLiteral(
                   "\t[organizationId] = 12\n\t[peer] = \t[peer] = \t[chatId] = 9\n"
                   "\t[state] = \t[muteUntil] = 1700000000\n\t[showPreviews] = true")
            << QStringLiteral("0000000c 00000009 6553f100 997275b5");
    }

    void encodings()
    {
        // QFETCH finds a column by its name and type, so these variables must match the
        // addColumn() calls above.
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkGoldenTexts(make, read, wire, text, value);
    }

    // The cursor column is the word position expected after the failure. An unknown constructor id
    // is not consumed, so the cursor stays on it; a wrong Bool word is consumed, so the cursor
    // stands behind it.
    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        const Reader peer = reader<tl::TLNotifyPeer>();
        const Reader state = reader<tl::TLNotifySettingState>();
        const Reader account = reader<tl::TLAccountNotifySettings>();
        const Reader user = reader<tl::TLUserNotifySettings>();
        // The id is a valid one, but of another family. Each base type accepts its own
        // constructors only, and the message names the type that refused.
        QTest::newRow("notify peer to TLNotifySettingState")
            << state << QList<quint32>{0x667b7058}
            << QStringLiteral("TLNotifySettingState::create : [bad type id : 0x667b7058]") << 0;
        QTest::newRow("state to TLNotifyPeer")
            << peer << QList<quint32>{0x2385c590, kTrue}
            << QStringLiteral("TLNotifyPeer::create : [bad type id : 0x2385c590]") << 0;
        // A plain peer is no notify peer: it needs the wrapping id 0x80a52daf in front, as in the
        // encodings table.
        QTest::newRow("peer to TLNotifyPeer")
            << peer << QList<quint32>{0xe18f6db2, 42}
            << QStringLiteral("TLNotifyPeer::create : [bad type id : 0xe18f6db2]") << 0;
        QTest::newRow("state to TLAccountNotifySettings")
            << account << QList<quint32>{0x2385c590, kTrue}
            << QStringLiteral("TLAccountNotifySettings::create : [bad type id : 0x2385c590]") << 0;
        QTest::newRow("account setting to TLUserNotifySettings")
            << user << QList<quint32>{0x38271944, 0x2385c590, kTrue}
            << QStringLiteral("TLUserNotifySettings::create : [bad type id : 0x38271944]") << 0;
        // With no word left, choosing the constructor fails in operator[], since the id is looked
        // at before it is read. A missing plain field fails in readOneUnit instead, as in the row
        // for muted without showPreviews.
        QTest::newRow("TLUserNotifySettings at the end")
            << user << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;

        // Zero is not taken as false. The cursor is 2 because the state id and the rejected word
        // have both been consumed.
        QTest::newRow("showPreviews neither Bool")
            << state << QList<quint32>{0x2385c590, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000000]") << 2;
        QTest::newRow("muted with a bad Bool")
            << state << QList<quint32>{0x229f86aa, 5, 0x12345678}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x12345678]") << 3;
        // Both words present are consumed, and the failed read does not move the cursor past the
        // end.
        QTest::newRow("muted without showPreviews")
            << state << QList<quint32>{0x229f86aa, 5}
            << QStringLiteral("TLstream::readOneUnit : [EOS]") << 2;
        // The outer id is accepted and consumed, then the inner type refuses the next one. The
        // cursor stays at 1, and the words 7, 2 and 1 are never reached.
        QTest::newRow("notifyPeer holding an input peer")
            << peer << QList<quint32>{0x80a52daf, 0x65ddcb5d, 7, 2, 1}
            << QStringLiteral("TLPeer::create : [bad type id : 0x65ddcb5d]") << 1;
        QTest::newRow("account setting holding an account setting")
            << account << QList<quint32>{0xa3c025cb, 0x38271944}
            << QStringLiteral("TLNotifySettingState::create : [bad type id : 0x38271944]") << 1;
        QTest::newRow("state where the peer goes")
            << user << QList<quint32>{0x77f4b23b, 5, 0x2385c590, kTrue}
            << QStringLiteral("TLNotifyPeer::create : [bad type id : 0x2385c590]") << 2;
        // The field-less peer takes just one word, so the state is expected at position 3, where a
        // second peer id stands.
        QTest::newRow("peer where the state goes")
            << user << QList<quint32>{0x77f4b23b, 5, 0x667b7058, 0xfdd9e22e}
            << QStringLiteral("TLNotifySettingState::create : [bad type id : 0xfdd9e22e]") << 3;
        // The missing state begins with a constructor id, so this cut gives the operator[] message
        // and not the end-of-stream one.
        QTest::newRow("user setting cut after the peer")
            << user << QList<quint32>{0x77f4b23b, 5, 0x667b7058}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 3;
    }

    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // The own accessor gives the object; every other one gives null.
    void downcasts_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QList<Accessor>>("accessors");
        QTest::addColumn<int>("own");

        using P = tl::TLNotifyPeer;
        // The order must match peerWires below: the loop uses one index both for the wire and for
        // the accessor expected to succeed.
        const QList<Accessor> peers = {
            accessor(&P::asNotifyPeerChannels), accessor(&P::asNotifyPeerAll),
            accessor(&P::asNotifyPeer),         accessor(&P::asNotifyPeerChats),
            accessor(&P::asNotifyPeerUsers),    accessor(&P::asNotifyPeerEmails)};
        // The third entry carries a whole nested peer, because downcasts() needs every wire to
        // decode completely.
        const QList<QList<quint32>> peerWires = {
            {0xd24be0d1}, {0x667b7058}, {0x80a52daf, 0xe18f6db2, 1},
            {0xfdd9e22e}, {0xe0e68bdc}, {0x48da9161}};
        for (int i = 0; i < peerWires.size(); ++i)
            QTest::addRow("notify peer %d", i) << reader<P>() << peerWires[i] << peers << i;

        using S = tl::TLNotifySettingState;
        const QList<Accessor> states = {accessor(&S::asNotifySettingStateEnabled),
                                        accessor(&S::asNotifySettingStateDisabled),
                                        accessor(&S::asNotifySettingStateMuted)};
        const QList<QList<quint32>> stateWires = {
            {0x2385c590, kTrue}, {0x10c915d6, kTrue}, {0x229f86aa, 1, kTrue}};
        for (int i = 0; i < stateWires.size(); ++i)
            QTest::addRow("state %d", i) << reader<S>() << stateWires[i] << states << i;

        using A = tl::TLAccountNotifySettings;
        const QList<Accessor> accounts = {
            accessor(&A::asAccountNotifySettingsUsers), accessor(&A::asAccountNotifySettingsEmails),
            accessor(&A::asAccountNotifySettingsAll), accessor(&A::asAccountNotifySettingsChats),
            accessor(&A::asAccountNotifySettingsChannels)};
        // Ids suffice here, since the five constructors share one layout and the loop appends the
        // same enabled state to each. For i = 2 the wire is 0x38271944, 0x2385c590, kTrue, and
        // asAccountNotifySettingsAll is the accessor that must answer.
        const QList<quint32> accountIds = {0xa3c025cb, 0x76fc5087, 0x38271944, 0x45a11ab0,
                                           0xb55ad43f};
        for (int i = 0; i < accountIds.size(); ++i)
            QTest::addRow("account setting %d", i)
                << reader<A>() << QList<quint32>{accountIds[i], 0x2385c590, kTrue} << accounts << i;

        // This type has a single accessor in the table, so the row checks the matching case only.
        QTest::newRow("userNotifySettings")
            << reader<tl::TLUserNotifySettings>()
            << QList<quint32>{0x77f4b23b, 5, 0x667b7058, 0x10c915d6, kFalse}
            << QList<Accessor>{accessor(&tl::TLUserNotifySettings::asUserNotifySettings)} << 0;
    }

    void downcasts()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QList<Accessor>, accessors);
        QFETCH(int, own);

        TLstream stream = streamOf(wire);
        // The accessors return raw pointers into this object, so the shared pointer has to live
        // until the loop ends.
        const QSharedPointer<RVLModel> object = qSharedPointerDynamicCast<RVLModel>(read(stream));
        // Leftover words would mean that the row's wire does not fit the constructor it is meant
        // for.
        QCOMPARE(stream.readCursor(), wire.size());
        // Compares addresses: the matching accessor must return the very object that was read, not
        // a copy.
        for (int i = 0; i < accessors.size(); ++i)
            QCOMPARE(accessors[i](object.data()), i == own ? object.data() : nullptr);
    }

    // What the receivers take from a read setting.
    void fieldsThroughDowncasts()
    {
        // Two objects back to back: the first eight words are a user setting, the last three an
        // account setting.
        TLstream stream = streamOf({0x77f4b23b, 12, 0x80a52daf, 0x050dd725, 9, 0x229f86aa,
                                    1700000000, kTrue, 0xb55ad43f, 0x10c915d6, kFalse});
        // Owns the whole tree; the pointers obtained from it below are raw and valid only as long
        // as it lives.
        const auto read = tl::TLUserNotifySettings::create(stream);
        const auto setting = read->asUserNotifySettings();
        QCOMPARE(setting->organizationId.value, 12);
        // Each downcast has to agree with an id in the wire: 0x80a52daf for the notify peer, then
        // 0x050dd725 for the chat inside it.
        QCOMPARE(setting->peer->asNotifyPeer()->peer->asPeerChat()->chatId.value, 9);
        QCOMPARE(setting->state->asNotifySettingStateMuted()->muteUntil.value, 1700000000);
        // Every state has the preview flag, every account setting its state,
        // without a downcast.
        QVERIFY(setting->state->showPreviews.value);

        // Continues where the first read stopped, so it succeeds only if that one consumed exactly
        // its eight words.
        const auto channels = tl::TLAccountNotifySettings::create(stream);
        QCOMPARE(stream.readCursor(), stream.size());
        QVERIFY(channels->asAccountNotifySettingsChannels() != nullptr);
        QVERIFY(channels->state->asNotifySettingStateDisabled() != nullptr);
        QVERIFY(!channels->state->showPreviews.value);
    }

    // A default-constructed object has zero numbers, a false flag and null pointers for nested
    // objects. Such an object is not yet complete enough to be written, as nullStateField() shows
    // for a missing state.
    void defaults()
    {
        QVERIFY(!tl::TL_notifySettingStateEnabled().showPreviews.value);
        QCOMPARE(tl::TL_notifySettingStateMuted().muteUntil.value, 0);
        // Three words of four bytes: the id, muteUntil and showPreviews. The constructor id counts
        // towards the size, which is why the field-less peer below still has 4.
        QCOMPARE(tl::TL_notifySettingStateMuted().byteSize(), 12);
        QVERIFY(tl::TL_notifyPeer().peer.isNull());
        QVERIFY(tl::TL_accountNotifySettingsAll().state.isNull());
        const tl::TL_userNotifySettings setting;
        QCOMPARE(setting.organizationId.value, 0);
        QVERIFY(setting.peer.isNull() && setting.state.isNull());
        QCOMPARE(tl::TL_notifyPeerAll().byteSize(), 4);
    }

    // A setting without its state cannot be written.
    void nullStateField()
    {
        // The peer is set, so writing gets past it and the error can only concern the state.
        const tl::TL_userNotifySettings setting(
            5, Peer(QSharedPointer<tl::TL_notifyPeerAll>::create()), State());
        TLstream stream;
        // QFAIL records the failure and leaves the slot if write() returns normally, so the checks
        // after the block run only when the expected exception came.
        try {
            setting.write(stream);
            QFAIL("written");
        } catch (const RVException& e) {
            // The location names the concrete class and the message names the field, so both
            // strings change if either is renamed.
            QCOMPARE(e.location(), std::string("TL_userNotifySettings::writeFields"));
            QCOMPARE(e.message(), std::string("null field state"));
        }
        // Unlike write(), toString() accepts the null state and prints its label with nothing
        // behind it. The text looks the same for a null field as for a field-less object such as
        // the peer here.
        QCOMPARE(setting.toString(),
                 QStringLiteral("\t[organizationId] = 5\n\t[peer] = \n\t[state] = "));
    }
};

// Runs the slots under a QCoreApplication, without needing a display. The moc include that follows
// is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(NotifyTest)
#include "tst_notify.moc"
