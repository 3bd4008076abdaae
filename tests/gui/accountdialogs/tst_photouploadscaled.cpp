// The photo preview on a screen scaled by a fractional factor: a picture
// scaled down into the dialog keeps its logical size and is made in the
// device's pixels.

#include "tests/gui/support/guitest.h"
#include "tests/support/stripes.h"

#include "filetasks/filereader.h"
#include "gui/accountdialogs/photouploaddialog.h"

#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

using crv::FileReader;
using crv::gui::PhotoUploadDialog;

namespace {

constexpr qreal kRatio = 1.5;

}  // namespace

class TestPhotoUploadScaled : public QObject {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(QApplication::primaryScreen()->devicePixelRatio(), kRatio); }

    // A picture twice the device size of the room, in stripes two pixels
    // wide, is painted in stripes one device pixel wide; the set face (no
    // caption) and the send face (caption and compression under it).
    void scaledDownPreviewIsSharp_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::newRow("set") << int(PhotoUploadDialog::PeerPhoto);
        QTest::newRow("send") << int(PhotoUploadDialog::Send);
    }
    void scaledDownPreviewIsSharp()
    {
        QFETCH(int, purpose);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QSize room(320, 160);
        const int deviceWidth = int(std::lround(room.width() * kRatio));
        const QString path = dir.filePath(QStringLiteral("stripes.png"));
        QVERIFY(testsupport::stripedImage(2 * deviceWidth, deviceWidth).save(path));
        auto reader = QSharedPointer<FileReader>::create(path);
        QVERIFY(reader->initialize(FileReader::Automatic));
        QCOMPARE(reader->type(), qint32(FileReader::Photo));
        QCOMPARE(reader->image().width(), 2 * deviceWidth);

        PhotoUploadDialog dialog(purpose, reader, 0, 1);
        dialog.resize(room.width(), room.height() + 200);
        QCOMPARE(dialog.devicePixelRatioF(), kRatio);
        dialog.layoutContent();
        const QRect shown = dialog.previewRect();
        // The logical size: as wide as the room, the picture's shape.
        QCOMPARE(shown.width(), dialog.width());
        QVERIFY(std::abs(shown.height() - shown.width() / 2) <= 1);
        QCOMPARE(dialog.preview().devicePixelRatio(), kRatio);

        QImage painted(int(std::ceil(dialog.width() * kRatio)),
                       int(std::ceil(dialog.height() * kRatio)), QImage::Format_RGB32);
        painted.setDevicePixelRatio(kRatio);
        painted.fill(Qt::white);
        {
            QPainter p(&painted);
            dialog.paintContent(p);
        }
        const QRect device(int(std::ceil(shown.left() * kRatio)),
                           int(std::ceil(shown.top() * kRatio)), int(shown.width() * kRatio) - 2,
                           int(shown.height() * kRatio) - 2);
        const int run = testsupport::longestStripeRun(painted.copy(device));
        QVERIFY2(run >= device.width() - 2, qPrintable(QString::number(run)));
    }
};

int main(int argc, char** argv)
{
    // Before the application: the screen's factor is read once.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestPhotoUploadScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_photouploadscaled.moc"
