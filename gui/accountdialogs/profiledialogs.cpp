#include "gui/accountdialogs/profiledialogs.h"

#include "app/core/patterns.h"
#include "app/core/uifacade.h"
#include "base/api/apiwrapper.h"
#include "base/context/context.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "config/runtimeconfig.h"
#include "gui/accountdialogs/linkinput.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/dateinput.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "tl/schema/alias/alias.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace crv::gui {
namespace {

const QColor kCaptionGrey(153, 153, 153, 255);
const QColor kAccent(0x2e, 0x7d, 0x6a, 255);
const QColor kInactiveGrey(176, 176, 176, 255);

base::RVUser* ownUser(base::Context* context)
{
    base::RVPeerData* self = context ? context->model()->selfUser() : nullptr;
    return self ? self->toUser() : nullptr;
}

}  // namespace

EditUserInfoDialog::EditUserInfoDialog(base::RVUser* user)
    : ContextDialog(tr("Edit Profile"), tr("Save"), QString(), gui::style.editUserDialog),
      user_(user),
      content_(new Content(this, user))
{
    setContentWidget(content_);
}

EditUserInfoDialog::~EditUserInfoDialog() = default;

void EditUserInfoDialog::prepare()
{
    base::Context* own = context();
    if (own && user_)
        own->apiWrapper()->requestFullUserInfo(user_);
}

bool EditUserInfoDialog::canAccept()
{
    return content_->isValid();
}

bool EditUserInfoDialog::onAccept()
{
    const base::RVUserInfo* current = user_ ? user_->userInfo() : nullptr;
    base::Context* own = context();
    if (current && own) {
        const base::RVUserInfo edited = content_->userInfo();
        if (edited != *current)
            own->apiWrapper()->editUserProfile(edited);
    }
    return true;
}

int EditUserInfoDialog::contentHeight()
{
    return scaled(320, gui::style.scale);
}

void EditUserInfoDialog::layoutContent()
{
    content_->layoutChildren(width() - gui::style.px8 - gui::style.px5);
}

void EditUserInfoDialog::onPeerUpdated(base::RVPeerData* peer, int)
{
    if (!peer || peer != user_)
        return;
    // A later notice (a status change, say) must not wipe what is being
    // typed; only the first full details replace early typing.
    if (content_->isFilledWithInfo() && content_->isEdited())
        return;
    content_->setUser(user_);
}

void EditUserInfoDialog::onContextReset()
{
    user_ = nullptr;
    close();
}

EditUserInfoDialog::Content::Content(EditUserInfoDialog* dialog, base::RVUser* user)
    : RVWidget(dialog), dialog_(dialog)
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    name_ = makeInput(tr("Name"), limits.maxFirstNameLength);
    lastName_ = makeInput(tr("Last Name"), limits.maxLastNameLength);
    genderCaption_ = new Label(this, tr("Gender:"), gui::style.fontRegular14,
                               Qt::AlignLeft | Qt::AlignVCenter, -1);
    genderCaption_->setColors(Color(kCaptionGrey));
    genderButton_ = new TextButton(this, tr("Not specified"), TextButton::LinkStyle, Color(kAccent),
                                   Color(kInactiveGrey), gui::style.fontRegular14, 0xffffff);
    birthdayCaption_ = new Label(this, tr("Birthday:"), gui::style.fontRegular14,
                                 Qt::AlignLeft | Qt::AlignVCenter, -1);
    birthdayCaption_->setColors(Color(kCaptionGrey));
    birthday_ = new DateInput(this, gui::style.fontRegular14);
    birthday_->setMinimumDate(QDate(1901, 1, 1));
    birthday_->setMaximumDate(QDate::currentDate());
    country_ = makeInput(tr("Country"), limits.maxCountryLength);
    organization_ = makeInput(tr("Organization"), limits.maxOrganizationLength);
    title_ = makeInput(tr("Title"), limits.userMaxTitleLength);
    email_ = makeInput(tr("Email"), limits.maxEmailLength);
    about_ = makeInput(tr("About"), limits.userMaxAboutLength);

    genderCaption_->hide();
    genderButton_->hide();
    birthdayCaption_->hide();
    birthday_->hide();

    for (LineInput* input : {name_, lastName_, country_, email_, about_})
        connect(input, &QLineEdit::textChanged, dialog_, &Dialog::updateAcceptButton);
    for (LineInput* input : {name_, lastName_, country_, organization_, title_, email_, about_}) {
        connect(input, &QLineEdit::textChanged, this, [this] {
            if (!filling_)
                edited_ = true;
        });
    }
    connect(genderButton_, &AbstractButton::clicked, this, &Content::openGenderPicker);
    email_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(base::emailPattern()), email_));
    setFocusProxy(name_);

    // The two fixed-size inputs take the content width once.
    const int width = dialog_->metrics().width - gui::style.px8 - gui::style.px5;
    for (LineInput* input : {organization_, title_})
        input->resize(width, input->sizeHint().height());
    setUser(user);
}

