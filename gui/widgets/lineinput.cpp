/*
 * A line edit that draws its own caption, prefix and underline and leaves the text itself to
 * QLineEdit. New text first passes TextGuard, which repairs cut characters and asks the owner's
 * validator; then onTextChanged() updates the margins, the caption and the error state. Gaining
 * and losing focus move the caption and the focus line by two animations that share one duration.
 * Two kinds of validator exist: the one set by setValidator() can refuse input, while validator_,
 * built from a pattern, only decides what isValid() reports.
 */
#include "gui/widgets/lineinput.h"

#include "app/core/patterns.h"
#include "gui/theme/style.h"

#include <QCommonStyle>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyleOption>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace crv::gui {

namespace {

// No frame or panel; the contents rectangle starts at x = 0 under the
// caption and ends above the underline.
class LineInputStyle : public QCommonStyle {
public:
    using QCommonStyle::QCommonStyle;

    void drawPrimitive(PrimitiveElement, const QStyleOption*, QPainter*,
                       const QWidget*) const override
    {
    }

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override
    {
        if (element == SE_LineEditContents && widget)
            return lineInputContentsRect(widget);
        return QCommonStyle::subElementRect(element, option, widget);
    }
};

// Made on first use as a child of the application object, so it goes with
// it rather than outliving it.
QStyle* sharedLineInputStyle()
{
    // QWidget::setStyle() does not take ownership, so all inputs can share one style. The QPointer
    // turns null when the application object deletes it, and a later call makes a new one.
    static QPointer<LineInputStyle> shared;
    if (!shared) {
        shared = new LineInputStyle();
        shared->setParent(QCoreApplication::instance());
    }
    return shared.data();
}

QString validationPattern(int validation)
{
    switch (validation) {
        case LineInput::EmailValidation:
            return base::emailPattern();
        case LineInput::PhoneValidation:
            return base::phonePattern();
        case LineInput::PasswordValidation:
            return base::passwordPattern();
        case LineInput::WebAddressValidation:
            return base::webAddressPattern();
        default:
            return QString();
    }
}

int fontHeight(const Font& font)
{
    return font.isNull() ? 0 : font->height;
}

// Removes the characters [start, end) and keeps the cursor on the same text.
void removeRange(QString& text, int& cursor, qsizetype start, qsizetype end)
{
    // The cursor has three cases. For the range [2, 4) a cursor at 5 moves to 3, one at 3 falls
    // back to 2, and one at 1 stays.
    text.remove(start, end - start);
    if (cursor >= end)
        cursor -= int(end - start);
    else if (cursor > start)
        cursor = int(start);
}

// Drops every UTF-16 unit that is not part of a whole code point.
void dropBrokenUnits(QString& text, int& cursor)
{
    // Goes from the end, so a removal does not shift the units still to be looked at. A high
    // surrogate needs a low one right after it and a low one a high one right before it; a pair
    // cut in half leaves one without its partner.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        const bool broken = c.isHighSurrogate()
                                ? i + 1 == text.size() || !text.at(i + 1).isLowSurrogate()
                            : c.isLowSurrogate() ? i == 0 || !text.at(i - 1).isHighSurrogate()
                                                 : false;
        if (broken)
            removeRange(text, cursor, i, i + 1);
    }
}

bool isRegionalIndicator(const QString& text, qsizetype at)
{
    if (at < 0 || at + 1 >= text.size() || !text.at(at).isHighSurrogate() ||
        !text.at(at + 1).isLowSurrogate())
        return false;
    const char32_t code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    return code >= 0x1F1E6 && code <= 0x1F1FF;
}

