#include "base/model/externaluser.h"

#include "app/core/textutils.h"
#include "gui/theme/style.h"
#include "tl/schema/root/peers.h"

#include <QCoreApplication>
#include <QStringList>

namespace crv::base {

RVExternalUser::RVExternalUser(RVModel* model, qint8 /*type*/, qint64 id)
    : RVPeerData(model, ExternalUserType, id)
{
    setInputPeer(QSharedPointer<tl::TL_inputPeerEmail>::create(externalUserEmail(peerId())));
}

RVExternalUser::~RVExternalUser() = default;

QString RVExternalUser::name() const
{
    return name_.isEmpty() ? email_ : name_;
}

PeerStatus RVExternalUser::statusText() const
{
    return PeerStatus(email_, gui::style.secondaryText, 0);
}

QSharedPointer<tl::TLPeer> RVExternalUser::tlPeer() const
{
    return QSharedPointer<tl::TL_peerEmail>::create(externalUserEmail(peerId()));
}

void RVExternalUser::updateName()
{
    const QStringList parts = name_.split(QLatin1Char(' '));
    const QString first = firstLetter(parts.first());
    const QString last = firstLetter(parts.last());
    QString text;
    if (!first.isEmpty() || !last.isEmpty())
        text = first + last;
    else if (!email_.isEmpty())
        text = firstLetter(email_);
    else
        text = QStringLiteral("--");
    setAvatarText(text);
}

void RVExternalUser::setEmail(const QString& email)
{
    if (email == email_)
        return;
    email_ = email;
    updateName();
}

void RVExternalUser::setName(const QString& name)
{
    const QString text = withoutFormattingCharacters(name);
    if (text == name_)
        return;
    name_ = text;
    updateName();
}

RVBookmarks::RVBookmarks(RVModel* model) : RVPeerData(model, BookmarksType, kId)
{
    setInputPeer(QSharedPointer<tl::TL_inputPeerBookmarks>::create());
}

RVBookmarks::~RVBookmarks() = default;

QString RVBookmarks::name() const
{
    return QCoreApplication::translate("QApplication", "Saved Messages");
}

QSharedPointer<tl::TLPeer> RVBookmarks::tlPeer() const
{
    return QSharedPointer<tl::TL_peerBookmarks>::create();
}

}  // namespace crv::base
