/*
 * Stacks dialogs over a dimmed window, one in current_ and the interrupted ones in suspended_.
 * showDialog wraps a dialog in a holder and fades it in. When it finishes, onDialogFinished starts
 * the holder's fade, and the hide event that follows reaches eventFilter, which disposes of the
 * holder and brings back the next one or calls dimOut. The dim runs on its own through dim_ and
 * dimState_, and onDimStep closes the layer after dimming out. With keepFocus_, focus changes and
 * window keys lead the focus back to the dialog.
 */
#include "gui/windows/overlaylayer.h"

#include "gui/theme/style.h"
#include "gui/widgets/dialog.h"
#include "gui/widgets/dialogholder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

namespace crv::gui {

namespace {

// These are times for a full run; a dim that starts partway takes its share of them.
constexpr qint64 kDimInMs = 200;
constexpr qint64 kDimOutMs = 150;
constexpr qint64 kHolderFadeInMs = 250;
constexpr qint64 kHolderFadeOutMs = 200;

}  // namespace

OverlayLayer::OverlayLayer(QWidget* parent, bool keepFocus)
    : RVWidget(parent),
      dim_(
          easeLinear, [this] { onDimStep(); }, 0.0f),
      keepFocus_(keepFocus)
{
    setFocusPolicy(Qt::NoFocus);
    // Shown by the first dialog or caption, not with its parent.
    hide();
    if (keepFocus) {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    }
}

OverlayLayer::~OverlayLayer()
{
    // The children go after this body; focus moves while they do.
    if (qApp)
        disconnect(qApp, nullptr, this, nullptr);
    if (keyWindow_)
        keyWindow_->removeEventFilter(this);
    current_ = nullptr;
    suspended_.clear();
}

void OverlayLayer::onFocusChanged(QWidget* now)
{
    // A null now means that no widget of the program has the focus any more. That counts as lost
    // too, so the code goes on and claims it for the dialog.
    if (!current_ || (now && isAncestorOf(now)) || isCurrentModeless())
        return;
    // A widget of this window asking for the focus while a dialog is open
    // gets it back when the dialogs are done; one that Tab reached from the
    // dialog did not ask.
    if (now && now->window() == window() && !tabbing_)
        returnFocus_ = now;
    // The last dialog is finished and only fading out, so the focus goes back to the window
    // instead of to it.
    if (current_->isFinished() && suspended_.isEmpty()) {
        restoreFocus();
        return;
    }
    current_->setFocus(Qt::OtherFocusReason);
}

// Called for each new dialog because the native window may not exist earlier or may have been
// replaced since. An unchanged handle needs nothing; otherwise the filter moves from the old one
// to the new one.
void OverlayLayer::watchWindowKeys()
{
    QWindow* handle = keepFocus_ ? window()->windowHandle() : nullptr;
    if (handle == keyWindow_)
        return;
    if (keyWindow_)
        keyWindow_->removeEventFilter(this);
    keyWindow_ = handle;
    if (handle)
        handle->installEventFilter(this);
}

void OverlayLayer::keepKeys()
{
    if (!current_ || isCurrentModeless() || (current_->isFinished() && suspended_.isEmpty()))
        return;
    QWidget* focused = window()->focusWidget();
    if (focused && isAncestorOf(focused))
        return;
    // If the window itself has the focus, the widget remembered earlier is kept.
    if (focused && focused != window())
        returnFocus_ = focused;
    current_->setFocus(Qt::OtherFocusReason);
}

// With a second dialog opened from a first, the focus lies inside the layer, and the widget
// remembered for the first one stays.
void OverlayLayer::rememberFocus()
{
    // The window's own focus: it holds while no window is active too.
    QWidget* focused = window()->focusWidget();
    if (focused && !isAncestorOf(focused) && focused->window() == window())
        returnFocus_ = focused;
}

void OverlayLayer::restoreFocus()
{
    QWidget* target = returnFocus_;
    // Cleared before setFocus(), which can lead back here through onFocusChanged. The nested call
    // stops at the check below, as the focus is then outside the layer.
    returnFocus_ = nullptr;
    QWidget* focused = window()->focusWidget();
    if (focused && !isAncestorOf(focused))
        return;
    // Before the holder hides: a focused widget that hides passes the focus
    // on as if by Tab.
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

// Also runs for a holder coming back from suspension. Only its event filter was removed then, so
// the unique connection keeps finished() from being delivered twice.
void OverlayLayer::attach(DialogHolder* holder)
{
    holder->installEventFilter(this);
    connect(holder, &DialogHolder::finished, this, &OverlayLayer::onDialogFinished,
            Qt::UniqueConnection);
}

// The filter goes before close(), whose events would otherwise come back to eventFilter. Deletion
// is deferred for a holder whose own event may still be on the call stack.
void OverlayLayer::dispose(DialogHolder* holder, bool deleteNow)
{
    clickOutside_.remove(holder);
    holder->removeEventFilter(this);
    holder->close();
    if (deleteNow)
        delete holder;
    else
        holder->deleteLater();
}

void OverlayLayer::showDialog(Dialog* dialog, bool closeOnClickOutside, bool replaceAll)
{
    if (!dialog)
        return;
    if (replaceAll) {
        closeAll();
    } else if (!dialog->name().isEmpty() && hasDialogNamed(dialog->name())) {
        raise();
        // The layer owns the dialog from the call on, so a duplicate is dropped here and the
        // caller must not go on using it. Dialogs without a name are not checked.
        dialog->deleteLater();
        return;
    }

    if (current_) {
        DialogHolder* old = current_;
        current_ = nullptr;
        // A finished dialog still fading out is dropped, not suspended, or it would come back
        // later.
        if (old->isFinished()) {
            dispose(old, false);
        } else {
            old->removeEventFilter(this);
            old->hide();
            // Newest first: after opening A, B and C the list holds B, A, so B returns when C is
            // done, and then A.
            suspended_.prepend(old);
        }
    }

    closeOnClickOutside_ = closeOnClickOutside;
    setPassThrough(false);

    // Has to come before the new holder takes the focus below, or the window's widget would no
    // longer be found.
    rememberFocus();
    watchWindowKeys();
    dialog->prepare();
    current_ = new DialogHolder(dialog, this);
    clickOutside_.insert(current_, closeOnClickOutside);
    attach(current_);
    current_->showAnimated(QPixmap(), kHolderFadeInMs);
    current_->setFocus(Qt::OtherFocusReason);

    // A dialog that arrives while the layer dims out would go with the layer
    // when it closes itself: dim back in from where the dim stands.
    if (isHidden() || dimState_ == DimmingOut)
        startDimIn();
    updateInputArea();
    raise();
    update();
}

// Members are cleared before the holders go, so code that runs during their disposal finds none of
// them here. The dim is not touched, which lets showCaption empty the layer and keep it up.
void OverlayLayer::closeAll()
{
    if (DialogHolder* holder = current_) {
        current_ = nullptr;
        dispose(holder, false);
    }
    const QList<DialogHolder*> suspended = suspended_;
    suspended_.clear();
    for (DialogHolder* holder : suspended)
        dispose(holder, true);
    updateInputArea();
}

void OverlayLayer::closeCurrent()
{
    if (DialogHolder* holder = current_) {
        current_ = nullptr;
        dispose(holder, false);
    }
    updateInputArea();
}

bool OverlayLayer::hasDialogNamed(const QString& name) const
{
    if (current_ && !current_->isFinished() && current_->dialog()->name() == name)
        return true;
    for (const DialogHolder* holder : suspended_) {
        if (!holder->isFinished() && holder->dialog()->name() == name)
            return true;
    }
    return false;
}

void OverlayLayer::showCaption(const QString& text)
{
    closeAll();
    caption_ = text;
    dimIn();
}

void OverlayLayer::startDimIn()
{
    if (dimState_ != DimmingIn) {
        const float from = dim_.value();
        // Starts from the present value, so a turn halfway does not jump: from 0.25 the run takes
        // 0.75 * 200 = 150 ms.
        dim_.start(from, 1.0f, qint64((1.0f - from) * float(kDimInMs)));
        dimState_ = DimmingIn;
    }
    setPassThrough(false);
    show();
}

void OverlayLayer::dimIn()
{
    if (isHidden())
        startDimIn();
    else if (dimState_ != DimmingOut)
        setPassThrough(false);
    raise();
    update();
}

void OverlayLayer::dimOut()
{
    setPassThrough(true);
    if (dimState_ == DimmingOut)
        return;
    const float from = dim_.value();
    // From 0.5 this takes 75 ms. At 0 the duration is 0 as well.
    dim_.start(from, 0.0f, qint64(float(kDimOutMs) * from));
    dimState_ = DimmingOut;
}

void OverlayLayer::onDimStep()
{
    if (dim_.isFinished()) {
        // Read before the state is reset, which would lose the direction of the run.
        const bool closing = dimState_ == DimmingOut;
        dimState_ = Steady;
        if (closing)
            close();
    }
    update();
}

// Relies on sender(), so it does nothing when called directly instead of through a holder's
// signal.
void OverlayLayer::onDialogFinished()
{
    auto* holder = qobject_cast<DialogHolder*>(sender());
    if (!holder)
        return;
    if (holder == current_) {
        // With dialogs still suspended, the layer keeps the pointer and the focus for the one that
        // comes next.
        if (suspended_.isEmpty()) {
            restoreFocus();
            setPassThrough(true);
        }
        holder->hideAnimated(kHolderFadeOutMs);
        return;
    }
    // A suspended dialog is hidden already, so it leaves without a fade and the current one is not
    // disturbed.
    if (suspended_.removeOne(holder)) {
        clickOutside_.remove(holder);
        holder->removeEventFilter(this);
        holder->hide();
        holder->deleteLater();
    }
}

// Watches the native window for keys and the current holder for its geometry and its end. It
// returns false throughout, so each event still reaches its target.
bool OverlayLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == keyWindow_) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            keepKeys();
        return false;
    }
    if (watched == current_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        updateInputArea();
    if (watched != current_ || (event->type() != QEvent::Hide && event->type() != QEvent::Close))
        return false;
    // A holder is also hidden together with its window; an unfinished dialog must survive that.
    if (!current_->isFinished())
        return false;

    DialogHolder* done = current_;
    current_ = nullptr;
    dispose(done, false);

    if (!suspended_.isEmpty()) {
        current_ = suspended_.takeFirst();
        closeOnClickOutside_ = clickOutside_.value(current_, true);
        // Suspension took the filter off; without it the end of this dialog would go unnoticed.
        attach(current_);
        current_->updateGeometry();
        current_->showAnimated(QPixmap(), kHolderFadeInMs);
        current_->setFocus(Qt::OtherFocusReason);
    } else {
        dimOut();
    }
    updateInputArea();
    update();
    return false;
}

