#pragma once

#include "gui/core/animation.h"
#include "gui/widgets/rvwidget.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWindow>

namespace crv::gui {

class Dialog;
class DialogHolder;

// A transparent layer over a window's content that dims what lies below and
// hosts the in-window dialogs, one visible at a time: a newer dialog suspends
// the older ones, which come back in turn once it has finished. It can also
// show a caption alone on the dimmed background. Emits closed() once it has
// dimmed out after its last dialog, or when it is closed from outside.
class OverlayLayer : public RVWidget {
    Q_OBJECT

public:
    enum DimState {
        Steady = 0,
        DimmingIn = 1,
        DimmingOut = 2,
    };

    // With keepFocus the current dialog takes the focus back whenever it
    // moves to a widget outside the layer.
    OverlayLayer(QWidget* parent, bool keepFocus);
    ~OverlayLayer() override;

    // Takes ownership of the dialog.
    void showDialog(Dialog* dialog, bool closeOnClickOutside, bool replaceAll);
    void closeAll();
    void closeCurrent();
    // A current or suspended dialog of that name that has not finished.
    bool hasDialogNamed(const QString& name) const;
    void showCaption(const QString& text);
    void dimIn();
    void dimOut();

    DialogHolder* currentHolder() const { return current_; }
    // Most recently suspended first.
    const QList<DialogHolder*>& suspendedHolders() const { return suspended_; }
    int dimState() const { return dimState_; }
    float dimValue() const { return dim_.value(); }
    QString caption() const { return caption_; }
    bool closesOnClickOutside() const { return closeOnClickOutside_; }

signals:
    void closed();

public slots:
    void onDialogFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab and Backtab in a dialog pass through here on their way to the
    // window.
    bool focusNextPrevChild(bool next) override;

private:
    void startDimIn();
    void attach(DialogHolder* holder);
    // Filter off, closed, then scheduled for deletion or deleted at once.
    void dispose(DialogHolder* holder, bool deleteNow);
    void onDimStep();
    void onFocusChanged(QWidget* now);
    // Keys reach the focus of the window even while no window of the
    // program is active, and no focus change is reported then: a widget
    // below that took the focus meanwhile hands it to the dialog first.
    void watchWindowKeys();
    void keepKeys();
    // The focus of the window outside the layer, given back once the last
    // dialog has finished.
    void rememberFocus();
    void restoreFocus();
    // Once the last dialog has finished, the layer only fades: the pointer
    // reaches the widgets below it again.
    void setPassThrough(bool on);
    // A modeless dialog takes the pointer only over its own card.
    void updateInputArea();
    bool isCurrentModeless() const;

    bool closeOnClickOutside_ = true;
    int dimState_ = Steady;
    AnimatedValue<float> dim_;
    QString caption_;
    DialogHolder* current_ = nullptr;
    QList<DialogHolder*> suspended_;
    // Each dialog keeps the close-on-click-outside it was shown with.
    QHash<const DialogHolder*, bool> clickOutside_;
    QPointer<QWidget> returnFocus_;
    const bool keepFocus_;
    QPointer<QWindow> keyWindow_;
    bool tabbing_ = false;
};

}  // namespace crv::gui
