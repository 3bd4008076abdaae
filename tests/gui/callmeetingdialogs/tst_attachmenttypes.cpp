// The choice of what a batch of prepared files is: its title, the offered
// rows and what the loopback server receives for each choice, on the real
// overlay with organisation 7 signed in.

#include "tests/gui/callmeetingdialogs/dialogrig.h"

#include "filetasks/filereader.h"
#include "gui/callmeetingdialogs/attachmenttypesdialog.h"
#include "gui/widgets/toolbox.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/inputmedia.h"
#include "tl/schema/testsupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using crv::FileReader;
using crv::gui::AttachmentTypesDialog;
using dialogtest::DialogRig;
using dialogtest::kWait;

namespace {

// The peer each dialog sends to; initTestCase() puts it into the model before any dialog is
// opened.
constexpr qint32 kFriend = 652;
constexpr quint32 kSendMessage = tl::messages::TLPSendMessage::kTypeId;

// What the server got: 'p' an uploaded photo, else the document category
// code as a digit (4 plain file).
QString sentKinds(const DialogRig& rig)
{
    QString out;
    // A null list, meaning a request came from outside the organisation, is read as empty here.
    // The result then looks like nothing sent, so choices() also checks count(), which is -1 in
    // that case.
    for (const testserver::ClientItem& item :
         rig.requests(kSendMessage).value_or(QList<testserver::ClientItem>())) {
        tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
        auto sent = tl::testsupport::readRequest(in).dynamicCast<tl::messages::TLPSendMessage>();
        // A request that does not decode to the expected type, or whose content is not media,
        // leaves this null and ends up as '?' instead of crashing. Each request adds exactly one
        // character, so positions in the result follow the order of arrival.
        auto* content =
            sent && sent->content ? sent->content->asInputMessageContentMedia() : nullptr;
        QSharedPointer<tl::TLInputMedia> media = content ? content->media : nullptr;
        QSharedPointer<tl::TLDocumentType> type;
        if (!media) {
            out += QLatin1Char('?');
            continue;
        }
        if (media->asInputMediaUploadedPhotoExt()) {
            out += QLatin1Char('p');
            continue;
        }
        if (auto* d = media->asInputMediaUploadedDocument())
            type = d->doctype;
        else if (auto* t = media->asInputMediaUploadedThumbDocument())
            type = t->doctype;
        // The type is still null when the media is neither of the two document forms. A document
        // of another category becomes 'x', so a wrong category shows up in the comparison with the
        // expected string.
        if (!type)
            out += QLatin1Char('?');
        else if (type->asDocumentTypeFile())
            out += QLatin1Char('4');
        else if (type->asDocumentTypeMeetingMinutes())
            out += QLatin1Char('0');
        else
            out += QLatin1Char('x');
    }
    return out;
}

}  // namespace

