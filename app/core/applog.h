#pragma once

#include <QFile>
#include <QFlags>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <type_traits>

#include "app/core/rvsingleton.h"

namespace crv {

enum LogLevel : quint8 { LogNormal = 0, LogExtended = 1 };

namespace logdetail {

template <typename T>
struct IsQFlags : std::false_type {
};
template <typename E>
struct IsQFlags<QFlags<E>> : std::true_type {
};

// Appends UTF-8 text as QTextStream's const char* operator does; a null
// pointer appends nothing.
void appendUtf8(QString& out, const char* utf8);
// Appends a decimal integer as QTextStream does under its C locale.
void appendDecimal(QString& out, quint64 magnitude, bool negative);

template <typename T>
inline constexpr bool kIsPlainInteger =
    std::is_same_v<T, int> || std::is_same_v<T, unsigned> || std::is_same_v<T, long> ||
    std::is_same_v<T, unsigned long> || std::is_same_v<T, long long> ||
    std::is_same_v<T, unsigned long long>;

template <typename T>
inline constexpr bool kIsCharText =
    std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
    (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>);

// Writes one message part in its text-stream form: enumerations and flags as
// their integer value, bool as 1 or 0, everything else through the stream's
// own operator (found by argument-dependent lookup for foreign types). Texts
// and integers go straight into `out`, the string `ts` appends to, with the
// stream's own result.
template <typename T>
inline void writePart(QString& out, QTextStream& ts, const T& value)
{
    if constexpr (std::is_enum_v<T>) {
        writePart(out, ts, +static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (IsQFlags<T>::value) {
        writePart(out, ts, value.toInt());
    } else if constexpr (std::is_same_v<T, bool>) {
        out += QLatin1Char(value ? '1' : '0');
    } else if constexpr (kIsPlainInteger<T>) {
        if constexpr (std::is_signed_v<T>)
            appendDecimal(out, value < 0 ? 0 - quint64(value) : quint64(value), value < 0);
        else
            appendDecimal(out, quint64(value), false);
    } else if constexpr (kIsCharText<T>) {
        appendUtf8(out, value);
    } else if constexpr (std::is_same_v<T, QString>) {
        out += value;
    } else {
        ts << value;
    }
}

}  // namespace logdetail

// The process's text log. Any thread may write; lines are serialised by one
// mutex, flushed at once and announced through newMessage().
class AppLog : public QObject, public RVSingleton<AppLog> {
    Q_OBJECT

public:
    enum MessageType { None = 0, Info = 1, Warn = 2, Error = 3, Critical = 4 };

    AppLog();
    ~AppLog() override;

    // (Re)opens the output: the named file (appending), or standard output for
    // an empty name. Returns false when the file cannot be opened.
    bool init(LogLevel level, const QString& fileName);

    void setLogLevel(LogLevel level) { level_.store(level, std::memory_order_relaxed); }
    LogLevel logLevel() const { return LogLevel(level_.load(std::memory_order_relaxed)); }

    // Writes one line when the log's level is at least `level`. The parts are
    // separated by one blank; the line ends with "\n".
    template <typename... Args>
    AppLog& msgv(const char* category, MessageType type, bool withTime, LogLevel level,
                 const Args&... args);

    // The whole log file; empty when no file is open.
    QByteArray logContent();

    // The two steps shared by every msgv: the line's header, and the output of
    // a finished line (with the mutex held).
    QString messageHeader(const char* category, bool withTime, MessageType type);
    void writeMessage(const QString& message);

    // The header's time stamp of a UTC time, in milliseconds since the epoch:
    // the text of formatDateTimeEnglish with "MMMM d hh:mm:ss,zzz".
    static QString timeStamp(qint64 msecsSinceEpoch);

signals:
    void newMessage(QString msg);

public slots:
    void checkForSizeReduce();

private:
    static void appendHeader(QString& out, const char* category, bool withTime, MessageType type);

    QMutex mutex_;
    QFile file_;
    qint32 toFile_ = 0;
    std::atomic<quint8> level_{LogNormal};
    QTimer sizeTimer_;
    QTextStream* stream_ = nullptr;
    // The last line written to the file, in UTF-8; kept for its capacity.
    QByteArray encoded_;
};

template <typename... Args>
AppLog& AppLog::msgv(const char* category, MessageType type, bool withTime, LogLevel level,
                     const Args&... args)
{
    static_assert(sizeof...(Args) > 0, "a log line needs at least one part");
    static QString message;
    static QTextStream ts(&message, QIODevice::ReadWrite);

    if (level_.load(std::memory_order_relaxed) < quint8(level))
        return *this;

    QMutexLocker lock(&mutex_);
    appendHeader(message, category, withTime, type);  // ts appends to message directly
    int left = int(sizeof...(Args));
    ((logdetail::writePart(message, ts, args), message += QLatin1Char(--left > 0 ? ' ' : '\n')),
     ...);
    writeMessage(message);
    // Keeps the buffer's capacity for the next line.
    if (!message.isEmpty())
        message.resize(0);
    return *this;
}

}  // namespace crv
