// The tags box on a real X server: adding with trimming and the duplicate
// rules, removing by the close icon, replacing, and the chips' size.

#include "tests/gui/support/guitest.h"

#include "gui/theme/rvpixmap.h"
#include "gui/theme/style.h"
#include "gui/widgets/tagsbox.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

using crv::gui::RVPixmap;
using crv::gui::TagItem;
using crv::gui::TagsBox;
using crv::gui::TileLayout;
using crv::gui::TileLayoutItem;

namespace {

// Read access to the global style. The test icons are written through crv::gui::style itself,
// since this reference is const.
const crv::gui::Style& st()
{
    return crv::gui::style;
}

// The caller owns the returned icon; cleanupTestCase() deletes the two that initTestCase() puts
// into the style.
RVPixmap* iconOf(const QColor& color, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return new RVPixmap(pixmap, false, 1.0f);
}

// Sends a move with no button held, at a point in the widget's own coordinates. sendEvent()
// delivers it before returning, so the hover state can be checked right after the call.
void moveTo(QWidget* widget, const QPoint& at)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Finds the icon from the chip's right edge: inwards by the margin, then by half the icon's width.
// Vertically it starts at the chip's top plus the chip's own icon offset. The result is in the
// coordinates of the box, as mouse events need it.
QPoint closeIconCenter(const TileLayoutItem* chip)
{
    const QSize icon = TileLayout::closeIconSize();
    return QPoint(chip->rect().right() - TileLayout::closeIconMargin() - icon.width() / 2,
                  chip->rect().top() + chip->closeIconTop() + icon.height() / 2);
}

}  // namespace

class TestTagsBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Test icons in the close icon slots until the icon table fills them.
        saved_ = {st().pixmaps[TileLayout::kCloseBlueSlot],
                  st().pixmaps[TileLayout::kCloseWhiteSlot]};
        // The member keeps a second pointer to the icon, because the slot gets its old value back
        // before the icon is deleted.
        crv::gui::style.pixmaps[TileLayout::kCloseBlueSlot] = blue_ = iconOf(Qt::blue, 12);
        crv::gui::style.pixmaps[TileLayout::kCloseWhiteSlot] = white_ = iconOf(Qt::white, 12);
    }

    void cleanupTestCase()
    {
        // The slots are restored before the deletes below, so the style does not point at a freed
        // icon at any moment.
        crv::gui::style.pixmaps[TileLayout::kCloseBlueSlot] = saved_[0];
        crv::gui::style.pixmaps[TileLayout::kCloseWhiteSlot] = saved_[1];
        delete blue_;
        delete white_;
    }

    void init()
    {
        // A new box for each test also restarts the tag ids at 0, on which the tests that look
        // chips up by id depend.
        box_ = std::make_unique<TagsBox>(nullptr, st().fontRegular13);
        box_->setWidth(300, false);
        box_->move(40, 40);
    }

    void cleanup() { box_.reset(); }

    void addingTrimsAndKeepsCase()
    {
        box_->addTag(QStringLiteral("  travel  "));
        QCOMPARE(box_->tags(), QStringList{QStringLiteral("travel")});
        // The text asked for is trimmed as well, so a leading blank does not hide the match.
        QVERIFY(box_->hasTag(QStringLiteral(" travel")));
        box_->addTag(QStringLiteral("travel"));
        // Trimming comes before the comparison: "travel " equals the stored tag and is dropped,
        // while "Travel" below differs in case and is kept.
        box_->addTag(QStringLiteral("travel "));
        QCOMPARE(box_->count(), 1);
        box_->addTag(QStringLiteral("Travel"));
        QCOMPARE(box_->tags(), (QStringList{QStringLiteral("travel"), QStringLiteral("Travel")}));
        QVERIFY(!box_->hasTag(QStringLiteral("TRAVEL")));
        box_->addTag(QString());
        QCOMPARE(box_->count(), 2);
        // Blanks pass the emptiness test and become an empty chip.
        box_->addTag(QStringLiteral("   "));
        QCOMPARE(box_->tags(),
                 (QStringList{QStringLiteral("travel"), QStringLiteral("Travel"), QString()}));
        // tagText() takes an id. "Travel" has id 1, so the two refused duplicates before it used
        // up none. An unknown id such as 9 gives an empty string.
        QCOMPARE(box_->tagText(1), QStringLiteral("Travel"));
        QCOMPARE(box_->tagText(9), QString());
    }

    void closeIconRemovesAChip()
    {
        box_->addTag(QStringLiteral("coffee"));
        box_->addTag(QStringLiteral("books"));
        QVERIFY(guitest::showAndExpose(box_.get()));
        guitest::saveScreenshot(box_.get(), QStringLiteral("tags"));
        QSignalSpy deleted(box_.get(), &TagsBox::tagDeleted);
        QSignalSpy selected(box_.get(), &TagsBox::tagSelected);

        TileLayoutItem* chip = box_->item(1);
        QVERIFY(chip);
        // The pointer first enters the chip's body and then goes on to the icon, so the chip is
        // already hovered when the icon is reached.
        moveTo(box_.get(), chip->rect().center() - QPoint(10, 0));
        moveTo(box_.get(), closeIconCenter(chip));
        QVERIFY(chip->isCloseHovered());
        // Lets the pending repaint run, so that the picture shows the hovered icon.
        QCoreApplication::processEvents();
        guitest::saveScreenshot(box_.get(), QStringLiteral("tags-close-hovered"));
        QTest::mouseClick(box_.get(), Qt::LeftButton, {}, closeIconCenter(chip));
        QCOMPARE(deleted.size(), 1);
        // The signal carries the id and the text of the removed chip. The click is used up by the
        // icon and does not select the chip as well.
        QCOMPARE(deleted.first().at(0).toULongLong(), 1ull);
        QCOMPARE(deleted.first().at(1).toString(), QStringLiteral("books"));
        QCOMPARE(selected.size(), 0);
        QCOMPARE(box_->tags(), QStringList{QStringLiteral("coffee")});
        // The chip pointer taken above must not be used from here on: the chip has left the box.
        // The hover pointer has to be cleared with it, or it would refer to a removed chip.
        QCOMPARE(box_->item(1), nullptr);
        QCOMPARE(box_->hoveredItem(), nullptr);

        // A click on the chip's body selects it.
        TileLayoutItem* first = box_->item(0);
        moveTo(box_.get(), first->rect().topLeft() + QPoint(6, 6));
        // Six pixels in from the top left corner is on the chip but away from the icon, which sits
        // at the right edge.
        QTest::mouseClick(box_.get(), Qt::LeftButton, {}, first->rect().topLeft() + QPoint(6, 6));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(1).toString(), QStringLiteral("coffee"));
        QCOMPARE(deleted.size(), 1);

        box_->removeTag(0);
        QVERIFY(box_->tags().isEmpty());
        // Removal by call is silent: the count is still the one from the click on the icon.
        QCOMPARE(deleted.size(), 1);
    }

    void setTagsReplacesWithNewIds()
    {
        for (const char* tag : {"a", "b", "c"})
            box_->addTag(QString::fromLatin1(tag));
        // The three tags took ids 0 to 2. Replacing them does not start the count again, so the
        // new ones get 3 and 4 and the old ids find nothing. The texts are trimmed here too.
        box_->setTags({QStringLiteral(" x "), QStringLiteral("y")});
        QCOMPARE(box_->tags(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
        QCOMPARE(box_->count(), 2);
        QCOMPARE(box_->tagText(3), QStringLiteral("x"));
        QCOMPARE(box_->tagText(4), QStringLiteral("y"));
        QVERIFY(box_->item(3) && box_->item(4));
        QCOMPARE(box_->item(0), nullptr);
        // Duplicates in the list are added as they come.
        box_->setTags({QStringLiteral("z"), QStringLiteral("z")});
        QCOMPARE(box_->tags(), (QStringList{QStringLiteral("z"), QStringLiteral("z")}));
    }

    void chipsAreOneRowHigh_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("13 px") << 13;
        QTest::newRow("20 px") << 20;
    }

    void chipsAreOneRowHigh()
    {
        QFETCH(int, fontSize);
        TagsBox box(nullptr, crv::gui::Font(fontSize, 0, 0));
        box.setWidth(400, false);
        box.addTag(QStringLiteral("tea"));
        box.addTag(QStringLiteral("a much longer tag"));
        const TileLayoutItem* shortChip = box.item(0);
        const TileLayoutItem* longChip = box.item(1);
        QCOMPARE(st().tags.height, 26);
        // The row height comes from the style and not from the font, so both font sizes give the
        // same 26 pixels.
        QCOMPARE(shortChip->height(), 26);
        QCOMPARE(longChip->height(), 26);
        QVERIFY(longChip->width() > shortChip->width());
        QCOMPARE(shortChip->naturalWidth(),
                 TagItem::naturalWidthFor(QStringLiteral("tea"), box.font()));
        QCOMPARE(longChip->x(), shortChip->x() + shortChip->width() + st().tags.spacing);
        QVERIFY(guitest::showAndExpose(&box));
        // The chip is the lightened accent, the text white.
        const QColor fill = guitest::pixelAt(&box, QPoint(shortChip->x() + 3, 13));
        // The sampled point is 3 pixels inside the chip's left edge and at half of the row height
        // of 26.
        QCOMPARE(fill, st().accent.lighter(140)->color);
        guitest::saveScreenshot(&box, QStringLiteral("tags-font%1").arg(fontSize));
    }

    // A full row hands its next chip to a new row instead of cutting it
    // off at the right edge: every chip lies inside the box, and a chip
    // that starts a row would not have fitted after the row before.
    void chipsWrapInsideTheWidth()
    {
        QStringList tags;
        for (int i = 1; i <= 10; ++i)
            tags.append(QStringLiteral("t%1").arg(i));
        tags.append(QStringLiteral("a longer tag"));
        TagsBox box(nullptr, st().fontSemibold14);
        const int spacing = st().tags.spacing;
        // Small steps in width move the break to different chips, which includes widths where a
        // chip only just fits or only just fails to.
        for (int width = 150; width <= 420; width += 3) {
            box.setWidth(width, false);
            box.setTags(tags);
            const TileLayoutItem* previous = nullptr;
            for (int i = 0; i < box.count(); ++i) {
                // Taken by position, not by id: each setTags() call in this loop hands out new
                // ids, while positions start at 0 every time.
                const TileLayoutItem* chip = box.itemAt(i);
                const QString where = QStringLiteral("width %1, chip %2").arg(width).arg(i);
                QVERIFY2(chip->x() + chip->width() <= width, qPrintable(where));
                QCOMPARE(chip->width(), chip->naturalWidth());
                if (previous && chip->y() == previous->y()) {
                    QCOMPARE(chip->x(), previous->x() + previous->width() + spacing);
                } else if (previous) {
                    QCOMPARE(chip->x(), 0);
                    QCOMPARE(chip->y(), previous->y() + st().tags.height + spacing);
                    // The chip would have ended beyond the box had it stayed on the row before.
                    // The comparison is strict because a chip that ends exactly at the width still
                    // fits, as the first check in the loop allows.
                    QVERIFY2(previous->x() + previous->width() + spacing + chip->width() > width,
                             qPrintable(where));
                }
                previous = chip;
            }
        }
    }

private:
    std::unique_ptr<TagsBox> box_;
    // The style's own icons, the blue slot's first and the white slot's second. They are only kept
    // here for putting back, not owned.
    QList<RVPixmap*> saved_;
    RVPixmap* blue_ = nullptr;
    RVPixmap* white_ = nullptr;
};

BRIVOLA_GUI_TEST_MAIN(TestTagsBox)
#include "tst_tagsbox.moc"
