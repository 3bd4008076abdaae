#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <bit>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the protocol's byte image assumes a little-endian host");

namespace tl::core {

// The buffer protocol objects are written to and read from: 32-bit words with
// independent read and write cursors, both counted in words. Byte k of the
// byte image is byte (k mod 4) of word (k div 4), in host (little-endian) order.
//
// Copies share the words until one of them changes them (copy-on-write).
// A view (view(), bytesAt()) shares a range of another stream's words the same
// way and never reaches words outside its range.
// Every failure throws RVException by value and leaves the stream as it was.
//
// Factories peek the constructor id with the read-only operator[], which
// never detaches: `std::as_const(stream)[stream.readCursor()]`.
class TLstream {
public:
    TLstream() = default;
    // `units` zero words.
    explicit TLstream(int units);
    // `units` words left unset, for a caller that writes every one of them.
    static TLstream unset(int units);
    // A copy of `byteCount` bytes, zero-padded to whole words.
    TLstream(const void* bytes, quint32 byteCount);

    TLstream(const TLstream& other) = default;
    // The source is left with no words and both cursors 0.
    TLstream(TLstream&& other) noexcept;
    TLstream& operator=(const TLstream& other) = default;
    TLstream& operator=(TLstream&& other) noexcept;
    ~TLstream() = default;

    // All words as bytes, regardless of the cursors.
    QByteArray toByteArray() const;
    // Replaces the words with `bytes` and resets both cursors; the length must
    // be a multiple of 4 ("bad data alignment").
    void fromByteArray(const QByteArray& bytes);
    // Words as 8 lower-case hex digits; pretty: four to a line, joined by
    // blanks, lines joined by "\n"; compact: one unbroken run.
    QString toHexString(bool pretty) const;

    // Sets the number of words (new words zero). Leaves the cursors alone:
    // a caller that shrinks the stream moves them first.
    void resize(int units);
    int* data();
    const int* constData() const { return words_.constData() + offset_; }
    int size() const { return size_; }
    int byteSize() const { return size() * 4; }

    int readCursor() const { return readCursor_; }
    int writeCursor() const { return writeCursor_; }
    void moveReadCursor(int position);
    void moveWriteCursor(int position);
    // Write cursor to 0, then read cursor to 0.
    void reset();
    // Copies of words [from, to), both cursors 0.
    TLstream subStream(int from, int to) const;
    // Words [from, to) without copying them: the result shares this stream's
    // words (and keeps them all alive) until one side changes them; both
    // cursors 0.
    TLstream view(int from, int to) const;
    // The `byteCount` bytes at `byteOffset` of the byte image as a stream of
    // their own, zero-padded to whole words: a view when they start on a word
    // boundary and fill whole words, else a copy; both cursors 0.
    TLstream bytesAt(qsizetype byteOffset, qsizetype byteCount) const;
    struct ByteRange {
        qsizetype offset;
        qsizetype count;
    };
    // bytesAt() for each of `count` ranges, into `out` (as many streams);
    // the views among them take their shares of the words in one step.
    // Every range is checked before any stream is set.
    void bytesAtEach(const ByteRange* ranges, qsizetype count, TLstream* out) const;

    // The word at `index` (0 <= index < size); does not move any cursor.
    int operator[](int index) const;
    // Writable word at `index`; detaches shared words first.
    int& operator[](int index);

    // Writes one word at the write cursor (appending at the end).
    TLstream& operator<<(int word);
    // Makes the `units` words at the write cursor this stream's own, growing
    // it once where they run past the end (new words zero), and moves the
    // write cursor past them. Returns the first of them for the caller to
    // fill; the pointer holds until the stream is next resized, copied or
    // viewed. A negative count or one past the largest size throws
    // ("invalid size").
    int* writeSpace(int units);
    // Writes `count` words at the write cursor in one step.
    TLstream& writeWords(const int* words, int count);
    // Reads the word at the read cursor ("EOS" at the end).
    TLstream& operator>>(int& word);
    // As operator>>, with its own failure location.
    int readOneUnit();

    // Byte string: length header (1 byte below 254, else 0xFE and 24 bits),
    // the bytes, padded to whole words. Strings of 2^24 bytes or more throw.
    TLstream& operator<<(const std::string& bytes);
    // Reads a byte string; on failure the string and the cursor are unchanged.
    TLstream& operator>>(std::string& bytes);