// At its maximum length QLineEdit keeps only the head of what was put in.
// Finds what was put in by comparing with the text before, and drops an
// emoji sequence that plainly lost its tail there: one ending in a joiner,
// or the first regional indicator of a flag.
void dropCutSequence(QString& text, int& cursor, const QString& before)
{
    // The longest common start and end are taken off, and what lies between was put in. The end
    // may not reach into the start: from "aaa" to "aaaa" head is 3 and tail 0, so the new part is
    // the last character alone.
    const qsizetype common = qMin(text.size(), before.size());
    qsizetype head = 0;
    while (head < common && text.at(head) == before.at(head))
        ++head;
    // Two emoji can share their high surrogate, so the comparison may stop inside a pair. Stepping
    // back here, and forward at the other end, keeps whole pairs in the range.
    if (head > 0 && head < text.size() && text.at(head).isLowSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < common - head &&
           text.at(text.size() - 1 - tail) == before.at(before.size() - 1 - tail))
        ++tail;
    qsizetype end = text.size() - tail;
    if (end < text.size() && text.at(end).isLowSurrogate())
        ++end;
    if (end <= head)
        return;

    qsizetype start = end;
    // The finder sees the text only up to the end of the new part, so that what follows cannot
    // join the cut sequence. The whole last grapheme goes, but nothing from before the new part.
    if (text.at(end - 1) == QChar(0x200D)) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.left(end));
        finder.toEnd();
        start = qMax(finder.toPreviousBoundary(), head);
    } else {
        // Flags pair up from the start of a run of indicators, each two units long. After three in
        // a row the first two form a flag and the third has no partner, so an odd count means the
        // last one goes. The count may run back into older text, but the removed one must lie in
        // the new part.
        int indicators = 0;
        for (qsizetype at = end - 2; isRegionalIndicator(text, at); at -= 2)
            ++indicators;
        if (indicators % 2 == 1 && end - 2 >= head)
            start = end - 2;
    }
    if (start < end)
        removeRange(text, cursor, start, end);
}

}  // namespace

// Installed as the line edit's validator, so it sees every new text (typed,
// pasted, committed by an input method, dropped or set from code) before
// textChanged goes out; the validator set by the owner judges after it.
class LineInput::TextGuard : public QValidator {
public:
    explicit TextGuard(LineInput* input) : QValidator(input), input_(input) {}

    // Held by a QPointer: if the owner deletes the validator, the guard goes on alone and accepts
    // what it has repaired.
    void setInner(const QValidator* inner) { inner_ = inner; }
    const QValidator* inner() const { return inner_.data(); }
    void setBefore(const QString& text) { before_ = text; }

    State validate(QString& text, int& cursor) const override
    {
        // Measured before the repair. If the limit of 10 cuts an emoji after its first unit, 10
        // units arrive and 9 remain; testing the 9 would miss that the text was cut and leave the
        // rest of the sequence in.
        const qsizetype arrived = text.size();
        dropBrokenUnits(text, cursor);
        if (arrived >= input_->maxLength())
            dropCutSequence(text, cursor, before_);
        return inner_ ? inner_->validate(text, cursor) : Acceptable;
    }

    void fixup(QString& text) const override
    {
        if (inner_)
            inner_->fixup(text);
    }

private:
    LineInput* input_;
    QPointer<const QValidator> inner_;
    // The text as textChanged last gave it.
    QString before_;
};

QPalette inputPalette(QPalette palette)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        palette.setColor(g, QPalette::Highlight, gui::style.accent->color);
        palette.setColor(g, QPalette::HighlightedText, Qt::white);
        palette.setColor(g, QPalette::Window, Qt::transparent);
        palette.setColor(g, QPalette::WindowText, Qt::black);
        palette.setColor(g, QPalette::Text, Qt::black);
    }
    return palette;
}

QRect lineInputContentsRect(const QWidget* widget)
{
    // QLineEdit indents its text by 2 pixels within this rectangle, so starting at -2 puts the
    // text at x = 0. For a height of 40 and px2 = 2 the last row is 37, which leaves two rows for
    // the underline.
    return QRect(QPoint(-2, 0), QPoint(widget->width() - 1, widget->height() - 1 - gui::style.px2));
}

