// The participant snapshot: the picture built from generated remote and
// local frames, and the dialog over the real facade and main window failing
// to take a picture while no video reaches it.

#include "tests/gui/callscreens/callviewrig.h"

#include "gui/callscreens/callsnapshotdialog.h"
#include "gui/callscreens/videowidget.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"

#include <QPainter>

using callviewtest::CallViewRig;
using crv::gui::CallSnapshotDialog;
using dialogtest::kWait;

namespace {

QPixmap frame(const QSize& size, const QColor& colour)
{
    if (size.isEmpty())
        return QPixmap();
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

}  // namespace

class TestCallSnapshotDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { rig_.stop(); }
    void cleanup() { QVERIFY(rig_.clearOverlay()); }

    void compose_data()
    {
        QTest::addColumn<QSize>("remote");
        QTest::addColumn<QSize>("local");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("localRect");
        QTest::newRow("remote and camera")
            << QSize(1280, 720) << QSize(640, 480) << QSize(1679, 730) << QRect(1290, 5, 384, 288);
        QTest::newRow("without camera")
            << QSize(1280, 720) << QSize() << QSize(1290, 730) << QRect();
        QTest::newRow("portrait camera") << QSize(640, 360) << QSize(480, 640)
                                         << QSize(640 + 108 + 15, 370) << QRect(650, 5, 108, 144);
        QTest::newRow("no remote frame") << QSize() << QSize(640, 480) << QSize(0, 0) << QRect();
    }
    void compose()
    {
        QFETCH(QSize, remote);
        QFETCH(QSize, local);
        QFETCH(QSize, picture);
        QFETCH(QRect, localRect);
        const QPixmap out =
            CallSnapshotDialog::composeSnapshot(frame(remote, Qt::red), frame(local, Qt::blue));
        QCOMPARE(out.size(), picture);
        if (out.isNull())
            return;
        const QImage image = out.toImage();
        QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(5 + remote.width() - 1, 5 + remote.height() - 1)),
                 QColor(Qt::red));
        if (localRect.isNull())
            return;
        QCOMPARE(QColor(image.pixel(localRect.topLeft())), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(localRect.bottomRight())), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(localRect.bottomRight() + QPoint(1, 1))), QColor(Qt::black));
    }

    // No renderer for the subscription: the placeholder stays and a take
    // reports the failure, staying live.
    void noVideo()
    {
        auto* dialog =
            new CallSnapshotDialog(callviewtest::kChat, callviewtest::kCallId,
                                   crv::base::CallParticipantId(callviewtest::kOther), 7);
        crv::UiFacade::instance()->showDialog(dialog, false, false);
        QVERIFY(rig_.waitFor<CallSnapshotDialog>() == dialog);
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        QVERIFY(dialog->videoWidget()->isVisible());
        QVERIFY(!dialog->saveButton()->isVisible());
        QVERIFY(!dialog->descriptionInput()->isVisible());
        QVERIFY(dialogtest::DialogRig::save(rig_.currentHolder(), QStringLiteral("snapshot-live")));
        QTest::mouseClick(dialog->takeButton(), Qt::LeftButton, {},
                          dialog->takeButton()->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(rig_.currentText(), QStringLiteral("Unable to create snapshot"),
                                  kWait);
        QCOMPARE(dialog->state(), int(CallSnapshotDialog::Live));
        QVERIFY(dialog->snapshot().isNull());
    }

private:
    CallViewRig rig_;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestCallSnapshotDialog>(argc, argv);
}

#include "tst_callsnapshotdialog.moc"
