#include "tl/core/tlstream.h"

#include "tl/core/rvexception.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace tl::core {

namespace {

// A QList's only member is its data pointer, which holds the words' share
// count; a standard-layout class and its first member share an address.
QArrayDataPointer<int>& dataPointer(QList<int>& list)
{
    static_assert(std::is_standard_layout_v<QList<int>> &&
                  sizeof(QList<int>) == sizeof(QArrayDataPointer<int>));
    return *reinterpret_cast<QArrayDataPointer<int>*>(&list);
}

constexpr qsizetype kMaxStringLength = 1 << 24;

}  // namespace

TLstream::TLstream(int units) : words_(qMax(units, 0), 0), size_(qMax(units, 0)) {}

TLstream::TLstream(const void* bytes, quint32 byteCount)
    : words_(static_cast<qsizetype>((quint64(byteCount) + 3) / 4), 0),
      size_(static_cast<int>(words_.size()))
{
    if (byteCount > 0)
        std::memcpy(words_.data(), bytes, byteCount);
}

TLstream TLstream::unset(int units)
{
    TLstream result;
    if (units > 0) {
        QArrayDataPointer<int> words(QTypedArrayData<int>::allocate(units));
        Q_CHECK_PTR(words.data());
        words.size = units;
        dataPointer(result.words_).swap(words);
        result.size_ = units;
    }
    return result;
}

void TLstream::fail(const char* location, const char* message)
{
    throw RVException(location, message);
}

QByteArray TLstream::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(constData()), qsizetype(size_) * 4);
}

void TLstream::fromByteArray(const QByteArray& bytes)
{
    if (bytes.size() % 4 != 0)
        fail("TLstream::fromByteArray", "bad data alignment");
    QList<int> words(bytes.size() / 4);
    if (!bytes.isEmpty())
        std::memcpy(words.data(), bytes.constData(), bytes.size());
    words_ = std::move(words);
    offset_ = 0;
    size_ = static_cast<int>(words_.size());
    readCursor_ = 0;
    writeCursor_ = 0;
}

QString TLstream::toHexString(bool pretty) const
{
    static const char digits[] = "0123456789abcdef";
    const qsizetype n = size_;
    if (n == 0)
        return QString();
    const qsizetype length = pretty ? n * 9 - 1 : n * 8;
    QString out(length, Qt::Uninitialized);
    QChar* p = out.data();
    const int* w = constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pretty && i > 0)
            *p++ = QLatin1Char(i % 4 == 0 ? '\n' : ' ');
        const quint32 v = static_cast<quint32>(w[i]);
        for (int shift = 28; shift >= 0; shift -= 4)
            *p++ = QLatin1Char(digits[(v >> shift) & 0xF]);
    }
    return out;
}

void TLstream::resize(int units)
{
    Q_ASSERT(units >= 0);
    ownWords();
    words_.resize(qMax(units, 0));
    size_ = static_cast<int>(words_.size());
}

int* TLstream::data()
{
    return words_.data() + offset_;  // detaches shared words first
}

void TLstream::copyRange()
{
    words_ = words_.mid(offset_, size_);
    offset_ = 0;
}

void TLstream::moveReadCursor(int position)
{
    if (position < 0 || position > size())
        fail("TLstream::moveReadCursor", "invalid position");
    readCursor_ = position;
}

void TLstream::moveWriteCursor(int position)
{
    if (position < 0 || position > size())
        fail("TLstream::moveWriteCursor", "invalid position");
    writeCursor_ = position;
}

void TLstream::reset()
{
    moveWriteCursor(0);
    moveReadCursor(0);
}

TLstream TLstream::subStream(int from, int to) const
{
    if (from < 0 || to > size() || to < from)
        fail("TLstream::subStream", "invalid position");
    TLstream result(to - from);
    if (to > from) {
        std::memcpy(result.words_.data(), constData() + from,
                    static_cast<std::size_t>(to - from) * 4);
    }
    return result;
}

