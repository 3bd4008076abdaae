// Organisation invitations: the invitation record and the two requests.

#include "tl/schema/invites/invites.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>
#include "tests/tl/schema/wordutil.h"

using tl::core::RVLModel;
using tl::core::RVLRequest;
using tl::core::TLBool;
using tl::core::TLlong;
using tl::core::TLstream;
using tl::core::TLstring;
using Maker = std::function<QSharedPointer<RVLModel>()>;
using RequestMaker = std::function<QSharedPointer<RVLRequest>()>;
using Reader = std::function<QSharedPointer<RVLModel>(TLstream&)>;

Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(RequestMaker)
Q_DECLARE_METATYPE(Reader)

namespace {

constexpr quint32 kSentinel = 0xdeadbeef;
constexpr quint32 kVector = 0x1cb5c415;
constexpr quint32 kTrue = 0x997275b5;
constexpr quint32 kFalse = 0xbc799737;
// "abc": the length byte and the letters in one word.
constexpr quint32 kAbc = 0x63626103;

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

using schematest::streamOf;
using schematest::words;

template <class T>
Reader reader()
{
    return [](TLstream& s) -> QSharedPointer<RVLModel> {
        return qSharedPointerDynamicCast<RVLModel>(T::create(s));
    };
}

template <class T, class... Args>
Maker make(Args... args)
{
    return [=] { return QSharedPointer<RVLModel>(QSharedPointer<T>::create(args...)); };
}

template <class T, class... Args>
RequestMaker request(Args... args)
{
    return [=] { return QSharedPointer<RVLRequest>(QSharedPointer<T>::create(args...)); };
}

namespace inv = tl::invites;

}  // namespace

static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, inv::TLPGetInvitation>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, inv::TLPGetInvitation>);
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, inv::TLPDeclineInvitation>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, inv::TLPDeclineInvitation>);
static_assert(std::is_void_v<inv::TLPGetInvitation::Answer>);
static_assert(std::is_same_v<inv::TLPDeclineInvitation::Answer, tl::RVLVoid>);

class InvitationsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("text");

        QTest::newRow("invitation without date and user information")
            << make<inv::TL_invitation>(
                   7,
                   QSharedPointer<tl::TLDateTime>(QSharedPointer<tl::TL_dateTimeEmpty>::create()),
                   QSharedPointer<tl::TLUserInfo>(QSharedPointer<tl::TL_userInfoEmpty>::create()))
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x975a320d, 0x592289cc}
            << QStringLiteral("\t[organizationId] = 7\n\t[createdAt] = \n\t[userInfo] = ");
        QTest::newRow("invitation of a date") << Maker([] {
            return QSharedPointer<RVLModel>(QSharedPointer<inv::TL_invitation>::create(
                7, QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)),
                tl::testsupport::sample<tl::TL_userInfo>()));
        }) << reader<inv::TLInvitation>() <<
            [] {
                TLstream s;
                inv::TL_invitation(7, QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000000)),
                                   tl::testsupport::sample<tl::TL_userInfo>())
                    .write(s);
                return words(s);
            }() << QString();
    }

    void failures_data()
    {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("what");

        QTest::newRow("user information where the date belongs")
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x592289cc, 0x592289cc}
            << QStringLiteral("TLDateTime::create : [bad type id : 0x592289cc]");
        QTest::newRow("a date where the user information belongs")
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x975a320d, 0x975a320d}
            << QStringLiteral("TLUserInfo::create : [bad type id : 0x975a320d]");
        QTest::newRow("a date id at the invitation factory")
            << reader<inv::TLInvitation>() << QList<quint32>{0x975a320d}
            << QStringLiteral("TLInvitation::create : [bad type id : 0x975a320d]");
    }

    void requests_data()
    {
        QTest::addColumn<RequestMaker>("make");
        QTest::addColumn<QList<quint32>>("wire");
        QTest::addColumn<QString>("value");

        // 8 bytes.
        QTest::newRow("getInvitation")
            << request<inv::TLPGetInvitation>(3) << QList<quint32>{0x956b6634, 3}
            << QStringLiteral("956b6634 00000003");
        // 12 bytes, ending with false.
        QTest::newRow("declineInvitation of organisation 7")
            << request<inv::TLPDeclineInvitation>(7, TLBool(false))
            << QList<quint32>{0x8e36f707, 7, kFalse}
            << QStringLiteral("8e36f707 00000007 bc799737");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records()
    {
        QFETCH(Maker, make);
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, text);

        const QSharedPointer<RVLModel> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        if (!text.isNull())
            QCOMPARE(object->toString(), text);

        stream << static_cast<int>(kSentinel);
        const QSharedPointer<RVLModel> back = read(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->typeId(), wire.first());
        QCOMPARE(back->toString(), object->toString());
        QCOMPARE(back->valueString(), object->valueString());
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }

    // A failing field ends the whole read.
    void failures()
    {
        QFETCH(Reader, read);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, what);

        TLstream stream = streamOf(wire);
        try {
            read(stream);
            QFAIL("read succeeded");
        } catch (const RVException& e) {
            QCOMPARE(QString::fromLatin1(e.what()), what);
        }
    }

    // Written words and size; the server-side reader gets the same request.
    void requests()
    {
        QFETCH(RequestMaker, make);
        QFETCH(QList<quint32>, wire);
        QFETCH(QString, value);

        const QSharedPointer<RVLRequest> object = make();
        TLstream stream;
        object->write(stream);
        QCOMPARE(words(stream), wire);
        QCOMPARE(object->byteSize(), wire.size() * 4);
        QCOMPARE(object->valueString(), value);

        const QSharedPointer<RVLRequest> back = tl::testsupport::readRequest(stream);
        QCOMPARE(stream.readCursor(), wire.size());
        QCOMPARE(back->valueString(), value);
        TLstream again;
        back->write(again);
        QCOMPARE(words(again), wire);
    }
};

QTEST_GUILESS_MAIN(InvitationsTest)
#include "tst_invitations.moc"
