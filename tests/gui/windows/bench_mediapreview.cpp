// Painting the media preview with a 1280 x 720 video in a 1280 x 1024
// window, paused on a decoded frame of the real player. A repaint without a
// new frame only copies the scaled frame image: it should take at most 1.3
// times one drawImage of a window-sized image. A repaint with a new frame
// scales it once: at most 1.3 times one smooth QImage::scaled of the frame to
// the media rectangle. Run with QT_QPA_PLATFORM=offscreen at GUI scale 1.

#include "base/context/context.h"
#include "base/history/history.h"
#include "base/history/historymedia.h"
#include "base/history/historymessage.h"
#include "base/history/mediatrackmodel.h"
#include "base/model/documentmedia.h"
#include "config/datacache.h"
#include "config/globalconfig.h"
#include "gui/historylinks/historyitemlinks.h"
#include "gui/windows/mediapreviewwindow.h"
#include "mmedia/audioplaydevice.h"
#include "mmedia/mediatrack.h"
#include "mmedia/player.h"
#include "tests/base/history/historiesrig.h"
#include "tests/gui/support/guitest.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pulserig.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/messagemedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using tl::core::TLint;
using tl::core::TLlong;
using tl::core::TLstring;

namespace {

// An even number, so that each order of call and reference is timed equally often, 100 times.
constexpr int kRounds = 200;
// Given both to the test server's file and to the document that refers to it; the two have to
// agree.
constexpr quint64 kAccessHash = 0x7733;
constexpr double kLimit = 1.3;

// The ratio is not call divided by reference. For the pairs (2, 1), (3, 3) and (8, 4) both medians
// are 3, which would give 1, but the paired ratios 2, 1 and 2 have the median 2. The limit is
// checked against this one, as each pair ran under the same load.
struct Timing {
    double call = 0;       // median microseconds of the call
    double reference = 0;  // median microseconds of the reference
    double ratio = 0;      // median of the paired ratios
};

// The call and its reference timed in pairs, in alternating order, so that
// a change of the machine's load between them does not count.
Timing timePaired(const std::function<void()>& call, const std::function<void()>& reference)
{
    // Ten untimed rounds first, so that work done only on the first calls, such as filling caches,
    // stays out of the results.
    for (int i = 0; i < 10; ++i) {
        call();
        reference();
    }
    std::vector<double> calls;
    std::vector<double> references;
    std::vector<double> ratios;
    QElapsedTimer timer;
    // Nanoseconds divided by 1000 as a double, so fractions of a microsecond are kept.
    auto timed = [&timer](const std::function<void()>& f) {
        timer.start();
        f();
        return double(timer.nsecsElapsed()) / 1000.0;
    };
    for (int i = 0; i < kRounds; ++i) {
        double c = 0;
        double r = 0;
        if (i % 2 == 0) {
            c = timed(call);
            r = timed(reference);
        } else {
            r = timed(reference);
            c = timed(call);
        }
        calls.push_back(c);
        references.push_back(r);
        ratios.push_back(c / r);
    }
    // Sorts the list in place, which breaks the pairing between the lists; the ratios therefore
    // had to be stored during the loop. For 200 values it takes v[100], the upper of the two
    // middle ones.
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(calls), median(references), median(ratios)};
}

// Runs the event loop while it waits, so the download and the player can make progress. Gives
// false if the condition does not hold within 20 seconds.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

// Returns the exit code of a failed run, so that callers can report and leave in one statement.
int fail(const char* why)
{
    std::fprintf(stderr, "bench_mediapreview: %s\n", why);
    return 1;
}

