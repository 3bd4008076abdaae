#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>

#include "app/core/rvtypes.h"

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace crv {

class PlatformEnvironment;
namespace config {
class SecureSettingsStorage;
class UnsecureSettingsStorage;
}  // namespace config
class SingleInstanceChannel;
namespace base {
class AccountManager;
class RVAppManager;
}  // namespace base

// The application object: product identity, command line, the channel to a
// running copy, the storage folder, and the start-up and stop steps.
class RVApp : public QApplication {
    Q_OBJECT

public:
    static constexpr int kSendTimeoutMs = 5000;

    RVApp(int& argc, char** argv);
    ~RVApp() override;

    bool init();
    void shutdown();
    void restart();
    void cleanup();

    void initStorageRoot();
    // GUI scale and theme, before any window exists.
    bool initGui();

    quint64 instanceId() const { return instanceId_; }
    bool startedAfterCrash() const { return startedAfterCrash_; }
    bool isLocked() const { return locked_; }

    // The two settings files: "settings" (index 0) and the passcode-protected
    // "settings1" (index 1).
    void loadSettings();
    // False for another index, and for index 1 while locked.
    bool saveSettings(int index);
    // The interface language's code ("de") and the translation loaded for it,
    // chosen by the settings load; empty code "en".
    QString languageCode() const { return languageCode_; }
    bool isTranslationLoaded() const { return translationLoaded_; }
    // True when unlocked afterwards.
    bool unlock(const QString& passcode);
    void lock();
    void setPasscode(const QString& passcode);
    void removePasscode();
    bool hasPasscode() const;
    // True while the application has an active window and the main window
    // exists and is neither minimised nor hidden.
    static bool isInForeground();

    SingleInstanceChannel* channel() const { return channel_; }
    // The application manager made by start-up; null before and after.
    base::RVAppManager* appManager() const { return appManager_; }

    // The shared network access manager (no Qt parent), created on first use
    // and deleted by the clean-up. GUI thread only.
    static QNetworkAccessManager* networkAccessManager();
    // Start a request; the caller owns the reply and connects to it.
    static QNetworkReply* httpGet(const QUrl& url);
    // A stall timeout above 0 ends the reply with an error once no data has
    // moved for that many milliseconds.
    static QNetworkReply* httpPost(const QUrl& url, QHttpMultiPart* body, int stallTimeoutMs = 0);

signals:
    void languageChanged();
    void passcodeChanged(const QString& passcode);

public slots:
    void onAppMessageReceived(const QString& message);
    // A stop signal (signo) or the session's end (0): the same orderly stop
    // as the user's quit.
    void stopOnRequest(int signo);
    // Forward to the updater, which is created on first use.
    void checkUpdates();
    void installUpdate();
    // Uploads the log file, named after the current account; `afterCrash`
    // marks the upload as following a crash.
    void sendAppLog(bool afterCrash);
    // "uid-<account id or unknown>", with "-crash" after a crash.
    static QString appLogName(bool afterCrash);
    // Shows the outcome of a log upload.
    void onLogSenderStateChanged(tint32 state);

protected:
    bool event(QEvent* event) override;

private:
    void writeBanner();

    bool startedAfterCrash_ = false;
    quint64 instanceId_ = 0;
    bool locked_ = true;
    QTranslator translator_;
    QString languageCode_;
    bool translationLoaded_ = false;
    // Default locale, language code and translation from the preferences.
    void loadTranslation();
    SingleInstanceChannel* channel_ = nullptr;
    void setLocked(bool locked);
    // Tells the person of a failed save of settings file `index` once, not at
    // every save; once every failed file has been saved again, the next
    // failure tells again. Gives `saved`.
    bool noteSettingsSave(int index, bool saved);
    int failedSettings_ = 0;
    bool saveFailureShown_ = false;

    config::SecureSettingsStorage* secureSettings_ = nullptr;
    config::UnsecureSettingsStorage* settings_ = nullptr;
    PlatformEnvironment* environment_ = nullptr;
    base::RVAppManager* appManager_ = nullptr;
    base::AccountManager* accountManager_ = nullptr;
};

RVApp* rvApp();

}  // namespace crv
