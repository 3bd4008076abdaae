/*
 * Stores a dialog's texts, flags and scrollable content, and passes changes on to the holder that
 * frames it. Setters save the value first and then call updateHolder, because the holder reads the
 * values back from the dialog. The virtual methods are defaults that agree to everything and take
 * the size from the metrics, for subclasses to override. holder_ is null until a DialogHolder is
 * built around the dialog, so the methods that use it check it first. ContextDialog adds the
 * binding to a context.
 */
#include "gui/widgets/dialog.h"

#include "base/context/context.h"
#include "gui/widgets/dialogholder.h"
#include "gui/widgets/scrollarea.h"

#include <QPainter>
#include <QScrollBar>

namespace crv::gui {

namespace {

// The same value as Qt's QWIDGETSIZE_MAX, so that a dialog without a holder reports no practical
// limit.
constexpr int kMaxWidgetSize = 16777215;

}  // namespace

// The dialog starts without a parent; DialogHolder becomes its parent later and then owns it.
Dialog::Dialog(const DialogMetrics& metrics) : RVWidget(nullptr), metrics_(metrics) {}

Dialog::Dialog(const QString& title, const QString& name, const QString& acceptText,
               const QString& cancelText, const DialogMetrics& metrics)
    : RVWidget(nullptr),
      metrics_(metrics),
      title_(title),
      name_(name),
      acceptText_(acceptText),
      cancelText_(cancelText)
{
}

// The number of strings selects the overload: two are the button texts, three put a title before
// them, four put a title and a name.
Dialog::Dialog(const QString& title, const QString& acceptText, const QString& cancelText,
               const DialogMetrics& metrics)
    : Dialog(title, QString(), acceptText, cancelText, metrics)
{
}

Dialog::Dialog(const QString& acceptText, const QString& cancelText, const DialogMetrics& metrics)
    : Dialog(QString(), QString(), acceptText, cancelText, metrics)
{
}

Dialog::~Dialog() = default;

void Dialog::prepare() {}

// The holder asks this at every content update and again when accepting, so an override should be
// quick and change nothing.
bool Dialog::canAccept()
{
    return true;
}

// Returning false keeps the dialog open, for instance until a later close() ends it.
bool Dialog::onAccept()
{
    return true;
}

bool Dialog::onCancel()
{
    return true;
}

int Dialog::contentWidth()
{
    return metrics_.width;
}

int Dialog::contentHeight()
{
    return metrics_.height;
}

// The holder asks this method for the height and passes the width left after its own limits, which
// can differ from contentWidth(). Content that wraps overrides it.
int Dialog::contentHeightForWidth(int)
{
    return contentHeight();
}

void Dialog::layoutContent() {}

void Dialog::paintContent(QPainter&) {}

void Dialog::setTitle(const QString& title)
{
    title_ = title;
    updateHolder();
}

void Dialog::setAcceptText(const QString& text)
{
    acceptText_ = text;
    updateHolder();
}

void Dialog::setCancelText(const QString& text)
{
    cancelText_ = text;
    updateHolder();
}

void Dialog::setFlag(int bits, bool on)
{
    // Several bits can go in one call. From the initial EnterAccepts (4), switching CloseButton on
    // gives 6, and switching EnterAccepts off then leaves 2.
    if (on)
        flags_ |= bits;
    else
        flags_ &= ~bits;
    updateHolder();
}

bool Dialog::testFlags(int bits) const
{
    // Without this case the mask test below would be true for 0 whatever the flags. With flags 4,
    // asking for 4 gives true, while 6 and 0 give false.
    if (bits == 0)
        return flags_ == 0;
    return (flags_ & bits) == bits;
}

void Dialog::updateHolder()
{
    // The holder goes first because it may resize the dialog, and layoutContent should see the
    // final size. A resize can already have run layoutContent, so overrides must bear repeated
    // calls and must not call updateHolder themselves.
    if (holder_)
        holder_->updateContent();
    layoutContent();
}

void Dialog::updateAcceptButton()
{
    if (holder_)
        holder_->updateAcceptButton();
}

void Dialog::setContentWidget(QWidget* widget)
{
    if (!widget) {
        if (scrollArea_) {
            // Deletion waits for the event loop, so the call may come from a handler inside the
            // area. The pointer is cleared at once, and the other methods then treat the area as
            // gone.
            scrollArea_->deleteLater();
            scrollArea_ = nullptr;
        }
        return;
    }
    if (!scrollArea_) {
        scrollArea_ = new ScrollArea(this, ScrollArea::NarrowScrollBar);
        // The content takes the keys: Backtab from its first field must not
        // stop on the area, where typing goes nowhere.
        scrollArea_->setFocusPolicy(Qt::NoFocus);
        // An existing dialog size brings no new resize event, so a new area takes it here; later
        // sizes arrive through resizeEvent.
        scrollArea_->setGeometry(0, 0, width(), height());
        scrollArea_->show();
    }
    scrollArea_->setWidget(widget);
    setFocusProxy(widget);
}

void Dialog::scrollToBottom()
{
    // The maximum is read at the moment of the call; content that grows afterwards needs another
    // call.
    if (scrollArea_)
        scrollArea_->verticalScrollBar()->setValue(scrollArea_->verticalScrollBar()->maximum());
}

int Dialog::scrollPosition() const
{
    return scrollArea_ ? scrollArea_->verticalScrollBar()->value() : 0;
}

void Dialog::setBusy(bool busy)
{
    if (holder_)
        holder_->setBusy(busy);
}

// Like show() below, this hides a QWidget method that is not virtual: a call through a QWidget
// pointer bypasses the holder.
void Dialog::close()
{
    if (holder_)
        holder_->finish();
}

void Dialog::show()
{
    if (holder_)
        holder_->showAnimated(QPixmap(), 250);
}

int Dialog::maxContentWidth() const
{
    return holder_ ? holder_->maxContentWidth() : kMaxWidgetSize;
}

int Dialog::maxContentHeight() const
{
    return holder_ ? holder_->maxContentHeight() : kMaxWidgetSize;
}

void Dialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintContent(painter);
}

