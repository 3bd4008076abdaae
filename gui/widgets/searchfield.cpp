#include "gui/widgets/searchfield.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {

namespace {

constexpr qint64 kFocusMs = 180;

}  // namespace

SearchField::SearchField(QWidget* parent, RVPixmap* icon, const Color& textColor,
                         const Color& placeholderColor, const Color& lineColor)
    : RVWidget(parent),
      icon_(icon),
      input_(this, tr("Search"), -1, gui::style.fontRegular13, gui::style.fontRegular13, 0,
             LineInput::NoFilter),
      clearButton_(this, gui::style.pixmapCopy(icons::kSearchClear),
                   gui::style.pixmapCopy(icons::kSearchClear).width(), gui::style.controlIcon, 0,
                   gui::style.accent),
      unfocusedBackground_(gui::style.panelBackground),
      focusedBackground_(gui::style.white),
      unfocusedBorder_(gui::style.panelBackground.darker(101)),
      focusedBorder_(gui::style.accent.lighter(120)),
      backgroundColor_([this] { onBackgroundChanged(); }),
      borderColor_([this] { update(); })
{
    input_.setStyleFlags(LineInput::CaptionInside | LineInput::NoUnderline);
    backgroundColor_.setColor(unfocusedBackground_);
    borderColor_.setColor(unfocusedBorder_);

    input_.installEventFilter(this);
    if (!textColor.isNull())
        input_.setTextColor(textColor->color);
    if (!placeholderColor.isNull())
        input_.setCaptionColor(placeholderColor->color);
    if (!lineColor.isNull())
        input_.setLineColor(lineColor->color);

    connect(&input_, &QLineEdit::textChanged, this, &SearchField::onInputTextChanged);
    clearButton_.hide();
    connect(&clearButton_, &AbstractButton::clicked, this, &SearchField::onClearButtonClicked);
    // The policy goes on the field before the proxy is set: set after, Qt hands
    // it on to the input, which Tab could then no longer reach.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(&input_);
}

SearchField::~SearchField()
{
    input_.removeEventFilter(this);
}

void SearchField::clear()
{
    input_.clear();
}

QString SearchField::text() const
{
    return input_.text();
}

void SearchField::setPlaceholderText(const QString& text)
{
    input_.setPlaceholderText(text);
}

void SearchField::setBackgroundColors(const Color& unfocused, const Color& focused)
{
    unfocusedBackground_ = unfocused;
    focusedBackground_ = focused;
    backgroundColor_.setColor(input_.hasFocus() ? focusedBackground_ : unfocusedBackground_);
    update();
}

void SearchField::setBorderColors(const Color& unfocused, const Color& focused)
{
    unfocusedBorder_ = unfocused;
    focusedBorder_ = focused;
    borderColor_.setColor(input_.hasFocus() ? focusedBorder_ : unfocusedBorder_);
    update();
}

void SearchField::setIconVisible(bool visible)
{
    iconVisible_ = visible;
    update();
}

bool SearchField::clearButtonWanted() const
{
    return clearButtonAlwaysVisible_ || !input_.text().isEmpty();
}

void SearchField::setClearButtonAlwaysVisible(bool visible)
{
    if (clearButtonAlwaysVisible_ == visible)
        return;
    clearButtonAlwaysVisible_ = visible;
    clearButton_.setVisible(clearButtonWanted());
    layoutChildren();
}

void SearchField::layoutChildren()
{
    clearButton_.move(width() - clearButton_.width() - gui::style.px8,
                      (height() - clearButton_.height()) / 2);
    const RVPixmap* search = gui::style.pixmap(icons::kSearch);
    const int iconSpace = iconVisible_ ? gui::style.px8 + (search ? search->width() : 0) : 0;
    const int clearSpace = clearButtonWanted() ? clearButton_.width() - gui::style.px8 : 0;
    const int inputWidth = width() - 2 * gui::style.px12 - iconSpace - clearSpace;
    input_.setGeometry(gui::style.px12 + iconSpace, (height() - input_.height()) / 2, inputWidth,
                       input_.height());
}

void SearchField::onInputTextChanged(QString text)
{
    const bool shown = !clearButton_.isHidden();
    if ((text.isEmpty() && shown) || (!text.isEmpty() && !shown)) {
        clearButton_.setVisible(clearButtonWanted());
        layoutChildren();
    }
    emit queryChanged(text);
}

void SearchField::onClearButtonClicked()
{
    if (!input_.text().isEmpty())
        input_.clear();
    else
        emit clearClicked();
}

void SearchField::onBackgroundChanged()
{
    clearButton_.setHighlight(true, Color(backgroundColor_.color()), 0.85f);
    update();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &input_) {
        // In a search that its clear button closes, Escape does what that
        // button does; elsewhere Escape is left to the field's owner.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
            clearButtonAlwaysVisible_) {
            onClearButtonClicked();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            backgroundColor_.start(Color(backgroundColor_.color()), focusedBackground_, kFocusMs);
            borderColor_.start(Color(borderColor_.color()), focusedBorder_, kFocusMs);
            if (firstFocusPending_) {
                firstFocusPending_ = false;
                emit firstFocus();
            }
        } else if (event->type() == QEvent::FocusOut) {
            backgroundColor_.start(Color(backgroundColor_.color()), unfocusedBackground_, kFocusMs);
            borderColor_.start(Color(borderColor_.color()), unfocusedBorder_, kFocusMs);
        }
    }
    return RVWidget::eventFilter(watched, event);
}

void SearchField::mousePressEvent(QMouseEvent*)
{
    input_.setFocus(Qt::OtherFocusReason);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(QBrush(borderColor_.color()), 1.5 * gui::style.scale, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    p.setPen(pen);
    p.setBrush(backgroundColor_.color());
    const qreal s = 0.5 * gui::style.scale;
    p.drawRoundedRect(QRectF(s, s, width() - 2 * s, height() - 2 * s), gui::style.common.radius,
                      gui::style.common.radius);
    if (iconVisible_ && icon_ && !icon_->isNull())
        p.drawPixmap(QRect(gui::style.px8, (height() - icon_->height()) / 2, icon_->width(),
                           icon_->height()),
                     icon_->pixmap());
    p.setRenderHint(QPainter::Antialiasing, false);
}

void SearchField::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

}  // namespace crv::gui
