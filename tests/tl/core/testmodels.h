#pragma once

// A small abstract model type with three constructors, written as generated
// types are, for exercising the object model and the pointer containers.

#include "tl/core/tlcore.h"

#include <QList>
#include <QSharedPointer>

#include <utility>

namespace testtl {

using tl::core::TLint;
using tl::core::TLstream;
using tl::core::TLstring;

// Values of the TL_itemNum objects destroyed so far, in order.
inline QList<int>& destroyedLog()
{
    static QList<int> log;
    return log;
}

class TL_itemNum;
class TL_itemText;
class TL_itemEmpty;

class TLItem : public virtual tl::TLModel {
public:
    virtual TL_itemNum* asItemNum() { return nullptr; }
    virtual TL_itemText* asItemText() { return nullptr; }
    virtual TL_itemEmpty* asItemEmpty() { return nullptr; }

    static QSharedPointer<TLItem> create(TLstream& stream);
};

class TL_itemNum final : public TLItem {
public:
    static constexpr quint32 kId = 0x11223344;
    TL_itemNum() = default;
    explicit TL_itemNum(const TLint& n) : num(n) {}
    ~TL_itemNum() override { destroyedLog().append(num.value); }

    quint32 typeId() const override { return kId; }
    void writeFields(TLstream& s) const override { num.write(s); }
    void readFields(TLstream& s) override { num.fromStream(s); }
    int fieldsByteSize() const override { return num.byteSize(); }
    QString toString() const override { return QStringLiteral("\t[num] = ") + num.toString(); }
    QString valueString() const override { return num.valueString(); }
    TL_itemNum* asItemNum() override { return this; }

    TLint num;
};

class TL_itemText final : public TLItem {
public:
    static constexpr quint32 kId = 0x55667788;
    TL_itemText() = default;
    explicit TL_itemText(const TLstring& t) : text(t) {}

    quint32 typeId() const override { return kId; }
    void writeFields(TLstream& s) const override { text.write(s); }
    void readFields(TLstream& s) override { text.fromStream(s); }
    int fieldsByteSize() const override { return text.byteSize(); }
    QString toString() const override { return QStringLiteral("\t[text] = ") + text.toString(); }
    QString valueString() const override { return text.valueString(); }
    TL_itemText* asItemText() override { return this; }

    TLstring text;
};

class TL_itemEmpty final : public TLItem {
public:
    static constexpr quint32 kId = 0x2890F9A0;
    quint32 typeId() const override { return kId; }
    TL_itemEmpty* asItemEmpty() override { return this; }
};

inline QSharedPointer<TLItem> TLItem::create(TLstream& stream)
{
    const quint32 id = static_cast<quint32>(std::as_const(stream)[stream.readCursor()]);
    QSharedPointer<TLItem> item;
    switch (id) {
        case TL_itemNum::kId:
            item = QSharedPointer<TL_itemNum>::create();
            break;
        case TL_itemText::kId:
            item = QSharedPointer<TL_itemText>::create();
            break;
        case TL_itemEmpty::kId:
            item = QSharedPointer<TL_itemEmpty>::create();
            break;
        default:
            throw tl::core::TLBadTypeIdException("TLItem::create", id, 0);
    }
    item->fromStream(stream);
    return item;
}

inline QSharedPointer<TLItem> num(int n)
{
    return QSharedPointer<TL_itemNum>::create(n);
}

inline QSharedPointer<TLItem> text(const char* t)
{
    return QSharedPointer<TL_itemText>::create(TLstring(t));
}

}  // namespace testtl
