#include "gui/callmeetingdialogs/calluserpickers.h"

#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsrpcsender.h"
#include "config/defaults.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/widgets/segmentedbutton.h"

namespace crv::gui {
namespace {

// The contact-link segments of the picker.
constexpr quint32 kFeaturePublicContacts = 1;
constexpr int kPublicSegment = 1;

QAbstractItemModel* contactsSourceOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->usersSearch() : nullptr;
}

// The user of the current call, when the call's peer record is known.
QSet<qint64> currentCallPeer()
{
    if (!calls::CallsManager::exists())
        return {};
    CallEntity* call = calls::CallsManager::instance()->callEntity();
    base::RVPeerData* peer = call ? call->peer() : nullptr;
    if (!peer)
        return {};
    return {peer->peerId().id};
}

}  // namespace

UpgradeCallDialog::UpgradeCallDialog(base::Context* context)
    : ContextDialog(context, tr("Add users to the call"), tr("Add"), tr("Cancel"),
                    DialogMetrics(gui::style.scale, 400, 320, 30, 30)),
      contacts_(contactsSourceOf(this->context()), this)
{
    contacts_.setExcludedIds(currentCallPeer());
    contacts_.invalidate();
    usersList_ = new UsersList(&contacts_, UsersList::Searchable | UsersList::Checkable, this,
                               this->context());
    connect(usersList_, &UsersList::selectionChanged, this, &Dialog::updateAcceptButton);
}

UpgradeCallDialog::~UpgradeCallDialog() = default;

bool UpgradeCallDialog::canAccept()
{
    return !usersList_->selection().isEmpty();
}

bool UpgradeCallDialog::onAccept()
{
    calls::CallsRpcSender::instance()->sendConferenceCallUpgrade(usersList_->selection());
    return true;
}

int UpgradeCallDialog::contentHeight()
{
    return usersList_->preferredHeight();
}

void UpgradeCallDialog::layoutContent()
{
    usersList_->setGeometry(0, 0, contentWidth(), height());
}

void UpgradeCallDialog::paintContent(QPainter&) {}

ContactsPickerDialog::ContactsPickerDialog(const QString& title, const Callback& callback)
    : ContextDialog(base::Context::current(), title, QString(), QString(),
                    DialogMetrics(gui::style.scale, 320, 0, 30, 30)),
      contacts_(contactsSourceOf(context()), this),
      callback_(callback)
{
    kindButton_ = new SegmentedButton(this, {tr("Private"), tr("Public")}, Color(0xff2e7d6au),
                                      Color(0xfff2f2f2u), scaled(20, gui::style.scale),
                                      gui::style.px9 * 3 / 4, 0);
    usersList_ = new UsersList(&contacts_, UsersList::Searchable, this, context());
    usersList_->setEmptyText(tr("No contacts found"));
    contacts_.setFilterFlags(true, false);
    if (config::isFeatureAvailable(kFeaturePublicContacts)) {
        connect(kindButton_, &SegmentedButton::segmentSelected, this, [this](tint32 index) {
            const bool publicOnes = index == kPublicSegment;
            contacts_.setFilterFlags(!publicOnes, publicOnes);
        });
    } else {
        kindButton_->hide();
    }
    connect(usersList_, &UsersList::peerClicked, this,
            [this](const PeerId& peer) { pick(peer.id); });
}

ContactsPickerDialog::~ContactsPickerDialog() = default;

bool ContactsPickerDialog::hasKindButton() const
{
    return !kindButton_->isHidden();
}

int ContactsPickerDialog::contentHeight()
{
    const int list = usersList_->preferredHeight();
    return hasKindButton() ? list + kindButton_->height() + gui::style.px16 : list;
}

void ContactsPickerDialog::layoutContent()
{
    const int width = contentWidth();
    int top = 0;
    if (hasKindButton()) {
        kindButton_->resize(width, kindButton_->height());
        kindButton_->move((width - kindButton_->width()) / 2, 0);
        top = kindButton_->height() + gui::style.px16;
    }
    usersList_->setGeometry(0, top, width, qMax(0, height() - top));
}

void ContactsPickerDialog::pick(qint64 userId)
{
    base::RVModel* model = context() ? context()->model() : nullptr;
    const base::RVUser* user = model ? model->user(userId) : nullptr;
    if (user && callback_)
        callback_(user);
    close();
}

}  // namespace crv::gui
