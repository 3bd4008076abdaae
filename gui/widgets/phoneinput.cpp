#include "gui/widgets/phoneinput.h"

#include "base/model/countries.h"
#include "gui/theme/style.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {
namespace {

// Whether after is before with one run of characters taken out.
bool isErasure(const QString& before, const QString& after)
{
    if (after.size() >= before.size())
        return false;
    qsizetype head = 0;
    while (head < after.size() && after.at(head) == before.at(head))
        ++head;
    return before.endsWith(QStringView(after).mid(head));
}

// The digits of a pasted phone number, which may be written with "+",
// blanks, dashes, dots and brackets; empty for any other text.
QString pastedDigits(const QString& text)
{
    QString digits;
    for (const QChar c : text.trimmed()) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!QStringView(u" +-().").contains(c))
            return QString();
    }
    return digits;
}

// The digits of a pasted number that brings its own code, written with "+"
// or the international prefix "00"; empty for any other text.
QString ownCodeDigits(const QString& text, const QString& digits)
{
    if (digits.isEmpty())
        return QString();
    if (text.trimmed().startsWith(QLatin1Char('+')))
        return digits;
    if (digits.size() > 2 && digits.startsWith(QLatin1String("00")))
        return digits.mid(2);
    return QString();
}

// The one character a key press types, or a null one.
QChar typedChar(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() != 1 ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QChar();
    return text.at(0);
}

}  // namespace

PhoneInput::PhoneInput(QWidget* parent, const Font& font, const Font& captionFont)
    : RVWidget(parent),
      codeInput_(this, tr("Code"), 4, font, captionFont, 0, LineInput::Digits),
      numberInput_(this, tr("Phone number"), 12, font, captionFont, 0, LineInput::Digits),
      font_(font),
      captionFont_(captionFont)
{
    codeInput_.installEventFilter(this);
    numberInput_.installEventFilter(this);
    setFocusProxy(&codeInput_);
    connect(&codeInput_, &QLineEdit::textChanged, this, &PhoneInput::codeChanged);
    connect(&codeInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Set from outside; an edit is counted in onCountryCodeEdited.
        if (!codeInput_.isModified())
            lastCode_ = text;
    });
    connect(&codeInput_, &QLineEdit::textEdited, this, &PhoneInput::onCountryCodeEdited);
    connect(&numberInput_, &QLineEdit::textEdited, this, &PhoneInput::onNumberEdited);
    resize(codeInput_.width() + numberInput_.width() + gui::style.px24, numberInput_.height());
}

PhoneInput::~PhoneInput()
{
    codeInput_.removeEventFilter(this);
    numberInput_.removeEventFilter(this);
}

int PhoneInput::plusWidth() const
{
    if (font_.isNull())
        return 0;
    return int(font_->metrics.horizontalAdvance(QStringLiteral("+")) * 1.5);
}

QString PhoneInput::phone() const
{
    return codeInput_.text() + numberInput_.text();
}

void PhoneInput::setPhone(const QString& phone)
{
    QString code;
    QString number;
    splitPhone(phone, code, number);
    plusTyped_ = false;
    replaceNumber_ = false;
    codeInput_.setText(code);
    numberInput_.setText(number);
    givenWhole_ = !code.isEmpty();
    emit changed(this->phone());
}

QString PhoneInput::code() const
{
    return codeInput_.text();
}

void PhoneInput::setCode(const QString& code)
{
    plusTyped_ = false;
    codeInput_.setText(code);
    numberInput_.setFocus(Qt::OtherFocusReason);
}

void PhoneInput::setReadOnly(bool readOnly)
{
    codeInput_.setReadOnly(readOnly);
    numberInput_.setReadOnly(readOnly);
}

bool PhoneInput::isValid() const
{
    return !codeInput_.text().isEmpty() && numberInput_.text().size() > 5;
}

bool PhoneInput::isPlusShown() const
{
    return codeInput_.hasFocus() || !codeInput_.text().isEmpty();
}

QColor PhoneInput::plusColor() const
{
    return codeInput_.text().isEmpty() ? gui::style.placeholderText->color : QColor(Qt::black);
}

