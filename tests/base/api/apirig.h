#pragma once

// The request object against the loopback test server: the real network
// service connected to it and a test Context of organisation 7 as the active
// context. The server is strict: every method a test sends needs a responder,
// requests within the organisation must carry its id and token, and the
// generated reader must read each method back to its words.

#include "base/api/apiwrapper.h"
#include "net/error.h"
#include "tests/base/contextrig.h"
#include "tests/net/rpcrig.h"
#include "tests/net/servicerig.h"
#include "tests/support/logrecorder.h"
#include "tl/schema/root/errorsnotfound.h"

#include <QStringList>

#include <memory>

namespace apitest {

using crv::base::ApiWrapper;

constexpr qint32 kOrganization = 7;
constexpr int kWait = 20000;

inline QByteArray organizationToken()
{
    return QByteArrayLiteral("org-token-7");
}

inline QByteArray bytesOf(const tl::core::RVLObject& object)
{
    return nettest::serializedBytes(object);
}

inline QList<quint32> words(const QByteArray& bytes)
{
    QList<quint32> out;
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        out.append(nettest::word(bytes, i / 4));
    return out;
}

inline QByteArray wordBytes(const QList<quint32>& list)
{
    return testserver::wordBytes(list);
}

// The object read back from its words by its abstract type's reader.
template <typename T>
QSharedPointer<T> decoded(const tl::core::RVLObject& object)
{
    tl::core::TLstream stream;
    object.write(stream);
    return T::create(stream);
}

inline QByteArray notFound()
{
    return bytesOf(tl::TL_errorNotFound());
}

// "LEVEL text" of every line under the category "api".
inline QStringList apiLines(const testsupport::LogRecorder& log)
{
    QStringList out;
    for (const QString& line : log.lines()) {
        QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() < 4 || parts[2] != QLatin1String("api"))
            continue;
        const QString level = parts[1];
        parts.erase(parts.begin(), parts.begin() + 3);
        out.append(level + QLatin1Char(' ') + parts.join(QStringLiteral(" - ")).trimmed());
    }
    return out;
}

// What the caller's functions were given, in order.
struct Events {
    QStringList seen;
    ApiWrapper::Done done(const QString& name = QStringLiteral("done"))
    {
        return [this, name] { seen.append(name); };
    }
    ApiWrapper::Failed failed(const QString& name = QStringLiteral("failed"))
    {
        return [this, name](const crv::Error& error) {
            seen.append(name + QLatin1Char(' ') + QString::number(error.code()));
        };
    }
};

// The test Context, temporary on demand.
class ApiTestContext : public rig::TestContext {
public:
    using TestContext::TestContext;
    bool isTemporary() const override { return temporary; }
    bool temporary = false;
};

class ApiRig {
public:
    // Once per test case: servers, service, connection.
    bool start(QString* reason)
    {
        if (!service.startServers(reason))
            return false;
        if (!service.setUp(true) || !service.startConnected(kWait)) {
            *reason = QStringLiteral("the service did not connect");
            return false;
        }
        service.sessions->setStrict(kOrganization, organizationToken());
        return true;
    }

    // Per test: no rules, no records, a new active Context.
    void begin()
    {
        service.sessions->clearRules();
        service.sessions->clearRecords();
        context = std::make_unique<ApiTestContext>(kOrganization);
        context->setOrganizationToken(QString::fromLatin1(organizationToken()));
        service.environment.context = context.get();
        service.environment.clear();
    }

    void end()
    {
        service.environment.context = nullptr;
        context.reset();
    }

    ApiWrapper* api() const { return context->apiWrapper(); }
    testserver::SessionServer& server() { return *service.sessions; }

    // Every message the client sent since the records were cleared, other
    // than the connection's own (acknowledgements, pings, drop-answers).
    QList<quint32> requestMethods()
    {
        static const QList<quint32> transport{0x71caa815u, 0x78b0d208u, 0x0a52a845u, 0xf886c4fau};
        QList<quint32> out;
        for (const testserver::ClientItem& item : server().items()) {
            if (!transport.contains(item.constructorId))
                out.append(item.methodId);
        }
        return out;
    }

    // The message ids the client asked the server to drop answers for.
    QList<quint64> dropAnswers()
    {
        QList<quint64> out;
        for (const testserver::ClientItem& item : server().items(0xf886c4fau))
            out.append(quint64(nettest::word(item.body, 1)) | quint64(nettest::word(item.body, 2))
                                                                  << 32);
        return out;
    }

    nettest::ServiceRig service;
    std::unique_ptr<ApiTestContext> context;
};

}  // namespace apitest
