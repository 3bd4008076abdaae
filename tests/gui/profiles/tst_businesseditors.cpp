// The business profile editor and the photos editor on the real main
// window's overlay, signed in at the loopback test server.

#include "tests/gui/profiles/businessrig.h"

#include "base/model/photocollection.h"
#include "gui/profiles/businessprofiledialog.h"
#include "gui/profiles/businessprofileeditdialog.h"
#include "gui/profiles/businessprofilephotoseditdialog.h"
#include "gui/widgets/autocompletebox.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/messagebox.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/tagsbox.h"
#include "gui/widgets/textinput.h"
#include "tl/schema/business/profileerrors.h"
#include "tl/schema/root/errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using businesstest::arrived;
using businesstest::Info;
using businesstest::kWait;
using businesstest::TLint;
using businesstest::TLlong;
using crv::gui::BusinessProfileEditDialog;
using crv::gui::BusinessProfilePhotosEditDialog;
namespace biz = tl::business;

namespace {

// These ids serve both to count requests and to program the server's reply. Saving sends one of
// the two, depending on whether the account is a business already, and the tests check that the
// other stayed away.
constexpr quint32 kEdit = biz::TLPEditBusinessInfo::kTypeId;
constexpr quint32 kUpgrade = biz::TLPUpgradeToBusiness::kTypeId;
const QString kInvalidForm =
    QStringLiteral("Some data is not entered properly.\nPlease check fields marked red");

// Builds the serialized rejection that setError() hands to the test server. An empty list is fine
// too and gives the same error without any values.
QByteArray wrongInput(const QStringList& values)
{
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLstring>> errors;
    for (const QString& value : values)
        errors.append(tl::core::TLstring(value));
    return testserver::objectBytes(biz::TL_businessProfileErrorInputDataIsWrong(errors));
}

// cdata() takes the constructor id of the string type, and the bytes are read as UTF-8.
QString text(const tl::core::TLstring& value)
{
    return QString::fromStdString(value.cdata(tl::core::TLstring::kTypeId)->value);
}

// The centre of a tile's close mark, in its widget's coordinates.
QPoint closeMark(const crv::gui::TileLayoutItem* item)
{
    // Measured from the tile's right edge and top. With an icon of 10 by 10, a margin of 4, a
    // right edge at 99, a top at 20 and closeIconTop() of 3, the point is x = 99 - 4 - 5 = 90 and
    // y = 20 + 3 + 5 = 28.
    const QSize icon = crv::gui::TileLayout::closeIconSize();
    const QRect rect = item->rect();
    return QPoint(rect.right() - crv::gui::TileLayout::closeIconMargin() - icon.width() / 2,
                  rect.top() + item->closeIconTop() + icon.height() / 2);
}

// Points at the tile, then at its close mark, and clicks the mark; false when
// the pointer never got onto the mark.
bool clickCloseMark(crv::gui::TileLayoutWidget* widget, quint64 id)
{
    crv::gui::TileLayoutItem* item = widget->item(id);
    // An unknown id or an empty icon leaves nothing to aim at, so the caller gets false instead of
    // a click somewhere else.
    if (!item || crv::gui::TileLayout::closeIconSize().isEmpty())
        return false;
    const QRect rect = item->rect();
    // Two pixels inside the left edge is far from the mark, which sits at the right, so this move
    // hovers the tile alone. Tile and mark are then awaited one after the other, as a click before
    // the hover state is set might not count as one on the mark.
    QTest::mouseMove(widget, QPoint(rect.left() + 2, rect.center().y()));
    if (!QTest::qWaitFor([item] { return item->isHovered(); }, kWait))
        return false;
    QTest::mouseMove(widget, closeMark(item));
    if (!QTest::qWaitFor([item] { return item->isCloseHovered(); }, kWait))
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, closeMark(item));
    return true;
}

// Clicks the close mark of the tag with that text.
bool closeTag(crv::gui::TagsBox* box, const QString& tag)
{
    // Finds the id by trying 0 to 999 and comparing the text exactly, so "A" does not find "a".
    // The first match is clicked, and false means that there is no such tag or that its mark could
    // not be reached.
    for (quint64 id = 0; id < 1000; ++id) {
        if (box->tagText(id) == tag)
            return clickCloseMark(box, id);
    }
    return false;
}