void PhoneInput::onCountryCodeEdited(QString code)
{
    // Erasing down to a known code stays in the code, so that further
    // Backspaces do not go on in the number.
    const bool erased = isErasure(lastCode_, code);
    lastCode_ = code;
    givenWhole_ = false;
    emit changed(phone());
    if (!erased && isDialCode(code)) {
        const bool whole = plusTyped_;
        numberInput_.setFocus(Qt::OtherFocusReason);
        replaceNumber_ = whole && numberInput_.hasFocus();
    }
    update();
}

void PhoneInput::onNumberEdited(QString)
{
    givenWhole_ = false;
    emit changed(phone());
    update();
}

bool PhoneInput::pasteIntoCode(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text(mode) : QString();
    QString digits = pastedDigits(text);
    if (digits.isEmpty())
        return false;
    QString code = codeInput_.text();
    qsizetype at = codeInput_.cursorPosition();
    // A number written with "+" starts with its own code: it replaces the
    // code field's digits instead of going in among them.
    if (const QString own = ownCodeDigits(text, digits); !own.isEmpty()) {
        digits = own;
        code.clear();
        at = 0;
    } else if (codeInput_.hasSelectedText()) {
        at = codeInput_.selectionStart();
        code.remove(at, codeInput_.selectedText().size());
    }
    code.insert(at, digits);
    const bool fits = code.size() <= codeInput_.maxLength();
    // Plain digits that fit are pasted as usual.
    if (fits && digits == text)
        return false;
    if (fits) {
        codeInput_.setText(code);
        codeInput_.setCursorPosition(int(at + digits.size()));
        onCountryCodeEdited(code);
        return true;
    }
    // More than a code: a whole number, split as a given one.
    takePastedNumber(code);
    return true;
}

bool PhoneInput::pasteIntoNumber(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text(mode) : QString();
    const QString digits = pastedDigits(text);
    if (digits.isEmpty())
        return false;
    const QString own = ownCodeDigits(text, digits);
    // Plain digits that fit go in at the cursor, less their blanks and
    // dashes; more than the number holds is a whole number with its code.
    if (own.isEmpty() && digits.size() <= numberInput_.maxLength()) {
        if (digits == text)
            return false;
        numberInput_.insert(digits);
        return true;
    }
    QString code;
    QString number;
    splitPhone(own.isEmpty() ? digits : own, code, number);
    if (number.isEmpty()) {
        // A code alone keeps the number.
        codeInput_.setText(code);
        onCountryCodeEdited(code);
        return true;
    }
    takePastedNumber(code + number);
    return true;
}

void PhoneInput::takePastedNumber(const QString& digits)
{
    setPhone(digits);
    // Typed on from its end, not selected again as a number given whole.
    givenWhole_ = false;
    numberInput_.setFocus(Qt::OtherFocusReason);
    numberInput_.end(false);
    update();
}

bool PhoneInput::pasteInto(const QObject* field, QClipboard::Mode mode)
{
    if (field == &codeInput_)
        return pasteIntoCode(mode);
    return field == &numberInput_ && pasteIntoNumber(mode);
}

void PhoneInput::showMenu(LineInput* field, const QPoint& global)
{
    QMenu* menu = field->createStandardContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste would go straight to the field, past pasteInto.
    // It is known by the line edit's own text for it, less the shortcut.
    const QString paste = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() != QLatin1String("edit-paste") &&
            action->text().section(QLatin1Char('\t'), 0, 0) != paste)
            continue;
        action->disconnect(field);
        connect(action, &QAction::triggered, this, [this, field] {
            if (!field->isReadOnly() && !pasteInto(field))
                field->paste();
        });
    }
    menu->popup(global);
}

void PhoneInput::startWholeNumber()
{
    codeInput_.setFocus(Qt::OtherFocusReason);
    selectWholeNumber();
}

void PhoneInput::selectWholeNumber()
{
    givenWhole_ = false;
    codeInput_.selectAll();
    // The selected code is given up: what is typed over it is not an erasure.
    lastCode_.clear();
    plusTyped_ = true;
    replaceNumber_ = false;
    update();
}