// One signed-in rig serves all rows; what keeps them apart is that the server's records are
// cleared before each row and the overlay after it.
class TestAttachmentTypes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.model()->addUser(
            msgrig::userRecord(kFriend, dialogtest::kOrganization, QStringLiteral("Hale")), true));
    }
    void cleanupTestCase() { rig_.stop(); }
    // choices() compares absolute request counts, so each row has to start from zero.
    void init() { rig_.service.sessions->clearRecords(); }
    // Runs after a failed row too, so a box left open there does not cover the next row's dialog.
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    // Files: 'p' photo, 'd' document. choice -1 closes without a choice.
    void choices_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("sent");

        // Row id 0 sends as photos and id 1 as files. Two photos with choice 1 must therefore
        // arrive as "44", and with choice 0 as "pp".
        QTest::newRow("two photos as files")
            << "pp"
            << "2 images selected" << QList<int>{0, 1} << 1 << "44";
        QTest::newRow("two photos as photos")
            << "pp"
            << "2 images selected" << QList<int>{0, 1} << 0 << "pp";
        // A single document among the files removes row 0 and changes the title from images to
        // files.
        QTest::newRow("a photo and a document") << "pd"
                                                << "2 files selected" << QList<int>{1} << 1 << "44";
        QTest::newRow("one document") << "d"
                                      << "1 file selected" << QList<int>{1} << 1 << "4";
        QTest::newRow("one photo") << "p"
                                   << "1 image selected" << QList<int>{0, 1} << 1 << "4";
        QTest::newRow("closed without a choice") << "dd"
                                                 << "2 files selected" << QList<int>{1} << -1 << "";
    }
    void choices()
    {
        QFETCH(QString, files);
        QFETCH(QString, title);
        QFETCH(QList<int>, offered);
        QFETCH(int, choice);
        QFETCH(QString, sent);

        QList<QSharedPointer<FileReader>> readers;
        // The index is shared by both kinds, so "pd" uses photo0.png and notes1.txt.
        for (int i = 0; i < files.size(); ++i) {
            const QString path = files.at(i) == QLatin1Char('p') ? photo(i) : document(i);
            auto reader = QSharedPointer<FileReader>::create(path);
            // The reader picks the type itself; the check below makes sure that the generated
            // files are recognised as the row intends before the dialog depends on it.
            QVERIFY(reader->initialize(FileReader::Automatic));
            QCOMPARE(reader->type(), files.at(i) == QLatin1Char('p')
                                         ? qint32(FileReader::Photo)
                                         : qint32(FileReader::Document));
            readers.append(reader);
        }
        auto* dialog = new AttachmentTypesDialog(PeerId::User, kFriend, readers);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<AttachmentTypesDialog>() == dialog);
        QCOMPARE(dialog->title(), title);
        QList<int> ids;
        QStringList texts;
        for (crv::gui::MenuToolBoxItem* item : dialog->menu()->items()) {
            ids.append(item->id());
            texts.append(item->text());
            QVERIFY(item->isVisible());
        }
        // Compared as a list, so the order of the rows counts as well as their ids.
        QCOMPARE(ids, offered);
        QCOMPARE(texts.contains(QStringLiteral("Files")), true);
        QVERIFY(DialogRig::save(rig_.currentHolder(),
                                QStringLiteral("attachment-types-%1").arg(files)));

        if (choice < 0) {
            QVERIFY(rig_.dismissBox());
        } else {
            // Found by id and not by position: for "pd" the row with id 1 is the first and only
            // one.
            crv::gui::MenuToolBoxItem* row = nullptr;
            for (crv::gui::MenuToolBoxItem* item : dialog->menu()->items()) {
                if (item->id() == choice)
                    row = item;
            }
            QVERIFY(row);
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        }
        // From here on the dialog pointer is not used again, as its box is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!rig_.currentHolder(), kWait);
        // Each file travels in a message of its own, so the expected count is the length of the
        // string: "44" waits for two requests.
        if (!sent.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(rig_.count(kSendMessage), int(sent.size()), kWait);
        else
            QCOMPARE(rig_.count(kSendMessage), 0);
        QCOMPARE(sentKinds(rig_), sent);
    }

private:
    // Gives an empty path when the picture cannot be written. The red part is 40 * i, which stays
    // within 255 up to i = 6; the rows here need no more than 1.
    QString photo(int i) const
    {
        const QString path = dir_.filePath(QStringLiteral("photo%1.png").arg(i));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 120, 200));
        return image.save(path) ? path : QString();
    }
    QString document(int i) const
    {
        const QString path = dir_.filePath(QStringLiteral("notes%1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("minutes of the day\n");
        // The file object is closed as it goes out of scope, so the text is on disk before a
        // reader opens the path.
        return path;
    }

    // Declared before the rig and so destroyed after it: the files outlive everything the rig
    // holds.
    QTemporaryDir dir_;
    DialogRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestAttachmentTypes>(argc, argv);
}

#include "moc_dialogrig.cpp"
#include "tst_attachmenttypes.moc"
