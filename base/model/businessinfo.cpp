/*
 * Converts a business's descriptive data between protocol and model form, compares two sets of it,
 * and keeps the list of business categories. Names lose their formatting characters on the way in,
 * both from the server and through RVBusinessCard::setName(). The category list holds each
 * category in an ordered list and in an index by id, which must change together.
 */
#include "base/model/businessinfo.h"

#include "app/core/textutils.h"
#include "base/model/tltext.h"
#include "tl/schema/business/profile.h"

namespace crv::base {

RVBusinessProfilePrivacy::RVBusinessProfilePrivacy(
    const tl::business::TL_businessProfilePrivacy& privacy)
    : searchable_(privacy.searchable.value),
      scheduledCallsEnabled_(privacy.scheduledCallsEnabled.value)
{
}

RVBusinessInfo::RVBusinessInfo(const tl::business::TL_businessInfo& info)
    : name_(withoutFormattingCharacters(fromTLstring(info.name))),
      description_(fromTLstring(info.description)),
      address_(fromTLstring(info.address)),
      contactInfo_(fromTLstring(info.contactInfo)),
      categoryId_(qint64(info.categoryId.value)),
      email_(fromTLstring(info.email)),
      site_(fromTLstring(info.site))
{
    for (const tl::core::TLstring& tag : info.tags)
        tags_.append(fromTLstring(tag));
    // Without privacy data of the known kind, privacy_ keeps its default value.
    if (tl::business::TL_businessProfilePrivacy* privacy =
            info.privacy ? info.privacy->asBusinessProfilePrivacy() : nullptr)
        privacy_ = RVBusinessProfilePrivacy(*privacy);
}

// Tags compare in order, so the same tags rearranged count as a difference. A field added later
// must be compared here too, or changes to it go unnoticed.
bool RVBusinessInfo::operator==(const RVBusinessInfo& other) const
{
    return name_ == other.name_ && description_ == other.description_ &&
           address_ == other.address_ && contactInfo_ == other.contactInfo_ &&
           categoryId_ == other.categoryId_ && tags_ == other.tags_ && email_ == other.email_ &&
           site_ == other.site_ && privacy_ == other.privacy_;
}

QSharedPointer<tl::business::TL_inputBusinessInfo> RVBusinessInfo::toTL() const
{
    tl::core::TLTypeBoxed<tl::core::TLvector<tl::core::TLstring>> tags;
    for (const QString& tag : tags_)
        tags.append(tl::core::TLstring(tag));
    // The email goes before the contact info here, and both are strings, so swapping them would
    // still compile.
    return QSharedPointer<tl::business::TL_inputBusinessInfo>::create(
        name_, description_, address_, email_, contactInfo_, quint64(categoryId_), tags, site_,
        QSharedPointer<tl::business::TL_businessProfilePrivacy>::create(
            privacy_.searchable(), privacy_.scheduledCallsEnabled()));
}

void RVBusinessCategoryList::add(qint64 id, const QString& name)
{
    // The first name for an id wins: adding 5 as "A" and then as "B" keeps "A".
    if (index_.contains(id))
        return;
    auto category = QSharedPointer<RVBusinessCategory>::create(id, name);
    list_.append(category);
    index_.insert(id, category);
}

QSharedPointer<RVBusinessCategory> RVBusinessCategoryList::category(qint64 id) const
{
    return index_.value(id);
}

void RVBusinessCategoryList::clear()
{
    list_.clear();
    // Ids left in the index would make add() ignore those categories when the list is filled
    // again.
    index_.clear();
}

void RVBusinessCard::setName(const QString& name)
{
    name_ = withoutFormattingCharacters(name);
}

}  // namespace crv::base
