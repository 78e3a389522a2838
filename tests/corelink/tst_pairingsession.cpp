// The pairing session on its own, with no window: it pairs the receiver of
// the open connection on a connection of its own, sets that connection aside
// meanwhile, and ends with the receiver's answer or its leaving.

#include "coretestsupport.h"
#include "devicesession.h"
#include "devicestate.h"
#include "discovery.h"
#include "globals.h"
#include "hidusb.h"
#include "pairingsession.h"
#include "worldfixtures.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

using TestSupport::OpenSession;

QStringList CallsOf(const char *function)
{
    QStringList calls;
    for (const HidSim::CallRecord &record : HidSim::CallsOf(function))
        calls << record.arguments;
    return calls;
}

}  // namespace

class TestPairingSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void theReceiversAnswerEndsThePairing_data();
    void theReceiversAnswerEndsThePairing();
    void aReceiverThatLeavesEndsThePairing();
};

void TestPairingSession::init()
{
    g_SessionActive = 0;
    g_SessionParked = false;
    g_PairStarted = false;
    g_PairState = kPairIdle;
    HidSim::SetWorld(Fixtures::FastDefaultWorldPairingWithin(100));
    QVERIFY(HidSim::WaitUntilIdle());
    HidSim::ClearCallLog();
}

void TestPairingSession::cleanup()
{
    UsbServer_Exit();
    QVERIFY(HidSim::WaitUntilIdle());
    g_SessionActive = 0;
}

void TestPairingSession::theReceiversAnswerEndsThePairing_data()
{
    QTest::addColumn<bool>("mouseInPairingMode");
    QTest::addColumn<int>("state");
    QTest::newRow("a mouse in pairing mode pairs") << true << int(kPairSucceeded);
    QTest::newRow("no mouse in pairing mode") << false << int(kPairFailed);
}

void TestPairingSession::theReceiversAnswerEndsThePairing()
{
    QFETCH(bool, mouseInPairingMode);
    QFETCH(int, state);
    QVERIFY(HidSim::SetPairingMode("m2", mouseInPairingMode));
    OpenSession("r8k");
    PairingSession session;
    session.Prepare(false, DeviceAllInfo());
    const QString path = QString::fromLatin1(HidSim::PathOf("r8k"));
    QCOMPARE(session.Target().path, path);
    QVERIFY(session.Target().Pairable());

    session.Start();
    QVERIFY(g_SessionParked);
    QCOMPARE(int(g_SessionActive), 0);
    QVERIFY(g_PairStatusTimer && g_PairStatusTimer->isActive());
    QVERIFY(TestSupport::WaitFor([] { return g_PairState != kPairRunning; }));
    // The poll ends with the result, which the hub carries to the GUI thread.
    QVERIFY(TestSupport::WaitFor([] { return !g_PairStatusTimer->isActive(); }));

    QCOMPARE(int(g_PairState), state);
    QVERIFY(!g_PairStarted);
    QCOMPARE(int(g_SessionActive), 1);
    QVERIFY(!g_SessionParked);
    QCOMPARE(CallsOf("UsbServerC_Start"), QStringList{path + "," + path});
    QCOMPARE(CallsOf("UsbServer_EnterDonglePairOnlyCid"), QStringList{"18"});
}

void TestPairingSession::aReceiverThatLeavesEndsThePairing()
{
    HidSim::SetWorld(Fixtures::FastDefaultWorldPairingWithin(60000));
    OpenSession("r4k");
    {
        PairingSession session;
        QSignalSpy gone(&session, &PairingSession::ReceiverGone);
        session.Prepare(false, DeviceAllInfo());
        session.Start();
        QVERIFY(TestSupport::WaitFor([] { return !HidSim::CallsOf("UsbServer_ReadDonglePairStatus").empty(); }));
        QCOMPARE(gone.count(), 0);

        QVERIFY(HidSim::PlugReceiver("r4k", false));
        QVERIFY(TestSupport::WaitFor([&] { return gone.count() == 1; }));
        QCOMPARE(int(g_PairState), int(kPairFailed));
        QVERIFY(!g_PairStarted);
        QVERIFY(!g_PairStatusTimer->isActive());
        QCOMPARE(int(g_SessionActive), 1);
        g_SessionActive = 0;
        g_SessionParked = true;  // as if a later start had set the connection aside
    }
    // A session that goes hands a connection set aside back.
    QCOMPARE(int(g_SessionActive), 1);
    QVERIFY(!g_SessionParked);
    QCOMPARE(g_PairStatusTimer, nullptr);
}

VOGM_TEST_MAIN(TestPairingSession)
#include "tst_pairingsession.moc"
