#include "gui/text/textpainter.h"

#include "gui/text/textbidi.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace crv::gui {
namespace {

const QSharedPointer<AbstractTextLink>& nullLink()
{
    static const QSharedPointer<AbstractTextLink> link;
    return link;
}

qint32 rightBearingOf(const ITextBlock* block)
{
    if (block->type() != TextBlockType::Text)
        return 0;
    const auto* text = static_cast<const TextBlock*>(block);
    return text->words.isEmpty() ? 0 : text->words.last().rbearing;
}

}  // namespace

TextPainter::TextPainter(const RichText* text, QPainter* painter) : painter_(painter), text_(text)
{
}

const ITextBlock* TextPainter::blockAt(int index) const
{
    return index < blocksCount_ ? text_->blocks.at(index) : nullptr;
}

int TextPainter::blockEnd(int index) const
{
    return index + 1 < blocksCount_ ? text_->blocks.at(index + 1)->from : int(text_->text.size());
}

int TextPainter::blockIndexOf(int position, int hint) const
{
    int i = std::clamp(hint, 0, std::max(blocksCount_ - 1, 0));
    while (i + 1 < blocksCount_ && text_->blocks.at(i + 1)->from <= position)
        ++i;
    while (i > 0 && text_->blocks.at(i)->from > position)
        --i;
    return i;
}

void TextPainter::startParagraph(int blockIndex)
{
    // Measured when a line of the paragraph is drawn: lines outside the
    // visible range cost no scan.
    paragraphStartBlock_ = blockIndex;
    paragraphMeasured_ = false;
    paragraphAnalysed_ = false;
}

void TextPainter::measureParagraph()
{
    if (paragraphMeasured_)
        return;
    paragraphMeasured_ = true;
    const int blockIndex = paragraphStartBlock_;
    paragraphStart_ =
        blockIndex < blocksCount_ ? text_->blocks.at(blockIndex)->from : int(text_->text.size());
    int end = int(text_->text.size());
    for (int i = blockIndex; i < blocksCount_; ++i) {
        if (text_->blocks.at(i)->type() == TextBlockType::Newline) {
            end = text_->blocks.at(i)->from;
            break;
        }
    }
    paragraphLength_ = end - paragraphStart_;
    paragraphLevels_.clear();
}

void TextPainter::prepareParagraphAnalysis()
{
    measureParagraph();
    if (paragraphAnalysed_ || paragraphLength_ <= 0)
        return;
    paragraphAnalysed_ = true;
    const int length = paragraphLength_;
    paragraphLevels_.resize(length);
    const QChar* chars = text_->text.constData() + paragraphStart_;

    bool plain = paragraphDirection_ == 0;
    int blockIndex = paragraphStartBlock_;
    for (int i = 0; plain && i < length; ++i) {
        blockIndex = blockIndexOf(paragraphStart_ + i, blockIndex);
        const TextBlockType type = text_->blocks.at(blockIndex)->type();
        if (type != TextBlockType::Emoji && type != TextBlockType::Skip &&
            chars[i].unicode() >= 0x590)
            plain = false;
    }
    if (plain) {
        std::fill(paragraphLevels_.begin(), paragraphLevels_.end(), quint8(0));
        return;
    }

    QVarLengthArray<quint8, 4096> classes(length);
    bidiClasses(chars, length, classes.data());
    blockIndex = paragraphStartBlock_;
    for (int i = 0; i < length; ++i) {
        blockIndex = blockIndexOf(paragraphStart_ + i, blockIndex);
        const TextBlockType type = text_->blocks.at(blockIndex)->type();
        if (type == TextBlockType::Emoji || type == TextBlockType::Skip)
            classes[i] = quint8(QChar::DirCS);
    }
    resolveBidiLevels(classes.data(), length, paragraphDirection_, paragraphLevels_.data());
}

