// The business availability, categories and privacy dialogs on the real main
// window's overlay, signed in at the loopback test server; and the business
// dialogs that hold a user, open while their context is reset.

#include "tests/gui/profiles/businessrig.h"

#include "gui/profiles/businessavailabilitydialog.h"
#include "gui/profiles/businesscategoriesdialog.h"
#include "gui/profiles/businesshourseditdialog.h"
#include "gui/profiles/businessprivacydialog.h"
#include "gui/profiles/businessprofiledialog.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchablelist.h"
#include "gui/widgets/searchfield.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using businesstest::arrived;
using businesstest::Info;
using businesstest::kWait;
using crv::gui::BusinessAvailabilityDialog;
using crv::gui::BusinessCategoriesDialog;
using crv::gui::BusinessPrivacyDialog;
namespace biz = tl::business;

namespace {

// The value is read through cdata() with the string type's own id, and fromStdString() takes its
// bytes as UTF-8, so the result can be compared directly with the fields of Info.
QString text(const tl::core::TLstring& value)
{
    return QString::fromStdString(value.cdata(tl::core::TLstring::kTypeId)->value);
}

// Reads the names through the proxy, so the result holds the rows that pass the filter, in the
// order the list shows them; a filter that matches nothing gives an empty list.
QStringList shownNames(BusinessCategoriesDialog* dialog)
{
    QStringList names;
    QAbstractItemModel* model = dialog->proxy();
    // The string under role 257 is what the tests compare with the category names, so a change of
    // that role in the model has to be followed here.
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data(257).toString());
    return names;
}

}  // namespace

