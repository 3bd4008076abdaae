/*
 * Derives what the GUI and the protocol calls need about one user from a flag word, the name
 * strings, a status time and one owned extended-info object. The kind of that object decides
 * isBot, which steers the name, the initials, the status text and the read-only state. The two
 * name setters and an alias change end in updateName, which hands new initials to the avatar.
 * Online checks compare the status with the server's clock, both in seconds.
 */
#include "base/model/rvuser.h"

#include "app/core/clock.h"
#include "app/core/textutils.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/applink.h"
#include "base/model/userinfo.h"
#include "base/model/userstatustext.h"
#include "gui/theme/style.h"
#include "tl/schema/alias/alias.h"
#include "tl/schema/root/inputusers.h"
#include "tl/schema/root/peers.h"
#include "tl/schema/root/users.h"

#include <QCoreApplication>

#include <algorithm>

namespace crv::base {

namespace {

// Delay before an online status is asked again once it has run out.
constexpr qint64 kOnlineRefreshMarginMs = 1500;
// How often a last-seen text is asked again.
constexpr qint64 kLastSeenRefreshMs = 15000;

// The model's presence texts belong to the QApplication translation context.
struct ModelTexts {
    Q_DECLARE_TR_FUNCTIONS(QApplication)
};

}  // namespace

RVUser::RVUser(RVModel* model, qint8 /*type*/, qint64 id)
    : RVPeerData(model, UserType, id), RVBusinessProfileOwner(model)
{
}

RVUser::~RVUser()
{
    // This object is the sole owner, since the setters store copies made with new. Pointers got
    // from extendedInfo, botInfo or userInfo must not be kept beyond it.
    delete extendedInfo_;
}

bool RVUser::canCall() const
{
    return !isSystem() && !isBot() && !(flags_ & (SelfFlag | DeletedFlag | BlockedFlag));
}

bool RVUser::isBot() const
{
    // The stored info decides, not a flag bit, so a bot counts as a person until setBotInfo has
    // run.
    return extendedInfo_ && extendedInfo_->isBotInfo();
}

QString RVUser::name() const
{
    if (isBot())
        return alias().isEmpty() ? QStringLiteral("Unknown") : alias();
    // The two-argument arg fills both markers in one pass, so a first name that itself contains
    // "%1" stays as it is.
    if (!firstName_.isEmpty() && !lastName_.isEmpty())
        return QStringLiteral("%0 %1").arg(firstName_, lastName_);
    if (!firstName_.isEmpty())
        return firstName_;
    if (!lastName_.isEmpty())
        return lastName_;
    return alias().isEmpty() ? phone_ : alias();
}

bool RVUser::isReadOnly() const
{
    if (flags_ & (SelfFlag | DeletedFlag | BlockedFlag))
        return true;
    // A bot takes messages only once it is started; a user without bot info is writable here.
    if (const RVBotInfo* bot = botInfo())
        return !bot->isStarted();
    return false;
}

PeerStatus RVUser::statusText() const
{
    // The first match wins: a user both deleted and blocked reads "Deleted", and a blocked bot
    // reads "Blocked". Texts that depend on no clock carry a refresh time of 0.
    if (isDeleted())
        return PeerStatus(ModelTexts::tr("Deleted"), gui::style.errorText, 0);
    if (isBlocked())
        return PeerStatus(ModelTexts::tr("Blocked"), gui::style.errorText, 0);
    if (isBot())
        return PeerStatus(ModelTexts::tr("bot"), gui::style.secondaryText, 0);
    if (isSystem())
        return PeerStatus(ModelTexts::tr("service notifications"), gui::style.secondaryText, 0);
    // The clock is read again below and may have passed the status since this check; the max then
    // keeps the rest at 0 instead of negative.
    if (isOnline()) {
        // Counted on the server's clock, as isOnline decides.
        const qint64 left = std::max<qint64>(0, qint64(status_) - appClock()->serverTime());
        // With a status of 1000 and a server time of 990, 10 seconds are left and the refresh is
        // due after 11500 ms, when isOnline has turned false.
        return PeerStatus(ModelTexts::tr("Online"), gui::style.online,
                          left * 1000 + kOnlineRefreshMarginMs);
    }
    return PeerStatus(RVUserStatus(status_).text(), gui::style.secondaryText, kLastSeenRefreshMs);
}

QSharedPointer<tl::TLPeer> RVUser::tlPeer() const
{
    return QSharedPointer<tl::TL_peerUser>::create(qint32(id()));
}

QString RVUser::link() const
{
    if (alias().isEmpty())
        return QString();
    return AppLink::userAliasLink(organizationId(), alias());
}

void RVUser::updateName()
{
    QString text;
    // Follows the order of name(), but a person without names gets "--" and not a letter of the
    // alias or phone.
    if (isBot())
        text = firstLetter(alias()) + QStringLiteral("B");
    else if (!firstName_.isEmpty() && !lastName_.isEmpty())
        text = firstLetter(firstName_) + firstLetter(lastName_);
    else if (!firstName_.isEmpty())
        text = firstLetter(firstName_);
    else if (!lastName_.isEmpty())
        text = firstLetter(lastName_);
    else
        text = QStringLiteral("--");
    setAvatarText(text);
}

CallParticipantId RVUser::participantId() const
{
    return CallParticipantId(CallParticipantId::User, id());
}

QSharedPointer<tl::alias::TLAliasType> RVUser::aliasType() const
{
    return QSharedPointer<tl::alias::TL_aliasTypeUser>::create();
}

void RVUser::onAliasChanged()
{
    updateName();
}

void RVUser::setFirstName(const QString& name)
{
    const QString text = withoutFormattingCharacters(name);
    // Compares the cleaned text, so a name that differs only in stripped characters changes
    // nothing.
    if (text == firstName_)
        return;
    firstName_ = text;
    updateName();
}

void RVUser::setLastName(const QString& name)
{
    const QString text = withoutFormattingCharacters(name);
    if (text == lastName_)
        return;
    lastName_ = text;
    updateName();
}

void RVUser::setPhone(const QString& phone)
{
    phone_ = phone;
    phone_.remove(QLatin1Char('+'));
}

bool RVUser::hasContactInfo() const
{
    return isContact() && (!phone_.isEmpty() || !email_.isEmpty());
}

bool RVUser::canBeBlocked() const
{
    return !(flags_ & (SelfFlag | SystemFlag)) && !isBot();
}

bool RVUser::isOnline() const
{
    // A status equal to the server time still counts as online.
    return status_ >= appClock()->serverTime();
}

QSharedPointer<tl::TLInputUser> RVUser::inputUser() const
{
    // The self form carries neither id nor hash. For others the cast keeps the hash's bits: -1 is
    // sent as 0xffffffffffffffff.
    if (isSelf())
        return QSharedPointer<tl::TL_inputUserSelf>::create();
    return QSharedPointer<tl::TL_inputUser>::create(qint32(id()), quint64(accessHash_));
}

RVBotInfo* RVUser::botInfo() const
{
    // Null means either no info at all or info of the other kind, so callers must test the result.
    return extendedInfo_ && extendedInfo_->isBotInfo() ? extendedInfo_->toBotInfo() : nullptr;
}

RVUserInfo* RVUser::userInfo() const
{
    return extendedInfo_ && extendedInfo_->isUserInfo() ? extendedInfo_->toUserInfo() : nullptr;
}

void RVUser::setBotInfo(const RVBotInfo& info)
{
    // The copy is finished before the old object is deleted.
    replaceExtendedInfo(new RVBotInfo(info));
}

void RVUser::setUserInfo(const RVUserInfo& info)
{
    replaceExtendedInfo(new RVUserInfo(info));
    // Writes the fields directly, past the setters, so updateName does not run here.
    if (isSelf()) {
        firstName_ = withoutFormattingCharacters(info.realFirstName());
        lastName_ = withoutFormattingCharacters(info.realLastName());
    }
}

void RVUser::resetExtendedInfo()
{
    replaceExtendedInfo(nullptr);
}

void RVUser::setFlag(quint16 flag, bool on)
{
    // The complement is computed as int, hence the cast back. Clearing 0x400 in 0x402 leaves 0x2.
    flags_ = on ? quint16(flags_ | flag) : quint16(flags_ & ~flag);
}

void RVUser::replaceExtendedInfo(RVUserExtendedInfo* info)
{
    // The given object must not be the one already held, as it would be deleted and then stored.
    // Null leaves the user without info.
    delete extendedInfo_;
    extendedInfo_ = info;
}

qint32 RVUser::accountType() const
{
    // Only the own user consults the account manager. Without a manager or a persistent account,
    // the stored type is the answer.
    AccountManager* accounts = isSelf() ? AccountManager::instance() : nullptr;
    if (PersistentAccount* account = accounts ? accounts->account()->asPersistent() : nullptr)
        return account->isBusiness() ? 1 : 0;
    return accountType_;
}

bool isBusinessAccountType(const QSharedPointer<tl::TLAccountType>& type)
{
    return type && type->typeId() == tl::TL_accountTypeBusiness::kTypeId;
}

}  // namespace crv::base
