// The community creation request and the category pickers on the real
// overlay of the signed-in main window, against the loopback server: the
// categories it answers, the request as it arrives and its answer.

#include "base/model/organization.h"
#include "gui/accountdialogs/createorganizationdialog.h"
#include "gui/accountdialogs/organizationsdialog.h"
#include "gui/lists/orgcategories.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/searchablelist.h"
#include "gui/widgets/textbutton.h"
#include "tests/gui/callmeetingdialogs/dialogrig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/organization/organization.h"
#include "tl/schema/organization/requests.h"
#include "tl/schema/root/errors.h"
#include "tl/schema/transport/void.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using crv::gui::CreateOrganizationContent;
using crv::gui::CreateOrganizationDialog;
using crv::gui::OrgCategoriesDialog;
using crv::gui::OrgSubcategoriesDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;
using testsupport::LogRecorder;

namespace {

// The type ids name the two methods on the loopback server: rules are set and arrivals are counted
// under them.
const quint32 kCategories = tl::categories::TLPGetOrganizationCategories::kTypeId;
const quint32 kRequest = tl::organization::TLPRequestNewOrganization::kTypeId;

using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

// Categories 1 "Arts" with subcategories 11 "Painting" and 12 "Music" (and
// an empty entry, skipped), 2 "Food" with an empty list, 3 "Sports"
// without an entry.
QByteArray categoryTree()
{
    namespace cat = tl::categories;
    cat::TL_getOrganizationCategoriesResponse answer;
    answer.categories.append(QSharedPointer<cat::TL_organizationCategory>::create(
        TLlong(1), TLint(1), TLstring("Arts")));
    answer.categories.append(QSharedPointer<cat::TL_organizationCategory>::create(
        TLlong(2), TLint(2), TLstring("Food")));
    answer.categories.append(QSharedPointer<cat::TL_organizationCategory>::create(
        TLlong(3), TLint(3), TLstring("Sports")));
    auto arts = QSharedPointer<cat::TL_organizationSubcategories>::create();
    arts->values.append(QSharedPointer<cat::TL_organizationSubcategory>::create(
        TLlong(11), TLint(1), TLstring("Painting")));
    // The placeholder sits between the two real entries on purpose. If it took up a row in the
    // picker, row 1 would no longer be "Music", and subcategories() would not get id 12 from it.
    arts->values.append(QSharedPointer<cat::TL_organizationSubcategoryEmpty>::create());
    arts->values.append(QSharedPointer<cat::TL_organizationSubcategory>::create(
        TLlong(12), TLint(2), TLstring("Music")));
    // The map is keyed by category id, not by position in the category list. Category 3 gets no
    // key at all, so a lookup for it finds nothing.
    answer.subcategories.insert(TLlong(1), arts);
    auto food = QSharedPointer<cat::TL_organizationSubcategories>::create();
    // The list for "Food" exists but holds only a placeholder. That is a different case from the
    // missing entry of "Sports", and both must end with the subcategory button hidden.
    food->values.append(QSharedPointer<cat::TL_organizationSubcategoryEmpty>::create());
    answer.subcategories.insert(TLlong(2), food);
    return nettest::serializedBytes(answer);
}

// A valid answer without categories, as opposed to an error answer: the load succeeds and there is
// still nothing to choose from.
QByteArray emptyTree()
{
    return nettest::serializedBytes(tl::categories::TL_getOrganizationCategoriesResponse());
}

// Serializes a request so that it can be compared byte for byte with what the server received. One
// comparison then covers the fields, their order and the chosen variants of nested types.
QByteArray words(const tl::core::RVLObject& request)
{
    tl::core::TLstream stream;
    request.write(stream);
    return stream.toByteArray();
}

// Input for the pickers without the server. The ids 5 and 6 differ from the rows 0 and 1, so a
// picker that reported its row instead of the id would be noticed.
QList<QSharedPointer<crv::base::BaseOrgCategory>> someCategories()
{
    namespace cat = tl::categories;
    QList<QSharedPointer<crv::base::BaseOrgCategory>> list;
    list.append(QSharedPointer<crv::base::RVOrgCategory>::create(
        QSharedPointer<cat::TL_organizationCategory>::create(TLlong(5), TLint(1),
                                                             TLstring("Science"))));
    list.append(QSharedPointer<crv::base::RVOrgCategory>::create(
        QSharedPointer<cat::TL_organizationCategory>::create(TLlong(6), TLint(2),
                                                             TLstring("Travel"))));
    return list;
}

}  // namespace

