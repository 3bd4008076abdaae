#include "gui/widgets/dateinput.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/style.h"
#include "gui/widgets/datepicker.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/timeinputstyle.h"

#include <QApplication>
#include <QCommonStyle>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace crv::gui {

namespace {

// Draws no frame and no arrows.
class TimeInputStyle : public QCommonStyle {
public:
    void drawPrimitive(PrimitiveElement, const QStyleOption*, QPainter*,
                       const QWidget*) const override
    {
    }
    void drawControl(ControlElement, const QStyleOption*, QPainter*, const QWidget*) const override
    {
    }
    void drawComplexControl(ComplexControl, const QStyleOptionComplex*, QPainter*,
                            const QWidget*) const override
    {
    }
};

// As above, with the line edit's text over the whole width above the
// underline.
class DateTimeInputStyle : public TimeInputStyle {
public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override
    {
        if (element == SE_LineEditContents && widget)
            return lineInputContentsRect(widget);
        return QCommonStyle::subElementRect(element, option, widget);
    }
};

// One of each, children of the application object so they go with it.
template <typename StyleClass>
QStyle* shared()
{
    static QPointer<StyleClass> instance;
    if (!instance) {
        instance = new StyleClass();
        instance->setParent(QCoreApplication::instance());
    }
    return instance.data();
}

void styleSpinBox(QAbstractSpinBox* box, QLineEdit* editor, QStyle* boxStyle)
{
    box->setStyle(boxStyle);
    editor->setStyle(boxStyle);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    const QPalette palette = inputPalette(box->palette());
    box->setPalette(palette);
    editor->setPalette(palette);
}

Color unfocusedBorder()
{
    return gui::style.panelBackground.darker(101);
}

}  // namespace

QStyle* timeInputStyle()
{
    return shared<TimeInputStyle>();
}

// ---- plain date edit

RVDateEdit::RVDateEdit(QWidget* parent) : QDateEdit(parent)
{
    styleSpinBox(this, lineEdit(), shared<TimeInputStyle>());
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(false);
}

RVDateEdit::~RVDateEdit() = default;

// ---- optional date

DateInput::DateInput(QWidget* parent, const Font& font)
    : RVWidget(parent),
      font_(font),
      backgroundColor_([this] { update(); }),
      borderColor_([this] { update(); })
{
    backgroundColor_.setColor(gui::style.panelBackground);
    borderColor_.setColor(unfocusedBorder());
    dateEdit_ = new RVDateEdit(this);
    if (!font_.isNull())
        dateEdit_->setFont(font_->font);
    dateEdit_->installEventFilter(this);
    const RVPixmap clearIcon = gui::style.pixmapCopy(icons::kCloseSmallCutout);
    clearButton_ = new IconButton(this, clearIcon, int(clearIcon.width() * 1.5),
                                  gui::style.controlIcon, 0, gui::style.accent);
    clearButton_->setHighlight(true, gui::style.panelBackground, 0.85f);
    clearButton_->hide();
    connect(clearButton_, &IconButton::clicked, this, &DateInput::clear);
    connect(dateEdit_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        empty_ = !date.isValid();
        updateVisibility();
        update();
    });
    setFocusPolicy(Qt::ClickFocus);
    resize(sizeHint());
    clear();
}

DateInput::~DateInput() = default;

QDate DateInput::date() const
{
    return empty_ ? QDate() : dateEdit_->date();
}

void DateInput::setDate(const QDate& date)
{
    if (!date.isValid()) {
        clear();
        return;
    }
    dateEdit_->setDate(date);
}

void DateInput::clear()
{
    {
        // Today's date is a start for editing, not a choice.
        const QSignalBlocker blocker(dateEdit_);
        dateEdit_->setDate(QDate::currentDate());
    }
    dateEdit_->clearFocus();
    empty_ = true;
    updateVisibility();
    update();
}

