// The long message dialog on a real organisation context at the loopback
// test server: the text of a cached document at once, a download the server
// serves or refuses, the context menu with its copy and save actions, and
// the real save dialog driven from a timer.

#include "base/model/documentmedia.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/documentsaving.h"
#include "gui/callmeetingdialogs/longmessagedialog.h"
#include "gui/widgets/contextmenu.h"
#include "gui/widgets/label.h"
#include "tests/gui/historylinks/documentrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/filestore.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <memory>

using crv::base::RVDocumentMedia;
using crv::gui::ContextMenu;
using crv::gui::LongMessageDialog;
using ctxtest::kWait;

namespace {

// Finds the context menu among the application's top-level windows, as the dialog does not hand it
// out. Hidden menus are passed over, so a menu that has closed but is not deleted yet does not
// count as open.
ContextMenu* openMenu()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = dynamic_cast<ContextMenu*>(widget);
        if (menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

}  // namespace

// Each test builds its dialog directly, without a main window or overlay. Messages to the user go
// to a recording facade, where the tests read them back as text.
class TestLongMessageDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void cachedTextShowsAtOnce_data();
    void cachedTextShowsAtOnce();
    void downloadThenMenuCopiesTheText();
    void failedDownload();
    void saveAsSuggestsADocumentName();
    void saveAsAfterResetSavesNothing();
    void contextResetCloses();

private:
    RVDocumentMedia* document(const QByteArray& bytes, bool cached);
    int partsOf(quint64 fileId) { return docs_.partsOf(fileId); }
    LongMessageDialog* open(RVDocumentMedia* media, const QString& sender);

    doctest::DocumentRig docs_;
    // Refers into docs_, so it has to stay declared after it.
    ctxtest::ContextRig& rig_ = docs_.context;
    // Holds the application's storage, the cached documents and the saved copies, and is removed
    // with the test object.
    QTemporaryDir dir_;
    guitest::RecordingFacade facade_;
    // The dialog has no parent; the test owns it. open() replaces it and cleanup() destroys it.
    std::unique_ptr<LongMessageDialog> dialog_;
    // Raised before use, so the first document gets 0x7501. Ids are not reused between tests,
    // which keeps the served parts countable per document.
    quint64 nextId_ = 0x7500;
};

void TestLongMessageDialog::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Set before the rig starts, so that it already works in the temporary directory.
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QString reason;
    if (!docs_.start(&facade_, &reason))
        QFAIL(qPrintable(reason));
}

void TestLongMessageDialog::cleanupTestCase()
{
    docs_.finish();
}

void TestLongMessageDialog::init()
{
    docs_.begin();
    facade_.clear();
}

void TestLongMessageDialog::cleanup()
{
    // Deleting a menu takes it off the list of top-level windows, so the loop moves on to the next
    // and ends when none is visible.
    while (ContextMenu* menu = openMenu())
        delete menu;
    // The dialog goes before the rig ends the test, since it was built on a document from that
    // rig.
    dialog_.reset();
    docs_.end();
}

// Makes a text document that is either local or remote. A cached one gets a file with the bytes
// and gives none to the server; otherwise the path stays empty and the server holds the bytes.
// Returns null if the file cannot be written completely.
RVDocumentMedia* TestLongMessageDialog::document(const QByteArray& bytes, bool cached)
{
    const quint64 id = ++nextId_;
    QString path;
    if (cached) {
        // The id appears in decimal: 0x7501 becomes long-29953.txt. saveAsSuggestsADocumentName()
        // builds the same name again to find this file.
        path = dir_.filePath(QStringLiteral("long-%1.txt").arg(id));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return nullptr;
    }
    return docs_.document(id, QStringLiteral("text/plain"), QString(), path,
                          cached ? QByteArray() : bytes);
}

// Takes the place of the overlay: sizes the dialog to its own width and a fixed height, then calls
// prepare(). The returned pointer stays valid until the next open() or cleanup().
LongMessageDialog* TestLongMessageDialog::open(RVDocumentMedia* media, const QString& sender)
{
    dialog_ = std::make_unique<LongMessageDialog>(media, sender);
    dialog_->resize(dialog_->metrics().width, 300);
    dialog_->prepare();
    return dialog_.get();
}

void TestLongMessageDialog::cachedTextShowsAtOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-8") << QByteArray("Grüße, a long message.\nSecond line.");
    // 0xff and 0xfe cannot occur in UTF-8, and 0xc3 opens a two-byte sequence that the space
    // breaks off. The space also ends the hex escape, which would otherwise take in the "e" of
    // "end".
    QTest::newRow("invalid utf-8") << QByteArray("ok \xff\xfe\xc3 end");
}

