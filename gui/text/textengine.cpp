/*
 * Splits a shaped text block into words with widths, and paints or looks up one laid-out line at a
 * time through Qt's private text engine. Widths and x positions are in 1/64 px; y positions are in
 * whole pixels. splitWords leaves the word list and paddings in the block. TextPainter::drawLine
 * trims the line, shortens it when it must end in dots, then lets a LineDrawer cut it into items
 * and shape them before it walks the items from left to right. Painting and lookups share that
 * walk, so a position found under the cursor agrees with what is drawn. LineDrawer works from the
 * painter's line start, paragraph levels and saved pen, so those must be set first.
 */
#include "gui/text/textengine.h"

#include "gui/text/emoji/sprites.h"
#include "gui/text/richtext.h"
#include "gui/text/textpainter.h"
#include "gui/theme/style.h"

#include <private/qfontengine_p.h>
#include <private/qtextengine_p.h>
#include <private/qunicodetools_p.h>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace crv::gui {
namespace {

// The smallest piece splitWords measures: units that share their glyphs, so their width cannot be
// told apart.
struct Cluster {
    int pos = 0;  // first unit in the block's text
    qint32 width = 0;
    qint16 rbearing = 0;  // of its last glyph, negative or 0
};

// The result is in 1/64 px: a bearing of -1.5 px gives -96. A glyph that stays inside its advance
// gives 0, and the clamp keeps an extreme value inside qint16.
qint16 rightBearing(QFontEngine* engine, glyph_t glyph)
{
    if (!engine)
        return 0;
    qreal right = 0;
    engine->getGlyphBearings(glyph, nullptr, &right);
    const qint32 value = qint32(right * 64);
    return value < 0 ? qint16(std::max(value, -32767)) : qint16(0);
}

// The clusters of the shaped text, in text order.
std::vector<Cluster> clustersOf(QTextEngine& engine, int length)
{
    std::vector<Cluster> out;
    engine.itemize();
    const int items = int(engine.layoutData->items.size());
    for (int i = 0; i < items; ++i) {
        const QScriptItem& probe = engine.layoutData->items.at(i);
        // An item without glyphs has not been shaped yet. It is fetched again below, because
        // shaping may move the item array and leave this reference dangling.
        if (!probe.num_glyphs)
            engine.shape(i);
        const QScriptItem& item = engine.layoutData->items.at(i);
        const QGlyphLayout glyphs = engine.shapedGlyphs(&item);
        const unsigned short* logClusters = engine.logClusters(&item);
        QFontEngine* fontEngine = engine.fontEngine(item);
        const int start = item.position;
        const int end = std::min(length, start + engine.length(i));
        int pos = start;
        while (pos < end) {
            // logClusters gives each unit the index of its cluster's first glyph, counted from the
            // item's start. Neighbouring units with the same index form one cluster.
            const int glyphFrom = logClusters[pos - start];
            int next = pos + 1;
            while (next < end && logClusters[next - start] == glyphFrom)
                ++next;
            // The cluster's glyphs end where the next cluster's begin; the last cluster takes the
            // rest of the item's glyphs.
            const int glyphTo = next < end ? int(logClusters[next - start]) : glyphs.numGlyphs;
            Cluster cluster;
            cluster.pos = pos;
            for (int g = glyphFrom; g < glyphTo; ++g) {
                if (!glyphs.attributes[g].dontPrint)
                    cluster.width += glyphs.advances[g].value();
            }
            if (glyphTo > glyphFrom)
                cluster.rbearing = rightBearing(fontEngine, glyphs.glyphs[glyphTo - 1]);
            out.push_back(cluster);
            pos = next;
        }
    }
    return out;
}

}  // namespace