// The caption offsets count up from the bottom edge. With px1 = 1, px2 = 2, px8 = 8 and a font
// height of 16, the low one is 8 + 1 = 9 and the raised one 9 + 16 + 8 - 2 = 31. They are computed
// from members set before them, and C++ initialises in the order of declaration, not of this list,
// so that order must be kept.
LineInput::LineInput(QWidget* parent, const QString& caption, int maxLength, const Font& font,
                     const Font& captionFont, int flags, InputFilter filter)
    : QLineEdit(parent),
      caption_(caption),
      font_(font),
      captionFont_(captionFont),
      flags_(flags),
      inputFilter_(filter),
      maxLength_(maxLength),
      underlineInset_(gui::style.px1),
      captionGap_(gui::style.px8),
      captionDownOffset_(captionGap_ + underlineInset_),
      captionUpOffset_(captionDownOffset_ + fontHeight(font) + gui::style.px8 - gui::style.px2),
      captionOffset_(
          easeLinear, [this] { update(); }, captionDownOffset_),
      focusLine_(
          easeLinear, [this] { update(); }, 0)
{
    setStyle(sharedLineInputStyle());
    guard_ = new TextGuard(this);
    // The qualified call is needed: this class's own setValidator() sets only the validator inside
    // the guard, and the guard must be there before it is used.
    QLineEdit::setValidator(guard_);
    if (!font_.isNull())
        setFont(font_->font);
    // The line edit's own default would cut at 32767 units.
    setMaxLength(maxLength >= 0 ? maxLength : std::numeric_limits<int>::max());

    setPalette(inputPalette(palette()));

    // Goes inside the guard, so anything but digits is refused while typing. An empty text is
    // merely unfinished to the validator, so the field can still be cleared.
    if (filter == Digits)
        setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+")), this));

    captionOffset_.setValue(captionDownOffset_);
    focusLine_.setValue(0);
    connect(this, &QLineEdit::textChanged, this, &LineInput::onTextChanged);
    updateAlignment();
    updateTextMargins();
    adjustSize();
}

LineInput::~LineInput() = default;

bool LineInput::isStaticInside() const
{
    return (flags_ & CaptionInside) && !(flags_ & CaptionAbove);
}

void LineInput::updateAlignment()
{
    if (flags_ & (CaptionInside | CaptionAbove))
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    else
        setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

// Keeps the speed constant: the full width takes animationDuration_, a quarter of it a quarter of
// the time. Turning round halfway therefore takes only as long as the way back. A width of 0 would
// divide by zero.
qint64 LineInput::durationFor(int distance) const
{
    if (width() <= 0)
        return 0;
    return qint64(std::lround(double(distance) * double(animationDuration_) / double(width())));
}

void LineInput::setPlaceholderText(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    update();
}

void LineInput::setTextColor(const QColor& color, const Font& font)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, color);
    palette.setColor(QPalette::All, QPalette::Text, color);
    setPalette(palette);
    if (!font.isNull()) {
        font_ = font;
        setFont(font_->font);
    }
    update();
}

void LineInput::setCaptionColor(const QColor& color)
{
    if (captionColor_ != color) {
        captionColor_ = color;
        update();
    }
}

void LineInput::setLineColor(const QColor& color)
{
    if (lineColor_ != color) {
        lineColor_ = color;
        update();
    }
}

void LineInput::setPrefix(const QString& prefix)
{
    if (prefix_ == prefix)
        return;
    prefix_ = prefix;
    captionOffset_.setValue(!prefix_.isEmpty() || !text().isEmpty() ? captionUpOffset_
                                                                    : captionDownOffset_);
    updateTextMargins();
    update();
}

void LineInput::setStyleFlags(int flags)
{
    if (flags_ == flags)
        return;
    flags_ = flags;
    updateAlignment();
    updateTextMargins();
    resize(sizeHint());
    update();
}