void TestLongMessageDialog::cachedTextShowsAtOnce()
{
    QFETCH(QByteArray, bytes);
    RVDocumentMedia* media = document(bytes, true);
    QVERIFY(media && media->isDownloaded());
    LongMessageDialog* dialog = open(media, QStringLiteral("Alice"));
    QCOMPARE(dialog->title(), QStringLiteral("Message from Alice"));
    QCOMPARE(dialog->context(), static_cast<crv::base::Context*>(rig_.context.get()));
    QCOMPARE(dialog->label()->text(), QString::fromUtf8(bytes));
    // The replacement character has to appear in the invalid row and be absent in the other, so
    // broken bytes are shown as such and do not empty the text.
    QCOMPARE(dialog->label()->text().contains(QChar(QChar::ReplacementCharacter)),
             QString::fromLatin1(QTest::currentDataTag()).startsWith("invalid"));
    QVERIFY(!media->isDownloading());
    // No part was requested from the server, so the text came from the local file.
    QCOMPARE(partsOf(quint64(media->id())), 0);
    if (QString::fromLatin1(QTest::currentDataTag()) == "utf-8") {
        QVERIFY(guitest::showAndExpose(dialog));
        guitest::saveScreenshot(dialog, QStringLiteral("long-message"));
    }
}

void TestLongMessageDialog::downloadThenMenuCopiesTheText()
{
    const QByteArray bytes("the whole long text");
    RVDocumentMedia* media = document(bytes, false);
    RVDocumentMedia* other = document("other", false);
    QVERIFY(media && other);
    // The server leaves file requests unanswered, which holds the dialog in its loading state for
    // as long as the checks need.
    rig_.silence(testserver::FileStore::kGetFile);
    LongMessageDialog* dialog = open(media, QString());
    QCOMPARE(dialog->title(), QStringLiteral("Message from "));
    QVERIFY(media->isDownloading());
    QCOMPARE(dialog->label()->text(), QStringLiteral("Loading..."));
    QVERIFY(guitest::showAndExpose(dialog));

    // Before the download has finished there is no menu.
    dialog->showContextMenu(QPoint(5, 5));
    QVERIFY(!openMenu());
    // Notices for other media change nothing.
    dialog->onFileMediaLoaded(other);
    // Both kinds of notice are tried, success and failure, since the dialog has to compare the
    // document in either.
    dialog->onFileMediaLoadFailed(other);
    QCOMPARE(dialog->label()->text(), QStringLiteral("Loading..."));

    // Drops the download that waits for an answer, then starts another with the server answering
    // again. The dialog stays open throughout and has to pick up the text from the notice alone.
    media->cancelDownload();
    rig_.answerDefault(testserver::FileStore::kGetFile);
    media->download(QString());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(), QString::fromUtf8(bytes), kWait);
    // The counterpart to the cached case: here the bytes did come from the server.
    QVERIFY(partsOf(quint64(media->id())) > 0);

    // A known text first, so the comparison below cannot pass on something left in the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The menu's fades run on a fake clock.
    guitest::FakeAnimationClock clock;
    dialog->showContextMenu(QPoint(5, 5));
    ContextMenu* menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy Text"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Save As.."));
    clock.advance(200);
    guitest::saveScreenshot(menu, QStringLiteral("long-message-menu"));
    // The menu deletes itself after closing, so its end is observed through a guarded pointer.
    const QPointer<ContextMenu> alive(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(0).center());
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QString::fromUtf8(bytes),
                              kWait);
    // The whole filtered list is compared, so a second message would fail the test too.
    QCOMPARE(facade_.calls.filter(QStringLiteral("showInfo")),
             QStringList{QStringLiteral("showInfo Text copied to clipboard. ")});
    // The clock stands still unless advanced, so the menu could not finish its closing fade
    // without this. The deletion may then still wait for the event loop.
    clock.advance(300);
    QTRY_VERIFY_WITH_TIMEOUT(!alive, kWait);
}

