// libFuzzer target for the decoders of bytes that come from the server. The
// first input byte picks the road; the other bytes are the stream (zero-padded
// to whole words). Road numbers never change: new roads are appended.
//
//   0  a server error: tl::TLError::create
//   1  a transport message: tl::MTModel::create
//
// A decoded object is written, decoded again and written again: both writes
// must give the same bytes, byteSize their length, and its texts must print.
// RVException (TLBadTypeIdException included) is the expected failure of bad
// input; anything else, a sanitizer report or a leak is a finding.

#include "tl/schema/testsupport.h"

#include <QByteArray>
#include <QHash>
#include <QSharedPointer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using tl::core::RVLModel;
using tl::core::TLstream;

namespace {

[[noreturn]] void finding(const char* what, quint32 id)
{
    std::fprintf(stderr, "finding: %s (constructor 0x%08x)\n", what, id);
    std::abort();
}

QByteArray bytesOf(const RVLModel& object)
{
    TLstream stream;
    object.write(stream);
    if (stream.byteSize() != object.byteSize())
        finding("byteSize differs from the bytes written", object.typeId());
    return stream.toByteArray();
}

// The generated table of every model constructor, by id: its abstract type's
// create.
const tl::testsupport::ModelCase* modelCase(quint32 id)
{
    static const QHash<quint32, const tl::testsupport::ModelCase*> byId = [] {
        QHash<quint32, const tl::testsupport::ModelCase*> out;
        for (const auto& c : tl::testsupport::modelCases())
            out.insert(c.id, &c);
        return out;
    }();
    return byId.value(id);
}

QSharedPointer<RVLModel> decodeError(TLstream& stream)
{
    const int start = stream.readCursor();
    const QSharedPointer<tl::TLError> error = tl::TLError::create(stream);
    const quint32 id = static_cast<quint32>(std::as_const(stream)[start]);
    if (!error)
        finding("null error", id);
    if (error->typeId() != id)
        finding("typeId differs from the id read", id);
    if (!error->isError())
        finding("an error that is no error", id);
    if (stream.readCursor() <= start || stream.readCursor() > stream.size())
        finding("read cursor out of place", id);
    return error;
}

// The same words through the error interface's factory and the family's own.
void checkOtherFactories(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    TLstream copy = input;
    const QSharedPointer<tl::RVLError> viaInterface = tl::RVLError::create(copy);
    if (bytesOf(*viaInterface) != bytes)
        finding("RVLError::create reads otherwise", id);
    const tl::testsupport::ModelCase* c = modelCase(id);
    if (!c)
        finding("an error id without its class in the tables", id);
    TLstream again = input;
    if (bytesOf(*c->create(again)) != bytes)
        finding("the family's create reads otherwise", id);
}

QSharedPointer<RVLModel> decodeTransport(TLstream& stream)
{
    const int start = stream.readCursor();
    const QSharedPointer<tl::MTModel> message = tl::MTModel::create(stream);
    const quint32 id = static_cast<quint32>(std::as_const(stream)[start]);
    if (!message)
        finding("null transport message", id);
    if (message->typeId() != id)
        finding("typeId differs from the id read", id);
    if (stream.readCursor() <= start || stream.readCursor() > stream.size())
        finding("read cursor out of place", id);
    return message;
}

// The same words through the transport's object factory and the message's
// own abstract type; its downcast accessors answer for its class only.
void checkTransportFactories(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    TLstream copy = input;
    const QSharedPointer<tl::MTObject> viaObject = tl::MTObject::create(copy);
    const auto* model = dynamic_cast<const RVLModel*>(viaObject.data());
    if (!model || bytesOf(*model) != bytes)
        finding("MTObject::create reads otherwise", id);
    const tl::testsupport::ModelCase* c = modelCase(id);
    if (!c)
        finding("a transport id without its class in the tables", id);
    TLstream again = input;
    const QSharedPointer<RVLModel> own = c->create(again);
    if (bytesOf(*own) != bytes)
        finding("the abstract type's create reads otherwise", id);
    if (!c->checkAccessors(own.data()).isEmpty())
        finding("a downcast accessor answers for another class", id);
}

struct Road {
    QSharedPointer<RVLModel> (*decode)(TLstream&);
    void (*alsoCheck)(const TLstream& input, const QByteArray& bytes, quint32 id);
};

const Road kRoads[] = {
    {&decodeError, &checkOtherFactories},          // 0
    {&decodeTransport, &checkTransportFactories},  // 1
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] >= std::size(kRoads))
        return -1;  // not an input of any road
    const Road& road = kRoads[data[0]];
    const TLstream input(data + 1, static_cast<quint32>(size - 1));

    TLstream stream = input;
    QSharedPointer<RVLModel> object;
    try {
        object = road.decode(stream);
    } catch (const RVException&) {
        return 0;
    }
    const quint32 id = object->typeId();
    (void)object->toString();
    (void)object->valueString();

    const QByteArray first = bytesOf(*object);
    TLstream written;
    written.fromByteArray(first);
    QSharedPointer<RVLModel> back;
    try {
        back = road.decode(written);
    } catch (const RVException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        finding("a written object does not decode", id);
    }
    if (written.readCursor() != written.size())
        finding("a written object decodes short", id);
    if (bytesOf(*back) != first)
        finding("the second write differs from the first", id);
    if (back->toString() != object->toString() || back->valueString() != object->valueString())
        finding("the texts differ after the round trip", id);
    road.alsoCheck(input, first, id);
    return 0;
}