void TextPainter::draw(int left, int top, int width, Qt::Alignment align, int yFrom, int yTo,
                       const TextSelection* selection, bool elide)
{
    if (text_->text.isEmpty() || text_->blocks.isEmpty() || text_->font.isNull())
        return;
    ensureTextStyle();
    if (painter_) {
        painter_->setFont(text_->font->font);
        savedPen_ = painter_->pen();
    }
    elide_ = elide;
    align_ = align;
    if (selection)
        selection_ = *selection;

    x_ = left * 64;
    linesTop_ = top;
    yFrom_ = top + yFrom;
    yTo_ = yTo < 0 ? -1 : top + yTo;
    if (painter_ && painter_->hasClipping()) {
        const QRect clip = painter_->clipBoundingRect().toAlignedRect();
        if (clip.width() > 0 || clip.height() > 0) {
            yFrom_ = std::max(yFrom_, clip.top());
            yTo_ = yTo_ < 0 ? clip.bottom() + 1 : std::min(yTo_, clip.bottom() + 1);
        }
    }
    yToElide_ = elide ? yTo_ : -1;
    width_ = wLeft_ = width * 64;

    blocksCount_ = int(text_->blocks.size());
    paragraphDirection_ = text_->direction == Qt::RightToLeft ? 1 : 0;
    if (text_->blocks.first()->type() != TextBlockType::Newline)
        startParagraph(0);
    lineStart_ = 0;
    lineStartBlock_ = 0;
    lineHeight_ = 0;
    fontHeight_ = text_->font->height;
    text_->updateEmojiWidths();

    const qint32 layoutWidth = width_;
    // The height of every block but a skip block.
    const int textHeight = int(std::max(currentTextStyle()->lineHeight, float(fontHeight_)));
    qint32 padding = 0;
    qint32 bearing = 0;
    bool broken = false;
    const int textLength = int(text_->text.size());

    // Ends the current line at `lineEnd`; the next one begins in block
    // `next` with the given free width and height.
    auto breakLine = [&](int lineEnd, int next, qint32 free, int height, qint32 nextFree,
                         int nextHeight) {
        wLeft_ = free;
        lineHeight_ = height;
        if (!drawLine(lineEnd, next))
            return false;
        linesTop_ += lineHeight_;
        lineStart_ = lineEnd;
        lineStartBlock_ = next;
        wLeft_ = nextFree;
        lineHeight_ = nextHeight;
        return true;
    };
    auto elidesHere = [&](int height) {
        return elide_ && yToElide_ >= 0 && linesTop_ + height >= yToElide_;
    };

    for (int i = 0; i < blocksCount_; ++i) {
        const ITextBlock* block = text_->blocks.at(i);
        const int h = block->type() == TextBlockType::Skip
                          ? static_cast<const SkipBlock*>(block)->height
                          : textHeight;
        if (block->type() == TextBlockType::Newline) {
            if (!lineHeight_)
                lineHeight_ = h;
            if (!drawLine(block->from + 1, i + 1))
                return;
            linesTop_ += lineHeight_;
            lineHeight_ = 0;
            wLeft_ = layoutWidth - block->width;
            padding = block->rpadding;
            bearing = 0;
            broken = true;
            lineStart_ = block->from + 1;
            lineStartBlock_ = i + 1;
            const int direction = static_cast<const NewlineBlock*>(block)->direction;
            paragraphDirection_ = direction == Qt::RightToLeft ? 1 : 0;
            startParagraph(i + 1);
            continue;
        }
        const qint32 k = rightBearingOf(block);
        const qint32 next = wLeft_ + k - bearing - padding - block->lpadding - block->width;
        if (next >= 0) {
            wLeft_ = next;
            padding = block->rpadding;
            bearing = k;
            lineHeight_ = std::max(lineHeight_, h);
            broken = false;
            continue;
        }
        if (block->type() == TextBlockType::Text) {
            const QList<TextWord>& words = static_cast<const TextBlock*>(block)->words;
            if (words.isEmpty()) {
                padding += block->lpadding;
                lineHeight_ = std::max(lineHeight_, h);
                broken = false;
                continue;
            }
            int candidate = 0;
            qint32 candidateFree = wLeft_;
            int candidateHeight = lineHeight_;
            qint32 free = wLeft_;
            for (int w = 0; w < words.size(); ++w) {
                const TextWord& word = words.at(w);
                const qint32 u = std::abs(word.width);
                const qint32 b = w == 0 ? block->lpadding : 0;
                const qint32 before = free;
                free = free + word.rbearing - padding - bearing - b - u;
                if (free < 0) {
                    if (elidesHere(std::max(lineHeight_, h))) {
                        const int end = w + 1 < words.size() ? words.at(w + 1).from : blockEnd(i);
                        wLeft_ = before;
                        lineHeight_ = std::max(lineHeight_, h);
                        drawLine(end, end < blockEnd(i) ? i : i + 1, true);
                        return;
                    }
                    const TextWord& start = words.at(candidate);
                    const qint32 startFree = layoutWidth + start.rbearing - std::abs(start.width);
                    if (!breakLine(start.from, i, candidateFree, candidateHeight, startFree, h))
                        return;
                    free = startFree;
                    padding = start.rpadding;
                    bearing = start.rbearing;
                    broken = true;
                    w = candidate;
                    candidate = w + 1;
                    candidateFree = free;
                    candidateHeight = lineHeight_;
                    continue;
                }
                wLeft_ = free;
                padding = word.rpadding;
                bearing = word.rbearing;
                lineHeight_ = std::max(lineHeight_, h);
                if (word.width >= 0) {
                    broken = false;
                    candidate = w + 1;
                    candidateFree = free;
                    candidateHeight = lineHeight_;
                } else if (broken) {
                    candidate = w + 1;
                    candidateFree = free;
                    candidateHeight = lineHeight_;
                }
            }
            wLeft_ = free;
            continue;
        }
        // An emoji or skip block that does not fit starts the next line.
        if (elidesHere(std::max(lineHeight_, h))) {
            lineHeight_ = std::max(lineHeight_, h);
            drawLine(blockEnd(i), i + 1, true);
            return;
        }
        if (!breakLine(block->from, i, wLeft_, lineHeight_, layoutWidth - block->width, h))
            return;
        padding = block->rpadding;
        bearing = 0;
        broken = true;
    }
    if (lineStart_ < textLength) {
        if (!drawLine(textLength, blocksCount_))
            return;
    }
    if (lookupSymbolAsked) {
        lookupSymbol = quint16(textLength);
        lookupAfterSymbol = false;
        lookupUpon = false;
    }
}