// Answers the next file dialog with these files of the folder; `title` gets
// the dialog's title.
class FileDialogAnswer : public QObject {
public:
    // Create this before the click that opens the dialog. A modal dialog can hold its caller in an
    // event loop of its own, where the code after the click does not run but this timer still
    // does.
    FileDialogAnswer(const QString& folder, const QStringList& names)
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this, folder, names] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The edit is found by the object name it has in Qt's own widget dialog, which is why
            // initTestCase() turns native dialogs off. Until such a dialog is active and visible,
            // each tick returns and the next one tries again.
            auto* edit =
                dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!edit || !dialog->isVisible())
                return;
            // Stopped before the dialog is accepted, so one object answers one dialog and a later
            // tick cannot touch another.
            timer_.stop();
            title = dialog->windowTitle();
            dialog->setDirectory(folder);
            QStringList quoted;
            // Quoted names separated by spaces are how the dialog takes several files at once, as
            // in "shop0.png" "shop1.png".
            for (const QString& name : names)
                quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
            edit->setText(quoted.join(QLatin1Char(' ')));
            // accept() is protected in QFileDialog but public in QDialog, so the call goes through
            // the base class. It is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        timer_.start();
    }

    QString title;

private:
    QTimer timer_;
};

}  // namespace

// One signed-in rig serves the whole class, so the own profile, the business flag and the reply
// delays carry over from one test to the next. Tests therefore set the profile they need before
// opening an editor and put delays back to 0. Qt Test runs the slots in the order of declaration,
// which upgradeFromEmpty() relies on, and cleanup() empties the overlay in between.
class TestBusinessEditors : public QObject {
    Q_OBJECT

private:
    businesstest::Rig rig_;

    // Counts what the server has recorded since the last clearRecords(), so tests clear just
    // before the action they measure.
    int arrivals(quint32 method) const
    {
        return int(rig_.service.sessions->arrivals(method).size());
    }
    // Waits until the rig finds the dialog on the overlay. The result may be null when it does not
    // come up, so each caller verifies it.
    BusinessProfileEditDialog* openEditor()
    {
        rig_.facade()->showDialog(new BusinessProfileEditDialog(rig_.account()), true, false);
        return rig_.waitFor<BusinessProfileEditDialog>();
    }
    // A form that passes validation.
    static void fill(BusinessProfileEditDialog::Content* form)
    {
        form->nameInput()->setText(QStringLiteral("Shop"));
        form->setCategory(3);
        form->descriptionInput()->setPlainText(QStringLiteral("Fresh bread"));
        // Text in the input is not a tag yet; addTag() moves it into the tags box.
        form->tagsInput()->setText(QStringLiteral("bread"));
        form->addTag();
        form->locationInput()->setText(QStringLiteral("Harbour"));
    }
    // Puts the account into the state in which saving sends an edit rather than an upgrade. The
    // profile goes in before the flag, so that whatever reacts to the flag finds it there.
    void setOwnProfile(const Info& info)
    {
        rig_.self()->setBusinessProfile(businesstest::profileRecord(info));
        rig_.account()->setBusiness(true);
    }

private slots:
    void initTestCase()
    {
        // The widget file dialog, never a desktop's, so that the test can answer it.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QString reason;
        QVERIFY2(rig_.startAll(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stopAll(); }
    // Runs after each test, a failed one included, so a dialog left open cannot be taken for the
    // next test's own.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // Runs first: the own user has no business profile yet.
    void upgradeFromEmpty()
    {
        QVERIFY(!rig_.self()->hasBusinessProfile());
        QVERIFY(!rig_.account()->isBusiness());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        QVERIFY(form->nameInput()->text().isEmpty());
        // With no tag in the box the input is mandatory. editKeepsPrivacy() shows the opposite
        // case, where the profile brings tags along.
        QVERIFY(form->tagsInput()->isMandatory());
        QVERIFY(form->tagsBox()->tags().isEmpty());
        guitest::saveScreenshot(rig_.window(), QStringLiteral("editor"));

        // An unrelated account update leaves the upgrade form open.
        rig_.account()->notifyUpdated();
        QCOMPARE(rig_.current<BusinessProfileEditDialog>(), editor);

        fill(form);
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kUpgrade), 1, kWait);
        QCOMPARE(arrivals(kEdit), 0);
        const auto sent = arrived<biz::TLPUpgradeToBusiness>(rig_);
        QVERIFY(sent && sent->info);
        const auto* info = sent->info->asInputBusinessInfo();
        QVERIFY(info);
        QCOMPARE(text(info->name), QStringLiteral("Shop"));
        QCOMPARE(info->categoryId.value, 3u);
        const auto* privacy = info->privacy->asBusinessProfilePrivacy();
        // A fresh business profile starts with both privacy switches off.
        QVERIFY(!privacy->searchable.value && !privacy->scheduledCallsEnabled.value);
        // The void answer closes the editor.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessProfileEditDialog>(), kWait);
    }

