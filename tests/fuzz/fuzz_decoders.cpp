// libFuzzer target for the decoders of bytes that come from the server. The
// first input byte picks the road; the other bytes are the stream (zero-padded
// to whole words). Road numbers never change: new roads are appended.
//
//   0  a server error: tl::TLError::create
//   1  a transport message: tl::MTModel::create
//   2  a one-update transient container as the application manager reads an
//      unsolicited one: a default-built TL_transientUpdatesShort, fromStream
//   3  the same for the list container TL_transientUpdates
//   4  a transient update: tl::updates::TLTransientUpdate::create
//   5  an account state: tl::updates::TLAccountState::create
//   6  an account difference: tl::updates::TLAccountDifference::create
//   7  any object: tl::TLObject::create
//   8  any transport object: tl::MTObject::create
//   9- the readers of other outside bytes: see roads.h
//
// BRIVOLA_FUZZ_ROAD=<n> in the environment keeps the run to road n (inputs
// of other roads are refused), for a long run of one road. At the end the
// target prints per road how many inputs it ran and how many the road's
// reader took whole (BRIVOLA_FUZZ_COUNTS=0 leaves that out).
//
// A decoded object is written, decoded again and written again: both writes
// must give the same bytes, byteSize their length, and its texts must print.
// RVException (TLBadTypeIdException included) is the expected failure of bad
// input; anything else, a sanitizer report or a leak is a finding.

#include "tests/fuzz/roads.h"
#include "tl/schema/testsupport.h"

#include <QByteArray>
#include <QHash>
#include <QSharedPointer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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

// What every decoder returns: an object of the id it began at, the read
// cursor moved on and still inside the stream.
void checkRead(const RVLModel* object, const TLstream& stream, int start, const char* null)
{
    const quint32 id = static_cast<quint32>(stream[start]);
    if (!object)
        finding(null, id);
    if (object->typeId() != id)
        finding("typeId differs from the id read", id);
    if (stream.readCursor() <= start || stream.readCursor() > stream.size())
        finding("read cursor out of place", id);
}

QSharedPointer<RVLModel> decodeError(TLstream& stream)
{
    const int start = stream.readCursor();
    const QSharedPointer<tl::TLError> error = tl::TLError::create(stream);
    checkRead(error.data(), std::as_const(stream), start, "null error");
    if (!error->isError())
        finding("an error that is no error", error->typeId());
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
    checkRead(message.data(), std::as_const(stream), start, "null transport message");
    return message;
}

// The same words through the abstract type's own create (the generated
// tables name it); the downcast accessors answer for the object's class only.
QSharedPointer<RVLModel> checkOwnCase(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    const tl::testsupport::ModelCase* c = modelCase(id);
    if (!c)
        finding("an id without its class in the tables", id);
    TLstream again = input;
    const QSharedPointer<RVLModel> own = c->create(again);
    if (bytesOf(*own) != bytes)
        finding("the abstract type's create reads otherwise", id);
    if (!c->checkAccessors(own.data()).isEmpty())
        finding("a downcast accessor answers for another class", id);
    return own;
}

// The same words through the transport's object factory and the message's
// own abstract type.
void checkTransportFactories(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    TLstream copy = input;
    const QSharedPointer<tl::MTObject> viaObject = tl::MTObject::create(copy);
    const auto* model = dynamic_cast<const RVLModel*>(viaObject.data());
    if (!model || bytesOf(*model) != bytes)
        finding("MTObject::create reads otherwise", id);
    checkOwnCase(input, bytes, id);
}

// As the application manager reads an unsolicited container: a default-built
// object that reads itself (its fromStream checks the id).
template <class Container>
QSharedPointer<RVLModel> decodeContainer(TLstream& stream)
{
    const int start = stream.readCursor();
    const auto container = QSharedPointer<Container>::create();
    container->fromStream(stream);
    checkRead(container.data(), std::as_const(stream), start, "null container");
    return container;
}

// Through an abstract type's factory.
template <class Type>
QSharedPointer<RVLModel> decodeWith(TLstream& stream)
{
    const int start = stream.readCursor();
    const QSharedPointer<Type> object = Type::create(stream);
    checkRead(object.data(), std::as_const(stream), start, "null object");
    return object;
}

void checkOwnFactory(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    checkOwnCase(input, bytes, id);
}

// A transient update names its organisation in the word after its id; the
// instant update factory reads exactly the instant ones, to the same object.
void checkTransientFactories(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    const QSharedPointer<RVLModel> own = checkOwnCase(input, bytes, id);
    const auto* update = dynamic_cast<const tl::updates::TLTransientUpdate*>(own.data());
    if (!update)
        finding("a transient update of another type", id);
    if (input.size() < 2 || update->organizationId().value != input[1])
        finding("organizationId is not the word after the id", id);
    const bool instant = dynamic_cast<const tl::RVLInstantUpdate*>(own.data()) != nullptr;
    TLstream copy = input;
    QSharedPointer<tl::RVLInstantUpdate> viaInstant;
    try {
        viaInstant = tl::RVLInstantUpdate::create(copy);
    } catch (const RVException&) {
        if (instant)
            finding("the instant update factory refuses an instant update", id);
        return;
    }
    const auto* model = dynamic_cast<const RVLModel*>(viaInstant.data());
    if (!instant || !model || bytesOf(*model) != bytes)
        finding("the instant update factory reads otherwise", id);
}

