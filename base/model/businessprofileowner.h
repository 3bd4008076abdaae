#pragma once

#include <QDateTime>
#include <QSet>
#include <QSharedPointer>
#include <QString>

namespace tl::business {
class TL_businessProfile;
}
namespace tl::users::availability {
class TL_availabilityStatus;
}

namespace crv::base {

class RVBusinessExtendedProfile;
class RVBusinessProfile;
class RVBusinessProfileSubscriber;
class RVModel;
class RVPhotoMediaCollection;

// The business data of a user or anonymous user: its business profile, its
// extended profile and its photo gallery, with the widgets that follow them.
class RVBusinessProfileOwner {
public:
    explicit RVBusinessProfileOwner(RVModel* model);
    RVBusinessProfileOwner(const RVBusinessProfileOwner&) = delete;
    RVBusinessProfileOwner& operator=(const RVBusinessProfileOwner&) = delete;
    // Subscribers are detached without being told.
    virtual ~RVBusinessProfileOwner();

    // The same profile object is updated by every later answer.
    void setBusinessProfile(const tl::business::TL_businessProfile& profile);
    // Forgets the profile and tells the subscribers; false, telling nobody,
    // when there was none.
    bool dropBusinessProfile();
    // A text that does not parse leaves no extended profile.
    void setExtendedProfile(const QString& json);
    // Both do nothing without a non-empty extended profile.
    void updateExtendedAvailability(const tl::users::availability::TL_availabilityStatus& status);
    void setExtendedAvailabilityExpiresAt(const QDateTime& time);
    void notifyBusinessProfileChanged();

    bool hasBusinessProfile() const { return !businessProfile_.isNull(); }
    bool hasExtendedProfile() const;
    bool hasGalleryPhotos() const;
    QSharedPointer<RVBusinessProfile> businessProfile() const { return businessProfile_; }
    QSharedPointer<RVBusinessExtendedProfile> extendedProfile() const { return extendedProfile_; }
    QSharedPointer<RVPhotoMediaCollection> photoGallery() const { return photoGallery_; }

    // Called by the subscribers only.
    void subscribe(RVBusinessProfileSubscriber* subscriber) { subscribers_.insert(subscriber); }
    void unsubscribe(RVBusinessProfileSubscriber* subscriber) { subscribers_.remove(subscriber); }

private:
    RVModel* model_;
    QSharedPointer<RVBusinessProfile> businessProfile_;
    QSharedPointer<RVBusinessExtendedProfile> extendedProfile_;
    QSharedPointer<RVPhotoMediaCollection> photoGallery_;
    QSet<RVBusinessProfileSubscriber*> subscribers_;
};

class RVBusinessProfileSubscriber {
public:
    RVBusinessProfileSubscriber() = default;
    RVBusinessProfileSubscriber(const RVBusinessProfileSubscriber&) = delete;
    RVBusinessProfileSubscriber& operator=(const RVBusinessProfileSubscriber&) = delete;
    virtual ~RVBusinessProfileSubscriber();

    virtual void onBusinessProfileChanged() {}

    // Follows the owner (may be null); calls no handler.
    void setBusinessProfileOwner(RVBusinessProfileOwner* owner);
    RVBusinessProfileOwner* businessProfileOwner() const { return owner_; }

private:
    RVBusinessProfileOwner* owner_ = nullptr;
};

}  // namespace crv::base
