#pragma once

#include "gui/theme/font.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/rvwidget.h"

#include <QClipboard>

namespace crv::gui {

// An international phone number as a country code after a drawn "+" and a
// number, both digits only. The caret moves between them as the user types
// a known calling code or steps with the arrow and backspace keys.
class PhoneInput : public RVWidget {
    Q_OBJECT

public:
    PhoneInput(QWidget* parent, const Font& font, const Font& captionFont);
    ~PhoneInput() override;

    // The code followed by the number, without "+".
    QString phone() const;
    void setPhone(const QString& phone);
    QString code() const;
    // Moves the focus to the number.
    void setCode(const QString& code);
    void setReadOnly(bool readOnly);
    // A code and a number of more than 5 digits.
    bool isValid() const;

    LineInput* codeInput() { return &codeInput_; }
    LineInput* numberInput() { return &numberInput_; }
    // Width of the "+" area.
    int plusWidth() const;
    // Whether the "+" is drawn, and in which colour.
    bool isPlusShown() const;
    QColor plusColor() const;

signals:
    void changed(QString phone);
    void codeChanged(QString code);
    void accept();

public slots:
    void onCountryCodeEdited(QString code);
    void onNumberEdited(QString number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Pastes the clipboard's phone number into the code; false leaves the
    // paste to the code field.
    bool pasteIntoCode(QClipboard::Mode mode = QClipboard::Clipboard);
    // Pastes the clipboard's digits into the number, or a whole number into
    // both fields; false leaves the paste to the number field.
    bool pasteIntoNumber(QClipboard::Mode mode = QClipboard::Clipboard);
    bool pasteInto(const QObject* field, QClipboard::Mode mode = QClipboard::Clipboard);
    // A pasted whole number in both fields, the caret at its end.
    void takePastedNumber(const QString& digits);
    // A field's own menu, its paste going through pasteInto.
    void showMenu(LineInput* field, const QPoint& global);
    // A "+" typed: the code typed next replaces the code's digits, and the
    // rest typed after it the number's.
    void startWholeNumber();
    // The code selected, and typing goes on as after a "+".
    void selectWholeNumber();

    LineInput codeInput_;
    LineInput numberInput_;
    Font font_;
    Font captionFont_;
    // The code as of its last change, to tell typing from erasing.
    QString lastCode_;
    // A "+" was typed and the code since then is being typed.
    bool plusTyped_ = false;
    // The code after a "+" is complete: a digit typed next starts the number
    // afresh.
    bool replaceNumber_ = false;
    // The number was given whole and not edited since: the code's next focus
    // other than by a click selects it for the number to be typed again.
    bool givenWhole_ = false;
};

}  // namespace crv::gui
