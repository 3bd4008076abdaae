#include "gui/signin/startupscreen.h"

#include "app/core/applog.h"
#include "base/account/account.h"
#include "base/account/accountmanager.h"
#include "config/authkeyrecord.h"
#include "config/defaults.h"
#include "config/globalconfig.h"
#include "gui/signin/startuppage.h"
#include "gui/theme/style.h"

#include <QMap>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace crv::gui {
namespace {

// The feature kind of the OAuth sign-in.
constexpr quint32 kOAuthFeature = 11;

QMap<int, StartupScreen::PageMaker>& pageMakers()
{
    static QMap<int, StartupScreen::PageMaker> makers;
    return makers;
}

void logError(const char* text)
{
    AppLog::instance()->msgv(nullptr, AppLog::Error, true, LogNormal, text);
}

bool isKnownPage(int id)
{
    return id >= 0 && id < StartupScreen::kPageCount;
}

}  // namespace

void StartupScreen::setPageMaker(int id, PageMaker maker)
{
    if (maker)
        pageMakers().insert(id, std::move(maker));
    else
        pageMakers().remove(id);
}

StartupScreen::StartupScreen(QWidget* mainWindow) : AbstractScreen(mainWindow) {}

StartupScreen::~StartupScreen() = default;

bool StartupScreen::isExclusive()
{
    return true;
}

StartupScreen::Pages StartupScreen::firstPage() const
{
    return config::isFeatureAvailable(kOAuthFeature) ? OAuth : QrCode;
}

StartupScreen::Pages StartupScreen::nextPageAfterAuthorization(Pages other)
{
    const config::AuthKeyRecord& record = config::authKeyRecord();
    const bool valid = record.expiry > 0 && record.key && record.key->keyId() != 0;
    return valid ? Organization : other;
}

StartupPage* StartupScreen::existingPage(int id) const
{
    return isKnownPage(id) ? pages_[id] : nullptr;
}

StartupPage* StartupScreen::currentPage() const
{
    return existingPage(currentPageId_);
}

StartupPage* StartupScreen::page(int id)
{
    return createPage(id) ? pages_[id] : nullptr;
}

bool StartupScreen::createPage(int id)
{
    if (!isKnownPage(id)) {
        logError("StartupScreen::createPage() unknown page");
        return false;
    }
    if (pages_[id])
        return true;
    if (id == OAuth && !config::isFeatureAvailable(kOAuthFeature))
        return false;
    if (id == Organization) {
        // The manager starts with an empty persistent account of id 0: not
        // signed in.
        base::AccountManager* accounts = base::AccountManager::instance();
        const base::Account* account = accounts ? accounts->account() : nullptr;
        if (!account || !account->isPersistent() || account->id() == 0)
            return false;
    }
    const auto maker = pageMakers().constFind(id);
    if (maker == pageMakers().constEnd())
        return false;
    StartupPage* made = (*maker)(this);
    if (!made)
        return false;
    made->setGeometry(rect());
    pages_[id] = made;
    return true;
}

void StartupScreen::leaveCurrentPage()
{
    StartupPage* current = currentPage();
    if (!current)
        return;
    current->hide();
    if (current->isDisposable()) {
        // The page may be the sender of this move.
        pages_[currentPageId_] = nullptr;
        current->deleteLater();
    }
}

void StartupScreen::enterPage(int id)
{
    StartupPage* next = pages_[id];
    setFocusProxy(next);
    currentPageId_ = id;
}

void StartupScreen::moveToPage(Pages id, bool isBack)
{
    if (!isKnownPage(id)) {
        logError("StartupScreen::moveToPage() unknown page");
        return;
    }
    if (!createPage(id)) {
        logError("StartupScreen::moveToPage() failed to create page");
        return;
    }
    StartupPage* current = currentPage();
    StartupPage* next = pages_[id];
    // A disposable page moved to again (a repeated answer that opened it)
    // stays as it is: leaving it would delete the page being shown.
    if (next == current && next->isDisposable())
        return;
    if (current && !current->isHidden()) {
        const QPixmap old = current->grab();
        leaveCurrentPage();
        next->initialize();
        next->slideAnimated(old, isBack ? RVAnimatedWidget::FromLeft : RVAnimatedWidget::FromRight,
                            kSlideDuration);
    } else {
        next->initialize();
        next->show();
        next->setFocus(Qt::OtherFocusReason);
    }
    enterPage(id);
}

void StartupScreen::moveToPage(Pages id)
{
    moveToPage(id, false);
}

void StartupScreen::showChildren()
{
    StartupPage* current = currentPage();
    for (StartupPage* page : pages_) {
        if (page && page != current)
            page->hide();
    }
    if (current)
        current->show();
}

void StartupScreen::toBegin()
{
    cleanup();
    leaveCurrentPage();
    const Pages first = firstPage();
    if (!createPage(first))
        return;
    StartupPage* next = pages_[first];
    next->initialize();
    next->show();
    enterPage(first);
    next->setFocus(Qt::OtherFocusReason);
}

void StartupScreen::back()
{
    if (currentPageId_ == firstPage())
        return;
    moveToPage(Pages(std::max(currentPageId_ - 1, 0)), true);
}

void StartupScreen::activate()
{
    if (config::authKeyRecord().expiry <= 0)
        toBegin();
    else
        moveToPage(Organization, false);
}

void StartupScreen::cleanup()
{
    secureCodeData_ = SecureCodeData();
    phoneNumber_.clear();
    organizationName_.clear();
    deliveryType_ = 0;
}

void StartupScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!paintAnimation(p))
        p.fillRect(rect(), gui::style.white->color);
}

void StartupScreen::resizeEvent(QResizeEvent*)
{
    for (StartupPage* page : pages_) {
        if (page)
            page->setGeometry(rect());
    }
}

}  // namespace crv::gui