void TestLongMessageDialog::failedDownload()
{
    // Not on the server: the download fails.
    RVDocumentMedia* media =
        docs_.document(++nextId_, QStringLiteral("text/plain"), QString(), QString(), QByteArray());
    QVERIFY(media);
    LongMessageDialog* dialog = open(media, QStringLiteral("Bob"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(), QStringLiteral("Failed to load document"),
                              kWait);
    // A failed document offers nothing to copy or save, so it gets no menu either.
    dialog->showContextMenu(QPoint(5, 5));
    QVERIFY(!openMenu());

    // A later download that succeeds shows the text.
    // The size the record announced.
    const QByteArray bytes("ten bytes!");
    rig_.server().addFile(quint64(media->id()), doctest::kAccessHash, bytes);
    // The same dialog is still open. The failure must not be final for it: a later success
    // replaces the error text.
    media->download(QString());
    QTRY_COMPARE_WITH_TIMEOUT(dialog->label()->text(), QString::fromUtf8(bytes), kWait);
}

void TestLongMessageDialog::saveAsSuggestsADocumentName()
{
    const QByteArray bytes("saved long text");
    RVDocumentMedia* media = document(bytes, true);
    LongMessageDialog* dialog = open(media, QStringLiteral("Carol"));
    doctest::SaveDialogSeen seen;
    // Armed beforehand, because saveAs() does not return until the modal save dialog has been
    // answered.
    doctest::onSaveDialog(this, dir_.path(), QStringLiteral("kept.txt"), &seen);
    dialog->saveAs();
    // A fixed name is proposed, not that of the cached file, which is named after the id.
    QCOMPARE(seen.proposed, QStringLiteral("document.txt"));
    QCOMPARE(
        seen.filters,
        QStringList{QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")).filterString()});
    // The copy is made in the background, so the file is opened anew at every try. As long as it
    // is missing, the lambda returns an empty array and the wait goes on.
    QTRY_COMPARE_WITH_TIMEOUT(
        [&] {
            QFile file(dir_.filePath(QStringLiteral("kept.txt")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }(),
        bytes, kWait);
    QVERIFY(facade_.calls.filter(QStringLiteral("showInfo")).isEmpty());

    // The cached file itself as the target already exists.
    const QString cachedName = QStringLiteral("long-%1.txt").arg(quint64(media->id()));
    QVERIFY(QFile::exists(dir_.filePath(cachedName)));
    // Source and target are now the same file.
    doctest::onSaveDialog(this, dir_.path(), cachedName, &seen);
    dialog->saveAs();
    QTRY_COMPARE_WITH_TIMEOUT(facade_.calls.filter(QStringLiteral("showInfo")),
                              QStringList{QStringLiteral("showInfo File already exists. ")}, kWait);
    QFile cached(dir_.filePath(cachedName));
    QVERIFY(cached.open(QIODevice::ReadOnly));
    // The refusal has to come before anything is written: opening the target for writing would
    // have emptied the only copy.
    QCOMPARE(cached.readAll(), bytes);
}

// The model is reset while the save dialog is open (a sign-out from
// elsewhere): the path chosen afterwards finds no document and saves nothing.
void TestLongMessageDialog::saveAsAfterResetSavesNothing()
{
    RVDocumentMedia* media = document("dropped text", true);
    QVERIFY(media);
    bool answered = false;
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    // Runs inside the event loop of the modal dialog, while saveDocumentAs() below is still
    // waiting for its result.
    connect(timer, &QTimer::timeout, this, [this, timer, &answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Early ticks may come before the dialog is up; they do nothing and the next one looks
        // again.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything else, so that a further tick cannot repeat the reset.
        timer->stop();
        timer->deleteLater();
        // Comes before the path is accepted, so the document is gone by the time the save goes on
        // with the chosen name.
        rig_.context->reset();
        // The object name of the line edit in Qt's own file dialog. Without it the dialog is
        // rejected, so that the test fails below and does not hang.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            return;
        }
        // Keeps a second modal question from appearing, which nothing here would answer.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setDirectory(dir_.path());
        edit->setText(QStringLiteral("after-reset.txt"));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
        answered = true;
    });
    timer->start();
    crv::gui::saveDocumentAs(media, QStringLiteral("document.txt"));
    // Without this the test could pass for the wrong reason: a dialog that was rejected leaves no
    // file either.
    QVERIFY(answered);
    // A copy would run on the pool.
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("after-reset.txt"))));
}

// A context reset frees the document: the dialog lets it go, and its menu
// no longer reaches it.
void TestLongMessageDialog::contextResetCloses()
{
    RVDocumentMedia* media = document("gone text", true);
    QVERIFY(media);
    LongMessageDialog* dialog = open(media, QStringLiteral("Rita"));
    rig_.context->reset();
    // Paints at once, so any use of the freed document while drawing would show here and not at
    // some later time.
    dialog->repaint();
    // Sends the label's own signal, the way a right click would, so the connection to the dialog
    // is covered as well.
    emit dialog->label()->customContextMenuRequested(QPoint(2, 2));
    QVERIFY(!openMenu());
}

BRIVOLA_GUI_TEST_MAIN(TestLongMessageDialog)
#include "tst_longmessagedialog.moc"
