/*
 * Checks how PhoneDevicesManager follows sound devices during a call, using a private sound server
 * whose modules are loaded and unloaded by the tests. Entering an active state makes the manager
 * poll; it compares the library's lists with its last ones and either writes a device to the
 * settings or asks the facade for a dialog. The facade records those requests, and the tests
 * compare them, the settings and the log. Devices, settings and recorded offers carry over between
 * cases, so each case clears the offers it expected.
 */
#include <QtTest>

#include "base/callwatcher.h"
#include "calls/callentity.h"
#include "calls/callsmanager.h"
#include "calls/callsmodule.h"
#include "calls/callstimings.h"
#include "calls/phonedevicesmanager.h"
#include "config/callsconfig.h"
#include "config/globalconfig.h"
#include "tests/calls/callsfacade.h"
#include "tests/support/logrecorder.h"
#include "tests/support/pulserig.h"

using crv::calls::CallsManager;
using crv::calls::PhoneDevice;
using crv::calls::PhoneDevicesManager;
using testsupport::LogRecorder;
using testsupport::PulseRig;

namespace {

// Upper bound in milliseconds for changes on the sound server to reach the manager's lists; the
// waiting macros go on as soon as their condition holds.
constexpr int kWait = 15000;

// One device dialog the manager asked for: its kind and the names listed.
struct Offer {
    int kind = 0;
    QStringList names;
    friend bool operator==(const Offer&, const Offer&) = default;
};

// Stands in for the user interface and records every device dialog instead of showing it. A device
// whose type differs from the dialog's kind fails the test and returns before the offer is
// recorded.
class DevicesFacade : public callstest::CallsFacade {
public:
    void showPhoneDevicesDialog(int kind, const QList<PhoneDevice>& devices) override
    {
        Offer offer{kind, {}};
        for (const PhoneDevice& device : devices) {
            QCOMPARE_EQ(device.type, kind);
            offer.names.append(device.name);
        }
        // Sorted names make the comparison independent of the order in which the library lists the
        // devices.
        offer.names.sort();
        offers.append(offer);
    }
    QList<Offer> offers;
};

crv::CallEntity* call()
{
    return CallsManager::instance()->callEntity();
}

// Brings the call into a state by a plausible route. An inactive call first gets its identity,
// type and role and passes through CONNECTING, so enterState(ACTIVE) on a new call sets two states
// in turn. From any other state the requested one is set directly.
void enterState(crv::CallStates state)
{
    if (call()->state() == crv::INACTIVE) {
        call()->setIdentity(crv::CallId(7, PeerId{PeerId::User, 201}, 5));
        call()->setCallType(crv::Audio);
        call()->setMediaRole(crv::Participant);
        call()->setState(crv::CONNECTING);
    }
    call()->setState(state);
}

// The id the library lists for the device named `name`; empty when absent.
QString idOf(const QList<PhoneDevice>& devices, const QString& name)
{
    for (const PhoneDevice& device : devices) {
        if (device.name == name)
            return device.id;
    }
    return {};
}

// Relies on idOf() returning an empty id for an absent device, so a device listed with an empty id
// counts as absent too.
bool listed(const QList<PhoneDevice>& devices, const QString& name)
{
    return !idOf(devices, name).isEmpty();
}

QString configuredSpeaker()
{
    return crv::config::callsConfig().audioPlaybackDevice();
}

QString configuredMicrophone()
{
    return crv::config::callsConfig().audioInputDevice();
}

}  // namespace

Q_DECLARE_METATYPE(Offer)

namespace QTest {
// Lets a failed comparison print an offer: kind 2 with one name reads "2:Spare Mic", and several
// names are separated by a bar. The test library frees the returned copy, so it must come from
// qstrdup().
template <>
char* toString(const Offer& offer)
{
    return qstrdup(qPrintable(QString::number(offer.kind) + ":" + offer.names.join('|')));
}
}  // namespace QTest

