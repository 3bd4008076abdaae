#pragma once

#include "gui/text/richtext.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/rvpixmap.h"
#include "gui/widgets/rvwidget.h"

#include <QSharedPointer>
#include <QString>

namespace crv {
class AbstractTextLink;
}

namespace crv::gui {

// A rich text wrapped over lines or elided to one, optionally after a round
// icon. Interactive labels make their links clickable; a label with the copy
// menu copies its text on a right click. An empty label hides itself.
class Label : public RVWidget {
    Q_OBJECT

public:
    enum Flag {
        SingleLine = 0x1,
        CopyMenu = 0x2,
        Interactive = 0x8,
    };

    Label(QWidget* parent, const QString& text, const Font& font,
          int alignment = Qt::AlignLeft | Qt::AlignVCenter, int maxWidth = -1,
          const QString& caption = QString(), int flags = 0, const RVPixmap& icon = RVPixmap());
    ~Label() override;

    // Outside text shown as it stands: escapes what a label reads as markup
    // and drops the text-command character.
    static QString plainText(const QString& text);

    // A non-null font replaces the label's font before the text is parsed.
    void setText(const QString& text, const Font& font = Font());
    // Re-parses the current text with a non-null font.
    void setFont(const Font& font);
    // The whole text, links shown shortened written as their full address.
    QString text() const;
    // -1: no limit; other values are clamped to 0..16777215.
    void setMaxWidth(int width);
    // The caption colour has no visible effect.
    void setColors(const Color& textColor, const Color& captionColor = Color());
    void setIcon(const RVPixmap& icon, int padding, const Color& background);

    const Font& font() const { return font_; }
    bool isEmpty() const;
    // Same signature as QWidget's; the size policy keeps height-for-width
    // off, so layouts do not ask it.
    int heightForWidth(int width) const override;
    // Places the text after the icon; run when the text, width or icon
    // changes, not on resize.
    void updateGeometry();

    QSize sizeHint() const override;

    int flags() const { return flags_; }
    int textLeft() const { return textLeft_; }
    int textTop() const { return textTop_; }
    const RichText& richText() const { return text_; }
    const QSharedPointer<AbstractTextLink>& hoveredLink() const { return hoveredLink_; }
    const QSharedPointer<AbstractTextLink>& pressedLink() const { return pressedLink_; }

signals:
    void mouseEntered();
    void mouseLeaved();

public slots:
    void copyText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateHoveredLink(const QPoint& pos);

    int flags_ = 0;
    RVPixmap icon_;
    int iconPadding_ = 0;
    Color iconBackground_;
    Font font_;
    int alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    QString caption_;
    Color textColor_;
    RichText text_;
    int textLeft_ = 0;
    int textTop_ = 0;
    QSharedPointer<AbstractTextLink> hoveredLink_;
    QSharedPointer<AbstractTextLink> pressedLink_;
};

}  // namespace crv::gui
