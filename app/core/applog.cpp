/*
 * Builds the headers of log lines, writes lines to a file or to standard output, and keeps the
 * file from growing without limit. init() chooses the target and records it in toFile_, which
 * writeMessage() follows for each line before it emits newMessage. The file, the stream and the
 * encoding buffer are shared state: init(), logContent() and the size check hold mutex_ while they
 * use it, whereas writeMessage() does not take the lock itself. The size check re-arms its own
 * timer, so once init() has opened a file it keeps repeating.
 */
#include "app/core/applog.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <cstdio>

namespace crv {

namespace {

// A file above 2 MiB loses its first 1 MiB and keeps all the rest, so one of 3 MiB shrinks to
// about 2 MiB.
constexpr qint64 kMaxLogSize = 2 * 1024 * 1024;
constexpr qint64 kKeepFrom = 1024 * 1024;
constexpr int kSizeCheckIntervalMs = 600000;
constexpr char kCutSeparator[] = "\n~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~\n\n";

QLatin1StringView typeLabel(AppLog::MessageType type)
{
    switch (type) {
        case AppLog::Info:
            return QLatin1StringView("INFO");
        case AppLog::Warn:
            return QLatin1StringView("WARN");
        case AppLog::Error:
            return QLatin1StringView("ERROR");
        case AppLog::Critical:
            return QLatin1StringView("CRITICAL");
        // An empty label makes appendHeader leave out this piece together with its separator.
        default:
            return QLatin1StringView();
    }
}

// Writes `digits` decimal digits of value at `at`; returns the end.
char16_t* putDigits(char16_t* at, unsigned value, int digits)
{
    // Filled from the right, so short values get leading zeros: 7 with two digits gives "07".
    // Digits beyond the given width are dropped.
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return at + digits;
}

// Month (1-12) and day of a count of days since 1970-01-01 in the proleptic
// Gregorian calendar.
void monthAndDay(qint64 days, unsigned& month, unsigned& day)
{
    days += 719468;  // days from 0000-03-01
    // An era is 400 years or 146097 days. Division truncates towards zero, so negative counts are
    // shifted first to round down: day -1 falls in era -1, not 0.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    // Years start on 1 March here, which puts the leap day last, where it cannot shift any month.
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days, which this formula spreads over them. For
    // 1970-01-01 dayOfYear is 306, which gives shifted month 10 and day 1, and the last line turns
    // 10 into January.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
}

// Appends formatDateTimeEnglish(UTC time, "MMMM d hh:mm:ss,zzz") without
// going through the locale's format parser.
void appendTimeStamp(QString& text, qint64 msecsSinceEpoch)
{
    // Built on the first call only. The fixed English locale keeps the names independent of the
    // user's settings.
    static const QList<QString> months = [] {
        const QLocale english(QLocale::English, QLocale::AnyScript, QLocale::AnyTerritory);
        QList<QString> names;
        for (int m = 1; m <= 12; ++m)
            names.append(english.monthName(m, QLocale::LongFormat));
        return names;
    }();
    constexpr qint64 kMsPerDay = 86400000;
    qint64 days = msecsSinceEpoch / kMsPerDay;
    qint64 msOfDay = msecsSinceEpoch % kMsPerDay;
    // Times before 1970 leave a negative remainder: -1 ms becomes 86399999 ms of day -1, which is
    // December 31 23:59:59,999.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    unsigned month = 0, day = 0;
    monthAndDay(days, month, day);
    const unsigned ms = unsigned(msOfDay);

    text += months.at(month - 1);
    // Exactly enough for a two-digit day: two blanks, two digits and the 12 characters of
    // "hh:mm:ss,zzz".
    char16_t buffer[16];
    char16_t* at = buffer;
    *at++ = u' ';
    at = putDigits(at, day, day < 10 ? 1 : 2);
    *at++ = u' ';
    at = putDigits(at, ms / 3600000, 2);
    *at++ = u':';
    at = putDigits(at, ms / 60000 % 60, 2);
    *at++ = u':';
    at = putDigits(at, ms / 1000 % 60, 2);
    *at++ = u',';
    at = putDigits(at, ms % 1000, 3);
    text.append(reinterpret_cast<const QChar*>(buffer), at - buffer);
}

// The line's bytes as QTextStream's UTF-8 encoder writes them; ASCII lines,
// nearly all of them, are narrowed in place.
void encodeUtf8(const QString& text, QByteArray& out)
{
    const qsizetype size = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    out.resize(size);
    char* to = out.data();
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Collects the bits of all units, so one comparison after the loop tells whether any was
        // outside ASCII. If so, the narrowed bytes are wrong and the whole text is encoded again.
        high |= in[i];
        to[i] = char(in[i]);
    }
    if (high >= 0x80)
        out = text.toUtf8();
}

}  // namespace

void logdetail::appendUtf8(QString& out, const char* utf8)
{
    if (!utf8)
        return;
    const char* p = utf8;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    while (*p && uchar(*p) < 0x80)
        ++p;
    // Stopping before the terminator means a non-ASCII byte was found. Nothing has been appended
    // yet, so the string is decoded from its start.
    if (*p)
        out += QString::fromUtf8(utf8);
    else
        out += QLatin1StringView(utf8, p - utf8);
}

