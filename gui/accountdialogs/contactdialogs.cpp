#include "gui/accountdialogs/contactdialogs.h"

#include "app/core/patterns.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/context/contextmodels.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/defaults.h"
#include "config/runtimeconfig.h"
#include "gui/lists/modelusers.h"
#include "gui/profiles/userslist.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/phoneinput.h"
#include "gui/widgets/segmentedbutton.h"

#include <QRegularExpressionValidator>

namespace crv::gui {
namespace {

constexpr quint32 kPublicContactsFeature = 1;

QAbstractItemModel* usersSearchOf(base::Context* context)
{
    base::ContextModels* models = context ? context->models() : nullptr;
    return models ? models->usersSearch() : nullptr;
}

LineInput* nameField(QWidget* parent, const QString& placeholder)
{
    return new LineInput(parent, placeholder, -1, gui::style.fontRegular14,
                         gui::style.fontRegular11);
}

}  // namespace

ContactsDialog::ContactsDialog()
    : ContextDialog(tr("Contacts"), tr("Add Contact"), tr("Close"), gui::style.contactsDialog),
      contacts_(usersSearchOf(context()), this),
      switch_(new SegmentedButton(this, {tr("Private"), tr("Public")}, Color(0x2e, 0x7d, 0x6a, 255),
                                  Color(0xf2, 0xf2, 0xf2, 255), scaled(20, gui::style.scale),
                                  scaled(6, gui::style.scale), 0)),
      usersList_(new UsersList(&contacts_, UsersList::Searchable, this, context()))
{
    usersList_->setEmptyText(tr("No contacts found"));
    contacts_.setFilterFlags(true, false);
    if (hasSwitch()) {
        connect(switch_, &SegmentedButton::segmentSelected, this,
                [this](tint32 index) { contacts_.setFilterFlags(index != 1, index == 1); });
    } else {
        switch_->hide();
    }
    connect(usersList_, &UsersList::peerClicked, this, &ContactsDialog::onPeerClicked);
}

ContactsDialog::~ContactsDialog() = default;

bool ContactsDialog::hasSwitch() const
{
    return config::isFeatureAvailable(kPublicContactsFeature);
}

void ContactsDialog::onPeerClicked(PeerId peer)
{
    if (base::Context* own = context()) {
        if (base::RVUser* user = own->model()->user(peer.id))
            UiFacade::instance()->showPeerInfo(user, false);
    }
    close();
}

bool ContactsDialog::onAccept()
{
    UiFacade::instance()->showAddContactDialog();
    return true;
}

int ContactsDialog::contentHeight()
{
    // The switch sizes itself to its segments.
    const int top = hasSwitch() ? switch_->height() + gui::style.px16 : 0;
    return usersList_->preferredHeight() + top;
}

void ContactsDialog::layoutContent()
{
    int top = 0;
    if (hasSwitch()) {
        switch_->move((width() - switch_->width()) / 2, 0);
        top = switch_->height() + gui::style.px16;
    }
    usersList_->setGeometry(0, top, width(), height() - top);
}

ContactInfoDialog::ContactInfoDialog(int mode, qint64 userId, const QString& firstName,
                                     const QString& lastName, const QString& phone,
                                     const QString& email)
    : ContextDialog(mode == EditContact ? tr("Edit Contact") : tr("Add Contact"),
                    mode == EditContact ? tr("Save") : tr("Add Contact"), tr("Cancel"),
                    gui::style.contactInfoDialog),
      mode_(mode),
      userId_(userId),
      firstName_(nameField(this, tr("Name"))),
      lastName_(nameField(this, tr("Last Name"))),
      phone_(new PhoneInput(this, gui::style.fontRegular14, gui::style.fontRegular11)),
      email_(nameField(this, tr("Email")))
{
    connect(firstName_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(lastName_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(email_, &QLineEdit::textChanged, this, &Dialog::updateAcceptButton);
    connect(phone_, &PhoneInput::changed, this, &Dialog::updateAcceptButton);
    // The phone input keeps Return from the holder and reports it itself.
    connect(phone_, &PhoneInput::accept, this, [this] {
        if (holder() && testFlags(EnterAccepts))
            holder()->accept();
    });
    firstName_->setText(firstName);
    lastName_->setText(lastName);
    phone_->setPhone(phone);
    email_->setText(email);
    phone_->setVisible(mode == ImportContact);
    email_->setVisible(mode == ImportContact);
    email_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(base::emailPattern()), this));
    setFocusProxy(firstName_);
}

ContactInfoDialog::~ContactInfoDialog() = default;

bool ContactInfoDialog::isEmailAcceptable() const
{
    return email_->hasAcceptableInput();
}

bool ContactInfoDialog::canAccept()
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    if (firstName_->text().size() < limits.minFirstNameLength ||
        lastName_->text().size() < limits.minLastNameLength)
        return false;
    if (mode_ != ImportContact)
        return true;
    return phone_->isValid() || isEmailAcceptable();
}

bool ContactInfoDialog::onAccept()
{
    base::Context* own = context();
    if (!own)
        return true;
    base::ApiWrapper* api = own->apiWrapper();
    if (mode_ == EditContact)
        api->editContact(userId_, firstName_->text(), lastName_->text());
    else if (mode_ == AddKnownUser)
        api->addContact(userId_, firstName_->text(), lastName_->text());
    else
        api->importContact(firstName_->text(), lastName_->text(), phone_->phone(), email_->text());
    return true;
}

int ContactInfoDialog::contentHeight()
{
    const int gap = metrics().largeSpacing;
    int height = firstName_->sizeHint().height() + gap + lastName_->sizeHint().height();
    if (mode_ == ImportContact)
        height += gap + phone_->height() + gap + email_->sizeHint().height();
    return height;
}

void ContactInfoDialog::layoutContent()
{
    const int gap = metrics().largeSpacing;
    int y = 0;
    // The phone input has no size hint; it keeps the height it gave itself.
    for (QWidget* input : {static_cast<QWidget*>(firstName_), static_cast<QWidget*>(lastName_),
                           static_cast<QWidget*>(phone_), static_cast<QWidget*>(email_)}) {
        const int height = input == phone_ ? phone_->height() : input->sizeHint().height();
        input->setGeometry(0, y, width(), height);
        y = input->geometry().bottom() + gap;
    }
}

}  // namespace crv::gui