// Devices come and go on a private sound server with null sinks (a speaker
// with its monitor as a microphone, as a headset) and null sources (a
// microphone alone), while the call state is driven on the real call manager.
// The cases build on each other's devices, in order.
class TestPhoneDevicesManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The private server must run before the library is initialised, so that the library finds
        // it and starts with both lists empty.
        QVERIFY2(rig_.start(), qPrintable(rig_.error()));
        crv::UiFacade::registerImplementation(&facade_);
        crv::config::setCallsConfig(crv::config::CallsConfig());
        QVERIFY(crv::calls::initializeCallLibrary());
        QVERIFY(crv::calls::audioInputDevices().isEmpty());
        QVERIFY(crv::calls::audioPlaybackDevices().isEmpty());
        QCOMPARE(crv::calls::CallsTimings().devicePoll, 1000);
        // The default interval is checked first and then shortened before the manager exists, so
        // that changes are noticed within the waits below.
        crv::calls::callsTimings().devicePoll = 20;
        devices_ = std::make_unique<PhoneDevicesManager>();
    }
    void cleanupTestCase()
    {
        // The device manager goes first, while the call manager, the facade and the library still
        // exist; the sound server stops last, after the library has been shut down.
        devices_.reset();
        CallsManager::deleteInstance();
        crv::calls::callsTimings() = crv::calls::CallsTimings();
        crv::UiFacade::registerImplementation(nullptr);
        crv::calls::cleanupCallLibrary();
        rig_.stop();
    }

    void watchesOnlyWhileActive_data();
    void watchesOnlyWhileActive();
    void firstDevicesTakenWithoutDialog();
    void newDevicesOfferedOnce();
    void configuredSpeakerFallsBack();
    void lastSpeakerKeepsTheSetting();
    void changesWhileIdleSeenAtActivation();

private:
    // Loads a microphone without a speaker. The description, not the source name, is what the
    // device lists show: "studio_mic" is looked up as "Studio Mic". The result is the module id
    // for unloading, negative on failure.
    int addSource(const QString& name, const QString& description)
    {
        return rig_.loadModule(
            {"module-null-source", "source_name=" + name, "description=\"" + description + "\""});
    }

    PulseRig rig_;
    DevicesFacade facade_;
    std::unique_ptr<PhoneDevicesManager> devices_;
    // Module ids by a short key, shared by the cases. An entry is taken out when its module is
    // unloaded, so the map holds the devices still present.
    QMap<QString, int> modules_;
};

void TestPhoneDevicesManager::watchesOnlyWhileActive_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("watching");
    QTest::newRow("reconnecting") << int(crv::RECONNECTING) << true;
    QTest::newRow("upgrading") << int(crv::UPGRADING) << true;
    QTest::newRow("error") << int(crv::ERROR) << false;
    QTest::newRow("disconnecting") << int(crv::DISCONNECTING) << false;
    QTest::newRow("inactive") << int(crv::INACTIVE) << false;
}

void TestPhoneDevicesManager::watchesOnlyWhileActive()
{
    QFETCH(int, state);
    QFETCH(bool, watching);
    enterState(crv::ACTIVE);
    QVERIFY(devices_->isWatching());
    enterState(crv::CallStates(state));
    QCOMPARE(devices_->isWatching(), watching);
    // Drops the call together with its manager, so that the next row starts from an inactive call.
    // Otherwise enterState() would find a state such as ERROR and skip the identity and
    // CONNECTING.
    CallsManager::deleteInstance();
    QVERIFY(facade_.offers.isEmpty());
}