// Drives the dialog through mouse and key events and reads the outcome from the form, the overlay
// and the server's records. A typical test opens the form with openLoaded(), picks rows with
// choose(), types with fill() and checks acceptActive(). The rig is started once and shared, so
// cleanup() has to leave the overlay empty and no answer held for the next test.
class TestCreateOrganizationDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // When this check fails, Qt Test skips the test functions of the class, and the reason
        // given by the rig is what the log shows.
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup()
    {
        // Runs after each data row, also after one that stopped early at a failed check. An answer
        // still held from such a row would upset request(), which waits for exactly one held
        // answer.
        rig_.service.sessions->releaseHeld();
        QVERIFY(rig_.clearOverlay());
    }

    // A click reports the row's id once and closes; the subcategory picker
    // differs only by its title.
    void categoryPickers_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("title");
        QTest::newRow("categories") << false << "Select Category";
        QTest::newRow("subcategories") << true << "Select Subcategory";
    }
    void categoryPickers()
    {
        QFETCH(bool, sub);
        QFETCH(QString, title);
        // Both pickers are handled through the base type, which works because the subcategory
        // picker derives from the category picker. choose() relies on the same relation.
        OrgCategoriesDialog* picker = sub ? new OrgSubcategoriesDialog(someCategories())
                                          : new OrgCategoriesDialog(someCategories());
        rig_.facade()->showDialog(picker, true, false);
        QVERIFY(rig_.waitFor<OrgCategoriesDialog>() == picker);
        QCOMPARE(picker->title(), title);
        QVERIFY(picker->acceptText().isEmpty());
        QVERIFY(picker->cancelText().isEmpty());
        QVERIFY(!picker->list()->isSearchVisible());
        // The picker is nothing but its list: the content is as high as the list wants to be, and
        // the list starts at 0,0 and fills it without margins.
        QCOMPARE(picker->contentHeight(), picker->list()->preferredHeight());
        QCOMPARE(picker->list()->geometry(),
                 QRect(0, 0, picker->contentWidth(), picker->contentHeight()));
        // The flag is formatted as a number, which gives categories_0 and categories_1, so the
        // second row does not overwrite the picture of the first.
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("categories_%1").arg(sub)));
        // A spy records only what is emitted after it was created, so both must exist before the
        // click. The counts are compared without waiting, which means both signals have to be
        // emitted while the click is handled.
        QSignalSpy selected(picker, &OrgCategoriesDialog::selected);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        QVERIFY(clickRow(picker, 1));
        QCOMPARE(selected.size(), 1);
        // Row 1 is "Travel" with id 6.
        QCOMPARE(selected.first().first().toLongLong(), 6);
        QCOMPARE(finished.size(), 1);
    }

    // Until the categories arrive nothing can be chosen or requested.
    void loadsCategories()
    {
        rig_.answer(kCategories, categoryTree());
        // The held answer keeps the dialog in its loading state until releaseHeld(), so the checks
        // in between do not race with the server.
        rig_.service.sessions->setRule(kCategories, {testserver::Reply::Hold, categoryTree()});
        // Arrivals from earlier tests may still be recorded on the shared server, so the test
        // compares with the count before opening instead of with 1.
        const int before = int(rig_.service.sessions->arrivals(kCategories).size());
        CreateOrganizationDialog* dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("New Community"));
        QCOMPARE(dialog->acceptText(), QStringLiteral("Request"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        CreateOrganizationContent* form = dialog->form();
        QTRY_COMPARE_WITH_TIMEOUT(int(rig_.service.sessions->arrivals(kCategories).size()),
                                  before + 1, kWait);
        QVERIFY(!rig_.service.sessions->arrivals(kCategories).last().inOrganization);
        QCOMPARE(form->categoryButton()->text(), QStringLiteral("Select Category..."));
        QVERIFY(!form->categoryButton()->isActive());
        QVERIFY(form->subcategoryButton()->isHidden());
        // With every text filled in, the missing category is the only thing left that can keep the
        // accept button inactive.
        fill(form, QStringLiteral("Club"), QStringLiteral("Ann"), QStringLiteral("Lee"),
             QStringLiteral("ann@example.com"));
        QVERIFY(!acceptActive());
        rig_.service.sessions->releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(form->categoryButton()->isActive(), kWait);
        // The arrival of the categories makes the choice possible but does not make it: without a
        // chosen category the request stays blocked.
        QVERIFY(!acceptActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("newcommunity")));
    }

    // An empty tree or a failed load leaves the category button inactive;
    // the failure is only logged.
    void categoriesMissing_data()
    {
        QTest::addColumn<bool>("error");
        QTest::newRow("empty") << false;
        QTest::newRow("error") << true;
    }
    void categoriesMissing()
    {
        QFETCH(bool, error);
        rig_.answer(kCategories,
                    error ? nettest::serializedBytes(tl::TL_errorForbidden()) : emptyTree(), error);
        // The recorder must exist before the dialog is opened, because the load starts with it and
        // its failure could be logged before a later recorder listens.
        LogRecorder log;
        CreateOrganizationDialog* dialog = open();
        QVERIFY(dialog);
        // The category button is also inactive while loading, so the check below says something
        // only once the request has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->hasPendingRequests(), kWait);
        // In the "empty" row the expected count is 0 and this passes at once; the wait above is
        // what makes that result meaningful.
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("TLPGetOrganizationCategories Error::")),
                                  error ? 1 : 0, kWait);
        QVERIFY(!dialog->form()->categoryButton()->isActive());
        // The same dialog is still on top and no message box covers it, so the user is not told
        // about the failure.
        QCOMPARE(rig_.current<CreateOrganizationDialog>(), dialog);
        QVERIFY(!rig_.currentBox());
    }

    // A category with subcategories shows their button 8 px below its own
    // and wants one of them; one without hides it.
    void subcategories()
    {
        CreateOrganizationDialog* dialog = openLoaded();
        QVERIFY(dialog);
        CreateOrganizationContent* form = dialog->form();
        fill(form, QStringLiteral("Club"), QStringLiteral("Ann"), QStringLiteral("Lee"),
             QStringLiteral("ann@example.com"));
        // Measured while the subcategory button is hidden. The height must grow by the button and
        // its gap and later return to exactly this value.
        const int height = dialog->contentHeight();
        QVERIFY(choose(form->categoryButton(), 0));
        QCOMPARE(form->categoryId(), 1);
        QCOMPARE(form->categoryButton()->text(), QStringLiteral("- Arts"));
        QVERIFY(!form->subcategoryButton()->isHidden());
        QCOMPARE(form->subcategoryButton()->text(), QStringLiteral("Select Subcategory..."));
        // QRect::bottom() is the last row inside the rectangle, top + height - 1. For a category
        // button at y 100 with height 30 and a gap of 8, the expected position is 129 + 8 = 137,
        // not 138.
        QCOMPARE(form->subcategoryButton()->y(),
                 form->categoryButton()->geometry().bottom() + crv::gui::style.px8);
        QCOMPARE(dialog->contentHeight(),
                 height + form->subcategoryButton()->height() + crv::gui::style.px8);
        // "Arts" offers subcategories and none is chosen yet, so the category alone is not enough.
        QVERIFY(!acceptActive());
        QVERIFY(DialogRig::save(rig_.currentHolder(), QStringLiteral("newcommunity_sub")));

        // The empty entry is not offered.
        QVERIFY(choose(form->subcategoryButton(), 1));
        // The offered rows are 0 "Painting" and 1 "Music", so row 1 has to give 12.
        QCOMPARE(form->subcategoryId(), 12);
        QCOMPARE(form->subcategoryButton()->text(), QStringLiteral("- Music"));
        QVERIFY(acceptActive());

        // Another category resets the subcategory; an empty list or none
        // hides the button.
        QVERIFY(choose(form->categoryButton(), 1));
        QCOMPARE(form->categoryId(), 2);
        // The id goes from 12 back to 0. A kept 12 would belong to "Arts" while category 2 is
        // selected.
        QCOMPARE(form->subcategoryId(), 0);
        QVERIFY(form->subcategoryButton()->isHidden());
        QCOMPARE(dialog->contentHeight(), height);
        // Nothing can be chosen below "Food", so a subcategory must not be demanded here, or the
        // form could not be sent.
        QVERIFY(acceptActive());
        QVERIFY(choose(form->categoryButton(), 2));
        QCOMPARE(form->categoryId(), 3);
        QVERIFY(form->subcategoryButton()->isHidden());
        // Without a map entry the subcategory button opens nothing.
        QMetaObject::invokeMethod(form->subcategoryButton(), "clicked");
        // The hidden button cannot be clicked with the mouse, hence the signal invoked by name. An
        // opened picker would now be the current dialog in place of the form.
        QCOMPARE(rig_.current<CreateOrganizationDialog>(), dialog);
        QVERIFY(acceptActive());
    }

    // Every text must be there and the e-mail must pass its pattern.
    void validity_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("filled") << "Club"
                                << "ann@example.com" << true;
        // A single space counts as a title: the text is not trimmed before it is tested for
        // emptiness, which fits request(), where outer spaces are sent along.
        QTest::newRow("blank title") << " "
                                     << "ann@example.com" << true;
        QTest::newRow("no title") << ""
                                  << "ann@example.com" << false;
        QTest::newRow("no email") << "Club"
                                  << "" << false;
        QTest::newRow("partial email") << "Club"
                                       << "ann@" << false;
        QTest::newRow("no at") << "Club"
                               << "ann.example.com" << false;
    }
    void validity()
    {
        QFETCH(QString, title);
        QFETCH(QString, email);
        QFETCH(bool, valid);
        CreateOrganizationDialog* dialog = openLoaded();
        QVERIFY(dialog);
        CreateOrganizationContent* form = dialog->form();
        // "Food" needs no subcategory, so the category part is settled and only the title and the
        // address decide the outcome.
        QVERIFY(choose(form->categoryButton(), 1));
        // The address is set as a whole instead of being typed key by key. fill() then gets an
        // empty string for it, which types nothing and leaves the address as it is.
        form->emailInput()->setText(email);
        fill(form, title, QStringLiteral("Ann"), QStringLiteral("Lee"), QString());
        // The form's own verdict and the state of the button in the holder are separate things and
        // have to agree.
        QCOMPARE(form->isValid(), valid);
        QCOMPARE(acceptActive(), valid);
    }

    // The request carries the texts as typed; success closes with the
    // notice, a failure keeps the form and allows another try at once.
    void request_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("subcategory");
        QTest::addColumn<bool>("fails");
        // The numbers are picker rows, and -1 means that no subcategory is picked. Row 0 with row
        // 0 stands for "Arts" and "Painting", ids 1 and 11; rows 1 and 2 stand for the categories
        // 2 and 3.
        QTest::newRow("with subcategory") << 0 << 0 << false;
        QTest::newRow("without") << 1 << -1 << false;
        QTest::newRow("fails") << 2 << -1 << true;
    }
    void request()
    {
        QFETCH(int, category);
        QFETCH(int, subcategory);
        QFETCH(bool, fails);
        CreateOrganizationDialog* dialog = openLoaded();
        QVERIFY(dialog);
        // Becomes null when the dialog is destroyed. The raw pointer cannot tell, so the guard
        // decides whether the dialog is gone or may still be used.
        QPointer<CreateOrganizationDialog> guard(dialog);
        CreateOrganizationContent* form = dialog->form();
        QVERIFY(choose(form->categoryButton(), category));
        if (subcategory >= 0)
            QVERIFY(choose(form->subcategoryButton(), subcategory));
        // The outer spaces are there to show that the texts go out untrimmed; the expected request
        // below repeats them exactly.
        fill(form, QStringLiteral(" My Club "), QStringLiteral("Ann "), QStringLiteral(" Lee"),
             QStringLiteral("ann@example.com"));
        QVERIFY(acceptActive());
        // Both rules hold the answer back, so the pending state can be examined in either case;
        // they differ only in what is delivered on release.
        if (fails)
            rig_.service.sessions->setRule(
                kRequest,
                {testserver::Reply::HoldError, nettest::serializedBytes(tl::TL_errorForbidden())});
        else
            rig_.service.sessions->setRule(
                kRequest, {testserver::Reply::Hold, nettest::serializedBytes(tl::RVL_void())});
        const int before = int(rig_.service.sessions->arrivals(kRequest).size());
        LogRecorder log;
        QVERIFY(rig_.clickBox(true));
        // The form is locked as soon as the click has been handled, before the server has the
        // request. This is what keeps a second click from sending it again.
        QCOMPARE(dialog->cursor().shape(), Qt::WaitCursor);
        QVERIFY(!acceptActive());
        // Waits until the request has reached the server, so that the count after the key press
        // includes it.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.service.sessions->heldCount(), 1, kWait);
        // Enter while the request is pending sends nothing.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Return);
        QCOMPARE(int(rig_.service.sessions->arrivals(kRequest).size()), before + 1);
        const testserver::ClientItem sent = rig_.service.sessions->arrivals(kRequest).last();
        QVERIFY(!sent.inOrganization);
        namespace org = tl::organization;
        QSharedPointer<org::TLInputOrganizationSubcategory> sub;
        // The fixed ids 1 and 11 match the only data row that picks a subcategory. A new row with
        // another choice needs them derived from its columns.
        if (subcategory >= 0)
            sub =
                QSharedPointer<org::TL_inputOrganizationSubcategory>::create(TLlong(1), TLlong(11));
        else
            sub = QSharedPointer<org::TL_inputOrganizationSubcategoryEmpty>::create();
        // In categoryTree() the id of a category is its row plus one, so row 2 must arrive as
        // category 3.
        QCOMPARE(
            sent.method,
            words(org::TLPRequestNewOrganization(
                TLstring(QStringLiteral(" My Club ")), TLstring(QStringLiteral("ann@example.com")),
                QSharedPointer<org::TL_inputOrganizationCategory>::create(
                    TLlong(quint64(category + 1))),
                sub, TLstring(QStringLiteral("Ann ")), TLstring(QStringLiteral(" Lee")),
                QSharedPointer<org::TL_inputWelcomeBotEmpty>::create(), TLlong(0))));
        rig_.service.sessions->releaseHeld();
        if (!fails) {
            QTRY_COMPARE_WITH_TIMEOUT(
                rig_.currentText(),
                QStringLiteral("After approval a community will be created automaticaly."), kWait);
            // The notice can appear before the dialog has been deleted, so its end is awaited as
            // well.
            QTRY_VERIFY_WITH_TIMEOUT(!guard, kWait);
            // The dialog and its form no longer exist here, and the checks below would use both.
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(),
                                  QStringLiteral("Request for new community failed."), kWait);
        QCOMPARE(log.count(QStringLiteral("TLPRequestNewOrganization Error::")), 1);
        // Has to come before the next lines, which use the dialog through its raw pointer.
        QVERIFY(guard);
        QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->title(), QStringLiteral(" My Club "));
        QVERIFY(rig_.dismissBox());
        // Once the box is dismissed, the very same dialog must be on top again, not a new one with
        // empty fields.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.current<CreateOrganizationDialog>(), dialog, kWait);
        QVERIFY(acceptActive());
    }