LineInput* EditUserInfoDialog::Content::makeInput(const QString& placeholder, int maxLength)
{
    return new LineInput(this, placeholder, maxLength, gui::style.fontRegular14,
                         gui::style.fontRegular11);
}

void EditUserInfoDialog::Content::setUser(const base::RVUser* user)
{
    filling_ = true;
    const base::RVUserInfo* info = user ? user->userInfo() : nullptr;
    if (info) {
        name_->setText(info->realFirstName());
        lastName_->setText(info->realLastName());
        setGender(info->gender());
        birthday_->setDate(info->birthday());
        country_->setText(info->country());
        organization_->setText(info->organization());
        title_->setText(info->title());
        email_->setText(info->email());
        about_->setText(info->about());
    } else {
        name_->setText(user ? user->firstName() : QString());
        lastName_->setText(user ? user->lastName() : QString());
        setGender(base::RVUserInfo::NotSpecified);
        birthday_->setDate(QDate());
        for (LineInput* input : {country_, organization_, title_, email_, about_})
            input->clear();
    }
    filling_ = false;
    filledWithInfo_ = info != nullptr;
    edited_ = false;
    dialog_->updateAcceptButton();
}

void EditUserInfoDialog::Content::setGender(base::RVUserInfo::Gender gender)
{
    gender_ = gender;
    switch (gender) {
        case base::RVUserInfo::Female:
            genderButton_->setText(tr("Female"));
            break;
        case base::RVUserInfo::Male:
            genderButton_->setText(tr("Male"));
            break;
        default:
            genderButton_->setText(tr("Not specified"));
            break;
    }
}

base::RVUserInfo EditUserInfoDialog::Content::userInfo() const
{
    return base::RVUserInfo(name_->text(), lastName_->text(), gender_, birthday_->date(),
                            country_->text(), organization_->text(), title_->text(), email_->text(),
                            about_->text());
}

bool EditUserInfoDialog::Content::isValid() const
{
    const config::RuntimeConfig& limits = config::runtimeConfig();
    if (name_->text().size() < limits.minFirstNameLength)
        return false;
    if (lastName_->text().size() < limits.minLastNameLength)
        return false;
    return email_->text().isEmpty() || email_->hasAcceptableInput();
}

void EditUserInfoDialog::Content::layoutChildren(int width)
{
    for (LineInput* input : {name_, lastName_, country_, email_, about_})
        input->resize(width, input->sizeHint().height());
    const int gap = gui::style.px8;
    const auto below = [](const QWidget* widget) { return widget->y() + widget->height() - 1; };
    name_->move(0, 0);
    lastName_->move(0, below(name_) + gap);
    country_->move(0, below(lastName_) + gui::style.px16);
    organization_->move(0, below(country_) + gap);
    title_->move(0, below(organization_) + gap);
    email_->move(0, below(title_) + gap);
    about_->move(0, below(email_) + gap);
    resize(width, below(about_) + gui::style.px16);
}

void EditUserInfoDialog::Content::openGenderPicker()
{
    auto* picker = new UserGenderDialog(gender_);
    connect(picker, &UserGenderDialog::selected, this, &Content::setGender);
    UiFacade::instance()->showDialog(picker, true, false);
}