// Walks the clusters once and closes a word at white space, at a line break opportunity or at the
// end of the text. A word wider than minResizeWidth is stored in pieces; a negative width marks a
// piece whose word goes on in the next entry, so readers must take its absolute value. Leading
// space goes to lpadding and is not part of block.width, nor is the trailing space.
void splitWords(TextBlock& block, const QFont& font, const QString& text, qint32 minResizeWidth,
                quint16 from, bool link)
{
    block.words = QList<TextWord>();
    block.words.reserve(4);
    block.lpadding = 0;
    block.width = 0;
    block.rpadding = 0;

    QStackTextEngine engine(text, font);
    const int length = int(text.size());
    // Shaping may move the engine's memory: the attributes are read after.
    const std::vector<Cluster> clusters = clustersOf(engine, length);
    const QCharAttributes* attributes = engine.attributes();
    // Without attributes no boundary can be found, and the block stays without words and with zero
    // widths.
    if (!attributes)
        return;
    const int count = int(clusters.size());

    int wordStart = 0;
    qint32 wordWidth = 0;
    qint16 lastBearing = 0;
    // Once set, every further grapheme of the word becomes a piece of its own, until resetWord.
    bool cutting = false;
    // The last grapheme boundary at which the word still fitted, or -1; boundaryWidth and
    // boundaryBearing describe the word up to there.
    int boundary = -1;
    qint32 boundaryWidth = 0;
    qint16 boundaryBearing = 0;
    auto append = [&](int start, qint32 width, qint16 rbearing) {
        TextWord word;
        // `start` counts from the block's text; the stored position is in the whole text and has
        // 16 bits.
        word.from = quint16(from + start);
        word.width = width;
        word.rbearing = rbearing;
        block.words.append(word);
    };
    auto resetWord = [&](int start) {
        wordStart = start;
        wordWidth = 0;
        cutting = false;
        boundary = -1;
    };

    int i = 0;
    while (i < count) {
        if (attributes[clusters[i].pos].whiteSpace) {
            qint32 space = 0;
            while (i < count && attributes[clusters[i].pos].whiteSpace)
                space += clusters[i++].width;
            // Space before the first word has no word to belong to. Later space becomes the
            // padding of the word before it and counts in the block's width; whatever follows the
            // last word is taken off again at the end.
            if (block.words.isEmpty()) {
                block.lpadding += space;
            } else {
                block.words.last().rpadding += space;
                block.width += space;
            }
            resetWord(i < count ? clusters[i].pos : length);
            continue;
        }
        wordWidth += clusters[i].width;
        lastBearing = clusters[i].rbearing;
        ++i;
        const int pos = i < count ? clusters[i].pos : length;
        // Inside a link a break opportunity right after a slash is ignored, so an address is not
        // split into words at each of its slashes. pos is at least 1 here, since a cluster has
        // just been consumed.
        const bool lineBreak =
            pos < length && attributes[pos].lineBreak && !(link && text.at(pos - 1) == u'/');
        if (pos >= length || attributes[pos].whiteSpace || lineBreak) {
            append(wordStart, wordWidth, lastBearing);
            block.width += wordWidth;
            resetWord(pos);
            continue;
        }
        // A cut here would separate a base character from its marks, so the width keeps growing
        // until the next grapheme boundary.
        if (!attributes[pos].graphemeBoundary)
            continue;
        // Example with a limit of 640 and five graphemes of 300: the third brings the width to
        // 900, so the first two are stored as -600 and the third as -300. The fourth is stored as
        // -300, and the fifth ends the word as +300. The block's width grows by 1500 in all.
        if (!cutting && wordWidth > minResizeWidth) {
            cutting = true;
            // With no earlier boundary the first grapheme alone is over the limit, and it is
            // stored whole below.
            if (boundary >= 0) {
                append(wordStart, -boundaryWidth, boundaryBearing);
                block.width += boundaryWidth;
                wordWidth -= boundaryWidth;
                wordStart = boundary;
            }
        }
        if (cutting) {
            append(wordStart, -wordWidth, lastBearing);
            block.width += wordWidth;
            wordStart = pos;
            wordWidth = 0;
        } else {
            boundary = pos;
            boundaryWidth = wordWidth;
            boundaryBearing = lastBearing;
        }
    }
    if (!block.words.isEmpty()) {
        block.rpadding = block.words.last().rpadding;
        // The loop counted the space after the last word as width; it is reported as the block's
        // rpadding instead.
        block.width -= block.rpadding;
        block.words.squeeze();
    }
}

// ---- line drawing

namespace {

// Stands in for the block an elided line cuts at: the ellipsis takes its
// flags and link.
class ElideBlock final : public ITextBlock {
public:
    ElideBlock() : ITextBlock(0, TextBlockType::Text, 0, 0) {}
    ITextBlock* clone() const override { return new ElideBlock(*this); }
};

const QString& elideDots()
{
    // prepareElidedLine adds 3 to the line length for these dots, so their number must stay in
    // step with it.
    static const QString dots = QStringLiteral("...");
    return dots;
}

bool isObject(const ITextBlock* block)
{
    // Objects are boxes with a width of their own. They are not shaped, and code that asks for
    // glyphs has to leave them out first.
    return block->type() == TextBlockType::Emoji || block->type() == TextBlockType::Skip;
}

}  // namespace

// Where an elided line is cut: units of the line text from `cut` on are the
// ellipsis, drawn as a part of `dots`.
struct ElideCut {
    // -1 means that the line is not elided.
    int cut = -1;
    // May point at `stand` of this same struct, so the struct has to outlive a LineDrawer built
    // from it, and a copy would still point into the original.
    const ITextBlock* dots = nullptr;
    ElideBlock stand;
};

// A text engine over one line's text with the line's own items.
struct LineDrawer {
    // The engine starts with the text's base font, and `current` has to name the same font, or
    // applyBlockProperties would skip a needed change. Use the object in this order: itemize,
    // shape, then the glyph queries.
    LineDrawer(TextPainter& painter, const QString& lineText, const ElideCut& elided)
        : p(painter),
          t(*painter.text_),
          text(lineText),
          engine(text, t.font->font),
          cut(elided.cut),
          dots(elided.dots)
    {
        engine.option.setTextDirection(p.paragraphDirection_ ? Qt::RightToLeft : Qt::LeftToRight);
        current = t.font;
        hint = painter.lineStartBlock_;
    }

