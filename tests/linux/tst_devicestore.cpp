// SPDX-License-Identifier: MIT
// The Linux backend's device store without a testbed: the parent each kind of device gets and
// the order in which a device and everything below it are removed.
#include "backends/linux/linuxdevicestore.h"

#include "../common/testregistry.h"

#include <QtTest/QTest>

using namespace Corvane::Backends::Linux;

namespace {

// Builds a fixed device tree in a LinuxDeviceStore from handwritten records and checks what the
// store derives from it: parents, encrypted containers, removal order and child lists.
// laptopStore() inserts the whole list before it resolves a single parent, and each test starts
// from a fresh store. The table-driven test looks at one device per row, while the last test takes
// devices out and puts them back to see that the answers follow.
const QString root = QStringLiteral("/root");

// The UDI is the root plus the path, so "/pci/ata1/block/sda" becomes "/root/pci/ata1/block/sda".
// Neither parentUdi nor sysname is set here: the parent is left to resolveParent(), and
// laptopStore() fills in the sysname.
LinuxDeviceRecord record(const char *devpath, LinuxDeviceRecord::Kind kind,
                         const QMap<QString, QString> &properties = {})
{
    LinuxDeviceRecord device;
    device.devpath = QLatin1String(devpath);
    device.udi = root + device.devpath;
    device.kind = kind;
    device.properties = properties;
    return device;
}

// A disk with two partitions, the second an encrypted container opened as dm-0; a drive with
// a disc; the computer.
LinuxDeviceStore laptopStore()
{
    LinuxDeviceStore store(root);
    LinuxDeviceRecord computer;
    computer.udi = root;
    // The disc has the same devpath as its drive, so the "/disc" suffix keeps the two UDIs apart.
    // Its parent is given by hand, and resolveParent() is expected to leave it alone.
    LinuxDeviceRecord disc = record("/pci/ata2/block/sr0", LinuxDeviceRecord::Disc);
    disc.udi += QLatin1String("/disc");
    disc.parentUdi = root + QLatin1String("/pci/ata2/block/sr0");
    const QList<LinuxDeviceRecord> records = {
        computer,
        record("/pci/ata1/block/sda", LinuxDeviceRecord::Drive),
        record("/pci/ata1/block/sda/sda1", LinuxDeviceRecord::Volume),
        record("/pci/ata1/block/sda/sda4", LinuxDeviceRecord::Volume,
               {{QStringLiteral("ID_FS_TYPE"), QStringLiteral("crypto_LUKS")},
                {QStringLiteral("ID_FS_UUID"), QStringLiteral("0A1B-2C3D")}}),
        record("/virtual/block/dm-0", LinuxDeviceRecord::Volume,
               {{QStringLiteral("DM_UUID"), QStringLiteral("CRYPT-LUKS2-0a1b2c3d-private")}}),
        record("/pci/ata2/block/sr0", LinuxDeviceRecord::Drive),
        disc,
        // A second disk: BitLocker opened by cryptsetup (its DM_UUID names no UUID udev
        // knows), LVM inside LUKS, and a RAID member beside sda1.
        record("/pci/usb1/block/sdb", LinuxDeviceRecord::Drive),
        record("/pci/usb1/block/sdb/sdb1", LinuxDeviceRecord::Volume,
               {{QStringLiteral("ID_FS_USAGE"), QStringLiteral("crypto")},
                {QStringLiteral("ID_FS_TYPE"), QStringLiteral("BitLocker")}}),
        record("/virtual/block/dm-1", LinuxDeviceRecord::Volume,
               {{QStringLiteral("DM_UUID"), QStringLiteral("CRYPT-BITLK-77aa66bb-data")},
                {QStringLiteral("slaves"), QStringLiteral("sdb1")}}),
        record("/pci/usb1/block/sdb/sdb2", LinuxDeviceRecord::Volume,
               {{QStringLiteral("ID_FS_USAGE"), QStringLiteral("crypto")},
                {QStringLiteral("ID_FS_TYPE"), QStringLiteral("crypto_LUKS")},
                {QStringLiteral("ID_FS_UUID"), QStringLiteral("5e5e-6f6f")}}),
        record("/virtual/block/dm-2", LinuxDeviceRecord::Volume,
               {{QStringLiteral("DM_UUID"), QStringLiteral("CRYPT-LUKS2-5e5e6f6f-sdb2_crypt")},
                {QStringLiteral("slaves"), QStringLiteral("sdb2")}}),
        record("/virtual/block/dm-3", LinuxDeviceRecord::Volume,
               {{QStringLiteral("DM_UUID"), QStringLiteral("LVM-Xq2v7f3Q")},
                {QStringLiteral("slaves"), QStringLiteral("dm-2")}}),
        record("/pci/usb1/block/sdb/sdb3", LinuxDeviceRecord::Volume),
        record("/virtual/block/md0", LinuxDeviceRecord::Volume,
               {{QStringLiteral("slaves"), QStringLiteral("sda1 sdb3")}}),
    };
    QList<LinuxDeviceStore::StatePointer> states;
    for (LinuxDeviceRecord device : records) {
        // The last part of the path, "sdb1" for sdb's first partition, is the form in which the
        // "slaves" property names devices. The computer has no path and so gets an empty name.
        device.sysname = device.devpath.section(QLatin1Char('/'), -1);
        states.append(LinuxDeviceStore::StatePointer::create(device));
        store.insert(states.constLast());
    }
    // Parents are resolved in a second pass, so that a device can find its parent wherever that
    // stands in the list.
    for (const auto &state : std::as_const(states))
        store.resolveParent(state.data());
    return store;
}

} // namespace

