#include "filetasks/uploadtasks.h"

#include "app/core/applog.h"
#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "config/globalconfig.h"
#include "filetasks/filereader.h"
#include "filetasks/filetaskowner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <functional>

namespace crv {
namespace {

void logError(const QString& line)
{
    AppLog::instance()->msgv("filetasks", AppLog::Error, true, LogNormal, line);
}

// Shows the kind's failure text unless the task succeeded; true when it
// failed.
bool failed(const FileTask& task, const char* text)
{
    if (task.status() == FileTask::Processed)
        return false;
    UiFacade::instance()->showError(QCoreApplication::translate("crv::FileTask", text), QString());
    return true;
}

// A new folder of its own under "tmp" for one task's file, so that two
// pictures named alike in the same second never share a path. Empty when it
// cannot be made.
QString newTaskFolder()
{
    const QString root = temporaryFilesFolder();
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    QTemporaryDir folder(root + QStringLiteral("/XXXXXX"));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false);
    return folder.path();
}

// The image written under `fileName` in a new task folder; empty on failure.
QString saveTemporaryImage(const QImage& image, const QString& fileName, const char* format)
{
    if (image.isNull())
        return QString();
    const QString folder = newTaskFolder();
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + fileName;
    // The image writer would report success with the buffered tail unwritten
    // (a full disk): the file is flushed and put in place only when complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, format) || !file.flush() ||
        !file.commit()) {
        file.cancelWriting();
        return QString();
    }
    return path;
}

// The file name of a timestamped temporary picture at the server time.
QString timestampedName(const QString& name, const QString& extension)
{
    return base::timestampedFilePath(QString(), name, extension, appClock()->serverTime()).mid(1);
}

// Whether the file is at or above the size limit: it is not prepared (it
// may be too large to read or announce) and goes unprepared to sendFile,
// which tells the user that it is too large.
bool tooLargeToSend(const FileReader& reader)
{
    return QFileInfo(reader.filePath()).isFile() && reader.size() >= FileReader::sizeLimit();
}

// One reader per path, prepared in order; those that fail are logged and
// skipped. With `keepTooLarge` a file at or above the size limit is kept
// unprepared.
QList<FileReaderPtr> prepareReaders(const QStringList& paths,
                                    const std::function<bool(FileReader&)>& prepare,
                                    const char* failedLine, bool keepTooLarge)
{
    QList<FileReaderPtr> readers;
    for (const QString& path : paths) {
        auto reader = FileReaderPtr::create(path);
        if (keepTooLarge && tooLargeToSend(*reader))
            readers.append(reader);
        else if (prepare(*reader))
            readers.append(reader);
        else
            logError(QLatin1String(failedLine).arg(path));
    }
    return readers;
}

// Prepares the reader of a picture file; true when it reads as a photo.
bool readsAsPhoto(FileReader& reader)
{
    return reader.initialize(FileReader::Automatic) && reader.type() == FileReader::Photo;
}

QImage imageOf(const QPixmap& picture)
{
    return picture.isNull() ? QImage() : picture.toImage();
}

}  // namespace

QString temporaryFilesFolder()
{
    const QString root = config::storageRootPath();
    return root.isEmpty() ? QString() : root + QStringLiteral("/tmp");
}

FilesUploadTask::FilesUploadTask(FileTaskOwner* context, const PeerId& peer,
                                 const QStringList& paths, qint32 mode)
    : FileTask(context), peer_(peer), paths_(paths), mode_(mode)
{
}

void FilesUploadTask::process()
{
    // A photo is prepared whatever its size: it is sent re-encoded. One that
    // cannot be prepared and is too large to send goes on unprepared, to be
    // refused as too large. Files go as documents and let their decoded
    // pictures go at once: a drop of many photos must not hold them all
    // until the last is sent.
    readers_ = prepareReaders(
        paths_,
        [this](FileReader& reader) {
            if (!reader.initialize(mode_))
                return mode_ == Photo && tooLargeToSend(reader);
            if (mode_ != Photo) {
                reader.setAsDocument(4);
                reader.releasePicture();
            }
            return true;
        },
        "FilesUploadTask::process() file failed => %1", mode_ != Photo);
    setStatus(readers_.isEmpty() ? Failed : Processed);
}

void FilesUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process files.")))
        return;
    FileTaskOwner* target = context();
    if (mode_ == Photo) {
        const FileReaderPtr& photo = readers_.first();
        if (photo->type() != FileReader::None)
            UiFacade::instance()->showPhotoUploadDialog(0, photo, peer_.type, peer_.id);
        else if (target)
            target->sendFile(peer_, photo);
        return;
    }
    for (const FileReaderPtr& reader : readers_) {
        // An unprepared file is only ever refused as too large.
        if (reader->type() == FileReader::None && !tooLargeToSend(*reader))
            continue;
        reader->setAsDocument(4);
        if (target)
            target->sendFile(peer_, reader);
    }
}

DocumentsUploadTask::DocumentsUploadTask(FileTaskOwner* context, const PeerId& peer,
                                         const QStringList& paths, qint32 documentType)
    : FileTask(context), peer_(peer), paths_(paths), documentType_(documentType)
{
}

void DocumentsUploadTask::process()
{
    readers_ = prepareReaders(
        paths_,
        [this](FileReader& reader) {
            if (!reader.initDocument(documentType_))
                return false;
            reader.releasePicture();
            return true;
        },
        "DocumentsUploadTask::process() file failed => %1", true);
    setStatus(readers_.isEmpty() ? Failed : Processed);
}

void DocumentsUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process files.")))
        return;
    if (FileTaskOwner* target = context())
        for (const FileReaderPtr& reader : readers_)
            if (reader->type() != FileReader::None || tooLargeToSend(*reader))
                target->sendFile(peer_, reader);
}

LongTextUploadTask::LongTextUploadTask(FileTaskOwner* context, const PeerId& peer,
                                       const QString& text)
    : FileTask(context), peer_(peer), text_(text)
{
}

void LongTextUploadTask::process()
{
    reader_ = FileReaderPtr::create(QString());
    if (reader_->initLongText(text_)) {
        setStatus(Processed);
    } else {
        logError(QStringLiteral("LongTextUploadTask::process() failed"));
        setStatus(Failed);
    }
}

void LongTextUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process long text.")))
        return;
    if (FileTaskOwner* target = context())
        target->sendFile(peer_, reader_);
}

PixmapUploadTask::PixmapUploadTask(FileTaskOwner* context, const PeerId& peer,
                                   const QPixmap& picture, qint32 mode)
    : FileTask(context), peer_(peer), image_(imageOf(picture)), mode_(mode)
{
}

void PixmapUploadTask::process()
{
    QString path;
    if (mode_ == PhotoMode)
        path = saveTemporaryImage(
            image_, timestampedName(QStringLiteral("photo"), QStringLiteral("jpg")), "JPG");
    else if (mode_ == ScreenshotMode)
        path = saveTemporaryImage(
            image_, timestampedName(QStringLiteral("screenshot"), QStringLiteral("png")), "PNG");
    if (path.isEmpty() && (mode_ == PhotoMode || mode_ == ScreenshotMode)) {
        logError(QStringLiteral("PixmapUploadTask::process() save to file failed"));
        setStatus(Failed);
        return;
    }
    // Any other mode writes no file, so its reader fails.
    reader_ = FileReaderPtr::create(path);
    if (!readsAsPhoto(*reader_)) {
        logError(QStringLiteral("PixmapUploadTask::process() failed"));
        setStatus(Failed);
        return;
    }
    setStatus(Processed);
}

void PixmapUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process image.")))
        return;
    UiFacade::instance()->showPhotoUploadDialog(0, reader_, peer_.type, peer_.id);
}

CallSnapshotUploadTask::CallSnapshotUploadTask(FileTaskOwner* context, const QPixmap& picture,
                                               const base::CallSnapshotParams& params)
    : FileTask(context), image_(imageOf(picture)), params_(params)
{
}

void CallSnapshotUploadTask::process()
{
    const QString path = saveTemporaryImage(
        image_, timestampedName(QStringLiteral("call-snapshot"), QStringLiteral("png")), "PNG");
    if (path.isEmpty()) {
        setStatus(Failed);
        return;
    }
    reader_ = FileReaderPtr::create(path);
    setStatus(readsAsPhoto(*reader_) ? Processed : Failed);
}

void CallSnapshotUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process call snapshot.")))
        return;
    reader_->setCaption(QString(), false);
    if (FileTaskOwner* target = context())
        target->uploadCallSnapshot(params_, reader_);
}

AudioUploadTask::AudioUploadTask(FileTaskOwner* context, const PeerId& peer, const QByteArray& data,
                                 qint64 durationMs)
    : FileTask(context), peer_(peer), data_(data), durationMs_(durationMs)
{
}

void AudioUploadTask::process()
{
    reader_ = FileReaderPtr::create(QString());
    if (reader_->initVoice(data_, durationMs_)) {
        setStatus(Processed);
    } else {
        logError(QStringLiteral("AudioUploadTask::process() failed"));
        setStatus(Failed);
    }
}

void AudioUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process audio.")))
        return;
    if (FileTaskOwner* target = context())
        target->sendFile(peer_, reader_);
}

PhotoUploadTask::PhotoUploadTask(FileTaskOwner* context, const QPixmap& picture,
                                 const QString& path)
    : FileTask(context), image_(imageOf(picture)), path_(path)
{
}

void PhotoUploadTask::process()
{
    QString path = path_;
    if (!image_.isNull()) {
        const QString stamp =
            base::formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(appClock()->localTime()),
                                        QStringLiteral("yyyyMMdd_hhmmss"));
        path = saveTemporaryImage(image_, QStringLiteral("Photo-%1.jpg").arg(stamp), "JPG");
        if (path.isEmpty()) {
            logError(QStringLiteral("PhotoUploadTask::process() save to file failed"));
            setStatus(Failed);
            return;
        }
    }
    reader_ = FileReaderPtr::create(path);
    if (!readsAsPhoto(*reader_)) {
        logError(QStringLiteral("PhotoUploadTask::process() failed"));
        setStatus(Failed);
        return;
    }
    setStatus(Processed);
}

PeerPhotoUploadTask::PeerPhotoUploadTask(FileTaskOwner* context, const PeerId& peer,
                                         const QPixmap& picture, qint32 purpose)
    : PhotoUploadTask(context, picture, QString()), peer_(peer), purpose_(purpose)
{
}

PeerPhotoUploadTask::PeerPhotoUploadTask(FileTaskOwner* context, const PeerId& peer,
                                         const QString& path, qint32 purpose)
    : PhotoUploadTask(context, QPixmap(), path), peer_(peer), purpose_(purpose)
{
}

void PeerPhotoUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process photo.")))
        return;
    UiFacade::instance()->showPhotoUploadDialog(purpose_, reader_, peer_.type, peer_.id);
}

OrganizationPhotoUploadTask::OrganizationPhotoUploadTask(FileTaskOwner* context,
                                                         const QPixmap& picture)
    : PhotoUploadTask(context, picture, QString())
{
}

OrganizationPhotoUploadTask::OrganizationPhotoUploadTask(FileTaskOwner* context,
                                                         const QString& path)
    : PhotoUploadTask(context, QPixmap(), path)
{
}

void OrganizationPhotoUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process photo.")))
        return;
    UiFacade::instance()->showPhotoUploadDialog(3, reader_, PeerId::None, 0);
}

BusinessGalleryPhotosUploadTask::BusinessGalleryPhotosUploadTask(FileTaskOwner* context,
                                                                 const QStringList& paths)
    : FileTask(context), paths_(paths)
{
}

void BusinessGalleryPhotosUploadTask::process()
{
    readers_.clear();
    for (const QString& path : paths_) {
        auto reader = FileReaderPtr::create(path);
        if (!reader->initialize(FileReader::PhotoOnly)) {
            logError(QStringLiteral("BusinessGalleryPhotosUploadTask::process() file failed => %1")
                         .arg(path));
            setStatus(Failed);
            return;
        }
        readers_.append(reader);
    }
    setStatus(Processed);
}

void BusinessGalleryPhotosUploadTask::onProcessed()
{
    if (failed(*this, QT_TRANSLATE_NOOP("crv::FileTask", "Failed to process photos.")))
        return;
    if (FileTaskOwner* target = context())
        for (const FileReaderPtr& reader : readers_)
            target->uploadBusinessGalleryPhoto(reader);
}

}  // namespace crv
