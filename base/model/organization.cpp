/*
 * Keeps the client's record of an organisation, with its categories, photo sizes and roles, and
 * the narrower record of a visitor holding temporary permissions. Photo sizes from the protocol
 * are sorted into fixed slots, from which photoForSize() picks one for a wanted width. When a size
 * reports that it has loaded, the call passes through a weakly held anchor to the record and on to
 * the account, provided both still exist. Permission questions are answered by searching the roles
 * or the granted permissions.
 */
#include "base/model/organization.h"

#include "app/core/organizationcontext.h"
#include "app/core/textutils.h"
#include "app/platform/environment.h"
#include "base/account/account.h"
#include "base/appmanager/meetinginvitationinfo.h"
#include "base/model/photo.h"
#include "base/model/photomedia.h"
#include "base/model/tltext.h"
#include "config/defaults.h"
#include "config/runtimeconfig.h"
#include "tl/schema/acl/permissions.h"
#include "tl/schema/calls/conference/conference.h"
#include "tl/schema/categories/categories.h"
#include "tl/schema/root/photos.h"

namespace crv::base {

namespace {

// Slots of the sizes "a" to "d".
constexpr int kFirstSquareSlot = 6;
constexpr int kLastSquareSlot = 9;

// A null location or one of another kind gives a default PhotoLocation, so the size still gets its
// slot.
PhotoLocation locationOf(const QSharedPointer<tl::TLFileLocation>& location)
{
    tl::TL_fileLocation* file = location ? location->asFileLocation() : nullptr;
    return file ? PhotoLocation::fromTL(*file) : PhotoLocation();
}

}  // namespace

BaseOrgCategory::~BaseOrgCategory() = default;

// Delegating to the default constructor first leaves id 0 when the object is null or of another
// kind, which is what isEmpty() tests.
RVOrgCategory::RVOrgCategory(const QSharedPointer<tl::categories::TLOrganizationCategory>& category)
    : RVOrgCategory()
{
    if (tl::categories::TL_organizationCategory* c =
            category ? category->asOrganizationCategory() : nullptr)
        set(qint64(c->id.value), c->priority.value, fromTLstring(c->name));
}

RVOrgSubcategory::RVOrgSubcategory(
    const QSharedPointer<tl::categories::TLOrganizationSubcategory>& subcategory)
    : RVOrgSubcategory()
{
    if (tl::categories::TL_organizationSubcategory* s =
            subcategory ? subcategory->asOrganizationSubcategory() : nullptr)
        set(qint64(s->id.value), s->priority.value, fromTLstring(s->name));
}

RVOrganization::RVOrganization(
    PersistentAccount* account, qint32 id, const QString& name, const QString& description,
    const QString& email, const QString& alias, bool editableProfiles,
    const QSharedPointer<tl::categories::TLOrganizationCategory>& category,
    const QSharedPointer<tl::categories::TLOrganizationSubcategory>& subcategory,
    const QSharedPointer<tl::TLPhoto>& photo, qint32 registrationState)
    : account_(account),
      id_(id),
      name_(withoutFormattingCharacters(name)),
      description_(description),
      email_(email),
      alias_(alias),
      editableProfiles_(editableProfiles),
      category_(category),
      subcategory_(subcategory),
      registrationState_(registrationState),
      anchor_(QSharedPointer<Anchor>::create(Anchor{this}))
{
    // Taken while the account is surely alive; later account_ alone can't tell whether the account
    // still exists.
    if (account_)
        accountLifetime_ = account_->lifetime();
    // Must come after anchor_ is created, because the callbacks made in setPhoto() capture a weak
    // reference to it.
    setPhoto(photo);
}

RVOrganization::~RVOrganization() = default;

void RVOrganization::setName(const QString& name)
{
    name_ = withoutFormattingCharacters(name);
}

void RVOrganization::setPhoto(const QSharedPointer<tl::TLPhoto>& photo)
{
    // Cleared before the photo is looked at, so a null or empty photo removes the old sizes.
    // Whoever still holds a shared pointer to an old size keeps that object.
    for (QSharedPointer<AbstractPhoto>& slot : photos_)
        slot.reset();
    tl::TL_photo* full = photo ? photo->asPhoto() : nullptr;
    if (!full)
        return;
    // A size may outlive this record: its callback holds only a weak
    // reference and does nothing once the record is gone.
    const QWeakPointer<Anchor> anchor = anchor_;
    const PhotoRemote::LoadedCallback loaded = [anchor](quint64 fileId) {
        if (const QSharedPointer<Anchor> alive = anchor.toStrongRef())
            alive->record->onPhotoLoaded(fileId);
    };
    for (const QSharedPointer<tl::TLPhotoSize>& size : full->sizes) {
        if (!size)
            continue;
        if (tl::TL_photoSize* remote = size->asPhotoSize()) {
            const int slot = RVPhotoMedia::sizeIndex(fromTLstring(remote->type));
            // A type without a slot here is skipped. If two sizes share a type, the later one in
            // the list replaces the earlier.
            if (slot < 0 || slot >= kSlotCount)
                continue;
            photos_[size_t(slot)] = QSharedPointer<PhotoRemote>::create(
                locationOf(remote->location), remote->width.value, remote->height.value,
                remote->size.value, loaded);
        } else if (tl::TL_photoSizeCached* cached = size->asPhotoSizeCached()) {
            const int slot = RVPhotoMedia::sizeIndex(fromTLstring(cached->type));
            if (slot < 0 || slot >= kSlotCount)
                continue;
            // The bytes are copied with their explicit length, so zero bytes inside the image
            // don't cut it short and the TL object may go afterwards.
            const std::string& bytes = cached->bytes.cdata(tl::core::TLstring::kTypeId)->value;
            photos_[size_t(slot)] = QSharedPointer<PhotoRemote>::create(
                locationOf(cached->location), cached->width.value, cached->height.value,
                QByteArray(bytes.data(), qsizetype(bytes.size())), loaded);
        }
    }
}

// Walks the slots upwards and remembers the last one filled, so a request wider than all of them
// gets the last. With widths 160, 320 and 640 in slots 6 to 8, a request for 200 stops at slot 7
// and one for 1000 ends with slot 8. The slots are expected to grow in width, since the first wide
// enough ends the search.
QSharedPointer<AbstractPhoto> RVOrganization::photoForSize(qint32 width) const
{
    int candidate = -1;
    for (int slot = kFirstSquareSlot; slot <= kLastSquareSlot; ++slot) {
        if (!photos_[size_t(slot)])
            continue;
        candidate = slot;
        if (photos_[size_t(slot)]->width() >= width)
            break;
    }
    if (candidate < 0)
        return {};
    if (candidate < kLastSquareSlot && !photos_[size_t(candidate)]->isLoaded()) {
        for (int slot = candidate + 1; slot <= kLastSquareSlot; ++slot) {
            if (photos_[size_t(slot)] && photos_[size_t(slot)]->isLoaded())
                return photos_[size_t(slot)];
        }
    }
    // This may be a size that isn't loaded yet, so callers have to check isLoaded().
    return photos_[size_t(candidate)];
}

QSharedPointer<AbstractPhoto> RVOrganization::photoAt(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return {};
    return photos_[size_t(slot)];
}

bool RVOrganization::isDefault() const
{
    return id_ == config::runtimeConfig().defaultOrganizationId;
}

bool RVOrganization::isCurrent() const
{
    // Without an environment or an active context no organisation counts as current.
    platform::IPlatformEnvironment* environment = platform::environment();
    IOrganizationContext* current = environment ? environment->activeContext() : nullptr;
    return current && current->organizationId() == id_;
}

bool RVOrganization::isFeature8Available() const
{
    return config::isFeatureAvailable(8);
}

void RVOrganization::addRole(const QSharedPointer<AccountRole>& role)
{
    // A role with a known id replaces the stored one. Refusing null here is what lets
    // hasPermission() use each role unchecked.
    if (role)
        roles_.insert(role->id(), role);
}

void RVOrganization::removeRole(qint64 id)
{
    roles_.remove(id);
}

void RVOrganization::clearRoles()
{
    roles_.clear();
}

// One role granting the code is enough; a record without roles has no permissions.
bool RVOrganization::hasPermission(qint32 code) const
{
    for (const QSharedPointer<AccountRole>& role : roles_) {
        if (role->hasPermission(code))
            return true;
    }
    return false;
}

// The file id isn't needed, since the account is told about the record as a whole and not about
// one size.
void RVOrganization::onPhotoLoaded(quint64 /*fileId*/)
{
    notifyUpdated();
}

// account_ isn't reset when the account goes, so the weak pointer decides whether it may be used.
// A record made without an account tells nobody.
void RVOrganization::notifyUpdated()
{
    // The record may outlive its account.
    if (account_ && !accountLifetime_.isNull())
        account_->notifyOrganizationUpdated(this);
}

// Roles are compared by id and by pointer, so two records holding separate objects for the same
// role are unequal. A new photo alone doesn't make records differ.
bool RVOrganization::operator==(const RVOrganization& other) const
{
    return id_ == other.id_ && name_ == other.name_ && description_ == other.description_ &&
           email_ == other.email_ && alias_ == other.alias_ &&
           editableProfiles_ == other.editableProfiles_ &&
           registrationState_ == other.registrationState_ &&
           registrationType_ == other.registrationType_ && searchable_ == other.searchable_ &&
           roles_ == other.roles_;
}

RVTempOrganization::RVTempOrganization(
    qint32 id, const QString& token,
    const tl::core::TLptrVector<tl::acl::TLTempPermission>& permissions)
    : id_(id), token_(token)
{
    for (const QSharedPointer<tl::acl::TLTempPermission>& permission : permissions) {
        if (!permission)
            continue;
        if (tl::acl::TL_tempPermissionJoinMeeting* meeting =
                permission->asTempPermissionJoinMeeting()) {
            permissions_.append(
                {JoinMeeting, QVariant::fromValue(quint64(meeting->meetingId.value))});
        } else if (tl::acl::TL_tempPermissionJoinConferenceCall* call =
                       permission->asTempPermissionJoinConferenceCall()) {
            // Only the id of the peer is kept, and canJoinConferenceCall() compares nothing else
            // of it.
            const qint64 chatId = conferencePeerId(call->peer).id;
            permissions_.append({JoinConferenceCall, QVariant::fromValue(chatId)});
        }
    }
}

bool RVTempOrganization::canJoinMeeting(quint64 meetingId) const
{
    for (const Permission& permission : permissions_) {
        // The kind has to match as well as the number: {2, 77} lets the visitor into the call of
        // chat 77, not into meeting 77. The value is read back as the unsigned type it was stored
        // with, so large ids stay exact.
        if (permission.first == JoinMeeting && permission.second.toULongLong() == meetingId)
            return true;
    }
    return false;
}

bool RVTempOrganization::canJoinConferenceCall(qint64 chatId) const
{
    for (const Permission& permission : permissions_) {
        if (permission.first == JoinConferenceCall && permission.second.toLongLong() == chatId)
            return true;
    }
    return false;
}

}  // namespace crv::base
