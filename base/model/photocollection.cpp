#include "base/model/photocollection.h"

#include "base/model/photo.h"
#include "base/model/photomedia.h"

namespace crv::base {

RVPhotoMediaCollection::~RVPhotoMediaCollection()
{
    const QSet<RVPhotoMediaCollectionSubscriber*> snapshot = subscribers_;
    for (RVPhotoMediaCollectionSubscriber* subscriber : snapshot) {
        if (!subscribers_.remove(subscriber))
            continue;
        subscriber->collection_ = nullptr;
        subscriber->onCollectionChanged();
    }
}

template <typename Call>
void RVPhotoMediaCollection::forEachSubscriber(Call&& call)
{
    const QSet<RVPhotoMediaCollectionSubscriber*> snapshot = subscribers_;
    for (RVPhotoMediaCollectionSubscriber* subscriber : snapshot) {
        if (subscribers_.contains(subscriber))
            call(subscriber);
    }
}

void RVPhotoMediaCollection::setPhotos(const QList<RVPhotoMedia*>& photos)
{
    photos_ = photos;
    forEachSubscriber([](RVPhotoMediaCollectionSubscriber* s) { s->onCollectionChanged(); });
}

void RVPhotoMediaCollection::append(RVPhotoMedia* photo)
{
    photos_.append(photo);
    forEachSubscriber([photo](RVPhotoMediaCollectionSubscriber* s) { s->onPhotoAdded(photo); });
}

void RVPhotoMediaCollection::removeByFileId(qint64 id)
{
    for (qsizetype i = 0; i < photos_.size(); ++i) {
        if (photos_[i] && photos_[i]->id() == id) {
            photos_.removeAt(i);
            forEachSubscriber([id](RVPhotoMediaCollectionSubscriber* s) { s->onPhotoRemoved(id); });
            return;
        }
    }
}

RVPhotoMedia* RVPhotoMediaCollection::at(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return photos_[index];
}

QSharedPointer<AbstractPhoto> RVPhotoMediaCollection::photoForSize(int index, int width) const
{
    RVPhotoMedia* photo = at(index);
    return photo ? photo->photoForSize(width, 1) : QSharedPointer<AbstractPhoto>();
}

RVPhotoMediaCollectionSubscriber::~RVPhotoMediaCollectionSubscriber()
{
    if (collection_)
        collection_->unsubscribe(this);
}

void RVPhotoMediaCollectionSubscriber::setCollection(RVPhotoMediaCollection* collection)
{
    if (collection_)
        collection_->unsubscribe(this);
    collection_ = collection;
    if (collection_)
        collection_->subscribe(this);
    onCollectionChanged();
}

}  // namespace crv::base
