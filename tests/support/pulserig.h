#pragma once

// A private sound server for the tests that play or record: one PulseAudio
// daemon per test program, in a temporary folder, with null sinks as
// speakers and tone-fed null sink monitors as microphones. Nothing touches
// the user's own server or devices.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// What a sink's monitor received, read with parec as raw 16-bit samples.
class MonitorRecording {
public:
    MonitorRecording(const QProcessEnvironment& env, const QString& source, int rate, int channels)
        : rate_(rate), channels_(channels)
    {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start("parec", {"--raw", "--format=s16le", QString("--rate=%1").arg(rate),
                                 QString("--channels=%1").arg(channels), "--latency-msec=10",
                                 "--device=" + source});
        started_ = process_.waitForStarted(5000);
    }
    ~MonitorRecording() { stop(); }
    MonitorRecording(const MonitorRecording&) = delete;
    MonitorRecording& operator=(const MonitorRecording&) = delete;

    bool started() const { return started_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // Everything read so far (drains the pipe first).
    const std::vector<int16_t>& samples()
    {
        read();
        return samples_;
    }
    // Frames (samples of all channels at one instant) read so far.
    qint64 frames()
    {
        read();
        return qint64(samples_.size()) / channels_;
    }
    // Blocks until at least `count` frames were read or `ms` passed.
    bool waitForFrames(qint64 count, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (frames() < count) {
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return true;
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        read();
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

private:
    void read()
    {
        pending_.append(process_.readAllStandardOutput());
        const qsizetype whole = pending_.size() / 2 * 2;
        const auto* p = reinterpret_cast<const int16_t*>(pending_.constData());
        samples_.insert(samples_.end(), p, p + whole / 2);
        pending_.remove(0, whole);
    }

    QProcess process_;
    QByteArray pending_;
    std::vector<int16_t> samples_;
    int rate_;
    int channels_;
    bool started_ = false;
};

class PulseRig {
public:
    PulseRig() = default;
    ~PulseRig() { stop(); }
    PulseRig(const PulseRig&) = delete;
    PulseRig& operator=(const PulseRig&) = delete;

    // Starts the daemon and points this process (OpenAL Soft and libpulse)
    // at it. Must run before the first OpenAL call of the process.
    bool start()
    {
        if (daemon_)
            return true;
        if (!dir_.isValid())
            return fail("no temporary folder");
        const QString root = dir_.path();
        for (const char* sub : {"home", "runtime", "state"})
            QDir(root).mkpath(sub);
        socket_ = root + "/runtime/native";
        QFile script(root + "/test.pa");
        if (!script.open(QIODevice::WriteOnly))
            return fail("cannot write test.pa");
        script.write(QString("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n")
                         .arg(socket_)
                         .toUtf8());
        script.close();

        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", root + "/home");
        env_.insert("PULSE_RUNTIME_PATH", root + "/runtime");
        env_.insert("PULSE_STATE_PATH", root + "/state");
        env_.insert("PULSE_SERVER", "unix:" + socket_);
        env_.insert("ALSOFT_DRIVERS", "pulse");
        env_.remove("PULSE_SINK");
        env_.remove("PULSE_SOURCE");
        for (const char* name :
             {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_SERVER", "ALSOFT_DRIVERS"})
            qputenv(name, env_.value(name).toUtf8());
        qunsetenv("PULSE_SINK");
        qunsetenv("PULSE_SOURCE");

        // The daemon gets no session bus: with DISPLAY set it would start or
        // share one per X display, and two daemons would then fight over its
        // server name.
        QProcessEnvironment daemonEnv = env_;
        daemonEnv.remove("DISPLAY");
        daemonEnv.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/runtime/no-bus");
        daemon_ = std::make_unique<QProcess>();
        daemon_->setProcessEnvironment(daemonEnv);
        daemon_->setStandardOutputFile(root + "/daemon.log");
        daemon_->setStandardErrorFile(root + "/daemon.log", QIODevice::Append);
        // Ends with this program, also when a test crashes.
        daemon_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        daemon_->start("pulseaudio",
                       {"-n", "-F", root + "/test.pa", "--daemonize=no", "--exit-idle-time=-1",
                        "--realtime=no", "--high-priority=no", "--log-target=stderr"});
        if (!daemon_->waitForStarted(5000)) {
            daemon_.reset();
            return fail("cannot start pulseaudio");
        }
        QDeadlineTimer deadline(5000);
        while (!pactl({"info"})) {
            if (daemon_->state() != QProcess::Running || daemon_->waitForFinished(20)) {
                daemon_.reset();
                return fail("pulseaudio exited: " + daemonLog());
            }
            if (deadline.hasExpired())
                return fail("pulseaudio does not answer: " + daemonLog());
        }
        return true;
    }

    // Stops the feeders, then the daemon by its pid.
    void stop()
    {
        feeders_.clear();
        if (!daemon_)
            return;
        if (daemon_->state() != QProcess::NotRunning) {
            ::kill(pid_t(daemon_->processId()), SIGTERM);
            if (!daemon_->waitForFinished(3000)) {
                daemon_->kill();
                daemon_->waitForFinished(3000);
            }
        }
        daemon_.reset();
    }

    QString error() const { return error_; }
    QProcessEnvironment environment() const { return env_; }

    // Runs pactl against the daemon; gives its output through `out`.
    bool pactl(const QStringList& args, QByteArray* out = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start("pactl", args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished();
            return fail("pactl " + args.join(' ') + " timed out");
        }
        if (out)
            *out = p.readAllStandardOutput();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail("pactl " + args.join(' ') + ": " + p.readAllStandardError());
        return true;
    }

    // Loads a module; gives its index, or -1.
    int loadModule(const QStringList& args)
    {
        QByteArray out;
        if (!pactl(QStringList{"load-module"} + args, &out))
            return -1;
        bool ok = false;
        const int index = out.trimmed().toInt(&ok);
        return ok ? index : -1;
    }
    bool unloadModule(int index) { return pactl({"unload-module", QString::number(index)}); }

    // A speaker: a null sink with this description (the name OpenAL lists).
    // Gives the module index, or -1.
    int addSpeaker(const QString& sinkName, const QString& description, int rate = 48000)
    {
        return loadModule({"module-null-sink", "sink_name=" + sinkName,
                           QString("rate=%1").arg(rate), "channels=2",
                           "sink_properties=" + description_(description)});
    }

    // The name under which the tone microphone of `description` is listed.
    static QString microphoneName(const QString& description)
    {
        return "Monitor of " + description;
    }

    // A microphone: the monitor of a null sink that pacat feeds with a sine
    // tone of `frequency` Hz and `amplitude` (0..1 of full scale). It is
    // listed as microphoneName(description); the source is "<name>.monitor".
    bool addToneMicrophone(const QString& name, const QString& description, double frequency = 440,
                           double amplitude = 0.5)
    {
        if (loadModule({"module-null-sink", "sink_name=" + name, "rate=48000", "channels=1",
                        "sink_properties=" + description_(description)}) < 0)
            return false;
        // One second holds a whole number of periods of an integer frequency,
        // so the file repeats without a click.
        const int rate = 48000;
        std::vector<int16_t> tone(rate);
        for (int i = 0; i < rate; ++i)
            tone[i] = int16_t(
                std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / rate)));
        const QString file = dir_.path() + "/" + name + ".raw";
        QFile raw(file);
        if (!raw.open(QIODevice::WriteOnly))
            return fail("cannot write " + file);
        raw.write(reinterpret_cast<const char*>(tone.data()), qint64(tone.size() * 2));
        raw.close();
        auto feeder = std::make_unique<Feeder>();
        feeder->process.setProcessEnvironment(env_);
        feeder->process.setStandardOutputFile(QProcess::nullDevice());
        feeder->process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        });
        feeder->process.start(
            "sh", {"-c", QString("while cat '%1'; do :; done | pacat --playback --raw "
                                 "--format=s16le --rate=48000 --channels=1 --latency-msec=50 "
                                 "--device=%2")
                             .arg(file, name)});
        if (!feeder->process.waitForStarted(5000))
            return fail("cannot start the tone feeder");
        feeders_.push_back(std::move(feeder));
        return true;
    }

    // Starts recording what reaches `sinkName`.
    std::unique_ptr<MonitorRecording> recordMonitor(const QString& sinkName, int rate = 48000,
                                                    int channels = 2)
    {
        return std::make_unique<MonitorRecording>(env_, sinkName + ".monitor", rate, channels);
    }

    QString daemonLog() const
    {
        QFile log(dir_.path() + "/daemon.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll().right(2000));
    }

private:
    struct Feeder {
        ~Feeder()
        {
            if (process.state() == QProcess::NotRunning)
                return;
            ::kill(-pid_t(process.processId()), SIGTERM);
            if (!process.waitForFinished(3000)) {
                ::kill(-pid_t(process.processId()), SIGKILL);
                process.waitForFinished(3000);
            }
        }
        QProcess process;
    };

    // A property list holding the description, quoted for the module parser.
    static QString description_(const QString& text)
    {
        return "\"device.description='" + text + "'\"";
    }
    bool fail(const QString& text)
    {
        error_ = text;
        return false;
    }

    QTemporaryDir dir_;
    QString socket_;
    QProcessEnvironment env_;
    QString error_;
    std::unique_ptr<QProcess> daemon_;
    std::vector<std::unique_ptr<Feeder>> feeders_;
};

// Power of `frequency` in interleaved 16-bit samples of one channel
// (Goertzel), normalised by the number of frames.
inline double tonePower(const int16_t* samples, qsizetype frames, int channels, int channel,
                        double frequency, int rate)
{
    if (frames <= 0)
        return 0;
    const double w = 2.0 * M_PI * frequency / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (qsizetype i = 0; i < frames; ++i) {
        const double s0 = samples[i * channels + channel] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (double(frames) * double(frames));
}

// Largest absolute sample value.
inline int peakOf(const int16_t* samples, qsizetype count)
{
    int peak = 0;
    for (qsizetype i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

}  // namespace testsupport
