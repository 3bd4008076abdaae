// The guest invitation of a running conference: phone and e-mail entries,
// their normalisation and duplicates, the send button's state and what the
// loopback server receives, on the real main window with organisation 7.

#include "tests/gui/callscreens/callviewrig.h"

#include "base/api/conferencepeer.h"
#include "gui/callscreens/callinvitationdialog.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/tilelayoutwidget.h"
#include "tl/schema/conversation/editing.h"

using callviewtest::CallViewRig;
using crv::gui::CallInvitationDialog;
using crv::gui::EmailPhoneItem;
using dialogtest::kWait;
using tl::conversation::TLPSendConferenceCallInvitation;

namespace {

// Keeps the order of the list, which matters because the expected request is compared byte by
// byte. An empty list gives an empty vector, as for a row without e-mails.
tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLstring>> strings(const QStringList& list)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLstring>> out;
    for (const QString& s : list)
        out.append(tl::core::TLstring(s));
    return out;
}

}  // namespace

// The rig is started once, while every test and data row enters its own conference and leaves it
// afterwards. Requests are counted relative to a number taken at the start of a test, so earlier
// rows do not disturb the result.
class TestCallInvitationDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void init()
    {
        // An own, moderated conference; the tests then find its call in the model under kChat.
        callviewtest::Situation s;
        s.conference = crv::base::ConferenceCallType::Moderated;
        s.own = true;
        rig_.enter(s);
    }
    void cleanup()
    {
        // The box goes first, since a dialog left open by a failed test was built on the call of
        // the conference being left.
        QVERIFY(rig_.clearOverlay());
        QVERIFY(rig_.leave());
    }

    void normalization_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("normalized");
        // Blanks and the dash are dropped but the parentheses stay, so the area code remains
        // marked in the result.
        QTest::newRow("blanks, parentheses, dash") << "+44 (20) 123-4567"
                                                   << "+44(20)1234567";
        // The dots go and the missing plus is put in front.
        QTest::newRow("dots, no plus") << "44.20.1234.5678"
                                       << "+442012345678";
        QTest::newRow("already plain") << "+12345"
                                       << "+12345";
    }
    void normalization()
    {
        QFETCH(QString, typed);
        QFETCH(QString, normalized);
        QCOMPARE(CallInvitationDialog::normalizedPhone(typed), normalized);
    }

    // Entries one after the other ("" = added, else the error shown), then
    // what Send hands to the server.
    void entries_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("phones");
        QTest::addColumn<QStringList>("emails");

        QTest::newRow("phone with country and area code")
            << QStringList{"+44 (20) 123-4567"} << QStringList{""} << QStringList{"+44(20)1234567"}
            << QStringList{};
        // Duplicates are found on the normalised number: both spellings become +442012345678, so
        // the second is refused and the server gets one phone.
        QTest::newRow("dots, then the same digits with blanks")
            << QStringList{"44.20.1234.5678", "44 20 1234 5678"}
            << QStringList{"", "This phone number is already added"} << QStringList{"+442012345678"}
            << QStringList{};
        // E-mails are compared without regard to case, yet the one sent keeps the spelling of the
        // first entry.
        QTest::newRow("e-mail differing in case")
            << QStringList{"Ann@Example.org", "ann@example.org"}
            << QStringList{"", "This email is already added"} << QStringList{}
            << QStringList{"Ann@Example.org"};
        // Five digits are the fewest accepted here: 1234 is refused, while 12345 is added and sent
        // as +12345.
        QTest::newRow("letters, four and five digits")
            << QStringList{"abc", "1234", "12345"}
            << QStringList{"Not a correct email or phone number",
                           "Not a correct email or phone number", ""}
            << QStringList{"+12345"} << QStringList{};
        // Mixed entries are split into two lists by kind, each in the order of typing: bo before
        // cy, and +3312345 before +44201234.
        QTest::newRow("phones, then e-mails")
            << QStringList{"bo@example.org", "+331 2345", "cy@example.org", "+4420 1234"}
            << QStringList{"", "", "", ""} << QStringList{"+3312345", "+44201234"}
            << QStringList{"bo@example.org", "cy@example.org"};
    }
    void entries()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, phones);
        QFETCH(QStringList, emails);
        crv::base::ConferenceCall* call = rig_.model()->conferenceCall(callviewtest::kChat);
        QVERIFY(call);
        // Taken before the dialog opens, so that the request of this row is number before + 1.
        const int before = rig_.count(TLPSendConferenceCallInvitation::kTypeId);

        auto* dialog = new CallInvitationDialog(call);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallInvitationDialog>() == dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add Guests"));
        // With no guest yet there is nothing to send.
        QVERIFY(!rig_.currentHolder()->acceptButton()->isActive());

        for (int i = 0; i < typed.size(); ++i) {
            // The dialog leaves the text in place after each try, so without this the next entry
            // would be typed onto the previous one.
            dialog->input()->clear();
            QTest::keyClicks(dialog->input(), typed.at(i));
            const int count = dialog->guests().size();
            QTest::mouseClick(dialog->addButton(), Qt::LeftButton, {},
                              dialog->addButton()->rect().center());
            if (errors.at(i).isEmpty()) {
                QCOMPARE(dialog->guests().size(), count + 1);
                // The tile shows the text as typed, and only the request carries the normalised
                // form: "+44 (20) 123-4567" here, "+44(20)1234567" at the server.
                QCOMPARE(dialog->guests().last()->text(), typed.at(i));
                // In the row with letters this follows two refused entries, so it also shows that
                // an accepted entry clears the earlier error.
                QVERIFY(!dialog->input()->isError());
            } else {
                QCOMPARE(dialog->guests().size(), count);
                QVERIFY(dialog->input()->isError());
                QCOMPARE(dialog->input()->shownCaption(), errors.at(i));
            }
            // The input keeps what was typed.
            QCOMPARE(dialog->input()->text(), typed.at(i));
        }
        // In the duplicate rows the input still shows an error at this point; Send depends on the
        // guests gathered and not on the last entry.
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
        QVERIFY(
            dialogtest::DialogRig::save(rig_.currentHolder(), QStringLiteral("guest-invitation")));
        QVERIFY(rig_.clickBox(true));

        // The whole request is compared, covering the peer, both lists and their order. A wait
        // that runs out returns empty bytes, which cannot match.
        const QByteArray expected = nettest::serializedBytes(TLPSendConferenceCallInvitation(
            crv::base::inputConferencePeer(callviewtest::kChat), strings(phones), strings(emails)));
        QCOMPARE(rig_.waitForRequest(TLPSendConferenceCallInvitation::kTypeId, before + 1),
                 expected);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
    }

    void lengthLimit()
    {
        auto* dialog = new CallInvitationDialog(rig_.model()->conferenceCall(callviewtest::kChat));
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallInvitationDialog>() == dialog);
        // Of 45 letters the first 40 stay: the surplus is cut off and the rest of the text is
        // kept.
        QTest::keyClicks(dialog->input(), QString(45, QLatin1Char('a')));
        QCOMPARE(dialog->input()->text(), QString(40, QLatin1Char('a')));
    }

    // Removing the last guest disables Send again; Cancel sends nothing.
    void removeAndCancel()
    {
        const int before = rig_.count(TLPSendConferenceCallInvitation::kTypeId);
        auto* dialog = new CallInvitationDialog(rig_.model()->conferenceCall(callviewtest::kChat));
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallInvitationDialog>() == dialog);
        QTest::keyClicks(dialog->input(), QStringLiteral("dee@example.org"));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton, {},
                          dialog->addButton()->rect().center());
        QCOMPARE(dialog->guests().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(rig_.currentHolder()->acceptButton()->isActive(), kWait);
        // Emits the list's own signal with the tile's id in place of a click on its close mark, so
        // the dialog's handler does the removal.
        emit dialog->guestList()->itemClosed(dialog->guests().first()->id());
        QVERIFY(dialog->guests().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder()->acceptButton()->isActive(), kWait);
        dialog->input()->clear();
        // A guest is added again so that Cancel has something to discard; with an empty list,
        // sending nothing would prove little.
        QTest::keyClicks(dialog->input(), QStringLiteral("12345"));
        QTest::mouseClick(dialog->addButton(), Qt::LeftButton, {},
                          dialog->addButton()->rect().center());
        QCOMPARE(dialog->guests().size(), 1);
        QVERIFY(rig_.clickBox(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        // Checked once the box has closed, against the count from before the dialog was opened.
        QCOMPARE(rig_.count(TLPSendConferenceCallInvitation::kTypeId), before);
    }

private:
    CallViewRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallInvitationDialog>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_callinvitationdialog.moc"
