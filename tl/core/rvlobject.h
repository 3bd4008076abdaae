#pragma once

#include <QString>
#include <QtGlobal>

namespace tl::core {

class TLstream;

// Root of every protocol object, value and container.
class RVLObject {
public:
    RVLObject() = default;
    RVLObject(const RVLObject&) = default;
    RVLObject(RVLObject&&) = default;
    RVLObject& operator=(const RVLObject&) = default;
    RVLObject& operator=(RVLObject&&) = default;
    // Inline, so that destroying a value member costs nothing.
    virtual ~RVLObject() = default;

    virtual bool isModel() const;
    virtual bool isRequest() const;
    // The 32-bit constructor id.
    virtual quint32 typeId() const = 0;
    // Bytes that write() produces.
    virtual int byteSize() const = 0;
    virtual void write(TLstream& stream) const = 0;
    virtual void fromStream(TLstream& stream) = 0;
    // Multi-line readable text.
    virtual QString toString() const = 0;
    // One-line compact text.
    virtual QString valueString() const = 0;
};

// Root of every model (constructor). Writes its id and then its fields; reads
// and checks the id, then its fields. Derived classes override typeId and,
// when they have fields, writeFields, readFields, fieldsByteSize, toString
// and valueString.
class RVLModel : public virtual RVLObject {
public:
    bool isModel() const override;
    // fieldsByteSize() + 4.
    int byteSize() const override;
    // typeId() as one word, then writeFields().
    void write(TLstream& stream) const override;
    // One word with readOneUnit(); a word other than typeId() throws
    // TLBadTypeIdException("RVLModel::fromStream", word, typeId()) with the
    // cursor after the word; else readFields().
    void fromStream(TLstream& stream) override;
    // Empty texts.
    QString toString() const override;
    QString valueString() const override;

    // Interface predicates: true in the classes of the matching interface.
    virtual bool isError() const;
    virtual bool isAuthorizationResponse() const;
    virtual bool isTempAuthorizationResponse() const;
    virtual bool isLogoutResponse() const;
    virtual bool isTempPermission() const;
    virtual bool isTempPermissionSet() const;
    virtual bool isTempUserAuthorizationResponse() const;

    // Defaults: nothing written, nothing read, 0 bytes.
    virtual void writeFields(TLstream& stream) const;
    virtual void readFields(TLstream& stream);
    virtual int fieldsByteSize() const;
};

// Root of every request (method). Requests are written, never read.
// Derived classes override typeId, byteSize (parameters + 4), write (id, then
// the parameters) and valueString (the id as 8 hex digits, then each
// parameter's valueString, joined by one blank).
class RVLRequest : public virtual RVLObject {
public:
    bool isRequest() const override;
    // Throws RVException("RVLRequest::fromStream", "not implemented").
    void fromStream(TLstream& stream) override;
    // valueString().
    QString toString() const override;
};

}  // namespace tl::core
