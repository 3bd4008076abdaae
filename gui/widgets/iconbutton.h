#pragma once

#include "gui/core/animation.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/abstractbutton.h"

#include <QBitmap>
#include <QPixmap>

namespace crv::gui {

// A button showing an icon (a second one while checked), an optional text
// beside or below it and an optional background: a rounded rectangle, a
// plain rectangle or a circle. Background changes animate over 150 ms.
class IconButton : public AbstractButton {
    Q_OBJECT

public:
    enum Flag {
        NoHoverEffect = 0x1,
        LightenOnHover = 0x2,
        Round = 0x4,
        FillRect = 0x8,
        TextBelow = 0x10,
        CompactText = 0x20,
        RoundLeft = 0x40,
        RoundRight = 0x80,
        CheckedHover = 0x100,
    };

    // An icon size outside 1..1000 means the icon's own height. The
    // background must not be null.
    IconButton(QWidget* parent, const RVPixmap& icon, int iconSize, const Color& background,
               int flags = 0, const Color& hoverBackground = Color());
    ~IconButton() override;

    void setFlags(int flags);
    int flags() const { return flags_; }
    void setText(const QString& text, const Color& color, const Font& font, int spacing);
    void setCheckedText(const QString& text);
    void setCheckedTextColor(const Color& color);
    void setBorderColor(const Color& color);
    void setPixmaps(const RVPixmap& icon, const RVPixmap& checkedIcon);
    const RVPixmap& currentPixmap() const;
    void setBackgroundColor(const Color& color);
    void setHoverOffsetAnimation(int from, int to, int duration);
    void setHighlight(bool on, const Color& color, float threshold = 0.85f);

    virtual QRect contentRect() const;
    virtual QRect iconRect() const;
    int contentWidth() const;
    int contentHeight() const;
    int iconSize() const;

    QSize sizeHint() const override;
    // The colour being painted.
    QColor currentColor() const { return animation_.color(); }
    const QPixmap& highlightPixmap() const { return highlightPixmap_; }
    int hoverOffset() const { return hoverOffset_.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void stateChanged(int oldState) override;
    void paintIconButton(QPainter& painter);
    // The text laid out and painted now; the size hint keeps the texts set.
    virtual QString shownText() const;

private slots:
    void onToggled(bool checked);

private:
    void updateMask();
    int textAdvance(const QString& text) const;
    int fontHeight() const;

    int padding_;
    int iconSize_;
    int flags_;
    bool highlight_ = false;
    QString text_;
    QString checkedText_;
    Font font_;
    int textSpacing_ = 0;
    RVPixmap icon_;
    RVPixmap checkedIcon_;
    Color background_;
    Color hoverBackground_;
    Color textColor_;
    Color checkedTextColor_;
    Color highlightColor_;
    float highlightThreshold_ = 0.85f;
    AnimatedColor animation_;
    int offsetFrom_ = 0;
    int offsetTo_ = 0;
    int offsetDuration_ = 0;
    AnimatedValue<int> hoverOffset_;
    Color borderColor_;
    QPixmap highlightPixmap_;
    QPixmap highlightFill_;
    QBitmap highlightMask_;
};

// An icon button with an unread-counter badge beside the icon.
class IconButtonWithCounter : public IconButton {
    Q_OBJECT

public:
    // Placement: 0 right of the icon, centred; 1 right of its top; 2 below
    // right of it; any other value: no badge.
    IconButtonWithCounter(QWidget* parent, const RVPixmap& icon, int iconSize, int placement,
                          const Color& background, int flags = 0,
                          const Color& hoverBackground = Color());

    void setCounter(int count);
    QString counterText() const { return counterText_; }
    void setCounterColor(const Color& color);
    // Where the badge goes, (0, 0) for none.
    QPoint badgePoint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int placement_;
    Color counterColor_;
    QString counterText_;
};

}  // namespace crv::gui
