#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "base/values/callsnapshotparams.h"
#include "base/values/peerid.h"
#include "filetasks/filetask.h"

namespace crv {

class FileReader;
using FileReaderPtr = QSharedPointer<FileReader>;

// The folder of temporary pictures under the storage root ("tmp"); empty
// without a storage root.
QString temporaryFilesFolder();

// Files dropped or chosen for a chat: mode 0 sends every file as a
// document, mode 1 opens the photo dialog for the first one.
class FilesUploadTask : public FileTask {
public:
    enum Mode : qint32 { Files = 0, Photo = 1 };

    FilesUploadTask(FileTaskOwner* context, const PeerId& peer, const QStringList& paths,
                    qint32 mode);

    void process() override;
    void onProcessed() override;

    const QList<FileReaderPtr>& readers() const { return readers_; }

private:
    PeerId peer_;
    QStringList paths_;
    qint32 mode_;
    QList<FileReaderPtr> readers_;
};

// Files sent as documents of one document type.
class DocumentsUploadTask : public FileTask {
public:
    DocumentsUploadTask(FileTaskOwner* context, const PeerId& peer, const QStringList& paths,
                        qint32 documentType);

    void process() override;
    void onProcessed() override;

    const QList<FileReaderPtr>& readers() const { return readers_; }

private:
    PeerId peer_;
    QStringList paths_;
    qint32 documentType_;
    QList<FileReaderPtr> readers_;
};

// A text too long for a message, sent as a text document.
class LongTextUploadTask : public FileTask {
public:
    LongTextUploadTask(FileTaskOwner* context, const PeerId& peer, const QString& text);

    void process() override;
    void onProcessed() override;

    const PeerId& peer() const { return peer_; }
    const QString& text() const { return text_; }
    FileReaderPtr reader() const { return reader_; }

private:
    PeerId peer_;
    QString text_;
    FileReaderPtr reader_;
};

// A pasted picture (mode 0) or a screenshot (mode 1), written to a
// temporary file and offered in the photo dialog.
class PixmapUploadTask : public FileTask {
public:
    enum Mode : qint32 { PhotoMode = 0, ScreenshotMode = 1 };

    PixmapUploadTask(FileTaskOwner* context, const PeerId& peer, const QPixmap& picture,
                     qint32 mode);

    void process() override;
    void onProcessed() override;

    const PeerId& peer() const { return peer_; }
    qint32 mode() const { return mode_; }
    FileReaderPtr reader() const { return reader_; }

private:
    PeerId peer_;
    // Taken from the picture on the creating (GUI) thread: the worker
    // thread only touches the image.
    QImage image_;
    qint32 mode_;
    FileReaderPtr reader_;
};

// A picture taken in a call, stored as the call's snapshot.
class CallSnapshotUploadTask : public FileTask {
public:
    CallSnapshotUploadTask(FileTaskOwner* context, const QPixmap& picture,
                           const base::CallSnapshotParams& params);

    void process() override;
    void onProcessed() override;

    FileReaderPtr reader() const { return reader_; }

private:
    QImage image_;
    base::CallSnapshotParams params_;
    FileReaderPtr reader_;
};

// A recorded voice message.
class AudioUploadTask : public FileTask {
public:
    AudioUploadTask(FileTaskOwner* context, const PeerId& peer, const QByteArray& data,
                    qint64 durationMs);

    void process() override;
    void onProcessed() override;

    FileReaderPtr reader() const { return reader_; }

private:
    PeerId peer_;
    QByteArray data_;
    qint64 durationMs_;
    FileReaderPtr reader_;
};

// A picture or a file that becomes a photo of a profile; the kinds decide
// which photo dialog opens.
class PhotoUploadTask : public FileTask {
public:
    void process() override;

    FileReaderPtr reader() const { return reader_; }

protected:
    PhotoUploadTask(FileTaskOwner* context, const QPixmap& picture, const QString& path);

    FileReaderPtr reader_;

private:
    QImage image_;
    QString path_;
};

// The photo of a peer (purpose 1) or the business profile photo (2).
class PeerPhotoUploadTask : public PhotoUploadTask {
public:
    PeerPhotoUploadTask(FileTaskOwner* context, const PeerId& peer, const QPixmap& picture,
                        qint32 purpose);
    PeerPhotoUploadTask(FileTaskOwner* context, const PeerId& peer, const QString& path,
                        qint32 purpose);

    void onProcessed() override;

private:
    PeerId peer_;
    qint32 purpose_;
};

// The photo of the organisation.
class OrganizationPhotoUploadTask : public PhotoUploadTask {
public:
    OrganizationPhotoUploadTask(FileTaskOwner* context, const QPixmap& picture);
    OrganizationPhotoUploadTask(FileTaskOwner* context, const QString& path);

    void onProcessed() override;
};

// Photos for the business gallery; one that fails fails them all.
class BusinessGalleryPhotosUploadTask : public FileTask {
public:
    BusinessGalleryPhotosUploadTask(FileTaskOwner* context, const QStringList& paths);

    void process() override;
    void onProcessed() override;

    const QList<FileReaderPtr>& readers() const { return readers_; }

private:
    QStringList paths_;
    QList<FileReaderPtr> readers_;
};

}  // namespace crv
