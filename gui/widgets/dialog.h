#pragma once

#include "base/context/contextmember.h"
#include "gui/theme/style.h"
#include "gui/widgets/rvwidget.h"

#include <QString>

class QPainter;

namespace crv::base {
class Context;
}

namespace crv::gui {

class DialogHolder;
class ScrollArea;

// A modal dialog's own content. Title, button texts, sizes and behaviour are
// data; the holder that the overlay wraps around it draws the card, the
// title, the close button and the buttons, and reports the end.
class Dialog : public RVWidget {
    Q_OBJECT

public:
    enum Flag {
        // Escape, the close and the cancel buttons still call onCancel but
        // never finish the holder.
        NoCancel = 1,
        // The close button shows even without a title.
        CloseButton = 2,
        // Return and Enter accept.
        EnterAccepts = 4,
        // Blocks nothing: around its card the pointer and the focus reach the
        // window below.
        Modeless = 8,
    };

    explicit Dialog(const DialogMetrics& metrics);
    Dialog(const QString& title, const QString& name, const QString& acceptText,
           const QString& cancelText, const DialogMetrics& metrics);
    Dialog(const QString& title, const QString& acceptText, const QString& cancelText,
           const DialogMetrics& metrics);
    Dialog(const QString& acceptText, const QString& cancelText, const DialogMetrics& metrics);
    ~Dialog() override;

    // Right before the overlay builds the holder.
    virtual void prepare();
    // Whether the accept button is active and accepting goes on.
    virtual bool canAccept();
    // True lets the holder finish.
    virtual bool onAccept();
    virtual bool onCancel();
    virtual int contentWidth();
    virtual int contentHeight();
    virtual int contentHeightForWidth(int width);
    // After every resize and every change of title, button texts or flags.
    virtual void layoutContent();
    virtual void paintContent(QPainter& painter);

    void setTitle(const QString& title);
    void setAcceptText(const QString& text);
    void setCancelText(const QString& text);
    QString title() const { return title_; }
    QString acceptText() const { return acceptText_; }
    QString cancelText() const { return cancelText_; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    void setFlag(int bits, bool on);
    // All given bits are set; with 0: no flag is set.
    bool testFlags(int bits) const;
    int flags() const { return flags_; }

    // Relayouts the holder after a change of the content's size.
    void updateHolder();
    void updateAcceptButton();
    // Puts the widget into a scroll area covering the dialog and makes it
    // the focus proxy; null drops the scroll area.
    void setContentWidget(QWidget* widget);
    ScrollArea* scrollArea() const { return scrollArea_; }
    void scrollToBottom();
    int scrollPosition() const;

    // Without a holder these do nothing.
    void setBusy(bool busy);
    // Finishes the holder without onAccept or onCancel.
    void close();
    void show();

    const DialogMetrics& metrics() const { return metrics_; }
    // 16777215 without a holder.
    int maxContentWidth() const;
    int maxContentHeight() const;
    DialogHolder* holder() const { return holder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class DialogHolder;

    DialogHolder* holder_ = nullptr;
    ScrollArea* scrollArea_ = nullptr;
    DialogMetrics metrics_;
    QString title_;
    QString name_;
    QString acceptText_;
    QString cancelText_;
    int flags_ = EnterAccepts;
};

// A dialog bound to an account context: the given one, or the current one
// at construction.
class ContextDialog : public Dialog, public base::ContextMember {
    Q_OBJECT

public:
    ContextDialog(base::Context* context, const DialogMetrics& metrics);
    ContextDialog(base::Context* context, const QString& title, const QString& acceptText,
                  const QString& cancelText, const DialogMetrics& metrics);
    ContextDialog(base::Context* context, const QString& acceptText, const QString& cancelText,
                  const DialogMetrics& metrics);
    ContextDialog(base::Context* context, const QString& title, const QString& name,
                  const QString& acceptText, const QString& cancelText,
                  const DialogMetrics& metrics);
    explicit ContextDialog(const DialogMetrics& metrics);
    ContextDialog(const QString& title, const QString& acceptText, const QString& cancelText,
                  const DialogMetrics& metrics);
    ContextDialog(const QString& acceptText, const QString& cancelText,
                  const DialogMetrics& metrics);
    ContextDialog(const QString& title, const QString& name, const QString& acceptText,
                  const QString& cancelText, const DialogMetrics& metrics);
    ~ContextDialog() override;
};

}  // namespace crv::gui
