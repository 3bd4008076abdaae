// Organisation categories and their map, organisations, bots, inline
// keyboards and choices: exact words and texts, requests, refusals and the
// fields that print redacted.

#include "tl/schema/bot/bot.h"
#include "tl/schema/bot/search.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/root/conversationrequest.h"
#include "tl/schema/root/email.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/photos.h"
#include "tl/schema/ui/inline.h"
#include "tl/schema/ui/requests.h"

#include <QTest>

#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;
using tl::core::RVLObject;

namespace {

namespace cat = tl::categories;
namespace org = tl::organization;

using SubcategoryMap =
    tl::core::TLTypeBoxed<tl::core::TLptrMap<TLlong, cat::TLOrganizationSubcategories>>;

QSharedPointer<org::TL_organization> organization()
{
    return QSharedPointer<org::TL_organization>::create(
        5, QSharedPointer<tl::TL_email>::create(TLstring(), false), TLstring(), TLstring(),
        TLstring(), QSharedPointer<tl::TL_photoEmpty>::create(),
        QSharedPointer<org::TL_registrationStateRegistered>::create(),
        QSharedPointer<cat::TL_organizationCategory>::create(),
        QSharedPointer<cat::TL_organizationSubcategoryEmpty>::create(), true);
}

// The words of organization(): 68 bytes.
const QList<quint32> kOrganizationWords = {0xeab99e04, 5, 0x644d3d9f, 0,          0xbc799737, 0,
                                           0,          0, 0x2890f9a0, 0x07088f16, 0xc426cb77, 0,
                                           0,          0, 0,          0x9a8cf977, 0x997275b5};

QSharedPointer<cat::TL_organizationSubcategories> subcategories(int id)
{
    auto values = QSharedPointer<cat::TL_organizationSubcategories>::create();
    values->values.append(QSharedPointer<cat::TL_organizationSubcategory>::create(
        TLlong(quint64(id)), 0, TLstring()));
    return values;
}

QSharedPointer<tl::ui::TL_keyboardInline> keyboard()
{
    auto row = QSharedPointer<tl::ui::TL_buttonsRow>::create();
    row->buttons.append(
        QSharedPointer<tl::ui::TL_buttonOrdinary>::create(7, TLstring("ok"), TLstring()));
    auto board = QSharedPointer<tl::ui::TL_keyboardInline>::create();
    board->buttonsRows.append(row);
    return board;
}

}  // namespace

class OrganizationsTest : public QObject {
    Q_OBJECT

private slots:
    // Words and byte size of objects and requests; the model ones read back
    // to the same words.
    void encodings_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");

        QTest::newRow("fresh category")
            << make<cat::TL_organizationCategory>() << reader<cat::TLOrganizationCategory>()
            << QList<quint32>{0xc426cb77, 0, 0, 0, 0};
        QTest::newRow("category with a six-letter name")
            << make<cat::TL_organizationCategory>(TLlong(1), 0, TLstring("abcdef"))
            << reader<cat::TLOrganizationCategory>()
            << QList<quint32>{0xc426cb77, 1, 0, 0, 0x63626106, 0x00666564};
        QTest::newRow("fresh subcategory")
            << make<cat::TL_organizationSubcategory>() << reader<cat::TLOrganizationSubcategory>()
            << QList<quint32>{0x8be5ab45, 0, 0, 0, 0};
        QTest::newRow("subcategoryEmpty")
            << make<cat::TL_organizationSubcategoryEmpty>()
            << reader<cat::TLOrganizationSubcategory>() << QList<quint32>{0x9a8cf977};
        QTest::newRow("fresh subcategories") << make<cat::TL_organizationSubcategories>()
                                             << reader<cat::TLOrganizationSubcategories>()
                                             << QList<quint32>{0x90b18304, 0x1cb5c415, 0};
        QTest::newRow("fresh categories response")
            << make<cat::TL_getOrganizationCategoriesResponse>()
            << reader<cat::TLGetOrganizationCategoriesResponse>()
            << QList<quint32>{0x8e9b5a23, 0x1cb5c415, 0, 0x2dc6d526, 0};
        QTest::newRow("categories 1 and 2, subcategory under 1")
            << Maker([] {
                   auto answer =
                       QSharedPointer<cat::TL_getOrganizationCategoriesResponse>::create();
                   answer->categories.append(QSharedPointer<cat::TL_organizationCategory>::create(
                       TLlong(1), 0, TLstring()));
                   answer->categories.append(QSharedPointer<cat::TL_organizationCategory>::create(
                       TLlong(2), 0, TLstring()));
                   answer->subcategories.insert(TLlong(1), subcategories(9));
                   return QSharedPointer<RVLObject>(answer);
               })
            << reader<cat::TLGetOrganizationCategoriesResponse>()
            << QList<quint32>{0x8e9b5a23, 0x1cb5c415, 2, 0xc426cb77, 1,          0, 0,
                              0,          0xc426cb77, 2, 0,          0,          0, 0x2dc6d526,
                              1,          1,          0, 0x90b18304, 0x1cb5c415, 1, 0x8be5ab45,
                              9,          0,          0, 0};