void LineInput::setError(bool on, const QString& text)
{
    if (on == error_)
        return;
    error_ = on;
    errorText_ = text;
    update();
}

void LineInput::setMandatory(bool mandatory)
{
    if (mandatory_ != mandatory) {
        mandatory_ = mandatory;
        update();
    }
}

void LineInput::setInputFilter(int validation, const QString& invalidText)
{
    if (validation_ == validation)
        return;
    validation_ = validation;
    invalidText_ = invalidText;
    updateValidator();
}

void LineInput::setInputPattern(const QString& pattern, const QString& invalidText)
{
    if (customPattern_ == pattern)
        return;
    validation_ = CustomValidation;
    customPattern_ = pattern;
    invalidText_ = invalidText;
    updateValidator();
}

void LineInput::updateValidator()
{
    if (validator_) {
        validator_->deleteLater();
        validator_ = nullptr;
    }
    QString pattern;
    // Relies on the order of the enum: a new built-in kind must lie between these two and have a
    // case in validationPattern(). An empty pattern leaves validator_ null, and isValid() then
    // checks only whether a mandatory field is filled.
    if (validation_ >= EmailValidation && validation_ <= WebAddressValidation)
        pattern = validationPattern(validation_);
    else if (validation_ == CustomValidation)
        pattern = customPattern_;
    if (!pattern.isEmpty())
        validator_ = new QRegularExpressionValidator(QRegularExpression(pattern), this);
    update();
}

// Neither this nor validator() is virtual in QLineEdit. Called through a QLineEdit pointer, they
// would replace or return the guard itself.
void LineInput::setValidator(const QValidator* validator)
{
    guard_->setInner(validator);
}

const QValidator* LineInput::validator() const
{
    return guard_->inner();
}

// A standing error makes the field invalid whatever it holds. An optional empty field is valid
// even if the pattern needs characters, and a text that only begins to match is not. validate()
// may change its arguments, so it works on a copy.
bool LineInput::isValid() const
{
    if (error_)
        return false;
    const QString current = text();
    if (validator_) {
        if (!mandatory_ && current.isEmpty())
            return true;
        QString copy = current;
        int position = 0;
        return validator_->validate(copy, position) == QValidator::Acceptable;
    }
    if (mandatory_)
        return !current.isEmpty();
    return true;
}

void LineInput::checkValidity(bool updateError)
{
    const bool valid = isValid();
    // This can turn the error on but not off: while error_ is set isValid() returns false, so the
    // two sides agree and nothing changes. onTextChanged() is where an error clears by itself.
    // Emptying errorText_ lets shownCaption() choose the message.
    if (updateError && error_ != !valid) {
        error_ = !valid;
        errorText_.clear();
        update();
    }
    emit checkedValidity(valid);
}

QSize LineInput::sizeHint() const
{
    const int characters = qMax(maxLength_, int(caption_.size()));
    const int average = font_.isNull() ? 0 : font_->metrics.averageCharWidth();
    const int width = int(std::lround(double(characters) * double(average) * 1.1));
    const int height = isStaticInside() ? gui::style.px8 + fontHeight(font_)
                                        : fontHeight(captionFont_) + captionUpOffset_;
    return QSize(width, height);
}

QSize LineInput::minimumSizeHint() const
{
    return sizeHint();
}

void LineInput::updateTextMargins()
{
    int left = 0;
    if (!prefix_.isEmpty() && !font_.isNull()) {
        left = font_->metrics.horizontalAdvance(prefix_);
        // Long text takes room from the prefix. With a width of 200, a prefix of 80 and a text of
        // 150 the margin is 200 - 150 - 3 = 47, and paintEvent() elides the prefix to fit. The
        // result depends on width and text, so it is computed again when either changes.
        left = qMin(left, width() - font_->metrics.horizontalAdvance(text()) - 3);
    }
    int bottom = captionDownOffset_;
    if (flags_ & CaptionInside)
        bottom = 0;
    else if (flags_ & CaptionAbove)
        bottom = -gui::style.px10;
    setTextMargins(left, 0, 0, bottom);
}

