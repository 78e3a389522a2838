// The failed-update record "UpdateFailInfo" over the registry store.

#include "registrystore.h"
#include "coretestsupport.h"
#include "updatefailinfo.h"

#include <QFile>
#include <QtTest>

class TestUpdateFailInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void storedTextsReadAsRecords_data();
    void storedTextsReadAsRecords();
    void writeAndRemove();
};

// Every test starts with the registry file removed, so a record written by an earlier row or test
// cannot make IsSet true in the "missing" row or change what Read returns.
void TestUpdateFailInfo::init()
{
    QFile::remove(RegistryStore::DefaultFilePath());
}

void TestUpdateFailInfo::storedTextsReadAsRecords_data()
{
    // "-" marks the single row that writes nothing. Every other row writes its text under the test
    // key, so only that row reads an absent value.
    QTest::addColumn<QString>("stored");  // "-": no value at all
    QTest::addColumn<bool>("set");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("classText");
    QTest::addColumn<int>("cid");
    QTest::addColumn<int>("mid");

    QTest::newRow("missing") << "-" << false << false << 0 << "" << 0 << 0;
    QTest::newRow("receiver") << "211,4,18,2" << true << true << 211 << "4" << 18 << 2;
    QTest::newRow("mouse, no class") << "210,0,18,3" << true << true << 210 << "0" << 18 << 3;
    // Empty fields count: four fields, the class empty.
    QTest::newRow("empty class") << "211,,18,2" << true << true << 211 << "" << 18 << 2;
    // With three fields the record is set but not complete. The fields that are there still read
    // through, and the absent mid reads 0.
    QTest::newRow("three fields") << "211,4,18" << true << false << 211 << "4" << 18 << 0;
    // Five fields, and a trailing comma that adds an empty fifth field, also make a record that is
    // not complete. The first four fields are still read as usual.
    QTest::newRow("five fields") << "211,4,18,2,9" << true << false << 211 << "4" << 18 << 2;
    QTest::newRow("trailing comma") << "211,4,18,2," << true << false << 211 << "4" << 18 << 2;
    // Four fields make it complete even though target, cid and mid are not numbers and read 0. The
    // class is kept as text, so "4" comes back unchanged.
    QTest::newRow("not numbers") << "x,4,y,z" << true << true << 0 << "4" << 0 << 0;
}

void TestUpdateFailInfo::storedTextsReadAsRecords()
{
    QFETCH(QString, stored);
    QFETCH(bool, set);
    QFETCH(bool, complete);
    if (stored != "-")
        QVERIFY(RegistryStore().SetValue(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo", stored));

    QCOMPARE(UpdateFailInfo::IsSet(), set);
    const UpdateFailRecord record = UpdateFailInfo::Read();
    QCOMPARE(record.IsComplete(), complete);
    QTEST(record.Target(), "target");
    QTEST(record.ReceiverClassText(), "classText");
    QTEST(record.Cid(), "cid");
    QTEST(record.Mid(), "mid");
}

void TestUpdateFailInfo::writeAndRemove()
{
    RegistryStore store;
    // A second value is stored under the same key first, so the last checks can show that Remove
    // takes away only UpdateFailInfo and leaves this one.
    QVERIFY(store.SetValue(RegistryStore::MouseDriveTestKey(), "MouseVer182", "v1.2"));
    QVERIFY(UpdateFailInfo::Write(210, 4, 18, 2));
    // Write stores its four numbers joined by commas in the order target, class, cid, mid. The
    // text is read back directly from the store here.
    QCOMPARE(store.Value(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo"), QString("210,4,18,2"));
    QVERIFY(UpdateFailInfo::Write(211, 8, 18, 3));  // a later failure replaces it
    QCOMPARE(UpdateFailInfo::StoredText(), QString("211,8,18,3"));
    QVERIFY(UpdateFailInfo::Remove());
    QVERIFY(!UpdateFailInfo::IsSet());
    QVERIFY(!store.Contains(RegistryStore::MouseDriveTestKey(), "UpdateFailInfo"));
    QCOMPARE(store.Value(RegistryStore::MouseDriveTestKey(), "MouseVer182"), QString("v1.2"));
    QVERIFY(UpdateFailInfo::Remove());  // nothing left to remove is no failure
}

VOGM_TEST_MAIN(TestUpdateFailInfo)
#include "tst_updatefailinfo.moc"