void DateInput::setMinimumDate(const QDate& date)
{
    dateEdit_->setMinimumDate(date);
}

void DateInput::setMaximumDate(const QDate& date)
{
    dateEdit_->setMaximumDate(date);
}

QSize DateInput::sizeHint() const
{
    return dateEdit_->sizeHint() + QSize(2 * gui::style.px12, 2 * gui::style.px5);
}

QSize DateInput::minimumSizeHint() const
{
    return sizeHint();
}

void DateInput::updateVisibility()
{
    clearButton_->setVisible(!empty_);
    dateEdit_->setVisible(!empty_ || dateEdit_->hasFocus());
}

void DateInput::focusInEvent(QFocusEvent* event)
{
    RVWidget::focusInEvent(event);
    dateEdit_->show();
    dateEdit_->setFocus(Qt::OtherFocusReason);
}

bool DateInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dateEdit_) {
        if (event->type() == QEvent::FocusIn) {
            backgroundColor_.start(Color(backgroundColor_.color()), gui::style.white, 180);
            borderColor_.start(Color(borderColor_.color()), gui::style.accent.lighter(120), 180);
            clearButton_->setHighlight(true, gui::style.white, 0.85f);
            clearButton_->setVisible(!empty_);
            dateEdit_->setVisible(true);
        } else if (event->type() == QEvent::FocusOut) {
            backgroundColor_.start(Color(backgroundColor_.color()), gui::style.panelBackground,
                                   180);
            borderColor_.start(Color(borderColor_.color()), unfocusedBorder(), 180);
            clearButton_->setHighlight(true, gui::style.panelBackground, 0.85f);
            // The edit still reports the focus while its focus-out runs.
            clearButton_->setVisible(!empty_);
            dateEdit_->setVisible(!empty_);
            update();
        }
    }
    return RVWidget::eventFilter(watched, event);
}

void DateInput::resizeEvent(QResizeEvent* event)
{
    RVWidget::resizeEvent(event);
    dateEdit_->move(gui::style.px5, (height() - dateEdit_->height()) / 2);
    clearButton_->move(width() - clearButton_->width() - gui::style.px8,
                       (height() - clearButton_->height()) / 2);
}

void DateInput::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor_.color(), 1.5 * gui::style.scale, Qt::SolidLine, Qt::SquareCap,
                        Qt::BevelJoin));
    painter.setBrush(backgroundColor_.color());
    const qreal s = 0.5 * gui::style.scale;
    painter.drawRoundedRect(QRectF(s, s, width() - 2 * s, height() - 2 * s), gui::style.px4,
                            gui::style.px4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (empty_ && !dateEdit_->hasFocus()) {
        if (!font_.isNull())
            painter.setFont(font_->font);
        painter.setPen(gui::style.placeholderText->color);
        painter.drawText(QRect(QPoint(gui::style.px8, 0), QPoint(width() - 1, height() - 1)),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         QCoreApplication::translate("crv::gui::DateInput", "Not specified"));
    }
}

// ---- date or time with caption

DateTimeInput::DateTimeInput(QWidget* parent, const QString& caption, const Font& font,
                             const Font& captionFont, StyleFlags flags)
    : QDateTimeEdit(parent),
      caption_(caption),
      font_(font),
      captionFont_(captionFont),
      flags_(int(flags)),
      underlineInset_(gui::style.px1),
      captionGap_(gui::style.px8),
      focusLine_(&easeLinear, [this] { update(); })
{
    styleSpinBox(this, lineEdit(), shared<DateTimeInputStyle>());
    if (!font_.isNull())
        setFont(font_->font);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    focusLine_.setValue(0);
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    updateTextMargins();
    adjustSize();
    datePicker_ = new DatePicker(320, 0);
    connect(this, &DateTimeInput::focusIn, this, &DateTimeInput::openPicker, Qt::QueuedConnection);
    lineEdit()->installEventFilter(this);
    datePicker_->installEventFilter(this);
    connect(datePicker_, &DatePicker::daySelected, this, &DateTimeInput::onDaySelected);
    connect(this, &QDateTimeEdit::dateChanged, this, [this](const QDate& date) {
        if (datePicker_ && datePicker_->isVisible())
            datePicker_->setDate(date);
    });
}