// Through a root factory whose type is no model itself (TLObject, MTObject):
// every object it builds is one.
template <class Root>
QSharedPointer<RVLModel> decodeRoot(TLstream& stream)
{
    const int start = stream.readCursor();
    const QSharedPointer<Root> object = Root::create(stream);
    const QSharedPointer<RVLModel> model = object.template dynamicCast<RVLModel>();
    checkRead(model.data(), std::as_const(stream), start, "an object that is no model");
    return model;
}

// The generic model factory reads the same object, except the logout
// response, the one object that is no model, which it refuses unread; so does
// the abstract type's own create.
void checkGenericFactories(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    checkOwnCase(input, bytes, id);
    const bool isModel = id != tl::auth::TL_logoutResponse::kTypeId;
    TLstream copy = input;
    try {
        const QSharedPointer<tl::TLModel> viaModel = tl::TLModel::create(copy);
        if (!isModel || bytesOf(*viaModel) != bytes)
            finding("TLModel::create reads otherwise", id);
    } catch (const tl::core::TLBadTypeIdException& e) {
        if (isModel || e.location() != "TLModel::create" || copy.readCursor() != 0)
            finding("TLModel::create refuses otherwise", id);
    }
}

// The transport's model factory and the message's own type read the same.
void checkTransportModel(const TLstream& input, const QByteArray& bytes, quint32 id)
{
    TLstream copy = input;
    if (bytesOf(*tl::MTModel::create(copy)) != bytes)
        finding("MTModel::create reads otherwise", id);
    checkOwnCase(input, bytes, id);
}

struct Road {
    QSharedPointer<RVLModel> (*decode)(TLstream&);
    void (*alsoCheck)(const TLstream& input, const QByteArray& bytes, quint32 id);
};

const Road kRoads[] = {
    {&decodeError, &checkOtherFactories},                                         // 0
    {&decodeTransport, &checkTransportFactories},                                 // 1
    {&decodeContainer<tl::updates::TL_transientUpdatesShort>, &checkOwnFactory},  // 2
    {&decodeContainer<tl::updates::TL_transientUpdates>, &checkOwnFactory},       // 3
    {&decodeWith<tl::updates::TLTransientUpdate>, &checkTransientFactories},      // 4
    {&decodeWith<tl::updates::TLAccountState>, &checkOwnFactory},                 // 5
    {&decodeWith<tl::updates::TLAccountDifference>, &checkOwnFactory},            // 6
    {&decodeRoot<tl::TLObject>, &checkGenericFactories},                          // 7
    {&decodeRoot<tl::MTObject>, &checkTransportModel},                            // 8
};

static_assert(std::size(kRoads) == fuzzroads::kFrameReader);

int onlyRoad = -1;
quint64 ran[fuzzroads::kRoadCount] = {};
quint64 taken[fuzzroads::kRoadCount] = {};

void printCounts()
{
    for (int road = 0; road < fuzzroads::kRoadCount; ++road) {
        if (onlyRoad < 0 || road == onlyRoad)
            std::fprintf(stderr, "road %d: %llu inputs, %llu read whole\n", road,
                         static_cast<unsigned long long>(ran[road]),
                         static_cast<unsigned long long>(taken[road]));
    }
}

// One input of a protocol decoder road; true when it decoded.
bool runDecoder(const Road& road, const uint8_t* data, size_t size)
{
    const TLstream input(data, static_cast<quint32>(size));

    TLstream stream = input;
    QSharedPointer<RVLModel> object;
    try {
        object = road.decode(stream);
    } catch (const RVException&) {
        return false;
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
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* road = std::getenv("BRIVOLA_FUZZ_ROAD"))
        onlyRoad = std::atoi(road);
    const char* counts = std::getenv("BRIVOLA_FUZZ_COUNTS");
    if (!counts || std::strcmp(counts, "0") != 0)
        std::atexit(&printCounts);
    fuzzroads::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || data[0] >= fuzzroads::kRoadCount || (onlyRoad >= 0 && data[0] != onlyRoad))
        return -1;  // not an input of any road, or of the road chosen
    const int road = data[0];
    ++ran[road];
    const bool whole = road < fuzzroads::kFrameReader
                           ? runDecoder(kRoads[road], data + 1, size - 1)
                           : fuzzroads::runReader(road, data + 1, size - 1);
    if (whole)
        ++taken[road];
    return 0;
}
