#pragma once

#include "gui/profiles/basesection.h"
#include "gui/theme/color.h"

#include <QList>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

namespace crv::gui {

class AbstractButton;
class Checkbox;
class RVPixmap;

// One entry of a buttons section; its callbacks decide visibility and the
// check state from the peer.
class BasePeerButtonsSectionItem {
public:
    using Action = std::function<void()>;
    using PeerTest = std::function<bool(const base::RVPeerData*)>;

    BasePeerButtonsSectionItem(AbstractButton* widget, Action action, PeerTest visible, int margin);
    virtual ~BasePeerButtonsSectionItem();

    virtual void update(const base::RVPeerData* peer);
    virtual bool isShown() const;
    virtual AbstractButton* widget() const { return widget_; }

    int verticalMargin() const { return verticalMargin_; }
    int indent() const { return indent_; }

private:
    int verticalMargin_;
    int indent_;
    AbstractButton* widget_;
    Action action_;
    PeerTest visible_;
};

class ButtonItem : public BasePeerButtonsSectionItem {
public:
    ButtonItem(AbstractButton* widget, Action action, PeerTest visible);
};

class CheckboxItem : public BasePeerButtonsSectionItem {
public:
    CheckboxItem(Checkbox* widget, Action action, PeerTest visible, PeerTest checked);

    void update(const base::RVPeerData* peer) override;

private:
    PeerTest checked_;
};

// A vertical list of buttons and check boxes about one peer.
class PeerButtonsSection : public PeerSection {
public:
    using Action = BasePeerButtonsSectionItem::Action;
    using PeerTest = BasePeerButtonsSectionItem::PeerTest;

    PeerButtonsSection(const QString& title, int titleLeft, int contentLeft, QWidget* parent);
    ~PeerButtonsSection() override;

    bool isEmpty() const override;
    QSize layoutSection(int width, int contentLeft, int top) override;

    AbstractButton* addButton(const QString& text, Action action, PeerTest visible,
                              const Color& color);
    Checkbox* addCheckbox(const QString& text, Action action, PeerTest visible, PeerTest checked);
    AbstractButton* addIconButton(Action action, PeerTest visible, const RVPixmap* icon,
                                  const QString& text, int padding, const Color& background,
                                  int flags, const Color& checkedBackground);

    const QList<QSharedPointer<BasePeerButtonsSectionItem>>& items() const { return items_; }
    // A section with check boxes reads them again when the peer's timed
    // mute runs out.
    const QTimer& muteTimer() const { return muteTimer_; }

protected:
    void onPeerChanged(base::RVPeerData* peer) override;

private:
    QList<QSharedPointer<BasePeerButtonsSectionItem>> items_;
    QTimer muteTimer_;
};

}  // namespace crv::gui
