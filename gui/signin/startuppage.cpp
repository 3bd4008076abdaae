#include "gui/signin/startuppage.h"

#include "gui/painting/painting.h"
#include "gui/signin/startupscreen.h"
#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/label.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace crv::gui {
namespace {

const RVPixmap& logoPixmap()
{
    static const RVPixmap none;
    const RVPixmap* logo = gui::style.pixmap(icons::kLogoMain);
    return logo ? *logo : none;
}

}  // namespace

StartupPage::StartupPage(StartupScreen* screen, StyleFlags flags, int contentWidth)
    : RVAnimatedWidget(screen), flags_(flags), contentWidth_(contentWidth)
{
    const float scale = gui::style.scale;
    title_ = new Label(this, QString(), gui::style.fontSemibold24, Qt::AlignCenter);
    title_->setColors(Color(68, 85, 102, 255));
    subtitle_ = new Label(this, QString(), gui::style.fontRegular15, Qt::AlignCenter);
    subtitle_->setColors(Color(136, 153, 170, 255));

    doneButton_ = new FlatButton(this, tr("Done"), gui::style.accent, scaled(30, scale),
                                 scaled(12, scale), gui::style.fontSemibold13, true);
    connect(doneButton_, &AbstractButton::clicked, this, &StartupPage::onDone);

    // Light grey, light green under the pointer.
    backButton_ = new IconButton(this, gui::style.pixmapCopy(icons::kSvgArrowBack), 0,
                                 Color(0xf2, 0xf2, 0xf2, 255), 0, Color(0xdc, 0xef, 0xe6, 255));
    connect(backButton_, &AbstractButton::clicked, this, [this] { back(); });

    doneButton_->setVisible(!(flags_ & NoDoneButton));
    backButton_->setVisible(!(flags_ & NoBackButton));
    hide();
    if (screen)
        setGeometry(screen->rect());
}

StartupPage::~StartupPage() = default;

StartupScreen* StartupPage::screen() const
{
    return qobject_cast<StartupScreen*>(parentWidget());
}

void StartupPage::initialize()
{
    updateLayout();
}

bool StartupPage::isDisposable()
{
    return false;
}

void StartupPage::setTitle(const QString& text, const Font& font)
{
    title_->setText(text, font);
}

void StartupPage::setSubtitle(const QString& text)
{
    subtitle_->setText(text);
}

void StartupPage::setDoneActive(bool active)
{
    doneButton_->setActive(active);
}

void StartupPage::setLogoVisible(bool visible)
{
    flags_.setFlag(NoLogo, !visible);
    updateLayout();
}

void StartupPage::setBackVisible(bool visible)
{
    flags_.setFlag(NoBackButton, !visible);
    updateLayout();
    backButton_->setVisible(visible);
}

void StartupPage::setOrganization(const base::RVOrganization* organization)
{
    organization_ = organization;
    update();
}

void StartupPage::setBusy(bool busy)
{
    busy_ = busy;
    setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
    // A disabled input hands the focus on; the one the user typed in gets
    // it back when the page is usable again.
    QWidget* focused = window()->focusWidget();
    if (busy && focused && isAncestorOf(focused))
        busyFocus_ = focused;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(!busy);
    if (busy)
        return;
    QWidget* target = busyFocus_;
    busyFocus_ = nullptr;
    // Unless the page has put it on another of its inputs meanwhile.
    focused = window()->focusWidget();
    const bool movedInPage = focused && focused != this && isAncestorOf(focused);
    if (target && !movedInPage && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

int StartupPage::topMargin() const
{
    return (flags_ & NoTopMargin) ? 0 : scaled(36, gui::style.scale);
}

int StartupPage::logoHeight() const
{
    return logoPixmap().height();
}

int StartupPage::doneHeight() const
{
    return (flags_ & NoDoneButton) ? 0 : doneButton_->height();
}

int StartupPage::headerHeight() const
{
    int height = topMargin();
    if (!(flags_ & NoLogo))
        height += logoHeight() + gui::style.px16;
    if (!title_->isEmpty())
        height += gui::style.px24 + title_->height();
    if (!subtitle_->isEmpty())
        height += gui::style.px16 + subtitle_->height();
    return height;
}

int StartupPage::availableContentHeight() const
{
    return height() - headerHeight() - topMargin() - doneHeight();
}

void StartupPage::updateLayout()
{
    const int w = width();
    const int h = height();
    const float scale = gui::style.scale;
    const int m = topMargin();
    const int blockWidth = std::min(contentWidth_, w - 2 * m);
    title_->setMaxWidth(blockWidth);
    subtitle_->setMaxWidth(blockWidth);

    const int content = contentHeight();
    int top = (h - doneHeight() - m - content - headerHeight()) / 2;
    const QSize logo = logoPixmap().rect().size();
    logoRect_ = QRect((w - logo.width()) / 2, top, logo.width(), logo.height());
    if (!(flags_ & NoLogo))
        top += logo.height();
    if (!title_->isEmpty()) {
        title_->move((w - title_->width()) / 2, top + gui::style.px24);
        top += gui::style.px24 + title_->height();
    }
    if (!subtitle_->isEmpty()) {
        top += gui::style.px16;
        subtitle_->move((w - subtitle_->width()) / 2, top);
        top += subtitle_->height();
    }
    if (!(flags_ & NoLogo) || !title_->isEmpty() || !subtitle_->isEmpty())
        top += m;

    contentRect_ = QRect((w - blockWidth) / 2, top, blockWidth, content);
    if (!(flags_ & NoDoneButton))
        doneButton_->move((w - doneButton_->width()) / 2, top + content + m - 1);
    layoutContent();
    if (!(flags_ & NoBackButton)) {
        const int side = std::min(int(0.8f * float(w)), scaled(400, scale));
        backButton_->resize(std::min((w - side) / 2 - gui::style.px5, gui::style.px30),
                            scaled(180, scale));
        backButton_->move(gui::style.px5, gui::style.px5);
        backButton_->raise();
    }
    update();
}

void StartupPage::showChildren()
{
    RVAnimatedWidget::showChildren();
    if (title_->isEmpty())
        title_->hide();
    if (subtitle_->isEmpty())
        subtitle_->hide();
    if (flags_ & NoDoneButton)
        doneButton_->hide();
    if (flags_ & NoBackButton)
        backButton_->hide();
}

void StartupPage::animationFinished(int)
{
    setFocus(Qt::OtherFocusReason);
}

void StartupPage::onDone()
{
    if (done())
        finish();
}

void StartupPage::keyPressEvent(QKeyEvent* event)
{
    // The page keeps the focus while its children are disabled: a request
    // that runs is not sent again.
    if (busy_)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        onDone();
}

void StartupPage::resizeEvent(QResizeEvent*)
{
    updateLayout();
}

void StartupPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (paintAnimation(p) || (flags_ & NoLogo))
        return;
    if (organization_) {
        paintOrganizationAvatar(p, organization_, logoRect_, gui::style.fontSemibold24);
        return;
    }
    const RVPixmap& logo = logoPixmap();
    if (!logo.isNull())
        p.drawPixmap(logoRect_.x() + (logoRect_.width() - logo.width()) / 2,
                     logoRect_.y() + (logoRect_.height() - logo.height()) / 2, logo.pixmap());
}

}  // namespace crv::gui