    // -1 for the ellipsis.
    int blockIndexAt(int j)
    {
        if (cut >= 0 && j >= cut)
            return -1;
        // The last answer is the starting point of the next search, which suits callers that move
        // forward through the line.
        hint = p.blockIndexOf(p.localFrom_ + j, hint);
        return hint;
    }
    const ITextBlock* block(int index) const { return index < 0 ? dots : t.blocks.at(index); }

    // The dots take the paragraph's direction so that they stand at its end whatever script was
    // cut. Units outside the analysed levels take that direction too.
    int levelAt(int j) const
    {
        if (cut >= 0 && j >= cut)
            return p.paragraphDirection_;
        const int pos = p.localFrom_ + j - p.paragraphStart_;
        if (p.paragraphAnalysed_ && pos >= 0 && pos < p.paragraphLevels_.size())
            return p.paragraphLevels_[pos];
        return p.paragraphDirection_;
    }

    // Has to run before an item is shaped and again before it is drawn, since the engine holds one
    // font at a time. Fonts are compared by their shared data, so a run of blocks in the same font
    // costs nothing.
    void applyBlockProperties(const ITextBlock* b)
    {
        Font font = b->textFlags() ? fontForFlags(t.font, b->textFlags()) : t.font;
        if (b->linkIndex()) {
            const Font& linkFont = currentTextStyle()->font;
            if (!linkFont.isNull() && t.font.data() != linkFont.data())
                font = linkFont;
        }
        if (font.data() == current.data())
            return;
        // A link font of the same family would replace the block's own style; joining both sets of
        // flags keeps, for example, a bold link bold.
        if (font.family() == t.font.family())
            font = fontForFlags(t.font, b->textFlags() | quint32(font.flags()));
        if (font.isNull() || font.data() == current.data())
            return;
        current = font;
        engine.fnt = font->font;
        // The engine caches the font engine of the last font; without the reset the next item
        // would be shaped or drawn with the old one.
        engine.resetFontEngineCache();
    }

    // The link colour wins over the monospace colour, which wins over the pen the painter came
    // with.
    const QPen& blockPen(const ITextBlock* b) const
    {
        const TextStyle* st = currentTextStyle();
        if (b->linkIndex())
            return st->linkColor;
        if (b->textFlags() & (TextBlockFlag::Code | TextBlockFlag::Pre))
            return st->monoColor;
        return p.savedPen_;
    }

    // Builds the engine's items by hand in place of its own itemize, so that items also end at
    // block borders and use the levels of the whole paragraph. itemBlocks gets one entry for each
    // item, and the two arrays must stay parallel.
    void itemize()
    {
        const int length = int(text.size());
        QUnicodeTools::ScriptItemArray scripts;
        QUnicodeTools::initScripts(QStringView(text), &scripts);
        QScriptItemArray& items = engine.layoutData->items;
        items.clear();
        itemBlocks.clear();
        int script = 0;
        int itemStart = -1;
        int itemBlock = 0;
        QScriptAnalysis last = {};
        bool bidi = false;
        for (int j = 0; j < length; ++j) {
            while (script + 1 < scripts.size() && scripts[script + 1].position <= j)
                ++script;
            const int index = blockIndexAt(j);
            const bool object = isObject(block(index));
            QScriptAnalysis a = {};
            a.script = object ? QChar::Script_Common
                              : (scripts.isEmpty() ? QChar::Script_Common : scripts[script].script);
            a.flags = object ? QScriptAnalysis::Object : QScriptAnalysis::None;
            a.bidiLevel = levelAt(j);
            bidi = bidi || a.bidiLevel;
            // A unit joins the open item when block, level and flags match. A full stop may differ
            // in script, so that it does not split a run. An item ends after 4096 units at the
            // latest, which keeps glyph indices within what one shaping run can hold.
            const bool same = itemStart >= 0 && index == itemBlock &&
                              a.bidiLevel == last.bidiLevel && a.flags == last.flags &&
                              (a.script == last.script || text.at(j) == u'.') &&
                              j - itemStart < 4096;
            if (!same) {
                items.append(QScriptItem(j, a));
                itemBlocks.append(index);
                itemStart = j;
                itemBlock = index;
                last = a;
            }
        }
        engine.layoutData->hasBidi = bidi;
    }

    int itemCount() const { return int(engine.layoutData->items.size()); }
    int itemEnd(int i) const
    {
        return i + 1 < itemCount() ? engine.layoutData->items.at(i + 1).position : int(text.size());
    }

    // Shapes the items that touch the given units, each one whole, so units just outside the range
    // still influence the glyphs at its edges. Objects keep zero glyphs.
    void shape(int from, int length)
    {
        for (int i = 0; i < itemCount(); ++i) {
            const QScriptItem& si = engine.layoutData->items.at(i);
            if (itemEnd(i) <= from || si.position >= from + length)
                continue;
            const ITextBlock* b = block(itemBlocks.at(i));
            if (isObject(b))
                continue;
            applyBlockProperties(b);
            if (!si.num_glyphs)
                engine.shape(i);
        }
    }

