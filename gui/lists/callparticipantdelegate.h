#pragma once

#include <QAbstractItemDelegate>
#include <QList>
#include <QSize>

namespace crv::gui {

class RVPixmap;

// One participant of a running conference call: the avatar with the hover
// halo and the speaking ring, the video dot, the name with the creator mark
// and the strip of state icons; as a list row or as a tile. Paints from the
// conference participants model's roles only. GUI thread only.
class CallParticipantDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CallParticipantDelegate(QObject* parent);

    void setListLayout(bool list) { listLayout_ = list; }
    bool isListLayout() const { return listLayout_; }
    void setModerated(bool moderated) { moderated_ = moderated; }
    bool isModerated() const { return moderated_; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // Fills the icon list and gives the strip's size; -1 by -1 without icons.
    QSize buildStateIcons(const QModelIndex& index) const;
    void paintStateIcons(QPainter& p, const QRect& strip) const;

    int iconSpacing_;
    mutable QList<const RVPixmap*> icons_;
    bool listLayout_ = true;
    bool moderated_ = false;
};

}  // namespace crv::gui
