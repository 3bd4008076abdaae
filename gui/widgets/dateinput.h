#pragma once

#include "gui/core/animation.h"
#include "gui/theme/font.h"
#include "gui/widgets/rvwidget.h"

#include <QColor>
#include <QDate>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QPointer>

namespace crv::gui {

class DatePicker;
class IconButton;

// A frameless date edit without buttons or calendar popup.
class RVDateEdit : public QDateEdit {
public:
    explicit RVDateEdit(QWidget* parent = nullptr);
    ~RVDateEdit() override;
    QLineEdit* editor() const { return lineEdit(); }
};

// An optional date in a rounded, lightly filled frame: "Not specified" until
// a date is picked, with a clear button.
class DateInput : public RVWidget {
    Q_OBJECT

public:
    DateInput(QWidget* parent, const Font& font);
    ~DateInput() override;

    // Null while empty.
    QDate date() const;
    // An invalid date clears.
    void setDate(const QDate& date);
    void clear();
    bool isEmpty() const { return empty_; }
    void setMinimumDate(const QDate& date);
    void setMaximumDate(const QDate& date);

    RVDateEdit* dateEdit() const { return dateEdit_; }
    IconButton* clearButton() const { return clearButton_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateVisibility();

    Font font_;
    AnimatedColor backgroundColor_;
    AnimatedColor borderColor_;
    bool empty_ = true;
    RVDateEdit* dateEdit_;
    IconButton* clearButton_;
};

// A caption-and-underline date or time field; a field that shows the day
// opens a date picker under it when it gains the focus.
class DateTimeInput : public QDateTimeEdit {
    Q_OBJECT

public:
    enum StyleFlag {
        Caption = 0x1,
        NoUnderline = 0x2,
    };
    Q_DECLARE_FLAGS(StyleFlags, StyleFlag)

    DateTimeInput(QWidget* parent, const QString& caption, const Font& font,
                  const Font& captionFont, StyleFlags flags);
    ~DateTimeInput() override;

    int styleFlags() const { return flags_; }
    void setStyleFlags(int flags);
    void setTextColor(const QColor& color, const Font& font);
    void setPlaceholderText(const QString& text);
    void setCaptionColor(const QColor& color);
    void setLineColor(const QColor& color);
    void setError(bool on, const QString& text);
    bool hasError() const { return error_; }
    void updateTextMargins();

    DatePicker* datePicker() const { return datePicker_; }
    const AnimatedValue<int>& focusLine() const { return focusLine_; }
    // The caption or, in error state, the error text as painted.
    QString shownCaption() const;
    QColor captionPaintColor() const;
    bool isPickerShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void focusIn();
    void focusOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openPicker();
    // Fades the open picker out; the focus stays where it is.
    void closePicker();
    void onDaySelected(const QDate& date);

    QString caption_;
    QString errorText_;
    QString placeholderText_;
    Font font_;
    Font captionFont_;
    int flags_;
    QColor captionColor_;
    QColor lineColor_;
    bool error_ = false;
    // The click that gives the focus selects the first section, as Tab does.
    bool selectOnRelease_ = false;
    int underlineInset_;
    int captionGap_;
    AnimatedValue<int> focusLine_;
    QPointer<DatePicker> datePicker_;
};

}  // namespace crv::gui

Q_DECLARE_OPERATORS_FOR_FLAGS(crv::gui::DateTimeInput::StyleFlags)
