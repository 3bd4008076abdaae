#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QWeakPointer>
#include <QtGlobal>

#include <array>

namespace tl {
class TLPhoto;
}
namespace tl::core {
template <class T>
class TLptrVector;
}
namespace tl::acl {
class TLTempPermission;
}
namespace tl::categories {
class TLOrganizationCategory;
class TLOrganizationSubcategory;
}  // namespace tl::categories

namespace crv {
class AbstractPhoto;
}

namespace crv::base {

class Account;
class AccountRole;
class PersistentAccount;

// An organisation's category or subcategory: plain values.
class BaseOrgCategory {
public:
    enum Kind : qint32 { Category = 0, Subcategory = 1 };

    virtual qint32 kind() const = 0;
    virtual ~BaseOrgCategory();

    qint64 id() const { return id_; }
    qint32 priority() const { return priority_; }
    const QString& name() const { return name_; }
    bool isEmpty() const { return id_ == 0; }

protected:
    BaseOrgCategory(qint64 id, qint32 priority, const QString& name)
        : id_(id), priority_(priority), name_(name)
    {
    }
    BaseOrgCategory(const BaseOrgCategory&) = default;
    BaseOrgCategory& operator=(const BaseOrgCategory&) = default;
    void set(qint64 id, qint32 priority, const QString& name)
    {
        id_ = id;
        priority_ = priority;
        name_ = name;
    }

private:
    qint64 id_;
    qint32 priority_;
    QString name_;
};

class RVOrgCategory : public BaseOrgCategory {
public:
    RVOrgCategory() : BaseOrgCategory(0, 0, QString()) {}
    // Empty for anything but an organisation category.
    explicit RVOrgCategory(const QSharedPointer<tl::categories::TLOrganizationCategory>& category);
    RVOrgCategory(const RVOrgCategory&) = default;
    RVOrgCategory& operator=(const RVOrgCategory&) = default;

    qint32 kind() const override { return Category; }
    // Id, priority and name of a category of either kind.
    void setFrom(const BaseOrgCategory& other) { set(other.id(), other.priority(), other.name()); }
};

class RVOrgSubcategory : public BaseOrgCategory {
public:
    RVOrgSubcategory() : BaseOrgCategory(0, 0, QString()) {}
    // The empty subcategory for anything but a subcategory.
    explicit RVOrgSubcategory(
        const QSharedPointer<tl::categories::TLOrganizationSubcategory>& subcategory);
    RVOrgSubcategory(const RVOrgSubcategory&) = default;
    RVOrgSubcategory& operator=(const RVOrgSubcategory&) = default;

    qint32 kind() const override { return Subcategory; }
    // Id, priority and name of a category of either kind.
    void setFrom(const BaseOrgCategory& other) { set(other.id(), other.priority(), other.name()); }
};

// The client's record of one organisation of the account or of a search:
// texts, categories, photo sizes, registration and the account's roles in it.
// Shared through QSharedPointer. Nothing here notifies; the account does.
// GUI thread only.
class RVOrganization {
public:
    enum RegistrationState : qint32 {
        NotRegistered = 0,
        RegistrationOpen = 1,
        Invited = 2,
        Registered = 3,
    };
    enum RegistrationType : qint32 { TypeNone = 0, TypeOpen = 1, TypeInvitesOnly = 2 };
    static constexpr int kSlotCount = 10;

    RVOrganization(PersistentAccount* account, qint32 id, const QString& name,
                   const QString& description, const QString& email, const QString& alias,
                   bool editableProfiles,
                   const QSharedPointer<tl::categories::TLOrganizationCategory>& category,
                   const QSharedPointer<tl::categories::TLOrganizationSubcategory>& subcategory,
                   const QSharedPointer<tl::TLPhoto>& photo, qint32 registrationState);
    RVOrganization(const RVOrganization&) = delete;
    RVOrganization& operator=(const RVOrganization&) = delete;
    ~RVOrganization();

