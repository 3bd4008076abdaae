#include "gui/text/textengine.h"

#include "gui/text/richtext.h"

#include <private/qfontengine_p.h>
#include <private/qtextengine_p.h>
#include <QFont>

#include <algorithm>
#include <vector>

namespace crv::gui {
namespace {

struct Cluster {
    int pos = 0;  // first unit in the block's text
    qint32 width = 0;
    qint16 rbearing = 0;  // of its last glyph, negative or 0
};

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
            const int glyphFrom = logClusters[pos - start];
            int next = pos + 1;
            while (next < end && logClusters[next - start] == glyphFrom)
                ++next;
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
    if (!attributes)
        return;
    const int count = int(clusters.size());

    int wordStart = 0;
    qint32 wordWidth = 0;
    qint16 lastBearing = 0;
    bool cutting = false;
    int boundary = -1;
    qint32 boundaryWidth = 0;
    qint16 boundaryBearing = 0;
    auto append = [&](int start, qint32 width, qint16 rbearing) {
        TextWord word;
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
        const bool lineBreak =
            pos < length && attributes[pos].lineBreak && !(link && text.at(pos - 1) == u'/');
        if (pos >= length || attributes[pos].whiteSpace || lineBreak) {
            append(wordStart, wordWidth, lastBearing);
            block.width += wordWidth;
            resetWord(pos);
            continue;
        }
        if (!attributes[pos].graphemeBoundary)
            continue;
        if (!cutting && wordWidth > minResizeWidth) {
            cutting = true;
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
        block.width -= block.rpadding;
        block.words.squeeze();
    }
}

}  // namespace crv::gui
