#pragma once

#include "gui/widgets/rvwidget.h"

#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace crv::gui {

// The page of the check: a tab that the page's content opens becomes a links
// page, so its link goes to the desktop's browser.
class RecaptchaWebPage : public QWebEnginePage {
    Q_OBJECT

public:
    RecaptchaWebPage(QWebEngineProfile* profile, QObject* parent);
    ~RecaptchaWebPage() override;

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
};

class GRecaptchaWidget;

// The check's side of the web channel, under the name "grWidget": the page's
// five calls and nothing else of the widget.
class RecaptchaChannelObject : public QObject {
    Q_OBJECT

public:
    explicit RecaptchaChannelObject(GRecaptchaWidget* widget);
    ~RecaptchaChannelObject() override;

public slots:
    void onGrLoaded();
    void onGrFinish(QString token);
    void onGrError();
    void onGrExpired();
    void onGrOutsideClick();

private:
    GRecaptchaWidget* widget_;
};

// The invisible reCAPTCHA check in a web view of its own, on an off-the-record
// profile; the page talks to the widget over a web channel.
class GRecaptchaWidget : public RVWidget {
    Q_OBJECT

public:
    static constexpr int kResetDelayMs = 2000;

    explicit GRecaptchaWidget(QWidget* parent);
    ~GRecaptchaWidget() override;

    bool isLoaded() const { return loaded_; }
    // Starts the check; nothing before the page has loaded or while a resize
    // waits for its reset.
    void execute();
    void reset();

    QWebEngineView* view() const { return view_; }
    RecaptchaWebPage* page() const { return page_; }
    const QTimer& resetTimer() const { return resetTimer_; }

    // The inline page with the site key and the script's host filled in.
    static QString pageHtml(const QString& siteKey, const QString& host);

signals:
    void loaded();
    void error();
    void finished(QString token);
    void contentsResized(QSizeF size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class RecaptchaChannelObject;

    bool loaded_ = false;
    QWebEngineView* view_;
    QWebEngineProfile* profile_;
    RecaptchaWebPage* page_;
    QWebChannel* channel_;
    RecaptchaChannelObject* channelObject_;
    QTimer resetTimer_;
};

}  // namespace crv::gui
