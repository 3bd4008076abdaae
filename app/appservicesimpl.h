#pragma once

#include "app/core/appservices.h"

namespace crv {

// The application's side of the core's service seam: the running RVApp's
// state and actions (answering as the built-in services while none exists),
// the crash dump sender and the real file dialogs.
class RVAppServices final : public AppServices {
public:
    bool isLocked() const override;
    bool hasPasscode() const override;
    void setPasscode(const QString& passcode) override;
    void removePasscode() override;
    void lock() override;
    void connectPasscodeChanged(QObject* receiver, std::function<void()> handler) override;
    bool unlock(const QString& passcode) override;
    bool saveSettings(int index) override;
    bool startedAfterCrash() const override;
    quint64 instanceId() const override;
    void sendAppLog(bool afterCrash) override;
    void sendLog(const QByteArray& data, const QString& logId) override;
    void checkUpdates() override;
    int updaterState() const override;
    qint64 updateBytesLoaded() const override;
    qint64 updateBytesTotal() const override;
    QString availableUpdateVersion() const override;
    void installUpdate() override;
    void connectUpdater(QObject* receiver) override;
    void sendDumps() override;
    void selectFile(const QString& filter,
                    const std::function<void(const QString&)>& callback) override;
    void selectFiles(const QString& filter, const std::function<void(const QStringList&)>& callback,
                     const QString& title = QString()) override;
    void selectSaveFileName(const QString& suggestedName, const QString& filter,
                            const std::function<void(const QString&)>& callback) override;
    bool openMailDraft(const QString& recipient, const QString& subject,
                       const QString& body) override;
    bool exportIcsEvent(const QString& suggestedName, const QString& event) override;
    bool openIcsEvent(const QString& event) override;
    bool shareIcsEventByMail(const QString& recipient, const QString& subject, const QString& body,
                             const QString& event) override;
    bool openWebCalendarEvent(const QString& title, const QString& details, const QDateTime& start,
                              const QDateTime& end) override;
};

}  // namespace crv
