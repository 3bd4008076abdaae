#pragma once

#include "app/core/rvtypes.h"
#include "gui/theme/font.h"
#include "gui/widgets/tilelayoutwidget.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace crv::gui {

class TagsBox;

// One chip: a rounded green rectangle with the tag in white.
class TagItem : public TileLayoutItem {
public:
    TagItem(TagsBox* box, const QString& text);
    ~TagItem() override;

    void draw(QPainter& painter) override;
    const QString& text() const { return text_; }

    // The chip's natural width for a text in a font.
    static int naturalWidthFor(const QString& text, const Font& font);

private:
    TagsBox* box_;
    QString text_;
};

// Short texts shown as chips that flow in rows, each with a close icon: a
// click on a chip reports its tag, a click on its close icon removes it.
class TagsBox : public TileLayoutWidget {
    Q_OBJECT

public:
    TagsBox(QWidget* parent, const Font& font);
    ~TagsBox() override;

    // Replaces every chip; duplicates and empty strings are added as they
    // come.
    void setTags(const QStringList& tags);
    // Trimmed; nothing for an empty string or a text already shown (the
    // comparison is case-sensitive).
    void addTag(const QString& tag);
    void removeTag(quint64 id);
    bool hasTag(const QString& tag) const;
    // In the order of adding.
    QStringList tags() const { return tagTexts_.values(); }
    QString tagText(quint64 id) const { return tagTexts_.value(id); }
    const Font& font() const { return font_; }

signals:
    void tagSelected(tuint64 id, QString tag);
    void tagDeleted(tuint64 id, QString tag);

private:
    // Adds a chip under the next id; true when the layout took it.
    bool addChip(const QString& text);
    // Removes and frees the chip of the id; true when there was one.
    bool dropChip(quint64 id);
    void onItemSelected(tuint64 id);
    void onItemClosed(tuint64 id);

    Font font_;
    QMap<quint64, QString> tagTexts_;
    quint64 nextId_ = 0;
};

}  // namespace crv::gui