private:
    CreateOrganizationDialog* open()
    {
        rig_.facade()->showDialog(new CreateOrganizationDialog, true, false);
        return rig_.waitFor<CreateOrganizationDialog>();
    }
    // Sets the answer itself, so it does not depend on the rule an earlier test left behind. The
    // active category button is the sign that the tree has arrived; on a timeout the result is
    // null, which callers must check.
    CreateOrganizationDialog* openLoaded()
    {
        rig_.answer(kCategories, categoryTree());
        CreateOrganizationDialog* dialog = open();
        if (!dialog ||
            !QTest::qWaitFor([dialog] { return dialog->form()->categoryButton()->isActive(); },
                             kWait))
            return nullptr;
        return dialog;
    }
    // Looks at whichever dialog is on top, so it speaks for the form only after choose() has
    // returned to it. Without a holder it is false too.
    bool acceptActive() const
    {
        crv::gui::DialogHolder* holder = rig_.currentHolder();
        return holder && holder->acceptButton()->isActive();
    }
    // Types into the fields through key events, which adds to the text already there. An empty
    // argument therefore leaves its field unchanged.
    static void fill(CreateOrganizationContent* form, const QString& title, const QString& first,
                     const QString& last, const QString& email)
    {
        QTest::keyClicks(form->titleInput(), title);
        QTest::keyClicks(form->firstNameInput(), first);
        QTest::keyClicks(form->lastNameInput(), last);
        QTest::keyClicks(form->emailInput(), email);
    }
    // Opens a picker by its button and clicks its row; back on the form.
    bool choose(crv::gui::TextButton* button, int row)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        OrgCategoriesDialog* picker = rig_.waitFor<OrgCategoriesDialog>();
        if (!picker || !clickRow(picker, row))
            return false;
        // The form must be current again and the overlay settled before the caller goes on;
        // otherwise the next click or acceptActive() could still meet the closing picker.
        return QTest::qWaitFor([this] { return rig_.current<CreateOrganizationDialog>(); },
                               kWait) &&
               rig_.settleBox();
    }
    static bool clickRow(OrgCategoriesDialog* picker, int row)
    {
        crv::gui::ListView* view = picker->list()->listView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        // A row outside the model has no valid rectangle. Reporting it makes the caller's check
        // fail instead of clicking at a meaningless point.
        if (!rect.isValid())
            return false;
        // visualRect() is given in viewport coordinates, so the click has to go to the viewport
        // and not to the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    }

    // One rig serves every test function; its server keeps rules and arrivals between them.
    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCreateOrganizationDialog>(argc, argv);
}

#include "tst_createorganizationdialog.moc"
