// Organisation invitations: the invitation record and the two requests.

#include "tl/schema/invites/invites.h"
#include "tl/schema/root/datetime.h"
#include "tl/schema/root/users.h"
#include "tl/schema/testsupport.h"

#include <QTest>

#include <functional>
#include <type_traits>

#include "tests/tl/schema/goldenutil.h"

using namespace schematest;

namespace {

template <class T>
using Vector = tl::core::TLTypeBoxed<tl::core::TLptrVector<T>>;

namespace inv = tl::invites;

}  // namespace

// These checks run while compiling, so a changed base class or answer type breaks the build before
// any row runs. Both requests must be authorised ones and must not be organisation requests.
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, inv::TLPGetInvitation>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, inv::TLPGetInvitation>);
static_assert(std::is_base_of_v<tl::TLAuthorizedRequest, inv::TLPDeclineInvitation>);
static_assert(!std::is_base_of_v<tl::TLOrganizationRequest, inv::TLPDeclineInvitation>);
static_assert(std::is_void_v<inv::TLPGetInvitation::Answer>);
static_assert(std::is_same_v<inv::TLPDeclineInvitation::Answer, tl::RVLVoid>);

// Each slot ending in _data fills a table, and Qt Test then runs the slot of the same name once
// per row. The column helper has to come before the first newRow, since a row's values are matched
// to columns by position.
class InvitationsTest : public QObject {
    Q_OBJECT

private slots:
    void records_data()
    {
        addGoldenColumns();

        // Four words go out: the record's id, the organisation id 7, then the bare ids of the
        // empty date and the empty user information. Those two have no fields, so nothing follows
        // their labels in the text.
        QTest::newRow("invitation without date and user information")
            << make<inv::TL_invitation>(
                   7,
                   QSharedPointer<tl::TLDateTime>(QSharedPointer<tl::TL_dateTimeEmpty>::create()),
                   QSharedPointer<tl::TLUserInfo>(QSharedPointer<tl::TL_userInfoEmpty>::create()))
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x975a320d, 0x592289cc}
            << QStringLiteral("\t[organizationId] = 7\n\t[createdAt] = \n\t[userInfo] = ");
        // The expected words come from writing an equal record, not from literals. This row
        // therefore shows that two equal records write alike and can be read back; the literal
        // layout is pinned by the row above.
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
        addRefusalColumns();

        // The same wrong id stands in both places. The error names TLDateTime because the date is
        // read first, so the second one is never reached.
        QTest::newRow("user information where the date belongs")
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x592289cc, 0x592289cc}
            << QStringLiteral("TLDateTime::create : [bad type id : 0x592289cc]");
        // Here the empty date is accepted, and its id is refused only when it turns up again as
        // user information.
        QTest::newRow("a date where the user information belongs")
            << reader<inv::TLInvitation>() << QList<quint32>{0x642d2b4b, 7, 0x975a320d, 0x975a320d}
            << QStringLiteral("TLUserInfo::create : [bad type id : 0x975a320d]");
        QTest::newRow("a date id at the invitation factory")
            << reader<inv::TLInvitation>() << QList<quint32>{0x975a320d}
            << QStringLiteral("TLInvitation::create : [bad type id : 0x975a320d]");
    }

    void requests_data()
    {
        addRequestColumns();

        // 8 bytes.
        QTest::newRow("getInvitation")
            << make<inv::TLPGetInvitation>(3) << QList<quint32>{0x956b6634, 3}
            << QStringLiteral("956b6634 00000003");
        // 12 bytes, ending with false.
        QTest::newRow("declineInvitation of organisation 7")
            << make<inv::TLPDeclineInvitation>(7, TLBool(false))
            << QList<quint32>{0x8e36f707, 7, kFalse}
            << QStringLiteral("8e36f707 00000007 bc799737");
    }

    // Written words and size; the factory reads the same record back, stops
    // at its end and writes the same words again.
    void records() { checkGoldenRow(); }

    // A failing field ends the whole read.
    void failures() { checkRefusalRow(); }

    // Written words and size; the server-side reader gets the same request.
    void requests() { checkRequestRow(); }
};

// No GUI application is created, so the test needs no display. The moc include below is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(InvitationsTest)
#include "tst_invitations.moc"
