// One-to-one call signalling: objects and requests word by word, printed
// texts, refusals, the request kinds and the peer the conversation requests
// answer.

#include "tl/core/interfaces.h"
#include "tl/schema/calls/participants.h"
#include "tl/schema/calls/ringpolicy.h"
#include "tl/schema/calls/signalling.h"
#include "tl/schema/calls/stats/stats.h"
#include "tl/schema/root/connection.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/senders.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using tl::core::RVLObject;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using namespace schematest;

namespace {

namespace calls = tl::calls;

// The user at the other end: user 3 with access hash 4, 16 bytes.
QSharedPointer<tl::TLInputPeer> peer()
{
    return QSharedPointer<tl::TL_inputPeerUser>::create(3, TLlong(4));
}
const QList<quint32> kPeer = {0x65ddcb5d, 3, 4, 0};
const QString kPeerValue = QStringLiteral("00000003 00000004 00000000");

QSharedPointer<calls::TL_turnConfigs> turns(bool relayOnly, int count)
{
    auto out = QSharedPointer<calls::TL_turnConfigs>::create();
    out->relayOnly = relayOnly;
    for (int i = 0; i < count; ++i)
        out->turns.append(QSharedPointer<calls::TL_turnConfig>::create());
    return out;
}

// Audio only, payload "abc", one turn with three empty strings: 44 bytes.
QSharedPointer<calls::TLOffer> offer()
{
    return QSharedPointer<calls::TL_offer>::create(true, TLstring("abc"), turns(false, 1));
}
const QList<quint32> kOffer = {0x425cdee8, kTrue,      kAbc, 0x22f4fae6, kFalse, kVector,
                               1,          0xbf06ccd0, 0,    0,          0};

QSharedPointer<calls::TLAnswer> answer()
{
    return QSharedPointer<calls::TL_answer>::create(false, TLstring("abc"));
}
const QList<quint32> kAnswer = {0x9678a26e, kFalse, kAbc};

template <class T>
QSharedPointer<calls::TLDropReason> reason()
{
    return QSharedPointer<T>::create();
}

QSharedPointer<calls::TL_call> ongoing(qint32 org, quint64 id)
{
    return QSharedPointer<calls::TL_call>::create(
        org, TLlong(id), QSharedPointer<tl::TL_peerUser>::create(3),
        QSharedPointer<calls::TL_callTypeRegular>::create(), TLstring(), true, false);
}

}  // namespace

class CallsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and byte size; models read back to the same words and texts,
    // requests are never read.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        QTest::newRow("fresh turn, 16 bytes")
            << make<calls::TL_turnConfig>() << reader<calls::TLTurnConfig>()
            << QList<quint32>{0xbf06ccd0, 0, 0, 0};
        QTest::newRow("no turns, 16 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(turns(false, 0)); })
            << reader<calls::TLTurnConfigs>() << QList<quint32>{0x22f4fae6, kFalse, kVector, 0};
        QTest::newRow("two turns, relay only") << Maker([] {
            auto list = QSharedPointer<calls::TL_turnConfigs>::create();
            list->relayOnly = true;
            list->turns.append(QSharedPointer<calls::TL_turnConfig>::create(
                TLstring("abc"), TLstring("abc"), TLstring("abc")));
            list->turns.append(QSharedPointer<calls::TL_turnConfig>::create());
            return QSharedPointer<RVLObject>(list);
        }) << reader<calls::TLTurnConfigs>() << QList<quint32>{0x22f4fae6, kTrue, kVector, 2,
                                                               0xbf06ccd0, kAbc,  kAbc,    kAbc,
                                                               0xbf06ccd0, 0,     0,       0};
        QTest::newRow("offer with one empty turn, 44 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(offer()); }) << reader<calls::TLOffer>()
            << kOffer;
        QTest::newRow("answer") << Maker([] { return QSharedPointer<RVLObject>(answer()); })
                                << reader<calls::TLAnswer>() << kAnswer;
        QTest::newRow("regular call context")
            << make<calls::TL_offerContextRegularCall>() << reader<calls::TLOfferContext>()
            << QList<quint32>{0xdd7c47b9};
        QTest::newRow("scheduled call context")
            << make<calls::TL_offerContextScheduledCall>(TLlong(5), TLstring("abc"),
                                                         TLlong(Q_UINT64_C(0x8000000000000001)))
            << reader<calls::TLOfferContext>()
            << QList<quint32>{0x5ac3c872, 5, 0, kAbc, 1, 0x80000000};
        QTest::newRow("offer response")
            << make<calls::TL_sendOfferResponse>(TLlong(Q_UINT64_C(0x123456789)))
            << reader<calls::TLSendOfferResponse>() << QList<quint32>{0xb3a59d7b, 0x23456789, 1};
        QTest::newRow("drop: call upgraded")
            << make<calls::TL_dropReasonCallUpgraded>(7) << reader<calls::TLDropReason>()
            << QList<quint32>{0x20faa800, 7};
        QTest::newRow("drop: timeout")
            << make<calls::TL_dropReasonTimeout>() << reader<calls::TLDropReason>()
            << QList<quint32>{0xbdef7819};
        QTest::newRow("drop: cancel")
            << make<calls::TL_dropReasonCancel>() << reader<calls::TLDropReason>()
            << QList<quint32>{0xfbdf019f};
        QTest::newRow("drop: busy") << make<calls::TL_dropReasonBusy>()
                                    << reader<calls::TLDropReason>() << QList<quint32>{0x5ce1d4e6};
        QTest::newRow("drop: failure")
            << make<calls::TL_dropReasonFailure>() << reader<calls::TLDropReason>()
            << QList<quint32>{0x6be8a50f};
        QTest::newRow("ongoing call, 40 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(ongoing(1, 2)); })
            << reader<calls::TLCall>()
            << QList<quint32>{0xe841ac2d, 1, 2, 0, 0xe18f6db2, 3, 0x3360f90c, 0, kTrue, kFalse};
        QTest::newRow("no ongoing calls")
            << make<calls::TL_getOngoingCallsResponse>()
            << reader<calls::TLGetOngoingCallsResponse>() << QList<quint32>{0x867fef39, kVector, 0};
        QTest::newRow("upgrade response")
            << make<calls::TL_upgradeCallResponse>(7) << reader<calls::TLUpgradeCallResponse>()
            << QList<quint32>{0xe957cf54, 7};
        QTest::newRow("user participant")
            << make<calls::TL_callParticipantUser>(9) << reader<calls::TLCallParticipant>()
            << QList<quint32>{0xf7b9190c, 9};
        QTest::newRow("anonymous participant") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<calls::TL_callParticipantAnonymousUser>::create(
                    QSharedPointer<tl::TL_anonymousParticipantIdSelf>::create(TLlong(8))));
        }) << reader<calls::TLCallParticipant>()
                                               << QList<quint32>{0x9a982bcd, 0xfd77ea00, 8, 0};
        QTest::newRow("link audio") << make<calls::TL_linkTypeAudio>()
                                    << reader<calls::TLLinkType>() << QList<quint32>{0x5ac80d9a};
        QTest::newRow("link video") << make<calls::TL_linkTypeVideo>()
                                    << reader<calls::TLLinkType>() << QList<quint32>{0xa71d3153};
        QTest::newRow("call type regular")
            << make<calls::TL_callTypeRegular>() << reader<calls::TLCallType>()
            << QList<quint32>{0x3360f90c};
        QTest::newRow("call type scheduled")
            << make<calls::TL_callTypeScheduled>() << reader<calls::TLCallType>()
            << QList<quint32>{0xe43a8c2b};

        // Requests: the fixed parts are 4, 12, 16 and 20 bytes.
        QTest::newRow("getTurnConfig") << make<calls::TLPGetTurnConfig>(peer()) << Reader()
                                       << QList<quint32>{0x32164482} + kPeer;
        QTest::newRow("sendOffer") << Maker([] {
            return QSharedPointer<RVLObject>(QSharedPointer<calls::TLPSendOffer>::create(
                peer(), QSharedPointer<calls::TL_offerContextRegularCall>::create(), offer()));
        }) << Reader() << QList<quint32>{0x7aa085b9} + kPeer + QList<quint32>{0xdd7c47b9} + kOffer;
        QTest::newRow("sendAnswer") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<calls::TLPSendAnswer>::create(peer(), TLlong(5), answer()));
        }) << Reader() << QList<quint32>{0xff6fc9b0} + kPeer + QList<quint32>{5, 0} + kAnswer;
        QTest::newRow("updateConnectionState, connected")
            << make<calls::TLPUpdateConnectionState>(peer(), TLlong(5), TLBool(true)) << Reader()
            << QList<quint32>{0xa8c908d2} + kPeer + QList<quint32>{5, 0, kTrue};
        QTest::newRow("disableVideo true")
            << make<calls::TLPDisableVideo>(peer(), TLlong(5), TLBool(true)) << Reader()
            << QList<quint32>{0x4f89687e} + kPeer + QList<quint32>{5, 0, kTrue};
        QTest::newRow("disableVideo false")
            << make<calls::TLPDisableVideo>(peer(), TLlong(5), TLBool(false)) << Reader()
            << QList<quint32>{0x4f89687e} + kPeer + QList<quint32>{5, 0, kFalse};
        QTest::newRow("disableScreenSharing true")
            << make<calls::TLPDisableScreenSharing>(peer(), TLlong(5), TLBool(true)) << Reader()
            << QList<quint32>{0x774ad1c6} + kPeer + QList<quint32>{5, 0, kTrue};
        QTest::newRow("disableScreenSharing false")
            << make<calls::TLPDisableScreenSharing>(peer(), TLlong(5), TLBool(false)) << Reader()
            << QList<quint32>{0x774ad1c6} + kPeer + QList<quint32>{5, 0, kFalse};
        QTest::newRow("sendDrop busy")
            << make<calls::TLPSendDrop>(peer(), TLlong(5), reason<calls::TL_dropReasonBusy>())
            << Reader() << QList<quint32>{0x19c64f2e} + kPeer + QList<quint32>{5, 0, 0x5ce1d4e6};
        QTest::newRow("sendDrop cancel")
            << make<calls::TLPSendDrop>(peer(), TLlong(5), reason<calls::TL_dropReasonCancel>())
            << Reader() << QList<quint32>{0x19c64f2e} + kPeer + QList<quint32>{5, 0, 0xfbdf019f};
        QTest::newRow("sendCandidate")
            << make<calls::TLPSendCandidate>(peer(), TLlong(5), TLstring("abc")) << Reader()
            << QList<quint32>{0x5fb6fb18} + kPeer + QList<quint32>{5, 0, kAbc};
        QTest::newRow("ping call 5") << make<calls::TLPPing>(peer(), TLlong(5)) << Reader()
                                     << QList<quint32>{0x3a53e202} + kPeer + QList<quint32>{5, 0};
        QTest::newRow("requestCallRenegotiation") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<calls::TLPRequestCallRenegotiation>::create(peer(), TLlong(5),
                                                                           offer(), TLlong(6)));
        }) << Reader()
                                                  << QList<quint32>{0xa53f0b73} + kPeer +
                                                         QList<quint32>{5, 0} + kOffer +
                                                         QList<quint32>{6, 0};
        QTest::newRow("acceptCallRenegotiation") << Maker([] {
            return QSharedPointer<RVLObject>(
                QSharedPointer<calls::TLPAcceptCallRenegotiation>::create(peer(), TLlong(5),
                                                                          answer(), TLlong(7)));
        }) << Reader()
                                                 << QList<quint32>{0xd43fdb4e} + kPeer +
                                                        QList<quint32>{5, 0} + kAnswer +
                                                        QList<quint32>{7, 0};
        QTest::newRow("declineCallRenegotiation")
            << make<calls::TLPDeclineCallRenegotiation>(peer(), TLlong(5), TLlong(7)) << Reader()
            << QList<quint32>{0x7c982602} + kPeer + QList<quint32>{5, 0, 7, 0};
        QTest::newRow("getOngoingCalls, one word")
            << make<calls::TLPGetOngoingCalls>() << Reader() << QList<quint32>{0x2a9f225e};
        QTest::newRow("upgradeCall, no known users")
            << make<calls::TLPUpgradeCall>(
                   peer(), TLlong(5),
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>())
            << Reader() << QList<quint32>{0x26d1a011} + kPeer + QList<quint32>{5, 0, kVector, 0};
        QTest::newRow("upgradeCall, self and user 8")
            << Maker([] {
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>> users;
                   users.append(QSharedPointer<tl::TL_inputUserSelf>::create());
                   users.append(QSharedPointer<tl::TL_inputUser>::create(8, TLlong(9)));
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<calls::TLPUpgradeCall>::create(peer(), TLlong(5), users));
               })
            << Reader()
            << QList<quint32>{0x26d1a011} + kPeer +
                   QList<quint32>{5, 0, kVector, 2, 0x0d248c94, 0x78e80271, 8, 9, 0};
        QTest::newRow("rating 4, no statistics")
            << make<calls::stats::TLPSetStatsAndRating>(peer(), TLlong(5), 4.0, TLstring())
            << Reader()
            << QList<quint32>{0x3df5bfff} + kPeer + QList<quint32>{5, 0, 0, 0x40100000, 0};
        QTest::newRow("rating 2.5, abc")
            << make<calls::stats::TLPSetStatsAndRating>(peer(), TLlong(5), double(2.5f),
                                                        TLstring("abc"))
            << Reader()
            << QList<quint32>{0x3df5bfff} + kPeer + QList<quint32>{5, 0, 0, 0x40040000, kAbc};
    }

    void encodings()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        checkGolden(make, read, wire);
    }

    void texts_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");

        // Three lines, no trailing line break, no blank at either end; the
        // credential is secret.
        QTest::newRow("fresh turn")
            << make<calls::TL_turnConfig>()
            << QStringLiteral("\t[url] = \"\"\n\t[username] = \"\"\n\t[credential] = <redacted>")
            << QStringLiteral("00000000 00000000 <redacted>");
        QTest::newRow("drop: busy") << make<calls::TL_dropReasonBusy>() << QString() << QString();
        QTest::newRow("no turns") << Maker([] {
            return QSharedPointer<RVLObject>(turns(false, 0));
        }) << QStringLiteral("\t[relayOnly] = false\n\t[turns] = ") + kEmptyVector
                                  << QStringLiteral("bc799737 1cb5c415 00000000");
        QTest::newRow("answer") << Maker([] { return QSharedPointer<RVLObject>(answer()); })
                                << QStringLiteral("\t[audioOnly] = false\n\t[payload] = \"abc\"")
                                << QStringLiteral("bc799737 63626103");
        QTest::newRow("ongoing call, -1 and -1")
            << Maker([] { return QSharedPointer<RVLObject>(ongoing(-1, ~quint64(0))); })
            << QStringLiteral(
                   "\t[organizationId] = -1\n\t[id] = 18446744073709551615\n"
                   "\t[peer] = \t[userId] = 3\n\t[type] = \n\t[title] = \"\"\n"
                   "\t[isOutgoing] = true\n\t[isStarted] = false")
            << QStringLiteral("ffffffff ffffffff ffffffff 00000003  00000000 997275b5 bc799737");
        QTest::newRow("offer response, top bit set")
            << make<calls::TL_sendOfferResponse>(TLlong(Q_UINT64_C(0x8000000000000000)))
            << QStringLiteral("\t[callId] = 9223372036854775808")
            << QStringLiteral("00000000 80000000");
        QTest::newRow("getOngoingCalls")
            << make<calls::TLPGetOngoingCalls>() << QStringLiteral("2a9f225e")
            << QStringLiteral("2a9f225e");
        QTest::newRow("getTurnConfig")
            << make<calls::TLPGetTurnConfig>(peer()) << QStringLiteral("32164482 ") + kPeerValue
            << QStringLiteral("32164482 ") + kPeerValue;
        QTest::newRow("ping call 5")
            << make<calls::TLPPing>(peer(), TLlong(5))
            << QStringLiteral("3a53e202 ") + kPeerValue + QStringLiteral(" 00000005 00000000")
            << QStringLiteral("3a53e202 ") + kPeerValue + QStringLiteral(" 00000005 00000000");
        QTest::newRow("rating 4")
            << make<calls::stats::TLPSetStatsAndRating>(peer(), TLlong(5), 4.0, TLstring())
            << QStringLiteral("3df5bfff ") + kPeerValue +
                   QStringLiteral(" 00000005 00000000 00000000 40100000 00000000")
            << QStringLiteral("3df5bfff ") + kPeerValue +
                   QStringLiteral(" 00000005 00000000 00000000 40100000 00000000");
        QTest::newRow("upgradeCall, no users")
            << make<calls::TLPUpgradeCall>(
                   peer(), TLlong(5),
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLInputUser>>())
            << QStringLiteral("26d1a011 ") + kPeerValue +
                   QStringLiteral(" 00000005 00000000 1cb5c415 00000000")
            << QStringLiteral("26d1a011 ") + kPeerValue +
                   QStringLiteral(" 00000005 00000000 1cb5c415 00000000");
        // The scheduled call's token is secret.
        QTest::newRow("scheduled call context")
            << make<calls::TL_offerContextScheduledCall>(TLlong(5), TLstring("tok-93c1"), TLlong(6))
            << QStringLiteral("\t[callId] = 5\n\t[token] = <redacted>\n\t[randomId] = 6")
            << QStringLiteral("00000005 00000000 <redacted> 00000006 00000000");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("answer id to TLOffer")
            << reader<calls::TLOffer>() << kAnswer
            << QStringLiteral("TLOffer::create : [bad type id : 0x9678a26e]") << 0;
        QTest::newRow("ring policy to TLDropReason")
            << reader<calls::TLDropReason>() << QList<quint32>{0x8f835286}
            << QStringLiteral("TLDropReason::create : [bad type id : 0x8f835286]") << 0;
        QTest::newRow("empty stream")
            << reader<calls::TLDropReason>() << QList<quint32>{}
            << QStringLiteral("TLstream::operator[] : [invalid position]") << 0;
        QList<quint32> nestedTurns = kOffer;
        nestedTurns[3] = 0xbf06ccd0;
        QTest::newRow("offer holding a turn for its turn configs")
            << reader<calls::TLOffer>() << nestedTurns
            << QStringLiteral("TLTurnConfigs::create : [bad type id : 0xbf06ccd0]") << 3;
        QTest::newRow("turn configs with a bad Bool")
            << reader<calls::TLTurnConfigs>() << QList<quint32>{0x22f4fae6, 1, kVector, 0}
            << QStringLiteral("TLBool::fromStream : [bad type id : 0x00000001]") << 2;
        QTest::newRow("turn configs in a map")
            << reader<calls::TLTurnConfigs>() << QList<quint32>{0x22f4fae6, kTrue, 0x2dc6d526, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x1cb5c415, bad "
                   "id: 0x2dc6d526)]")
            << 3;
        QTest::newRow("turn count -1, before any item")
            << reader<calls::TLTurnConfigs>()
            << QList<quint32>{0x22f4fae6, kTrue, kVector, 0xffffffff, 0xbf06ccd0, 0, 0, 0}
            << QStringLiteral("TLptrVector::fromStream : [items count < 0]") << 4;
        QTest::newRow("turn cut short")
            << reader<calls::TLTurnConfig>() << QList<quint32>{0xbf06ccd0, 0, 0}
            << QStringLiteral("TLstream::operator>>(string) : [EOS]") << -1;
        QTest::newRow("anonymous participant with a bare user id")
            << reader<calls::TLCallParticipant>() << QList<quint32>{0x9a982bcd, 9}
            << QStringLiteral("TLAnonymousParticipantId::create : [bad type id : 0x00000009]") << 1;
        QTest::newRow("call with a conference peer")
            << reader<calls::TLCall>()
            << QList<quint32>{0xe841ac2d, 1, 2, 0, 0xc87323b9, 3, 0x3360f90c, 0, kTrue, kFalse}
            << QStringLiteral("TLPeer::create : [bad type id : 0xc87323b9]") << 4;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);

        if (cursor >= 0) {
            checkRefusal(read, wire, what, cursor);
            return;
        }
        TLstream stream = streamOf(wire);
        const QString thrown = exceptionText([&] { read(stream); });
        QVERIFY2(thrown.endsWith(QStringLiteral("[EOS]")), qPrintable(thrown));
    }

    // Every drop reason builds its own class, a new object on every read,
    // and only its own accessor answers.
    void dropReasons_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("which");
        QTest::newRow("call upgraded") << 0x20faa800u << 0;
        QTest::newRow("timeout") << 0xbdef7819u << 1;
        QTest::newRow("cancel") << 0xfbdf019fu << 2;
        QTest::newRow("busy") << 0x5ce1d4e6u << 3;
        QTest::newRow("failure") << 0x6be8a50fu << 4;
    }

    void dropReasons()
    {
        QFETCH(quint32, id);
        QFETCH(int, which);

        const QList<quint32> one = which == 0 ? QList<quint32>{id, 7} : QList<quint32>{id};
        TLstream stream = streamOf(one + one);
        const auto first = calls::TLDropReason::create(stream);
        QCOMPARE(stream.readCursor(), one.size());
        const auto second = calls::TLDropReason::create(stream);
        QVERIFY(first.data() != second.data());
        QCOMPARE(first->typeId(), id);
        QCOMPARE(first->byteSize(), one.size() * 4);
        const QList<bool> answered = {
            first->asDropReasonCallUpgraded() != nullptr, first->asDropReasonTimeout() != nullptr,
            first->asDropReasonCancel() != nullptr, first->asDropReasonBusy() != nullptr,
            first->asDropReasonFailure() != nullptr};
        for (int i = 0; i < answered.size(); ++i)
            QCOMPARE(answered[i], i == which);
        if (which == 0)
            QCOMPARE(first->asDropReasonCallUpgraded()->chatId, 7);
        else
            QVERIFY(first->toString().isEmpty() && first->valueString().isEmpty());
    }

    // Fields reached through the abstract types; participants by kind.
    void sharedFields()
    {
        TLstream stream = streamOf({0x22f4fae6, kTrue, kVector, 1, 0xbf06ccd0, kAbc, kAbc, kAbc});
        const QSharedPointer<calls::TLTurnConfigs> list = calls::TLTurnConfigs::create(stream);
        QVERIFY(list->relayOnly.value);
        QCOMPARE(list->turns.size(), 1);
        const QSharedPointer<calls::TLTurnConfig> turn = list->turns.first();
        QCOMPARE(turn->url.cdata(TLstring::kTypeId)->value, std::string("abc"));
        QCOMPARE(turn->credential.cdata(TLstring::kTypeId)->value, std::string("abc"));

        TLstream user = streamOf({0xf7b9190c, 9, kSentinel});
        const auto who = calls::TLCallParticipant::create(user);
        QCOMPARE(user.readCursor(), 2);
        QCOMPARE(who->asCallParticipantUser()->userId, 9);
        QVERIFY(!who->asCallParticipantAnonymousUser());

        TLstream anonymous = streamOf({0x9a982bcd, 0xe35a700f, 8, 0, kSentinel});
        const auto other = calls::TLCallParticipant::create(anonymous);
        QCOMPARE(anonymous.readCursor(), 4);
        QVERIFY(other->asCallParticipantAnonymousUser()->participantId->asAnonymousParticipantId());
    }

    // Request kinds: which are organisation and conversation requests, and
    // the peer that the thirteen conversation requests give back.
    void requestKinds()
    {
        const QSharedPointer<tl::TLInputPeer> p = peer();
        const QList<QSharedPointer<tl::TLConversationRequest>> conversation = {
            QSharedPointer<calls::TLPGetTurnConfig>::create(p),
            QSharedPointer<calls::TLPSendOffer>::create(
                p, QSharedPointer<calls::TL_offerContextRegularCall>::create(), offer()),
            QSharedPointer<calls::TLPSendAnswer>::create(p, TLlong(5), answer()),
            QSharedPointer<calls::TLPUpdateConnectionState>::create(p, TLlong(5), TLBool(true)),
            QSharedPointer<calls::TLPDisableVideo>::create(p, TLlong(5), TLBool(true)),
            QSharedPointer<calls::TLPDisableScreenSharing>::create(p, TLlong(5), TLBool(true)),
            QSharedPointer<calls::TLPSendDrop>::create(p, TLlong(5),
                                                       reason<calls::TL_dropReasonBusy>()),
            QSharedPointer<calls::TLPSendCandidate>::create(p, TLlong(5), TLstring()),
            QSharedPointer<calls::TLPPing>::create(p, TLlong(5)),
            QSharedPointer<calls::TLPRequestCallRenegotiation>::create(p, TLlong(5), offer(),
                                                                       TLlong(6)),
            QSharedPointer<calls::TLPAcceptCallRenegotiation>::create(p, TLlong(5), answer(),
                                                                      TLlong(6)),
            QSharedPointer<calls::TLPDeclineCallRenegotiation>::create(p, TLlong(5), TLlong(6)),
            QSharedPointer<calls::stats::TLPSetStatsAndRating>::create(p, TLlong(5), 4.0,
                                                                       TLstring()),
        };
        for (const auto& request : conversation) {
            QCOMPARE(request->conversationPeer().data(), p.data());
            QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(request.data()));
        }
        QVERIFY(dynamic_cast<tl::TLAnyAuthOrganizationRequest*>(conversation.first().data()));
        QVERIFY(!dynamic_cast<tl::TLAnyAuthOrganizationRequest*>(conversation[1].data()));

        static_assert(std::is_base_of_v<tl::TLOrganizationRequest, calls::TLPUpgradeCall>);
        static_assert(!std::is_base_of_v<tl::TLConversationRequest, calls::TLPUpgradeCall>);
        static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, calls::TLPGetOngoingCalls>);
        static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, calls::TLPGetOngoingCalls>);
        static_assert(std::is_same_v<calls::TLPGetTurnConfig::Answer, calls::TLTurnConfigs>);
        static_assert(std::is_same_v<calls::TLPSendOffer::Answer, calls::TLSendOfferResponse>);
        static_assert(std::is_same_v<calls::TLPUpgradeCall::Answer, calls::TLUpgradeCallResponse>);
        static_assert(std::is_same_v<calls::stats::TLPSetStatsAndRating::Answer, tl::RVLVoid>);

        // A request is never read.
        for (const auto& request : conversation) {
            TLstream stream = streamOf({request->typeId()});
            QCOMPARE(exceptionText([&] { request->fromStream(stream); }),
                     QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        }
        calls::TLPGetOngoingCalls ongoingCalls;
        TLstream stream = streamOf({0x2a9f225e});
        QCOMPARE(exceptionText([&] { ongoingCalls.fromStream(stream); }),
                 QStringLiteral("RVLRequest::fromStream : [not implemented]"));
    }

    // The envelope in which the organisation requests travel: the
    // organisation's id and token, then the request whole. The reply to
    // the TURN request reads back the servers and the relay flag.
    void organisationEnvelope()
    {
        const auto request = QSharedPointer<calls::TLPGetTurnConfig>::create(peer());
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(request.data()));
        tl::TL_invokeInOrganization envelope(7, TLstring("abc"), request);
        TLstream stream;
        envelope.write(stream);
        QCOMPARE(words(stream), (QList<quint32>{0x99ed7f32, 7, kAbc, 0x32164482} + kPeer));
        QCOMPARE(envelope.byteSize(), stream.byteSize());

        TLstream reply;
        QSharedPointer<calls::TL_turnConfigs>::create(
            true,
            tl::core::TLTypeBoxed<tl::core::TLptrVector<calls::TLTurnConfig>>{
                QSharedPointer<calls::TL_turnConfig>::create(TLstring("turn:a"), TLstring("u1"),
                                                             TLstring("c1")),
                QSharedPointer<calls::TL_turnConfig>::create(TLstring("turn:b"), TLstring("u2"),
                                                             TLstring("c2"))})
            ->write(reply);
        const QSharedPointer<calls::TLPGetTurnConfig::Answer> answer =
            calls::TLPGetTurnConfig::Answer::create(reply);
        QCOMPARE(reply.readCursor(), reply.size());
        QVERIFY(answer->relayOnly.value);
        QCOMPARE(answer->turns.size(), 2);
        const auto text = [](const TLstring& s) {
            return QString::fromStdString(s.cdata(TLstring::kTypeId)->value);
        };
        QCOMPARE(text(answer->turns[1]->url), QStringLiteral("turn:b"));
        QCOMPARE(text(answer->turns[1]->username), QStringLiteral("u2"));
        QCOMPARE(text(answer->turns[1]->credential), QStringLiteral("c2"));
        QCOMPARE(text(answer->turns[0]->url), QStringLiteral("turn:a"));
    }
};

QTEST_GUILESS_MAIN(CallsTest)
#include "tst_calls.moc"
