#pragma once

#include "app/core/applog.h"

#include <QString>

namespace crv::base::updateslog {

inline constexpr const char* kUser = "updates::user";
inline constexpr const char* kTransient = "updates::t";
inline constexpr const char* kAccount = "updates::account";

// "<%0>": the lines of a Context's streams start with its organisation id.
inline QString prefix(qint32 organizationId)
{
    return QStringLiteral("<%1>").arg(organizationId);
}

// One line with the organisation prefix and the time stamp.
template <typename... Args>
void write(const char* category, AppLog::MessageType type, LogLevel level, qint32 organizationId,
           const Args&... parts)
{
    AppLog::instance()->msgv(category, type, true, level, prefix(organizationId), parts...);
}

// An update type whose handling is not built yet.
inline void notHandled(const char* category, qint32 organizationId, const char* typeName)
{
    write(category, AppLog::Warn, LogNormal, organizationId,
          QStringLiteral("%1 not handled").arg(QLatin1String(typeName)));
}

// A constructor id as eight lower-case hexadecimal digits.
inline QString typeIdText(quint32 id)
{
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

}  // namespace crv::base::updateslog
