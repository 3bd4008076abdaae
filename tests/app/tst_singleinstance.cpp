/*
 * Checks how copies of the program find each other and pass messages, using a run lock and a local
 * socket in the runtime folder. Most cases build several channels with one name inside this
 * process: the first to call isRunning() takes the role of the running copy, and later ones find
 * it. Messages are sent through sendMessage() from a second thread, or as hand-made frames through
 * a plain socket. The folder is taken from the environment when a channel is constructed, so the
 * cases set the variables before that and restore them right after.
 */
#include <QtTest>

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/singleinstance.h"

namespace {

// The listening side, recording what it receives.
struct Listener {
    crv::SingleInstanceChannel channel{QStringLiteral("Brivola")};
    QStringList received;

    // Makes this the running copy. The lambda holds this, so a started Listener must stay where it
    // is.
    bool start()
    {
        // isRunning() is more than a question: when no other copy is found, it claims the name and
        // starts to listen. It must therefore come before isListening().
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

    // A frame is a four-byte length, most significant byte first, and then the payload: frame(6,
    // "wakeup") gives 00 00 00 06 and six letters. The length is a separate argument so that a
    // test can declare a false one.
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
        // A plain bool is enough, because it is read only after join(). The loop below watches the
        // atomic flag instead.
        bool delivered = false;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            crv::SingleInstanceChannel client(QStringLiteral("Brivola"));
            delivered = client.sendMessage(message, 5000);
            done = true;
        });
        QElapsedTimer timer;
        timer.start();
        // The bound is twice the send timeout of 5000 ms, so a slow send can end by itself first.
        // join() must follow in either case, as the thread uses locals of this function.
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
        // The message is made of the letter x, one byte each in UTF-8, so its length in characters
        // equals its length in bytes.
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
        // A message over the bound must fail at the sender and also leave nothing at the receiver.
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
        // Declares 2147483647 bytes but sends 16. The receiver has to refuse on the declared
        // length alone; waiting for the rest would keep the connection open and fail the next
        // check.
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
        // Cuts inside the first length field. The second write then carries its last byte, "open,"
        // and the whole second frame, so the receiver must both join and split what it reads.
        raw.write(bytes.left(3));
        raw.flush();
        // Lets the receiver read the three bytes on their own before the rest arrives.
        QTest::qWait(50);
        raw.write(bytes.mid(3));
        raw.flush();
        QTRY_COMPARE_WITH_TIMEOUT(received, (QStringList{"open,", "wakeup"}), 3000);
    }

    void secondChannelSeesTheFirst()
    {
        crv::SingleInstanceChannel first(QStringLiteral("Brivola"));
        // This call makes the first channel the running copy; without it the second would find
        // nobody.
        QVERIFY(!first.isRunning());
        crv::SingleInstanceChannel second(QStringLiteral("Brivola"));
        QVERIFY(second.isRunning());
        QVERIFY(!second.isListening());
    }

    // A runtime folder too long for a socket name: the first copy cannot
    // listen, yet a later one finds it running until it stops.
    void copyWithoutSocketFoundRunning()
    {
        QString folder = runtime_.path();
        // A local socket path holds at most 108 bytes on Linux, so at least 120 characters cannot
        // fit.
        while (folder.size() < 120)
            folder += QStringLiteral("/runtime-folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
        crv::SingleInstanceChannel first(QStringLiteral("Brivola"));
        crv::SingleInstanceChannel second(QStringLiteral("Brivola"));
        crv::SingleInstanceChannel third(QStringLiteral("Brivola"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        QVERIFY(QFile::encodeName(first.socketPath()).size() > 108);

        QVERIFY(!first.isRunning());
        QVERIFY(!first.isListening());
        QVERIFY(second.isRunning());
        // The second copy knows that another is running but cannot reach it, so the send must
        // report failure.
        QVERIFY(!second.sendMessage(QStringLiteral("wakeup"), 500));
        // Stopping also gives up the run lock, so the third channel, which asks only now, becomes
        // the first copy.
        first.stopListening();
        QVERIFY(!third.isRunning());
    }

    // A relative runtime folder is none: the channel goes into this user's
    // owner-only folder in the temporary folder.
    void relativeRuntimeFolderIgnored()
    {
        QTemporaryDir work;
        QTemporaryDir temp;
        const QString savedWork = QDir::currentPath();
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_RUNTIME_DIR", "runtime");
        // If the relative name were used, the channel's files would land below this folder.
        QDir::setCurrent(work.path());
        crv::SingleInstanceChannel first(QStringLiteral("Brivola"));
        crv::SingleInstanceChannel second(QStringLiteral("Brivola"));
        QDir::setCurrent(savedWork);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("TMPDIR", savedTemp);

        const QString folder = temp.path() + QStringLiteral("/brivola-%1").arg(::getuid());
        QCOMPARE(first.socketPath(), folder + QStringLiteral("/Brivola.sock"));
        struct stat info {};
        // lstat() does not follow links, so the mode checked next is that of the entry itself.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        // The mask includes the set-id and sticky bits, so the mode must be exactly 0700.
        QCOMPARE(int(info.st_mode & 07777), 0700);
        QVERIFY(!first.isRunning());
        QVERIFY(first.isListening());
        QVERIFY(second.isRunning());
    }

    // Where that folder's name is taken by a folder open to others or by a
    // link, no channel is made there.
    void takenTemporaryFolderRefused_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("open folder") << false;
        QTest::newRow("link") << true;
    }
    void takenTemporaryFolderRefused()
    {
        QFETCH(bool, link);
        QTemporaryDir temp;
        const QString folder = temp.path() + QStringLiteral("/brivola-%1").arg(::getuid());
        if (link) {
            QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::setPermissions(temp.filePath(QStringLiteral("elsewhere")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Set with chmod() because the mode that mkpath() gives is reduced by the umask.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        }
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("XDG_RUNTIME_DIR", "runtime");
        crv::SingleInstanceChannel channel(QStringLiteral("Brivola"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("TMPDIR", savedTemp);

        // With no usable folder the channel has an empty path, finds no other copy and does not
        // listen.
        QCOMPARE(channel.socketPath(), QString());
        QVERIFY(!channel.isRunning());
        QVERIFY(!channel.isListening());
        // QDir follows the link, so in that row this shows that nothing was written to the link's
        // target either.
        QVERIFY(QDir(folder).isEmpty());
    }

    // The run lock of a copy that died is taken over.
    void deadCopysRunLockTakenOver()
    {
        const QString lock = runtime_.path() + QStringLiteral("/Brivola.run");
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // _exit() runs no destructors, so held never removes its lock file and it stays as
            // after a kill. The exit status tells whether the lock was taken.
            QLockFile held(lock);
            ::_exit(held.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        // Waiting also reaps the child. Until then its pid would still count as a living process.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFile::exists(lock));
        Listener listener;
        QVERIFY(listener.start());
    }

    // A killed copy's run lock names the pid it had, which a later start
    // gets again where every start has the same pid (a pid namespace per
    // run): a lock that no process holds is taken over even when its pid is
    // alive and runs this program.
    void runLockNamingThisPidTakenOver()
    {
        const QString lock = runtime_.path() + QStringLiteral("/Brivola.run");
        QByteArray left;
        {
            QLockFile held(lock);
            QVERIFY(held.tryLock(0));
            QFile file(lock);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Keeps the lock file's exact content while the lock is held, because the file
            // disappears when held is destroyed.
            left = file.readAll();
        }
        QVERIFY(!QFile::exists(lock));
        {
            // Written back as an ordinary file: it names this living process, yet nobody holds the
            // lock.
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(left), left.size());
        }
        qint64 pid = 0;
        QString host, app;
        QVERIFY(QLockFile(lock).getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, QCoreApplication::applicationPid());

        Listener listener;
        QVERIFY(listener.start());
        // Held now: the next copy finds this one running.
        crv::SingleInstanceChannel next(QStringLiteral("Brivola"));
        QVERIFY(next.isRunning());
    }

    void sendWithoutReceiverFails()
    {
        crv::SingleInstanceChannel client(QStringLiteral("Nobody"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.sendMessage(QStringLiteral("wakeup"), 500));
        // Allows far more than the 500 ms asked for, so a slow machine passes but a send that
        // hangs does not.
        QVERIFY(timer.elapsed() < 3000);
    }
};

// Provides a QCoreApplication, whose event loop the sockets need, without requiring a display.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
