#pragma once

#include "gui/core/animation.h"
#include "gui/theme/font.h"

#include <QColor>
#include <QLineEdit>
#include <QString>

class QValidator;

namespace crv::gui {

// The single-line field of the forms: no frame, text over a thin underline,
// a caption that floats above the text once the field has focus or text, a
// focus line growing from the left, an optional fixed prefix, mandatory and
// pattern checks, and the error message in red in place of the caption.
class LineInput : public QLineEdit {
    Q_OBJECT

public:
    enum StyleFlag {
        // The caption is a placeholder in the field and goes once there is
        // text; no animation unless CaptionAbove is set too.
        CaptionInside = 1,
        // The caption always stands above the text.
        CaptionAbove = 2,
        NoUnderline = 4,
    };
    Q_DECLARE_FLAGS(StyleFlags, StyleFlag)

    enum InputFilter {
        NoFilter = 0,
        // Only digits can be typed.
        Digits = 1,
    };

    enum Validation {
        NoValidation = 0,
        EmailValidation = 1,
        PhoneValidation = 2,
        PasswordValidation = 3,
        WebAddressValidation = 4,
        CustomValidation = 5,
    };

    // A negative maxLength leaves the length unlimited.
    LineInput(QWidget* parent, const QString& caption, int maxLength, const Font& font,
              const Font& captionFont, int flags = 0, InputFilter filter = NoFilter);
    ~LineInput() override;

    void setPlaceholderText(const QString& caption);
    QString caption() const { return caption_; }
    // A null font keeps the current one.
    void setTextColor(const QColor& color, const Font& font = Font());
    // An invalid colour removes the override.
    void setCaptionColor(const QColor& color);
    void setLineColor(const QColor& color);
    void setPrefix(const QString& prefix);
    QString prefix() const { return prefix_; }
    void setStyleFlags(int flags);
    int styleFlags() const { return flags_; }
    // Only a change of the state takes the text.
    void setError(bool on, const QString& text = QString());
    bool isError() const { return error_; }
    void setMandatory(bool mandatory);
    bool isMandatory() const { return mandatory_; }
    // One of Validation 0 to 4, with the message shown when it fails.
    void setInputFilter(int validation, const QString& invalidText = QString());
    // Validation 5 with this regular expression.
    void setInputPattern(const QString& pattern, const QString& invalidText = QString());
    int validation() const { return validation_; }

    // The line edit's own validator. The widget keeps a guard installed in
    // front of it that lets no code point in by halves (QLineEdit cuts at its
    // maximum length by UTF-16 units); this validator then judges the text.
    void setValidator(const QValidator* validator);
    const QValidator* validator() const;

    bool isValid() const;
    void checkValidity(bool updateError);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The state the painting shows.
    QString shownCaption() const;
    QColor shownCaptionColor() const;
    int captionOffset() const { return captionOffset_.value(); }
    int focusLineLength() const { return focusLine_.value(); }
    bool isCaptionAnimating() const { return !captionOffset_.isFinished(); }
    bool isFocusLineAnimating() const { return !focusLine_.isFinished(); }
    int captionUpOffset() const { return captionUpOffset_; }
    int captionDownOffset() const { return captionDownOffset_; }
    // The y of the underline and the focus line.
    int underlineY() const;

signals:
    void checkedValidity(bool valid);
    void focusIn();
    void focusOut();
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

    // An input method shows text that is not committed yet.
    bool isComposing() const { return composing_; }
    const Font& inputFont() const { return font_; }
    const Font& captionFont() const { return captionFont_; }

private:
    class TextGuard;

    void onTextChanged(const QString& text);
    void updateTextMargins();
    void updateValidator();
    void updateAlignment();
    // Flag 1 without 2: the caption neither moves nor animates.
    bool isStaticInside() const;
    qint64 durationFor(int distance) const;

    QString caption_;
    QString errorText_;
    QString invalidText_;
    QString prefix_;
    Font font_;
    Font captionFont_;
    int flags_;
    InputFilter inputFilter_;
    int validation_ = NoValidation;
    QValidator* validator_ = nullptr;
    TextGuard* guard_ = nullptr;
    QString customPattern_;
    QColor captionColor_;
    QColor lineColor_;
    bool mandatory_ = false;
    bool error_ = false;
    // An input method shows text that is not committed yet; any other
    // change of the text ends that.
    bool composing_ = false;
    bool inInputMethodEvent_ = false;
    int maxLength_;
    int underlineInset_;
    int captionGap_;
    int captionDownOffset_;
    int captionUpOffset_;
    qint64 animationDuration_ = 180;
    AnimatedValue<int> captionOffset_;
    AnimatedValue<int> focusLine_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(LineInput::StyleFlags)

// The input palette of every text field: accent selection, black text on a
// transparent window, in every colour group.
QPalette inputPalette(QPalette palette);

// The line edit's contents rectangle: from x = 0 (cancelling the fixed 2 px
// inner margin) to the right edge, above the underline.
QRect lineInputContentsRect(const QWidget* widget);

}  // namespace crv::gui
