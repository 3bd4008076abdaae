#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/lineinput.h"
#include "gui/widgets/rvwidget.h"

namespace crv::gui {

// The search box: a rounded, lightly filled frame with an optional search
// icon, a one-line input with the placeholder "Search" and a clear button
// that shows while there is text. Reports every change of the query.
class SearchField : public RVWidget {
    Q_OBJECT

public:
    // The icon is not owned and may be null.
    SearchField(QWidget* parent, RVPixmap* icon, const Color& textColor,
                const Color& placeholderColor, const Color& lineColor);
    ~SearchField() override;

    void clear();
    QString text() const;
    void setPlaceholderText(const QString& text);
    void setBackgroundColors(const Color& unfocused, const Color& focused);
    void setBorderColors(const Color& unfocused, const Color& focused);
    void setIconVisible(bool visible);
    void setClearButtonAlwaysVisible(bool visible);
    void layoutChildren();

    LineInput* input() { return &input_; }
    IconButton* clearButton() { return &clearButton_; }
    QColor backgroundColor() const { return backgroundColor_.color(); }
    QColor borderColor() const { return borderColor_.color(); }

signals:
    void queryChanged(QString query);
    void firstFocus();
    void clearClicked();

public slots:
    void onInputTextChanged(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onClearButtonClicked();
    void onBackgroundChanged();
    bool clearButtonWanted() const;

    RVPixmap* icon_;
    LineInput input_;
    IconButton clearButton_;
    Color unfocusedBackground_;
    Color focusedBackground_;
    Color unfocusedBorder_;
    Color focusedBorder_;
    bool iconVisible_ = false;
    bool clearButtonAlwaysVisible_ = false;
    bool firstFocusPending_ = true;
    AnimatedColor backgroundColor_;
    AnimatedColor borderColor_;
};

}  // namespace crv::gui
