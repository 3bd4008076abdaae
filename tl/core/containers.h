#pragma once

#include "tl/core/hex.h"
#include "tl/core/rvexception.h"
#include "tl/core/rvlobject.h"
#include "tl/core/tlstream.h"
#include "tl/core/values.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <typeinfo>

// The schema's collections: vectors of values, vectors of objects, maps of
// values and maps to objects, each an RVLObject and a Qt container (the Qt
// base gives append, size, iteration, lookup, insert; copies share their
// items). Written bare: the item count, then the items. TLTypeBoxed puts the
// container's id before that; every field, parameter or result of list or map
// type is declared boxed.
//
// Item types: a value type (TLint, TLlong, TLstring ...) is read with its
// fromStream; an object type T of TLptrVector / TLptrMap is an abstract model
// type with `static QSharedPointer<T> create(TLstream&)`, which peeks the
// constructor id, builds the object and lets it read itself.
//
// A count read from the stream is checked before anything is allocated:
// negative throws "items count < 0", more items than words left throws
// "items count > available" (every item takes at least one word). Writing or
// measuring a pointer container with a null item throws "null item"; printing
// it prints the item as empty text.

namespace tl::core {

constexpr quint32 kVectorTypeId = 0x1CB5C415;
constexpr quint32 kMapTypeId = 0x2DC6D526;

namespace detail {

// Reads an item count and checks it against the words left in the stream.
inline int readItemsCount(TLstream& stream, const char* location)
{
    int count;
    stream >> count;
    if (count < 0)
        throw RVException(location, "items count < 0");
    if (count > stream.size() - stream.readCursor())
        throw RVException(location, "items count > available");
    return count;
}

inline QString joinItems(const QStringList& texts)
{
    return texts.join(QStringLiteral(" , \n\t"));
}

inline QString vectorText(qsizetype count, const QStringList& items)
{
    return QStringLiteral("\titems count = ") + QString::number(count) + QStringLiteral("\n\t{\n") +
           joinItems(items) + QStringLiteral("\n\t}");
}

inline QString mapText(const QStringList& entries)
{
    return QStringLiteral("\t{\n") + joinItems(entries) + QStringLiteral("\n\t}");
}

// Forward iterator over the items of fixed-size values laid out as words
// (a TLint per word, a TLlong per two words, low word first).
template <class T>
struct WordItems {
    static constexpr int kWords = std::is_same_v<T, TLint> ? 1 : 2;
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    WordItems() = default;
    explicit WordItems(const int* p) : at(p) {}
    T operator*() const
    {
        if constexpr (kWords == 1) {
            return T(at[0]);
        } else {
            const quint64 low = static_cast<quint32>(at[0]);
            const quint64 high = static_cast<quint32>(at[1]);
            return T(low | (high << 32));
        }
    }
    WordItems& operator++()
    {
        at += kWords;
        return *this;
    }
    WordItems operator++(int)
    {
        WordItems old = *this;
        at += kWords;
        return old;
    }
    friend difference_type operator-(const WordItems& a, const WordItems& b)
    {
        return (a.at - b.at) / kWords;
    }
    bool operator==(const WordItems&) const = default;