UserGenderDialog::UserGenderDialog(base::RVUserInfo::Gender gender)
    : Dialog(tr("Gender"), QString(), QString(), gui::style.genderDialog),
      notSpecified_(new RadioButton(this, 0, tr("Not specified"), gui::style.fontRegular14)),
      male_(new RadioButton(this, 1, tr("Male"), gui::style.fontRegular14)),
      female_(new RadioButton(this, 2, tr("Female"), gui::style.fontRegular14)),
      group_(new ButtonsGroup(this))
{
    for (RadioButton* button : {notSpecified_, male_, female_})
        group_->addButton(button);
    group_->setCheckedId(gender);
    connect(group_, &ButtonsGroup::buttonToggled, this, [this] {
        emit selected(base::RVUserInfo::Gender(group_->checkedId()));
        close();
    });
}

UserGenderDialog::~UserGenderDialog() = default;

RadioButton* UserGenderDialog::button(int id) const
{
    switch (id) {
        case 0:
            return notSpecified_;
        case 1:
            return male_;
        case 2:
            return female_;
        default:
            return nullptr;
    }
}

void UserGenderDialog::layoutContent()
{
    const int x = (width() - notSpecified_->width()) / 4;
    notSpecified_->move(x, 0);
    male_->move(x, notSpecified_->y() + notSpecified_->height() + gui::style.px16);
    female_->move(x, male_->y() + male_->height() + gui::style.px16);
}

UserBirthdayDialog::UserBirthdayDialog(const QDate& date)
    : Dialog(tr("Birthday"), QString(), QString(), gui::style.birthdayDialog),
      calendar_(new QCalendarWidget(this))
{
    calendar_->setDateRange(QDate(1900, 1, 1), QDate::currentDate());
    calendar_->setSelectedDate(date);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setGridVisible(true);
    calendar_->setFont(gui::style.fontRegular13->font);
}

UserBirthdayDialog::~UserBirthdayDialog() = default;

bool UserBirthdayDialog::onAccept()
{
    emit selected(calendar_->selectedDate());
    return true;
}

void UserBirthdayDialog::layoutContent()
{
    calendar_->setGeometry(0, 0, width(), height());
}

EditUsernameDialog::EditUsernameDialog(const QString& alias)
    : ContextDialog(tr("Edit Username"), tr("Save"), tr("Close"), gui::style.editUserDialog),
      checker_(QSharedPointer<tl::alias::TL_aliasTypeUser>::create(), alias, this),
      input_(makeLinkInput(this, tr("Username"), context() ? context()->organizationId() : 0,
                           nullptr, gui::style.fontRegular14, gui::style.fontRegular11))
{
    // A user name has no link in front of it.
    input_->setPrefix(QString());
    // Set before the checker listens, so the present name is not checked.
    input_->setText(alias);
    connect(input_, &QLineEdit::textChanged, &checker_, &AliasChecker::check);
    connect(&checker_, &AliasChecker::stateChanged, this, [this] {
        updateAcceptButton();
        update();
    });
    setFocusProxy(input_);
}

EditUsernameDialog::~EditUsernameDialog() = default;

bool EditUsernameDialog::canAccept()
{
    return checker_.isAcceptable();
}

bool EditUsernameDialog::onAccept()
{
    const int state = checker_.state();
    if (state != AliasChecker::Available && state != AliasChecker::Empty)
        return true;
    base::Context* own = context();
    base::RVUser* user = ownUser(own);
    if (user && input_->text() != user->alias())
        own->apiWrapper()->updateUserAlias(input_->text());
    return true;
}

int EditUsernameDialog::contentHeight()
{
    return input_->sizeHint().height() + gui::style.px16 + gui::style.fontRegular14->height;
}

void EditUsernameDialog::layoutContent()
{
    input_->setGeometry(0, 0, width(), input_->sizeHint().height());
}

void EditUsernameDialog::paintContent(QPainter& painter)
{
    paintLinkState(painter, input_, checker_.state());
}

}  // namespace crv::gui
