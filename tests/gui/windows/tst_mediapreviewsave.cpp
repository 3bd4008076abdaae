// "Save Image As.." of the media preview window under a real window manager:
// the preview bypasses the manager, so the save dialog shows only when the
// preview steps under the managed windows, and the keyboard comes back to the
// preview once the manager hands it to the window under it.

#include "app/appservicesimpl.h"
#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/widgets/contextmenu.h"
#include "gui/windows/mediapreviewwindow.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/server/filestore.h"
#include "tl/schema/root/messagemedia.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <memory>

using crv::base::HistoryMessage;
using crv::base::RVPhotoMedia;
using crv::gui::MediaPreviewWindow;
using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;
using SizeList = tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>>;

namespace {

// Checks window stacking and keyboard focus around the save dialog against what the X server
// reports. The fixture serves a generated JPEG from the test file store, a preview loads it over
// an active main window, and the test then triggers the first entry of the preview's context menu.
// Timers started beforehand inspect and cancel the dialog while it is up. The stacking helpers
// read xwininfo output, so each comparison of two widgets starts external processes.
constexpr int kWait = 20000;
constexpr quint64 kAccessHash = 0x6612;

QByteArray jpeg(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);
    return bytes;
}

// The top-level windows of the display, bottom first, as the server keeps
// them: the manager's frames and the windows that bypass it.
QList<quint64> stacking()
{
    QProcess tree;
    tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    // A failed or slow run gives an empty list, which order() turns into 0, so a polling caller
    // tries again.
    if (!tree.waitForFinished(5000))
        return {};
    QList<quint64> ids;
    // Only child entries start with blanks and then a hex id. The root and parent lines are
    // indented too, but words come first there, so they don't match.
    static const QRegularExpression line(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
    for (const QString& text : QString::fromLocal8Bit(tree.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        // xwininfo prints the topmost child first, so prepending reverses the list: printed 0x30,
        // 0x20, 0x10 becomes 0x10, 0x20, 0x30.
        if (match.hasMatch())
            ids.prepend(match.captured(1).toULongLong(nullptr, 16));
    }
    return ids;
}

// The top-level window of the display that holds the native window: itself,
// or the manager's frame around it.
quint64 topLevelOf(quint64 id, const QList<quint64>& tops)
{
    while (id != 0 && !tops.contains(id)) {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(id), QStringLiteral("-tree")});
        if (!tree.waitForFinished(5000))
            return 0;
        static const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-f]+)"));
        const QRegularExpressionMatch match =
            parent.match(QString::fromLocal8Bit(tree.readAllStandardOutput()));
        id = match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
    }
    return id;
}

// -1 when `a` lies below `b`, 1 when above, 0 when either is not found.
int order(QWidget* a, QWidget* b)
{
    // One snapshot serves both lookups, since indexes from two different listings could not be
    // compared.
    const QList<quint64> tops = stacking();
    const qsizetype ia = tops.indexOf(topLevelOf(quint64(a->winId()), tops));
    const qsizetype ib = tops.indexOf(topLevelOf(quint64(b->winId()), tops));
    if (ia < 0 || ib < 0)
        return 0;
    // The list runs from the bottom up, so index 2 against index 5 means that `a` is lower and
    // gives -1.
    return ia < ib ? -1 : 1;
}

}  // namespace

class TestMediaPreviewSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogShowsAboveAndKeysComeBack();

private:
    QSharedPointer<tl::TL_photo> photo(const QSize& size)
    {
        const QByteArray bytes = jpeg(size);
        // The file and the photo take separate ids from one counter: the first call uses 0xc101
        // for the file and 0xc102 for the photo. The location in the size entry must repeat the id
        // and hash given to addFile, or the download would not find the bytes.
        const quint64 id = ++nextId_;
        rig_.api.server().addFile(id, kAccessHash, bytes);
        SizeList sizes;
        sizes.append(QSharedPointer<tl::TL_photoSize>::create(
            TLstring(QStringLiteral("x")),
            QSharedPointer<tl::TL_fileLocation>::create(TLlong(id), TLint(apitest::kOrganization),
                                                        TLlong(kAccessHash)),
            TLint(size.width()), TLint(size.height()), TLint(qint32(bytes.size()))));
        return QSharedPointer<tl::TL_photo>::create(
            TLlong(++nextId_), TLlong(kAccessHash), TLint(1700), TLstring(QString()),
            QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes);
    }

    // Declared before the rig and so destroyed after it: the storage root lies in this directory.
    QTemporaryDir dir_;
    histrig::Rig rig_;
    quint64 nextId_ = 0xc100;
};

