#include <QtTest>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <thread>

#include "app/singleinstance.h"

namespace {

// The listening side, recording what it receives.
struct Listener {
    crv::SingleInstanceChannel channel{QStringLiteral("Brivola")};
    QStringList received;

    bool start()
    {
        if (channel.isRunning())
            return false;
        QObject::connect(&channel, &crv::SingleInstanceChannel::messageReceived,
                         [this](const QString& m) { received << m; });
        return channel.isListening();
    }
};

}  // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime_;

    static QByteArray frame(quint32 declaredLength, const QByteArray& payload)
    {
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian<quint32>(declaredLength, bytes.data());
        return bytes + payload;
    }

    // Sends from another thread, as a second copy would, while this thread's
    // event loop serves the listening side.
    static bool sendFromThread(const QString& message)
    {
        bool delivered = false;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            crv::SingleInstanceChannel client(QStringLiteral("Brivola"));
            delivered = client.sendMessage(message, 5000);
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < 10000)
            QTest::qWait(10);
        sender.join();
        return delivered;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }

    void deliversUpToTheBound_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("small") << 6 << true;
        QTest::newRow("exactly 64 KiB") << crv::SingleInstanceChannel::kMaxMessageBytes << true;
        QTest::newRow("one byte over") << crv::SingleInstanceChannel::kMaxMessageBytes + 1 << false;
    }

    void deliversUpToTheBound()
    {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        Listener listener;
        QVERIFY(listener.start());
        const QStringList& received = listener.received;
        const QString message(size, QLatin1Char('x'));
        QCOMPARE(sendFromThread(message), delivered);
        QCOMPARE(received.size(), delivered ? 1 : 0);
        if (delivered)
            QCOMPARE(received.first(), message);
    }

    void oversizedFrameIsDroppedWithItsConnection()
    {
        Listener listener;
        QVERIFY(listener.start());
        const QStringList& received = listener.received;

        QLocalSocket raw;
        raw.connectToServer(listener.channel.socketPath());
        QVERIFY(raw.waitForConnected(2000));
        raw.write(frame(0x7fffffff, QByteArray(16, 'a')));
        raw.flush();
        QTRY_COMPARE_WITH_TIMEOUT(raw.state(), QLocalSocket::UnconnectedState, 3000);
        QVERIFY(received.isEmpty());

        // The channel keeps serving other senders.
        QVERIFY(sendFromThread(QStringLiteral("wakeup")));
        QCOMPARE(received, QStringList{QStringLiteral("wakeup")});
    }

    void partialFramesAreJoined()
    {
        Listener listener;
        QVERIFY(listener.start());
        const QStringList& received = listener.received;
        QLocalSocket raw;
        raw.connectToServer(listener.channel.socketPath());
        QVERIFY(raw.waitForConnected(2000));
        const QByteArray bytes = frame(5, "open,") + frame(6, "wakeup");
        raw.write(bytes.left(3));
        raw.flush();
        QTest::qWait(50);
        raw.write(bytes.mid(3));
        raw.flush();
        QTRY_COMPARE_WITH_TIMEOUT(received, (QStringList{"open,", "wakeup"}), 3000);
    }

    void secondChannelSeesTheFirst()
    {
        crv::SingleInstanceChannel first(QStringLiteral("Brivola"));
        QVERIFY(!first.isRunning());
        crv::SingleInstanceChannel second(QStringLiteral("Brivola"));
        QVERIFY(second.isRunning());
        QVERIFY(!second.isListening());
    }

    void sendWithoutReceiverFails()
    {
        crv::SingleInstanceChannel client(QStringLiteral("Nobody"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.sendMessage(QStringLiteral("wakeup"), 500));
        QVERIFY(timer.elapsed() < 3000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
