#pragma once

// Media files made at run time for the tests.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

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

}  // namespace testsupport