bool OverlayLayer::isCurrentModeless() const
{
    return current_ && current_->dialog() && current_->dialog()->testFlags(Dialog::Modeless);
}

void OverlayLayer::updateInputArea()
{
    // The mask limits drawing as well as the pointer, and so has to follow each move and resize of
    // the card.
    if (isCurrentModeless())
        setMask(QRegion(current_->geometry()));
    else if (!mask().isEmpty())
        clearMask();
}

void OverlayLayer::setPassThrough(bool on)
{
    // A layer on its way out lets clicks through to the window below.
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

void OverlayLayer::closeEvent(QCloseEvent* event)
{
    dim_.finish();
    dimState_ = Steady;
    closeAll();
    event->accept();
    // Emitted last, when the layer holds no dialog any more.
    emit closed();
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !closeOnClickOutside_)
        return;
    if (current_) {
        // A press is ignored for a dialog that forbids cancelling and while its holder is still
        // animating.
        if (current_->dialog()->testFlags(Dialog::NoCancel) || !current_->isAnimationStopped())
            return;
        if (!current_->geometry().contains(event->position().toPoint()))
            current_->cancel();
        return;
    }
    // No dialog is up, only a caption or the bare dim, so the press dismisses the layer.
    dimOut();
}

void OverlayLayer::showEvent(QShowEvent*)
{
    if (current_)
        current_->setFocus(Qt::OtherFocusReason);
}