int LineInput::underlineY() const
{
    const int inset = (flags_ & (CaptionInside | CaptionAbove)) ? gui::style.px2
                                                                : gui::style.px2 + underlineInset_;
    return height() - 1 - inset;
}

// A message needs more than the error flag: an optional empty field without an error text keeps
// its caption. The text given with the error comes first, then the note on a mandatory empty
// field, then invalidText_, then the general wording.
QString LineInput::shownCaption() const
{
    const QString current = text();
    const bool message = error_ && (!errorText_.isEmpty() || mandatory_ ||
                                    (validation_ != NoValidation && !current.isEmpty()));
    if (!message)
        return caption_;
    if (!errorText_.isEmpty())
        return errorText_;
    if (mandatory_ && current.isEmpty())
        return caption_ + tr(" is mandatory");
    if (!invalidText_.isEmpty())
        return invalidText_;
    return caption_ + tr(" is incorrect");
}

QColor LineInput::shownCaptionColor() const
{
    if (error_)
        return gui::style.warningRed->color;
    if (hasFocus())
        return gui::style.inputFocus->color;
    if (captionColor_.isValid())
        return captionColor_;
    return gui::style.placeholderText->color;
}

void LineInput::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QLineEdit::paintEvent() opens its own, since a widget
        // can have only one active painter. The text is thus drawn over the caption and lines.
        QPainter painter(this);
        const int y = underlineY();
        if (!(flags_ & NoUnderline)) {
            const QColor line = error_                 ? gui::style.warningRed->color
                                : lineColor_.isValid() ? lineColor_
                                                       : gui::style.inputBorder->color;
            painter.setPen(line);
            painter.drawLine(0, y, width() - 1, y);
            if (!isReadOnly() && hasFocus()) {
                const QColor focus = error_                 ? gui::style.warningRed->color
                                     : lineColor_.isValid() ? lineColor_
                                                            : gui::style.inputFocus->color;
                QPen pen(focus, gui::style.px2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
                painter.setPen(pen);
                // After the animation the present width is used, not the stored value, so the line
                // still spans the field after a resize.
                const int end = focusLine_.isFinished() ? width() : focusLine_.value();
                painter.drawLine(0, y, end, y);
            }
        }

        const QMargins margins = textMargins();
        if (!prefix_.isEmpty() && !font_.isNull()) {
            const QString shown =
                font_->metrics.elidedText(prefix_, Qt::ElideLeft, margins.left() + gui::style.px1);
            const int vertical = int(alignment() & Qt::AlignVertical_Mask);
            int bottom = height() - 1 - margins.bottom();
            if (vertical != Qt::AlignVCenter)
                bottom -= gui::style.px2;
            painter.setFont(font_->font);
            painter.setPen(gui::style.placeholderText->color);
            painter.drawText(QRect(0, 0, margins.left(), bottom), Qt::AlignRight | vertical, shown);
        }

        const QString current = text();
        if (!((flags_ & CaptionInside) && !current.isEmpty())) {
            painter.setPen(shownCaptionColor());
            const QString shown =
                font_.isNull() ? shownCaption()
                               : font_->metrics.elidedText(shownCaption(), Qt::ElideRight, width());
            QRect rect;
            Font used = captionFont_;
            int align = Qt::AlignLeft | Qt::AlignBottom;
            if (flags_ & CaptionAbove) {
                rect = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - captionUpOffset_));
            } else if (flags_ & CaptionInside) {
                rect = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - gui::style.px2));
                align = Qt::AlignLeft | Qt::AlignVCenter;
            } else {
                if (captionOffset_.isFinished() && current.isEmpty() && prefix_.isEmpty() &&
                    !hasFocus())
                    used = font_;
                // A field with text shows its caption raised whatever the animation says, as when
                // the text was set from code without focus.
                const int offset = current.isEmpty() ? captionOffset_.value() : captionUpOffset_;
                rect = QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1 - offset));
            }
            if (!used.isNull())
                painter.setFont(used->font);
            painter.drawText(rect, align, shown);
        }
    }
    QLineEdit::paintEvent(event);
}

