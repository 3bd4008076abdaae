// The sign-in code's resend choice and the country code picker on the real
// overlay of the main window.

#include "base/model/countriesmodel.h"
#include "gui/callmeetingdialogs/countrycodedialog.h"
#include "gui/callmeetingdialogs/securecodedata.h"
#include "gui/callmeetingdialogs/securecoderesenddialog.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/listview.h"
#include "gui/widgets/searchfield.h"
#include "tests/gui/windows/facaderig.h"
#include "tl/schema/auth/phone.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

using crv::SecureCodeData;
using crv::gui::CountryCodeDialog;
using crv::gui::SecureCodeResendDialog;
using windowstest::kWait;

namespace {

using TypeList = QList<int>;

// Turns plain type numbers into the delivery data through a real TL_sentCode record, so the tests
// also cover the conversion that SecureCodeData does. Types are appended in the given order, which
// lets a row offer them out of numeric order. A number other than Sms or PhoneCall ends in the
// last branch, and an empty list leaves the record with no offered type.
SecureCodeData offering(const TypeList& types)
{
    using namespace tl::core;
    tl::auth::TL_sentCode sent(TLBool(true), TLstring("hash-2"), {}, TLint(30));
    for (const int type : types) {
        if (type == SecureCodeData::Sms)
            sent.availableDeliveryTypes.append(
                QSharedPointer<tl::auth::TL_authCodeDeliveryTypeSMS>::create());
        else if (type == SecureCodeData::PhoneCall)
            sent.availableDeliveryTypes.append(
                QSharedPointer<tl::auth::TL_authCodeDeliveryTypePhoneCall>::create());
        else
            sent.availableDeliveryTypes.append(
                QSharedPointer<tl::auth::TL_authCodeDeliveryTypeCorvanto>::create());
    }
    return SecureCodeData(sent);
}

// Reads the names through the proxy and not from the source model, so the result has the filter
// applied and the rows in the order the list shows them.
QStringList shownNames(QSortFilterProxyModel* proxy)
{
    QStringList names;
    for (int row = 0; row < proxy->rowCount(); ++row)
        names.append(proxy->index(row, 0).data(crv::CountriesModel::NameRole).toString());
    return names;
}

}  // namespace

