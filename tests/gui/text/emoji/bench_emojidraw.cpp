// Same-run cost of drawing 1,000 emoji from the sprite sheets into a QImage
// with crv::emoji::draw, against drawPixmap of the same cells cut beforehand
// (target: at most 1.5x), at the text and the large size.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "gui/text/emoji/emoji.h"
#include "gui/text/emoji/sprites.h"
#include "tests/tl/core/benchutil.h"

namespace {

constexpr int kEmoji = 1000;
constexpr int kRepetitions = 9;
constexpr double kTarget = 1.5;
constexpr int kColumns = 40;

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    crv::emoji::loadSprites(22, 72, 27, 17);
    int missed = 0;
    for (const int sizeIndex : {0, 1}) {
        const int size = crv::emoji::spriteSize(sizeIndex);
        QList<const crv::emoji::One*> emoji;
        QList<QPixmap> cut;
        for (int i = 0; i < kEmoji; ++i) {
            const crv::emoji::One* one = crv::emoji::byIndex((i * 7) % 3129);
            emoji.append(one);
            cut.append(crv::emoji::pixmap(one, sizeIndex).pixmap());
            if (cut.last().isNull()) {
                std::printf("no sprite for emoji %d\n", one->index);
                return 2;
            }
        }
        QImage target(kColumns * size, (kEmoji / kColumns) * size,
                      QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::white);
        const bench::Samples ns = bench::inTurn(
            kRepetitions,
            [&] {
                QPainter p(&target);
                for (int i = 0; i < kEmoji; ++i)
                    crv::emoji::draw(&p, emoji.at(i), (i % kColumns) * size, (i / kColumns) * size,
                                     sizeIndex);
            },
            [&] {
                QPainter p(&target);
                for (int i = 0; i < kEmoji; ++i)
                    p.drawPixmap((i % kColumns) * size, (i / kColumns) * size, cut.at(i));
            });
        const bench::Result result{double(bench::median(ns.first)),
                                   double(bench::median(ns.second))};
        const QByteArray what =
            QByteArray("draw against drawPixmap, size ") + QByteArray::number(size);
        missed += bench::report(what.constData(), result, kTarget);
    }
    return missed ? 1 : 0;
}