// Makes a clip, serves it from the test server as a message's document, downloads it, plays it
// until a frame is there and pauses. Only then are the two kinds of repaint timed. The result is
// the exit code: 0 if both ratios stay within kLimit, otherwise 1.
int run()
{
    // Declared first, so the folder is removed last, after the objects below that may use files in
    // it.
    QTemporaryDir dir;
    crv::config::setStorageRootPath(dir.filePath(QStringLiteral("data")));
    testsupport::PulseRig pulse;
    if (!pulse.start() || pulse.addSpeaker("speaker", "Bench Speaker") < 0)
        return fail("no sound server");
    if (!crv::mmedia::initialize())
        return fail("no player");
    using namespace testsupport;
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    // The picture has the size announced in the document's video attribute further down. -shortest
    // ends the clip with the shorter of its two streams.
    if (!makeMedia(testPicture(QStringLiteral("1280x720"), 4) + testTone(4) + h264() +
                       QStringList{"-c:a", "aac", "-shortest"},
                   path))
        return fail("the ffmpeg program could not make the clip");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("no clip");
    const QByteArray video = file.readAll();

    histrig::Rig rig;
    QString reason;
    if (!rig.start(&reason))
        return fail(qPrintable(reason));
    rig.begin();
    rig.context()->dataCache()->initialize();
    crv::base::installHistoryItemServices();
    crv::base::installMediaTrackModel();

    const quint64 fileId = 0xc001;
    rig.api.server().addFile(fileId, kAccessHash, video);
    tl::core::TLTypeBoxed<tl::core::TLptrVector<tl::TLDocumentAttribute>> attributes;
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeVideo>::create(TLint(4), TLint(1280), TLint(720)));
    attributes.append(
        QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring("clip.mp4")));
    // The cast gives null if the history makes another kind of item for this message; the same
    // holds for the document below.
    auto* message = dynamic_cast<crv::base::HistoryMessage*>(
        rig.history->createMessage(histrig::message(histrig::kFriend, 301)));
    if (!message)
        return fail("no message");
    message->setMedia(
        QSharedPointer<tl::TL_messageMediaDocument>::create(QSharedPointer<tl::TL_document>::create(
            TLlong(fileId), TLlong(kAccessHash), TLint(1700), TLstring("video/mp4"),
            TLint(qint32(video.size())),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(2), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create())));
    rig.history->addMediaId(0, 301);
    auto* document = dynamic_cast<crv::base::RVDocumentMedia*>(message->media()->mediaData());
    if (!document)
        return fail("no document");
    rig.context()->saveDocument(document, QString());
    // The player needs the file, so nothing is played before the download is complete.
    if (!waitFor([document] { return document->isDownloaded(); }))
        return fail("no download");

    int result = 0;
    {
        // The enclosing block destroys the window and the images before rig.end() takes down what
        // they show.
        crv::gui::MediaPreviewWindow window;
        window.showMedia(0, document, message, -1);
        window.setGeometry(0, 0, 1280, 1024);
        const QSharedPointer<crv::mmedia::MediaTrack> track = message->media()->mediaTrack();
        crv::mmedia::Player* player = crv::mmedia::Player::instance();
        player->play(track, false);
        // Playing alone is not enough: a frame must have been decoded, or there would be no image
        // to scale.
        if (!waitFor([&track] { return track->isPlaying() && !track->currentFrame().isNull(); }))
            return fail("no frame");
        // Paused, the player brings no new frames, so the repaints in the first measurement all
        // show the same one.
        player->pause();
        if (!waitFor([&track] { return track->isPaused(); }))
            return fail("no pause");
        // A deep copy, independent of the track's own buffer, which the second measurement
        // replaces again and again.
        const QImage frame = track->currentFrame().copy();
        const QSize media = window.mediaRect().size();

        // One target for all rounds, so that its allocation is not timed.
        QImage target(window.size(), QImage::Format_ARGB32_Premultiplied);
        const auto repaint = [&window, &target] {
            // The reference clears the target in the same way, so this cost stands on both sides
            // of the ratio.
            target.fill(Qt::transparent);
            window.render(&target);
        };
        // As large as the window and in the target's format, so drawing it is a plain copy without
        // scaling or conversion.
        QImage same(window.size(), QImage::Format_ARGB32_Premultiplied);
        same.fill(QColor(40, 80, 120));
        const auto copy = [&] {
            target.fill(Qt::transparent);
            QPainter painter(&target);
            painter.drawImage(0, 0, same);
        };
        // Only the scaling is timed here. The repaint compared with it also clears the target and
        // draws the window, and all of that has to fit into the 30 percent the limit allows.
        const auto scale = [&] {
            const QImage scaled =
                frame.scaled(media, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            Q_UNUSED(scaled);
        };
        const Timing still = timePaired(repaint, copy);
        const Timing fresh = timePaired(
            [&] {
                // Setting the same image again counts as a new frame, so each repaint has to scale
                // anew.
                track->setFrameImage(frame);
                repaint();
            },
            scale);
        player->stop(track);

        std::printf("media rectangle %dx%d, frame %dx%d\n", media.width(), media.height(),
                    frame.width(), frame.height());
        std::printf("repaint without a new frame: %.1f us, drawImage %dx%d: %.1f us, ratio %.2f\n",
                    still.call, same.width(), same.height(), still.reference, still.ratio);
        std::printf("repaint with a new frame: %.1f us, smooth scaled: %.1f us, ratio %.2f\n",
                    fresh.call, fresh.reference, fresh.ratio);
        // Decided after printing, so the numbers are there for a failed run too. One ratio above
        // 1.3 is enough to fail.
        if (still.ratio > kLimit || fresh.ratio > kLimit)
            result = 1;
    }
    rig.end();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    // The clip is saved to the downloads folder: one of a home of its own.
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    // Set before the application object exists, so that whatever it reads at startup already sees
    // the new home.
    qputenv("HOME", QFile::encodeName(home.path()));
    // If set, this variable would take precedence over the config folder below HOME and lead back
    // to the user's own settings.
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    guitest::GuiTestSetup setup;
    return run();
}