    const int* at = nullptr;
};

// The words of a value written as a fixed number of plain words, the same
// words its write() gives; kWords 0 for other types.
template <class T>
struct PlainWords {
    static constexpr int kWords = 0;
};

template <>
struct PlainWords<TLint> {
    static constexpr int kWords = 1;
    static void put(int* out, const TLint& item) { out[0] = item.value; }
};

template <>
struct PlainWords<TLlong> {
    static constexpr int kWords = 2;
    // Low word first: the value's own bytes on a little-endian host. Copied
    // whole, the compiler moves eight bytes at a time instead of splitting
    // and re-interleaving the halves.
    static void put(int* out, const TLlong& item) { std::memcpy(out, &item.value, 8); }
};

template <>
struct PlainWords<TLdouble> {
    static constexpr int kWords = 2;
    static void put(int* out, const TLdouble& item) { std::memcpy(out, &item.value, 8); }
};

template <>
struct PlainWords<TLBool> {
    static constexpr int kWords = 1;
    static void put(int* out, const TLBool& item) { out[0] = static_cast<int>(item.typeId()); }
};

// The `count` items laid out as words from `words`, in one allocation. Kept
// out of line: inlined into a larger caller, the fill loop, which is bound by
// its stores, also spills registers to the stack.
template <class T>
[[gnu::noinline]] QList<T> wordItemsList(const int* words, int count)
{
    return QList<T>(WordItems<T>(words), WordItems<T>(words + count * WordItems<T>::kWords));
}

// Each item made in one 16-byte store where the host has them, instead of
// one for the vtable pointer and one for the value.
template <>
QList<TLint> wordItemsList<TLint>(const int* words, int count);
template <>
QList<TLlong> wordItemsList<TLlong>(const int* words, int count);

// An abstract model type whose one constructor class, FixedSizeClass, always
// writes kFixedByteSize bytes.
template <class T>
concept HasFixedSizeClass = requires
{
    typename T::FixedSizeClass;
    {
        T::kFixedByteSize
        } -> std::convertible_to<int>;
};

// Asks the cache for the memory from `object` up to `next`, at most
// kPrefetchBytes; only the first line when `next` lies before it.
inline void prefetchUpTo(const void* object, const void* next)
{
    constexpr std::uintptr_t kLine = 64;
    constexpr std::uintptr_t kPrefetchBytes = 4096;
    if (!object)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(object);
    const auto to = reinterpret_cast<std::uintptr_t>(next);
    const std::uintptr_t length = to > from ? std::min(to - from, kPrefetchBytes) : 1;
    const char* at = static_cast<const char*>(object);
    for (std::uintptr_t offset = 0; offset < length; offset += kLine)
        __builtin_prefetch(at + offset, 1);
}

template <class P>
const P& nonNull(const P& item, const char* location)
{
    if (!item)
        throw RVException(location, "null item");
    return item;
}

}  // namespace detail

// Vector of values held by value.
template <class T>
class TLvector : public RVLObject, public QList<T> {
public:
    using QList<T>::QList;
    TLvector() = default;

    quint32 typeId() const override { return kVectorTypeId; }

    // 4 + the items' sizes.
    int byteSize() const override
    {
        int total = 4;
        for (const T& item : *this)
            total += item.T::byteSize();
        return total;
    }

    void write(TLstream& stream) const override
    {
        if constexpr (detail::PlainWords<T>::kWords > 0) {
            // The count and every item in one step.
            using Words = detail::PlainWords<T>;
            const int count = static_cast<int>(this->size());
            const qint64 units = 1 + qint64(count) * Words::kWords;
            // More words than a stream can hold: writeSpace() throws.
            int* out = stream.writeSpace(units > std::numeric_limits<int>::max() ? -1 : int(units));
            out[0] = count;
            const T* items = this->constData();
            for (int i = 0; i < count; ++i)
                Words::put(out + 1 + i * Words::kWords, items[i]);
        } else {
            stream << static_cast<int>(this->size());
            for (const T& item : *this)
                item.T::write(stream);
        }
    }

    // Resizes to the count (surplus dropped, new items default), then reads
    // every item in place, in order.
    void fromStream(TLstream& stream) override
    {
        const int count = detail::readItemsCount(stream, "TLvector::fromStream");
        if constexpr (std::is_same_v<T, TLint> || std::is_same_v<T, TLlong>) {
            // Fixed-size items that surely fit: built straight from their
            // words in one allocation, as reading them one by one would.
            using Words = detail::WordItems<T>;
            const int start = stream.readCursor();
            if (qint64(count) * Words::kWords <= stream.size() - start) {
                const int* words = stream.constData() + start;
                QList<T>::operator=(detail::wordItemsList<T>(words, count));
                stream.moveReadCursor(start + count * Words::kWords);
                return;
            }
        }
        this->resize(count);
        T* items = this->data();
        for (int i = 0; i < count; ++i)
            items[i].T::fromStream(stream);
    }

    QString toString() const override
    {
        QStringList items;
        items.reserve(this->size());
        for (const T& item : *this)
            items.append(item.toString());
        return detail::vectorText(this->size(), items);
    }