    // Byte size of the encoding of a byte string of `length` bytes.
    static int stringByteSize(qsizetype length)
    {
        const qsizetype header = length <= 253 ? 1 : 4;
        return static_cast<int>((header + length + 3) / 4 * 4);
    }

private:
    [[noreturn]] static void fail(const char* location, const char* message);
    // writeSpace() where the words run past the end or are shared.
    int* growForWrite(int units);
    // Stores a word at a write cursor at or past the end; returns the new
    // write cursor.
    int appendWord(int word);
    // Makes words_ hold exactly this stream's words (a view copies its range),
    // before the stream grows or shrinks. Writes in place leave a view's
    // range where it is.
    void ownWords()
    {
        if (Q_UNLIKELY(offset_ != 0 || size_ != words_.size()))
            copyRange();
    }
    void copyRange();

    // The stream's words are words_[offset_, offset_ + size_): all of words_
    // unless this is a view.
    QList<int> words_;
    int offset_ = 0;
    int size_ = 0;
    int readCursor_ = 0;
    int writeCursor_ = 0;
};

inline TLstream::TLstream(TLstream&& other) noexcept
    : words_(std::move(other.words_)),
      offset_(other.offset_),
      size_(other.size_),
      readCursor_(other.readCursor_),
      writeCursor_(other.writeCursor_)
{
    // Moving a QList leaves the source without words.
    other.offset_ = 0;
    other.size_ = 0;
    other.readCursor_ = 0;
    other.writeCursor_ = 0;
}

inline TLstream& TLstream::operator=(TLstream&& other) noexcept
{
    if (this != &other) {
        words_ = std::move(other.words_);
        offset_ = other.offset_;
        size_ = other.size_;
        readCursor_ = other.readCursor_;
        writeCursor_ = other.writeCursor_;
        other.offset_ = 0;
        other.size_ = 0;
        other.readCursor_ = 0;
        other.writeCursor_ = 0;
    }
    return *this;
}

inline TLstream TLstream::view(int from, int to) const
{
    if (Q_UNLIKELY(from < 0 || to > size_ || to < from))
        fail("TLstream::view", "invalid position");
    TLstream result;
    if (to > from) {
        result.words_ = words_;
        result.offset_ = offset_ + from;
        result.size_ = to - from;
    }
    return result;
}

inline TLstream TLstream::bytesAt(qsizetype byteOffset, qsizetype byteCount) const
{
    if (Q_UNLIKELY(byteOffset < 0 || byteCount < 0 ||
                   byteCount > qsizetype(size_) * 4 - byteOffset))
        fail("TLstream::bytesAt", "invalid position");
    if (byteOffset % 4 == 0 && byteCount % 4 == 0)
        return view(int(byteOffset / 4), int((byteOffset + byteCount) / 4));
    return TLstream(reinterpret_cast<const char*>(constData()) + byteOffset, quint32(byteCount));
}

inline int TLstream::operator[](int index) const
{
    if (Q_UNLIKELY(index < 0 || index >= size_))
        fail("TLstream::operator[]", "invalid position");
    return words_.constData()[offset_ + index];
}

inline int& TLstream::operator[](int index)
{
    if (Q_UNLIKELY(index < 0 || index >= size_))
        fail("TLstream::operator[]", "invalid position");
    return words_.data()[offset_ + index];  // detaches shared words first
}

inline TLstream& TLstream::operator<<(int word)
{
    // The cursor is read once and stored after the word (which may alias
    // it), so a loop of writes can keep it in a register.
    const int cursor = writeCursor_;
    if (Q_LIKELY(cursor < size_)) {
        words_.data()[offset_ + cursor] = word;  // detaches shared words first
        writeCursor_ = cursor + 1;
        return *this;
    }
    writeCursor_ = appendWord(word);
    return *this;
}

inline int* TLstream::writeSpace(int units)
{
    const int cursor = writeCursor_;
    if (Q_UNLIKELY(units < 0 || units > size_ - cursor || !words_.isDetached()))
        return growForWrite(units);
    writeCursor_ = cursor + units;
    // Not shared: the words may be written through the read-only pointer.
    return const_cast<int*>(words_.constData()) + offset_ + cursor;
}

inline TLstream& TLstream::operator>>(int& word)
{
    const int cursor = readCursor_;
    if (Q_UNLIKELY(cursor >= size_))
        fail("TLstream::operator>>", "EOS");
    readCursor_ = cursor + 1;
    word = words_.constData()[offset_ + cursor];
    return *this;
}

inline int TLstream::readOneUnit()
{
    const int cursor = readCursor_;
    if (Q_UNLIKELY(cursor >= size_))
        fail("TLstream::readOneUnit", "EOS");
    readCursor_ = cursor + 1;
    return words_.constData()[offset_ + cursor];
}

}  // namespace tl::core
