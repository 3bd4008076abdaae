#include "gui/accountdialogs/privacydialogs.h"

#include "app/core/applog.h"
#include "app/core/uifacade.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "gui/lists/userproxies.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/label.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/root/users.h"
#include "tl/schema/transport/void.h"
#include "tl/schema/users/users.h"

namespace crv::gui {
namespace {

const rpc::RequestOptions kOptions{5000, 3};

void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

QSharedPointer<tl::TLUserStatusPrivacy> privacyOf(int value)
{
    switch (value) {
        case 1:
            return QSharedPointer<tl::TL_userStatusPrivacyForContacts>::create();
        case 2:
            return QSharedPointer<tl::TL_userStatusPrivacyForNobody>::create();
        default:
            return QSharedPointer<tl::TL_userStatusPrivacyForAll>::create();
    }
}

}  // namespace

UserStatusPrivacyDialog::UserStatusPrivacyDialog()
    : ContextDialog(tr("Last Seen Privacy"), tr("Save"), QString(), gui::style.smallDialog),
      label_(new Label(this, tr("Who can see my online status"), gui::style.fontRegular14,
                       Qt::AlignLeft | Qt::AlignVCenter, gui::style.smallDialog.width)),
      buttons_{new RadioButton(this, 0, tr("Everybody"), gui::style.fontRegular14),
               new RadioButton(this, 1, tr("My Contacts"), gui::style.fontRegular14),
               new RadioButton(this, 2, tr("Nobody"), gui::style.fontRegular14)},
      group_(new ButtonsGroup(this))
{
    label_->setColors(Color(0x99, 0x99, 0x99, 255));
    for (RadioButton* button : buttons_)
        group_->addButton(button);
}

UserStatusPrivacyDialog::~UserStatusPrivacyDialog() = default;

RadioButton* UserStatusPrivacyDialog::button(int id) const
{
    return id >= 0 && id < 3 ? buttons_[id] : nullptr;
}

int UserStatusPrivacyDialog::checkedId() const
{
    return group_->checkedId();
}

void UserStatusPrivacyDialog::prepare()
{
    if (base::Context* own = context())
        group_->setCheckedId(own->model()->statusPrivacy());
}

void UserStatusPrivacyDialog::onStatusPrivacyChanged(int value)
{
    group_->setCheckedId(value);
}

base::IOrganizationContext* UserStatusPrivacyDialog::organizationContext()
{
    return context();
}

int UserStatusPrivacyDialog::contentHeight()
{
    int height = label_->height() + 3 * gui::style.px16;
    for (RadioButton* button : buttons_)
        height += button->height();
    return height;
}

void UserStatusPrivacyDialog::layoutContent()
{
    label_->move(0, 0);
    int y = label_->height() + gui::style.px16;
    for (RadioButton* button : buttons_) {
        button->move(0, y);
        y += button->height() + gui::style.px16;
    }
}

bool UserStatusPrivacyDialog::onAccept()
{
    const int checked = group_->checkedId();
    const int value = checked < 3 ? checked : 0;
    setBusy(true);
    send(QSharedPointer<tl::users::TLPUpdateUserStatusPrivacy>::create(privacyOf(value)),
         rpc::RpcCallbackEx<tl::RVLVoid>::create(
             [this](const QSharedPointer<tl::RVLVoid>&) {
                 setBusy(false);
                 close();
             },
             [this](const Error& error) {
                 logFailure("TLPUpdateUserStatusPrivacy", error);
                 setBusy(false);
                 UiFacade::instance()->showError(tr("Error happened"), QString());
             }),
         kOptions);
    return false;
}

BlockedUsersDialog::BlockedUsersDialog()
    : ContextDialog(tr("Blocked Users"), QString(), tr("Close"), gui::style.listDialog),
      model_(context() ? new ModelBlockedUsers(context()) : nullptr),
      list_(new UsersList(model_, UsersList::Searchable, this, context()))
{
    connect(list_, &UsersList::peerClicked, this, &BlockedUsersDialog::onPeerClicked);
}

BlockedUsersDialog::~BlockedUsersDialog()
{
    delete list_;
    delete model_.data();
}

base::IOrganizationContext* BlockedUsersDialog::organizationContext()
{
    return context();
}

void BlockedUsersDialog::prepare()
{
    setBusy(true);
    using Answer = tl::users::TLBlocked;
    send(QSharedPointer<tl::users::TLPGetBlocked>::create(),
         rpc::RpcCallbackEx<Answer>::create(
             [this](QSharedPointer<Answer> answer) {
                 tl::users::TL_blocked* blocked = answer ? answer->asBlocked() : nullptr;
                 base::Context* own = context();
                 if (blocked && own) {
                     for (const QSharedPointer<tl::users::TLBlockedUser>& entry : blocked->users) {
                         tl::users::TL_blockedUser* fields =
                             entry ? entry->asBlockedUser() : nullptr;
                         if (fields && fields->user)
                             own->model()->addUser(fields->user, true);
                     }
                 }
                 setBusy(false);
                 updateHolder();
             },
             [this](const Error& error) {
                 logFailure("TLPGetBlocked", error);
                 setBusy(false);
                 UiFacade::instance()->showError(tr("Error happened"), QString());
             }),
         kOptions);
}

int BlockedUsersDialog::contentHeight()
{
    return list_->preferredHeight();
}

void BlockedUsersDialog::layoutContent()
{
    list_->setGeometry(0, 0, width(), height());
}

void BlockedUsersDialog::onPeerClicked(PeerId peer)
{
    if (base::Context* own = context()) {
        if (base::RVPeerData* found = own->model()->findPeer(peer.type, peer.id))
            UiFacade::instance()->showPeerInfo(found, false);
    }
    close();
}

}  // namespace crv::gui
