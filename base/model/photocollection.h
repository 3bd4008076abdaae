#pragma once

#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QtGlobal>

namespace crv {
class AbstractPhoto;
}

namespace crv::base {

class RVPhotoMedia;
class RVPhotoMediaCollectionSubscriber;

// An ordered list of photo media (owned by the model) with observers.
class RVPhotoMediaCollection {
public:
    RVPhotoMediaCollection() = default;
    RVPhotoMediaCollection(const RVPhotoMediaCollection&) = delete;
    RVPhotoMediaCollection& operator=(const RVPhotoMediaCollection&) = delete;
    // Each subscriber is detached, then told through onCollectionChanged.
    ~RVPhotoMediaCollection();

    void setPhotos(const QList<RVPhotoMedia*>& photos);
    void append(RVPhotoMedia* photo);
    // The first photo of that media id only; nobody is told when none is.
    void removeByFileId(qint64 id);

    // Null out of range.
    RVPhotoMedia* at(int index) const;
    int count() const { return int(photos_.size()); }
    // The photo's size of the second family fitting the width; null out of
    // range.
    QSharedPointer<AbstractPhoto> photoForSize(int index, int width) const;

    // Called by the subscribers only.
    void subscribe(RVPhotoMediaCollectionSubscriber* subscriber)
    {
        subscribers_.insert(subscriber);
    }
    void unsubscribe(RVPhotoMediaCollectionSubscriber* subscriber)
    {
        subscribers_.remove(subscriber);
    }

private:
    // Calls `call` on each subscriber of the set as it is now that is still
    // in it: a handler may unsubscribe or delete others.
    template <typename Call>
    void forEachSubscriber(Call&& call);

    QList<RVPhotoMedia*> photos_;
    QSet<RVPhotoMediaCollectionSubscriber*> subscribers_;
};

class RVPhotoMediaCollectionSubscriber {
public:
    RVPhotoMediaCollectionSubscriber() = default;
    RVPhotoMediaCollectionSubscriber(const RVPhotoMediaCollectionSubscriber&) = delete;
    RVPhotoMediaCollectionSubscriber& operator=(const RVPhotoMediaCollectionSubscriber&) = delete;
    virtual ~RVPhotoMediaCollectionSubscriber();

    virtual void onCollectionChanged() {}
    virtual void onPhotoAdded(RVPhotoMedia* /*photo*/) {}
    virtual void onPhotoRemoved(qint64 /*fileId*/) {}

    // Follows the collection (may be null), then calls onCollectionChanged.
    void setCollection(RVPhotoMediaCollection* collection);
    RVPhotoMediaCollection* collection() const { return collection_; }

private:
    friend class RVPhotoMediaCollection;
    RVPhotoMediaCollection* collection_ = nullptr;
};

}  // namespace crv::base
