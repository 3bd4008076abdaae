#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QtGlobal>

namespace crv::config {

// The user's preferences from the settings page.
class AppSettings {
public:
    AppSettings() = default;

    bool desktopNotifications() const { return desktopNotifications_; }
    void setDesktopNotifications(bool on) { desktopNotifications_ = on; }
    bool playSound() const { return playSound_; }
    void setPlaySound(bool on) { playSound_ = on; }
    bool geotagging() const { return geotagging_; }
    void setGeotagging(bool on) { geotagging_ = on; }
    bool autoPhotoDownload() const { return autoPhotoDownload_; }
    void setAutoPhotoDownload(bool on) { autoPhotoDownload_ = on; }
    bool autoAudioDownload() const { return autoAudioDownload_; }
    void setAutoAudioDownload(bool on) { autoAudioDownload_ = on; }
    bool anonymousForwarding() const { return anonymousForwarding_; }
    void setAnonymousForwarding(bool on) { anonymousForwarding_ = on; }
    // The modifier that inserts a new line with Enter: 0 Ctrl, 1 Alt, 2 Shift.
    quint8 newLineKey() const { return newLineKey_; }
    void setNewLineKey(quint8 key) { newLineKey_ = key; }
    // 0 automatic, 1 100 %, 2 125 %, 3 150 %, 4 200 %; applied at the next start.
    quint8 guiScale() const { return guiScale_; }
    void setGuiScale(quint8 scale) { guiScale_ = scale; }
    QLocale::Language language() const { return language_; }
    // Stores a language other than the one held and announces the change
    // through the platform environment.
    void setLanguage(QLocale::Language language);
    // The emoji picker's recent list, in the picker's own form.
    QByteArray recentEmoji() const { return recentEmoji_; }
    void setRecentEmoji(const QByteArray& data) { recentEmoji_ = data; }

private:
    bool desktopNotifications_ = true;
    bool playSound_ = true;
    bool geotagging_ = true;
    bool autoPhotoDownload_ = true;
    bool autoAudioDownload_ = true;
    bool anonymousForwarding_ = false;
    quint8 newLineKey_ = 0;
    quint8 guiScale_ = 0;
    QLocale::Language language_ = QLocale::English;
    QByteArray recentEmoji_;
};

// The languages the interface offers, in order.
QList<QLocale::Language> supportedLanguages();

// The process-wide preferences record.
AppSettings& appSettings();
void setAppSettings(const AppSettings& settings);

}  // namespace crv::config