// One rig serves the whole run, and a profile set on the own user stays for the tests after it. Qt
// Test runs the slots in the order they are declared, so availability() has to stay before the
// tests that give the own user a profile, and resetClosesDialog() after those that rely on the
// first sign-in.
class TestBusinessSmallDialogs : public QObject {
    Q_OBJECT

private:
    businesstest::Rig rig_;

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
        // The names are picked for categorySearch(): near matches in both cases, characters that
        // mean something in a regular expression, and one accented letter in two spellings. Id 15
        // is the one categoryClick() expects.
        for (const auto& [id, name] :
             QList<QPair<qint64, QString>>{{10, QStringLiteral("Web Design")},
                                           {11, QStringLiteral("designers")},
                                           {12, QStringLiteral("Design")},
                                           {13, QStringLiteral("(special)")},
                                           {14, QStringLiteral("a.*b")},
                                           {15, QStringLiteral("Plumbing")},
                                           {16, QString::fromUtf8("Cafe\u0301s")},
                                           {17, QString::fromUtf8("Caf\u00e9 bars")}})
            rig_.model()->businessCategories()->add(id, name);
    }
    void cleanupTestCase() { rig_.stopAll(); }
    // Runs after each data row too. A dialog left on the overlay could be taken by the next row's
    // waitFor() for its own.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // The first row runs while the own user has no business profile.
    void availability_data()
    {
        // `type` picks the profile set before the dialog opens, with 0 leaving the user as it is;
        // `checked` is the button id expected on opening, -1 when none is checked; `sent` is the
        // type id the server should get.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("checked");
        QTest::addColumn<quint32>("sent");
        // With no button checked, confirming still sends an availability: the scheduled one.
        QTest::newRow("no profile") << 0 << -1 << biz::TL_businessAvailabilityScheduled::kTypeId;
        QTest::newRow("busy") << 3 << 3 << biz::TL_businessAvailabilityBusy::kTypeId;
        QTest::newRow("unavailable") << 2 << 2 << biz::TL_businessAvailabilityUnavailable::kTypeId;
    }
    void availability()
    {
        QFETCH(int, type);
        QFETCH(int, checked);
        QFETCH(quint32, sent);
        // The busy profile is replaced by the unavailable one in the last row, so the rows after
        // the first don't depend on each other.
        if (type == 3)
            rig_.self()->setBusinessProfile(businesstest::profileRecord(
                Info(), {}, QSharedPointer<biz::TL_businessAvailabilityBusy>::create()));
        if (type == 2)
            rig_.self()->setBusinessProfile(businesstest::profileRecord(
                Info(), {}, QSharedPointer<biz::TL_businessAvailabilityUnavailable>::create()));
        rig_.facade()->showDialog(new BusinessAvailabilityDialog(), true, false);
        auto* dialog = rig_.waitFor<BusinessAvailabilityDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->group()->checkedId(), checked);
        if (type == 3)
            guitest::saveScreenshot(rig_.window(), QStringLiteral("availability_dialog"));
        // Emptied just before the confirming click, so that a request found afterwards comes from
        // this row and not from an earlier one.
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        // The request travels over a real connection, so its arrival is polled; the next line may
        // read through the result only because this wait has succeeded.
        QTRY_VERIFY_WITH_TIMEOUT(arrived<biz::TLPSetBusinessAvailability>(rig_), kWait);
        QCOMPARE(arrived<biz::TLPSetBusinessAvailability>(rig_)->availability->typeId(), sent);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessAvailabilityDialog>(), kWait);
    }

    void categorySearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // The query matches anywhere in the name and in either case. The expected order is
        // case-sensitive, capitals first: "Design", "Web Design", then "designers".
        QTest::newRow("des") << QStringLiteral("des")
                             << QStringList{"Design", "Web Design", "designers"};
        QTest::newRow("DES") << QStringLiteral("DES")
                             << QStringList{"Design", "Web Design", "designers"};
        // Taken as a regular expression, "(" would be invalid and ".*" would match each name; as
        // plain text they find one name apiece.
        QTest::newRow("bracket") << QStringLiteral("(") << QStringList{"(special)"};
        QTest::newRow("pattern") << QStringLiteral(".*") << QStringList{"a.*b"};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
        // 16 holds a letter and its mark as two characters, 17 as one.
        const QStringList cafes{QString::fromUtf8("Cafe\u0301s"),
                                QString::fromUtf8("Caf\u00e9 bars")};
        // The capital letter is a single character here, yet it has to find both spellings, so
        // case and composition are both levelled before comparing.
        QTest::newRow("one character typed") << QString::fromUtf8("\u00c9") << cafes;
        QTest::newRow("two characters typed") << QString::fromUtf8("cafe\u0301") << cafes;
        // A plain "e" is not the accented letter: levelling the two spellings must not go as far
        // as dropping the mark.
        QTest::newRow("the mark still counts") << QStringLiteral("cafes") << QStringList();
    }
    void categorySearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        rig_.facade()->showDialog(new BusinessCategoriesDialog(), true, false);
        auto* dialog = rig_.waitFor<BusinessCategoriesDialog>();
        QVERIFY(dialog);
        // Before a key is typed the whole category list is shown, so what is missing later was
        // taken out by the query.
        QCOMPARE(shownNames(dialog).size(), rig_.model()->businessCategories()->list().size());
        crv::gui::LineInput* search = dialog->list()->searchField()->input();
        search->setFocus();
        // Typed one character a key, marks included.
        for (const QChar c : query)
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // The field must keep the characters as typed: "cafe" with its separate mark stays five
        // characters and is not joined into four. Otherwise the row would no longer test the
        // two-character spelling.
        QCOMPARE(search->text(), query);
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(dialog), names, kWait);
        if (query == QLatin1String("des"))
            guitest::saveScreenshot(rig_.window(), QStringLiteral("categories_dialog"));
    }

    void categoryClick()
    {
        rig_.facade()->showDialog(new BusinessCategoriesDialog(), true, false);
        auto* dialog = rig_.waitFor<BusinessCategoriesDialog>();
        QVERIFY(dialog);
        QSignalSpy selected(dialog, &BusinessCategoriesDialog::categorySelected);
        // Narrows the list to one row, so that row 0 of the proxy is certainly "Plumbing" when it
        // is clicked.
        QTest::keyClicks(dialog->list()->searchField()->input(), QStringLiteral("Plumb"));
        QTRY_COMPARE_WITH_TIMEOUT(shownNames(dialog), QStringList{"Plumbing"}, kWait);
        crv::gui::ListView* view = dialog->list()->listView();
        // visualRect() answers in viewport coordinates, which is why the mouse events below go to
        // the viewport and not to the view.
        const QPoint row = view->visualRect(dialog->proxy()->index(0, 0)).center();
        QTest::mouseMove(view->viewport(), row);
        // The click waits until Qt has marked the dialog as under the mouse, since the move event
        // is not enough by itself to show that the pointer has entered it.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->testAttribute(Qt::WA_UnderMouse), kWait);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
        // Compared without waiting: the signal has to come during the click itself.
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toULongLong(), 15u);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessCategoriesDialog>(), kWait);
        // Counted again once the dialog is gone, as closing must not report the category a second
        // time.
        QCOMPARE(selected.size(), 1);
    }

    void privacy()
    {
        // Both switches start off and just one is clicked, so the request must show one change and
        // one value left alone.
        Info own;
        own.searchable = false;
        own.scheduledCalls = false;
        rig_.self()->setBusinessProfile(businesstest::profileRecord(own));
        rig_.facade()->showDialog(new BusinessPrivacyDialog(rig_.self()), true, false);
        auto* dialog = rig_.waitFor<BusinessPrivacyDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->searchableBox()->isChecked());
        QVERIFY(!dialog->scheduledCallsBox()->isChecked());
        crv::gui::Checkbox* searchable = dialog->searchableBox();
        QTest::mouseClick(searchable, Qt::LeftButton, {}, searchable->rect().center());
        QVERIFY(searchable->isChecked());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("privacy_dialog"));
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        QTRY_VERIFY_WITH_TIMEOUT(arrived<biz::TLPEditBusinessInfo>(rig_), kWait);
        // Kept in a local because the raw pointers taken from it below are read until the end of
        // the checks.
        const auto request = arrived<biz::TLPEditBusinessInfo>(rig_);
        const auto* info = request->info->asInputBusinessInfo();
        // The request carries the whole business info along with the privacy, so the fields this
        // dialog does not offer have to go back just as the profile held them.
        QCOMPARE(text(info->name), own.name);
        QCOMPARE(text(info->description), own.description);
        QCOMPARE(text(info->address), own.address);
        QCOMPARE(text(info->email), own.email);
        QCOMPARE(text(info->contactInfo), own.contact);
        QCOMPARE(text(info->site), own.site);
        QCOMPARE(qint64(info->categoryId.value), own.categoryId);
        QCOMPARE(info->tags.size(), own.tags.size());
        const auto* privacy = info->privacy->asBusinessProfilePrivacy();
        QVERIFY(privacy->searchable.value);
        QVERIFY(!privacy->scheduledCallsEnabled.value);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessPrivacyDialog>(), kWait);
    }

    // Last: each row resets the context. Neither the records the context
    // gets again, a repaint nor the dialog's buttons reach the freed user:
    // the editors and cards go unsaved, the privacy switches save over the
    // user the context has again.
    void resetClosesDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("hours editor") << QStringLiteral("hours");
        QTest::newRow("own card") << QStringLiteral("own card");
        QTest::newRow("other card") << QStringLiteral("other card");
        QTest::newRow("privacy") << QStringLiteral("privacy");
    }
    void resetClosesDialog()
    {
        QFETCH(QString, kind);
        addRecords();
        crv::base::RVUser* user = kind == QLatin1String("other card") ? other_ : rig_.self();
        QVERIFY(user);
        crv::gui::Dialog* opened = nullptr;
        if (kind == QLatin1String("hours"))
            opened = show<crv::gui::BusinessHoursEditDialog>(user);
        else if (kind == QLatin1String("privacy"))
            opened = show<BusinessPrivacyDialog>(user);
        else
            opened = show<crv::gui::BusinessProfileDialog>(user);
        // The dialog may be destroyed at any step after the reset; QPointer then turns null, which
        // the later checks and the final wait rely on.
        QPointer<crv::gui::Dialog> dialog(opened);
        QVERIFY(dialog);
        rig_.service.sessions->clearRecords();

        // From here on `user` and the old other_ are dangling and must not be used. The context
        // has to be started again before addRecords() can file the records in it.
        rig_.context()->reset();
        rig_.context()->initialize();
        rig_.context()->start();
        // The same records come back at other addresses.
        addRecords();

        if (dialog)
            dialog->repaint();
        // qobject_cast gives null for a null pointer and for the other kinds, so these clicks run
        // just for a card that is still open.
        if (auto* card = qobject_cast<crv::gui::BusinessProfileDialog*>(dialog.data())) {
            card->content()->repaint();
            crv::gui::IconButton* privacy = card->content()->privacyButton();
            if (privacy->isVisible())
                QTest::mouseClick(privacy, Qt::LeftButton, {}, privacy->rect().center());
            QTest::mouseClick(card->content(), Qt::LeftButton, {},
                              card->content()->avatarRect().center());
        }
        // Return on the holder confirms whatever dialog is still up; with no holder left there is
        // nothing to confirm.
        if (crv::gui::DialogHolder* holder = rig_.currentHolder())
            QTest::keyClick(holder, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWait);
        // A click on the card's privacy button must not leave a privacy dialog behind.
        QVERIFY(!rig_.current<BusinessPrivacyDialog>());
        const bool saves = kind == QLatin1String("privacy");
        if (saves)
            QTRY_VERIFY_WITH_TIMEOUT(arrived<biz::TLPEditBusinessInfo>(rig_), kWait);
        // Waiting first matters for the privacy row, where exactly one edit is due; the other
        // three rows must show none.
        QCOMPARE(rig_.service.sessions->arrivals(biz::TLPEditBusinessInfo::kTypeId).size(),
                 saves ? 1 : 0);
        QCOMPARE(rig_.service.sessions->arrivals(biz::TLPEditBusinessSchedule::kTypeId).size(), 0);
    }