    // The glyphs of item i covering the units [a, b) of the line text.
    void glyphRange(int i, int a, int b, int& gFrom, int& gTo)
    {
        const QScriptItem& si = engine.layoutData->items.at(i);
        const unsigned short* clusters = engine.logClusters(&si);
        // `a` must lie inside the item, and the item must be shaped. The glyph indices count from
        // the item's start.
        gFrom = clusters[a - si.position];
        gTo = b < itemEnd(i) ? int(clusters[b - si.position]) : int(si.num_glyphs);
    }

    qint32 glyphsWidth(int i, int gFrom, int gTo)
    {
        const QScriptItem& si = engine.layoutData->items.at(i);
        const QGlyphLayout glyphs = engine.shapedGlyphs(&si);
        qint32 sum = 0;
        // effectiveAdvance counts a glyph that is not printed as zero, as clustersOf does.
        for (int g = gFrom; g < gTo; ++g)
            sum += glyphs.effectiveAdvance(g).value();
        return sum;
    }

    // The logical offset of unit j inside [a, b) of item i, clusters of
    // several units divided in equal parts.
    qint32 offsetOf(int i, int a, int b, int j)
    {
        int gFrom = 0;
        int gTo = 0;
        glyphRange(i, a, b, gFrom, gTo);
        if (j >= b)
            return glyphsWidth(i, gFrom, gTo);
        const QScriptItem& si = engine.layoutData->items.at(i);
        const unsigned short* clusters = engine.logClusters(&si);
        const int glyph = clusters[j - si.position];
        int cs = j;
        // Widen j to its whole cluster, but not beyond [a, b).
        while (cs > a && clusters[cs - 1 - si.position] == glyph)
            --cs;
        int ce = j + 1;
        while (ce < b && clusters[ce - si.position] == glyph)
            ++ce;
        const int glyphEnd = ce < itemEnd(i) ? int(clusters[ce - si.position]) : int(si.num_glyphs);
        const qint32 before = glyphsWidth(i, gFrom, glyph);
        const qint32 cluster = glyphsWidth(i, glyph, glyphEnd);
        // Example: a ligature of three units, 900 wide, puts its second unit 300 past the
        // cluster's start. The product is taken in 64 bits so that a wide cluster cannot overflow.
        return before + qint32(qint64(cluster) * (j - cs) / std::max(1, ce - cs));
    }

    // Shortens the line so that it and "..." fit the width, and appends
    // "...".
    static void prepareElidedLine(TextPainter& p, QString& lineText, int lineOffset,
                                  int& lineLength, ElideCut& elided, int next, int repeat);

    TextPainter& p;
    const RichText& t;
    // Declared before `engine`, which is built from it.
    QString text;
    QStackTextEngine engine;
    int cut = -1;
    const ITextBlock* dots = nullptr;
    int hint = 0;
    Font current;
    // The block index for each engine item, -1 for the dots.
    QVarLengthArray<int, 256> itemBlocks;
};

