// The device model filled from the call library's speaker list, on OpenAL
// Soft over a private sound server with two speakers.

#include "calls/callsmodule.h"
#include "gui/lists/modelphonedevices.h"
#include "tests/support/pulserig.h"

#include <QTest>

using crv::ModelPhoneDevices;
using testsupport::PulseRig;

// Setup brings up the private server with both speakers and only then the call library; cleanup
// takes the two down in the opposite order, so the library never runs without its server. The rig
// is a member because setup and cleanup share it.
class TestPhoneDevicesAudio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void speakersFromTheLibrary();

private:
    PulseRig rig_;
};

void TestPhoneDevicesAudio::initTestCase()
{
    // A step that fails ends the setup with the rig's own error text, and Qt Test then runs no
    // test slot.
    QVERIFY2(rig_.start(), qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_a", "Speaker A") >= 0, qPrintable(rig_.error()));
    QVERIFY2(rig_.addSpeaker("spk_b", "Speaker B") >= 0, qPrintable(rig_.error()));
    QVERIFY(crv::calls::initializeCallLibrary());
}

void TestPhoneDevicesAudio::cleanupTestCase()
{
    crv::calls::cleanupCallLibrary();
    rig_.stop();
}

void TestPhoneDevicesAudio::speakersFromTheLibrary()
{
    const QList<crv::calls::PhoneDevice> devices = crv::calls::audioPlaybackDevices();
    ModelPhoneDevices model(nullptr);
    model.setDevices(devices);
    // Compared before the loop, so devices.at(row) stays in range below.
    QCOMPARE(model.rowCount(), devices.size());
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), devices.at(row).name);
        QCOMPARE(index.data(257).toString(), devices.at(row).name);
        QCOMPARE(index.data(256).toString(), devices.at(row).id);
        names.append(index.data(257).toString());
    }
    // Further devices in the list do no harm; a failure prints the names that were there.
    QVERIFY2(names.contains("Speaker A") && names.contains("Speaker B"),
             qPrintable(names.join(", ")));
}

QTEST_GUILESS_MAIN(TestPhoneDevicesAudio)

#include "tst_phonedevicesaudio.moc"
