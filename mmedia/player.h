#pragma once

#include "mmedia/mediareader.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

class QIODevice;

namespace crv::mmedia {

struct VideoAttributes {
    QImage preview;
    qint32 width = 0;
    qint32 height = 0;
    qint64 duration = 0;
    bool isAnimation = false;
};

// The media player. The probing functions are reentrant and use no player
// state: each opens its own reader.
class Player {
public:
    static std::unique_ptr<MediaReader> createReaderForKind(const QString& path, QIODevice* device);
    static std::unique_ptr<MediaReader> createReaderForKind(const QByteArray& data);
    static qint64 getDuration(const QString& path);
    static qint64 getDuration(const QByteArray& data);
    static VideoAttributes getVideoAttributes(const QString& path);
    static VideoAttributes getVideoAttributes(const QByteArray& data);
    static bool isAnimationData(const QByteArray& data);
    static bool hasAudioData(const QByteArray& data);
};

}  // namespace crv::mmedia
