#include "gui/profiles/peerbuttonssection.h"

#include "app/core/clock.h"
#include "base/model/notificationsettings.h"
#include "base/model/peerdata.h"

#include "gui/theme/rvpixmap.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/checkbox.h"
#include "gui/widgets/iconbutton.h"
#include "gui/widgets/textbutton.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace crv::gui {
namespace {

// Past the second a mute names.
constexpr qint64 kMuteEndMarginMs = 1500;

}  // namespace

BasePeerButtonsSectionItem::BasePeerButtonsSectionItem(AbstractButton* widget, Action action,
                                                       PeerTest visible, int margin)
    : verticalMargin_(margin),
      indent_(margin),
      widget_(widget),
      action_(std::move(action)),
      visible_(std::move(visible))
{
    if (action_)
        QObject::connect(widget_, &AbstractButton::clicked, widget_, [run = action_] { run(); });
}

BasePeerButtonsSectionItem::~BasePeerButtonsSectionItem() = default;

void BasePeerButtonsSectionItem::update(const base::RVPeerData* peer)
{
    const bool shown = visible_(peer);
    widget_->setActive(shown);
    widget_->setVisible(shown);
}

bool BasePeerButtonsSectionItem::isShown() const
{
    return widget_->isActive();
}

ButtonItem::ButtonItem(AbstractButton* widget, Action action, PeerTest visible)
    : BasePeerButtonsSectionItem(widget, std::move(action), std::move(visible), 0)
{
}

CheckboxItem::CheckboxItem(Checkbox* widget, Action action, PeerTest visible, PeerTest checked)
    : BasePeerButtonsSectionItem(widget, std::move(action), std::move(visible), gui::style.px5),
      checked_(std::move(checked))
{
    // The state comes only from the callback.
    if (checked_)
        widget->setCheckable(false);
}

void CheckboxItem::update(const base::RVPeerData* peer)
{
    BasePeerButtonsSectionItem::update(peer);
    if (!checked_)
        return;
    AbstractButton* box = widget();
    const bool blocked = box->blockSignals(true);
    box->setChecked(checked_(peer));
    box->blockSignals(blocked);
}

PeerButtonsSection::PeerButtonsSection(const QString& title, int titleLeft, int contentLeft,
                                       QWidget* parent)
    : PeerSection(title, titleLeft, contentLeft, parent)
{
    muteTimer_.setSingleShot(true);
    connect(&muteTimer_, &QTimer::timeout, this, [this] { onPeerChanged(peer()); });
}

PeerButtonsSection::~PeerButtonsSection() = default;

AbstractButton* PeerButtonsSection::addButton(const QString& text, Action action, PeerTest visible,
                                              const Color& color)
{
    auto* button = new TextButton(this, text, TextButton::NoFlags, color, Color(176, 176, 176, 255),
                                  gui::style.fontRegular14, QWIDGETSIZE_MAX);
    items_.append(
        QSharedPointer<ButtonItem>::create(button, std::move(action), std::move(visible)));
    return button;
}

Checkbox* PeerButtonsSection::addCheckbox(const QString& text, Action action, PeerTest visible,
                                          PeerTest checked)
{
    auto* box = new Checkbox(this, text, gui::style.fontRegular14, gui::style.px16);
    items_.append(QSharedPointer<CheckboxItem>::create(box, std::move(action), std::move(visible),
                                                       std::move(checked)));
    return box;
}

AbstractButton* PeerButtonsSection::addIconButton(Action action, PeerTest visible,
                                                  const RVPixmap* icon, const QString& text,
                                                  int padding, const Color& background, int flags,
                                                  const Color& checkedBackground)
{
    auto* button = new IconButton(this, icon ? *icon : RVPixmap(), padding, background, flags,
                                  checkedBackground);
    button->setText(text, Color(46, 125, 106, 255), gui::style.fontRegular14, gui::style.px8);
    button->adjustSize();
    items_.append(
        QSharedPointer<ButtonItem>::create(button, std::move(action), std::move(visible)));
    return button;
}

bool PeerButtonsSection::isEmpty() const
{
    for (const auto& item : items_) {
        if (item->isShown())
            return false;
    }
    return true;
}

QSize PeerButtonsSection::layoutSection(int width, int contentLeft, int top)
{
    int y = top;
    for (const auto& item : items_) {
        AbstractButton* button = item->widget();
        button->setMaxWidth(width - contentLeft - item->indent());
        button->adjustSize();
        button->move(contentLeft + item->indent(), y + item->verticalMargin());
        if (item->isShown())
            y += 2 * item->verticalMargin() + button->height();
    }
    return QSize(width, qMax(y, 0));
}

void PeerButtonsSection::onPeerChanged(base::RVPeerData* peer)
{
    bool checks = false;
    for (const auto& item : items_) {
        item->update(peer);
        checks = checks || dynamic_cast<const CheckboxItem*>(item.data());
    }
    updateLayout(width());
    // Muted up to and including that second; for good never ends.
    muteTimer_.stop();
    const qint32 until = peer ? peer->notifySettings().muteUntil() : 0;
    const qint32 now = appClock()->serverTime();
    if (checks && until != base::NotificationsState::kEnabled &&
        until != base::NotificationsState::kDisabled && until >= now)
        muteTimer_.start(int(std::clamp<qint64>((qint64(until) - now) * 1000 + kMuteEndMarginMs, 0,
                                                std::numeric_limits<int>::max())));
}

}  // namespace crv::gui
