#include "gui/signin/startupqrcodeauthpage.h"

#include "app/core/applog.h"
#include "base/account/accountmanager.h"
#include "base/appmanager/applink.h"
#include "config/authkeyrecord.h"
#include "config/globalconfig.h"
#include "gui/callmeetingdialogs/qrcodepixmap.h"
#include "gui/painting/painting.h"
#include "gui/signin/signinfailure.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/label.h"
#include "gui/widgets/textbutton.h"
#include "net/error.h"
#include "net/rpccallbacks.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/auth/sessions.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;
const rpc::RequestOptions kRequestOptions{5000, 3};

void logFailure(const char* request, const Error& error)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, request, error.toString());
}

quint64 storedKeyId()
{
    const config::AuthKeyRecord& record = config::authKeyRecord();
    return record.key ? record.key->keyId() : 0;
}

}  // namespace

StartupQrCodeAuthPage::Timings& StartupQrCodeAuthPage::timings()
{
    static Timings record;
    return record;
}

StartupQrCodeAuthPage::StartupQrCodeAuthPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoLogo | NoDoneButton | NoBackButton),
                  scaled(300, gui::style.scale)),
      qrSize_(scaled(120, gui::style.scale)),
      spinner_(easeLinear, [this] { update(); })
{
    const QString product = QStringLiteral("Brivola");
    title_ =
        new Label(this, tr("Scan QR code from %0 Mobile").replace(QLatin1String("%0"), product),
                  gui::style.fontBold16, Qt::AlignLeft | Qt::AlignVCenter);
    instructions_ = new Label(
        this,
        tr("1. Open %0 on your phone\n2. Go to Settings >\n  - <b>Android</b>: Devices > Scan QR "
           "code\n  - <b>iOS</b>: Security > Active Sessions > Scan QR code\n3. Scan this QR to "
           "Log in")
            .replace(QLatin1String("%0"), product),
        gui::style.fontRegular15, Qt::AlignLeft | Qt::AlignVCenter);
    phoneButton_ =
        new TextButton(this, tr("Or log in using your phone number"), TextButton::LinkStyle,
                       gui::style.link, gui::style.link, gui::style.fontRegular15, kNoLimit);
    connect(phoneButton_, &AbstractButton::clicked, this, &StartupQrCodeAuthPage::leavePage);

    spinnerTimer_.setSingleShot(true);
    pollTimer_.setSingleShot(true);
    connect(&spinnerTimer_, &QTimer::timeout, this, &StartupQrCodeAuthPage::onSpinnerTimeout);
    connect(&pollTimer_, &QTimer::timeout, this, &StartupQrCodeAuthPage::checkAuthorization);
}

StartupQrCodeAuthPage::~StartupQrCodeAuthPage() = default;

void StartupQrCodeAuthPage::initialize()
{
    StartupPage::initialize();
    left_ = false;
    code_.clear();
    picture_ = QPixmap();
    spinner_.start(0.0f, 1.0f, kSpinnerTurnMs, true);
    send(QSharedPointer<tl::auth::TLPRequestAuthentication>::create(),
         rpc::RpcCallbackEx<tl::auth::TLRequestAuthenticationResponse>::create(
             [this](const QSharedPointer<tl::auth::TLRequestAuthenticationResponse>& answer) {
                 auto fields = answer ? answer->asRequestAuthenticationResponse() : nullptr;
                 onCode(fields ? QString::fromStdString(
                                     fields->code.cdata(tl::core::TLstring::kTypeId)->value)
                               : QString());
             },
             [this](const Error& error) {
                 logFailure("TLPRequestAuthentication", error);
                 if (logoutIfAlreadyAuthorized(error))
                     return;
                 spinnerTimer_.start(timings().spinnerMs);
             }),
         kRequestOptions, 0, nullptr);
}

void StartupQrCodeAuthPage::onCode(const QString& code)
{
    code_ = code;
    picture_ = makePicture(devicePixelRatioF());
    if (left_)
        return;
    spinnerTimer_.start(timings().spinnerMs);
    pollTimer_.start(timings().pollMs);
}

QPixmap StartupQrCodeAuthPage::makePicture(qreal ratio) const
{
    const QString link = AppLink::approveAuthLink(storedKeyId(), code_);
    // Without a link host there is no link, and no code is drawn.
    return link.isEmpty() ? QPixmap() : qrCodePixmap(link, qrSize_, ratio);
}

void StartupQrCodeAuthPage::onSpinnerTimeout()
{
    spinner_.setValue(0.0f);
    update();
}

void StartupQrCodeAuthPage::checkAuthorization()
{
    send(QSharedPointer<tl::auth::TLPGetCurrentAuthorization>::create(),
         rpc::RpcCallbackEx<tl::auth::TLAuthorization>::create(
             [this](const QSharedPointer<tl::auth::TLAuthorization>& authorization) {
                 if (base::AccountManager* accounts = base::AccountManager::instance())
                     accounts->updateAuthorization(authorization, config::AuthKeyRecord::ByPhone);
                 leavePage();
             },
             [this](const Error& error) {
                 logFailure("TLPGetCurrentAuthorization", error);
                 if (logoutIfAlreadyAuthorized(error))
                     return;
                 if (!left_)
                     pollTimer_.start(timings().pollMs);
             }),
         kRequestOptions, 0, nullptr);
}

void StartupQrCodeAuthPage::leavePage()
{
    left_ = true;
    spinnerTimer_.stop();
    pollTimer_.stop();
    spinner_.setValue(0.0f);
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::nextPageAfterAuthorization(StartupScreen::Phone));
}

bool StartupQrCodeAuthPage::done()
{
    return true;
}

void StartupQrCodeAuthPage::finish()
{
    leavePage();
}

void StartupQrCodeAuthPage::back() {}

int StartupQrCodeAuthPage::contentHeight()
{
    return qrSize_ + title_->height() + instructions_->height() + phoneButton_->height() +
           4 * gui::style.px16;
}

QRect StartupQrCodeAuthPage::qrRect() const
{
    const QRect& content = contentRect();
    return QRect(content.left() + (content.width() - qrSize_) / 2, content.top(), qrSize_, qrSize_);
}

void StartupQrCodeAuthPage::layoutContent()
{
    const QRect& content = contentRect();
    const int spacing = gui::style.px16;
    const int x = content.left() + std::max(0, (content.width() - instructions_->width()) / 2);
    title_->move(x, content.top() + qrSize_ + spacing);
    instructions_->move(x, title_->y() + title_->height() + spacing);
    phoneButton_->move(content.left() + (content.width() - phoneButton_->width()) / 2,
                       instructions_->y() + instructions_->height() + 2 * spacing);
}

void StartupQrCodeAuthPage::paintEvent(QPaintEvent* event)
{
    StartupPage::paintEvent(event);
    if (!isAnimationStopped())
        return;
    QPainter p(this);
    const QRect square = qrRect();
    if (isSpinning()) {
        const int inset = int(float(qrSize_) * 0.15f);
        paintLoadingProgress(p, square.adjusted(inset, inset, -inset, -inset), gui::style.accent,
                             Color(0, 0, 0, 0), gui::style.px5, 0.6f, spinner_.value() * 360.0f);
    } else if (!picture_.isNull()) {
        // Made again for a display of another density; the engine's device
        // is the one painted on, also when the painting is redirected.
        const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
        const qreal ratio = (target ? target : p.device())->devicePixelRatioF();
        if (std::max(ratio, 1.0) != picture_.devicePixelRatio())
            picture_ = makePicture(ratio);
        p.drawPixmap(square.topLeft(), picture_);
    }
}

}  // namespace crv::gui
