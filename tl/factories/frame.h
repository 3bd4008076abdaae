#pragma once

#include "tl/core/tlcore.h"

#include <QSharedPointer>
#include <QString>

// What every generated factory and field operation shares. A factory peeks
// the constructor id without moving the read cursor, switches on it, builds
// the matching class in one allocation and lets the object read itself (which
// consumes the id again and checks it). There is no registry and no fallback:
// an unknown id throws TLBadTypeIdException("<Type>::create", id, 0) with the
// stream unread.

namespace tl::factories {

[[noreturn]] void wrongId(quint32 word, quint32 id);

// The word at the read cursor. Goes through the read-only word access, so a
// shared stream is not detached; at the end of the stream it throws
// RVException("TLstream::operator[]", "invalid position").
inline quint32 peekId(const core::TLstream& stream)
{
    return static_cast<quint32>(stream[stream.readCursor()]);
}

// A default-constructed T, object and counts in one allocation, filled by its
// own fromStream. A failure releases the object and passes the exception on.
// The result is a pointer to its Result part (a base of T), built in place.
template <class T, class Result = T>
QSharedPointer<Result> readObject(core::TLstream& stream)
{
    QSharedPointer<T> object = QSharedPointer<T>::create();
    object->fromStream(stream);
    return object;
}

// Reads the constructor id of a model reading itself: one word with
// readOneUnit(); another word than `id` throws
// TLBadTypeIdException("RVLModel::fromStream", word, id), the word consumed.
inline void checkId(core::TLstream& stream, quint32 id)
{
    const quint32 word = static_cast<quint32>(stream.readOneUnit());
    if (Q_UNLIKELY(word != id))
        wrongId(word, id);
}

// Throws TLBadTypeIdException(location, id, 0).
[[noreturn]] void badTypeId(const char* location, quint32 id);

// Throws RVException(location, "not implemented"): the factories of request
// bases and of interfaces that no model implements read nothing.
[[noreturn]] void refuse(const char* location);

// Throws RVException(location, "null field <field>").
[[noreturn]] void nullField(const char* location, const char* field);

// An object field that is written or measured must be set.
template <class P>
const P& nonNull(const P& pointer, const char* location, const char* field)
{
    if (Q_UNLIKELY(!pointer))
        nullField(location, field);
    return pointer;
}

// Texts of an object field; a null field prints as empty text.
template <class P>
QString text(const P& pointer)
{
    return pointer ? pointer->toString() : QString();
}

template <class P>
QString valueText(const P& pointer)
{
    return pointer ? pointer->valueString() : QString();
}

}  // namespace tl::factories
