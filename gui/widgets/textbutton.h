#pragma once

#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/widgets/abstractbutton.h"

#include <QMargins>

namespace crv::gui {

// A button of one line of text: padded with a hover background, or a
// compact link underlined on hover. Optionally offers a menu that copies
// the text.
class TextButton : public AbstractButton {
    Q_OBJECT

public:
    enum Flag {
        NoFlags = 0,
        LinkStyle = 0x1,
        NoHover = 0x2,
    };

    TextButton(QWidget* parent, const QString& text, Flag flags, const Color& textColor,
               const Color& inactiveTextColor, const Font& font, int maxWidth);
    ~TextButton() override;

    void setText(const QString& text, bool adjust = true);
    QString text() const { return text_; }
    bool isEmpty() const { return text_.isEmpty(); }
    const Font& font() const { return font_; }
    int alignment() const { return alignment_; }

    void setTextColor(const Color& color);
    void setInactiveTextColor(const Color& color);
    void setCheckedTextColor(const Color& color);
    void setHoverBackground(const Color& color);
    void setBackground(const Color& color);
    void setAlignment(int alignment);
    void setPadding(const QMargins& padding);
    void setCopyable(bool copyable) { copyable_ = copyable; }
    void setMaxWidth(int width) override;

    virtual QRect contentRect() const;
    virtual QRect textRect() const;
    QSize sizeHint() const override;

public slots:
    void copyText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void stateChanged(int oldState) override;

private:
    // The text elided to a width, measured again only when an input changes.
    struct Elided {
        QString from;
        const FontData* font = nullptr;
        int width = -1;
        QString text;
    };
    static const QString& elide(Elided& cache, const QString& text, const Font& font, int width);

    int flags_;
    Font font_;
    QString text_;
    mutable Elided boundsText_;
    mutable QString boundsElided_;
    mutable QRect boundsFrom_;
    mutable int boundsAlignment_ = 0;
    mutable bool boundsValid_ = false;
    mutable QRect bounds_;
    Elided paintText_;
    int alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Color textColor_;
    Color inactiveTextColor_;
    Color checkedTextColor_;
    Color hoverBackground_;
    Color background_;
    QMargins padding_;
    bool copyable_ = false;
};

// A text button of the segmented buttons; looks and behaves the same.
class TextButtonWithCounter : public TextButton {
    Q_OBJECT

public:
    using TextButton::TextButton;
};

}  // namespace crv::gui
