#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>

namespace crv {

class SingleInstanceChannel;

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

    quint64 instanceId() const { return instanceId_; }
    bool startedAfterCrash() const { return startedAfterCrash_; }
    bool isLocked() const { return locked_; }

    SingleInstanceChannel* channel() const { return channel_; }

public slots:
    void onAppMessageReceived(const QString& message);

protected:
    bool event(QEvent* event) override;

private:
    void writeBanner();

    bool startedAfterCrash_ = false;
    quint64 instanceId_ = 0;
    bool locked_ = true;
    QTranslator translator_;
    SingleInstanceChannel* channel_ = nullptr;
};

RVApp* rvApp();

}  // namespace crv
