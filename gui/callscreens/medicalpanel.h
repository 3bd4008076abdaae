#pragma once

#include "gui/widgets/iconbutton.h"
#include "gui/widgets/rvwidget.h"

#include <QList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;
class QWebEngineView;

namespace crv::gui {

class ButtonsGroup;

// One of the web panel's page buttons; its id is the page's index.
class MedicalPanelButton : public IconButton {
    Q_OBJECT

public:
    MedicalPanelButton(QWidget* parent, int index, const RVPixmap& icon);
    ~MedicalPanelButton() override;

    int index() const { return index_; }
    int id() const override { return index_; }

private:
    int index_;
};

// The page the web panel shows: a new browser tab it asks for becomes a
// links page, which hands the clicked address to the desktop's browser.
class MedicalPanelWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    MedicalPanelWebPage(QWebEngineProfile* profile, QObject* parent);
    ~MedicalPanelWebPage() override;

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// The call's web panel: the pages of the visit that the conference belongs
// to, from the web service whose base address the server's configuration
// gives, with a column of page buttons for business accounts. The web view,
// with its own in-memory profile, is made when the first page is loaded.
class MedicalPanel : public RVWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = 5;

    // `callScreen` is the screen the panel belongs to; not owned.
    MedicalPanel(QWidget* parent, QWidget* callScreen);
    ~MedicalPanel() override;

    // The page's name in the address; empty outside 0..4.
    static QString pageName(int index);

    // Reloads the current page when the id changes.
    void setVisitId(const QString& visitId);
    QString visitId() const { return visitId_; }
    // Shows or hides the page buttons and loads the first page.
    void setButtonsVisible(bool visible);
    bool buttonsVisible() const { return buttonsVisible_; }
    void loadPage(int index);
    int currentPage() const { return currentPage_; }
    // The address last given to the view; empty for the blank page.
    QUrl pageUrl() const { return pageUrl_; }

    QWidget* callScreen() const { return callScreen_; }
    MedicalPanelButton* pageButton(int index) const { return pageButtons_.value(index); }
    ButtonsGroup* pageGroup() const { return pageGroup_; }
    IconButton* closeButton() const { return closeButton_; }
    // Null until a page was loaded.
    QWebEngineView* view() const { return view_; }
    int buttonColumnWidth() const { return buttonColumnWidth_; }

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showUrl(const QUrl& url);
    void updateLayout();

    QWidget* callScreen_;
    int buttonColumnWidth_;
    QString visitId_;
    bool buttonsVisible_ = false;
    int currentPage_ = 0;
    QList<MedicalPanelButton*> pageButtons_;
    ButtonsGroup* pageGroup_;
    IconButton* closeButton_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl pageUrl_;
};

}  // namespace crv::gui
