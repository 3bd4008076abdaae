/*
 * Prepares the picked photos one at a time and sends them once none is outstanding. The first
 * layout starts loadNext(), which queues a task for one path; the task reports back through
 * onPhotoProcessed(), which stores the result and calls loadNext() again. collection_ gives the
 * display order, while photos_ and files_ look up the same photos by id, so additions and removals
 * must reach all three. pending_ and inFlight_ together decide whether the dialog shows progress
 * or the caption and options.
 */
#include "gui/callmeetingdialogs/photogalleryuploaddialog.h"

#include "app/core/applog.h"
#include "base/context/context.h"
#include "base/model/photocollection.h"
#include "base/model/photomedia.h"
#include "base/model/rvmodel.h"
#include "filetasks/filereader.h"
#include "filetasks/filetasksmanager.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/photogallery.h"
#include "gui/widgets/progressbar.h"
#include "gui/widgets/scrollarea.h"

#include <QScrollBar>

namespace crv::gui {

namespace {

DialogMetrics metricsOf()
{
    return DialogMetrics(gui::style.scale, 320, 160, 30, 30);
}

}  // namespace

PhotoGalleryUploadDialog::PhotoGalleryUploadDialog(const QStringList& paths, const PeerId& peer)
    : ContextDialog(tr("Send"), tr("Cancel"), metricsOf()),
      peer_(peer),
      total_(int(paths.size())),
      pending_(paths),
      collection_(std::make_unique<base::RVPhotoMediaCollection>()),
      groupBox_(new Checkbox(this, tr("Group photos"), gui::style.fontRegular14,
                             gui::style.common.checkboxSize)),
      compressBox_(new Checkbox(this, tr("Compress photos"), gui::style.fontRegular14,
                                gui::style.common.checkboxSize)),
      captionInput_(new LineInput(this, tr("Caption"), -1, gui::style.fontRegular14,
                                  gui::style.fontRegular11)),
      scrollArea_(new ScrollArea(this)),
      gallery_(new PhotoGallery(scrollArea_)),
      progressBar_(new ProgressBar(this, 0, float(total_), gui::style.px5))
{
    scrollArea_->setWidget(gallery_);
    // The gallery keeps its own size inside the scroll area; layoutContent() gives it the width.
    scrollArea_->setWidgetResizable(false);
    // A click on the photos leaves the caption's focus alone.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    gallery_->setCollection(collection_.get());
    groupBox_->setChecked(true);
    compressBox_->setChecked(true);
    compressBox_->hide();
    gallery_->setSpacing(gui::style.px3);
    gallery_->setFooterMargin(0);
    gallery_->setCloseMode(0);
    // The last row always fills the width, so no photo runs past the edge.
    gallery_->setBalanceLastRows(true);
    gallery_->setMaxRowHeight(scaled(180, gui::style.scale));

    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PhotoGalleryUploadDialog::onPhotosScroll);
    connect(gallery_, &PhotoGallery::itemClosed, this,
            [this](tuint64 id) { removePhoto(qint64(id)); });
    // The compress option is shown only while photos are sent separately. Showing or hiding it
    // changes contentHeight(), hence the holder update.
    connect(groupBox_, &Checkbox::toggled, this, [this](bool checked) {
        compressBox_->setVisible(!checked);
        updateHolder();
    });
    setFlag(CloseButton, true);
    setFocusProxy(captionInput_);
}

PhotoGalleryUploadDialog::~PhotoGalleryUploadDialog() = default;

void PhotoGalleryUploadDialog::prepare()
{
    // Counts the picked paths, as nothing has been loaded yet; onPhotoProcessed() replaces the
    // title as results arrive.
    setTitle(tr("%0 images selected").arg(total_));
}

bool PhotoGalleryUploadDialog::isClosed() const
{
    // A closed dialog lives on while it fades out.
    return holder() && holder()->isFinished();
}

bool PhotoGalleryUploadDialog::isLoading() const
{
    // Both tests are needed: loadNext() takes the path off pending_ before the photo is ready, so
    // during the last photo pending_ is already empty.
    return inFlight_ || !pending_.isEmpty();
}

bool PhotoGalleryUploadDialog::canAccept()
{
    return !isLoading();
}