    qint32 id() const { return id_; }
    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    const QString& email() const { return email_; }
    const QString& alias() const { return alias_; }
    bool editableProfiles() const { return editableProfiles_; }
    const RVOrgCategory& category() const { return category_; }
    const RVOrgSubcategory& subcategory() const { return subcategory_; }
    qint32 registrationState() const { return registrationState_; }
    qint32 registrationType() const { return registrationType_; }
    bool isSearchable() const { return searchable_; }

    // Without direction overrides, embeddings and isolates.
    void setName(const QString& name);
    void setDescription(const QString& description) { description_ = description; }
    void setEmail(const QString& email) { email_ = email; }
    void setAlias(const QString& alias) { alias_ = alias; }
    void setEditableProfiles(bool editable) { editableProfiles_ = editable; }
    void setCategory(const BaseOrgCategory& category) { category_.setFrom(category); }
    void setSubcategory(const BaseOrgCategory& subcategory) { subcategory_.setFrom(subcategory); }
    void setRegistrationState(qint32 state) { registrationState_ = state; }
    void setRegistrationType(qint32 type) { registrationType_ = type; }
    void setSearchable(bool searchable) { searchable_ = searchable; }
    // Replaces every size; anything but a full photo leaves none.
    void setPhoto(const QSharedPointer<tl::TLPhoto>& photo);

    // Among the sizes "a" to "d": the first at least that wide (the largest
    // when none is), a later loaded one winning over one still to load.
    QSharedPointer<AbstractPhoto> photoForSize(qint32 width) const;
    // slot 0-9 ("s" ... "d"); null out of range.
    QSharedPointer<AbstractPhoto> photoAt(int slot) const;

    bool isDefault() const;
    bool isCurrent() const;
    bool isFeature8Available() const;

    void addRole(const QSharedPointer<AccountRole>& role);
    void removeRole(qint64 id);
    void clearRoles();
    bool hasPermission(qint32 code) const;

    // Every size's loaded callback: the account's subscribers redraw.
    void onPhotoLoaded(quint64 fileId);
    void notifyUpdated();

    // Account, categories and photos take no part.
    bool operator==(const RVOrganization& other) const;
    bool operator!=(const RVOrganization& other) const { return !(*this == other); }

private:
    // What a size's callback holds: empty once the record is gone.
    struct Anchor {
        RVOrganization* record;
    };

    PersistentAccount* account_;
    qint32 id_;
    QString name_;
    QString description_;
    QString email_;
    QString alias_;
    bool editableProfiles_;
    RVOrgCategory category_;
    RVOrgSubcategory subcategory_;
    qint32 registrationState_;
    qint32 registrationType_ = TypeNone;
    bool searchable_ = false;
    QMap<qint64, QSharedPointer<AccountRole>> roles_;
    std::array<QSharedPointer<AbstractPhoto>, kSlotCount> photos_;
    QSharedPointer<Anchor> anchor_;
    QWeakPointer<Account*> accountLifetime_;
};

// What a visitor without an account may do in one organisation: the
// granted permissions in protocol order, {1, meeting id} or {2, chat id}.
class RVTempOrganization {
public:
    enum PermissionKind : int { JoinMeeting = 1, JoinConferenceCall = 2 };
    using Permission = QPair<int, QVariant>;

    // Permissions of other kinds are skipped.
    RVTempOrganization(qint32 id, const QString& token,
                       const tl::core::TLptrVector<tl::acl::TLTempPermission>& permissions);

    qint32 id() const { return id_; }
    const QString& token() const { return token_; }
    const QList<Permission>& permissions() const { return permissions_; }

    bool canJoinMeeting(quint64 meetingId) const;
    bool canJoinConferenceCall(qint64 chatId) const;

private:
    QList<Permission> permissions_;
    qint32 id_;
    QString token_;
};

}  // namespace crv::base