class tst_LinuxDeviceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parents_data();
    void parents();
    void removalOrder();
    void indexFollowsChanges();
};

void tst_LinuxDeviceStore::parents_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("encrypted");

    QTest::newRow("the computer has none") << root << QString() << QString() << false;
    QTest::newRow("a drive: its nearest stored ancestor is the computer")
            << root + "/pci/ata1/block/sda" << root << QString() << false;
    QTest::newRow("a partition: its disk")
            << root + "/pci/ata1/block/sda/sda1" << root + "/pci/ata1/block/sda" << QString()
            << false;
    // dm-0 has no "slaves", so the UUID alone must lead to the container: "0a1b2c3d" in its
    // DM_UUID equals "0A1B-2C3D" of sda4 once the dash is dropped and case is ignored.
    QTest::newRow("a clear side: the container its DM_UUID names, dashes and case aside")
            << root + "/virtual/block/dm-0" << root + "/pci/ata1/block/sda/sda4"
            << root + "/pci/ata1/block/sda/sda4" << true;
    QTest::newRow("a disc keeps its drive")
            << root + "/pci/ata2/block/sr0/disc" << root + "/pci/ata2/block/sr0" << QString()
            << false;
    QTest::newRow("any encrypted container is encrypted, BitLocker too")
            << root + "/pci/usb1/block/sdb/sdb1" << root + "/pci/usb1/block/sdb" << QString()
            << true;
    // sdb1 has no ID_FS_UUID that "77aa66bb" could match, so the "slaves" entry "sdb1" has to
    // supply both parent and container.
    QTest::newRow("a clear side whose DM_UUID names no known UUID: the device it is built on")
            << root + "/virtual/block/dm-1" << root + "/pci/usb1/block/sdb/sdb1"
            << root + "/pci/usb1/block/sdb/sdb1" << true;
    // The container stays empty because the DM_UUID starts with LVM, not CRYPT. The encryption is
    // inherited along the chain dm-3, dm-2, sdb2.
    QTest::newRow("a logical volume inside LUKS: below its clear side, encrypted")
            << root + "/virtual/block/dm-3" << root + "/virtual/block/dm-2" << QString() << true;
    // Its members sit on two different disks, so neither can be the one parent and the array falls
    // back to the root.
    QTest::newRow("a RAID array on two members: below the computer")
            << root + "/virtual/block/md0" << root << QString() << false;
}

void tst_LinuxDeviceStore::parents()
{
    QFETCH(QString, udi);
    const LinuxDeviceStore store = laptopStore();
    const auto state = store.find(udi);
    QVERIFY(state);
    QTEST(state->record().parentUdi, "parent");
    QTEST(state->record().access.containerUdi, "container");
    // Either flag counts: sdb1 is itself a container, while dm-3 only lies inside one.
    QTEST(state->record().access.encrypted || state->record().isEncryptedContainer(), "encrypted");
}