void Dialog::resizeEvent(QResizeEvent*)
{
    // The area is resized before layoutContent, so an override can rely on its new size.
    if (scrollArea_)
        scrollArea_->setGeometry(0, 0, width(), height());
    layoutContent();
}

// Dialog is constructed before ContextMember, so nothing that runs in Dialog's constructor can use
// the context yet.
ContextDialog::ContextDialog(base::Context* context, const DialogMetrics& metrics)
    : Dialog(metrics), ContextMember(context)
{
}

ContextDialog::ContextDialog(base::Context* context, const QString& title,
                             const QString& acceptText, const QString& cancelText,
                             const DialogMetrics& metrics)
    : Dialog(title, acceptText, cancelText, metrics), ContextMember(context)
{
}

ContextDialog::ContextDialog(base::Context* context, const QString& acceptText,
                             const QString& cancelText, const DialogMetrics& metrics)
    : Dialog(acceptText, cancelText, metrics), ContextMember(context)
{
}

ContextDialog::ContextDialog(base::Context* context, const QString& title, const QString& name,
                             const QString& acceptText, const QString& cancelText,
                             const DialogMetrics& metrics)
    : Dialog(title, name, acceptText, cancelText, metrics), ContextMember(context)
{
}

ContextDialog::ContextDialog(const DialogMetrics& metrics)
    : ContextDialog(base::Context::current(), metrics)
{
}

ContextDialog::ContextDialog(const QString& title, const QString& acceptText,
                             const QString& cancelText, const DialogMetrics& metrics)
    : ContextDialog(base::Context::current(), title, acceptText, cancelText, metrics)
{
}

ContextDialog::ContextDialog(const QString& acceptText, const QString& cancelText,
                             const DialogMetrics& metrics)
    : ContextDialog(base::Context::current(), acceptText, cancelText, metrics)
{
}

ContextDialog::ContextDialog(const QString& title, const QString& name, const QString& acceptText,
                             const QString& cancelText, const DialogMetrics& metrics)
    : ContextDialog(base::Context::current(), title, name, acceptText, cancelText, metrics)
{
}

// The member part unregisters first, as the reverse order of bases gives.
ContextDialog::~ContextDialog() = default;

}  // namespace crv::gui
