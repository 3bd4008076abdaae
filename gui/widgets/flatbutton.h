#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/abstractbutton.h"

namespace crv::gui {

// The filled push button: a rounded rectangle in its background colour with
// a text and an optional icon. The text colour follows the lightness of the
// background; colour changes animate over 150 ms while visible.
class FlatButton : public AbstractButton {
    Q_OBJECT

public:
    // Squared corners, for buttons joined side by side.
    enum SquareCorner {
        SquareLeft = 0x1,
        SquareRight = 0x2,
    };

    // The background and the font must not be null.
    FlatButton(QWidget* parent, const QString& text, const Color& background, int paddingX,
               int paddingY, const Font& font, bool uppercase = false);
    ~FlatButton() override;

    void setText(const QString& text, bool resize = true, bool uppercase = false);
    QString text() const { return text_; }
    void setIcon(const RVPixmap& icon);
    void updateSize();
    void resizeAtLeast(int width, int height);
    void setBackgroundColors(const Color& background, const Color& uncheckedBackground);
    void setTextColor(const Color& color);
    void setLightBackgroundTextColor(const Color& color);
    void setLightStyle(bool light);
    void setBorderColor(const Color& color);
    void setTextCentered(bool centered);
    void setSquareCorners(int corners);
    void setRadius(int radius);
    void setHoverFactor(int factor);
    void setOpacity(float opacity) { opacity_ = opacity; }

    bool isLightStyle() const { return lightStyle_; }
    const Color& textColor() const { return textColor_; }
    // The colour being painted.
    QColor currentColor() const { return animation_.color(); }
    bool isColorAnimating() const { return !animation_.isFinished(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void stateChanged(int oldState) override;

private:
    const Color& backgroundInUse() const;
    void updateTextColor();
    int textAdvance() const;

    QString text_;
    RVPixmap icon_;
    Color borderColor_;
    Color background_;
    Color uncheckedBackground_;
    Color lightBackgroundTextColor_;
    Color textColor_;
    AnimatedColor animation_;
    int paddingX_;
    int paddingY_;
    Font font_;
    int hoverLighten_ = 120;
    int hoverDarken_ = 105;
    bool textCentered_ = true;
    bool lightStyle_ = false;
    int squareCorners_ = 0;
    int radius_;
    float opacity_ = 1.0f;
};

}  // namespace crv::gui