// Returns true when the caller should go on with the next line, and false when the work is done:
// the line lies below the painted range, or a lookup has its answer. `next` is the index of the
// block after the line's, and `overflow` says that text remains even without such a block.
bool TextPainter::drawLine(int lineEnd, int next, bool overflow)
{
    const QString& full = text_->text;
    const int textLength = int(full.size());
    lineTopDelta_ = (lineHeight_ - fontHeight_) / 2;
    if (yTo_ >= 0 && linesTop_ + lineTopDelta_ >= yTo_)
        return false;
    if (yFrom_ >= linesTop_ + lineTopDelta_ + fontHeight_)
        return true;

    // Newlines and spaces at the end are not drawn, but a space that is the line's first unit
    // stays, so a line of three spaces keeps one and is not empty.
    int trimmedEnd = lineEnd;
    while (trimmedEnd > lineStart_) {
        const QChar ch = full.at(trimmedEnd - 1);
        if (ch == u'\n' || (ch == u' ' && trimmedEnd - 1 > lineStart_))
            --trimmedEnd;
        else
            break;
    }
    const bool empty = trimmedEnd == lineStart_;
    const ITextBlock* nextBlock = blockAt(next);
    const bool nextIsSkip = nextBlock && nextBlock->type() == TextBlockType::Skip;
    const bool elided =
        elide_ && (nextBlock || overflow) && yToElide_ >= 0 && linesTop_ + lineHeight_ >= yToElide_;

    const int firstBlock = blockIndexOf(lineStart_, lineStartBlock_);
    const int firstFrom = text_->blocks.at(firstBlock)->from;
    // Up to two units before the line, from the same block, are shaped along with it, so that
    // joining letters get the right forms at a wrap inside a word. With the line at 10 and the
    // block at 3, the text starts at 8.
    localFrom_ = lineStart_ - std::clamp(lineStart_ - firstFrom, 0, 2);
    int engineEnd = trimmedEnd;
    // The same at the other end, when the line stops inside the block `next`; an elided line
    // really ends at its cut and needs no such context.
    if (!elided && nextBlock && nextBlock->from < trimmedEnd) {
        const int limit = blockEnd(next);
        engineEnd = std::max(trimmedEnd, std::min(trimmedEnd + 2, limit));
    }
    // Refers to the full text's memory without copying it, so that text must stay unchanged while
    // the line is drawn.
    QString lineText =
        QString::fromRawData(full.constData() + localFrom_, std::max(0, engineEnd - localFrom_));
    const int rangeStart = lineStart_ - localFrom_;
    int lineLength = trimmedEnd - lineStart_;
    ElideCut elideCut;
    if (elided) {
        // Shortening the line itemizes it, which reads the paragraph's levels, so the analysis
        // must come first.
        prepareParagraphAnalysis();
        lineText = lineText.left(rangeStart + lineLength);
        LineDrawer::prepareElidedLine(*this, lineText, rangeStart, lineLength, elideCut, next, 0);
    }

    qint32 start = x_;
    // The centred offset is rounded to whole pixels: with 200 left, 100 + 32 = 132 is masked to
    // 128, which is 2 px. Otherwise left and right follow the reading direction, so AlignLeft puts
    // a right-to-left paragraph at the right edge.
    if (align_ & Qt::AlignHCenter)
        start += (wLeft_ / 2 + 32) & ~63;
    else if (((align_ & Qt::AlignLeft) && paragraphDirection_ == 1) ||
             ((align_ & Qt::AlignRight) && paragraphDirection_ == 0))
        start += wLeft_;
    const qint32 textEnd = start + (width_ - wLeft_);
    const bool rtl = paragraphDirection_ == 1;

    // The answer of a symbol lookup beside the line's text.
    auto answerBeside = [&](bool before) {
        // An empty line has no last unit, so its start is named instead.
        const quint16 last = quint16(empty ? lineStart_ : trimmedEnd - 1);
        const bool inside =
            lookupX >= x_ && lookupX < x_ + width_ && lineEnd < textLength && !nextIsSkip;
        // The text's beginning lies left in a left-to-right paragraph and right in a right-to-left
        // one, so each side answers either the first unit or the position after the last.
        if (before) {
            if (rtl) {
                lookupSymbol = last;
                lookupAfterSymbol = !empty;
                lookupUpon = inside;
            } else {
                lookupSymbol = quint16(lineStart_);
                lookupAfterSymbol = false;
                lookupUpon = lookupX >= x_ && lineStart_ > 0;
            }
        } else if (rtl) {
            lookupSymbol = quint16(lineStart_);
            lookupAfterSymbol = false;
            lookupUpon = lookupX < x_ + width_ && lineStart_ > 0;
        } else {
            lookupSymbol = last;
            lookupAfterSymbol = !empty;
            lookupUpon = inside;
        }
    };
    if (lookupSymbolAsked && (lookupX < start || lookupX >= textEnd)) {
        answerBeside(lookupX < start);
        return false;
    }

    const int selFrom = selection_.from;
    const int selTo = selection_.to;
    const bool selecting = painter_ && selTo > selFrom;
    const QBrush& selectionBrush = currentTextStyle()->selectionColor;
    const int bandTop = linesTop_ + lineTopDelta_;
    auto fill = [&](qint32 from, qint32 to) {
        if (to > from)
            painter_->fillRect(QRectF(from / 64.0, bandTop, (to - from) / 64.0, fontHeight_),
                               selectionBrush);
    };
    // A selection that runs over a line border also covers the free space beside the text: at the
    // beginning for one coming from the previous line, at the end for one going on to the next.
    if (selecting) {
        const bool fromPrevious = lineStart_ > 0 && selFrom < lineStart_ && lineStart_ < selTo;
        const bool toNext =
            selFrom < lineEnd && selTo >= lineEnd && lineEnd < textLength && !nextIsSkip;
        if ((fromPrevious && !rtl) || (toNext && rtl))
            fill(x_, start);
        if ((toNext && !rtl) || (fromPrevious && rtl))
            fill(textEnd, x_ + width_);
    }
    // Left after the selection bands, so a selected empty line still shows as selected.
    if (empty && !elided)
        return true;

    prepareParagraphAnalysis();
    ++shapedLines;
    LineDrawer d(*this, lineText, elideCut);
    d.itemize();
    d.shape(rangeStart, lineLength);
    const int rangeEnd = rangeStart + lineLength;
    const int count = d.itemCount();
    int first = 0;
    // Items holding nothing but the extra context units before the line are passed over.
    while (first < count && d.itemEnd(first) <= rangeStart)
        ++first;
    int lastItem = first;
    while (lastItem + 1 < count && d.engine.layoutData->items.at(lastItem + 1).position < rangeEnd)
        ++lastItem;
    const int n = first < count ? lastItem - first + 1 : 0;

    QVarLengthArray<quint8, 256> levels(n);
    QVarLengthArray<int, 256> order(n);
    QVarLengthArray<qint32, 256> widths(n);
    for (int k = 0; k < n; ++k) {
        const int i = first + k;
        const QScriptItem& si = d.engine.layoutData->items.at(i);
        const int blockIndex = d.itemBlocks.at(i);
        const ITextBlock* b = d.block(blockIndex);
        // A Skip block is ordered as level 0 so that a right-to-left run does not pull it along:
        // levels 1, 1, 0 give the order 1, 0, 2, and the skip stays at the right.
        levels[k] = b->type() == TextBlockType::Skip ? 0 : quint8(si.analysis.bidiLevel);
        if (isObject(b)) {
            qint32 w = b->width;
            const int following = blockIndex + 1;
            // The space after an object counts while the line has something behind it. At the
            // line's end it was trimmed, and its width must not be drawn or hit.
            if (following != next) {
                w += b->rpadding;
            } else if (const ITextBlock* f = blockAt(following); f && f->from < trimmedEnd) {
                w += b->rpadding;
            }
            widths[k] = w;
        } else {
            int gFrom = 0;
            int gTo = 0;
            d.glyphRange(i, std::max(si.position, rangeStart), std::min(d.itemEnd(i), rangeEnd),
                         gFrom, gTo);
            widths[k] = d.glyphsWidth(i, gFrom, gTo);
        }
    }
    if (n > 0)
        QTextEngine::bidiReorder(n, levels.constData(), order.data());

    const int baseline = bandTop + text_->font->ascent;
    // Neither a block nor the dots, whose index is -1, so the first item sets pen and font.
    int currentBlock = -2;
    auto enterBlock = [&](int index) {
        if (index == currentBlock)
            return;
        currentBlock = index;
        const ITextBlock* b = d.block(index);
        if (painter_)
            painter_->setPen(d.blockPen(b));
        d.applyBlockProperties(b);
    };
    const bool inBand = lookupY >= bandTop && lookupY < bandTop + fontHeight_;
    const int emojiSize = text_->isEmojiOnly() ? 1 : 0;
    auto answerLink = [&](const ITextBlock* b) {
        if (inBand) {
            const int link = b->linkIndex();
            // Link indices start at 1, and 0 means no link; an index past the list is ignored.
            if (link > 0 && link <= text_->links.size())
                lookupLink = &text_->links.at(link - 1);
            if (lookupInTextAsked && b->type() != TextBlockType::Skip)
                lookupInText = true;
        }
    };

    qint32 x = start;
    // From here x moves right by each item's width in visual order, while offsets inside an item
    // are in reading order and get mirrored when the item is right-to-left.
    for (int v = 0; v < n; ++v) {
        const int k = order[v];
        const int i = first + k;
        const QScriptItem& si = d.engine.layoutData->items.at(i);
        const int blockIndex = d.itemBlocks.at(i);
        const ITextBlock* b = d.block(blockIndex);
        enterBlock(blockIndex);
        const qint32 w = widths[k];
        const bool itemRtl = si.analysis.bidiLevel & 1;
        const bool hit = lookupX >= x && lookupX < x + w;
        if (isObject(b)) {
            const int bFrom = b->from;
            const int bEnd = blockEnd(blockIndex);
            const bool spaced =
                b->type() == TextBlockType::Emoji && bEnd > bFrom && full.at(bEnd - 1) == u' ';
            if (lookupLinkAsked && hit) {
                answerLink(b);
                return false;
            }
            if (lookupSymbolAsked && hit) {
                lookupUpon = b->type() != TextBlockType::Skip;
                if (b->type() == TextBlockType::Skip) {
                    lookupSymbol =
                        quint16(rtl ? lineStart_ : (empty ? lineStart_ : trimmedEnd - 1));
                    lookupAfterSymbol = !rtl && !empty;
                    return false;
                }
                // In a right-to-left item the space part lies left of the emoji.
                const qint32 local = itemRtl ? x + w - lookupX : lookupX - x;
                // The block's units may include spaces behind the emoji; the symbol named for the
                // emoji's right half is its last unit before them.
                int lastChar = bEnd - 1;
                while (lastChar > bFrom && full.at(lastChar) == u' ')
                    --lastChar;
                // Example: an emoji 1280 wide with 256 of space. A hit at 1400 is 120 into the
                // space, less than half of it, so the answer lies before the space; one at 1410
                // lies after it.
                if (spaced && local >= b->width) {
                    int space = lastChar + 1;
                    lookupSymbol = quint16(std::min(space, bEnd - 1));
                    lookupAfterSymbol = local - b->width >= (w - b->width) / 2;
                } else if (local < b->width / 2) {
                    lookupSymbol = quint16(bFrom);
                    lookupAfterSymbol = false;
                } else {
                    lookupSymbol = quint16(lastChar);
                    lookupAfterSymbol = true;
                }
                return false;
            }
            if (painter_ && b->type() == TextBlockType::Emoji) {
                const qint32 emojiX = itemRtl ? x + w - b->width : x;
                if (selecting && bFrom < selTo) {
                    int spaceAt = bEnd;
                    // Ends on the first of the trailing spaces, which separates the part under the
                    // emoji from the part under the space.
                    while (spaced && spaceAt > bFrom && full.at(spaceAt - 1) == u' ')
                        --spaceAt;
                    // A selection ending before the space fills just the emoji's box, and one
                    // starting at the space fills just the space.
                    if (bFrom >= selFrom) {
                        if (spaced && selTo <= spaceAt)
                            fill(emojiX, emojiX + b->width);
                        else
                            fill(x, x + w);
                    } else if (spaced && spaceAt >= selFrom) {
                        if (itemRtl)
                            fill(x, emojiX);
                        else
                            fill(x + b->width, x + w);
                    }
                }
                const auto* emoji = static_cast<const EmojiBlock*>(b)->emoji;
                if (emoji) {
                    // Sprites are placed on whole pixels: x is rounded to the nearest one, so 100
                    // gives 2.
                    const int ex = (emojiX + 32) / 64;
                    const int ey = bandTop + (fontHeight_ - style.emojiSizes.normal.logical) / 2;
                    emoji::draw(painter_, emoji, ex, ey, emojiSize);
                }
            }
            x += w;
            continue;
        }

        const int a = std::max(si.position, rangeStart);
        const int e = std::min(d.itemEnd(i), rangeEnd);
        if (lookupLinkAsked && hit) {
            answerLink(b);
            return false;
        }
        if (lookupSymbolAsked && hit) {
            const qint32 local = itemRtl ? x + w - lookupX : lookupX - x;
            // A surrogate pair is one character: the answer names its first
            // unit, or its last one when the boundary lies after it.
            auto unitsAt = [&](int j) {
                return j + 1 < e && d.text.at(j).isHighSurrogate() &&
                               d.text.at(j + 1).isLowSurrogate()
                           ? 2
                           : 1;
            };
            int j = a;
            int units = 1;
            qint32 from = 0;
            qint32 to = w;
            // Stops at the first character whose end lies beyond the cursor. For one from 640 to
            // 1280 the middle is 960, so a hit at 900 answers before it and one at 1000 after it.
            for (; j < e; j += units) {
                units = unitsAt(j);
                from = d.offsetOf(i, a, e, j);
                to = d.offsetOf(i, a, e, j + units);
                if (local < to)
                    break;
            }
            // Rounding can leave the cursor past the last character; step back to it, with from
            // and to still holding its edges.
            if (j >= e)
                j -= units;
            lookupAfterSymbol = local >= from + (to - from) / 2;
            if (lookupAfterSymbol)
                j += units - 1;
            // The dots have no position in the full text, so a hit on them names the last unit of
            // the trimmed line.
            const int pos = (d.cut >= 0 && j >= d.cut) ? trimmedEnd - 1 : localFrom_ + j;
            lookupSymbol = quint16(std::max(pos, lineStart_));
            lookupUpon = true;
            return false;
        }
        if (painter_) {
            if (selecting) {
                const int sa = std::max(a, selFrom - localFrom_);
                const int se = std::min(e, selTo - localFrom_);
                // The dots do not belong to the selected text and are left out of the highlight.
                const int limit = d.cut >= 0 ? std::min(se, d.cut) : se;
                if (limit > sa) {
                    const qint32 o1 = d.offsetOf(i, a, e, sa);
                    const qint32 o2 = d.offsetOf(i, a, e, limit);
                    // Offsets grow from the right edge in a right-to-left item, so the two ends
                    // change places.
                    if (itemRtl)
                        fill(x + w - o2, x + w - o1);
                    else
                        fill(x + o1, x + o2);
                }
            }
            int gFrom = 0;
            int gTo = 0;
            d.glyphRange(i, a, e, gFrom, gTo);
            // Hands Qt just the glyphs of this line's part of the item. The characters, their
            // number and the cluster map must start at the same unit `a` as the glyphs.
            if (gTo > gFrom) {
                QTextItemInt item;
                item.f = &d.engine.fnt;
                item.fontEngine = d.engine.fontEngine(si);
                item.glyphs = d.engine.shapedGlyphs(&si).mid(gFrom, gTo - gFrom);
                item.chars = d.text.constData() + a;
                item.num_chars = e - a;
                item.logClusters = d.engine.logClusters(&si) + (a - si.position);
                // w is already in the 1/64 units of QFixed, so it is taken over without scaling.
                item.width = QFixed::fromFixed(w);
                item.ascent = si.ascent;
                item.descent = si.descent;
                if (itemRtl)
                    item.flags |= QTextItem::RightToLeft;
                if (d.engine.fnt.underline()) {
                    item.flags |= QTextItem::Underline;
                    item.underlineStyle = QTextCharFormat::SingleUnderline;
                }
                painter_->drawTextItem(QPointF(x / 64.0, baseline), item);
            }
        }
        x += w;
    }
    if (lookupSymbolAsked) {
        // Past the shaped items: the line's measured width rounds apart
        // from the glyph advances.
        answerBeside(lookupX < start);
        return false;
    }
    if (painter_)
        painter_->setPen(savedPen_);
    return true;
}

