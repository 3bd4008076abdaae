#pragma once

#include "gui/widgets/rvanimatedwidget.h"

#include <QFlags>
#include <QPointer>
#include <QRect>
#include <QString>

namespace crv::base {
class RVOrganization;
}

namespace crv::gui {

class FlatButton;
class Font;
class IconButton;
class Label;
class StartupScreen;

// Base of the sign-in pages: the logo (or a community's avatar), a title and
// a subtitle over the page's own content block, a Done button under it and a
// back button in the top-left corner, the whole block centred vertically.
// Return, Enter and Done run done(), then finish() when it agrees.
class StartupPage : public RVAnimatedWidget {
    Q_OBJECT

public:
    enum StyleFlag : int {
        NoLogo = 1,
        NoDoneButton = 2,
        NoBackButton = 4,
        NoTopMargin = 8,
    };
    Q_DECLARE_FLAGS(StyleFlags, StyleFlag)

    // 16777215 as content width lets the content be as wide as the page.
    StartupPage(StartupScreen* screen, StyleFlags flags, int contentWidth);
    ~StartupPage() override;

    // Each time the screen is about to show the page.
    virtual void initialize();
    // True: the screen deletes the page when it leaves it.
    virtual bool isDisposable();
    virtual int contentHeight() = 0;
    // Places the page's own widgets inside contentRect().
    virtual void layoutContent() = 0;
    virtual void back() = 0;
    // Return, Enter and Done; true lets finish() follow.
    virtual bool done() = 0;
    virtual void finish() = 0;

    // An empty text hides the label; relayout with updateLayout().
    void setTitle(const QString& text, const Font& font);
    void setSubtitle(const QString& text);
    void setDoneActive(bool active);
    void setLogoVisible(bool visible);
    void setBackVisible(bool visible);
    // Its avatar replaces the logo; null for the logo. Not owned.
    void setOrganization(const base::RVOrganization* organization);
    // Wait cursor and every child disabled, or arrow cursor and every child
    // enabled; hidden children stay hidden.
    void setBusy(bool busy);

    void updateLayout();
    const QRect& contentRect() const { return contentRect_; }
    const QRect& logoRect() const { return logoRect_; }
    int headerHeight() const;
    int availableContentHeight() const;
    StyleFlags styleFlags() const { return flags_; }
    StartupScreen* screen() const;

    Label* titleLabel() const { return title_; }
    Label* subtitleLabel() const { return subtitle_; }
    FlatButton* doneButton() const { return doneButton_; }
    IconButton* backButton() const { return backButton_; }

protected:
    void showChildren() override;
    void animationFinished(int state) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int topMargin() const;
    int logoHeight() const;
    int doneHeight() const;
    void onDone();

    StyleFlags flags_;
    int contentWidth_;
    QRect contentRect_;
    QRect logoRect_;
    const base::RVOrganization* organization_ = nullptr;
    Label* title_;
    Label* subtitle_;
    FlatButton* doneButton_;
    IconButton* backButton_;
    // The child that had the keyboard focus when the page went busy.
    QPointer<QWidget> busyFocus_;
    bool busy_ = false;
};

}  // namespace crv::gui

Q_DECLARE_OPERATORS_FOR_FLAGS(crv::gui::StartupPage::StyleFlags)