private:
    // The own user and another business person, with their profiles.
    void addRecords()
    {
        // The own record brings the organisation's token: the one the server
        // gave, or every later request of the context is refused.
        if (!rig_.self())
            rig_.model()->addUser(msgrig::selfRecord(selfId_, businesstest::kOrganization,
                                                     rig_.context()->organizationToken()),
                                  true);
        // Remembered while the own user exists: after a reset self() is null, and the branch above
        // builds the same user again from this id.
        selfId_ = qint32(rig_.self()->peerId().id);
        // The own profile has hours, 8:00 to 16:00 on days 1, 2 and 3, which gives the hours
        // editor something to show; the other person's has none.
        rig_.self()->setBusinessProfile(
            businesstest::profileRecord(Info(), {{QTime(8, 0), QTime(16, 0), {1, 2, 3}}}));
        rig_.model()->addUser(
            msgrig::userRecord(kOther, businesstest::kOrganization, QStringLiteral("Other")), true);
        other_ = rig_.model()->findPeer(PeerId::User, kOther)->toUser();
        other_->setBusinessProfile(businesstest::profileRecord(Info()));
    }
    // T needs a constructor that takes the user. The result is whatever waitFor() finds, so the
    // caller has to check it for null.
    template <class T>
    T* show(crv::base::RVUser* user)
    {
        rig_.facade()->showDialog(new T(user), true, false);
        return rig_.waitFor<T>();
    }

    // Must differ from the own user's id, or findPeer() would return the own user as the other
    // person.
    static constexpr qint32 kOther = 790;
    qint32 selfId_ = 0;
    // Set anew by addRecords(), because a reset frees the user it pointed to.
    crv::base::RVUser* other_ = nullptr;
};

// The test class is declared in a .cpp file, so its moc output has to be included below for the
// slots to be found.
int main(int argc, char** argv)
{
    return businesstest::runWithWindowManager<TestBusinessSmallDialogs>(argc, argv);
}

#include "tst_businesssmalldialogs.moc"
