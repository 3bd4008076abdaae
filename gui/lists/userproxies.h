#pragma once

#include "base/context/contextmember.h"
#include "base/context/searchers.h"

#include <QRegularExpression>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QtGlobal>

namespace crv {

namespace base {
class RVConversationPeer;
class RVUser;
}  // namespace base

class ModelUsers;
class ModelUsersSearch;

// The common order and filter set-up of the proxies over the users models.
class UsersProxyBase : public QSortFilterProxyModel {
    Q_OBJECT

public:
    UsersProxyBase(bool caseInsensitive, QObject* parent);

    void setSourceModel(QAbstractItemModel* source) override;

public Q_SLOTS:
    // The base's, also keeping the text, so that rows over the users models
    // match without building their item data.
    void setFilterFixedString(const QString& text);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    // The user behind the source row; null when it has none.
    const base::RVUser* userAt(int sourceRow, const QModelIndex& sourceParent) const;
    // The source row belongs to the server search section.
    bool isSearchRow(int sourceRow, const QModelIndex& sourceParent) const;
    bool textMatches(int sourceRow, const QModelIndex& sourceParent) const;

private:
    // The users model behind, when the rows can be read directly.
    const ModelUsers* directSource(const QModelIndex& sourceParent) const;

    const ModelUsers* users_ = nullptr;
    QString filterText_;
    // The expression setFilterFixedString made; any other means the base's
    // matching holds.
    QRegularExpression filterSet_;
};

// Contacts and public contacts, plus the server search section.
class ModelContacts : public UsersProxyBase {
    Q_OBJECT

public:
    ModelContacts(QAbstractItemModel* source, QObject* parent);

    void setFilterFlags(bool showContacts, bool showPublicContacts);
    // Takes effect at the next filtering.
    void setExcludedIds(const QSet<qint64>& ids);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool showContacts_ = true;
    bool showPublicContacts_ = true;
    QSet<qint64> excludedIds_;
};

// The blocked users of a context; the context is the Qt parent.
class ModelBlockedUsers : public UsersProxyBase {
    Q_OBJECT

public:
    explicit ModelBlockedUsers(base::Context* context);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// The people part of the chat list search, over a users search of its own.
class ModelPeopleSearch : public UsersProxyBase, public search::ISearchable {
    Q_OBJECT

public:
    ModelPeopleSearch(base::Context* context, QObject* parent);

    virtual void search(const QString& text) override;
    ModelUsersSearch* usersSearch() const { return source_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ModelUsersSearch* source_;
};

// The proxies that follow one conversation's participants.
class ConversationUsersProxy : public UsersProxyBase, public base::ContextMember {
    Q_OBJECT

public:
    ConversationUsersProxy(base::RVConversationPeer* conversation, bool caseInsensitive,
                           QObject* parent);

    virtual void onPeerUpdated(base::RVPeerData* peer, int flags) override;
    // The reset frees the conversation: the list lets it go.
    void onContextReset() override;
    base::RVConversationPeer* conversation() const { return conversation_; }

protected:
    // The user id of the row's peer id; 0 without one.
    static qint64 peerUserId(const QModelIndex& index);
    qint64 selfUserId() const;
    // The context of the conversation; null without one.
    static base::Context* contextOf(const base::RVConversationPeer* conversation);

    base::RVConversationPeer* conversation_;
};

// Candidates for adding members: contacts, public contacts and the server
// search section; members already in are marked and cannot be picked.
class ModelConversationAddMembers : public ConversationUsersProxy {
    Q_OBJECT

public:
    ModelConversationAddMembers(base::RVConversationPeer* conversation, QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// The members with their administrator state.
class ModelConversationAdmins : public ConversationUsersProxy {
    Q_OBJECT

public:
    ModelConversationAdmins(base::RVConversationPeer* conversation, QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// The members of a conversation.
class ModelConversationMembers : public ConversationUsersProxy {
    Q_OBJECT

public:
    static constexpr int AdminRole = 1256;

    ModelConversationMembers(base::RVConversationPeer* conversation, QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;
    // Null empties the list and unbinds it.
    void setConversation(base::RVConversationPeer* conversation);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

}  // namespace crv
