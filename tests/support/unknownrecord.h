#pragma once

// A record of a constructor the client does not know: the abstract type
// `Base` under the type id `Id`, for the paths that must refuse one. It
// writes and reads nothing.

#include "tl/core/tlstream.h"

#include <QString>
#include <QtGlobal>

#include <utility>

namespace testsupport {

template <class Base, quint32 Id = 0x0badf00du>
class UnknownRecord final : public Base {
public:
    template <typename... Args>
    explicit UnknownRecord(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    quint32 typeId() const override { return Id; }
    int byteSize() const override { return 4; }
    void write(tl::core::TLstream&) const override {}
    void fromStream(tl::core::TLstream&) override {}
    QString toString() const override { return QString(); }
    QString valueString() const override { return QString(); }
};

}  // namespace testsupport
