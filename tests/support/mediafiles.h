#pragma once

// Media files made at run time for the tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace testsupport {

inline QString ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Runs the ffmpeg program with the arguments; true when it wrote the file.
inline bool makeMedia(const QStringList& arguments, const QString& output)
{
    const QString program = ffmpegProgram();
    if (program.isEmpty())
        return false;
    QProcess p;
    p.start(program, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments +
                         QStringList{output});
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFileInfo(output).size() > 0;
}

inline QStringList testPicture(const QString& size, double seconds, int rate = 25)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
}

inline QStringList testTone(double seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
}

inline QStringList h264()
{
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
}

// Writes a 90 degree turn (clockwise on display) into the track header of
// the first video track of an MP4 file, where players read the display
// matrix; the ffmpeg program of the test machines cannot write one itself.
inline bool setMp4DisplayRotation90(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // After the box type: version and flags, then times, track id and
    // duration (32 or 64 bits by version), 8 reserved bytes, layer,
    // group, volume, 2 reserved bytes, the 3 x 3 matrix, width and height.
    for (qsizetype at = bytes.indexOf("tkhd"); at >= 0; at = bytes.indexOf("tkhd", at + 4)) {
        const bool wide = bytes.at(at + 4) == 1;
        const qsizetype matrix = at + 4 + 4 + (wide ? 32 : 20) + 8 + 8;
        if (matrix + 44 > bytes.size())
            return false;
        const quint32 width = qFromBigEndian<quint32>(bytes.constData() + matrix + 36);
        if (width == 0)
            continue;
        const quint32 values[9] = {0, 0x10000, 0, 0xffff0000u, 0, 0, 0, 0, 0x40000000};
        for (int i = 0; i < 9; ++i)
            qToBigEndian(values[i], bytes.data() + matrix + 4 * i);
        return file.seek(0) && file.write(bytes) == bytes.size();
    }
    return false;
}

}  // namespace testsupport