DateTimeInput::~DateTimeInput()
{
    if (datePicker_)
        datePicker_->deleteLater();
}

void DateTimeInput::setStyleFlags(int flags)
{
    if (flags == flags_)
        return;
    flags_ = flags;
    updateTextMargins();
    resize(sizeHint());
    update();
}

void DateTimeInput::setTextColor(const QColor& color, const Font& font)
{
    font_ = font;
    if (!font.isNull())
        setFont(font->font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
    update();
}

void DateTimeInput::setPlaceholderText(const QString& text)
{
    if (text == placeholderText_)
        return;
    placeholderText_ = text;
    lineEdit()->setPlaceholderText(text);
    update();
}

void DateTimeInput::setCaptionColor(const QColor& color)
{
    if (color == captionColor_)
        return;
    captionColor_ = color;
    update();
}

void DateTimeInput::setLineColor(const QColor& color)
{
    if (color == lineColor_)
        return;
    lineColor_ = color;
    update();
}

void DateTimeInput::setError(bool on, const QString& text)
{
    if (on == error_)
        return;
    error_ = on;
    errorText_ = text;
    update();
}

void DateTimeInput::updateTextMargins()
{
    lineEdit()->setTextMargins(0, 0, 0, (flags_ & Caption) ? captionGap_ + underlineInset_ : 0);
}

bool DateTimeInput::isPickerShown() const
{
    return datePicker_ && datePicker_->isVisible() &&
           datePicker_->animationState() != RVAnimatedWidget::Hiding;
}

QSize DateTimeInput::sizeHint() const
{
    const int average = font_.isNull() ? 0 : font_->metrics.averageCharWidth();
    const int fontHeight = font_.isNull() ? 0 : font_->height;
    const int width = std::max(int(std::lround(caption_.size() * average * 1.1)),
                               QDateTimeEdit::sizeHint().width());
    const int height = (flags_ & Caption) ? 2 * fontHeight + gui::style.px8 - gui::style.px2 +
                                                captionGap_ + underlineInset_
                                          : fontHeight + gui::style.px8;
    return QSize(width, height);
}

QSize DateTimeInput::minimumSizeHint() const
{
    return sizeHint();
}

void DateTimeInput::openPicker()
{
    if (!(displayedSections() & QDateTimeEdit::DaySection) || isReadOnly() || !datePicker_ ||
        !datePicker_->isAnimationStopped() || !isVisible())
        return;
    const QPoint local(x() - gui::style.px8, y() + height() - 1);
    const QPoint global = parentWidget() ? parentWidget()->mapToGlobal(local) : local;
    // The picker follows the field only while it is shown: it opens on the
    // field's date and month, whatever changed the field meanwhile.
    datePicker_->setDate(date());
    datePicker_->popupAt(global);
    // The picker is a window of its own that the keyboard need not reach:
    // a press anywhere else closes it, as leaving its calendar does.
    qApp->installEventFilter(this);
}

void DateTimeInput::closePicker()
{
    if (!isPickerShown())
        return;
    datePicker_->hideAnimated(120);
    if (!hasFocus()) {
        const int v = focusLine_.value();
        const int w = std::max(1, width());
        focusLine_.start(v, 0, std::lround(double(v) * 180.0 / w));
    }
    update();
}

void DateTimeInput::onDaySelected(const QDate& date)
{
    if (datePicker_)
        datePicker_->hideAnimated(120);
    setDate(date);
}

bool DateTimeInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == datePicker_ && event->type() == QEvent::Hide) {
        qApp->removeEventFilter(this);
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
               isPickerShown()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != datePicker_ && widget != this && !isAncestorOf(widget))
            closePicker();
    }
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
        // A click selects a whole section, the first one when it gave the
        // focus, so that typed digits replace it instead of being refused at
        // the cursor the click left.
        if (!lineEdit()->hasSelectedText() && sectionCount() > 0) {
            if (selectOnRelease_)
                setCurrentSectionIndex(0);
            setSelectedSection(currentSection());
        }
        selectOnRelease_ = false;
    }
    return QDateTimeEdit::eventFilter(watched, event);
}

