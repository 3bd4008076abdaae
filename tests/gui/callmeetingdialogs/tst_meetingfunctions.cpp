// The shared meeting functions: the scheduled-meeting invitation mail
// through the desktop's mail hand-off, the QR code picture and the visit id
// of an anonymous chat.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "base/model/anonymouschat.h"
#include "base/model/rvuser.h"
#include "base/model/scheduledmeeting.h"
#include "gui/callmeetingdialogs/meetinginvitation.h"
#include "gui/callmeetingdialogs/qrcodepixmap.h"
#include "tests/base/contextrig.h"
#include "tl/schema/anonymous/anonymous.h"
#include "tl/schema/calls/scheduled/meeting/meeting.h"
#include "tl/schema/root/datetime.h"

#include <QImage>
#include <QUrlQuery>

using dialogtest::DialogRig;
using dialogtest::UrlRecorder;

namespace {

// Seconds since 1970, in January 2027. The record and the expected date text both start from this
// value, so they agree in any time zone.
constexpr qint64 kStart = 1800000000;

// The token is built from the id, so id 31 gives "meet-31", the last part of the join link that
// scheduledMail expects.
tl::calls::scheduled::meeting::TL_scheduledMeeting meetingRecord(qint64 id, const QString& title)
{
    using namespace tl::core;
    return tl::calls::scheduled::meeting::TL_scheduledMeeting(
        TLlong(quint64(id)), TLint(701), TLstring(title),
        QSharedPointer<tl::TL_realDateTime>::create(TLlong(quint64(kStart))),
        TLstring(QStringLiteral("meet-%1").arg(id)), TLint(0), TLBool(true), TLBool(false));
}

// "room" goes into the data in both cases. Without a visit the map is therefore filled but lacks
// the key, which is a stricter case than an empty map.
QSharedPointer<tl::anonymous::TLAnonymousChat> anonymousChat(qint64 id, bool withVisit)
{
    using namespace tl::core;
    TLTypeBoxed<TLmap<TLstring, TLstring>> data;
    data.insert(TLstring(QStringLiteral("room")), TLstring(QStringLiteral("blue")));
    if (withVisit)
        data.insert(TLstring(QStringLiteral("visitId")), TLstring(QStringLiteral("visit-81")));
    return QSharedPointer<tl::anonymous::TL_anonymousChatGroupPublic>::create(
        TLlong(quint64(id)), TLstring(QStringLiteral("Desk")),
        QSharedPointer<tl::TL_photoEmpty>::create(), QSharedPointer<tl::TL_roleRegular>::create(),
        QSharedPointer<tl::anonymous::TL_anonymousChatStateNormal>::create(), TLint(2), TLint(1),
        TLstring(QString()), QSharedPointer<tl::messages::TL_writePolicyAlwaysAllowed>::create(),
        TLstring(QString()), data);
}

// An exact match: a grey or transparent pixel counts as not white.
bool isWhite(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::white);
}

}  // namespace

class TestMeetingFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The style has to exist before qrCode reads its two-pixel value, and the link host has to
        // be set before a join link is built.
        guitest::initStyle();
        crv::config::deployment().linkHost = dialogtest::kLinkHost;
    }
    // Runs before every data row, so the url count in scheduledMail covers that row alone.
    void init() { urls_.urls.clear(); }

    // Subject, join link and date sentence; "&", "=" and "#" of a title stay
    // inside the subject.
    void scheduledMail_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("subject");

        QTest::newRow("titled") << "Weekly" << false << "Meeting invitation (Weekly)";
        QTest::newRow("empty title") << "" << false << "Meeting invitation ()";
        // Left unescaped, "&cc=x@y" would become a query item of its own and "#2" a fragment of
        // the url. Both have to come back as part of the subject.
        QTest::newRow("title with separators")
            << "Plan &cc=x@y #2" << false << "Meeting invitation (Plan &cc=x@y #2)";
        // The subject column stays empty because the test returns before comparing it.
        QTest::newRow("no mail program") << "Weekly" << true << "";
    }
    void scheduledMail()
    {
        QFETCH(QString, title);
        QFETCH(bool, refused);
        QFETCH(QString, subject);
        rig::TestContext context(dialogtest::kOrganization);
        crv::base::meetings::ScheduledMeeting* meeting =
            context.model()->addScheduledMeeting(meetingRecord(31, title), false);
        QVERIFY(meeting);
        if (refused)
            urls_.refuse(QStringLiteral("mailto"));
        else
            urls_.accept(QStringLiteral("mailto"));

        // The result tells the caller whether the hand-off worked: false when the mailto scheme is
        // refused.
        QCOMPARE(crv::gui::meetingInvitationText(meeting), !refused);
        if (refused) {
            QVERIFY(urls_.urls.isEmpty());
            return;
        }
        QCOMPARE(urls_.urls.size(), 1);
        const QUrl mail = urls_.urls.first();
        // Nothing stands between "mailto:" and "?", so the mail opens without a recipient.
        QVERIFY(mail.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("mailto:?subject=")));
        QVERIFY(!mail.hasFragment());
        const QUrlQuery query(mail);
        // Exactly subject and body. A title that broke out of the subject would add a third item.
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItems().last().first, QStringLiteral("body"));
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        const QString link =
            QStringLiteral("https://%1/7/joinmeeting/meet-31").arg(dialogtest::kLinkHost);
        const QString date =
            QDateTime::fromSecsSinceEpoch(kStart).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        // The link stands on a line of its own with an empty line after it.
        QVERIFY(body.contains(QStringLiteral(":\n") + link + QStringLiteral("\n\n")));
        QVERIFY(body.contains(QStringLiteral("The meeting is scheduled to ") + date +
                              QStringLiteral(".\n")));
        QVERIFY(body.endsWith(QStringLiteral("please contact the meeting creator.")));
    }

    // Always size x size; a one-character text is a 21-module code behind a
    // quiet zone of the style's two-pixel value; a text no code can hold is
    // plain white.
    void qrCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("drawn");

        // One character fits the smallest QR code, which has 21 modules a side.
        QTest::newRow("one character") << "a" << true;
        // Even the largest QR code holds fewer than 3000 bytes, so 8000 letters cannot be encoded.
        QTest::newRow("too long") << QString(8000, QLatin1Char('x')) << false;
    }
    void qrCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, drawn);
        // The pixel value is used here as a number of modules: 2, or 4 at a scale above 1.5.
        const int border = crv::gui::style.px2;
        QCOMPARE(border, crv::gui::style.scale > 1.5f ? 4 : 2);
        const int unit = 10;
        // Ten pixels a module: 250 for a border of 2, since 10 * (21 + 4) = 250, and 290 for a
        // border of 4.
        const int size = unit * (21 + 2 * border);
        const QImage image = crv::gui::qrCodePixmap(text, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // 97 is no multiple of the 25 or 29 modules across, yet the picture must still have
        // exactly the size asked for.
        const QImage odd = crv::gui::qrCodePixmap(text, 97).toImage();
        QCOMPARE(odd.size(), QSize(97, 97));
        // The middle pixel of a module, counted from the code's own corner. With a border of 2,
        // at(0) is 25, at(-1) is 15 and at(21) is 235; the last two lie in the quiet zone.
        const auto at = [&](int module) { return (border + module) * unit + unit / 2; };
        if (!drawn) {
            // A step of 3 is finer than a ten-pixel module, so no module of that size could slip
            // between the samples.
            for (int y = 0; y < size; y += 3)
                for (int x = 0; x < size; x += 3)
                    QVERIFY(isWhite(image, x, y));
            return;
        }
        // The quiet zone, then the finder patterns at three corners of 21
        // modules: dark ring, light ring, dark centre.
        QVERIFY(isWhite(image, at(-1), at(-1)));
        // The last pixel before the code, level with the finder's dark left edge. It fails if the
        // code starts one pixel early.
        QVERIFY(isWhite(image, border * unit - 1, at(3)));
        // A finder pattern is 7 modules wide, so the right one starts at module 21 - 7 = 14.
        for (const int corner : {0, 14}) {
            QVERIFY(!isWhite(image, at(corner), at(0)));
            QVERIFY(isWhite(image, at(corner + 1), at(1)));
            QVERIFY(!isWhite(image, at(corner + 3), at(3)));
        }
        // Module 20 is dark and 21 is light, across and then down, which pins the code to 21
        // modules both ways.
        QVERIFY(!isWhite(image, at(20), at(0)));
        QVERIFY(isWhite(image, at(21), at(0)));
        QVERIFY(!isWhite(image, at(0), at(20)));
        QVERIFY(isWhite(image, at(0), at(21)));
    }

    void visitId_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("visit");

        // Kinds 0 and 1 are both anonymous chats and differ in the visit id alone; kind 4 creates
        // no peer.
        QTest::newRow("anonymous chat with a visit") << 0 << "visit-81";
        QTest::newRow("anonymous chat without") << 1 << "";
        QTest::newRow("group chat") << 2 << "";
        QTest::newRow("user") << 3 << "";
        QTest::newRow("null") << 4 << "";
    }
    void visitId()
    {
        QFETCH(int, kind);
        QFETCH(QString, visit);
        rig::TestContext context(dialogtest::kOrganization);
        crv::base::RVModel* model = context.model();
        // Stays null for kind 4, where visitIdOf must answer with an empty string.
        const crv::base::RVPeerData* peer = nullptr;
        if (kind < 2)
            peer = model->addAnonymousChat(anonymousChat(66, kind == 0));
        else if (kind == 2)
            peer = model->addChat(DialogRig::chatRecord(
                67, QStringLiteral("Room"), QSharedPointer<tl::TL_roleRegular>::create()));
        else if (kind == 3)
            peer = model->findOrCreateUser(68);
        if (kind < 4)
            QVERIFY(peer);
        QCOMPARE(crv::gui::visitIdOf(peer), visit);
    }

private:
    UrlRecorder urls_;
};

int main(int argc, char** argv)
{
    return signintest::runTests<TestMeetingFunctions>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_meetingfunctions.moc"