    QString valueString() const override
    {
        QStringList parts;
        parts.reserve(this->size() + 1);
        parts.append(hexWord(static_cast<quint32>(this->size())));
        for (const T& item : *this)
            parts.append(item.valueString());
        return parts.join(QLatin1Char(' '));
    }
};

// Vector of shared objects of an abstract model type T.
template <class T>
class TLptrVector : public RVLObject, public QList<QSharedPointer<T>> {
public:
    using QList<QSharedPointer<T>>::QList;
    TLptrVector() = default;
    TLptrVector(const TLptrVector&) = default;
    TLptrVector(TLptrVector&&) = default;
    TLptrVector& operator=(const TLptrVector&) = default;
    TLptrVector& operator=(TLptrVector&&) = default;

    // Releases the items front to back, as the list itself would. An item
    // read from a stream is usually followed in memory by the objects it
    // holds, up to the next item: that range is fetched a few items ahead, so
    // a tree larger than the caches is not freed one cache miss after another.
    ~TLptrVector() override
    {
        constexpr qsizetype kAhead = 16;
        const qsizetype count = this->size();
        if (count <= kAhead || !this->isDetached())
            return;
        QSharedPointer<T>* items = this->data();
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype ahead = i + kAhead;
            if (ahead < count)
                detail::prefetchUpTo(items[ahead].data(),
                                     ahead + 1 < count ? items[ahead + 1].data() : nullptr);
            items[i].reset();
        }
    }

    quint32 typeId() const override { return kVectorTypeId; }

    int byteSize() const override
    {
        int total = 4;
        if constexpr (detail::HasFixedSizeClass<T>) {
            // An item of the type's one fixed-size class is not asked; any
            // other is.
            const std::type_info* fixed = &typeid(typename T::FixedSizeClass);
            for (const QSharedPointer<T>& item : *this) {
                const T& object = *detail::nonNull(item, "TLptrVector::byteSize");
                total += &typeid(object) == fixed ? T::kFixedByteSize : object.byteSize();
            }
        } else {
            for (const QSharedPointer<T>& item : *this)
                total += detail::nonNull(item, "TLptrVector::byteSize")->byteSize();
        }
        return total;
    }

    // The count, then each item with its own constructor id.
    void write(TLstream& stream) const override
    {
        stream << static_cast<int>(this->size());
        for (const QSharedPointer<T>& item : *this)
            detail::nonNull(item, "TLptrVector::write")->write(stream);
    }

    // Resizes to the count (new slots null), then fills slot i with
    // T::create(stream), in order; a failure leaves the later slots null.
    void fromStream(TLstream& stream) override
    {
        const int count = detail::readItemsCount(stream, "TLptrVector::fromStream");
        this->resize(count);
        for (int i = 0; i < count; ++i)
            (*this)[i] = T::create(stream);
    }

    QString toString() const override
    {
        QStringList items;
        items.reserve(this->size());
        for (const QSharedPointer<T>& item : *this)
            items.append(item ? item->toString() : QString());
        return detail::vectorText(this->size(), items);
    }

    QString valueString() const override
    {
        QStringList parts;
        parts.reserve(this->size() + 1);
        parts.append(hexWord(static_cast<quint32>(this->size())));
        for (const QSharedPointer<T>& item : *this)
            parts.append(item ? item->valueString() : QString());
        return parts.join(QLatin1Char(' '));
    }
};

// Map of value keys to values, in ascending key order.
template <class K, class V>
class TLmap : public RVLObject, public QMap<K, V> {
public:
    using QMap<K, V>::QMap;
    TLmap() = default;

    quint32 typeId() const override { return kMapTypeId; }

    int byteSize() const override
    {
        int total = 4;
        for (auto it = this->cbegin(); it != this->cend(); ++it)
            total += it.key().byteSize() + it.value().byteSize();
        return total;
    }

    // The count, then key and value of each entry in key order.
    void write(TLstream& stream) const override
    {
        stream << static_cast<int>(this->size());
        for (auto it = this->cbegin(); it != this->cend(); ++it) {
            it.key().write(stream);
            it.value().write(stream);
        }
    }

    // Empties the map, then reads count entries; a repeated key replaces the
    // earlier value.
    void fromStream(TLstream& stream) override
    {
        this->clear();
        const int count = detail::readItemsCount(stream, "TLmap::fromStream");
        for (int i = 0; i < count; ++i) {
            K key;
            key.fromStream(stream);
            V value;
            value.fromStream(stream);
            this->insert(key, value);
        }
    }

