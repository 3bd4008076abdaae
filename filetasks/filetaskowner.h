#pragma once

#include <QSharedPointer>

#include "base/values/peerid.h"

class QObject;

namespace crv {

class FileReader;
namespace base {
struct CallSnapshotParams;
}

// What the file tasks hand their results to: the account context that queued
// them, which implements this above the file tasks.
class FileTaskOwner {
public:
    virtual ~FileTaskOwner();

    // The object whose destruction ends the owner: a task whose owner is gone
    // drops its result.
    virtual QObject* fileTaskOwnerObject() = 0;
    virtual const PeerId& currentPeer() const = 0;
    virtual void sendFile(const PeerId& peer, const QSharedPointer<FileReader>& file) = 0;
    virtual void uploadBusinessGalleryPhoto(const QSharedPointer<FileReader>& file) = 0;
    virtual void uploadCallSnapshot(const base::CallSnapshotParams& params,
                                    const QSharedPointer<FileReader>& file) = 0;

    // The owner of the active account, for work that starts without one (a
    // screenshot); null when there is none or no lookup is set.
    static FileTaskOwner* current();
    // Set by the core once its first owner exists.
    static void setCurrentLookup(FileTaskOwner* (*lookup)());
};

}  // namespace crv
