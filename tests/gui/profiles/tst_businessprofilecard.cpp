// The business profile card as the facade opens it on the real main window,
// signed in at the loopback test server.

#include "tests/gui/profiles/businessrig.h"
#include "tests/gui/support/hostiletexts.h"

#include "base/model/photocollection.h"
#include "gui/profiles/businessprofiledialog.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/textbutton.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

using businesstest::arrived;
using businesstest::Info;
using businesstest::kWait;
using businesstest::Range;
using businesstest::TLint;
using crv::gui::BusinessProfileDialog;
namespace biz = tl::business;

namespace {

// Opens the business profile card for the own user and for other people, and checks what it shows,
// where it places things and what it asks of the server. Usually businessPerson() stores a profile
// on a person and open() has the facade show the card, while the rig's server side holds the
// prepared availability and gallery answers. Because one rig serves all tests, requests are mostly
// judged by how far their count grew since just before the card opened. Answers arrive later than
// the card, so what depends on them is polled for up to kWait.
constexpr quint32 kAvailability = biz::TLPGetBusinessCurrentAvailability::kTypeId;
constexpr quint32 kGallery = biz::TLPGetBusinessGallery::kTypeId;

// The widgets only the owner of the card sees.
QList<QWidget*> editingWidgets(BusinessProfileDialog::Content* card)
{
    // One list serves both sides: the own card has to show all of these widgets and another
    // person's card none of them, so a new editing widget belongs here.
    return {card->editButton(),        card->photosButton(),     card->privacyButton(),
            card->avatarPhotoButton(), card->coverPhotoButton(), card->availabilityEditButton(),
            card->hoursEditButton()};
}

int lineCount(const QString& text)
{
    // Empty parts are skipped, so blank lines and a trailing line break do not count.
    return int(text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

}  // namespace

class TestBusinessProfileCard : public QObject {
    Q_OBJECT

private:
    businesstest::Rig rig_;

    // The count runs on from test to test. Callers note it before an action and compare the
    // difference, and the count less one is the index of the newest request.
    int arrivals(quint32 method) const
    {
        return int(rig_.service.sessions->arrivals(method).size());
    }

    BusinessProfileDialog* open(crv::base::RVUser* user)
    {
        rig_.facade()->showBusinessProfile(user);
        return rig_.waitFor<BusinessProfileDialog>();
    }
    // The profile has to be on the user before the card opens. Without arguments it holds the
    // stock details and no opening hours.
    crv::base::RVUser* businessPerson(const Info& info = {}, const QList<Range>& ranges = {})
    {
        crv::base::RVUser* user = rig_.person();
        user->setBusinessProfile(businesstest::profileRecord(info, ranges));
        return user;
    }

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stopAll(); }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void ownCardOffersTheEditors()
    {
        crv::base::RVUser* self = rig_.self();
        // The availability is part of the stored profile here, so the own card can show "Busy"
        // without asking the server for it.
        self->setBusinessProfile(businesstest::profileRecord(
            Info(), {}, QSharedPointer<biz::TL_businessAvailabilityBusy>::create()));
        const int asked = arrivals(kAvailability);
        const int galleries = arrivals(kGallery);
        BusinessProfileDialog* dialog = open(self);
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        for (QWidget* widget : editingWidgets(card))
            QVERIFY(widget->isVisible());
        QVERIFY(card->nameButton()->isActive());
        QCOMPARE(card->nameButton()->text(), QStringLiteral("Blue Bakery"));
        QCOMPARE(card->availabilityLabel()->text(), QStringLiteral("Busy"));
        QCOMPARE(card->categoryLabel()->text(), QStringLiteral("Bakery"));
        // The gallery is requested after the availability, so once this request has arrived a
        // stray availability request would have been counted too, and the next comparison can be
        // trusted to notice it.
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kGallery), galleries + 1, kWait);
        QCOMPARE(arrivals(kAvailability), asked);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("own_card"));

        // The name opens the editor like "Edit Profile" does.
        QTest::mouseClick(card->nameButton(), Qt::LeftButton, {},
                          card->nameButton()->rect().center());
        QVERIFY(rig_.waitFor<crv::gui::BusinessProfileEditDialog>());
    }

    void otherCardIsReadOnlyAndAsksOnce()
    {
        // The answer is prepared before the card opens, since opening the card is what sends the
        // request.
        rig_.business->setCurrentAvailability(
            QSharedPointer<biz::TL_businessCurrentAvailabilityAvailable>::create());
        crv::base::RVUser* user = businessPerson();
        const int asked = arrivals(kAvailability);
        BusinessProfileDialog* dialog = open(user);
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        QTRY_COMPARE_WITH_TIMEOUT(card->availabilityLabel()->text(), QStringLiteral("Available"),
                                  kWait);
        QCOMPARE(arrivals(kAvailability), asked + 1);
        // The last index picks the newest gallery request, as the record can still hold those of
        // earlier cards.
        const auto gallery = arrived<biz::TLPGetBusinessGallery>(rig_, arrivals(kGallery) - 1);
        QVERIFY(gallery && gallery->user->asInputUser());
        QCOMPARE(gallery->user->asInputUser()->userId.value, qint32(user->peerId().id));
        for (QWidget* widget : editingWidgets(card))
            QVERIFY(!widget->isVisible());
        QVERIFY(!card->nameButton()->isActive());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("other_card"));

        // A second initialisation asks once more.
        dialog->prepare();
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kAvailability), asked + 2, kWait);
    }

    void avatarPress_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("closes");
        QTest::newRow("centre") << 0 << 0 << true;
        // The offsets are measured from the centre of the avatar. This point is about 22 pixels
        // away from it, the root of 10 * 10 + 20 * 20.
        QTest::newRow("just inside") << 10 << -20 << true;
        // The distance equals the radius here and the card stays open, so the edge itself does not
        // belong to the avatar.
        QTest::newRow("on the edge") << 0 << 1000 << false;
        // One radius to the right and one down is about 1.4 radii away, yet still inside the
        // avatar's square. A check against the rectangle instead of the circle would close the
        // card here.
        QTest::newRow("outside") << 1000 << 1000 << false;
    }
    void avatarPress()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, closes);
        BusinessProfileDialog* dialog = open(businessPerson());
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        const QRect rect = card->avatarRect();
        // QRect::right() is the last pixel inside, hence the + 1. For a square from 0 to 99 the
        // radius is 50 and the centre 49, so the farthest point tested is 99, the corner pixel.
        const int r = (rect.right() - rect.left() + 1) / 2;
        const QPoint centre((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
        // 1000 stands for the radius: a point exactly on the circle.
        const QPoint point(centre.x() + (dx == 1000 ? r : dx), centre.y() + (dy == 1000 ? r : dy));
        QTest::mouseClick(card, Qt::LeftButton, {}, point);
        if (closes) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessProfileDialog>(), kWait);
        } else {
            // A press is handled at once: a closing card would be gone now.
            QCOMPARE(rig_.current<BusinessProfileDialog>(), dialog);
        }
    }

    void hoursColumns()
    {
        // Three ranges on Monday (UTC noon times stay on the day everywhere
        // the tests run), nothing on the other days.
        const QList<Range> ranges = {{QTime(8, 0), QTime(9, 0), {1}},
                                     {QTime(10, 0), QTime(11, 0), {1}},
                                     {QTime(12, 0), QTime(13, 0), {1}}};
        BusinessProfileDialog* dialog = open(businessPerson(Info(), ranges));
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        const QString hours = card->hoursLabel()->text();
        // Monday takes three lines and the six remaining days one "CLOSED" each, which makes the
        // nine lines checked next.
        QCOMPARE(hours.count(QStringLiteral("CLOSED")), 6);
        QCOMPARE(lineCount(hours), 9);
        // Line breaks are counted here and not filled lines, because the column of day names needs
        // blank lines beside Monday's second and third range. With fewer breaks the later names
        // would slide up against the wrong hours.
        QCOMPARE(card->daysLabel()->text().count(QLatin1Char('\n')),
                 hours.count(QLatin1Char('\n')));
        QCOMPARE(card->daysLabel()->height(), card->hoursLabel()->height());
    }

    void gallery_data()
    {
        QTest::addColumn<int>("photos");
        QTest::newRow("empty") << 0;
        QTest::newRow("two photos") << 2;
    }
    void gallery()
    {
        QFETCH(int, photos);
        crv::base::RVUser* user = businessPerson();
        QList<QSharedPointer<tl::TLPhoto>> records;
        for (int i = 0; i < photos; ++i)
            records.append(msgrig::photoOf(9100 + i));
        // The gallery is set before the card opens and asks for it, and it is stored under the
        // person's id.
        rig_.business->setGallery(qint32(user->peerId().id), records);
        BusinessProfileDialog* dialog = open(user);
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        const int px12 = crv::gui::style.px12;
        // The two columns stand side by side, so the space below them starts at the end of the
        // taller one.
        const int hoursBottom = card->daysLabel()->y() +
                                std::max(card->daysLabel()->height(), card->hoursLabel()->height());
        if (photos == 0) {
            // The answer arrives before the next one asked.
            QTRY_VERIFY_WITH_TIMEOUT(rig_.service.sessions->arrivals(kGallery).size() > 0 &&
                                         !card->gallery()->isVisible(),
                                     kWait);
            // A band position of 0 stands for no band, and the card then ends two px12 below the
            // hours.
            QCOMPARE(card->galleryBandY(), 0);
            QCOMPARE(card->sizeHint().height(), hoursBottom + 2 * px12);
        } else {
            // The photos reach the model first and the gallery widget shows after that. The
            // positions are compared only when both have happened.
            QTRY_COMPARE_WITH_TIMEOUT(user->photoGallery()->count(), photos, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(card->gallery()->isVisible(), kWait);
            QCOMPARE(card->galleryBandY(), hoursBottom + 2 * px12);
            QCOMPARE(card->gallery()->y(), card->galleryBandY() + crv::gui::style.px64);
        }
    }

    void pushedUpdateRefreshes()
    {
        crv::base::RVUser* user = businessPerson();
        BusinessProfileDialog* dialog = open(user);
        QVERIFY(dialog);
        // The name changes and the description becomes empty, so a single update covers both a new
        // text and a row that has to disappear.
        Info changed;
        changed.name = QStringLiteral("Red Bakery");
        changed.description.clear();
        auto update = QSharedPointer<tl::updates::TL_userUpdateBusinessInfoChanged>::create();
        update->organizationId_ = TLint(businesstest::kOrganization);
        update->userId = TLint(qint32(user->peerId().id));
        update->info = businesstest::infoRecord(changed);
        update->updatedAt = QSharedPointer<tl::TL_dateTime>::create(tl::core::TLlong(1700000100));
        // The server sends this unasked while the card is open. The card has to follow without
        // being opened again.
        rig_.push(update);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->content()->nameButton()->text(),
                                  QStringLiteral("Red Bakery"), kWait);
        // An empty row takes no room.
        QVERIFY(!dialog->content()->aboutLabel()->isVisible());
    }

    void coverKeepsProportions_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("mark");
        QTest::addColumn<qint64>("id");
        // Taller than the band: rows go at the top and bottom; wider: columns
        // at the sides. Each mark lies where the band shows it, clear of the
        // avatar.
        QTest::newRow("taller") << QSize(400, 200) << QPoint(100, 100) << qint64(9300);
        // The rows use different photo ids, as a shared one would name the same photo for two
        // different pictures.
        QTest::newRow("wider") << QSize(800, 100) << QPoint(320, 50) << qint64(9301);
    }
    void coverKeepsProportions()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, mark);
        QFETCH(qint64, id);
        // A red square on white: drawn into the band it stays a square.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved.
            QPainter painter(&image);
            // The mark is the centre of the square: (100, 100) gives a square from (80, 80) to
            // (119, 119).
            painter.fillRect(QRect(mark - QPoint(20, 20), QSize(40, 40)), Qt::red);
        }
        QByteArray png;
        QBuffer buffer(&png);
        // PNG keeps the colours exactly, so the pixels counted as red below come from the square
        // and not from compression.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        crv::base::RVUser* user = rig_.person();
        biz::TL_businessProfile record = businesstest::profileRecord(Info());
        record.photo = msgrig::photoOf(id, size.width(), size.height(), png.toStdString());
        user->setBusinessProfile(record);
        BusinessProfileDialog* dialog = open(user);
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        const int band = crv::gui::scaled(160, crv::gui::style.scale);
        const QImage shown = card->grab(QRect(0, 0, card->width(), band)).toImage();
        guitest::saveScreenshot(card,
                                QStringLiteral("cover_%1x%2").arg(size.width()).arg(size.height()));
        // Grows to the bounding rectangle of all the red pixels found. The limits on the three
        // channels leave out the pale pixels that scaling mixes along the square's edges.
        QRect red;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    red |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!red.isEmpty());
        // A square that touches the upper or lower end of the band may have been cut off there,
        // and its proportions would then say nothing about the scaling.
        QVERIFY2(red.bottom() < band - 1 && red.top() > 0, qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(red.x())
                                                                          .arg(red.y())
                                                                          .arg(red.width())
                                                                          .arg(red.height())));
        // Three pixels allow for blurred edges. A 400x200 picture squeezed into 400x160 would turn
        // the 40x40 square into 40x32, which is 8 apart and fails.
        QVERIFY2(qAbs(red.width() - red.height()) <= 3,
                 qPrintable(QStringLiteral("%1x%2").arg(red.width()).arg(red.height())));
    }

    void noProfileKeepsPlaceholders()
    {
        crv::base::RVUser* user = rig_.person();
        // The dialog is handed over ready made and does not go through open(), so the card itself
        // has to cope with a user whose profile is not set.
        rig_.facade()->showDialog(new BusinessProfileDialog(user), true, false);
        auto* dialog = rig_.waitFor<BusinessProfileDialog>();
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        QCOMPARE(card->nameButton()->text(), QStringLiteral("Unknown"));
        for (crv::gui::Label* row :
             {card->categoryLabel(), card->aboutLabel(), card->locationLabel(),
              card->contactLabel(), card->emailLabel(), card->websiteLabel()})
            QVERIFY(!row->isVisible());
    }

    void outsideTextShownAsWritten_data() { guitest::addHostileTextRows(); }
    void outsideTextShownAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The same text goes into several fields at once, so one opened card covers the labels
        // that show them.
        Info info;
        info.description = text;
        info.address = text;
        info.email = text;
        info.contact = text;
        info.site = text;
        BusinessProfileDialog* dialog = open(businessPerson(info));
        QVERIFY(dialog);
        BusinessProfileDialog::Content* card = dialog->content();
        for (crv::gui::Label* row :
             {card->subtitleLabel(), card->aboutLabel(), card->locationLabel(),
              card->contactLabel(), card->emailLabel(), card->websiteLabel()}) {
            // The helper returns a description of what is wrong, or an empty string, and the
            // description becomes the failure message.
            const QString fault = guitest::shownAsWritten(row, shown);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    void lateAvailabilityIsDropped()
    {
        crv::base::RVUser* user = businessPerson();
        // A gallery of one photo makes the arrival of its answer visible in the model, where a
        // count of 1 differs from an empty gallery.
        rig_.business->setGallery(qint32(user->peerId().id), {msgrig::photoOf(9200)});
        const int asked = arrivals(kAvailability);
        // Nothing is waited for between showing the card and clearing the overlay, so that the
        // card is closed before the answers are handled. They then have to do without it.
        rig_.facade()->showBusinessProfile(user);
        QVERIFY(rig_.current<BusinessProfileDialog>());
        QVERIFY(rig_.clearOverlay());
        // The gallery answer, asked after the availability, shows both came back.
        QTRY_COMPARE_WITH_TIMEOUT(user->photoGallery()->count(), 1, kWait);
        QCOMPARE(arrivals(kAvailability), asked + 1);
    }
};

int main(int argc, char** argv)
{
    return businesstest::runWithWindowManager<TestBusinessProfileCard>(argc, argv);
}

#include "tst_businessprofilecard.moc"