// ---- entry points

void RichText::draw(QPainter& painter, int left, int top, int width, Qt::Alignment align,
                    const TextSelection* selection) const
{
    TextPainter p(this, &painter);
    p.draw(left, top, width, align, 0, -1, selection);
}

void RichText::drawElided(QPainter& painter, int left, int top, int width, int lines,
                          Qt::Alignment align) const
{
    if (lines < 1 || font.isNull() || text.isEmpty())
        return;
    TextPainter p(this, &painter);
    p.draw(left, top, width, align, 0, lines * font->height, nullptr, true);
}

const QSharedPointer<AbstractTextLink>& RichText::linkAt(int x, int y, int width,
                                                         Qt::Alignment align) const
{
    if (font.isNull() || x < 0 || x >= width || y < 0)
        return nullLink();
    TextPainter p(this, nullptr);
    p.lookupLinkAsked = true;
    p.lookupX = x * 64;
    p.lookupY = y;
    p.draw(0, 0, width, align, y, y + 1);
    return p.lookupLink ? *p.lookupLink : nullLink();
}

void RichText::stateAt(QSharedPointer<AbstractTextLink>& link, bool& inText, int x, int y,
                       int width, Qt::Alignment align) const
{
    link.reset();
    inText = false;
    if (font.isNull() || x < 0 || x >= width || y < 0)
        return;
    TextPainter p(this, nullptr);
    p.lookupLinkAsked = true;
    p.lookupInTextAsked = true;
    p.lookupX = x * 64;
    p.lookupY = y;
    p.draw(0, 0, width, align, y, y + 1);
    if (p.lookupLink)
        link = *p.lookupLink;
    inText = p.lookupInText;
}

void RichText::symbolAt(quint16& symbol, bool& after, bool& upon, int x, int y, int width,
                        Qt::Alignment align) const
{
    symbol = 0;
    after = false;
    upon = false;
    if (font.isNull() || y < 0)
        return;
    TextPainter p(this, nullptr);
    p.lookupSymbolAsked = true;
    p.lookupX = x * 64;
    p.lookupY = y;
    p.draw(0, 0, width, align, y, y + 1);
    symbol = p.lookupSymbol;
    after = p.lookupAfterSymbol;
    upon = p.lookupUpon;
}

TextSelection RichText::adjustSelection(TextSelection selection, int kind) const
{
    const int length = int(text.size());
    if (selection.from >= length || selection.to < selection.from)
        return selection;
    int from = selection.from;
    int to = selection.to;
    if (to > length)
        to = length - 1;
    if (kind == 2 || kind == 3) {
        auto separates = [&](int i) {
            return kind == 2 ? isWordSeparator(text.at(i)) : text.at(i) == u'\n';
        };
        // A paragraph selection on a line feed starts at its line's start.
        if ((kind == 3 || !separates(from)) && from > 0) {
            while (from > 0 && !separates(from - 1))
                --from;
        }
        if (to < length) {
            if (separates(to)) {
                ++to;
            } else {
                while (to < length && !separates(to))
                    ++to;
            }
        }
    }
    return {quint16(from), quint16(to)};
}

bool isWordSeparator(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c == u'\n')
        return true;
    if (c >= 0x20 && c <= 0x2F)
        return true;
    if (c >= 0x3A && c <= 0x40)
        return true;
    if (c == 0x5B || c == 0x5D || c == 0x5E || c == 0x60)
        return true;
    return c >= 0x7B && c <= 0x7E;
}

}  // namespace crv::gui
