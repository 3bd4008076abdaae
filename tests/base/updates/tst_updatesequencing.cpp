// Seq ordering of one update stream: a test stream over the processor
// records what it applies and how often the gap timer fires; each row is a
// script of containers and the order, local seq and timer states it must
// give. Then the stream interface's start, pause and reset.

#include "base/updates/updateshandlerbase.h"
#include "base/updates/updatesprocessor.h"
#include "tl/schema/updates/userupdates.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

using crv::base::UpdatesProcessor;
using crv::base::updatesTimings;
namespace up = tl::updates;

namespace {

constexpr int kGap = 1000;
// A wait that a restarted gap timer could not hide: its remaining time would
// be back near the whole interval (coarse timers are off by 5 % at most).
constexpr int kStepWait = 200;

// Records every applied update by its label. Its gap timeout applies across
// holes, and an update may carry a container that the handler hands back in
// while it is being applied.
class TestStream : public UpdatesProcessor<up::TLUserUpdate> {
public:
    explicit TestStream(qint32 localSeq) { localSeq_ = localSeq; }

    // "6", "7b", "-3", "7[a,b]" (one keeper for both), "6>6,7" (applying it
    // hands in 6 and 7 as another container).
    void addToken(const QString& token)
    {
        static const QRegularExpression form(
            QStringLiteral("^(-?\\d+)(\\w*)(?:\\[([\\w,]+)\\])?(?:>([-\\d,]+))?$"));
        const QRegularExpressionMatch m = form.match(token);
        QVERIFY2(m.hasMatch(), qPrintable(token));
        const qint32 seq = m.captured(1).toInt();
        if (!m.captured(3).isEmpty()) {
            UpdateList list;
            for (const QString& tag : m.captured(3).split(QLatin1Char(',')))
                list.append(make(m.captured(1) + tag));
            addUpdates(seq, list);
            return;
        }
        const UpdatePtr update = make(m.captured(1) + m.captured(2));
        if (!m.captured(4).isEmpty())
            nested_.insert(update.data(), m.captured(4).split(QLatin1Char(',')));
        addUpdate(seq, update);
    }

    void container(const QStringList& tokens)
    {
        for (const QString& token : tokens)
            addToken(token);
        processPending(false);
    }

    void applyUpdate(const UpdatePtr& update) override
    {
        applied.append(labels_.value(update.data()));
        const QStringList inner = nested_.take(update.data());
        if (!inner.isEmpty())
            container(inner);
    }

    void onGapTimeout() override
    {
        ++gapTimeouts;
        processPending(true);
    }

    qint32 localSeq() const { return localSeq_; }
    const QTimer& gapTimer() const { return gapTimer_; }
    int held() const { return int(pendingUpdates_.size()); }

    QStringList applied;
    int gapTimeouts = 0;

private:
    UpdatePtr make(const QString& label)
    {
        auto update = QSharedPointer<up::TL_userUpdateEmpty>::create();
        update->seq_ = label.toInt();
        labels_.insert(update.data(), label);
        return update;
    }

    QHash<const up::TLUserUpdate*, QString> labels_;
    QHash<const up::TLUserUpdate*, QStringList> nested_;
};

class TestHandler : public crv::base::UpdatesHandlerBase {
public:
    void restart() override { calls.append(QStringLiteral("restart")); }
    bool onUpdates(const QSharedPointer<tl::TLModel>&) override { return false; }
    void onStart() override { calls.append(QStringLiteral("onStart ") + state()); }
    void onPause() override { calls.append(QStringLiteral("onPause ") + state()); }
    void onReset() override { calls.append(QStringLiteral("onReset ") + state()); }

    QString state() const { return isPaused() ? QStringLiteral("paused") : QStringLiteral("live"); }
    QStringList calls;
};

}  // namespace

class TestUpdateSequencing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultTimings();
    void sequencing_data();
    void sequencing();
    void heldKeepersAreDeletedWithTheProcessor();
    void lifeCycle_data();
    void lifeCycle();

private:
    crv::base::UpdatesTimings saved_;
};

void TestUpdateSequencing::init()
{
    saved_ = updatesTimings();
    updatesTimings().gap = kGap;
}

void TestUpdateSequencing::cleanup()
{
    updatesTimings() = saved_;
}

void TestUpdateSequencing::defaultTimings()
{
    const crv::base::UpdatesTimings defaults;
    QCOMPARE(defaults.gap, 2500);
    QCOMPARE(defaults.retry, 10000);
    QCOMPARE(defaults.request, 5000);
    QCOMPARE(defaults.poll, 600000);
}

