/*
 * Plain value types for business data: the information that a profile holds, the categories it can
 * name by id, and the cards a search returns. Information is built from a protocol object, changed
 * through its setters and turned by toTL into the input object. The setters touch only the value
 * they are called on, so an edited copy reaches the model when it is handed to
 * RVBusinessProfile::setInfo, which compares it with the stored one. Categories are shared
 * objects, while a card only points to its peer and photo.
 */
#pragma once

#include "base/model/businessavailability.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tl::business {
// Declarations are enough here because the header uses these types only by reference or inside a
// shared pointer; the code that reads their fields needs the schema headers.
class TL_businessInfo;
class TL_businessProfilePrivacy;
class TL_inputBusinessInfo;
}  // namespace tl::business

namespace crv::base {

class RVPeerData;
class RVPhotoMedia;

// Who may find a business and book calls with it.
class RVBusinessProfilePrivacy {
public:
    RVBusinessProfilePrivacy() = default;
    RVBusinessProfilePrivacy(bool searchable, bool scheduledCallsEnabled)
        : searchable_(searchable), scheduledCallsEnabled_(scheduledCallsEnabled)
    {
    }
    // Explicit, so a protocol object never turns into privacy settings unnoticed in a call or
    // comparison.
    explicit RVBusinessProfilePrivacy(const tl::business::TL_businessProfilePrivacy& privacy);

    bool searchable() const { return searchable_; }
    bool scheduledCallsEnabled() const { return scheduledCallsEnabled_; }

    // Both flags must match: (true, false) and (true, true) differ. A flag added to the class has
    // to be compared here too, or settings that differ only in it count as equal.
    bool operator==(const RVBusinessProfilePrivacy& other) const
    {
        return searchable_ == other.searchable_ &&
               scheduledCallsEnabled_ == other.scheduledCallsEnabled_;
    }
    bool operator!=(const RVBusinessProfilePrivacy& other) const { return !(*this == other); }

private:
    // Off until set, so default settings neither expose the business to search nor allow scheduled
    // calls.
    bool searchable_ = false;
    bool scheduledCallsEnabled_ = false;
};

// A business's information as shown and as its owner edits it. A name read
// from the protocol loses its direction overrides, embeddings and isolates.
class RVBusinessInfo {
public:
    // Empty texts, no tags, category 0 and both privacy flags off. RVBusinessProfile::update
    // stores this value when an answer brings no information.
    RVBusinessInfo() = default;
    explicit RVBusinessInfo(const tl::business::TL_businessInfo& info);

    // Exact texts; tags in order.
    bool operator==(const RVBusinessInfo& other) const;
    bool operator!=(const RVBusinessInfo& other) const { return !(*this == other); }

    QSharedPointer<tl::business::TL_inputBusinessInfo> toTL() const;

    const QString& name() const { return name_; }
    // Stores the text exactly as given; the removal of direction characters belongs to reading
    // from the protocol.
    void setName(const QString& value) { name_ = value; }
    const QString& description() const { return description_; }
    void setDescription(const QString& value) { description_ = value; }
    const QString& address() const { return address_; }
    void setAddress(const QString& value) { address_ = value; }
    const QString& contactInfo() const { return contactInfo_; }
    void setContactInfo(const QString& value) { contactInfo_ = value; }
    qint64 categoryId() const { return categoryId_; }
    void setCategoryId(qint64 value) { categoryId_ = value; }
    const QStringList& tags() const { return tags_; }
    void setTags(const QStringList& value) { tags_ = value; }
    const QString& email() const { return email_; }
    void setEmail(const QString& value) { email_ = value; }
    const QString& site() const { return site_; }
    void setSite(const QString& value) { site_ = value; }
    const RVBusinessProfilePrivacy& privacy() const { return privacy_; }
    void setPrivacy(const RVBusinessProfilePrivacy& value) { privacy_ = value; }

private:
    QString name_;
    QString description_;
    QString address_;
    QString contactInfo_;
    qint64 categoryId_ = 0;
    QStringList tags_;
    QString email_;
    QString site_;
    RVBusinessProfilePrivacy privacy_;
};

// Id and name are fixed at construction, so one object can be shared by the list, the index and
// outside holders without changing under them. The const members also rule out assignment.
class RVBusinessCategory {
public:
    RVBusinessCategory(qint64 id, const QString& name) : id_(id), name_(name) {}

    qint64 id() const { return id_; }
    const QString& name() const { return name_; }

private:
    const qint64 id_;
    const QString name_;
};

// A context's business categories in order of arrival, one per id.
class RVBusinessCategoryList {
public:
    // A known id keeps its first name.
    void add(qint64 id, const QString& name);
    QSharedPointer<RVBusinessCategory> category(qint64 id) const;
    // Refers to the live member, not a copy: take a copy before walking it if the loop may add or
    // clear categories.
    const QList<QSharedPointer<RVBusinessCategory>>& list() const { return list_; }
    void clear();

private:
    // Keeps the order of arrival, which the map cannot: ids arriving as 7, 3 stay 7, 3 here but
    // are walked as 3, 7 in index_.
    QList<QSharedPointer<RVBusinessCategory>> list_;
    // Finds a category by id without scanning list_. Both hold the same objects and have to change
    // together.
    QMap<qint64, QSharedPointer<RVBusinessCategory>> index_;
};

// One result of the business search.
class RVBusinessCard {
public:
    explicit RVBusinessCard(RVPeerData* peer) : peer_(peer) {}

    RVPeerData* peer() const { return peer_; }
    RVPhotoMedia* photo() const { return photo_; }
    void setPhoto(RVPhotoMedia* photo) { photo_ = photo; }
    const QString& name() const { return name_; }
    // Without direction overrides, embeddings and isolates.
    void setName(const QString& name);
    qint64 categoryId() const { return categoryId_; }
    void setCategoryId(qint64 id) { categoryId_ = id; }
    const QString& address() const { return address_; }
    void setAddress(const QString& address) { address_ = address; }
    const RVBusinessAvailability& availability() const { return availability_; }
    void setAvailability(const RVBusinessAvailability& value) { availability_ = value; }

private:
    // Not owned, as photo_ is not: the card deletes neither, so both must outlive their use
    // through it. The const pointer ties a card to one peer for life and makes cards copyable but
    // not assignable.
    RVPeerData* const peer_;
    RVPhotoMedia* photo_ = nullptr;
    QString name_;
    qint64 categoryId_ = 0;
    QString address_;
    RVBusinessAvailability availability_;
};

}  // namespace crv::base