// All tests share one rig and one main window. Each puts its own dialog on the overlay, and
// cleanup() empties the overlay again, so that a later waitFor() cannot find a dialog of an
// earlier test.
class TestCodeChoiceDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        // The servers have to run before the rig is set up, and the window comes last. A failure
        // here keeps Qt Test from running the test functions.
        QVERIFY2(rig_.startServers(&reason), qPrintable(reason));
        QVERIFY(rig_.setUp());
        QVERIFY(rig_.showWindow());
    }
    void cleanupTestCase()
    {
        rig_.tearDown();
        rig_.finish();
    }
    // Qt Test calls this after every data row too, also after a failed one.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // One button per offered type, stacked from the top in type order.
    void resendButtons_data()
    {
        QTest::addColumn<TypeList>("offered");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("call only") << TypeList{1} << QStringList{"VOICE CALL"};
        QTest::newRow("none") << TypeList{} << QStringList{};
        // The types are offered as 2, 0 but the texts are expected as 0, 2: the order of the offer
        // must not decide the order of the buttons.
        QTest::newRow("sms and service")
            << TypeList{2, 0} << QStringList{"SEND SMS", "SEND SERVICE MESSAGE"};
    }
    void resendButtons()
    {
        QFETCH(TypeList, offered);
        QFETCH(QStringList, texts);
        auto* dialog = new SecureCodeResendDialog(offering(offered));
        rig_.facade()->showDialog(dialog, true, false);
        // The comparison with the pointer just created also proves that the overlay shows this
        // dialog and not another of the same class.
        QVERIFY(rig_.waitFor<SecureCodeResendDialog>() == dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Resend Code"));
        QStringList shown;
        int y = 0;
        int height = 0;
        // Walks the type numbers and not the offered list, which makes ascending type the expected
        // order from the top.
        for (int type = 0; type < 3; ++type) {
            crv::gui::FlatButton* button = dialog->button(SecureCodeData::DeliveryType(type));
            // button() has to return a widget for a type that is not offered as well; such a
            // button is hidden, not absent.
            QCOMPARE(button->isVisible(), offered.contains(type));
            if (!button->isVisible())
                continue;
            shown.append(button->text());
            // A hidden button must leave no gap. With types 2 and 0 offered, the button of type 2
            // sits at one height plus px8, although type 1 lies between them.
            QCOMPARE(button->y(), y);
            QCOMPARE(button->width(), dialog->width());
            y += button->height() + crv::gui::style.px8;
            // Keeps the height of the last visible button. The total below multiplies it, so it
            // relies on the buttons being equally high.
            height = button->height();
        }
        QCOMPARE(shown, texts);
        // Gaps count between buttons and not after the last one: two buttons need 2 * height +
        // px8. With no button the formula would give -px8, hence the separate zero.
        QCOMPARE(dialog->contentHeight(),
                 offered.isEmpty() ? 0
                                   : int(offered.size()) * height +
                                         (int(offered.size()) - 1) * crv::gui::style.px8);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("resendcode_%1").arg(offered.size()));
    }

    // A click reports its type once, through a queued connection too, and
    // closes.
    void resendChosen()
    {
        auto* dialog = new SecureCodeResendDialog(offering({0, 1}));
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<SecureCodeResendDialog>() == dialog);
        QSignalSpy chosen(dialog, &SecureCodeResendDialog::resend);
        QList<SecureCodeData::DeliveryType> queued;
        QObject receiver;
        // A queued call carries a copy of the argument and runs from the event loop, after the
        // click has returned. That needs a delivery type Qt can store by its meta type. The
        // receiver is declared after the list, so it is destroyed first and the lambda cannot
        // outlive the list it refers to.
        connect(
            dialog, &SecureCodeResendDialog::resend, &receiver,
            [&queued](SecureCodeData::DeliveryType type) { queued.append(type); },
            Qt::QueuedConnection);
        // The holder has to be taken while the dialog is still current, before the click closes
        // it.
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        crv::gui::FlatButton* call = dialog->button(SecureCodeData::PhoneCall);
        QTest::mouseClick(call, Qt::LeftButton, {}, call->rect().center());
        // Checked without waiting: the signal has to be emitted during the click itself, as does
        // the holder's finished signal below.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().value<SecureCodeData::DeliveryType>(),
                 SecureCodeData::PhoneCall);
        QCOMPARE(finished.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(queued.size(), 1, kWait);
        QCOMPARE(queued.first(), SecureCodeData::PhoneCall);
    }

    void resendEscape()
    {
        auto* dialog = new SecureCodeResendDialog(offering({0}));
        rig_.facade()->showDialog(dialog, true, false);
        QVERIFY(rig_.waitFor<SecureCodeResendDialog>() == dialog);
        QSignalSpy chosen(dialog, &SecureCodeResendDialog::resend);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        // The key goes to the holder, which has to close the dialog by itself.
        QTest::keyClick(rig_.currentHolder(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        // Looked at after the holder has finished, so a type reported during the closing would be
        // counted too.
        QCOMPARE(chosen.size(), 0);
    }

    // The query keeps the names that contain it, whatever the case.
    void countryFilter_data()
    {
        QTest::addColumn<QString>("query");
        // Names that must be among the results, not the complete result. The exact count is
        // checked through "rows", where -1 means that the row sets none.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("rows");
        const QStringList ger{"Algeria", "Germany", "Niger", "Nigeria"};
        QTest::newRow("lower") << "ger" << ger << -1;
        QTest::newRow("upper") << "GER" << ger << -1;
        // Two names stand for the whole list here and 241 pins its size, so adding or removing a
        // country in the model means changing this number.
        QTest::newRow("empty") << "" << QStringList{"Aruba", "Zimbabwe"} << 241;
        QTest::newRow("nothing") << "qqx" << QStringList{} << 0;
    }
    void countryFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, kept);
        QFETCH(int, rows);
        CountryCodeDialog* dialog = openCountries();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Country Code"));
        QCOMPARE(dialog->cancelText(), QStringLiteral("Close"));
        QCOMPARE(dialog->searchField()->geometry(),
                 QRect(0, 0, dialog->width(), crv::gui::scaled(35, crv::gui::style.scale)));
        // QRect::bottom() is the last row inside the rectangle: a field 35 high at the top has its
        // bottom at 34. The 1 leads to the first row below it, and the gap follows.
        QCOMPARE(dialog->list()->y(),
                 dialog->searchField()->geometry().bottom() + 1 + crv::gui::style.px16);
        // A query is typed and cleared first, so that the empty row tests a filter being removed.
        // Typing an empty string alone would send no key and show just the initial list.
        QTest::keyClicks(dialog->searchField()->input(), QStringLiteral("x"));
        dialog->searchField()->clear();
        QTest::keyClicks(dialog->searchField()->input(), query);
        const QStringList names = shownNames(dialog->proxy());
        for (const QString& name : kept)
            QVERIFY2(names.contains(name), qPrintable(name));
        // Together with the check above this covers both directions: expected names are kept and
        // others are dropped. An empty query is contained in every name, so that row passes here.
        for (const QString& name : names)
            QVERIFY2(name.contains(query, Qt::CaseInsensitive), qPrintable(name));
        if (rows >= 0)
            QCOMPARE(int(names.size()), rows);
        QStringList sorted = names;
        // QString's own less-than compares code units without regard to the locale, and the proxy
        // has to give that same order.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        // Typing in the search field must not close the dialog.
        QVERIFY(rig_.currentHolder());
        QVERIFY(!rig_.currentHolder()->isFinished());
        guitest::saveScreenshot(rig_.window(),
                                QStringLiteral("countrycode_%1").arg(QTest::currentDataTag()));
    }

    // A click hands back the code without "+" and closes.
    void countryClicked()
    {
        CountryCodeDialog* dialog = openCountries();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->searchField()->input(), QStringLiteral("aruba"));
        // With a single row left, index 0 below is sure to be the searched country.
        QCOMPARE(dialog->proxy()->rowCount(), 1);
        QSignalSpy selected(dialog, &CountryCodeDialog::countryCodeSelected);
        QSignalSpy finished(rig_.currentHolder(), &crv::gui::DialogHolder::finished);
        crv::gui::ListView* list = dialog->list();
        const QRect row = list->visualRect(dialog->proxy()->index(0, 0));
        // visualRect() gives viewport coordinates, so the click has to go to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), QStringLiteral("297"));
        QCOMPARE(finished.size(), 1);
    }

private:
    // Returns what the overlay shows and not the pointer it created, so callers check the result
    // before they use it.
    CountryCodeDialog* openCountries()
    {
        rig_.facade()->showDialog(new CountryCodeDialog, true, false);
        return rig_.waitFor<CountryCodeDialog>();
    }

    windowstest::FacadeRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCodeChoiceDialogs>(argc, argv);
}

#include "tst_codechoicedialogs.moc"