void TLstream::bytesAtEach(const ByteRange* ranges, qsizetype count, TLstream* out) const
{
    qsizetype views = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const ByteRange& r = ranges[i];
        if (r.offset < 0 || r.count < 0 || r.count > qsizetype(size_) * 4 - r.offset)
            fail("TLstream::bytesAt", "invalid position");
        views += r.offset % 4 == 0 && r.count % 4 == 0 && r.count > 0;
    }
    // Each view adopts one of the shares taken here, instead of taking its
    // own with an atomic step of its own. Words without a header (none, or
    // raw) have no count to share.
    QArrayDataPointer<int>& words = dataPointer(const_cast<QList<int>&>(words_));
    QTypedArrayData<int>* header = words.d_ptr();
    if (header && views > 0)
        header->ref_.fetchAndAddRelaxed(int(views));
    for (qsizetype i = 0; i < count; ++i) {
        const ByteRange& r = ranges[i];
        if (r.offset % 4 != 0 || r.count % 4 != 0 || r.count == 0) {
            out[i] = bytesAt(r.offset, r.count);
            continue;
        }
        TLstream& v = out[i];
        if (header) {
            QArrayDataPointer<int> share(header, words.data(), words.size);
            dataPointer(v.words_).swap(share);  // `share` ends with v's old words
        } else {
            v.words_ = words_;
        }
        v.offset_ = offset_ + int(r.offset / 4);
        v.size_ = int(r.count / 4);
        v.readCursor_ = 0;
        v.writeCursor_ = 0;
    }
}

int TLstream::appendWord(int word)
{
    // A cursor left beyond the end by a shrinking resize lands the word at
    // the cursor's index.
    ownWords();
    if (writeCursor_ > words_.size())
        words_.resize(writeCursor_);
    words_.append(word);
    size_ = static_cast<int>(words_.size());
    return writeCursor_ + 1;
}

int* TLstream::growForWrite(int units)
{
    if (units < 0 || qint64(writeCursor_) + units > std::numeric_limits<int>::max())
        fail("TLstream::writeSpace", "invalid size");
    const int end = writeCursor_ + units;
    if (end > size_) {
        ownWords();
        words_.resize(end);
        size_ = end;
    }
    int* first = data() + writeCursor_;  // detaches shared words first
    writeCursor_ = end;
    return first;
}

TLstream& TLstream::writeWords(const int* words, int count)
{
    int* out = writeSpace(count);
    if (count > 0)
        std::memcpy(out, words, static_cast<std::size_t>(count) * 4);
    return *this;
}

TLstream& TLstream::operator<<(const std::string& bytes)
{
    const qsizetype n = static_cast<qsizetype>(bytes.size());
    if (n >= kMaxStringLength)
        fail("TLstream::operator<<(string)", "string too long");
    const qsizetype header = n <= 253 ? 1 : 4;
    const int units = static_cast<int>((header + n + 3) / 4);
    const int end = writeCursor_ + units;
    if (end > size_) {
        ownWords();
        words_.resize(end);
        size_ = end;
    }
    unsigned char* p = reinterpret_cast<unsigned char*>(data() + writeCursor_);
    if (header == 1) {
        *p++ = static_cast<unsigned char>(n);
    } else {
        *p++ = 254;
        *p++ = static_cast<unsigned char>(n & 0xFF);
        *p++ = static_cast<unsigned char>((n >> 8) & 0xFF);
        *p++ = static_cast<unsigned char>((n >> 16) & 0xFF);
    }
    if (n > 0)
        std::memcpy(p, bytes.data(), static_cast<std::size_t>(n));
    writeCursor_ = end;
    return *this;
}

TLstream& TLstream::operator>>(std::string& bytes)
{
    const char* location = "TLstream::operator>>(string)";
    if (readCursor_ >= size_)
        fail(location, "EOS");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(constData() + readCursor_);
    qsizetype length = p[0];
    qsizetype header = 1;
    if (length == 255)
        fail(location, "bad first byte");
    if (length == 254) {
        length = qsizetype(p[1]) | (qsizetype(p[2]) << 8) | (qsizetype(p[3]) << 16);
        header = 4;
    }
    const qsizetype available = qsizetype(size_ - readCursor_) * 4;
    if (header + length > available)
        fail(location, "EOS");
    bytes.assign(reinterpret_cast<const char*>(p + header), static_cast<std::size_t>(length));
    readCursor_ += static_cast<int>((header + length + 3) / 4);
    return *this;
}

}  // namespace tl::core