// steps: one container each ("force": processPending(true); "timeout": wait
// for the gap timer, which applies across holes). timers: the gap timer
// after each step: '-' stopped, 'S' just started, 'K' kept running from an
// earlier step without a restart (the step waits first).
void TestUpdateSequencing::sequencing_data()
{
    QTest::addColumn<qint32>("localSeq");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("timers");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<qint32>("finalSeq");
    QTest::addColumn<int>("gapTimeouts");

    const auto steps = [](const char* text) {
        return QString::fromLatin1(text).split(QLatin1Char('|'));
    };
    QTest::newRow("next seq applied at once") << 5 << steps("6") << "-"
                                              << "6" << 6 << 0;
    QTest::newRow("held until the hole closes") << 5 << steps("8|7|6") << "SK-"
                                                << "6 7 8" << 8 << 0;
    QTest::newRow("old seqs dropped") << 5 << steps("5|3") << "--"
                                      << "" << 5 << 0;
    QTest::newRow("seq 0 is old like any other") << 0 << steps("0") << "-"
                                                 << "" << 0 << 0;
    QTest::newRow("forced run applies across holes") << 5 << steps("7 9|force") << "S-"
                                                     << "7 9" << 9 << 0;
    QTest::newRow("later arrival under one seq wins") << 5 << steps("7a|7b|6") << "SK-"
                                                      << "6 7b" << 7 << 0;
    QTest::newRow("same seq after it was applied") << 5 << steps("6a|6b") << "--"
                                                   << "6a" << 6 << 0;
    QTest::newRow("negative seq sorts first and is dropped") << 0 << steps("2 -3|1") << "S-"
                                                             << "1 2" << 2 << 0;
    QTest::newRow("no state: a run from 0 joins") << -1 << steps("-3 0") << "-"
                                                  << "0" << 0 << 0;
    QTest::newRow("no state: a run from 1 waits") << -1 << steps("1|0") << "S-"
                                                  << "0 1" << 1 << 0;
    QTest::newRow("one keeper keeps its list order") << 5 << steps("7[a,b]|6") << "S-"
                                                     << "6 7a 7b" << 7 << 0;
    QTest::newRow("gap timer fires once per hole")
        << 5 << steps("8|9|timeout|11|timeout") << "SK-S-"
        << "8 9 11" << 11 << 2;
    QTest::newRow("handed back in while applied: a copy and the next") << 5 << steps("6>6,7") << "-"
                                                                       << "6 7" << 7 << 0;
    QTest::newRow("handed back in within a run: the seq after it") << 5 << steps("7|6>8,7") << "S-"
                                                                   << "6 7 8" << 8 << 0;
    QTest::newRow("handed back in with a hole") << 5 << steps("6>9") << "S"
                                                << "6" << 6 << 0;
}

void TestUpdateSequencing::sequencing()
{
    QFETCH(qint32, localSeq);
    QFETCH(QStringList, steps);
    QFETCH(QString, timers);
    QFETCH(QString, applied);
    QFETCH(qint32, finalSeq);
    QFETCH(int, gapTimeouts);
    QCOMPARE(timers.size(), steps.size());

    TestStream stream(localSeq);
    QCOMPARE(stream.gapTimer().interval(), kGap);
    for (int i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
        const QChar timer = timers[i];
        if (timer == QLatin1Char('K'))
            QTest::qWait(kStepWait);
        if (step == QLatin1String("force")) {
            stream.processPending(true);
        } else if (step == QLatin1String("timeout")) {
            const int before = stream.gapTimeouts;
            QTRY_COMPARE_WITH_TIMEOUT(stream.gapTimeouts, before + 1, 10 * kGap);
        } else {
            stream.container(step.split(QLatin1Char(' ')));
        }
        const QByteArray where = qPrintable(QStringLiteral("after step %1").arg(i + 1));
        QVERIFY2(stream.gapTimer().isActive() == (timer != QLatin1Char('-')), where);
        if (timer == QLatin1Char('S'))
            QVERIFY2(stream.gapTimer().remainingTime() > kGap - kStepWait / 2, where);
        if (timer == QLatin1Char('K'))
            QVERIFY2(stream.gapTimer().remainingTime() <= kGap - kStepWait / 2, where);
    }
    QCOMPARE(stream.applied.join(QLatin1Char(' ')), applied);
    QCOMPARE(stream.localSeq(), finalSeq);
    QCOMPARE(stream.gapTimeouts, gapTimeouts);
    if (!stream.gapTimer().isActive())
        QCOMPARE(stream.held(), 0);
}

void TestUpdateSequencing::heldKeepersAreDeletedWithTheProcessor()
{
    QWeakPointer<up::TLUserUpdate> single;
    QWeakPointer<up::TLUserUpdate> listed;
    QWeakPointer<up::TLUserUpdate> replaced;
    {
        TestStream stream(5);
        auto a = QSharedPointer<up::TL_userUpdateEmpty>::create(1, 8);
        auto b = QSharedPointer<up::TL_userUpdateEmpty>::create(1, 9);
        auto c = QSharedPointer<up::TL_userUpdateEmpty>::create(1, 9);
        single = a;
        listed = b;
        replaced = c;
        stream.addUpdate(8, a);
        stream.addUpdate(9, c);
        stream.addUpdates(9, TestStream::UpdateList{b});
        a.reset();
        b.reset();
        c.reset();
        QVERIFY(replaced.isNull());
        QVERIFY(!single.isNull());
        QVERIFY(!listed.isNull());
    }
    QVERIFY(single.isNull());
    QVERIFY(listed.isNull());
}

void TestUpdateSequencing::lifeCycle_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("pausedAfter");
    QTest::addColumn<QString>("call");

    QTest::newRow("start") << "start" << false << "onStart live";
    QTest::newRow("pause") << "pause" << true << "onPause paused";
    QTest::newRow("reset") << "reset" << true << "onReset paused";
}

void TestUpdateSequencing::lifeCycle()
{
    QFETCH(QString, operation);
    QFETCH(bool, pausedAfter);
    QFETCH(QString, call);

    TestHandler handler;
    QVERIFY(handler.isPaused());
    if (operation != QLatin1String("start"))
        handler.start();
    handler.calls.clear();
    if (operation == QLatin1String("start"))
        handler.start();
    else if (operation == QLatin1String("pause"))
        handler.pause();
    else
        handler.reset();
    QCOMPARE(handler.isPaused(), pausedAfter);
    QCOMPARE(handler.calls, QStringList{call});
}

QTEST_GUILESS_MAIN(TestUpdateSequencing)
#include "tst_updatesequencing.moc"
