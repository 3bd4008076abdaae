/*
 * Looks at the constructor id that starts a server message and chooses by it: update containers
 * become typed objects for the sink, other ids end in a log line or in nothing. The id is read
 * without being consumed, so a container is decoded from its very beginning. The function keeps no
 * state between messages.
 */
#include "base/appmanager/globalmessages.h"

#include <QString>

#include <utility>

#include "app/core/applog.h"
#include "tl/core/tlstream.h"

namespace crv::base {
namespace {

const char* const kLog = "app::manager";

template <typename... Args>
void logLine(AppLog::MessageType type, LogLevel level, const Args&... args)
{
    AppLog::instance()->msgv(kLog, type, true, level, args...);
}

template <class T>
QSharedPointer<T> decode(tl::core::TLstream& stream)
{
    // If fromStream() throws, the shared pointer frees the partly filled container and the sink is
    // never called.
    auto container = QSharedPointer<T>::create();
    container->fromStream(stream);
    return container;
}

}  // namespace

void decodeGlobalMessage(tl::core::TLstream& stream, GlobalMessageSink& sink)
{
    const quint32 id = quint32(std::as_const(stream)[0]);
    switch (id) {
        case 0x33C962C4u:
            sink.userUpdates(decode<tl::updates::TL_userUpdates>(stream));
            return;
        case 0x36BF4C63u:
            sink.userUpdates(decode<tl::updates::TL_userUpdatesShort>(stream));
            return;
        case 0x114FC276u:
            sink.transientUpdates(decode<tl::updates::TL_transientUpdates>(stream));
            return;
        case 0xEF5B87A3u:
            sink.transientUpdates(decode<tl::updates::TL_transientUpdatesShort>(stream));
            return;
        case 0x7D30B265u:
        case 0xD28773FAu:
            // Asked before decoding, so a sink that declines costs no parsing; the rest of the
            // message is left unread in the stream.
            if (!sink.takesAccountUpdates()) {
                logLine(AppLog::Warn, LogExtended, "handlerGlobal() unhandled account updates");
                return;
            }
            if (id == 0x7D30B265u)
                sink.accountUpdates(decode<tl::updates::TL_accountUpdates>(stream));
            else
                sink.accountUpdates(decode<tl::updates::TL_accountUpdatesShort>(stream));
            return;
        case 0x0A581E0Bu: {
            // Steps over the constructor id, which is still unread at this point. The two words
            // are then read in separate statements, which fixes their order; the log shows them in
            // that order, so 1 and 2 print as "00000001 00000002".
            stream.moveReadCursor(stream.readCursor() + 1);
            const quint32 low = quint32(stream.readOneUnit());
            const quint32 high = quint32(stream.readOneUnit());
            logLine(AppLog::Warn, LogExtended, "handlerGlobal() unhandled rpc answer, msg id:",
                    QStringLiteral("%1 %2")
                        .arg(low, 8, 16, QLatin1Char('0'))
                        .arg(high, 8, 16, QLatin1Char('0')));
            return;
        }
        case 0x356AD5B9u:
            return;
        case 0x54049D6Cu:
            logLine(AppLog::Error, LogExtended, "handlerGlobal() errorUnauthorizedUser");
            return;
        default:
            // An unknown id is not an error for the caller: it is logged as eight hex digits and
            // nothing is thrown.
            logLine(AppLog::Warn, LogExtended, "handlerGlobal() unhandled global msg, type id:",
                    QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')));
            return;
    }
}

}  // namespace crv::base
