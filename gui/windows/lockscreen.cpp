/*
 * Asks for a passcode and ends in an unlock, another try or a logout. The button and the Enter key
 * both lead to onNextClicked(), which reads the field and keeps the failure count in the config.
 * After a wrong code that leaves tries, it calls activate() to reset the field and show the new
 * count.
 */
#include "gui/windows/lockscreen.h"

#include "app/core/appservices.h"
#include "base/appmanager/rvappmanager.h"
#include "config/globalconfig.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/label.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/textbutton.h"
#include "gui/windows/uifacadeimpl.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

namespace crv::gui {

namespace {

// Width before scaling; resizeEvent multiplies it by the style's scale, so 1.25 gives 187.5,
// rounded to 188.
constexpr int kInputWidth = 150;
constexpr int kUnlimitedWidth = 0xFFFFFF;

}  // namespace

LockScreen::LockScreen(QWidget* mainWindow) : AbstractScreen(mainWindow)
{
    title_ = new Label(this, tr("Enter passcode"), gui::style.fontRegular17,
                       Qt::AlignHCenter | Qt::AlignVCenter);

    attempts_ =
        new Label(this, QString(), gui::style.fontRegular11, Qt::AlignHCenter | Qt::AlignVCenter);
    attempts_->setColors(gui::style.accent);
    attempts_->hide();

    input_ = new LineInput(this, tr("Your Code"), kMaxPasscodeLength, gui::style.fontRegular17,
                           gui::style.fontRegular11, 0, LineInput::NoFilter);
    input_->setEchoMode(QLineEdit::Password);
    input_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    input_->installEventFilter(this);
    // Focus given to the screen itself goes to the field, so typing works at once.
    setFocusProxy(input_);

    next_ = new FlatButton(this, tr("START MESSAGING"), gui::style.accent,
                           gui::style.common.buttonPaddingX, gui::style.common.buttonPaddingY,
                           gui::style.fontSemibold13, true);

    logout_ = new TextButton(this, tr("Log out"), TextButton::LinkStyle, gui::style.link,
                             gui::style.link, gui::style.fontRegular14, kUnlimitedWidth);

    connect(input_, &QLineEdit::textChanged, this,
            [this](const QString& text) { next_->setActive(!text.isEmpty()); });
    connect(next_, &AbstractButton::clicked, this, &LockScreen::onNextClicked);
    connect(logout_, &AbstractButton::clicked, this,
            [] { UiFacadeImpl::instance()->confirmLogout(); });
}

LockScreen::~LockScreen() = default;

// With 2 failures stored the label says 3 are left; qMax keeps a stored count above the limit from
// showing a negative number.
void LockScreen::updateAttempts()
{
    const int left = qMax(0, kMaxAttempts - config::failedPasscodeAttempts());
    attempts_->setText(tr("%0 attempts left").replace(QLatin1String("%0"), QString::number(left)));
}

void LockScreen::activate()
{
    input_->clear();
    updateAttempts();
    attempts_->setVisible(config::failedPasscodeAttempts() != 0);
    // Clearing a field that is already empty emits no textChanged, so the button is switched off
    // explicitly.
    next_->setActive(false);
}

void LockScreen::cleanup()
{
    next_->setActive(false);
}

bool LockScreen::isExclusive()
{
    return false;
}

void LockScreen::showChildren()
{
    AbstractScreen::showChildren();
    // Set after the base call so that the failure count has the last word on whether this label
    // shows.
    attempts_->setVisible(config::failedPasscodeAttempts() != 0);
    input_->setFocus(Qt::OtherFocusReason);
}

void LockScreen::onNextClicked()
{
    AppServices* app = AppServices::instance();
    base::RVAppManager* manager = base::RVAppManager::instance();
    if (app->unlock(input_->text())) {
        config::setFailedPasscodeAttempts(0);
        app->saveSettings(AppServices::Settings);
        if (manager)
            manager->onUnlocked();
        return;
    }

    const qint32 failed = config::failedPasscodeAttempts();
    // Stored counts 0 to 3 become 1 to 4 and allow another try; at 4 this is the fifth failure and
    // falls through to the logout.
    if (failed < kMaxAttempts - 1) {
        next_->setActive(false);
        // The new count must be stored before activate(), which reads it for the label.
        config::setFailedPasscodeAttempts(failed + 1);
        app->saveSettings(AppServices::Settings);
        activate();
        return;
    }

    // Reset before logging out, so that the next passcode starts with all its attempts.
    config::setFailedPasscodeAttempts(0);
    app->saveSettings(AppServices::Settings);
    if (manager)
        manager->logout();
}

bool LockScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter does not consult the button's active state, so the empty check is repeated here;
        // otherwise an empty field would be submitted as a try.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !input_->text().isEmpty()) {
            onNextClicked();
            return true;
        }
    }
    return AbstractScreen::eventFilter(watched, event);
}

// The field's bottom edge sits at mid-height and the rest is placed from it: with height 601 and a
// field 40 high, y is 260 and inputBottom 300. The button's px48 offset doesn't depend on the
// attempts label, so nothing shifts when that label appears. The logout link is placed last
// because it uses the button's new position.
void LockScreen::resizeEvent(QResizeEvent*)
{
    const int w = qRound(kInputWidth * gui::style.scale);
    input_->resize(w, input_->height());
    next_->resize(w, next_->height());

    const int x = (width() - w) / 2;
    const int y = (height() - 1) / 2 - input_->height();
    const int inputBottom = y + input_->height();
    input_->move(x, y);
    title_->move(x, y - gui::style.px16 - title_->height());
    attempts_->move(x, inputBottom + gui::style.px8);
    next_->move(x, inputBottom + gui::style.px48);
    logout_->move((width() - logout_->width()) / 2, next_->y() + next_->height() + gui::style.px8);
}

void LockScreen::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (paintAnimation(p))
        return;
    p.fillRect(event->rect(), gui::style.white->color);
}

}  // namespace crv::gui
