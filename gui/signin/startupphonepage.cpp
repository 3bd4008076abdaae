#include "gui/signin/startupphonepage.h"

#include "app/core/uifacade.h"
#include "base/model/countriesmodel.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/countrycodedialog.h"
#include "gui/signin/phonesignin.h"
#include "gui/signin/startupscreen.h"
#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/phoneinput.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"

#include <QSignalBlocker>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;
// The size index of the flag next to the country's name.
constexpr int kFlagSize = 2;

int centred(const QRect& area, int width)
{
    return area.left() + (area.width() - width) / 2;
}

}  // namespace

StartupPhonePage::StartupPhonePage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton), scaled(280, gui::style.scale))
{
    const float scale = gui::style.scale;
    countryButton_ = new FlatButton(this, QString(), gui::style.panelBackground, gui::style.px30,
                                    gui::style.px10, gui::style.fontSemibold13);
    countryButton_->setTextCentered(false);
    countryButton_->setTextColor(gui::style.text);
    phoneInput_ = new PhoneInput(this, gui::style.fontRegular17, gui::style.fontRegular11);
    nextButton_ = new FlatButton(this, tr("Next"), gui::style.accent, scaled(30, scale),
                                 scaled(12, scale), gui::style.fontSemibold13, true);
    emailButton_ =
        new TextButton(this, tr("LOGIN BY EMAIL"), TextButton::LinkStyle, gui::style.link,
                       gui::style.link, gui::style.fontRegular14, kNoLimit);
    setSubtitle(tr("Please enter your phone"));
    setFocusProxy(phoneInput_);

    connect(countryButton_, &AbstractButton::clicked, this,
            &StartupPhonePage::onButtonSelectCountryClicked);
    connect(phoneInput_, &PhoneInput::codeChanged, this, &StartupPhonePage::onCountryCodeChanged);
    connect(phoneInput_, &PhoneInput::changed, this,
            [this] { nextButton_->setActive(phoneInput_->isValid()); });
    const auto next = [this] {
        if (done())
            finish();
    };
    connect(phoneInput_, &PhoneInput::accept, this, next);
    connect(nextButton_, &AbstractButton::clicked, this, next);
    connect(emailButton_, &AbstractButton::clicked, this, [this] {
        if (StartupScreen* owner = this->screen())
            owner->moveToPage(StartupScreen::Email);
    });
    onCountryCodeChanged(QString());
}

StartupPhonePage::~StartupPhonePage() = default;

void StartupPhonePage::initialize()
{
    phoneInput_->setEnabled(true);
    phoneInput_->setPhone(config::signInPhone());
    nextButton_->setActive(phoneInput_->isValid());
    updateLayout();
}

int StartupPhonePage::contentHeight()
{
    return countryButton_->height() + gui::style.px30 + phoneInput_->height() + gui::style.px48 +
           nextButton_->height() + gui::style.px24 + emailButton_->height();
}

void StartupPhonePage::layoutContent()
{
    const QRect& content = contentRect();
    countryButton_->resize(content.width(), countryButton_->height());
    countryButton_->move(centred(content, countryButton_->width()), content.top());
    phoneInput_->setGeometry(content.left(),
                             countryButton_->geometry().bottom() + 1 + gui::style.px30,
                             content.width(), phoneInput_->height());
    nextButton_->move(centred(content, nextButton_->width()),
                      phoneInput_->geometry().bottom() + 1 + gui::style.px48);
    emailButton_->move(centred(content, emailButton_->width()),
                       nextButton_->geometry().bottom() + 1 + gui::style.px24);
}

void StartupPhonePage::back()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::QrCode, false);
}

bool StartupPhonePage::done()
{
    StartupScreen* owner = screen();
    const QString phone = phoneInput_->phone();
    if (phone != config::signInPhone()) {
        config::setSignInPhone(phone);
        // A new number needs a new code.
        if (owner)
            owner->setSecureCodeData(SecureCodeData());
    }
    if (owner)
        owner->setPhoneNumber(phone);
    return true;
}

void StartupPhonePage::finish()
{
    StartupScreen* owner = screen();
    if (!owner)
        return;
    if (!owner->secureCodeData().isDeliveryIdEmpty()) {
        owner->moveToPage(StartupScreen::Code);
        return;
    }
    send(QSharedPointer<tl::auth::TLPCheckPhone>::create(
             tl::core::TLstring(sendingPhoneNumber(owner->phoneNumber()))),
         rpc::RpcCallbackEx<tl::auth::TLCheckedPhone>::create(
             [this](const QSharedPointer<tl::auth::TLCheckedPhone>& checked) {
                 StartupScreen* target = screen();
                 if (!target)
                     return;
                 auto* fields = checked ? checked->asCheckedPhone() : nullptr;
                 const bool inApp = fields && fields->phoneRegistered.value;
                 target->setDeliveryType(inApp ? SecureCodeData::ServiceMessage
                                               : SecureCodeData::Sms);
                 target->moveToPage(StartupScreen::Recaptcha);
             },
             [this](const Error& error) { onCheckError(error); }),
         kPhoneSignInOptions, 0, nullptr);
}

void StartupPhonePage::onCheckError(const Error& error)
{
    logRequestError("TLPCheckPhone", error);
    if (error.code() == PhoneNumberInvalidError)
        UiFacade::instance()->showInfo(
            tr("You have entered an invalid phone number. Please try again."), QString());
}

void StartupPhonePage::onButtonSelectCountryClicked()
{
    auto* dialog = new CountryCodeDialog();
    connect(dialog, &CountryCodeDialog::countryCodeSelected, this,
            &StartupPhonePage::onCountryCodeSelected);
    UiFacade::instance()->showDialog(dialog, true, false);
}

void StartupPhonePage::onCountryCodeSelected(QString code)
{
    {
        const QSignalBlocker blocker(phoneInput_);
        phoneInput_->setCode(code);
    }
    onCountryCodeChanged(code);
}

void StartupPhonePage::onCountryCodeChanged(QString code)
{
    const Country* country = CountriesModel::findByDialCode(code);
    RVPixmap icon;
    if (country) {
        countryButton_->setText(QString::fromUtf8(country->name), false, false);
        const emoji::One* flag = emoji::flagForCountry(QString::fromUtf8(country->isoCode));
        icon = flag ? emoji::pixmap(flag, kFlagSize) : RVPixmap();
    } else {
        countryButton_->setText(tr("Select Country"), false, false);
    }
    countryButton_->setIcon(icon.isNull() ? gui::style.pixmapCopy(icons::kPlace) : icon);
    // A new icon resizes the button to its content; it keeps the content width.
    if (!contentRect().isEmpty())
        countryButton_->resize(contentRect().width(), countryButton_->height());
}

}  // namespace crv::gui