    QString toString() const override
    {
        QStringList entries;
        entries.reserve(this->size());
        for (auto it = this->cbegin(); it != this->cend(); ++it)
            entries.append(it.key().toString() + QStringLiteral(" -> ") + it.value().toString());
        return detail::mapText(entries);
    }

    QString valueString() const override
    {
        QStringList parts;
        parts.reserve(2 * this->size() + 1);
        parts.append(hexWord(static_cast<quint32>(this->size())));
        for (auto it = this->cbegin(); it != this->cend(); ++it) {
            parts.append(it.key().valueString());
            parts.append(it.value().valueString());
        }
        return parts.join(QLatin1Char(' '));
    }
};

// Map of value keys to shared objects of an abstract model type V.
template <class K, class V>
class TLptrMap : public RVLObject, public QMap<K, QSharedPointer<V>> {
public:
    using QMap<K, QSharedPointer<V>>::QMap;
    TLptrMap() = default;

    quint32 typeId() const override { return kMapTypeId; }

    int byteSize() const override
    {
        int total = 4;
        for (auto it = this->cbegin(); it != this->cend(); ++it)
            total +=
                it.key().byteSize() + detail::nonNull(it.value(), "TLptrMap::byteSize")->byteSize();
        return total;
    }

    // The count, then each key (bare) and value (with its constructor id).
    void write(TLstream& stream) const override
    {
        stream << static_cast<int>(this->size());
        for (auto it = this->cbegin(); it != this->cend(); ++it) {
            it.key().write(stream);
            detail::nonNull(it.value(), "TLptrMap::write")->write(stream);
        }
    }

    // Empties the map, then reads count entries, each value with V::create;
    // a repeated key replaces the earlier value.
    void fromStream(TLstream& stream) override
    {
        this->clear();
        const int count = detail::readItemsCount(stream, "TLptrMap::fromStream");
        for (int i = 0; i < count; ++i) {
            K key;
            key.fromStream(stream);
            this->insert(key, V::create(stream));
        }
    }

    QString toString() const override
    {
        QStringList entries;
        entries.reserve(this->size());
        for (auto it = this->cbegin(); it != this->cend(); ++it)
            entries.append(it.key().toString() + QStringLiteral(" -> ") +
                           (it.value() ? it.value()->toString() : QString()));
        return detail::mapText(entries);
    }

    QString valueString() const override
    {
        QStringList parts;
        parts.reserve(2 * this->size() + 1);
        parts.append(hexWord(static_cast<quint32>(this->size())));
        for (auto it = this->cbegin(); it != this->cend(); ++it) {
            parts.append(it.key().valueString());
            parts.append(it.value() ? it.value()->valueString() : QString());
        }
        return parts.join(QLatin1Char(' '));
    }
};

// A container C preceded on the wire by its own id (C::typeId()).
template <class C>
class TLTypeBoxed : public C {
public:
    using C::C;
    TLTypeBoxed() = default;
    TLTypeBoxed(const C& bare) : C(bare) {}
    TLTypeBoxed(C&& bare) : C(std::move(bare)) {}

    // 4 + the bare size.
    int byteSize() const override { return 4 + C::byteSize(); }

    void write(TLstream& stream) const override
    {
        stream << static_cast<int>(C::typeId());
        C::write(stream);
    }

    // One word with readOneUnit(); other than the container id it throws
    // TLBadTypeIdException("TLTypeBoxed::fromStream", word, id).
    void fromStream(TLstream& stream) override
    {
        const quint32 word = static_cast<quint32>(stream.readOneUnit());
        if (word != C::typeId())
            throw TLBadTypeIdException("TLTypeBoxed::fromStream", word, C::typeId());
        C::fromStream(stream);
    }

    QString toString() const override
    {
        return QStringLiteral("\n\t{typeid = 0x") + hexWord(C::typeId()) + QStringLiteral("}\n") +
               C::toString();
    }

    QString valueString() const override
    {
        return hexWord(C::typeId()) + QLatin1Char(' ') + C::valueString();
    }
};

}  // namespace tl::core
