#pragma once

#include "gui/text/textentities.h"
#include "gui/text/textlink.h"
#include "gui/theme/color.h"
#include "gui/theme/font.h"
#include "gui/theme/textstyle.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class QPainter;

namespace crv::emoji {
struct One;
}

namespace crv::gui {

// Horizontal measures are 1/64 px, vertical ones whole pixels.

struct TextBlockFlag {
    enum : quint32 {
        Bold = 0x1,
        Italic = 0x2,
        Underline = 0x4,
        Tilde = 0x8,
        Semibold = 0x10,
        Code = 0x20,
        Pre = 0x40,
    };
};

enum class TextBlockType : quint32 {
    Newline = 1,
    Text = 2,
    Emoji = 3,
    Skip = 4,
};

// The font of a block with these flags over the base font.
Font fontForFlags(const Font& base, quint32 flags);

// The process-wide text style; a pointer never set is the theme's default.
const TextStyle* currentTextStyle();
// Null makes the theme's default current again.
void setDefaultTextStyle(const TextStyle* style);
// Points a never-set current style at the default.
void ensureTextStyle();

struct TextWord {
    quint16 from = 0;
    qint16 rbearing = 0;  // negative overhang of the last glyph, else 0
    qint32 width = 0;     // negative for a piece of a split word
    qint32 rpadding = 0;
};

class ITextBlock {
public:
    ITextBlock(quint16 from, TextBlockType type, quint32 flags, quint16 linkIndex);
    virtual ITextBlock* clone() const = 0;
    virtual ~ITextBlock() = default;

    TextBlockType type() const { return TextBlockType((flags >> 8) & 0xF); }
    quint16 linkIndex() const { return quint16((flags >> 12) & 0xFFFF); }
    quint32 textFlags() const { return flags & 0xFF; }
    void setLinkIndex(quint16 index)
    {
        flags = (flags & ~(0xFFFFu << 12)) | (quint32(index) << 12);
    }
    // No block carries a colour of its own.
    const Color& color() const;

    quint16 from = 0;
    quint32 flags = 0;
    qint32 width = 0;
    qint32 lpadding = 0;
    qint32 rpadding = 0;

protected:
    ITextBlock(const ITextBlock&) = default;
};

class NewlineBlock : public ITextBlock {
public:
    NewlineBlock(quint16 from, quint32 flags, quint16 linkIndex)
        : ITextBlock(from, TextBlockType::Newline, flags, linkIndex)
    {
    }
    ITextBlock* clone() const override { return new NewlineBlock(*this); }

    int direction = Qt::LayoutDirectionAuto;  // of the paragraph after it
};

class TextBlock : public ITextBlock {
public:
    // Measures the block's text (`text` from `from`, `length` units).
    TextBlock(const Font& font, const QString& text, qint32 minResizeWidth, quint16 from,
              quint16 length, quint32 flags, quint16 linkIndex);
    ITextBlock* clone() const override { return new TextBlock(*this); }

    QList<TextWord> words;  // shared with the clones
};

class EmojiBlock : public ITextBlock {
public:
    EmojiBlock(quint16 from, quint32 flags, quint16 linkIndex, const emoji::One* emoji)
        : ITextBlock(from, TextBlockType::Emoji, flags, linkIndex), emoji(emoji)
    {
    }
    ITextBlock* clone() const override { return new EmojiBlock(*this); }

    const emoji::One* emoji = nullptr;
};

class SkipBlock : public ITextBlock {
public:
    SkipBlock(quint16 from, qint32 width, qint32 height, quint16 linkIndex);
    ITextBlock* clone() const override { return new SkipBlock(*this); }

    qint32 height = 0;
};

struct TextParseOptions {
    int flags = 0;      // TextParseFlag bits
    int maxWidth = 0;   // px; with maxHeight limits what is parsed, 0: none
    int maxHeight = 0;  // px
    int direction = Qt::LayoutDirectionAuto;
};

// [from, to) in the text; {0, 0} is none.
struct TextSelection {
    quint16 from = 0;
    quint16 to = 0;
};

class RichText {
public:
    explicit RichText(int minResizeWidth = 0);
    RichText(const Font& font, const QString& text, const TextParseOptions& options,
             int minResizeWidth = 0, bool rich = false);
    RichText(const RichText& other);
    RichText& operator=(const RichText& other);
    ~RichText();

    void setText(const Font& font, const QString& text, const TextParseOptions& options);
    // Bold, italic, underline and link tags with a backslash escape.
    void setRichText(const Font& font, const QString& markup, const TextParseOptions& options);
    void clear();
    // 1-based; 0 or an index past the list is ignored.
    void setLink(int index, const QSharedPointer<AbstractTextLink>& link);

    void setSkipBlock(int width, int height);
    void removeSkipBlock();

    int heightForWidth(int width) const;
    // The plain text of [from, to), with whole targets of links shown as
    // themselves.
    QString toString(int from, int to) const;

    bool isEmojiOnly() const;

    // Painting and hit tests; x and y are relative to the text box, width is
    // its width in pixels. None of them lays the text out anew.
    void draw(QPainter& painter, int left, int top, int width,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop,
              const TextSelection* selection = nullptr) const;
    // At most `lines` lines; the last one cut with "..." when text follows.
    void drawElided(QPainter& painter, int left, int top, int width, int lines = 1,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) const;
    // The text's own entry for the link under the point, or a shared null.
    const QSharedPointer<AbstractTextLink>& linkAt(int x, int y, int width,
                                                   Qt::Alignment align = Qt::AlignLeft) const;
    void stateAt(QSharedPointer<AbstractTextLink>& link, bool& inText, int x, int y, int width,
                 Qt::Alignment align = Qt::AlignLeft) const;
    // The position of the character under or nearest to the point; `after`:
    // the boundary lies after it; `upon`: the point is on the text.
    void symbolAt(quint16& symbol, bool& after, bool& upon, int x, int y, int width,
                  Qt::Alignment align = Qt::AlignLeft) const;
    // Widens a selection to words (kind 2) or paragraphs (kind 3).
    TextSelection adjustSelection(TextSelection selection, int kind) const;

    qint32 minResizeWidth = 0;
    qint32 naturalWidth = 0;
    qint32 naturalHeight = 0;
    QString text;
    Font font;
    QList<ITextBlock*> blocks;
    QList<QSharedPointer<AbstractTextLink>> links;
    int direction = Qt::LayoutDirectionAuto;

private:
    friend class RichTextParser;
    friend class TextPainter;

    void recountNaturalSize(bool initial, int optionsDirection = Qt::LayoutDirectionAuto);
    int blockHeight(const ITextBlock* block) const;
    void updateEmojiWidths() const;
    void copyFrom(const RichText& other);
};

bool isWordSeparator(QChar ch);

// The markup of setRichText as text commands.
QString markupToCommands(const QString& markup);
// Outside text as markup that shows it as it stands: backslashes and "<"
// escaped, text-command units dropped.
QString markupEscaped(const QString& text);
// The text with a direction mark in front when its first strong character
// would start its paragraph in the other direction than the interface's, so
// that a line made around an outside name keeps the interface's word order.
QString inInterfaceDirection(const QString& text);
QString textCommandLinkIndex(int index);
// Empty for a URL of 4096 or more units.
QString textCommandInlineLink(const QString& url);

}  // namespace crv::gui