void DateTimeInput::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    selectOnRelease_ = event->reason() == Qt::MouseFocusReason;
    const int v = focusLine_.value();
    const int w = std::max(1, width());
    focusLine_.start(v, width(), std::lround(double(width() - v) * 180.0 / w));
    emit focusIn();
}

void DateTimeInput::focusOutEvent(QFocusEvent* event)
{
    selectOnRelease_ = false;
    QAbstractSpinBox::focusOutEvent(event);
    // The focus went to another field of the same window, not to the picker.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        closePicker();
    if (!isPickerShown()) {
        const int v = focusLine_.value();
        const int w = std::max(1, width());
        focusLine_.start(v, 0, std::lround(double(v) * 180.0 / w));
    }
    emit focusOut();
}

void DateTimeInput::keyPressEvent(QKeyEvent* event)
{
    // Escape over an open picker closes only the picker, not the dialog
    // around the field.
    if (event->key() == Qt::Key_Escape && isPickerShown()) {
        closePicker();
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void DateTimeInput::hideEvent(QHideEvent*)
{
    if (datePicker_ && datePicker_->isVisible())
        datePicker_->hideAnimated(50);
}

QString DateTimeInput::shownCaption() const
{
    return error_ && !errorText_.isEmpty() ? errorText_ : caption_;
}

QColor DateTimeInput::captionPaintColor() const
{
    if (error_)
        return gui::style.warningRed->color;
    if (hasFocus() || isPickerShown())
        return gui::style.inputFocus->color;
    if (captionColor_.isValid())
        return captionColor_;
    return gui::style.placeholderText->color;
}

void DateTimeInput::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const int w = width();
        const int h = height();
        if (!(flags_ & NoUnderline)) {
            const int y = h - 1 - (gui::style.px2 + underlineInset_);
            QColor line = gui::style.inputBorder->color;
            if (error_)
                line = gui::style.warningRed->color;
            else if (lineColor_.isValid())
                line = lineColor_;
            painter.setPen(line);
            painter.drawLine(0, y, w - 1, y);
            if (!isReadOnly() && (hasFocus() || isPickerShown())) {
                QColor focus = gui::style.inputFocus->color;
                if (error_)
                    focus = gui::style.warningRed->color;
                else if (lineColor_.isValid())
                    focus = lineColor_;
                painter.setPen(
                    QPen(focus, gui::style.px2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                const int length = focusLine_.isFinished() ? w : focusLine_.value();
                painter.drawLine(0, y, length, y);
            }
        }
        if (flags_ & Caption) {
            const int fontHeight = font_.isNull() ? 0 : font_->height;
            const QString text = font_.isNull()
                                     ? shownCaption()
                                     : font_->metrics.elidedText(shownCaption(), Qt::ElideRight, w);
            if (!captionFont_.isNull())
                painter.setFont(captionFont_->font);
            painter.setPen(captionPaintColor());
            painter.drawText(QRect(QPoint(0, 0), QPoint(w - 1, h - 1 + gui::style.px2 -
                                                                   captionGap_ - underlineInset_ -
                                                                   fontHeight - gui::style.px8)),
                             Qt::AlignLeft | Qt::AlignBottom, text);
        }
    }
    QDateTimeEdit::paintEvent(event);
}

}  // namespace crv::gui