bool PhoneInput::eventFilter(QObject* watched, QEvent* event)
{
    const bool code = watched == &codeInput_;
    const bool number = watched == &numberInput_;
    if (!code && !number)
        return RVWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // A number given whole is typed again from its start, not after
            // its code; a click puts the caret where it lands.
            if (code && givenWhole_ && !codeInput_.isReadOnly() &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
                selectWholeNumber();
            givenWhole_ = false;
            if (code)
                update();
            break;
        case QEvent::FocusOut:
            if (code) {
                plusTyped_ = false;
                lastCode_ = codeInput_.text();
                update();
            } else {
                replaceNumber_ = false;
            }
            break;
        case QEvent::ContextMenu: {
            auto* field = code ? &codeInput_ : &numberInput_;
            if (!field->isReadOnly()) {
                showMenu(field, static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            givenWhole_ = false;
            if (number)
                replaceNumber_ = false;
            break;
        case QEvent::MouseButtonRelease:
            // The selection pasted with the middle button, as with Ctrl+V.
            if (!codeInput_.isReadOnly() &&
                static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection() &&
                pasteInto(watched, QClipboard::Selection))
                return true;
            break;
        case QEvent::KeyPress: {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            const bool editable = !codeInput_.isReadOnly();
            // A whole number pasted into the code would lose all but its
            // first digits to the code's length, and into the number all of
            // it to the digits-only check.
            if (editable && keyEvent->matches(QKeySequence::Paste) && pasteInto(watched))
                return true;
            // A number typed out with its "+" brings its own code and number.
            const QChar typed = typedChar(keyEvent);
            if (editable && typed == QLatin1Char('+')) {
                startWholeNumber();
                return true;
            }
            if (number && replaceNumber_) {
                replaceNumber_ = false;
                if (typed.isDigit())
                    numberInput_.selectAll();
            }
            // Backspace over a selection deletes it as usual.
            if (number && (key == Qt::Key_Backspace || key == Qt::Key_Left) &&
                numberInput_.cursorPosition() == 0 &&
                !(key == Qt::Key_Backspace && numberInput_.hasSelectedText())) {
                codeInput_.setFocus(Qt::OtherFocusReason);
                codeInput_.setCursorPosition(int(codeInput_.text().size()));
                return true;
            }
            if (code && key == Qt::Key_Right &&
                codeInput_.cursorPosition() == int(codeInput_.text().size())) {
                numberInput_.setFocus(Qt::OtherFocusReason);
                numberInput_.setCursorPosition(0);
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (isValid())
                    emit accept();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return RVWidget::eventFilter(watched, event);
}

void PhoneInput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int plus = plusWidth();
    const int y = height() - 1 - gui::style.px1 - gui::style.px2;
    if (codeInput_.hasFocus() && !codeInput_.isReadOnly())
        p.setPen(QPen(gui::style.inputFocus->color, gui::style.px2, Qt::SolidLine, Qt::SquareCap,
                      Qt::BevelJoin));
    else
        p.setPen(gui::style.inputBorder->color);
    p.drawLine(0, y, plus, y);

    if (!isPlusShown() || font_.isNull())
        return;
    p.setFont(font_->font);
    p.setPen(plusColor());
    const int bottom = height() - 2 - gui::style.px2 - codeInput_.textMargins().bottom();
    const int vertical = int(codeInput_.alignment() & Qt::AlignVertical_Mask);
    p.drawText(QRect(QPoint(0, 0), QPoint(plus - 1, bottom)), Qt::AlignHCenter | vertical,
               QStringLiteral("+"));
}

void PhoneInput::resizeEvent(QResizeEvent*)
{
    const int plus = plusWidth();
    codeInput_.move(plus, 0);
    const int x = codeInput_.x() + codeInput_.width() - 1 + gui::style.px24;
    const int w = qMax(numberInput_.sizeHint().width(),
                       width() - codeInput_.width() - plus - gui::style.px24);
    numberInput_.setGeometry(x, 0, w, numberInput_.height());
}

}  // namespace crv::gui
