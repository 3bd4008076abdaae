// The composer's link preview picture on a screen scaled by a fractional
// factor: made in the device's pixels.
#include "base/model/rvmodel.h"
#include "base/model/webpagemedia.h"
#include "gui/chatview/messageinput.h"
#include "mmedia/audiorecorder.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/stripes.h"
#include "tl/schema/opengraph/webpage.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>

#include <cmath>

using crv::gui::MessageInput;
using msgrig::TLint;
using msgrig::TLlong;
using msgrig::TLstring;

namespace {

constexpr qreal kRatio = 1.5;

// A page whose photo has one cached size of red and blue columns two pixels
// wide, `side` pixels square.
QSharedPointer<tl::opengraph::TLWebPage> stripedPage(qint64 id, int side)
{
    const QByteArray bytes = testsupport::stripedPng(side, side);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLPhotoSize>> sizes;
    sizes.append(QSharedPointer<tl::TL_photoSizeCached>::create(
        TLstring(QStringLiteral("m")),
        QSharedPointer<tl::TL_fileLocation>::create(TLlong(quint64(id + 1)), TLint(1), TLlong(5)),
        TLint(side), TLint(side), TLstring(bytes.toStdString())));
    return QSharedPointer<tl::opengraph::TL_webPage>::create(
        TLlong(quint64(id)), TLstring("Striped page"),
        QSharedPointer<tl::TL_photo>::create(TLlong(quint64(id + 1)), TLlong(5), TLint(1700000000),
                                             TLstring(""),
                                             QSharedPointer<tl::TL_geoPointEmpty>::create(), sizes),
        TLstring("http://example.org/stripes"), TLstring("Stripes"));
}

}  // namespace

class TestComposerScaled : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QApplication::primaryScreen()->devicePixelRatio(), kRatio);
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
    }
    void cleanupTestCase() { crv::mmedia::AudioRecorder::deleteInstance(); }
    void init() { rig_.begin(); }
    void cleanup() { rig_.end(); }

    // The page's photo is made at the screen's ratio in its device pixels.
    void linkPreviewPicture()
    {
        MessageInput input(nullptr);
        input.resize(600, 60);
        QVERIFY(guitest::showAndExpose(&input));
        QCOMPARE(input.devicePixelRatioF(), kRatio);
        const qint64 id = 777100;
        QVERIFY(rig_.model()->addWebpage(stripedPage(id, 200), false));
        QCOMPARE(rig_.model()->webpage(id)->state(), crv::base::RVWebpageMedia::Loaded);
        MessageInput::InlineMedia media;
        media.kind = 1;
        media.webPageId = id;
        const MessageInput::Preview preview =
            MessageInput::Preview::fromInlineMedia(media, &input, rig_.context());
        QCOMPARE(preview.title.text, QStringLiteral("Striped page"));
        QVERIFY(!preview.pixmap.isNull());
        QCOMPARE(preview.pixmap.devicePixelRatio(), kRatio);
        // As many device pixels as the logical box at the ratio.
        const QSizeF shown = preview.pixmap.deviceIndependentSize();
        QCOMPARE(preview.pixmap.width(), int(std::lround(shown.width() * kRatio)));
        QVERIFY(shown.width() > 0 && shown.width() < input.height());
    }

private:
    histrig::Rig rig_;
};

int main(int argc, char** argv)
{
    // Before the application: the screen's factor is read once.
    qputenv("QT_SCALE_FACTOR", "1.5");
    qputenv("ALSOFT_DRIVERS", "null");
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    TestComposerScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_composerscaled.moc"