void TestPhoneDevicesManager::firstDevicesTakenWithoutDialog()
{
    LogRecorder log;
    enterState(crv::ACTIVE);

    // A first microphone where there was none is taken at once.
    modules_["studio"] = addSource("studio_mic", "Studio Mic");
    QVERIFY2(modules_["studio"] >= 0, qPrintable(rig_.error()));
    QTRY_VERIFY_WITH_TIMEOUT(listed(devices_->microphones(), "Studio Mic"), kWait);
    const QString studio = idOf(devices_->microphones(), "Studio Mic");
    QCOMPARE(configuredMicrophone(), studio);
    // One log line, although the poll repeats every 20 ms: a device that is already known is not
    // selected again.
    QCOMPARE(log.count("calls:updateConfig() set audio input device: " + studio), 1);
    QVERIFY(facade_.offers.isEmpty());

    // A first speaker is taken too; its monitor is a second microphone and
    // is offered.
    modules_["desk"] = rig_.addSpeaker("desk", "Desk Speaker");
    QVERIFY2(modules_["desk"] >= 0, qPrintable(rig_.error()));
    QTRY_VERIFY_WITH_TIMEOUT(listed(devices_->speakers(), "Desk Speaker"), kWait);
    const QString desk = idOf(devices_->speakers(), "Desk Speaker");
    QCOMPARE(configuredSpeaker(), desk);
    QCOMPARE(log.count("calls:updateConfig() set audio playback device: " + desk), 1);
    QCOMPARE(configuredMicrophone(), studio);
    // Kind 2 is the dialog for microphones and kind 3 the one for speakers. The speaker itself is
    // missing from the expected offers because it was taken without asking.
    const QList<Offer> monitor{Offer{2, {PulseRig::microphoneName("Desk Speaker")}}};
    QTRY_COMPARE_WITH_TIMEOUT(facade_.offers, monitor, kWait);
    facade_.offers.clear();
}

void TestPhoneDevicesManager::newDevicesOfferedOnce()
{
    const QString speaker = configuredSpeaker();
    const QString microphone = configuredMicrophone();
    modules_["headset"] = rig_.addSpeaker("headset", "Headset");
    QVERIFY2(modules_["headset"] >= 0, qPrintable(rig_.error()));
    // One module brings both a microphone and a speaker, which are offered in two dialogs, the
    // microphones first.
    const QList<Offer> headset{Offer{2, {PulseRig::microphoneName("Headset")}},
                               Offer{3, {"Headset"}}};
    QTRY_COMPARE_WITH_TIMEOUT(facade_.offers, headset, kWait);

    // Later checks do not offer the headset again: a further microphone is
    // offered alone.
    modules_["spare"] = addSource("spare_mic", "Spare Mic");
    QVERIFY2(modules_["spare"] >= 0, qPrintable(rig_.error()));
    // The offers are not cleared in between, so the whole history is compared: kinds 2, 3 and 2. A
    // repeated offer of the headset would make the list longer.
    const QList<Offer> spare = headset + QList<Offer>{Offer{2, {"Spare Mic"}}};
    QTRY_COMPARE_WITH_TIMEOUT(facade_.offers, spare, kWait);
    QCOMPARE(configuredSpeaker(), speaker);
    QCOMPARE(configuredMicrophone(), microphone);
    facade_.offers.clear();
}