    void editKeepsPrivacy()
    {
        Info own;
        // The two switches differ on purpose: if saving swapped them or reset both to one value,
        // the checks at the end would fail. The test does not touch them in the form, so the
        // request has to take them from the profile.
        own.searchable = true;
        own.scheduledCalls = false;
        setOwnProfile(own);
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        QCOMPARE(form->nameInput()->text(), own.name);
        QCOMPARE(form->specializationInput()->text(), QStringLiteral("Bakery"));
        QCOMPARE(form->tagsBox()->tags(), own.tags);
        QVERIFY(!form->tagsInput()->isMandatory());
        form->nameInput()->setText(QStringLiteral("Bakery Two"));
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kEdit), 1, kWait);
        QCOMPARE(arrivals(kUpgrade), 0);
        const auto sent = arrived<biz::TLPEditBusinessInfo>(rig_);
        QVERIFY(sent && sent->info);
        const auto* info = sent->info->asInputBusinessInfo();
        QCOMPARE(text(info->name), QStringLiteral("Bakery Two"));
        QCOMPARE(text(info->site), own.site);
        const auto* privacy = info->privacy->asBusinessProfilePrivacy();
        QVERIFY(privacy->searchable.value);
        QVERIFY(!privacy->scheduledCallsEnabled.value);
    }

    void downgradeCloses()
    {
        setOwnProfile(Info());
        QVERIFY(openEditor());
        // The control step: an update with the business flag still on must leave the editor open.
        // That makes the flag's change below the cause of the closing.
        rig_.account()->notifyUpdated();
        QVERIFY(rig_.current<BusinessProfileEditDialog>());
        rig_.account()->setBusiness(false);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessProfileEditDialog>(), kWait);
    }

    void returnInsertsLineBreak()
    {
        setOwnProfile(Info());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        crv::gui::TextInput* description = editor->content()->descriptionInput();
        description->clear();
        description->setFocus();
        rig_.service.sessions->clearRecords();
        QTest::keyClicks(description, QStringLiteral("ab"));
        QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, QStringLiteral("c"));
        QCOMPARE(description->toPlainText(), QStringLiteral("ab\nc"));
        // Return in a line input does not accept either.
        QTest::keyClick(editor->content()->nameInput(), Qt::Key_Return);
        // Sent to the box around the editor as well, so a Return that no input has handled does
        // not save the form either.
        QTest::keyClick(editor->holder(), Qt::Key_Return);
        QCOMPARE(rig_.current<BusinessProfileEditDialog>(), editor);
        // Counts cannot be negative, so a sum of 0 means that neither request was sent.
        QCOMPARE(arrivals(kEdit) + arrivals(kUpgrade), 0);
    }

    // A change of the own profile from elsewhere keeps what the user typed and
    // brings the new values into the inputs left alone.
    void updateKeepsTypedInput()
    {
        Info own;
        setOwnProfile(own);
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        form->nameInput()->setFocus();
        // Selecting the old name first makes the typed one replace it instead of joining it.
        form->nameInput()->selectAll();
        QTest::keyClicks(form->nameInput(), QStringLiteral("Typed Name"));
        form->descriptionInput()->setPlainText(QStringLiteral("Typed text"));
        form->tagsInput()->setText(QStringLiteral("cakes"));
        // Name, description and tags now count as touched. E-mail, website, address, contact and
        // category are left alone and should follow the server.
        form->addTag();

        Info changed;
        changed.name = QStringLiteral("Server Name");
        changed.description = QStringLiteral("Server text");
        changed.email = QStringLiteral("new@bakery.test");
        changed.site = QStringLiteral("new.bakery.test");
        changed.address = QStringLiteral("Dock Road 1");
        changed.tags = {QStringLiteral("rolls")};
        auto update = QSharedPointer<tl::updates::TL_userUpdateBusinessInfoChanged>::create();
        // Organization and user id are those of the signed-in user, which makes this a change of
        // the own profile.
        update->organizationId_ = TLint(businesstest::kOrganization);
        update->userId = TLint(qint32(rig_.self()->peerId().id));
        update->info = businesstest::infoRecord(changed);
        update->updatedAt = QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000200));
        rig_.push(update);
        // The website serves as the signal that the update has been applied. One update carries
        // the other values too, so they are checked without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(form->websiteInput()->text(), changed.site, kWait);
        QCOMPARE(form->emailInput()->text(), changed.email);
        QCOMPARE(form->locationInput()->text(), changed.address);
        QCOMPARE(form->contactInfoInput()->toPlainText(), changed.contact);
        QCOMPARE(form->nameInput()->text(), QStringLiteral("Typed Name"));
        QCOMPARE(form->descriptionInput()->toPlainText(), QStringLiteral("Typed text"));
        // The tag list is kept or replaced as a whole. Because "cakes" was added, the old "bread"
        // stays and the server's "rolls" is not merged in.
        QCOMPARE(form->tagsBox()->tags(),
                 (QStringList{QStringLiteral("bread"), QStringLiteral("cakes")}));
        // Both records hold the same category, so the update must leave it as it was.
        QCOMPARE(form->categoryId(), quint64(own.categoryId));

        // Saving sends the typed values with the new ones.
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kEdit), 1, kWait);
        const auto sent = arrived<biz::TLPEditBusinessInfo>(rig_);
        QVERIFY(sent && sent->info);
        const auto* info = sent->info->asInputBusinessInfo();
        QCOMPARE(text(info->name), QStringLiteral("Typed Name"));
        QCOMPARE(text(info->site), changed.site);
    }

    // A row lists the tags typed in order, how many remain in the box and the caption shown after
    // the last one, empty for no error. The last two columns describe closing one tag afterwards.
    void tags_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // The tag closed afterwards, and whether that clears the message.
        QTest::addColumn<QString>("closed");
        QTest::addColumn<bool>("cleared");
        const QString duplicate = QStringLiteral("Tag already exist");
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty.append(QStringLiteral("t%1").arg(i));
        const QString a = QStringLiteral("a");
        QTest::newRow("twice") << QStringList{"a", "a"} << 1 << duplicate << a << true;
        // Spaces around a tag are dropped before the comparison, so " a " is a duplicate of "a".
        // Closing "a" leaves the message here, where the typed text differs from the tag's, while
        // the row above clears it.
        QTest::newRow("trimmed") << QStringList{"a", " a "} << 1 << duplicate << a << false;
        // Tags differ by case, so both are kept. No message appears, and `cleared` is true because
        // the test expects isError() to equal !cleared.
        QTest::newRow("case") << QStringList{"a", "A"} << 2 << QString() << a << true;
        // The two sides of the limit: t0 to t19 fit without an error, while an added "x" is
        // refused and the count stays 20. Closing t7 then leaves 19, which makes room again and
        // clears the message.
        QTest::newRow("twentieth") << twenty << 20 << QString() << QStringLiteral("t3") << true;
        QTest::newRow("twenty-first")
            << (twenty + QStringList{"x"}) << 20 << QStringLiteral("Tags count is limited to 20")
            << QStringLiteral("t7") << true;
    }
    void tags()
    {
        QFETCH(QStringList, added);
        QFETCH(int, count);
        QFETCH(QString, error);
        QFETCH(QString, closed);
        QFETCH(bool, cleared);
        Info own;
        // The default profile has a tag of its own, which would shift the counts and could clash
        // with the limit.
        own.tags.clear();
        setOwnProfile(own);
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        for (const QString& tag : added) {
            form->tagsInput()->setText(tag);
            form->addTag();
        }
        QCOMPARE(form->tagsBox()->tags().size(), count);
        QCOMPARE(form->tagsInput()->isError(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(form->tagsInput()->shownCaption(), error);
        QVERIFY(closeTag(form->tagsBox(), closed));
        QCOMPARE(form->tagsBox()->tags().size(), count - 1);
        QVERIFY(!form->tagsBox()->hasTag(closed));
        QCOMPARE(form->tagsInput()->isError(), !cleared);
        // One tag has been closed by now, so a count of 1 means that the box is empty and a tag is
        // required again. In the "case" row one of 2 is left and the input stays optional.
        QCOMPARE(form->tagsInput()->isMandatory(), count == 1);
    }

    // An invalid row fills just one of the two fields, which lets the test work out from the row
    // alone which input should be marked.
    void validation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty e-mail") << QString() << QString() << true;
        QTest::newRow("good e-mail") << QStringLiteral("a@b.test") << QString() << true;
        QTest::newRow("bad e-mail") << QStringLiteral("not an address") << QString() << false;
        QTest::newRow("bad website") << QString() << QStringLiteral("no site") << false;
    }
    void validation()
    {
        QFETCH(QString, email);
        QFETCH(QString, site);
        QFETCH(bool, valid);
        setOwnProfile(Info());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        form->emailInput()->setText(email);
        form->websiteInput()->setText(site);
        QCOMPARE(form->validate(), valid);
        // For "bad e-mail" the site is empty, so the e-mail input is expected to be marked and the
        // website input is not; "bad website" is the reverse. A row with both fields filled and
        // one of them good would break this rule.
        QCOMPARE(form->emailInput()->isError(), !valid && !email.isEmpty());
        QCOMPARE(form->websiteInput()->isError(), !valid && !site.isEmpty());
    }

    void lengthsAreCut()
    {
        setOwnProfile(Info());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        form->descriptionInput()->clear();
        // The limits hold for text set by code as well as for typing: 200 characters are cut to
        // 160 here, and 400 to 300 in the contact info below.
        form->descriptionInput()->setPlainText(QString(200, QLatin1Char('d')));
        form->contactInfoInput()->clear();
        form->contactInfoInput()->setPlainText(QString(400, QLatin1Char('c')));
        QCOMPARE(form->descriptionInput()->toPlainText().size(), 160);
        QCOMPARE(form->contactInfoInput()->toPlainText().size(), 300);
    }

    void invalidFormSendsNothing()
    {
        rig_.self()->setBusinessProfile(businesstest::profileRecord(Info()));
        rig_.account()->setBusiness(true);
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        BusinessProfileEditDialog::Content* form = editor->content();
        // Starts from a complete profile and empties one required field after another, so the
        // marks seen later come from these steps.
        form->nameInput()->clear();
        form->descriptionInput()->clear();
        form->locationInput()->clear();
        QVERIFY(closeTag(form->tagsBox(), QStringLiteral("bread")));
        QVERIFY(form->tagsBox()->tags().isEmpty());
        // Category 0 counts as none chosen, which is why the specialization input is expected
        // among the marked ones.
        form->setCategory(0);
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        // The message opens above the editor, so the form is still there to be inspected.
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), kInvalidForm, kWait);
        // The list needs a single element type, hence the casts to QWidget. The cast back in the
        // loop is unchecked and relies on the four being line inputs; the description is a text
        // input and is checked apart.
        for (QWidget* input :
             {static_cast<QWidget*>(form->nameInput()), static_cast<QWidget*>(form->tagsInput()),
              static_cast<QWidget*>(form->specializationInput()),
              static_cast<QWidget*>(form->locationInput())})
            QVERIFY(static_cast<crv::gui::LineInput*>(input)->isError());
        QVERIFY(form->descriptionInput()->isError());
        // The contact info was not emptied, so it must stay unmarked.
        QVERIFY(!form->contactInfoInput()->isError());
        QCOMPARE(arrivals(kEdit) + arrivals(kUpgrade), 0);
    }

    // The values inside the error choose the message: "Phone number" brings the one about the
    // phone, "name" the general one. For another kind of error the expected text is empty.
    void rejection_data()
    {
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QString>("box");
        QTest::newRow("code 8") << wrongInput({QStringLiteral("name")})
                                << QStringLiteral("Invalid data entered.");
        QTest::newRow("code 8 about the phone")
            << wrongInput({QStringLiteral("Phone number")})
            << QStringLiteral("Invalid phone operator entered.");
        QTest::newRow("other error")
            << testserver::objectBytes(tl::TL_errorInternalServerError()) << QString();
    }
    void rejection()
    {
        QFETCH(QByteArray, error);
        QFETCH(QString, box);
        setOwnProfile(Info());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        rig_.business->setError(kEdit, error);
        // The delay keeps the reply away long enough for the check right after the click to see
        // the editor disabled.
        rig_.business->setDelay(kEdit, 200);
        QVERIFY(rig_.clickHolder(true));
        // Busy until the reply.
        QVERIFY(!editor->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(editor->isEnabled(), kWait);
        // The rig is shared, so the delay must not slow down the edits of later tests.
        rig_.business->setDelay(kEdit, 0);
        QCOMPARE(rig_.currentText(), box);
        // A rejected save leaves the editor in its box, so the user can correct the data and try
        // again.
        QVERIFY(editor->holder());
    }

    void closingDropsTheReply()
    {
        setOwnProfile(Info());
        BusinessProfileEditDialog* editor = openEditor();
        QVERIFY(editor);
        rig_.business->setError(kEdit, wrongInput({}));
        rig_.business->setDelay(kEdit, 300);
        rig_.service.sessions->clearRecords();
        QVERIFY(rig_.clickHolder(true));
        // The editor is closed only after the server has the request. Otherwise closing might keep
        // it from being sent, and there would be no reply to drop.
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kEdit), 1, kWait);
        QVERIFY(rig_.clickHolder(false));
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.current<BusinessProfileEditDialog>(), kWait);
        rig_.business->setDelay(kEdit, 0);
        // An answer asked later and delayed longer comes after the rejection.
        rig_.business->setDelay(biz::TLPGetBusinessCurrentAvailability::kTypeId, 600);
        crv::base::RVUser* other = rig_.person();
        other->setBusinessProfile(businesstest::profileRecord(Info()));
        rig_.facade()->showBusinessProfile(other);
        auto* card = rig_.waitFor<crv::gui::BusinessProfileDialog>();
        QVERIFY(card);
        // "Busy" shows that the 600 ms answer is in, and by then the 300 ms rejection has come as
        // well. Without this wait, the check for no box could pass simply by running too early.
        QTRY_COMPARE_WITH_TIMEOUT(card->content()->availabilityLabel()->text(),
                                  QStringLiteral("Busy"), kWait);
        rig_.business->setDelay(biz::TLPGetBusinessCurrentAvailability::kTypeId, 0);
        QVERIFY(!rig_.currentBox());
    }

    void photosEditor()
    {
        setOwnProfile(Info());
        crv::base::RVUser* self = rig_.self();
        QList<crv::base::RVPhotoMedia*> photos;
        for (qint64 id : {9301, 9302, 9303})
            photos.append(rig_.model()->addPhoto(msgrig::photoOf(id)));
        self->photoGallery()->setPhotos(photos);
        rig_.facade()->showDialog(new BusinessProfilePhotosEditDialog(), true, false);
        auto* editor = rig_.waitFor<BusinessProfilePhotosEditDialog>();
        QVERIFY(editor);
        crv::gui::PhotoGallery* gallery = editor->content()->gallery();
        QCOMPARE(gallery->count(), 3);
        QCOMPARE(gallery->closeMode(), 1);
        guitest::saveScreenshot(rig_.window(), QStringLiteral("photos_editor"));

        rig_.service.sessions->clearRecords();
        // The middle one of three photos is removed, so a request that named a neighbour would not
        // match 9302.
        QVERIFY(clickCloseMark(gallery, 9302));
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(biz::TLPDelBusinessProfileGalleryPhoto::kTypeId), 1,
                                  kWait);
        const auto deletion = arrived<biz::TLPDelBusinessProfileGalleryPhoto>(rig_);
        QVERIFY(deletion);
        QCOMPARE(deletion->photoId.value, 9302u);
        // The tile stays until the server reports the removal.
        QCOMPARE(gallery->count(), 3);
        auto update =
            QSharedPointer<tl::updates::TL_userUpdateBusinessProfileGalleryPhotoRemoved>::create();
        update->organizationId_ = TLint(businesstest::kOrganization);
        update->userId = TLint(qint32(self->peerId().id));
        // The update names the photo by the same id that the deletion request carried, and the
        // user as the own one. Without that match the gallery would have no tile to drop.
        update->fileId = TLlong(9302);
        update->updatedAt = QSharedPointer<tl::TL_dateTime>::create(TLlong(1700000100));
        rig_.push(update);
        QTRY_COMPARE_WITH_TIMEOUT(gallery->count(), 2, kWait);
        QVERIFY(!gallery->item(9302));
        // With one tile fewer the gallery may get lower, and the editor's content has to follow
        // its height.
        QCOMPARE(editor->contentHeight(), gallery->height());
    }

    void addPhotosUploads()
    {
        setOwnProfile(Info());
        // The folder and its images are deleted when this object goes out of scope, so it has to
        // live until the uploads are done.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Two different sizes, so that an uploaded file can be told apart by its dimensions alone.
        const QList<QSize> sizes{QSize(120, 80), QSize(64, 96)};
        QStringList names;
        for (int i = 0; i < int(sizes.size()); ++i) {
            QImage image(sizes.at(i), QImage::Format_RGB32);
            image.fill(QColor(40 * i, 120, 200));
            names.append(QStringLiteral("shop%1.png").arg(i));
            QVERIFY(image.save(folder.filePath(names.last()), "PNG"));
        }
        rig_.facade()->showDialog(new BusinessProfilePhotosEditDialog(), true, false);
        auto* editor = rig_.waitFor<BusinessProfilePhotosEditDialog>();
        QVERIFY(editor);
        rig_.service.sessions->clearRecords();
        rig_.service.sessions->clearUploads();

        // Has to exist before the click, because the dialog may block the code that follows.
        FileDialogAnswer answer(folder.path(), names);
        QVERIFY(rig_.clickHolder(true));
        QTRY_COMPARE_WITH_TIMEOUT(answer.title, QStringLiteral("Select files"), kWait);
        constexpr quint32 kAdd = biz::TLPAddBusinessProfileGalleryPhoto::kTypeId;
        // Each chosen file leads to a request of its own, so two files give two requests and,
        // below, two started uploads.
        QTRY_COMPARE_WITH_TIMEOUT(arrivals(kAdd), 2, kWait);
        QCOMPARE(rig_.service.sessions->uploadInits().size(), 2);
        QVERIFY(!rig_.service.sessions->uploadParts().isEmpty());
        // Comparing with an empty list, rather than testing for emptiness, prints the recorded
        // faults when the check fails.
        QCOMPARE(rig_.service.sessions->uploadFaults(), QStringList());
        // Each request names a file whose parts all arrived: one of the two images.
        QList<QSize> uploaded;
        for (int i = 0; i < 2; ++i) {
            const auto add = arrived<biz::TLPAddBusinessProfileGalleryPhoto>(rig_, i);
            QVERIFY(add && add->photo);
            const auto* photo = add->photo->asInputPhotoUploaded();
            QVERIFY(photo && photo->file);
            const auto* file = photo->file->asInputFile();
            QVERIFY(file);
            const QByteArray bytes = rig_.service.sessions->uploadedFile(file->id.value);
            QVERIFY(!bytes.isEmpty());
            // Reads the size from the decoded image, so the check does not depend on how the
            // uploaded bytes are encoded. Data that is no image would give an empty size and fail
            // the comparison.
            uploaded.append(QImage::fromData(bytes).size());
        }
        // The two uploads may finish in either order, so both lists are sorted before they are
        // compared. Width decides first and height breaks ties, which puts 64 by 96 before 120 by
        // 80.
        const auto bySize = [](const QSize& a, const QSize& b) {
            return a.width() < b.width() || (a.width() == b.width() && a.height() < b.height());
        };
        std::sort(uploaded.begin(), uploaded.end(), bySize);
        QList<QSize> expected = sizes;
        std::sort(expected.begin(), expected.end(), bySize);
        QCOMPARE(uploaded, expected);
        // The editor stays open for the photos to come.
        QCOMPARE(rig_.current<BusinessProfilePhotosEditDialog>(), editor);
    }
};

int main(int argc, char** argv)
{
    return businesstest::runWithWindowManager<TestBusinessEditors>(argc, argv);
}

#include "tst_businesseditors.moc"
