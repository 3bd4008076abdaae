#include "gui/signin/startupemailpage.h"

#include "gui/signin/emailpagecontents.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/switchbar.h"
#include "gui/widgets/textbutton.h"

#include <QSize>

#include <algorithm>
#include <cmath>

namespace crv::gui {
namespace {

constexpr int kNoLimit = 16777215;

}  // namespace

StartupEmailPage::StartupEmailPage(StartupScreen* screen)
    : StartupPage(screen, StyleFlags(NoDoneButton), scaled(350, gui::style.scale))
{
    const float scale = gui::style.scale;
    switchBar_ = new SwitchBar(this, QSize(scaled(175, scale), scaled(30, scale)),
                               int(std::lround(2.5 * double(scale))), gui::style.fontSemibold13,
                               gui::style.text, false);
    switchBar_->addItem(Login, tr("LOGIN"));
    switchBar_->addItem(Signup, tr("SIGNUP"));
    switchBar_->updateSize();
    switchBar_->setCurrentItem(Login, true);

    contents_[Login] = new LoginContent(this);
    contents_[Signup] = new SignupContent(this);
    contents_[PasswordRecovery] = new PasswordRecoveryContent(this);
    contents_[SignupVerification] = new SignupVerificationContent(this);
    contents_[RecoveryVerification] = new RecoveryVerificationContent(this);

    nextButton_ = new FlatButton(this, tr("Next"), gui::style.accent, scaled(30, scale),
                                 scaled(12, scale), gui::style.fontSemibold13, true);
    phoneButton_ =
        new TextButton(this, tr("LOGIN BY PHONE"), TextButton::LinkStyle, gui::style.link,
                       gui::style.link, gui::style.fontRegular14, kNoLimit);

    connect(switchBar_, &SwitchBar::itemSelected, this,
            [this](tint32 id) { showContent(id != Login ? Signup : Login, true); });
    connect(nextButton_, &AbstractButton::clicked, this, [this] { done(); });
    connect(phoneButton_, &AbstractButton::clicked, this, [this] {
        if (StartupScreen* owner = this->screen())
            owner->moveToPage(StartupScreen::Phone, false);
    });
    applyVisibility();
}

StartupEmailPage::~StartupEmailPage() = default;

StartupEmailPageContent* StartupEmailPage::content(int index) const
{
    return index >= 0 && index < kContentCount ? contents_[index] : nullptr;
}

void StartupEmailPage::validate()
{
    if (StartupEmailPageContent* shown = currentContent())
        nextButton_->setActive(shown->isValid());
}

void StartupEmailPage::initialize()
{
    email_.clear();
    for (StartupEmailPageContent* each : contents_)
        each->reset();
    setLogoVisible(true);
    setBackVisible(true);
    setBusy(false);
    showContent(Login, false);
    updateLayout();
}

void StartupEmailPage::showContent(int index, bool focus)
{
    StartupEmailPageContent* shown = content(index);
    if (!shown)
        return;
    current_ = index;
    shown->clearErrors();
    nextButton_->setActive(shown->isValid());
    if (focus)
        shown->setFocus(Qt::OtherFocusReason);
    if (index == Login || index == Signup)
        switchBar_->setCurrentItem(index, true);
    setFocusProxy(shown);
    applyVisibility();
    updateLayout();
}

void StartupEmailPage::applyVisibility()
{
    for (int i = 0; i < kContentCount; ++i)
        contents_[i]->setVisible(i == current_);
    const bool choice = current_ == Login || current_ == Signup;
    switchBar_->setVisible(choice);
    phoneButton_->setVisible(choice);
}

void StartupEmailPage::showChildren()
{
    StartupPage::showChildren();
    applyVisibility();
}

void StartupEmailPage::showRecovery()
{
    slideToContent(PasswordRecovery, FromRight);
}

void StartupEmailPage::slideToContent(int index, unsigned direction)
{
    const QPixmap old = grab();
    showContent(index, false);
    slideAnimated(old, direction, kSlideDuration);
}

int StartupEmailPage::reservedHeight() const
{
    if (current_ >= SignupVerification)
        return contents_[current_]->contentHeight();
    return std::max(contents_[Login]->contentHeight(), contents_[Signup]->contentHeight());
}

int StartupEmailPage::contentHeight()
{
    const int spacing = gui::style.px24;
    int height = reservedHeight() + spacing + nextButton_->height();
    if (current_ == Login || current_ == Signup)
        height += switchBar_->height() + spacing + spacing + phoneButton_->height();
    return height;
}

void StartupEmailPage::layoutContent()
{
    const QRect& area = contentRect();
    const int spacing = gui::style.px24;
    int top = area.top();
    if (current_ == Login || current_ == Signup) {
        switchBar_->move(area.left() + (area.width() - switchBar_->width()) / 2, top);
        top += switchBar_->height() + spacing;
    }
    StartupEmailPageContent* shown = contents_[current_];
    const int reserved = reservedHeight();
    const int own = current_ == Login || current_ == Signup ? reserved : shown->contentHeight();
    shown->setGeometry(area.left(), top, area.width(), own);
    top += reserved + spacing;
    nextButton_->move(area.left() + (area.width() - nextButton_->width()) / 2, top);
    top += nextButton_->height() + spacing;
    phoneButton_->move(area.left() + (area.width() - phoneButton_->width()) / 2, top);
}

bool StartupEmailPage::done()
{
    StartupEmailPageContent* shown = currentContent();
    switch (current_) {
        case Login:
            shown->done([this] {
                if (StartupScreen* owner = screen())
                    owner->moveToPage(StartupScreen::Organization, false);
            });
            break;
        case Signup:
            shown->done([this] { showContent(SignupVerification, true); });
            break;
        case PasswordRecovery:
            shown->done([this] { showContent(RecoveryVerification, true); });
            break;
        default:
            shown->done([this] {
                setLogoVisible(false);
                hideAnimated(kFadeDuration);
            });
            break;
    }
    return false;
}

void StartupEmailPage::animationFinished(int state)
{
    StartupPage::animationFinished(state);
    if (state == Hiding)
        finish();
}

void StartupEmailPage::finish()
{
    if (StartupScreen* owner = screen())
        owner->moveToPage(StartupScreen::Organization, false);
}

void StartupEmailPage::back()
{
    switch (current_) {
        case RecoveryVerification:
            slideToContent(PasswordRecovery, FromLeft);
            break;
        case SignupVerification:
            slideToContent(Signup, FromLeft);
            break;
        case PasswordRecovery:
            slideToContent(Login, FromLeft);
            break;
        default:
            if (StartupScreen* owner = screen())
                owner->moveToPage(StartupScreen::Phone, false);
            break;
    }
}

int StartupEmailPage::openAppLink(const AppLink& link)
{
    const bool confirmation =
        current_ == SignupVerification && link.type() == AppLink::ConfirmAuthEmail;
    const bool recovery =
        current_ == RecoveryVerification && link.type() == AppLink::EmailPasswordRecovery;
    if (!confirmation && !recovery)
        return NotMine;
    static_cast<VerificationBaseContent*>(contents_[current_])->codeInput()->setText(link.token());
    return Handled;
}

}  // namespace crv::gui
