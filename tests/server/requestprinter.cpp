/*
 * Turns the requests a session server has recorded into text lines for a sink. A timer drives
 * print(), which parses the records that are new since its last pass, words them through the
 * helpers below and then lets the server trim them. Two counters carry the position from one pass
 * to the next, one for recorded items and one for refused requests.
 */
#include "tests/server/requestprinter.h"

#include "tests/server/sessions.h"
#include "tl/core/rvexception.h"
#include "tl/core/tlstream.h"
#include "tl/schema/auth/phone.h"
#include "tl/schema/testsupport.h"

#include <QTextStream>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace testserver {

namespace {

using tl::core::TLstring;

// "TLPCheckPhone" for a tl::auth::TLPCheckPhone.
QString typeName(const tl::core::RVLObject& object)
{
    int status = 0;
    char* full = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    QString name = status == 0 && full ? QString::fromLatin1(full) : QString();
    // The demangler allocates its result with malloc, so it is released here; on failure the
    // pointer is null, which free accepts.
    std::free(full);
    // For "tl::auth::TLPCheckPhone" the last "::" is at 8, mid(9) gives ":TLPCheckPhone", and
    // remove() drops the colon left over. Without a "::" the index is -1 and the whole name stays.
    return name.mid(name.lastIndexOf(QLatin1String("::")) + 1).remove(QLatin1Char(':'));
}

QString textOf(const TLstring& text)
{
    return QLatin1Char('"') + QString::fromStdString(text.cdata(TLstring::kTypeId)->value) +
           QLatin1Char('"');
}

QString details(const tl::core::RVLRequest& request, const RequestPrinter::TokenCheck& issued)
{
    if (auto* r = dynamic_cast<const tl::auth::TLPCheckPhone*>(&request))
        return textOf(r->phoneNumber);
    if (auto* r = dynamic_cast<const tl::auth::TLPSendCode*>(&request)) {
        const QString token =
            QString::fromStdString(r->recaptchaToken.cdata(TLstring::kTypeId)->value);
        // A request without a delivery type prints as type 00000000.
        const quint32 type = r->deliveryType ? r->deliveryType->typeId() : 0;
        return textOf(r->phoneNumber) +
               QStringLiteral(" type %1 ").arg(type, 8, 16, QLatin1Char('0')) +
               textOf(r->langCode) +
               (issued && issued(token) ? QStringLiteral(" token issued")
                                        : QStringLiteral(" token unknown"));
    }
    if (auto* r = dynamic_cast<const tl::auth::TLPAuthorizeAccount*>(&request))
        return textOf(r->phoneNumber);
    if (auto* r = dynamic_cast<const tl::auth::TLPCancelCodeDelivery*>(&request))
        return textOf(r->phoneNumber);
    // A request type without a branch above prints its own words, so one that carries a secret
    // needs its own branch.
    return request.valueString();
}

// The first line of `text` (at most 240 characters of it) and the size, for a
// request of `bytes` bytes.
QString shortened(const QString& text, qsizetype bytes)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return text.left(qMin(end < 0 ? text.size() : end, qsizetype(240))) +
           QStringLiteral(" ... (%1 bytes)").arg(bytes);
}

}  // namespace

RequestPrinter::RequestPrinter(SessionServer& sessions, TokenCheck issued, LineSink sink)
    : sessions_(sessions), issued_(std::move(issued)), sink_(std::move(sink))
{
    if (!sink_) {
        sink_ = [](const QString& line) {
            QTextStream out(stdout);
            out << line << Qt::endl;
        };
    }
    // The lambda holds `this`; the timer is a member, so it cannot fire after the printer is gone.
    QObject::connect(&timer_, &QTimer::timeout, [this] { print(); });
    timer_.start(50);
}

void RequestPrinter::print()
{
    qsizetype count = 0;
    {
        // This list lives only inside the block, so it no longer holds the records when they are
        // trimmed.
        const QList<ClientItem> items = sessions_.items();
        count = items.size();
        for (qsizetype i = printed_; i < count; ++i) {
            const ClientItem& item = items.at(i);
            if (item.method.isEmpty())
                continue;
            QString text;
            try {
                tl::core::TLstream in(item.method.constData(), quint32(item.method.size()));
                const auto request = tl::testsupport::readRequest(in);
                if (request) {
                    const QString words = details(*request, issued_);
                    text = typeName(*request) + QLatin1Char(' ') +
                           (item.method.size() > kWholeBytes ? shortened(words, item.method.size())
                                                             : words);
                }
            } catch (const RVException&) {
            }
            // Text is still empty when parsing threw or gave no request; the item is skipped but
            // counts as printed.
            if (text.isEmpty())
                continue;
            QString line = QStringLiteral("request");
            if (item.inOrganization)
                line += QStringLiteral(" [organization %1]").arg(item.organizationId);
            sink_(line + QLatin1Char(' ') + text);
        }
    }
    // What was printed is not read again: the large words can go.
    sessions_.trimRecords(count, kKeptBytes);
    printed_ = count;
    const QStringList unserved = sessions_.unserved();
    // A list shorter than last time has started over: with refused_ at 5 and two entries now, both
    // are printed.
    if (unserved.size() < refused_)
        refused_ = 0;
    for (qsizetype i = refused_; i < unserved.size(); ++i)
        sink_(QStringLiteral("unserved request ") + unserved.at(i) + QStringLiteral(" refused"));
    refused_ = unserved.size();
}

}  // namespace testserver
