#pragma once

#include "gui/text/richtext.h"

#include <QPen>
#include <QSharedPointer>
#include <QVarLengthArray>

class QPainter;

namespace crv::gui {

// Draws a rich text line by line, or answers a hit test on it, without
// laying it out anew. Lives on the stack of one call of a RichText entry
// point. Horizontal values are 1/64 px, vertical ones whole pixels.
class TextPainter {
public:
    TextPainter(const RichText* text, QPainter* painter);
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // The walk: breaks the text into lines and draws or tests each line that
    // meets [yFrom, yTo) (yTo -1: no lower limit).
    void draw(int left, int top, int width, Qt::Alignment align, int yFrom, int yTo,
              const TextSelection* selection = nullptr, bool elide = false);

    // Hit test requests, set before draw.
    bool lookupLinkAsked = false;
    bool lookupInTextAsked = false;
    bool lookupSymbolAsked = false;
    int lookupX = 0;  // 1/64 px
    int lookupY = 0;

    // Hit test answers.
    const QSharedPointer<AbstractTextLink>* lookupLink = nullptr;
    bool lookupInText = false;
    quint16 lookupSymbol = 0;
    bool lookupAfterSymbol = false;
    bool lookupUpon = false;

    // How many lines were shaped; lines outside the visible range are only
    // walked.
    int shapedLines = 0;

private:
    friend struct LineDrawer;

    void startParagraph(int blockIndex);
    // Finds the current paragraph's start and length.
    void measureParagraph();
    // Draws or tests the line from lineStart to `lineEnd`; `next` is the
    // index of the block the next line begins in (blocksCount: none). False
    // ends the walk. `overflow`: the line was not broken because it is the
    // last one of an elided drawing.
    bool drawLine(int lineEnd, int next, bool overflow = false);
    // Fills the bidi levels of the current paragraph once.
    void prepareParagraphAnalysis();
    const ITextBlock* blockAt(int index) const;
    int blockEnd(int index) const;
    // The index of the block holding `position`, searching from `hint`.
    int blockIndexOf(int position, int hint) const;

    QPainter* painter_ = nullptr;
    const RichText* text_ = nullptr;
    bool elide_ = false;
    Qt::Alignment align_ = Qt::AlignLeft;
    QPen savedPen_;
    int yFrom_ = 0;
    int yTo_ = -1;
    int yToElide_ = -1;
    TextSelection selection_;

    int paragraphStartBlock_ = 0;
    int paragraphStart_ = 0;
    int paragraphLength_ = 0;
    int paragraphDirection_ = 0;  // 0 left to right, 1 right to left
    bool paragraphMeasured_ = false;
    bool paragraphAnalysed_ = false;
    QVarLengthArray<quint8, 4096> paragraphLevels_;

    qint32 x_ = 0;
    qint32 width_ = 0;
    qint32 wLeft_ = 0;
    int linesTop_ = 0;
    int lineTopDelta_ = 0;
    int lineHeight_ = 0;
    int fontHeight_ = 0;
    int blocksCount_ = 0;
    int lineStart_ = 0;
    int localFrom_ = 0;
    int lineStartBlock_ = 0;
};

}  // namespace crv::gui