bool PhotoGalleryUploadDialog::onAccept()
{
    base::Context* own = context();
    // The send operations need at least one file.
    if (!own || files_.isEmpty())
        return true;
    const QList<QSharedPointer<FileReader>> files = orderedFiles();
    // Every reader gets the same caption and compression choice before the list is handed over, as
    // a gallery or as a queue of single files.
    for (const QSharedPointer<FileReader>& file : files)
        file->setCaption(captionInput_->text(), compressBox_->isChecked());
    if (groupBox_->isChecked())
        own->sendPhotoGallery(peer_, files);
    else
        own->sendFileQueue(peer_, files);
    return true;
}

QList<QSharedPointer<FileReader>> PhotoGalleryUploadDialog::orderedFiles() const
{
    // The collection holds the photos as picked and shown.
    QList<QSharedPointer<FileReader>> out;
    // files_ is a QMap and would iterate by id, so the collection is walked instead. Photos with
    // no file under their id are skipped.
    for (int i = 0; i < collection_->count(); ++i) {
        const base::RVPhotoMedia* photo = collection_->at(i);
        if (const QSharedPointer<FileReader> file = photo ? files_.value(photo->id()) : nullptr)
            out.append(file);
    }
    return out;
}

int PhotoGalleryUploadDialog::contentWidth()
{
    return qMax(scaled(420, gui::style.scale), metrics().width);
}

int PhotoGalleryUploadDialog::contentHeight()
{
    // While fewer photos are held than total_, the layout's maximum height is used instead of the
    // gallery's current height.
    const int photos =
        int(photos_.size()) < total_ ? gallery_->TileLayout::maximumHeight() : gallery_->height();
    if (isLoading())
        return photos + progressBar_->height();
    // Two gaps separate photos, caption and group box. A visible compress box adds its own height
    // and a third gap, matching layoutContent().
    int height = photos + captionInput_->sizeHint().height() + groupBox_->sizeHint().height() +
                 2 * gui::style.px16;
    if (compressBox_->isVisible())
        height += compressBox_->sizeHint().height() + gui::style.px16;
    return height;
}

void PhotoGalleryUploadDialog::layoutContent()
{
    const int gap = gui::style.px16;
    const bool loading = isLoading();
    captionInput_->setVisible(!loading);
    groupBox_->setVisible(!loading);
    progressBar_->setGeometry(0, 0, width(), progressBar_->height());
    int areaHeight = height() - progressBar_->height();
    if (!loading) {
        groupBox_->resize(groupBox_->sizeHint());
        compressBox_->resize(compressBox_->sizeHint());
        // The controls are stacked upwards from the bottom edge: compress box if visible, then
        // group box, then caption. The photos get the height that remains.
        int bottom = height();
        if (compressBox_->isVisible()) {
            compressBox_->move(0, bottom - compressBox_->height());
            bottom = compressBox_->y() - gap;
        }
        groupBox_->move(0, bottom - groupBox_->height());
        const int inputHeight = captionInput_->sizeHint().height();
        captionInput_->setGeometry(0, groupBox_->y() - gap - inputHeight, width(), inputHeight);
        areaHeight = height() - 2 * gap - inputHeight - groupBox_->height();
        if (compressBox_->isVisible())
            areaHeight -= compressBox_->height() + gap;
    }
    scrollArea_->setGeometry(0, progressBar_->height(), width(), qMax(areaHeight, 0));
    // The width is taken after the scroll area has its geometry, since the gallery has to fit the
    // area's inner width.
    gallery_->setWidth(scrollArea_->contentsRect().width(), false);
    // Starts the loading. Repeated layouts before the first photo arrives do no harm, because
    // loadNext() returns while a task is in flight or no path is left.
    if (photos_.isEmpty())
        loadNext();
}

void PhotoGalleryUploadDialog::onContextReset()
{
    // Emptied first, so that no further path can be queued for the context that is going away.
    pending_.clear();
    close();
    // Past the closing snapshot the gallery shows nothing of the old model.
    collection_->setPhotos({});
    photos_.clear();
    files_.clear();
}

void PhotoGalleryUploadDialog::onPhotosScroll(int value)
{
    // Shifts the visible area by the scroll offset into gallery coordinates: at offset 200, a 300
    // high area covers 200 to 500 of the gallery.
    gallery_->setVisibleRect(scrollArea_->contentsRect().translated(0, value));
}

