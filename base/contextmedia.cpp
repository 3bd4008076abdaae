#include "base/context/context.h"

#include "app/core/applog.h"
#include "app/core/appservices.h"
#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "app/core/uifacade.h"
#include "base/model/documentmedia.h"
#include "base/model/peerdata.h"
#include "base/model/photo.h"
#include "base/model/rvmodel.h"
#include "config/datacache.h"
#include "filetasks/filetasksmanager.h"
#include "filetasks/uploadtasks.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace crv::base {

namespace {

constexpr const char kLog[] = "context";
constexpr qint32 kPeerPhotoPurpose = 1;
constexpr qint32 kBusinessPhotoPurpose = 2;

QString photosFilter()
{
    return Context::tr("Photos (*.jpg *.jpeg *.png *.bmp)");
}

}  // namespace

// With a camera the interface offers it beside the file; otherwise the
// file dialog opens at once.
void Context::selectPeerPhoto(const PeerId& peer)
{
    if (UiFacade::instance()->showPeerPhotoSource(peer.type, peer.id, kPeerPhotoPurpose))
        return;
    const QPointer<Context> self(this);
    AppServices::instance()->selectFile(photosFilter(), [self, peer](const QString& path) {
        if (!self || path.isEmpty())
            return;
        FileTasksManager::instance()->addTask(
            FileTaskPtr(new PeerPhotoUploadTask(self.data(), peer, path, kPeerPhotoPurpose)));
    });
}

void Context::selectBusinessProfilePhoto()
{
    const QPointer<Context> self(this);
    AppServices::instance()->selectFile(photosFilter(), [self](const QString& path) {
        if (!self || path.isEmpty())
            return;
        RVPeerData* own = self->model()->selfUser();
        const PeerId peer = own ? PeerId{PeerId::User, own->id()} : PeerId{};
        FileTasksManager::instance()->addTask(
            FileTaskPtr(new PeerPhotoUploadTask(self.data(), peer, path, kBusinessPhotoPurpose)));
    });
}

void Context::addBusinessGalleryPhoto()
{
    const QPointer<Context> self(this);
    AppServices::instance()->selectFiles(photosFilter(), [self](const QStringList& paths) {
        if (!self || paths.isEmpty())
            return;
        FileTasksManager::instance()->addTask(
            FileTaskPtr(new BusinessGalleryPhotosUploadTask(self.data(), paths)));
    });
}

void Context::savePhoto(const QSharedPointer<AbstractPhoto>& photo, const QString& name) const
{
    if (!photo)
        return;
    // The name comes from the message: its folders, if any, are not ours to
    // propose.
    const QString base = QFileInfo(name).fileName();
    const QString suggested =
        base.isEmpty()
            ? timestampedFilePath(QString(), QStringLiteral("photo"), QStringLiteral("jpg"),
                                  QDateTime::currentSecsSinceEpoch())
                  .mid(1)
            : splitFileName(base).first + QStringLiteral(".jpg");
    const QWeakPointer<AbstractPhoto> weak = photo;
    AppServices::instance()->selectSaveFileName(
        suggested, tr("Photo (*.jpg)"), [weak](const QString& path) {
            const QSharedPointer<AbstractPhoto> target = weak.toStrongRef();
            if (!target || path.isEmpty())
                return;
            if (target->isLoaded()) {
                // Put in place only when complete, so a failed write keeps
                // the file that was there.
                const QByteArray bytes = target->data();
                QSaveFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
                    !file.flush() || !file.commit())
                    file.cancelWriting();
            } else {
                target->load(false, path);
            }
        });
}

void Context::openPhoto(const QSharedPointer<AbstractPhoto>& photo) const
{
    if (!photo)
        return;
    if (photo->isLoaded()) {
        openPhotoFile(*photo);
        return;
    }
    const QWeakPointer<AbstractPhoto> weak = photo;
    const QPointer<const Context> self(this);
    // The photo calls this from its loader's finish: the callback is cleared
    // and the photo opened from the event loop, outside that call.
    photo->setLoadedCallback([weak, self](quint64) {
        QTimer::singleShot(0, self.data(), [weak, self] {
            const QSharedPointer<AbstractPhoto> loaded = weak.toStrongRef();
            if (!loaded || !self)
                return;
            loaded->setLoadedCallback({});
            // A download that ends behind the lock screen shows nothing
            // beside it: the viewer opens after the unlock.
            UiFacade::instance()->runWhenUnlocked([weak, self] {
                const QSharedPointer<AbstractPhoto> shown = weak.toStrongRef();
                if (shown && self && shown->isLoaded())
                    self->openPhotoFile(*shown);
            });
        });
    });
    if (!photo->load(false, QString()))
        UiFacade::instance()->showInfo(tr("Failed to load photo."), QString());
}

void Context::openPhotoFile(const AbstractPhoto& photo) const
{
    const QString folder = temporaryFilesFolder();
    const QByteArray bytes = photo.data();
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    bool opened = false;
    if (!folder.isEmpty() && QDir().mkpath(folder) && type.isValid() &&
        type.name().startsWith(QLatin1String("image")) && !type.preferredSuffix().isEmpty()) {
        const QString stamp =
            formatDateTimeEnglish(QDateTime::fromSecsSinceEpoch(appClock()->localTime()),
                                  QStringLiteral("yyyyMMdd_hhmmss"));
        // Only a complete file is handed to the viewer.
        QSaveFile file(folder + QStringLiteral("/photo-%1.%2").arg(stamp, type.preferredSuffix()));
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
            file.commit())
            opened = QDesktopServices::openUrl(QUrl::fromLocalFile(file.fileName()));
        else
            file.cancelWriting();
    }
    if (!opened)
        UiFacade::instance()->showInfo(tr("Failed to open photo."), QString());
}

void Context::saveDocument(RVDocumentMedia* document, const QString& path)
{
    if (!document)
        return;
    const QString cached = dataCache_->location(quint64(document->id()));
    if (cached.isEmpty() || !QFileInfo::exists(cached)) {
        document->download(path);
        return;
    }
    if (path.isEmpty())
        return;
    // The same file under another spelling of its path is still the cached
    // file: never replaced by itself.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty() && target == QFileInfo(cached).canonicalFilePath()) {
        UiFacade::instance()->showInfo(tr("File already exists."), QString());
        return;
    }
    // A document may be large: copied on a pool thread, never on this one.
    QThreadPool::globalInstance()->start([cached, path] {
        // Written beside the target and put in its place only when complete,
        // so a failed copy leaves an existing file as it was.
        QFile source(cached);
        QSaveFile copy(path);
        bool done = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
        while (done && !source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            done = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
        }
        // A file replaced keeps its permissions, but a received document is
        // never made runnable by that.
        if (done)
            done = copy.setPermissions(copy.permissions() &
                                       ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                         QFileDevice::ExeGroup | QFileDevice::ExeOther));
        // flush() reports a failed write of the buffered tail (a full
        // disk), which commit() would not.
        if (done)
            done = copy.flush() && copy.commit();
        else
            copy.cancelWriting();
        if (!done)
            AppLog::instance()->msgv(kLog, AppLog::Warn, true, LogNormal,
                                     "saveDocument() copy failed:", path);
    });
}

}  // namespace crv::base
