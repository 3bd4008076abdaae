#include "mmedia/player.h"

#include "app/core/applog.h"
#include "app/core/mimetypes.h"
#include "mmedia/ffmpegmediareader.h"
#include "mmedia/gifmediareader.h"

#include <QFile>
#include <QFileInfo>

namespace crv::mmedia {

namespace {

constexpr const char* kCategory = "mmedia";

template <typename... Args>
void logError(const Args&... args)
{
    AppLog::instance()->msgv(kCategory, AppLog::Error, true, LogNormal, args...);
}

template <typename Source>
std::unique_ptr<MediaReader> readerFor(const QString& mime, Source source)
{
    if (mime.startsWith(QLatin1String("video")) || mime.startsWith(QLatin1String("audio")))
        return std::make_unique<FFmpegMediaReader>(source);
    if (mime == QLatin1String("image/gif"))
        return std::make_unique<GifMediaReader>(source, true);
    return nullptr;
}

VideoAttributes attributesOf(MediaReader* reader)
{
    VideoAttributes result;
    if (!reader || !reader->open())
        return result;
    result.preview = reader->previewImage();
    if (!result.preview.isNull()) {
        result.width = result.preview.width();
        result.height = result.preview.height();
    }
    result.duration = reader->duration();
    result.isAnimation = reader->isAnimation();
    return result;
}

qint64 durationOf(MediaReader* reader)
{
    return reader && reader->open() ? reader->duration() : 0;
}

}  // namespace

std::unique_ptr<MediaReader> Player::createReaderForKind(const QString& path, QIODevice* device)
{
    if (path.isEmpty() || !device)
        return nullptr;
    return readerFor(base::mimeTypeName(path, device), device);
}

std::unique_ptr<MediaReader> Player::createReaderForKind(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    return readerFor(base::mimeTypeName(data), data);
}

qint64 Player::getDuration(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        logError("Player::getDuration() file", path, "is not exist");
        return 0;
    }
    QFile file(path);
    return durationOf(createReaderForKind(path, &file).get());
}

qint64 Player::getDuration(const QByteArray& data)
{
    if (data.isEmpty()) {
        logError("Player::getDuration() data is empty");
        return 0;
    }
    return durationOf(createReaderForKind(data).get());
}

VideoAttributes Player::getVideoAttributes(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        logError("Player::getVideoAttributes() file", path, "is not exist");
        return VideoAttributes();
    }
    QFile file(path);
    return attributesOf(createReaderForKind(path, &file).get());
}

VideoAttributes Player::getVideoAttributes(const QByteArray& data)
{
    if (data.isEmpty()) {
        logError("Player::getVideoAttributes() data is empty");
        return VideoAttributes();
    }
    return attributesOf(createReaderForKind(data).get());
}

bool Player::isAnimationData(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    FFmpegMediaReader reader(data);
    return reader.open() && reader.isAnimation();
}

bool Player::hasAudioData(const QByteArray& data)
{
    auto reader = createReaderForKind(data);
    return reader && reader->open() && reader->hasAudio();
}

}  // namespace crv::mmedia