void tst_LinuxDeviceStore::removalOrder()
{
    // Depth is counted along parents and not along paths: dm-0 lies under /virtual, yet it comes
    // before the partitions because the chain is sda, sda4, dm-0.
    const LinuxDeviceStore store = laptopStore();
    // Deepest first; devices of one depth in UDI order.
    QCOMPARE(store.subtree(root + "/pci/ata1/block/sda"),
             (QStringList{root + "/virtual/block/dm-0", root + "/pci/ata1/block/sda/sda1",
                          root + "/pci/ata1/block/sda/sda4", root + "/pci/ata1/block/sda"}));
    QCOMPARE(store.subtree(root + "/pci/ata2/block/sr0/disc"),
             QStringList{root + "/pci/ata2/block/sr0/disc"});
    // An unknown UDI gives an empty list, not a list holding that UDI.
    QCOMPARE(store.subtree(root + "/nothing"), QStringList());
    QVERIFY(store.isOpened(root + "/pci/ata1/block/sda/sda4"));
    QVERIFY(!store.isOpened(root + "/pci/ata1/block/sda/sda1"));
}

// The children and the opened containers as the store answers them, after the devices below a
// parent were stored in another order than the tree's, moved, taken and stored again.
void tst_LinuxDeviceStore::indexFollowsChanges()
{
    LinuxDeviceStore store = laptopStore();
    const QString sda = root + "/pci/ata1/block/sda";
    // The store is captured by reference, so each call shows its state at that moment.
    const auto udisOf = [&store](const QString &parent) {
        QStringList udis;
        for (const auto &state : store.childrenOf(parent))
            udis.append(state->udi());
        return udis;
    };
    QCOMPARE(udisOf(sda), (QStringList{sda + "/sda1", sda + "/sda4"}));
    QCOMPARE(udisOf(root),
             (QStringList{root + "/pci/ata1/block/sda", root + "/pci/ata2/block/sr0",
                          root + "/pci/usb1/block/sdb", root + "/virtual/block/md0"}));

    // A partition stored before its disk is below the computer until the disk comes.
    const auto sda2 = LinuxDeviceStore::StatePointer::create(
            record("/pci/ata1/block/sda/sda2", LinuxDeviceRecord::Volume));
    // Only the disk is taken. Its partitions sda1 and sda4 stay stored and are not resolved again,
    // yet they must be listed below it once it is back.
    const auto disk = store.take(sda);
    QVERIFY(disk);
    store.insert(sda2);
    store.resolveParent(sda2.data());
    QVERIFY(udisOf(root).contains(sda2->udi()));
    store.insert(disk);
    // The nearest stored ancestor is now the disk, so resolving again must move sda2 and drop it
    // from the computer's children.
    store.resolveParent(sda2.data());
    QVERIFY(!udisOf(root).contains(sda2->udi()));
    // sda2 was stored last but stands in the middle: children come in UDI order, not in order of
    // insertion.
    QCOMPARE(udisOf(sda), (QStringList{sda + "/sda1", sda + "/sda2", sda + "/sda4"}));

    // The clear side taken: the container is closed; stored again: open.
    const auto clear = store.take(root + "/virtual/block/dm-0");
    QVERIFY(!store.isOpened(sda + "/sda4"));
    QCOMPARE(udisOf(sda + "/sda4"), QStringList());
    // No resolveParent() follows here: the record still carries the parent and container found
    // earlier, and insert() alone must bring both answers back.
    store.insert(clear);
    QVERIFY(store.isOpened(sda + "/sda4"));
    QCOMPARE(udisOf(sda + "/sda4"), QStringList{clear->udi()});

    // A clear side that names itself as its container is one device, not a loop.
    LinuxDeviceRecord looped = record("/virtual/block/dm-9", LinuxDeviceRecord::Volume,
                                      {{QStringLiteral("DM_UUID"), QStringLiteral("CRYPT-LUKS2-ff-x")},
                                       {QStringLiteral("ID_FS_TYPE"), QStringLiteral("crypto_LUKS")},
                                       {QStringLiteral("ID_FS_UUID"), QStringLiteral("ff")}});
    const auto self = LinuxDeviceStore::StatePointer::create(looped);
    store.insert(self);
    store.resolveParent(self.data());
    // The UUID "ff" matches its own DM_UUID, so the device becomes its own parent. A walk down the
    // tree must still end and list it once.
    QCOMPARE(self->record().parentUdi, self->udi());
    QCOMPARE(store.subtree(self->udi()), QStringList{self->udi()});
    // Taking the device must also remove it from the child list kept under its own UDI.
    store.take(self->udi());
    QCOMPARE(udisOf(self->udi()), QStringList());
}

CORVANE_TEST(tst_LinuxDeviceStore)
#include "tst_devicestore.moc"
