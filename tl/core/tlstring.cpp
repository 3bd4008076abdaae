#include "tl/core/tlstring.h"

#include "tl/core/tlstream.h"

#include <cstring>
#include <new>

namespace tl::core {

namespace {

// Freed payloads are kept on the thread that frees them and handed out again
// by its next allocations: a decoded tree makes and releases many of them at
// once, more than the heap's own per-thread cache holds. Beyond the limit,
// after the thread's cache is torn down, and in sanitizer builds (which check
// every block) they go back to the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kCachedPayloads = 0;
#else
constexpr int kCachedPayloads = 4096;
#endif

struct FreeBlock {
    FreeBlock* next;
};

struct PayloadCache {
    FreeBlock* head = nullptr;
    int count = 0;
    bool cleanupArmed = false;
    // The thread's cleanup has run: frees go straight to the heap.
    bool closed = false;
};

// Trivially destructible: it stays usable while the thread's other objects
// (holders of payloads among them) are destroyed.
constinit thread_local PayloadCache payloadCache;

struct PayloadCacheCleanup {
    ~PayloadCacheCleanup()
    {
        PayloadCache& cache = payloadCache;
        cache.closed = true;
        while (cache.head) {
            FreeBlock* block = cache.head;
            cache.head = block->next;
            ::operator delete(block);
        }
        cache.count = 0;
    }
};

[[gnu::noinline]] void armCleanup()
{
    static thread_local PayloadCacheCleanup cleanup;
    payloadCache.cleanupArmed = true;
}

}  // namespace

void* TLstringData::operator new(std::size_t size)
{
    PayloadCache& cache = payloadCache;
    if (size == sizeof(TLstringData) && cache.head) {
        FreeBlock* block = cache.head;
        cache.head = block->next;
        --cache.count;
        return block;
    }
    return ::operator new(size);
}

void TLstringData::operator delete(void* block, std::size_t size) noexcept
{
    PayloadCache& cache = payloadCache;
    if (size == sizeof(TLstringData) && cache.count < kCachedPayloads && !cache.closed) {
        if (Q_UNLIKELY(!cache.cleanupArmed))
            armCleanup();
        FreeBlock* freed = static_cast<FreeBlock*>(block);
        freed->next = cache.head;
        cache.head = freed;
        ++cache.count;
        return;
    }
    ::operator delete(block);
}

TLstringData* TLstringData::clone() const
{
    return new TLstringData(value);
}

TLstringData::~TLstringData() = default;

void TLstringData::write(TLstream& stream) const
{
    stream << value;
}

void TLstringData::read(TLstream& stream)
{
    stream >> value;
}

int TLstringData::byteSize() const
{
    return TLstream::stringByteSize(static_cast<qsizetype>(value.size()));
}

QString TLstringData::valueString() const
{
    TLstream stream;
    stream << value;
    return stream.toHexString(true);
}

QString TLstringData::toString() const
{
    const QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (text.size() < 256)
        return QLatin1Char('"') + text + QLatin1Char('"');
    return QLatin1Char('"') + text.left(255) + QLatin1String(" ...\"");
}

TLstring::TLstring() : TLSharedDataType(new TLstringData) {}

TLstring::TLstring(const QString& text) : TLSharedDataType(new TLstringData(text.toStdString())) {}

TLstring::TLstring(const char* bytes)
    : TLSharedDataType(new TLstringData(bytes ? std::string(bytes) : std::string()))
{
}

TLstring::TLstring(const std::string& bytes) : TLSharedDataType(new TLstringData(bytes)) {}

TLstring::~TLstring() = default;

void TLstring::fromStream(TLstream& stream)
{
    stream >> data(kTypeId)->value;
}

std::strong_ordering operator<=>(const TLstring& a, const TLstring& b)
{
    const std::string& x = a.cdata(TLstring::kTypeId)->value;
    const std::string& y = b.cdata(TLstring::kTypeId)->value;
    const std::size_t common = std::min(x.size(), y.size());
    // memcmp compares as unsigned char.
    const int c = common ? std::memcmp(x.data(), y.data(), common) : 0;
    if (c != 0)
        return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return x.size() <=> y.size();
}

bool operator==(const TLstring& a, const TLstring& b)
{
    return a.cdata(TLstring::kTypeId)->value == b.cdata(TLstring::kTypeId)->value;
}

}  // namespace tl::core
