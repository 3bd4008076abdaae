// brivola-testserver: the loopback test server on its own, for trying the
// client by hand. Prints the address, the RSA key values for the client's
// test configuration and every event; runs until it is interrupted.

#include "tests/server/testserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivola-testserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback protocol server for tests."));
    parser.addHelpOption();
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("Listen address (127.x.y.z)."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Listen port (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption skewOption(QStringLiteral("skew"),
                                        QStringLiteral("Server time skew in seconds."),
                                        QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOptions({addressOption, portOption, skewOption});
    parser.process(app);

    const QHostAddress address(parser.value(addressOption));
    if (address.isNull() || !address.isLoopback()) {
        QTextStream(stderr) << "not a loopback address: " << parser.value(addressOption) << '\n';
        return 2;
    }
    testserver::TestServer server;
    server.setTimeSkew(parser.value(skewOption).toInt());
    QTextStream out(stdout);
    server.setEventObserver([](const testserver::ServerEvent& e) {
        QTextStream line(stdout);
        line << e.msecs << " ms [" << e.connection << "] " << testserver::eventKindName(e.kind);
        if (!e.detail.isEmpty())
            line << ": " << e.detail;
        line << Qt::endl;
    });
    if (!server.start(address, quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "cannot listen on " << address.toString() << ':'
                            << parser.value(portOption) << '\n';
        return 1;
    }
    out << "listening on " << server.address().toString() << ':' << server.port() << '\n'
        << "rsa modulus " << server.rsaModulusHex() << '\n'
        << "rsa exponent " << server.rsaExponentHex() << '\n'
        << "key fingerprint " << server.keyFingerprintText() << Qt::endl;
    return app.exec();
}
