// Preparing a large JPEG photo, against decoding the same file alone.

#include "filetasks/filereader.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// Both benchmarks read the one file that initTestCase() writes, so path_ has to be set before
// either runs.
class BenchFileReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath("photo.jpg");
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), gradient);
        // Ends painting before the save, so no painter is still active on the image while it is
        // written out.
        p.end();
        QVERIFY(image.save(path_, "JPG", 90));
    }

    void decodeBaseline()
    {
        QBENCHMARK
        {
            QImage image = QImageReader(path_).read();
            QVERIFY(!image.isNull());
        }
    }

    void initializePhoto()
    {
        // A new reader is built in each round, because a prepared reader keeps its results.
        QBENCHMARK
        {
            crv::FileReader reader(path_);
            QVERIFY(reader.initialize(crv::FileReader::Automatic));
        }
    }
};

QTEST_MAIN(BenchFileReader)
#include "bench_filereader.moc"
