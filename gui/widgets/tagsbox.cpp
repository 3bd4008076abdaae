/*
 * Shows tags as chips placed by the inherited tile layout, and keeps each chip's text in a map
 * under the same id. addChip() and dropChip() keep layout and map in step, so the public methods
 * add and remove through them. Ids come from a rising counter, which makes the map's key order the
 * order of adding. The layout's signals carry an id, which the two handlers turn back into the
 * text for tagSelected() and tagDeleted().
 */
#include "gui/widgets/tagsbox.h"

#include "gui/theme/style.h"

#include <QFontMetrics>
#include <QPainter>

namespace crv::gui {

TagItem::TagItem(TagsBox* box, const QString& text)
    : TileLayoutItem(box, naturalWidthFor(text, box->font()), style.tags.height, false),
      box_(box),
      text_(text)
{
}

TagItem::~TagItem() = default;

int TagItem::naturalWidthFor(const QString& text, const Font& font)
{
    const int advance = font.isNull() ? 0 : QFontMetrics(font->font).horizontalAdvance(text);
    // Room for the close icon is included: a text of 40, margins of 6, px2 at 2, an icon of 8 and
    // its margin of 4 give 40 + 12 + 2 + 8 + 4 = 66.
    return advance + 2 * style.tags.textMargin + style.px2 + TileLayout::closeIconSize().width() +
           TileLayout::closeIconMargin();
}

void TagItem::draw(QPainter& painter)
{
    // The painter is the caller's, so its pen, brush, font and hints are put back at the end.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(style.accent.lighter(isHovered() ? 130 : 140)->color);
    const QRect chip = rect();
    painter.drawRoundedRect(chip, style.tags.radius, style.tags.radius);
    const Font& font = box_->font();
    if (!font.isNull()) {
        painter.setPen(Qt::white);
        painter.setFont(font->font);
        const QRect text(
            QPoint(chip.left() + style.tags.textMargin, chip.top()),
            QPoint(chip.left() + chip.width() - style.tags.textMargin - 1, chip.bottom()));
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, text_);
    }
    painter.restore();
}

TagsBox::TagsBox(QWidget* parent, const Font& font)
    : TileLayoutWidget(parent, gui::style.tags.height), font_(font)
{
    setMaxRowHeight(gui::style.tags.height);
    setSpacing(gui::style.tags.spacing);
    setFrameWidth(0);
    setColumns(0);
    setCloseMode(2);
    connect(this, &TileLayoutWidget::itemSelected, this, &TagsBox::onItemSelected);
    connect(this, &TileLayoutWidget::itemClosed, this, &TagsBox::onItemClosed);
}

TagsBox::~TagsBox()
{
    clear();
}

bool TagsBox::addChip(const QString& text)
{
    // The id is used up even if the layout refuses the chip; gaps do no harm, as only the order
    // counts.
    const quint64 id = nextId_++;
    auto* chip = new TagItem(this, text);
    if (!addItem(id, chip)) {
        // A refused chip has no other owner and must be freed here.
        delete chip;
        return false;
    }
    tagTexts_.insert(id, text);
    return true;
}

bool TagsBox::dropChip(quint64 id)
{
    // Fetched first, because after the removal the id no longer leads to the chip that has to be
    // deleted.
    TileLayoutItem* chip = item(id);
    if (!removeItem(id))
        return false;
    delete chip;
    tagTexts_.remove(id);
    return true;
}

void TagsBox::setTags(const QStringList& tags)
{
    // A copy of the keys, since dropChip() takes entries out of the map during the loop.
    const QList<quint64> ids = tagTexts_.keys();
    for (quint64 id : ids)
        dropChip(id);
    tagTexts_.clear();
    for (const QString& tag : tags)
        addChip(tag.trimmed());
    update();
}

void TagsBox::addTag(const QString& tag)
{
    if (tag.isEmpty())
        return;
    const QString text = tag.trimmed();
    if (hasTag(text))
        return;
    if (addChip(text))
        update();
}

void TagsBox::removeTag(quint64 id)
{
    if (dropChip(id))
        update();
}

bool TagsBox::hasTag(const QString& tag) const
{
    const QString text = tag.trimmed();
    for (const QString& shown : tagTexts_) {
        if (shown == text)
            return true;
    }
    return false;
}

void TagsBox::onItemSelected(tuint64 id)
{
    emit tagSelected(id, tagTexts_.value(id));
}

void TagsBox::onItemClosed(tuint64 id)
{
    // Read before dropChip() erases the entry; afterwards the signal would carry an empty string.
    const QString text = tagTexts_.value(id);
    if (dropChip(id))
        update();
    // Sent after the removal, so a slot that calls tags() no longer finds the text.
    emit tagDeleted(id, text);
}

}  // namespace crv::gui
