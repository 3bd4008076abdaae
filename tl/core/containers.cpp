#include "tl/core/containers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tl::core::detail {

namespace {

template <class T>
QList<T> itemsOneByOne(const int* words, int count)
{
    return QList<T>(WordItems<T>(words), WordItems<T>(words + count * WordItems<T>::kWords));
}

#if defined(__SSE2__)
// The first eight bytes of a real item, in the low half, when its sixteen
// bytes are those and then the value's: the layout the fills below write.
template <class T>
bool headOf(decltype(T::value) pattern, __m128i* head)
{
    if constexpr (sizeof(T) != 16) {
        return false;
    } else {
        const T probe(pattern);
        unsigned char bytes[16];
        std::memcpy(bytes, static_cast<const void*>(&probe), sizeof bytes);
        if (std::memcmp(bytes + 8, &pattern, sizeof pattern) != 0)
            return false;
        *head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
        return true;
    }
}

// Room for `count` items, none made yet.
template <class T>
QArrayDataPointer<T> unmadeItems(int count)
{
    QArrayDataPointer<T> items(QTypedArrayData<T>::allocate(count));
    Q_CHECK_PTR(items.data());
    return items;
}

inline void storeItem(void* at, __m128i bytes)
{
    _mm_storeu_si128(static_cast<__m128i*>(at), bytes);
}
#endif

}  // namespace

// The items are relocatable, so their bytes are all there is to them: each
// one is a real item's bytes with its own value in place, its padding zero.
template <>
QList<TLint> wordItemsList<TLint>(const int* words, int count)
{
#if defined(__SSE2__)
    __m128i head;
    if (count > 0 && headOf<TLint>(0x5a6b7c8d, &head)) {
        QArrayDataPointer<TLint> list = unmadeItems<TLint>(count);
        char* out = reinterpret_cast<char*>(list.data());
        // The head in the high half too, for the odd items.
        const __m128i high = _mm_slli_si128(head, 8);
        const __m128i zero = _mm_setzero_si128();
        int i = 0;
        for (; i + 4 <= count; i += 4, out += 64) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
            // {v0, 0, v1, 0} and {v2, 0, v3, 0}
            const __m128i low2 = _mm_unpacklo_epi32(four, zero);
            const __m128i high2 = _mm_unpackhi_epi32(four, zero);
            storeItem(out, _mm_unpacklo_epi64(head, low2));
            storeItem(out + 16, _mm_unpackhi_epi64(high, low2));
            storeItem(out + 32, _mm_unpacklo_epi64(head, high2));
            storeItem(out + 48, _mm_unpackhi_epi64(high, high2));
        }
        for (; i < count; ++i, out += 16)
            storeItem(out, _mm_unpacklo_epi64(head, _mm_cvtsi32_si128(words[i])));
        list.size = count;
        return QList<TLint>(std::move(list));
    }
#endif
    return itemsOneByOne<TLint>(words, count);
}

template <>
QList<TLlong> wordItemsList<TLlong>(const int* words, int count)
{
#if defined(__SSE2__)
    __m128i head;
    if (count > 0 && headOf<TLlong>(0x0123456789abcdefULL, &head)) {
        QArrayDataPointer<TLlong> list = unmadeItems<TLlong>(count);
        char* out = reinterpret_cast<char*>(list.data());
        const __m128i high = _mm_slli_si128(head, 8);
        int i = 0;
        // Low word first: on this little-endian host, the value's own bytes.
        for (; i + 2 <= count; i += 2, out += 32) {
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 2 * i));
            storeItem(out, _mm_unpacklo_epi64(head, two));
            storeItem(out + 16, _mm_unpackhi_epi64(high, two));
        }
        if (i < count)
            storeItem(out,
                      _mm_unpacklo_epi64(
                          head, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words + 2 * i))));
        list.size = count;
        return QList<TLlong>(std::move(list));
    }
#endif
    return itemsOneByOne<TLlong>(words, count);
}

}  // namespace tl::core::detail