// Walks the items in reading order and takes their widths off the space left beside the dots.
// Where a glyph does not fit, the text is cut and the shorter text is shaped again, since a new
// ending can change its glyphs. On return lineText ends in the dots, lineLength counts them, and
// wLeft_ is what remains beside text and dots, as drawLine's alignment expects.
void LineDrawer::prepareElidedLine(TextPainter& p, QString& lineText, int lineOffset,
                                   int& lineLength, ElideCut& elided, int next, int repeat)
{
    const RichText& t = *p.text_;
    LineDrawer d(p, lineText, ElideCut());
    d.itemize();
    d.shape(lineOffset, lineLength);
    const qint32 dotsWidth =
        qint32(QFontMetricsF(t.font->font).horizontalAdvance(elideDots()) * 64);
    // Set anew on each pass, so what an earlier, longer text used up does not carry over.
    p.wLeft_ = p.width_ - dotsWidth;
    const int rangeEnd = lineOffset + lineLength;

    auto cutAt = [&](int cut, const ITextBlock* dots) {
        lineText = lineText.left(cut) + elideDots();
        lineLength = cut - lineOffset + 3;
        elided.cut = cut;
        elided.dots = dots;
    };
    // Keeps the block's flags but writes Text into the four type bits; otherwise dots standing in
    // for an emoji or a skip would be treated as an object and not drawn as letters.
    auto standIn = [&](const ITextBlock* b, int cut) {
        elided.stand.from = quint16(p.localFrom_ + cut);
        elided.stand.flags =
            (b ? (b->flags & ~(0xFu << 8)) : 0u) | (quint32(TextBlockType::Text) << 8);
        return &elided.stand;
    };

    for (int i = 0; i < d.itemCount(); ++i) {
        const QScriptItem& si = d.engine.layoutData->items.at(i);
        if (d.itemEnd(i) <= lineOffset || si.position >= rangeEnd)
            continue;
        const int blockIndex = d.itemBlocks.at(i);
        const ITextBlock* b = d.block(blockIndex);
        if (isObject(b)) {
            // Drawn with the space that follows it, before the dots.
            const qint32 width = b->width + b->rpadding;
            if (width > p.wLeft_) {
                // The object is dropped whole, and the dots begin where it would have begun.
                const int cut = std::max(lineOffset, b->from - p.localFrom_);
                cutAt(cut, standIn(b, cut));
                return;
            }
            p.wLeft_ -= width;
            continue;
        }
        const int a = std::max(si.position, lineOffset);
        const int e = std::min(d.itemEnd(i), rangeEnd);
        int gFrom = 0;
        int gTo = 0;
        d.glyphRange(i, a, e, gFrom, gTo);
        const QGlyphLayout glyphs = d.engine.shapedGlyphs(&si);
        for (int g = gFrom; g < gTo; ++g) {
            const qint32 advance = glyphs.effectiveAdvance(g).value();
            if (p.wLeft_ >= advance) {
                p.wLeft_ -= advance;
                continue;
            }
            const unsigned short* clusters = d.engine.logClusters(&si);
            int cut = a;
            // Glyphs belong to clusters, so the cut goes to the first unit whose cluster starts at
            // glyph g or later.
            while (cut < e && clusters[cut - si.position] < g)
                ++cut;
            // Example: width 6400 and dots 576 leave 5824, so nine glyphs of 640 fit and the tenth
            // does not. The next pass shapes the nine alone, finds that they fit with 64 left, and
            // puts the dots after them. At most four such passes follow the first; then the cut is
            // taken as it is.
            if (cut < rangeEnd && repeat < 4) {
                lineText = lineText.left(cut);
                lineLength = cut - lineOffset;
                prepareElidedLine(p, lineText, lineOffset, lineLength, elided, next, repeat + 1);
                return;
            }
            cutAt(cut, b);
            return;
        }
    }
    const int cut = rangeEnd;
    // All of the text fits beside the dots. On the first pass nothing was cut away, so the dots
    // stand for what follows and take the style of the first block starting at or after the line's
    // end.
    if (repeat == 0) {
        const int at = p.localFrom_ + cut;
        int index = next;
        for (int k = std::max(0, p.blockIndexOf(at, next) - 1); k < p.blocksCount_; ++k) {
            if (t.blocks.at(k)->from >= at) {
                index = k;
                break;
            }
        }
        cutAt(cut, standIn(p.blockAt(index), cut));
    } else {
        const int index = cut > 0 ? p.blockIndexOf(p.localFrom_ + cut - 1, next) : next;
        const ITextBlock* b = p.blockAt(index);
        cutAt(cut, b && !isObject(b) ? b : standIn(b, cut));
    }
}

}  // namespace crv::gui