        QTest::newRow("registrationStateRegistered")
            << make<org::TL_registrationStateRegistered>() << reader<org::TLRegistrationState>()
            << QList<quint32>{0x07088f16};
        QTest::newRow("inputOrganizationSubcategory 7 9")
            << make<org::TL_inputOrganizationSubcategory>(TLlong(7), TLlong(9))
            << reader<org::TLInputOrganizationSubcategory>()
            << QList<quint32>{0xf5b1e067, 7, 0, 9, 0};
        QTest::newRow("inputOrganizationCategory")
            << make<org::TL_inputOrganizationCategory>()
            << reader<org::TLInputOrganizationCategory>() << QList<quint32>{0x695d078d, 0, 0};
        QTest::newRow("inputWelcomeBot")
            << make<org::TL_inputWelcomeBot>(3) << reader<org::TLInputWelcomeBot>()
            << QList<quint32>{0x623aa834, 3};
        QTest::newRow("welcomeBot") << make<org::TL_welcomeBot>(3) << reader<org::TLWelcomeBot>()
                                    << QList<quint32>{0x0e49e4a9, 3};
        QTest::newRow("subscriptionStats")
            << make<org::TL_subscriptionStats>() << reader<org::TLSubscriptionStats>()
            << QList<quint32>{0x3ba05a06, 0, 0, 0};
        QTest::newRow("organizationApiInfo empty")
            << make<org::TL_organizationApiInfo>() << reader<org::TLOrganizationApiInfo>()
            << QList<quint32>{0x702ef907, 0, 0};
        QTest::newRow("organization 68 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(organization()); })
            << reader<org::TLOrganization>() << kOrganizationWords;
        // 44 bytes plus the organisation.
        QTest::newRow("organizationFull, empty welcome bot")
            << Maker([] {
                   return QSharedPointer<RVLObject>(
                       QSharedPointer<org::TL_organizationFull>::create(
                           5, organization(),
                           QSharedPointer<org::TL_registrationTypeOpen>::create(), false,
                           QSharedPointer<org::TL_welcomeBotEmpty>::create(),
                           QSharedPointer<org::TL_subscriptionStats>::create(), TLlong(2)));
               })
            << reader<org::TLOrganizationFull>()
            << QList<quint32>{0x14fedfe5, 5} + kOrganizationWords +
                   QList<quint32>{0xfaec0224, 0xbc799737, 0x60a5a21e, 0x3ba05a06, 0, 0, 0, 2, 0};
        QTest::newRow("empty search answer")
            << make<org::TL_searchOrganizationsResponse>(
                   tl::core::TLTypeBoxed<tl::core::TLptrVector<org::TLOrganization>>(), false)
            << reader<org::TLSearchOrganizationsResponse>()
            << QList<quint32>{0x637e27c4, 0x1cb5c415, 0, 0xbc799737};

        QTest::newRow("fresh command")
            << make<tl::bot::TL_command>() << reader<tl::bot::TLCommand>()
            << QList<quint32>{0x7464bce3, 0, 0};
        QTest::newRow("fresh botInfo")
            << make<tl::bot::TL_botInfo>() << reader<tl::bot::TLBotInfo>()
            << QList<quint32>{0x734f566e, 0, 0, 0x1cb5c415, 0};
        QTest::newRow("botStateStarted")
            << make<tl::bot::TL_botStateStarted>() << reader<tl::bot::TLBotState>()
            << QList<quint32>{0x0e5f9685};
        QTest::newRow("botStateStopped")
            << make<tl::bot::TL_botStateStopped>() << reader<tl::bot::TLBotState>()
            << QList<quint32>{0xdd58b882};
        QTest::newRow("searchBotsResponse empty")
            << make<tl::bot::TL_searchBotsResponse>() << reader<tl::bot::TLSearchBotsResponse>()
            << QList<quint32>{0xe77da148, 0x1cb5c415, 0, 0};

        QTest::newRow("keyboard 40 bytes")
            << Maker([] { return QSharedPointer<RVLObject>(keyboard()); })
            << reader<tl::ui::TLKeyboard>()
            << QList<quint32>{0xd125636d, 0x1cb5c415, 1, 0x2b50de67, 0x1cb5c415,
                              1,          0x8ed5ccaf, 7, 0x006b6f02, 0};
        QTest::newRow("fresh buttonsRow")
            << make<tl::ui::TL_buttonsRow>() << reader<tl::ui::TLButtonsRow>()
            << QList<quint32>{0x2b50de67, 0x1cb5c415, 0};
        QTest::newRow("fresh multiChoice")
            << make<tl::ui::TL_multiChoiceInline>() << reader<tl::ui::TLMultiChoice>()
            << QList<quint32>{0x5850f0a2, 0x1cb5c415, 0};
        QTest::newRow("fresh buttonOpenUrl")
            << make<tl::ui::TL_buttonOpenUrl>() << reader<tl::ui::TLButton>()
            << QList<quint32>{0x42b18167, 0, 0};
        QTest::newRow("fresh buttonStripePayment")
            << make<tl::ui::TL_buttonStripePayment>() << reader<tl::ui::TLButton>()
            << QList<quint32>{0x941ce68f, 0, 0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("fresh buttonCreateAnonymousChatInPrivate")
            << make<tl::ui::TL_buttonCreateAnonymousChatInPrivate>() << reader<tl::ui::TLButton>()
            << QList<quint32>{0xcabf3932, 0, 0, 0, 0, 0};
        QTest::newRow("choiceItem abc")
            << make<tl::ui::TL_choiceItem>(TLstring("abc"), TLstring())
            << reader<tl::ui::TLChoiceItem>() << QList<quint32>{0x236c4c83, kAbc, 0};

        // Requests are never read back.
        QTest::newRow("getOrganizationCategory 42")
            << make<cat::TLPGetOrganizationCategory>(TLlong(42)) << Reader()
            << QList<quint32>{0xac11af8e, 42, 0};
        QTest::newRow("getOrganizationCategories")
            << make<cat::TLPGetOrganizationCategories>() << Reader() << QList<quint32>{0xc68e3c23};
        QTest::newRow("startBot 5")
            << make<tl::bot::TLPStartBot>(5) << Reader() << QList<quint32>{0x4cd58a98, 5};
        QTest::newRow("stopBot 5")
            << make<tl::bot::TLPStopBot>(5) << Reader() << QList<quint32>{0xbb550cce, 5};
        QTest::newRow("searchBots empty") << make<tl::bot::TLPSearchBots>(TLstring(), 5, 0)
                                          << Reader() << QList<quint32>{0x2e6aba1a, 0, 5, 0};
        QTest::newRow("searchBots three letters")
            << make<tl::bot::TLPSearchBots>(TLstring("abc"), 5, 0) << Reader()
            << QList<quint32>{0x2e6aba1a, kAbc, 5, 0};
        QTest::newRow("searchBots four letters")
            << make<tl::bot::TLPSearchBots>(TLstring("abcd"), 5, 10) << Reader()
            << QList<quint32>{0x2e6aba1a, 0x63626104, 0x00000064, 5, 10};
        // 24 plus the peer; 28 plus the peer with an empty list.
        QTest::newRow("clickButton")
            << make<tl::ui::TLPClickButton>(
                   QSharedPointer<tl::TLInputPeer>(QSharedPointer<tl::TL_inputPeerChat>::create(3)),
                   5, 11, 7, TLlong(1))
            << Reader() << QList<quint32>{0x64471ab1, 0xe678ace1, 3, 5, 11, 7, 1, 0};
        QTest::newRow("submitChoice, nothing selected")
            << make<tl::ui::TLPSubmitChoice>(
                   QSharedPointer<tl::TLInputPeer>(QSharedPointer<tl::TL_inputPeerChat>::create(3)),
                   5, 11, tl::core::TLTypeBoxed<tl::core::TLvector<TLstring>>(), TLlong(2))
            << Reader() << QList<quint32>{0x8d9f9bbb, 0xe678ace1, 3, 5, 11, 0x1cb5c415, 0, 2, 0};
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

        QTest::newRow("category 1 abc")
            << make<cat::TL_organizationCategory>(TLlong(1), -2, TLstring("abc"))
            << QStringLiteral("\t[id] = 1\n\t[priority] = -2\n\t[name] = \"abc\"")
            << QStringLiteral("00000001 00000000 fffffffe 63626103");
        QTest::newRow("subcategoryEmpty")
            << make<cat::TL_organizationSubcategoryEmpty>() << QString() << QString();
        QTest::newRow("getOrganizationCategory 42")
            << make<cat::TLPGetOrganizationCategory>(TLlong(42))
            << QStringLiteral("ac11af8e 0000002a 00000000")
            << QStringLiteral("ac11af8e 0000002a 00000000");
        QTest::newRow("getOrganizationCategories")
            << make<cat::TLPGetOrganizationCategories>() << QStringLiteral("c68e3c23")
            << QStringLiteral("c68e3c23");
        QTest::newRow("startBot 5")
            << make<tl::bot::TLPStartBot>(5) << QStringLiteral("4cd58a98 00000005")
            << QStringLiteral("4cd58a98 00000005");
        QTest::newRow("empty keyboard") << make<tl::ui::TL_keyboardInline>()
                                        << QStringLiteral("\t[buttonsRows] = ") + kEmptyVector
                                        << QStringLiteral("1cb5c415 00000000");
        QTest::newRow("organization")
            << Maker([] { return QSharedPointer<RVLObject>(organization()); })
            << QStringLiteral(
                   "\t[id] = 5\n\t[email] = \t[address] = \"\"\n\t[confirmed] = false\n"
                   "\t[name] = \"\"\n\t[description] = \"\"\n\t[alias] = \"\"\n"
                   "\t[photo] = \n\t[registrationState] = \n"
                   "\t[category] = \t[id] = 0\n\t[priority] = 0\n\t[name] = \"\"\n"
                   "\t[subcategory] = \n\t[editableProfiles] = true")
            << QStringLiteral(
                   "00000005 00000000 bc799737 00000000 00000000 00000000   "
                   "00000000 00000000 00000000 00000000  997275b5");
        QTest::newRow("clickButton")
            << make<tl::ui::TLPClickButton>(
                   QSharedPointer<tl::TLInputPeer>(QSharedPointer<tl::TL_inputPeerChat>::create(3)),
                   5, 11, 7, TLlong(1))
            << QStringLiteral("64471ab1 00000003 00000005 0000000b 00000007 00000001 00000000")
            << QStringLiteral("64471ab1 00000003 00000005 0000000b 00000007 00000001 00000000");
    }

    void texts()
    {
        QFETCH(Maker, make);
        QFETCH(QString, text);
        QFETCH(QString, value);
        checkTexts(make, text, value);
    }

    // The subcategory map: key order, printing, repeated keys and refusals.
    void subcategoryMap()
    {
        SubcategoryMap map;
        map.insert(TLlong(7), subcategories(70));
        map.insert(TLlong(3), subcategories(30));
        TLstream stream;
        map.write(stream);
        QCOMPARE(map.byteSize(), stream.size() * 4);
        QCOMPARE(words(stream).mid(0, 5), (QList<quint32>{0x2dc6d526, 2, 3, 0, 0x90b18304}));

        SubcategoryMap high;
        high.insert(TLlong(Q_UINT64_C(0x8000000000000000)), subcategories(2));
        high.insert(TLlong(1), subcategories(1));
        TLstream highStream;
        high.write(highStream);
        QCOMPARE(words(highStream).mid(2, 2), (QList<quint32>{1, 0}));
        QCOMPARE(words(highStream).mid(12, 2), (QList<quint32>{0, 0x80000000}));
        const QString text = high.toString();
        QVERIFY(text.startsWith(QStringLiteral("\n\t{typeid = 0x2dc6d526}\n\t{\n1 -> ")));
        QVERIFY(text.contains(QStringLiteral(" , \n\t9223372036854775808 -> ")));
        QVERIFY(high.valueString().startsWith(
            QStringLiteral("2dc6d526 00000002 00000001 00000000 1cb5c415 00000001 ")));
    }

    void subcategoryMapReads_data()
    {
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QList<quint32>>("rewritten");

        const QList<quint32> five = {0x90b18304, 0x1cb5c415, 1, 0x8be5ab45, 5, 0, 0, 0};
        const QList<quint32> six = {0x90b18304, 0x1cb5c415, 1, 0x8be5ab45, 6, 0, 0, 0};
        QTest::newRow("repeated key keeps the later value")
            << QList<quint32>{0x2dc6d526, 2, 5, 0} + five + QList<quint32>{5, 0} + six << QString()
            << QList<quint32>{0x2dc6d526, 1, 5, 0} + six;
        QTest::newRow("count 0xffffffff")
            << QList<quint32>{0x2dc6d526, 0xffffffff, 5, 0}
            << QStringLiteral("TLptrMap::fromStream : [items count < 0]") << QList<quint32>{};
        QTest::newRow("vector id for the map")
            << QList<quint32>{0x1cb5c415, 0}
            << QStringLiteral(
                   "TLTypeBoxed::fromStream : [bad type id (valid id: 0x2dc6d526, bad id: "
                   "0x1cb5c415)]")
            << QList<quint32>{};
    }

    void subcategoryMapReads()
    {
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(QList<quint32>, rewritten);

        TLstream stream = streamOf(wire);
        SubcategoryMap map;
        try {
            map.fromStream(stream);
            QVERIFY2(what.isEmpty(), "read succeeded");
            TLstream out;
            map.write(out);
            QCOMPARE(words(out), rewritten);
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("cursor");

        QTest::newRow("full form to TLOrganization")
            << reader<org::TLOrganization>() << QList<quint32>{0x14fedfe5, 5}
            << QStringLiteral("TLOrganization::create : [bad type id : 0x14fedfe5]") << 0;
        QTest::newRow("keyboard to TLButton")
            << reader<tl::ui::TLButton>() << QList<quint32>{0xd125636d, 0x1cb5c415, 0}
            << QStringLiteral("TLButton::create : [bad type id : 0xd125636d]") << 0;
        QTest::newRow("command to TLBotState")
            << reader<tl::bot::TLBotState>() << QList<quint32>{0x7464bce3, 0, 0}
            << QStringLiteral("TLBotState::create : [bad type id : 0x7464bce3]") << 0;
        QTest::newRow("category to TLOrganizationSubcategory")
            << reader<cat::TLOrganizationSubcategory>() << QList<quint32>{0xc426cb77, 0, 0, 0, 0}
            << QStringLiteral("TLOrganizationSubcategory::create : [bad type id : 0xc426cb77]")
            << 0;
        QList<quint32> badCategory = kOrganizationWords;
        badCategory[10] = 0x8be5ab45;
        QTest::newRow("organization with a subcategory as its category")
            << reader<org::TLOrganization>() << badCategory
            << QStringLiteral("TLOrganizationCategory::create : [bad type id : 0x8be5ab45]") << 10;
        QList<quint32> badState = kOrganizationWords;
        badState[9] = 0xfaec0224;
        QTest::newRow("organization with a registration type as its state")
            << reader<org::TLOrganization>() << badState
            << QStringLiteral("TLRegistrationState::create : [bad type id : 0xfaec0224]") << 9;
    }

    void refusals()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);
        QFETCH(int, cursor);
        checkRefusal(read, wire, what, cursor);
    }