void TestMediaPreviewSave::initTestCase()
{
    QVERIFY(dir_.isValid());
    crv::config::setStorageRootPath(dir_.filePath(QStringLiteral("data")));
    QString reason;
    QVERIFY2(rig_.start(&reason), qPrintable(reason));
    crv::base::installHistoryItemServices();
    // Without a usable xwininfo every order() would be 0 and show up only as long time-outs, so it
    // is checked here first.
    QVERIFY2(!stacking().isEmpty(), "xwininfo lists the windows");
}

void TestMediaPreviewSave::dialogShowsAboveAndKeysComeBack()
{
    rig_.begin();
    // Runs even when a failed check returns early. The windows and services below are declared
    // later, so they are destroyed before the rig ends.
    const auto end = qScopeGuard([this] { rig_.end(); });
    QVERIFY(rig_.context()->dataCache()->initialize());
    auto* message = dynamic_cast<HistoryMessage*>(
        rig_.history->createMessage(histrig::message(histrig::kFriend, 301)));
    QVERIFY(message);
    message->setMedia(QSharedPointer<tl::TL_messageMediaPhoto>::create(photo(QSize(300, 200))));
    rig_.history->addMediaId(0, 301);
    auto* media = dynamic_cast<RVPhotoMedia*>(message->media()->mediaData());
    QVERIFY(media);

    // The main window, which the manager keeps and the preview covers.
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.resize(400, 300);
    QVERIFY(guitest::showAndExpose(&main));
    // The main window must have been active once before the preview covers it, since the manager
    // is later expected to hand the keyboard to it.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    MediaPreviewWindow preview;
    preview.showMedia(0, media, message, -1);
    QVERIFY(preview.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(preview.fullPhoto() && preview.fullPhoto()->isLoaded(), kWait);
    // Focus and stacking are settled before the save starts, so that the same checks at the end
    // prove a return to this state.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), preview.windowHandle(), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(order(&preview, &main), 1, kWait);

    crv::RVAppServices services;
    crv::AppServices::registerImplementation(&services);
    // Declared after the services object, so the registration is cleared before the object it
    // points to is destroyed.
    const auto unregister = qScopeGuard([] { crv::AppServices::registerImplementation(nullptr); });
    // While the dialog is up: where it lies against the preview; then it is
    // cancelled.
    int dialogOrder = 0;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() ||
            !dialog->windowHandle()->isExposed())
            return;
        dialogOrder = order(dialog, &preview);
        // An exposed dialog may not have its final place yet, so any order but 1 leaves it open
        // for the next tick to look again.
        if (dialogOrder != 1)
            return;
        poll.stop();
        answered = true;
        dialog->reject();
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // Fires once after 20 s and closes a dialog that never reached the right place, so that a call
    // waiting for the dialog can return. The wait below allows 5 s more than this timer, and then
    // the answered flag tells the two outcomes apart.
    connect(&giveUp, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    poll.start();
    giveUp.start(kWait);

    // Recording starts before the menu opens, since the main window may hold the focus only
    // briefly.
    QSignalSpy focus(qGuiApp, &QGuiApplication::focusWindowChanged);
    QTest::mousePress(&preview, Qt::RightButton, {}, preview.photoRect().center());
    // Guarded because the menu may be deleted before the end of the test; the final delete then
    // gets null and does nothing.
    const QPointer<crv::gui::ContextMenu> menu = preview.contextMenu();
    QVERIFY(menu);
    // Raises the signal of the first entry directly, without a click, so the save entry has to
    // stay first in the menu.
    menu->actions().at(0)->toggled(true);
    QTRY_VERIFY_WITH_TIMEOUT(answered || !giveUp.isActive(), kWait + 5000);
    QVERIFY2(answered, "the save dialog never came above the preview");
    QCOMPARE(dialogOrder, 1);

    // The preview is back on top, and the keys that the manager gave the
    // main window come back to it.
    QTRY_COMPARE_WITH_TIMEOUT(order(&preview, &main), 1, kWait);
    const auto reached = [&focus](QWidget* widget) {
        for (const QList<QVariant>& args : std::as_const(focus)) {
            if (args.at(0).value<QWindow*>() == widget->windowHandle())
                return true;
        }
        return false;
    };
    // Looks through the recorded changes and not at the current focus, which may already have gone
    // back to the preview.
    QTRY_VERIFY_WITH_TIMEOUT(reached(&main), kWait);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), preview.windowHandle(), kWait);
    guitest::saveScreenshot(&preview, QStringLiteral("mediapreview-after-save"));
    // The key event is sent straight to the preview widget, so the return of the keyboard is
    // proved by the focus check above and not by this key.
    QTest::keyClick(&preview, Qt::Key_Escape);
    QVERIFY(!preview.isVisible());
    delete menu.data();
}

BRIVOLA_GUI_TEST_MAIN_WM(TestMediaPreviewSave)
#include "tst_mediapreviewsave.moc"