// The sign comes separately so that the magnitude of the smallest qint64 fits too. The buffer
// holds the 20 digits of 18446744073709551615 and a minus.
void logdetail::appendDecimal(QString& out, quint64 magnitude, bool negative)
{
    char16_t buffer[21];
    char16_t* end = buffer + sizeof(buffer) / sizeof(buffer[0]);
    char16_t* at = end;
    do {
        *--at = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--at = u'-';
    out.append(reinterpret_cast<const QChar*>(at), end - at);
}

AppLog::AppLog()
{
    // As a child, the timer follows this object when it is moved to another thread.
    sizeTimer_.setParent(this);
    sizeTimer_.setSingleShot(true);
    sizeTimer_.setInterval(kSizeCheckIntervalMs);
    connect(&sizeTimer_, &QTimer::timeout, this, &AppLog::checkForSizeReduce);
}

AppLog::~AppLog()
{
    {
        QMutexLocker lock(&mutex_);
        if (file_.isOpen())
            file_.close();
    }
    delete stream_;
}

// When the file cannot be opened, the result is false and toFile_ and stream_ stay as they were,
// so lines still go to standard output if that was the target before.
bool AppLog::init(LogLevel level, const QString& fileName)
{
    {
        // The whole reopen runs under the lock so that no other thread writes
        // through the stream while the file changes under it.
        QMutexLocker lock(&mutex_);
        if (file_.isOpen())
            file_.close();
        setLogLevel(level);

        if (fileName.isEmpty()) {
            toFile_ = 0;
            QTextStream* previous = stream_;
            stream_ = new QTextStream(stdout, QIODevice::ReadWrite);
            delete previous;
            return true;
        }

        file_.setFileName(fileName);
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text))
            return false;
        // File lines are written straight to the file; the stream serves
        // standard output only.
        toFile_ = 1;
        delete stream_;
        stream_ = nullptr;
    }
    // Takes mutex_ itself, so it is called only after the block above has released it. It also
    // starts the timer for the first time.
    checkForSizeReduce();
    return true;
}

QByteArray AppLog::logContent()
{
    QMutexLocker lock(&mutex_);
    if (!file_.isOpen())
        return QByteArray();
    file_.seek(0);
    QByteArray content = file_.readAll();
    // Reading moved the position that writing shares, so it goes back to the end.
    file_.seek(file_.size());
    return content;
}

QString AppLog::timeStamp(qint64 msecsSinceEpoch)
{
    QString text;
    appendTimeStamp(text, msecsSinceEpoch);
    return text;
}

// Separators depend on what was added since start, so out may already hold text. Without the time,
// Warn and the category "net" give "WARN - net - "; with no pieces at all, nothing is added.
void AppLog::appendHeader(QString& out, const char* category, bool withTime, MessageType type)
{
    // Pieces joined by " - ", then one blank.
    const qsizetype start = out.size();
    const QLatin1StringView separator(" - ");
    if (withTime)
        appendTimeStamp(out, QDateTime::currentMSecsSinceEpoch());
    const QLatin1StringView label = typeLabel(type);
    if (!label.isEmpty()) {
        if (out.size() > start)
            out += separator;
        out += label;
    }
    if (category) {
        if (out.size() > start)
            out += separator;
        logdetail::appendUtf8(out, category);
        out += QLatin1StringView(" -");
    }
    if (out.size() > start)
        out += QLatin1Char(' ');
}

QString AppLog::messageHeader(const char* category, bool withTime, MessageType type)
{
    QString header;
    appendHeader(header, category, withTime, type);
    return header;
}

void AppLog::writeMessage(const QString& message)
{
    if (toFile_ != 0) {
        // A file that failed to reopen writes nowhere.
        if (file_.isOpen()) {
            encodeUtf8(message, encoded_);
            file_.write(encoded_);
            file_.flush();
        }
    } else if (stream_) {
        // A failed write (a full disk) leaves the stream failed: it would
        // write nothing more and keep every later line in memory.
        if (stream_->status() != QTextStream::Ok)
            stream_->resetStatus();
        *stream_ << message;
        stream_->flush();
    }
    emit newMessage(message);
}

void AppLog::checkForSizeReduce()
{
    QMutexLocker lock(&mutex_);
    if (file_.isOpen() && file_.size() > kMaxLogSize) {
        // The cut can land in the middle of a line, so the remainder of that line is read and
        // thrown away, and the kept text begins with a whole one.
        file_.seek(kKeepFrom);
        file_.readLine();
        const QByteArray kept = file_.readAll();
        file_.resize(0);
        file_.seek(0);
        file_.write(kept);
        // The separator follows the kept lines and so marks where the cut happened; the -1 leaves
        // out the terminating NUL.
        file_.write(kCutSeparator, sizeof(kCutSeparator) - 1);
        file_.flush();
    }
    // Runs whether or not anything was cut, because the timer is single-shot. Qt timers must be
    // started from their own thread, which therefore also holds for calls to this function.
    sizeTimer_.start(kSizeCheckIntervalMs);
}

}  // namespace crv