    // Request kinds: which are organisation requests, and the peer that the
    // conversation requests answer.
    void requestKinds()
    {
        const auto peer = QSharedPointer<tl::TL_inputPeerChat>::create(3);
        tl::ui::TLPClickButton click(peer, 5, 11, 7, TLlong(1));
        tl::ui::TLPSubmitChoice submit(peer, 5, 11, {}, TLlong(2));
        QCOMPARE(click.conversationPeer().data(), static_cast<tl::TLInputPeer*>(peer.data()));
        QCOMPARE(submit.conversationPeer().data(), static_cast<tl::TLInputPeer*>(peer.data()));
        QVERIFY(dynamic_cast<tl::TLConversationRequest*>(&click));
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(&submit));

        tl::bot::TLPSearchBots search(TLstring("a"), 5, 0);
        tl::bot::TLPStartBot start(5);
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(&search));
        QVERIFY(dynamic_cast<tl::TLOrganizationRequest*>(&start));
        static_assert(!std::is_base_of_v<tl::TLConversationRequest, tl::bot::TLPSearchBots>);

        cat::TLPGetOrganizationCategories categories;
        QVERIFY(dynamic_cast<tl::TLAuthorizedRequest*>(&categories));
        static_assert(
            !std::is_base_of_v<tl::TLOrganizationRequest, cat::TLPGetOrganizationCategories>);

        TLstream stream = streamOf({0x2e6aba1a});
        try {
            search.fromStream(stream);
            QFAIL("a request was read");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()),
                     QStringLiteral("RVLRequest::fromStream : [not implemented]"));
        }
    }

    void queries()
    {
        TLstream stream = streamOf({0xdd58b882});
        const auto state = tl::bot::TLBotState::create(stream);
        QVERIFY(!state->asBotStateStarted());
        QVERIFY(state->asBotStateStopped());

        TLstream sub = streamOf({0x9a8cf977});
        const auto empty = cat::TLOrganizationSubcategory::create(sub);
        QVERIFY(empty->asOrganizationSubcategoryEmpty());
        QVERIFY(!empty->asOrganizationSubcategory());

        TLstream board;
        keyboard()->write(board);
        const auto back = tl::ui::TLKeyboard::create(board);
        const auto row = back->asKeyboardInline()->buttonsRows.first()->asButtonsRow();
        const auto button = row->buttons.first();
        QVERIFY(button->asButtonOrdinary());
        QVERIFY(!button->asButtonOpenUrl());
        QVERIFY(!button->asButtonStripePayment());
        QVERIFY(!button->asButtonCreateAnonymousChatInPrivate());
        QCOMPARE(button->asButtonOrdinary()->id, 7);
    }

    // The API token prints redacted and travels unchanged.
    void secrets()
    {
        const TLstring token("api-4d91c2e7-bearer");
        org::TL_organizationApiInfo info(TLstring("https://h"), token);
        for (const QString& printed : {info.toString(), info.valueString()}) {
            QVERIFY(printed.contains(QStringLiteral("<redacted>")));
            QVERIFY2(!printed.contains(QStringLiteral("4d91c2e7")), qPrintable(printed));
            QVERIFY2(!printed.contains(token.valueString()), qPrintable(printed));
        }
        TLstream stream;
        info.write(stream);
        QCOMPARE(info.byteSize(), stream.size() * 4);
        const auto back = org::TLOrganizationApiInfo::create(stream);
        QCOMPARE(QString::fromStdString(
                     back->asOrganizationApiInfo()->authToken.cdata(TLstring::kTypeId)->value),
                 QStringLiteral("api-4d91c2e7-bearer"));
    }
};

QTEST_GUILESS_MAIN(OrganizationsTest)
#include "tst_organizations.moc"
