#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

namespace tl::calls {
class TL_turnConfig;
}

namespace crv::config {

// The call settings: transports, devices, camera and layering choices,
// microphone-problem warnings, named call features and ICE candidate types.
class CallsConfig {
public:
    CallsConfig();

    bool tcpEnabled() const { return tcpEnabled_; }
    void setTcpEnabled(bool on) { tcpEnabled_ = on; }
    bool udpEnabled() const { return udpEnabled_; }
    void setUdpEnabled(bool on) { udpEnabled_ = on; }
    bool h264Enabled() const { return h264Enabled_; }
    void setH264Enabled(bool on) { h264Enabled_ = on; }
    bool extendedLogs() const { return extendedLogs_; }
    void setExtendedLogs(bool on) { extendedLogs_ = on; }
    // Null or empty: the system's default device.
    QString videoCaptureDevice() const { return videoCaptureDevice_; }
    void setVideoCaptureDevice(const QString& name) { videoCaptureDevice_ = name; }
    QString audioInputDevice() const { return audioInputDevice_; }
    void setAudioInputDevice(const QString& name) { audioInputDevice_ = name; }
    QString audioPlaybackDevice() const { return audioPlaybackDevice_; }
    void setAudioPlaybackDevice(const QString& name) { audioPlaybackDevice_ = name; }
    // 0 automatic, 1 VGA, 2 HD, 3 Full HD.
    quint8 cameraResolution() const { return cameraResolution_; }
    void setCameraResolution(quint8 resolution) { cameraResolution_ = resolution; }
    // 0 automatic, 1 none, 2 simulcast by rid, 3 simulcast by SDP munging, 4 SVC.
    quint8 videoLayering() const { return videoLayering_; }
    void setVideoLayering(quint8 layering) { videoLayering_ = layering; }
    // Seconds; 0 switches the notice off.
    qint32 micProblemNotifyInterval() const { return micProblemNotifyInterval_; }
    void setMicProblemNotifyInterval(qint32 seconds) { micProblemNotifyInterval_ = seconds; }
    bool micProblemSound() const { return micProblemSound_; }
    void setMicProblemSound(bool on) { micProblemSound_ = on; }
    bool showMicProblemDialog() const { return showMicProblemDialog_; }
    void setShowMicProblemDialog(bool on) { showMicProblemDialog_ = on; }

    const QMap<QString, bool>& features() const { return features_; }
    const QMap<QString, bool>& iceCandidateTypes() const { return iceCandidateTypes_; }

    // Known names only; an unknown one is logged and changes nothing.
    void setFeature(const QString& name, bool on);
    bool getFeature(const QString& name) const;
    void setIceCandidateEnabled(const QString& type, bool on);
    bool isIceCandidateEnabled(const QString& type) const;

    // Takes every value of `features`, adding names not known yet.
    void mergeFeatures(const QMap<QString, bool>& features);
    void setIceCandidateTypes(const QMap<QString, bool>& types);

    bool isValid() const;

private:
    bool tcpEnabled_ = true;
    bool udpEnabled_ = true;
    bool h264Enabled_ = false;
    bool extendedLogs_ = false;
    QString videoCaptureDevice_;
    QString audioInputDevice_;
    QString audioPlaybackDevice_;
    quint8 cameraResolution_ = 0;
    quint8 videoLayering_ = 0;
    qint32 micProblemNotifyInterval_ = 15;
    bool micProblemSound_ = true;
    bool showMicProblemDialog_ = true;
    QMap<QString, bool> features_;
    QMap<QString, bool> iceCandidateTypes_;
};

// One TURN or STUN server.
class TurnConfig {
public:
    TurnConfig() = default;
    TurnConfig(const QString& url, const QString& username, const QString& credential);

    QString url() const { return url_; }
    QString username() const { return username_; }
    QString credential() const { return credential_; }

    // The protocol form sent in call signalling.
    QSharedPointer<tl::calls::TL_turnConfig> toTL() const;

private:
    QString url_;
    QString username_;
    QString credential_;
};

// Whether the whole text is a turn:, turns: or stun: address with a dotted
// host.
bool isTurnServerUrl(const QString& url);

}  // namespace crv::config