// Queues at most one task at a time. It does nothing without a context or once the dialog is
// closed, so closing ends the chain after the current photo.
void PhotoGalleryUploadDialog::loadNext()
{
    base::Context* own = context();
    if (inFlight_ || pending_.isEmpty() || !own || isClosed())
        return;
    inFlight_ = true;
    const QString path = pending_.takeFirst();
    FileTasksManager::instance()->addTask(
        QSharedPointer<PhotoGalleryUploadTask>::create(own, this, path));
}

void PhotoGalleryUploadDialog::onPhotoProcessed(const QSharedPointer<FileReader>& reader)
{
    // Reset before any return and for failed photos too; left set, it would keep isLoading() true
    // and block both the next photo and sending.
    inFlight_ = false;
    if (isClosed())
        return;
    base::Context* own = context();
    // A null reader or a missing context leaves media null, and the path is then counted as
    // failed.
    base::RVPhotoMedia* media = reader && own ? own->model()->addPhoto(reader->photo()) : nullptr;
    if (media) {
        const int before = collection_->count();
        // The minimum row height falls as photos are added: 110 for the first, 80 for the fourth,
        // and 60 from the sixth on, each before scaling.
        gallery_->setMinRowHeight(scaled(qMax(60, 110 - 10 * before), gui::style.scale));
        collection_->append(media);
        photos_.insert(media->id(), media);
        files_.insert(media->id(), reader);
    } else {
        // A photo that could not be prepared is not waited for.
        --total_;
        progressBar_->setRange(0, float(qMax(total_, 0)));
    }
    // Each result either adds a photo or lowers total_, so the two meet when the last path is
    // done. With three paths and the second unreadable, the counts run 1 of 3, 1 of 2, 2 of 2. If
    // all fail, 0 meets 0 and this also ends the loading state.
    if (int(photos_.size()) < total_) {
        progressBar_->setValue(float(photos_.size()));
        setTitle(tr("%0/%1 images loaded...").arg(photos_.size()).arg(total_));
    } else {
        progressBar_->hide();
        gallery_->setCloseMode(1);
        updateAcceptButton();
        setTitle(tr("%0 images selected").arg(photos_.size()));
    }
    // The holder is updated before the next path is taken. After the last photo isLoading() is
    // already false here, so the caption and group box can appear.
    updateHolder();
    loadNext();
}

void PhotoGalleryUploadDialog::removePhoto(qint64 id)
{
    // An id that is unknown or already removed is ignored.
    if (!photos_.contains(id))
        return;
    scrollArea_->viewport()->update();
    photos_.remove(id);
    files_.remove(id);
    // The gallery drops the tile when the collection tells it.
    collection_->removeByFileId(id);
    setTitle(tr("%0 images selected").arg(collection_->count()));
    updateHolder();
}

PhotoGalleryUploadTask::PhotoGalleryUploadTask(FileTaskOwner* context,
                                               PhotoGalleryUploadDialog* dialog,
                                               const QString& path)
    : FileTask(context), dialog_(dialog), path_(path)
{
}

// Leaves the dialog alone and only fills reader_ and the status; onProcessed() passes them on. A
// file that initializes but is not a photo fails like an unreadable one.
void PhotoGalleryUploadTask::process()
{
    auto reader = QSharedPointer<FileReader>::create(path_);
    if (reader->initialize(FileReader::Automatic) && reader->type() == FileReader::Photo) {
        // The dialog shows and sends the prepared bytes: many photos at once
        // must not hold a full picture each.
        reader->releaseImage();
        reader_ = reader;
        setStatus(Processed);
        return;
    }
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal,
                             "PhotoUploadTask::process() failed");
    setStatus(Failed);
}

void PhotoGalleryUploadTask::onProcessed()
{
    // The QPointer turns null when the dialog is destroyed, so a task that outlives it drops its
    // result.
    if (!dialog_)
        return;
    // Failure is reported as null rather than passed over in silence, because the dialog waits for
    // this call before it loads the next path.
    dialog_->onPhotoProcessed(status() == Processed ? reader_ : nullptr);
}

}  // namespace crv::gui