// The focus change is reported from within the base call, and onFocusChanged reads tabbing_ to
// tell Tab from a widget that asked for the focus. The former value is put back so that nested
// calls keep the flag.
bool OverlayLayer::focusNextPrevChild(bool next)
{
    const bool outer = tabbing_;
    tabbing_ = true;
    const bool moved = RVWidget::focusNextPrevChild(next);
    tabbing_ = outer;
    return moved;
}

void OverlayLayer::resizeEvent(QResizeEvent*)
{
    if (current_)
        current_->updateGeometry();
    updateInputArea();
}

void OverlayLayer::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRect(event->rect());
    // Applies to the caption as well, which therefore fades together with the dim.
    p.setOpacity(dim_.value());
    // A modeless dialog leaves the window below undimmed.
    if (!isCurrentModeless())
        p.fillRect(rect(), gui::style.overlay->color);
    if (caption_.isEmpty())
        return;

    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(gui::style.fontRegular14->font);
    const QRect text = gui::style.fontRegular14->metrics.boundingRect(caption_);
    // With px12 at 12 and px8 at 8, a caption of 100 by 16 gets a box of 124 by 32, placed at
    // (338, 284) in a layer of 800 by 600.
    const int w = text.width() + 2 * gui::style.px12;
    const int h = text.height() + 2 * gui::style.px8;
    const QRect box((width() - w) / 2, (height() - h) / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 72));
    p.drawRoundedRect(box, gui::style.px4, gui::style.px4);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, caption_);
}

}  // namespace crv::gui
