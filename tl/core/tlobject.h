#pragma once

#include "tl/core/rvlobject.h"

#include <QSharedPointer>

// Bases of the application protocol's and the transport protocol's objects.
// Inheritance among the model and request bases is public and virtual, so a
// class reaching RVLObject along several paths holds one RVLObject.
//
// A generated abstract type derives from `virtual tl::TLModel` (or from
// `virtual tl::core::RVLModel`), declares one downcast accessor per
// constructor and a `static QSharedPointer<Type> create(tl::core::TLstream&)`;
// its constructor classes derive from it. Generated requests derive from
// tl::TLRequest or one of the request bases of tl/core/requests.h.

namespace tl {

// Marker of the application protocol's objects.
class TLObject : public virtual core::RVLObject {
public:
    // Reads any model object that is a TLObject. Generated with the schema.
    static QSharedPointer<TLObject> create(core::TLstream& stream);
};

// Base of the application's abstract model types.
class TLModel : public virtual TLObject, public virtual core::RVLModel {
public:
    // Reads any model object that is a TLModel. Generated with the schema.
    static QSharedPointer<TLModel> create(core::TLstream& stream);
};

// Base of the application's requests.
class TLRequest : public virtual TLObject, public virtual core::RVLRequest {
public:
    // Requests are never read: throws RVException("TLRequest::create",
    // "not implemented") with the stream untouched.
    static QSharedPointer<TLRequest> create(core::TLstream& stream);
};

// The same three for the transport protocol's own objects.
class MTObject : public virtual core::RVLObject {
public:
    // Defined with the transport factories.
    static QSharedPointer<MTObject> create(core::TLstream& stream);
};

class MTModel : public virtual MTObject, public virtual core::RVLModel {
public:
    // Defined with the transport factories.
    static QSharedPointer<MTModel> create(core::TLstream& stream);
};

class MTRequest : public virtual MTObject, public virtual core::RVLRequest {
public:
    // Defined with the transport factories; requests are never read.
    static QSharedPointer<MTRequest> create(core::TLstream& stream);
};

}  // namespace tl