void TestPhoneDevicesManager::configuredSpeakerFallsBack()
{
    LogRecorder log;
    const QString desk = configuredSpeaker();
    const QString studio = configuredMicrophone();

    // Devices that are not configured go without a change.
    QVERIFY(rig_.unloadModule(modules_.take("spare")));
    QVERIFY(rig_.unloadModule(modules_.take("headset")));
    QTRY_VERIFY_WITH_TIMEOUT(
        !listed(devices_->speakers(), "Headset") && !listed(devices_->microphones(), "Spare Mic"),
        kWait);
    QCOMPARE(configuredSpeaker(), desk);
    QCOMPARE(configuredMicrophone(), studio);

    // A device that comes back is offered again.
    modules_["headset"] = rig_.addSpeaker("headset", "Headset");
    QVERIFY2(modules_["headset"] >= 0, qPrintable(rig_.error()));
    // Two offers again, one for the microphone and one for the speaker. Waiting for them also
    // makes sure that the headset is known before the configured speaker is removed.
    QTRY_COMPARE_WITH_TIMEOUT(facade_.offers.size(), 2, kWait);
    facade_.offers.clear();

    // The configured speaker goes: the first listed one takes its place.
    QVERIFY(rig_.unloadModule(modules_.take("desk")));
    QTRY_VERIFY_WITH_TIMEOUT(!listed(devices_->speakers(), "Desk Speaker"), kWait);
    const QString first = devices_->speakers().first().id;
    QCOMPARE(configuredSpeaker(), first);
    QCOMPARE(first, idOf(devices_->speakers(), "Headset"));
    QCOMPARE(log.count("calls:updateConfig() set audio playback device: " + first), 1);
    // Its monitor was not the configured microphone.
    QCOMPARE(configuredMicrophone(), studio);

    // The configured microphone goes: the first listed one takes its place.
    QVERIFY(rig_.unloadModule(modules_.take("studio")));
    QTRY_VERIFY_WITH_TIMEOUT(!listed(devices_->microphones(), "Studio Mic"), kWait);
    // The spare microphone and the desk monitor are gone already, so the headset's monitor is the
    // one left to take over.
    QCOMPARE(configuredMicrophone(), devices_->microphones().first().id);
    QCOMPARE(configuredMicrophone(),
             idOf(devices_->microphones(), PulseRig::microphoneName("Headset")));
    QVERIFY(facade_.offers.isEmpty());
}

void TestPhoneDevicesManager::lastSpeakerKeepsTheSetting()
{
    const QString speaker = configuredSpeaker();
    const QString microphone = configuredMicrophone();
    QVERIFY(!speaker.isEmpty());
    QVERIFY(rig_.unloadModule(modules_.take("headset")));
    QTRY_VERIFY_WITH_TIMEOUT(devices_->speakers().isEmpty() && devices_->microphones().isEmpty(),
                             kWait);
    // With nothing left to fall back to, the old ids stay in the settings instead of being
    // replaced by empty ones.
    QCOMPARE(configuredSpeaker(), speaker);
    QCOMPARE(configuredMicrophone(), microphone);
    QVERIFY(facade_.offers.isEmpty());
}

void TestPhoneDevicesManager::changesWhileIdleSeenAtActivation()
{
    LogRecorder log;
    enterState(crv::DISCONNECTING);
    CallsManager::deleteInstance();
    QVERIFY(!devices_->isWatching());
    const QString microphone = configuredMicrophone();

    // Nothing is read while no call is active.
    modules_["late"] = rig_.addSpeaker("late", "Late Speaker");
    QVERIFY2(modules_["late"] >= 0, qPrintable(rig_.error()));
    // The library is asked directly here: it sees the new speaker, while the manager's own list
    // stays empty because it is not polling.
    QTRY_VERIFY_WITH_TIMEOUT(listed(crv::calls::audioPlaybackDevices(), "Late Speaker"), kWait);
    QVERIFY(devices_->speakers().isEmpty());

    // The activation's own check compares against the last lists at once.
    enterState(crv::ACTIVE);
    const QString late = idOf(crv::calls::audioPlaybackDevices(), "Late Speaker");
    QCOMPARE(configuredSpeaker(), late);
    QCOMPARE(configuredMicrophone(),
             idOf(crv::calls::audioInputDevices(), PulseRig::microphoneName("Late Speaker")));
    QCOMPARE(log.count("calls:updateConfig() set audio playback device: " + late), 1);
    QVERIFY(facade_.offers.isEmpty());
    QVERIFY(microphone != configuredMicrophone());
    enterState(crv::INACTIVE);
}

QTEST_MAIN(TestPhoneDevicesManager)
#include "tst_phonedevicesmanager.moc"