void LineInput::focusInEvent(QFocusEvent* event)
{
    if (!isStaticInside()) {
        const int current = focusLine_.value();
        // Starts from where the line is now, so focus that returns while it shrinks just reverses
        // it. The caption gets the same duration and arrives together with the line.
        const qint64 d = durationFor(width() - current);
        focusLine_.start(current, width(), d);
        if (prefix_.isEmpty())
            captionOffset_.start(captionOffset_.value(), captionUpOffset_, d);
    }
    QLineEdit::focusInEvent(event);
    emit focusIn();
}

void LineInput::focusOutEvent(QFocusEvent* event)
{
    if (!isStaticInside()) {
        const int current = focusLine_.value();
        const qint64 d = durationFor(current);
        focusLine_.start(current, 0, d);
        if (text().isEmpty() && prefix_.isEmpty())
            captionOffset_.start(captionOffset_.value(), captionDownOffset_, d);
    }
    composing_ = false;
    // Runs before the base class handler, which may emit editingFinished(), so the error state is
    // already up to date for those who listen to it.
    checkValidity(true);
    QLineEdit::focusOutEvent(event);
    emit focusOut();
}

void LineInput::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    emit pressed();
}

void LineInput::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    updateTextMargins();
}

void LineInput::keyPressEvent(QKeyEvent* event)
{
    // While an input method composes, these keys are its own: Return must
    // not accept a form with half of the word, Escape not close it.
    const int key = event->key();
    if (composing_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        // Stopping here means that QLineEdit emits no returnPressed() and the key does not travel
        // on to the parent.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LineInput::inputMethodEvent(QInputMethodEvent* event)
{
    // Lets onTextChanged() tell a commit by the input method from other edits, as textChanged() is
    // emitted during the base call.
    inInputMethodEvent_ = true;
    QLineEdit::inputMethodEvent(event);
    inInputMethodEvent_ = false;
    // Read after the base call, which may ignore the event; a composition lasts as long as there
    // is preedit text.
    composing_ = event->isAccepted() && !event->preeditString().isEmpty();
}

void LineInput::onTextChanged(const QString& current)
{
    // Text set from code or typed drops the line edit's composition.
    if (!inInputMethodEvent_)
        composing_ = false;
    // The guard compares the next edit with this text to find what was put in, so it must be
    // stored at each change.
    guard_->setBefore(current);
    updateTextMargins();
    if (current.isEmpty() && prefix_.isEmpty() && !hasFocus() && width() > 0) {
        // Times the caption by what is left of the focus line: at half the width it takes half of
        // animationDuration_. With the line already gone the added 0.5 rounds to 1, so the caption
        // drops almost at once. Without the width test above this would divide by zero.
        const qint64 d = qint64(std::lround(
            double(focusLine_.value()) * double(animationDuration_) / double(width()) + 0.5));
        captionOffset_.start(captionOffset_.value(), captionDownOffset_, d);
    }
    if (error_) {
        bool clear = false;
        // Judged by the validator inside the guard, not by validator_. If there is none, any text
        // that is not empty clears the error, and the pattern is checked again when the focus
        // leaves.
        if (const QValidator* own = validator()) {
            QString copy = current;
            int position = 0;
            clear = own->validate(copy, position) == QValidator::Acceptable;
        } else {
            clear = !current.isEmpty();
        }
        if (clear) {
            error_ = false;
            errorText_.clear();
            update();
        }
    }
    // Comes after the error may have been cleared, as isValid() returns false while it stands.
    emit checkedValidity(isValid());
}

}  // namespace crv::gui
