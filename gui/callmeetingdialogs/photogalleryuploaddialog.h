#pragma once

#include "base/values/peerid.h"
#include "filetasks/filetask.h"
#include "gui/widgets/dialog.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>

#include <memory>

namespace crv {
class FileReader;
namespace base {
class RVPhotoMedia;
class RVPhotoMediaCollection;
}  // namespace base
}  // namespace crv

namespace crv::gui {

class Checkbox;
class LineInput;
class PhotoGallery;
class ProgressBar;
class ScrollArea;

// Several photos picked for one conversation: loaded one after another on
// the file-task worker, shown as a gallery, then sent as one gallery message
// or as one message per photo, all with the same caption.
class PhotoGalleryUploadDialog : public ContextDialog {
    Q_OBJECT

public:
    PhotoGalleryUploadDialog(const QStringList& paths, const PeerId& peer);
    ~PhotoGalleryUploadDialog() override;

    void prepare() override;
    bool canAccept() override;
    bool onAccept() override;
    int contentWidth() override;
    int contentHeight() override;
    void layoutContent() override;
    // The photos are the model's and go with it: the dialog closes and no
    // tile keeps one.
    void onContextReset() override;

    // From the photo's task, on the GUI thread: its prepared file, or null
    // when the file was no readable photo.
    void onPhotoProcessed(const QSharedPointer<FileReader>& reader);

    // Closed by the user or by sending, though perhaps still fading out.
    bool isClosed() const;
    // True while a path waits or a photo is being prepared.
    bool isLoading() const;
    int total() const { return total_; }
    const QMap<qint64, QSharedPointer<FileReader>>& files() const { return files_; }
    // The prepared files in the order the photos were picked and are shown.
    QList<QSharedPointer<FileReader>> orderedFiles() const;
    Checkbox* groupBox() const { return groupBox_; }
    Checkbox* compressBox() const { return compressBox_; }
    LineInput* captionInput() const { return captionInput_; }
    PhotoGallery* gallery() const { return gallery_; }
    ScrollArea* photosArea() const { return scrollArea_; }
    ProgressBar* progressBar() const { return progressBar_; }

public slots:
    void onPhotosScroll(int value);

private:
    void loadNext();
    void removePhoto(qint64 id);
    void updateTitle();

    PeerId peer_;
    int total_;
    QStringList pending_;
    bool inFlight_ = false;
    QMap<qint64, base::RVPhotoMedia*> photos_;
    QMap<qint64, QSharedPointer<FileReader>> files_;
    std::unique_ptr<base::RVPhotoMediaCollection> collection_;
    Checkbox* groupBox_;
    Checkbox* compressBox_;
    LineInput* captionInput_;
    ScrollArea* scrollArea_;
    PhotoGallery* gallery_;
    ProgressBar* progressBar_;
};

// Prepares one photo of the gallery dialog; the result reaches the dialog
// only while it is open.
class PhotoGalleryUploadTask : public FileTask {
public:
    PhotoGalleryUploadTask(FileTaskOwner* context, PhotoGalleryUploadDialog* dialog,
                           const QString& path);

    void process() override;
    void onProcessed() override;

private:
    QPointer<PhotoGalleryUploadDialog> dialog_;
    QString path_;
    QSharedPointer<FileReader> reader_;
};

}  // namespace crv::gui
