// SPDX-License-Identifier: MIT
// The Linux backend on a described laptop: identities, every facade's getters, queries and
// path lookups through the public API, then hotplug, mounts and threads.
#include "laptoptestbed.h"

#include "backends/linux/linuxmanager.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/testregistry.h"
#include "../common/typetable.h"

#include <Corvane/Device>
#include <Corvane/DeviceNotifier>
#include <Corvane/GenericInterface>
#include <Corvane/Battery>
#include <Corvane/Block>
#include <Corvane/Camera>
#include <Corvane/NetworkShare>
#include <Corvane/OpticalDisc>
#include <Corvane/OpticalDrive>
#include <Corvane/PortableMediaPlayer>
#include <Corvane/Processor>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <umockdev.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

// Drives the public device API against a mock laptop and checks its answers and the signals it
// sends. init() gives each test a new testbed, so a test may change devices and mounts without
// touching the next one. The earlier tests read fixed answers, several of them from data rows; the
// later ones change attributes, devices or the mount table and then wait in the event loop for the
// signals. The macros hold device paths without "/sys": udi() turns them into identifiers for the
// API and sysfs() into paths for the testbed.
#define SSD "/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"
#define STICK "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb"
#define DVD "/devices/pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0"
#define BAT "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0A08:00/device:1c/PNP0C09:00/PNP0C0A:00/power_supply/BAT0"
#define AC "/devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0003:00/power_supply/AC"
#define WEBCAM "/devices/pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/video4linux/video0"
#define PLAYER "/devices/pci0000:00/0000:00:14.0/usb1/1-3"
#define CAMERA "/devices/pci0000:00/0000:00:14.0/usb1/1-4"
#define CLEAR "/devices/virtual/block/dm-0"

// This string is the computer's own UDI as well as the prefix of all others, so it has to agree
// with the one in LaptopTestbed::udi().
const QString root = QStringLiteral("/org/nembra/corvane/udev");

QString udi(const char *devpath)
{
    return LaptopTestbed::udi(devpath);
}

// The testbed wants a const char pointer. Callers convert the result within the call expression
// itself, which keeps the temporary bytes alive until the call returns.
QString sysfs(const char *devpath)
{
    return QStringLiteral("/sys") + QLatin1String(devpath);
}

// Drops every line that holds the needle anywhere, so the needle should be as exact as " /home "
// with its spaces; an empty one would drop all lines. The empty piece after the last newline
// survives split and join, so the text still ends in a newline and a caller can append a line.
QByteArray withoutLine(const QByteArray &text, const QByteArray &needle)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([&](const QByteArray &line) { return line.contains(needle); });
    return lines.join('\n');
}

// The types the device offers besides the generic interface, in the order of the table.
QStringList typeNames(const Device &device)
{
    QStringList names;
    for (const InterfaceType &row : InterfaceType::all()) {
        // The lists are compared by position, so expected values must follow the order of the
        // table. The generic interface is left out here and identities() checks it separately.
        if (row.type != DeviceInterface::GenericInterface && device.isDeviceInterface(row.type))
            names.append(DeviceInterface::typeToString(row.type));
    }
    return names;
}

} // namespace

class tst_Linux : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void identities_data();
    void identities();
    void computerFromDmi();
    void drives();
    void volumes_data();
    void volumes();
    void encryptedContainer();
    void opticalDriveAndDisc();
    void battery();
    void processors_data();
    void processors();
    void cameraAndPlayer();
    void networkShares();
    void genericProperties();
    void facadeSignalsHaveBackendSignals();
    void queriesAndPaths();

    void hotplugAddAndRemove();
    void queuedEventsOfKnownAndVanishedDevices();
    void batteryChange();
    void mediumChange();
    void rescanAfterLostEvents();
    void mountAndUnmount();
    void fileSystemFromTheMountTable();
    void shareMountedAndUnmounted();
    void threadsHaveTheirOwnView();
    void processorsReadWhenFirstAskedFor_data();
    void processorsReadWhenFirstAskedFor();
    void badAttributes();

private:
    // Owned by the test object: init() creates it and cleanup() deletes it, also after a failed
    // test. fileSystemFromTheMountTable() swaps it for another machine halfway.
    LaptopTestbed *m_bed = nullptr;
};

// Runs before each data row as well as before each plain test, so each row starts with a new
// manager too.
void tst_Linux::init()
{
    m_bed = new LaptopTestbed;
    // A record that did not load stops the test here, before a call could pass a null testbed to
    // umockdev.
    QVERIFY(m_bed->isValid());
}

void tst_Linux::cleanup()
{
    delete m_bed;
    m_bed = nullptr;
}

void tst_Linux::identities_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QStringList>("types");

    const QStringList volume{QStringLiteral("Block"), QStringLiteral("StorageAccess"),
                             QStringLiteral("StorageVolume")};
    QTest::newRow("ssd: escaped model, no vendor of its own")
            << udi(SSD) << root << QStringLiteral("ATA") << QStringLiteral("Nembra SSD 860 512GB")
            << QStringLiteral("ATA Nembra SSD 860 512GB") << QStringLiteral("drive-harddisk")
            << QStringList{QStringLiteral("Block"), QStringLiteral("StorageDrive")};
    QTest::newRow("partition: label as product")
            << udi(SSD "/sda3") << udi(SSD) << QString() << QStringLiteral("Home")
            << QStringLiteral("Home") << QStringLiteral("drive-harddisk") << volume;
    // With neither vendor nor label, the product stays empty and the description is made up from
    // the size and the kind of volume.
    QTest::newRow("encrypted container without a label")
            << udi(SSD "/sda4") << udi(SSD) << QString() << QString()
            << QStringLiteral("28.4 GB Encrypted Volume") << QStringLiteral("drive-harddisk")
            << volume;
    QTest::newRow("clear side below its container")
            << udi(CLEAR) << udi(SSD "/sda4") << QString() << QStringLiteral("Private")
            << QStringLiteral("Private") << QStringLiteral("drive-harddisk") << volume;
    QTest::newRow("usb stick")
            << udi(STICK) << root << QStringLiteral("Kingfish")
            << QStringLiteral("DataTraveller 3.0") << QStringLiteral("Kingfish DataTraveller 3.0")
            << QStringLiteral("drive-removable-media-usb")
            << QStringList{QStringLiteral("Block"), QStringLiteral("StorageDrive")};
    QTest::newRow("dvd writer")
            << udi(DVD) << root << QStringLiteral("HL-DT-ST") << QStringLiteral("DVDRAM GU90N")
            << QStringLiteral("HL-DT-ST DVDRAM GU90N") << QStringLiteral("drive-optical")
            << QStringList{QStringLiteral("Block"), QStringLiteral("StorageDrive"),
                           QStringLiteral("OpticalDrive")};
    // The disc takes its vendor from the drive, but its description is the label alone, without
    // the vendor in front.
    QTest::newRow("disc in the writer")
            << udi(DVD "/disc") << udi(DVD) << QStringLiteral("HL-DT-ST")
            << QStringLiteral("HOLIDAY_2024") << QStringLiteral("HOLIDAY_2024")
            << QStringLiteral("media-optical-dvd")
            << QStringList{QStringLiteral("Block"), QStringLiteral("StorageAccess"),
                           QStringLiteral("StorageVolume"), QStringLiteral("OpticalDisc")};
    QTest::newRow("battery") << udi(BAT) << root << QStringLiteral("Nembra Power")
                             << QStringLiteral("NP-4C57") << QStringLiteral("Nembra Power NP-4C57")
                             << QStringLiteral("battery") << QStringList{QStringLiteral("Battery")};
    // An empty type list means that the device is known and valid but offers nothing beyond the
    // generic interface.
    QTest::newRow("ac adapter: generic only")
            << udi(AC) << root << QString() << QString() << QStringLiteral("AC Adapter")
            << QStringLiteral("ac-adapter") << QStringList();
    QTest::newRow("processor from cpuinfo")
            << udi("/devices/system/cpu/cpu0") << root << QStringLiteral("GenuineIntel")
            << QStringLiteral("Solarus Mobile 7 1165G7 @ 2.80GHz")
            << QStringLiteral("Solarus Mobile 7 1165G7 @ 2.80GHz") << QStringLiteral("cpu")
            << QStringList{QStringLiteral("Processor")};
    QTest::newRow("webcam") << udi(WEBCAM) << root << QStringLiteral("Chicony Electronics Co., Ltd.")
                            << QStringLiteral("Integrated Camera")
                            << QStringLiteral("Integrated Camera") << QStringLiteral("camera-web")
                            << QStringList{QStringLiteral("Camera")};
    QTest::newRow("player named by its info file")
            << udi(PLAYER) << root << QStringLiteral("SanDisk") << QStringLiteral("Sansa Clip+")
            << QStringLiteral("SanDisk Sansa Clip+") << QStringLiteral("multimedia-player")
            << QStringList{QStringLiteral("PortableMediaPlayer")};
    QTest::newRow("still camera: database vendor")
            << udi(CAMERA) << root << QStringLiteral("Canon, Inc.")
            << QStringLiteral("Canon Digital Camera") << QStringLiteral("Canon, Inc. Canon Digital Camera")
            << QStringLiteral("camera-photo") << QStringList{QStringLiteral("Camera")};
    // A share has no sysfs path. Its UDI is the root, "/share" and the mount point, so the same
    // export mounted elsewhere would be another device.
    QTest::newRow("nfs share by its mount point")
            << root + QStringLiteral("/share/mnt/archive") << root << QStringLiteral("fileserver")
            << QStringLiteral("archive") << QStringLiteral("archive on fileserver")
            << QStringLiteral("folder-remote")
            << QStringList{QStringLiteral("StorageAccess"), QStringLiteral("NetworkShare")};
}

void tst_Linux::identities()
{
    // The fetched variable hides the udi() helper inside this function. The rows already hold
    // complete identifiers, so the helper is not needed here.
    QFETCH(QString, udi);
    const Device device(udi);
    QVERIFY2(device.isValid(), qPrintable(udi));
    QTEST(device.parentUdi(), "parent");
    QTEST(device.vendor(), "vendor");
    QTEST(device.product(), "product");
    QTEST(device.description(), "description");
    QTEST(device.icon(), "icon");
    QTEST(typeNames(device), "types");
    QVERIFY(device.isDeviceInterface(DeviceInterface::GenericInterface));
}

void tst_Linux::computerFromDmi()
{
    const Device computer(root);
    QVERIFY(computer.isValid());
    QCOMPARE(computer.parentUdi(), QString());
    QCOMPARE(computer.vendor(), QStringLiteral("Nembra Systems"));
    QCOMPARE(computer.product(), QStringLiteral("Voyager 14 G3"));
    QCOMPARE(computer.icon(), QStringLiteral("computer-laptop"));

    // Kept devices only: no partition-less loop, no usb hub or receiver, no metadata node.
    QVERIFY(!Device(udi("/devices/pci0000:00/0000:00:14.0/usb1/1-1")).isValid());
    QVERIFY(!Device(udi(WEBCAM "/../video1")).isValid());
    // The webcam and the still camera. A second video node kept as a device would make it three.
    QCOMPARE(Device::listFromType(DeviceInterface::Camera).size(), 2);
}

void tst_Linux::drives()
{
    const Device ssd(udi(SSD));
    const auto *drive = ssd.as<StorageDrive>();
    QVERIFY(drive);
    QCOMPARE(drive->bus(), StorageDrive::Sata);
    QCOMPARE(drive->driveType(), StorageDrive::HardDisk);
    QCOMPARE(drive->isRemovable(), false);
    QCOMPARE(drive->isHotpluggable(), false);
    // The kernel counts sectors of 512 bytes: 1000215216 of them make 512110190592 bytes, the 512
    // GB in the model name.
    QCOMPARE(drive->size(), 1000215216ULL * 512);
    // The drive itself is mounted nowhere; it counts as in use through what lies on it, such as
    // the root and home partitions.
    QCOMPARE(drive->isInUse(), true);
    const auto *block = ssd.as<Block>();
    QCOMPARE(block->deviceMajor(), 8);
    QCOMPARE(block->deviceMinor(), 0);
    QCOMPARE(block->device(), QStringLiteral("/dev/sda"));
    QCOMPARE(ssd.emblems(), QStringList());

    // The pointer is used after the temporary Device is gone, so the interface object has to
    // outlive the handle it was asked from.
    const auto *stick = Device(udi(STICK)).as<StorageDrive>();
    QCOMPARE(stick->bus(), StorageDrive::Usb);
    QCOMPARE(stick->isRemovable(), true);
    QCOMPARE(stick->isHotpluggable(), true);
    QCOMPARE(stick->isInUse(), true);
}

void tst_Linux::volumes_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("ignored");
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<bool>("encrypted");

    // Ignored and accessible are independent: this partition is hidden from the user although it
    // is mounted.
    QTest::newRow("efi: hidden by udev rule, mounted")
            << udi(SSD "/sda1") << int(StorageVolume::FileSystem) << QStringLiteral("vfat")
            << QStringLiteral("EFI") << QStringLiteral("4a1b-2c3d") << true << QString() << true
            << QStringLiteral("/boot/efi") << false;
    QTest::newRow("root: uuid in lower case")
            << udi(SSD "/sda2") << int(StorageVolume::FileSystem) << QStringLiteral("ext4")
            << QStringLiteral("System") << QStringLiteral("0f3b5c7a-9d1e-4f20-8a3b-5c7d9e1f2a3b")
            << false << QString() << true << QStringLiteral("/") << false;
    // Encrypted is true although the file system is plain ext4, because the volume lies inside
    // sda4, which is named as its container.
    QTest::newRow("clear side: mounted by its device numbers")
            << udi(CLEAR) << int(StorageVolume::FileSystem) << QStringLiteral("ext4")
            << QStringLiteral("Private") << QStringLiteral("c0ffee00-1111-4222-8333-444455556666")
            << false << udi(SSD "/sda4") << true << QStringLiteral("/srv/private") << true;
    // Two kinds of escape meet here: udev writes a space in a label as \x20, the mount table
    // writes one as \040. Both must come out as a plain space.
    QTest::newRow("stick: escaped label and escaped mount point")
            << udi(STICK "/sdb1") << int(StorageVolume::FileSystem) << QStringLiteral("vfat")
            << QStringLiteral("USB STICK") << QStringLiteral("1a2b-3c4d") << false << QString()
            << true << QStringLiteral("/media/user/USB STICK") << false;
}

void tst_Linux::volumes()
{
    QFETCH(QString, udi);
    const Device device(udi);
    const auto *volume = device.as<StorageVolume>();
    QVERIFY(volume);
    // The column is a plain int, so the enum is cast on both sides and needs no metatype of its
    // own.
    QFETCH(int, usage);
    QCOMPARE(int(volume->usage()), usage);
    QTEST(volume->fsType(), "fsType");
    QTEST(volume->label(), "label");
    QTEST(volume->uuid(), "uuid");
    QTEST(volume->isIgnored(), "ignored");
    QTEST(volume->encryptedContainer().udi(), "container");
    const auto *access = device.as<StorageAccess>();
    QVERIFY(access);
    QTEST(access->isAccessible(), "accessible");
    QTEST(access->filePath(), "filePath");
    QTEST(access->isEncrypted(), "encrypted");
    // The rows are all mounted volumes, so the emblem is the same for each and has no column.
    QCOMPARE(device.emblems(), QStringList{QStringLiteral("emblem-mounted")});
    // Mounted already: nothing to set up. Unmounting goes to the disk service (linux-services).
    QCOMPARE(const_cast<StorageAccess *>(access)->setup(), false);
}

void tst_Linux::encryptedContainer()
{
    // Unlocked, its clear side mounted: the container itself is no place to open, so it is not
    // accessible and has no path, while its clear side has both.
    const Device container(udi(SSD "/sda4"));
    const auto *volume = container.as<StorageVolume>();
    QVERIFY(volume);
    QCOMPARE(volume->usage(), StorageVolume::Encrypted);
    QCOMPARE(volume->fsType(), QStringLiteral("crypto_LUKS"));
    QCOMPARE(volume->uuid(), QStringLiteral("9b8c7d6e-5f40-4a3b-8c2d-1e0f9a8b7c6d"));
    QCOMPARE(volume->isIgnored(), false);
    auto *access = const_cast<StorageAccess *>(container.as<StorageAccess>());
    QVERIFY(access);
    QCOMPARE(access->isEncrypted(), true);
    QCOMPARE(access->isAccessible(), false);
    QCOMPARE(access->filePath(), QString());
    // The emblem follows accessibility, so an unlocked container still shows as unmounted.
    QCOMPARE(container.emblems(), QStringList{QStringLiteral("emblem-unmounted")});
    const auto *clear = Device(udi(CLEAR)).as<StorageAccess>();
    QCOMPARE(clear->isAccessible(), true);
    QCOMPARE(clear->filePath(), QStringLiteral("/srv/private"));
    // Unlocked, so it can be locked; without a system bus the request ends in DriverMissing.
    QSignalSpy done(access, &StorageAccess::teardownDone);
    // True says only that the request was started. The result comes later through teardownDone,
    // which is why the spy is set up first and the count is polled.
    QVERIFY(access->teardown());
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<Corvane::ErrorType>(), Corvane::DriverMissing);
}

void tst_Linux::opticalDriveAndDisc()
{
    const Device writer(udi(DVD));
    const auto *drive = writer.as<OpticalDrive>();
    QVERIFY(drive);
    QCOMPARE(drive->driveType(), StorageDrive::CdromDrive);
    // The flags are compared as a whole, so a medium too many fails just as a missing one does.
    QCOMPARE(drive->supportedMedia(),
             OpticalDrive::Cdr | OpticalDrive::Cdrw | OpticalDrive::Dvd | OpticalDrive::Dvdr
                     | OpticalDrive::Dvdrw | OpticalDrive::Dvdram | OpticalDrive::Dvdplusr
                     | OpticalDrive::Dvdplusrw | OpticalDrive::Dvdplusdl);
    // The described drive yields no speeds, and the getters answer 0 and an empty list instead of
    // failing.
    QCOMPARE(drive->readSpeed(), 0);
    QCOMPARE(drive->writeSpeeds(), QList<int>());
    // This test has no system bus: the request is sent and ends in DriverMissing.
    QSignalSpy requested(drive, &OpticalDrive::ejectRequested);
    QSignalSpy done(drive, &OpticalDrive::ejectDone);
    QVERIFY(const_cast<OpticalDrive *>(drive)->eject());
    // ejectRequested has already been sent when eject() returns, so it is checked without a wait;
    // ejectDone needs the event loop.
    QCOMPARE(requested.count(), 1);
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<Corvane::ErrorType>(), Corvane::DriverMissing);

    const Device discDevice(udi(DVD "/disc"));
    const auto *disc = discDevice.as<OpticalDisc>();
    QVERIFY(disc);
    QCOMPARE(disc->discType(), OpticalDisc::DvdRom);
    // QCOMPARE wants the same type on both sides, so the single flag is wrapped in the flags type.
    QCOMPARE(disc->availableContent(), OpticalDisc::ContentTypes(OpticalDisc::Data));
    QCOMPARE(disc->isBlank(), false);
    QCOMPARE(disc->isAppendable(), false);
    QCOMPARE(disc->isRewritable(), false);
    // 9180416 sectors of 512 bytes are 4700372992 bytes, a full single-layer DVD.
    QCOMPARE(disc->capacity(), 9180416ULL * 512);
    QCOMPARE(discDevice.as<StorageAccess>()->filePath(), QStringLiteral("/media/user/HOLIDAY_2024"));
    // The disc has a UDI of its own but no device node: it is read through the drive's.
    QCOMPARE(discDevice.as<Block>()->device(), QStringLiteral("/dev/sr0"));
}

void tst_Linux::battery()
{
    const auto *battery = Device(udi(BAT)).as<Battery>();
    QVERIFY(battery);
    QCOMPARE(battery->isPresent(), true);
    QCOMPARE(battery->type(), Battery::PrimaryBattery);
    // This and the next value are different measures. 75 is the present charge, 37.5 of 50.0 Wh;
    // 88 fits the wear, 50.0 of the designed 57.0 Wh, which is 87.7 percent.
    QCOMPARE(battery->chargePercent(), 75);
    QCOMPARE(battery->capacity(), 88);
    QCOMPARE(battery->isRechargeable(), true);
    QCOMPARE(battery->isPowerSupply(), true);
    QCOMPARE(battery->chargeState(), Battery::Discharging);
    // 37.5 Wh at 12.5 W: three hours, computed since the driver gives no time.
    QCOMPARE(battery->timeToEmpty(), 10800);
    // While discharging, the time to full is 0 and remainingTime() follows the time to empty.
    QCOMPARE(battery->timeToFull(), 0);
    QCOMPARE(battery->remainingTime(), 10800);
    QCOMPARE(battery->technology(), Battery::LithiumIon);
    QCOMPARE(battery->energy(), 37.5);
    QCOMPARE(battery->energyFull(), 50.0);
    QCOMPARE(battery->energyFullDesign(), 57.0);
    QCOMPARE(battery->energyRate(), 12.5);
    QCOMPARE(battery->voltage(), 11.8);
    QCOMPARE(battery->serial(), QStringLiteral("40217"));
    // The adapter is a power supply in sysfs like the battery, but it must not pass for one.
    QVERIFY(!Device(udi(AC)).as<Battery>());
}

void tst_Linux::processors_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("maxSpeed");
    QTest::addColumn<bool>("canChange");

    // The model name says 2.80GHz, but cpufreq's maximum of 4700 MHz wins where it exists. cpu3
    // has none, so it falls back to cpuinfo and cannot change its frequency.
    QTest::newRow("cpufreq gives the maximum") << udi("/devices/system/cpu/cpu0") << 0 << 4700
                                               << true;
    QTest::newRow("no cpufreq: cpuinfo's speed, rounded")
            << udi("/devices/system/cpu/cpu3") << 3 << 2403 << false;
}

void tst_Linux::processors()
{
    QFETCH(QString, udi);
    const auto *processor = Device(udi).as<Processor>();
    QVERIFY(processor);
    QTEST(processor->number(), "number");
    QTEST(processor->maxSpeed(), "maxSpeed");
    QTEST(processor->canChangeFrequency(), "canChange");
    // An exact comparison again: a set taken by mistake from a similar cpuinfo flag would fail
    // here.
    QCOMPARE(processor->instructionSets(),
             Processor::IntelMmx | Processor::IntelSse | Processor::IntelSse2
                     | Processor::IntelSse3 | Processor::IntelSsse3 | Processor::IntelSse41
                     | Processor::IntelSse42);
    QCOMPARE(Device::listFromType(DeviceInterface::Processor).size(), 4);
}

void tst_Linux::cameraAndPlayer()
{
    const auto *webcam = Device(udi(WEBCAM)).as<Camera>();
    QVERIFY(webcam);
    QCOMPARE(webcam->supportedProtocols(), QStringList{QStringLiteral("video4linux")});
    // The shape of a handle depends on the driver. video4linux gives a device node as a string,
    // while gphoto below gives a list whose numbers must be integers, not text.
    QCOMPARE(webcam->driverHandle(QStringLiteral("video4linux")),
             QVariant(QStringLiteral("/dev/video0")));

    const auto *camera = Device(udi(CAMERA)).as<Camera>();
    QVERIFY(camera);
    QCOMPARE(camera->supportedProtocols(), QStringList{QStringLiteral("ptp")});
    // An empty protocol does not narrow the question, so the camera's driver is still named.
    QCOMPARE(camera->supportedDrivers(QString()), QStringList{QStringLiteral("gphoto")});
    QCOMPARE(camera->driverHandle(QStringLiteral("gphoto")),
             QVariant(QVariantList{QStringLiteral("usb"), 1, 4}));
    // A driver the device does not know gives an invalid QVariant, not an empty string.
    QCOMPARE(camera->driverHandle(QStringLiteral("other")), QVariant());

    const auto *player = Device(udi(PLAYER)).as<PortableMediaPlayer>();
    QVERIFY(player);
    QCOMPARE(player->supportedProtocols(), QStringList{QStringLiteral("mtp")});
    QCOMPARE(player->supportedDrivers(QStringLiteral("mtp")), QStringList{QStringLiteral("mtp")});
    QCOMPARE(player->driverHandle(QStringLiteral("mtp")), QVariant(QStringLiteral("B2F0C05C4A1B")));
}

void tst_Linux::networkShares()
{
    const QList<Device> shares = Device::listFromType(DeviceInterface::NetworkShare);
    QCOMPARE(shares.size(), 2);
    const Device nfs(root + QStringLiteral("/share/mnt/archive"));
    QCOMPARE(nfs.as<NetworkShare>()->type(), NetworkShare::Nfs);
    QCOMPARE(nfs.as<NetworkShare>()->url(), QUrl(QStringLiteral("nfs://fileserver/export/archive")));
    QCOMPARE(nfs.as<StorageAccess>()->filePath(), QStringLiteral("/mnt/archive"));
    QCOMPARE(nfs.as<StorageAccess>()->isAccessible(), true);
    const Device smb(root + QStringLiteral("/share/mnt/music"));
    // The type tells cifs from smb3, but the URL scheme is "smb" here, not the name of the file
    // system.
    QCOMPARE(smb.as<NetworkShare>()->type(), NetworkShare::Cifs);
    QCOMPARE(smb.as<NetworkShare>()->url(), QUrl(QStringLiteral("smb://nas/music")));
}

void tst_Linux::genericProperties()
{
    const auto *generic = Device(udi(SSD)).as<GenericInterface>();
    QVERIFY(generic);
    // Udev properties and sysfs attributes share one name space. Attributes are named by their
    // path below the device, such as queue/rotational, and their values stay strings.
    QCOMPARE(generic->property(QStringLiteral("ID_BUS")), QVariant(QStringLiteral("ata")));
    QCOMPARE(generic->property(QStringLiteral("queue/rotational")), QVariant(QStringLiteral("0")));
    QVERIFY(generic->propertyExists(QStringLiteral("size")));
    // The whole disk has partitions and no file system of its own. A missing key gives false here
    // and an invalid QVariant on the next line.
    QVERIFY(!generic->propertyExists(QStringLiteral("ID_FS_TYPE")));
    QCOMPARE(generic->property(QStringLiteral("ID_FS_TYPE")), QVariant());
    QCOMPARE(generic->allProperties().value(QStringLiteral("DEVNAME")),
             QVariant(QStringLiteral("/dev/sda")));
}

void tst_Linux::facadeSignalsHaveBackendSignals()
{
    // Each Linux class declares every signal of its facade (but for the contract's optional
    // ones), so that the facade relays all of them. The laptop has a device of every type the
    // backend serves.
    const auto *manager = qobject_cast<Ifaces::DeviceManager *>(
            DeviceManagerPrivate::self()->backends().value(0));
    // value(0) gives null when there is no backend, and the cast gives null for a backend of
    // another kind, so this check covers both.
    QVERIFY(manager);
    const QSet<DeviceInterface::Type> types = manager->interfaceTypes();
    // Without this check an empty set would skip the loop and the test would pass having looked at
    // nothing.
    QVERIFY(!types.isEmpty());
    for (DeviceInterface::Type type : types) {
        const QString name = DeviceInterface::typeToString(type);
        const QList<Device> devices = Device::listFromType(type);
        QVERIFY2(!devices.isEmpty(),
                 qPrintable(QStringLiteral("no device of the laptop offers %1: add one to "
                                           "tests/data/linux/laptop.umockdev").arg(name)));
        // One device per type is enough, since the check is about the signals a class declares and
        // not about the values of a device.
        QObject *object = DeviceManagerPrivate::self()
                                  ->privateForUdi(devices.constFirst().udi())
                                  ->interfaceBackendObject(type);
        QVERIFY2(object, qPrintable(name));
        const QByteArray unrelayed = unrelayedSignalsOf(object, type);
        QVERIFY2(unrelayed.isEmpty(), unrelayed.constData());
    }
}

void tst_Linux::queriesAndPaths()
{
    QStringList mounted;
    const QList<Device> accessible =
            Device::listFromQuery(QStringLiteral("StorageAccess.accessible == true"));
    for (const Device &device : accessible)
        mounted.append(device.udi());
    // The eight are sda1, sda2, sda3, the clear side, the stick's partition, the disc and the two
    // shares. The container sda4 is not among them.
    QCOMPARE(mounted.size(), 8);
    QVERIFY(mounted.contains(udi(STICK "/sdb1")));

    const QList<Device> fileSystems = Device::listFromQuery(
            QStringLiteral("[StorageVolume.usage == 'FileSystem' AND StorageVolume.fsType == 'ext4']"));
    // The two ext4 volumes of volumes_data(), sda2 and the clear side, and the home partition
    // sda3.
    QCOMPARE(fileSystems.size(), 3);
    QCOMPARE(Device::listFromQuery(QStringLiteral("Battery.chargePercent == 75")).size(), 1);
    // These are sda1 to sda4. The clear side is also a volume, but its parent is sda4 and not the
    // disk, so it is not counted.
    QCOMPARE(Device::listFromType(DeviceInterface::StorageVolume, udi(SSD)).size(), 4);

    // The path lies below both "/" and "/home", and the longer mount point must win. /etc/fstab
    // matches only "/" and goes to sda2.
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/home/user/notes.txt")).udi(),
             udi(SSD "/sda3"));
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/etc/fstab")).udi(), udi(SSD "/sda2"));
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/media/user/USB STICK/a.jpg")).udi(),
             udi(STICK "/sdb1"));
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/mnt/archive/2019")).udi(),
             root + QStringLiteral("/share/mnt/archive"));
}

void tst_Linux::hotplugAddAndRemove()
{
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    // Asking for a device also makes sure that the manager has read the machine before the card
    // comes. Otherwise the card could be part of the first reading and not be announced.
    QCOMPARE(Device(udi(STICK)).isValid(), true);

// A macro is not bound to this function: the next test uses it too, so the definition must stay
// above both.
#define CARD "/devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/host7/target7:0:0/7:0:0:0/block/sdc"
    // In umockdev's record format P is the device path, N the device node, E a udev property and A
    // a sysfs attribute.
    QVERIFY(m_bed->add("P: " CARD "\nN: sdc\nE: DEVNAME=/dev/sdc\nE: DEVTYPE=disk\n"
                       "E: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=32\nE: ID_BUS=usb\n"
                       "E: ID_DRIVE_FLASH_SD=1\nE: ID_PART_TABLE_TYPE=dos\nA: size=62333952\n"
                       "A: removable=1\n"));
    QVERIFY(added.wait(5000));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), udi(CARD));
    // The card is attached through USB like the stick, but ID_DRIVE_FLASH_SD gives it the drive
    // type and icon of a memory card.
    QCOMPARE(Device(udi(CARD)).as<StorageDrive>()->driveType(), StorageDrive::SdMmc);
    QCOMPARE(Device(udi(CARD)).icon(), QStringLiteral("media-flash"));

    // The stick leaves with one uevent for the whole disk: its volume is announced first.
    m_bed->remove(sysfs(STICK).toUtf8().constData());
    // Two signals are expected, and wait() would return after the first, so the count is polled
    // instead.
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, 5000);
    QCOMPARE(removed.at(0).at(0).toString(), udi(STICK "/sdb1"));
    QCOMPARE(removed.at(1).at(0).toString(), udi(STICK));
    QCOMPARE(Device(udi(STICK)).isValid(), false);
    QCOMPARE(added.count(), 1);
}

void tst_Linux::queuedEventsOfKnownAndVanishedDevices()
{
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    const Device battery(udi(BAT));
    QSignalSpy properties(battery.as<GenericInterface>(), &GenericInterface::propertyChanged);

    // Events queued before the manager reads them, as those that come while it enumerates: an
    // "add" of a device it knows already is no second announcement; a card that comes and goes
    // before its "add" is read is never announced, so its "remove" says nothing either. The
    // battery's change after them shows that all were read.
    umockdev_testbed_uevent(m_bed->testbed(), sysfs(STICK).toUtf8().constData(), "add");
    QVERIFY(m_bed->add("P: " CARD "\nN: sdc\nE: DEVNAME=/dev/sdc\nE: DEVTYPE=disk\n"
                       "E: SUBSYSTEM=block\nE: MAJOR=8\nE: MINOR=32\nE: ID_BUS=usb\n"
                       "A: size=62333952\nA: removable=1\n"));
    // No event loop has run since the card was added, so when its "add" is finally read the device
    // is already gone from sysfs.
    m_bed->remove(sysfs(CARD).toUtf8().constData());
    m_bed->setAttribute(sysfs(BAT).toUtf8().constData(), "capacity", "74");
    m_bed->change(sysfs(BAT).toUtf8().constData());
    QVERIFY(properties.wait(5000));
    // The count of one shows that neither the stick's nor the card's events touched the battery.
    QCOMPARE(properties.count(), 1);
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);
    QVERIFY(!Device(udi(CARD)).isValid());
    // The repeated "add" must also leave the stored tree alone, so the stick's partition is still
    // there.
    QVERIFY(Device(udi(STICK "/sdb1")).isValid());
}

void tst_Linux::batteryChange()
{
    const Device device(udi(BAT));
    const auto *battery = device.as<Battery>();
    QSignalSpy percent(battery, &Battery::chargePercentChanged);
    QSignalSpy state(battery, &Battery::chargeStateChanged);
    QSignalSpy toEmpty(battery, &Battery::timeToEmptyChanged);
    QSignalSpy properties(device.as<GenericInterface>(), &GenericInterface::propertyChanged);

    // Setting an attribute sends nothing by itself; the backend looks again only on the uevent.
    // Both values are set before a single change(), so they arrive as one propertyChanged with two
    // keys.
    m_bed->setAttribute(sysfs(BAT).toUtf8().constData(), "capacity", "74");
    m_bed->setAttribute(sysfs(BAT).toUtf8().constData(), "energy_now", "37000000");
    m_bed->change(sysfs(BAT).toUtf8().constData());
    // The Battery signals are checked below without another wait, so they have to be out once
    // propertyChanged has been handled.
    QVERIFY(properties.wait(5000));
    QCOMPARE(properties.count(), 1);
    const auto changes = properties.at(0).at(0).value<QMap<QString, int>>();
    QCOMPARE(changes, (QMap<QString, int>{{QStringLiteral("capacity"), GenericInterface::PropertyModified},
                                           {QStringLiteral("energy_now"), GenericInterface::PropertyModified}}));
    QCOMPARE(percent.count(), 1);
    QCOMPARE(percent.at(0).at(0).toInt(), 74);
    QCOMPARE(percent.at(0).at(1).toString(), udi(BAT));
    QCOMPARE(toEmpty.count(), 1);
    // energy_now is in microwatt hours: 37000000 is 37.0 Wh, and at 12.5 W that lasts 2.96 hours,
    // or 10656 seconds.
    QCOMPARE(toEmpty.at(0).at(0).toLongLong(), 10656);
    // A uevent alone is no reason for a signal: the charge state was read again but stayed the
    // same.
    QCOMPARE(state.count(), 0);

    m_bed->setAttribute(sysfs(BAT).toUtf8().constData(), "status", "Charging");
    m_bed->change(sysfs(BAT).toUtf8().constData());
    QVERIFY(state.wait(5000));
    QCOMPARE(state.count(), 1);
    QCOMPARE(state.at(0).at(0).toInt(), int(Battery::Charging));
    QCOMPARE(battery->timeToEmpty(), 0);
    // The 13.0 Wh missing from 50.0 at 12.5 W take 1.04 hours, or 3744 seconds. Charging also
    // turns the time to empty into 0.
    QCOMPARE(battery->timeToFull(), 3744);
}

void tst_Linux::mediumChange()
{
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    const Device writer(udi(DVD));
    QSignalSpy pressed(writer.as<OpticalDrive>(), &OpticalDrive::ejectPressed);
    const QByteArray path = sysfs(DVD).toUtf8();

    m_bed->setProperty(path.constData(), "DISK_EJECT_REQUEST", "1");
    m_bed->change(path.constData());
    QVERIFY(pressed.wait(5000));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toString(), udi(DVD));
    // Properties persist in the testbed and go out with each later uevent. Left at "1", the
    // request would look like another press of the button, and the last check of this test counts
    // only one.
    m_bed->setProperty(path.constData(), "DISK_EJECT_REQUEST", "0");

    // The drive stays and only the medium goes, so the same "change" uevent must now lead to the
    // removal of the disc device.
    m_bed->setProperty(path.constData(), "ID_CDROM_MEDIA", "0");
    m_bed->setProperty(path.constData(), "DISK_MEDIA_CHANGE", "1");
    m_bed->change(path.constData());
    QVERIFY(removed.wait(5000));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), udi(DVD "/disc"));
    QCOMPARE(Device(udi(DVD "/disc")).isValid(), false);

    // The new disc gets the UDI of the old one, so the getters below must describe the new medium
    // and keep nothing of HOLIDAY_2024.
    m_bed->setProperty(path.constData(), "ID_CDROM_MEDIA", "1");
    m_bed->setProperty(path.constData(), "ID_CDROM_MEDIA_STATE", "blank");
    m_bed->setProperty(path.constData(), "ID_CDROM_MEDIA_DVD_PLUS_RW", "1");
    m_bed->change(path.constData());
    QVERIFY(added.wait(5000));
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), udi(DVD "/disc"));
    const auto *disc = Device(udi(DVD "/disc")).as<OpticalDisc>();
    QCOMPARE(disc->discType(), OpticalDisc::DvdPlusRewritable);
    QCOMPARE(disc->isBlank(), true);
    QCOMPARE(disc->isRewritable(), true);
    // With nothing written on it, the disc is described by its state and kind instead of a label.
    QCOMPARE(Device(udi(DVD "/disc")).description(), QStringLiteral("Blank DVD+RW"));
    // Putting a disc in adds one device and removes none; the drive is not announced again.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(pressed.count(), 1);
}

void tst_Linux::rescanAfterLostEvents()
{
    // What the kernel would have said, had the socket not overflowed: the stick vanished and the
    // battery ran down, with no uevent for either.
    const Device battery(udi(BAT));
    QSignalSpy percent(battery.as<Battery>(), &Battery::chargePercentChanged);
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    auto *manager = qobject_cast<Backends::Linux::LinuxManager *>(
            DeviceManagerPrivate::self()->backends().value(0));
    QVERIFY(manager);

    m_bed->setAttribute(sysfs(BAT).toUtf8().constData(), "capacity", "60");
    // Called directly because LaptopTestbed::remove() would send the uevent that this test means
    // to lose.
    umockdev_testbed_remove_device(m_bed->testbed(), sysfs(STICK).toUtf8().constData());
    // rescan() compares the store with sysfs at once, so the counts below are checked without the
    // event loop.
    manager->rescan();
    QCOMPARE(removed.count(), 2);
    // The order is the same as with a real uevent: the partition before its disk.
    QCOMPARE(removed.at(0).at(0).toString(), udi(STICK "/sdb1"));
    QCOMPARE(removed.at(1).at(0).toString(), udi(STICK));
    QCOMPARE(percent.count(), 1);
    QCOMPARE(percent.at(0).at(0).toInt(), 60);
    QCOMPARE(added.count(), 0);
    // Neither the disc nor the share has a sysfs directory of its own, so a rescan must not
    // mistake them for devices that vanished.
    QVERIFY(Device(udi(DVD "/disc")).isValid());
    QVERIFY(Device(root + QStringLiteral("/share/mnt/archive")).isValid());
}

void tst_Linux::mountAndUnmount()
{
    const Device home(udi(SSD "/sda3"));
    const auto *access = home.as<StorageAccess>();
    QSignalSpy changed(access, &StorageAccess::accessibilityChanged);
    // Watches the root partition, whose mount does not change, to show that a new table signals
    // only the volumes it affects.
    QSignalSpy otherChanged(Device(udi(SSD "/sda2")).as<StorageAccess>(),
                            &StorageAccess::accessibilityChanged);

    const QByteArray full = LaptopTestbed::laptopMountInfo();
    // The spaces make the needle the mount point field, so a longer path that merely starts with
    // /home would stay.
    m_bed->setMountInfo(withoutLine(full, " /home "));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QCOMPARE(changed.at(0).at(1).toString(), udi(SSD "/sda3"));
    QCOMPARE(access->isAccessible(), false);
    QCOMPARE(access->filePath(), QString());
    QCOMPARE(home.emblems(), QStringList{QStringLiteral("emblem-unmounted")});
    // With /home gone, the path belongs to the file system below it, the root partition.
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/home/user")).udi(), udi(SSD "/sda2"));

    // Mounted again, at another place; the watch survived the replaced file.
    QByteArray moved = full;
    // Only the mount point field changes. The device numbers in the line stay, so it is still sda3
    // that gets mounted.
    moved.replace(" /home ", " /srv/home ");
    m_bed->setMountInfo(moved);
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
    QCOMPARE(access->filePath(), QStringLiteral("/srv/home"));
    QCOMPARE(home.emblems(), QStringList{QStringLiteral("emblem-mounted")});
    // Two tables were replaced, and the volume that stayed mounted at "/" never signalled.
    QCOMPARE(otherChanged.count(), 0);
}

void tst_Linux::fileSystemFromTheMountTable()
{
    // A machine without the udev daemon whose disks cannot be read (the container of
    // tests/data/linux/container.answers): a disk becomes a volume when the mount table names
    // its file system, and a drive alone again when it is unmounted.
    delete m_bed;
    // The old testbed must be deleted before this one is created: its destructor unsets the
    // environment variables that the new constructor sets. cleanup() deletes the new one.
    m_bed = new LaptopTestbed(QStringLiteral("container.umockdev"));
    QVERIFY(m_bed->isValid());
    QFile table(QStringLiteral(CORVANE_TEST_DATA "/linux/container.mountinfo"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QByteArray mounts = table.readAll();
    // The constructor writes the laptop's mount table whatever record it loads, so the right table
    // goes in before the first device call reads it.
    m_bed->setMountInfo(mounts);
#define BARE "/devices/pci0000:00/0000:00:03.0/virtio2/block/vdb"
    QCOMPARE(typeNames(Device(udi(BARE))), (QStringList{QStringLiteral("Block"),
                                                        QStringLiteral("StorageDrive")}));
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);

    // The fields that matter are the device number 254:16, the mount point /srv/data and, after
    // the lone dash, the type xfs and the source /dev/vdb.
    m_bed->setMountInfo(mounts + "40 32 254:16 / /srv/data rw,relatime - xfs /dev/vdb rw\n");
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
    // Gaining interfaces is announced as a removal and an addition under the same UDI, so both
    // counts rise by one, here and again after the unmount.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), udi(BARE));
    // A fresh handle is taken after the announcement, so that it shows the device with its new
    // interfaces.
    const Device bare(udi(BARE));
    QCOMPARE(typeNames(bare), (QStringList{QStringLiteral("Block"), QStringLiteral("StorageAccess"),
                                           QStringLiteral("StorageDrive"),
                                           QStringLiteral("StorageVolume")}));
    QCOMPARE(bare.as<StorageVolume>()->fsType(), QStringLiteral("xfs"));
    QCOMPARE(bare.as<StorageAccess>()->filePath(), QStringLiteral("/srv/data"));
    QCOMPARE(bare.as<StorageAccess>()->isAccessible(), true);
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/srv/data/notes")).udi(), udi(BARE));

    m_bed->setMountInfo(mounts);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 5000);
    QCOMPARE(removed.count(), 2);
    QCOMPARE(typeNames(Device(udi(BARE))), (QStringList{QStringLiteral("Block"),
                                                        QStringLiteral("StorageDrive")}));
    // Without the mount, the path falls back to the volume that holds the directory itself, on
    // vda.
    QCOMPARE(Device::storageAccessFromPath(QStringLiteral("/srv/data/notes")).udi(),
             udi("/devices/pci0000:00/0000:00:02.0/virtio1/block/vda"));
}

void tst_Linux::shareMountedAndUnmounted()
{
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QSignalSpy removed(DeviceNotifier::instance(), &DeviceNotifier::deviceRemoved);
    // The text keeps its final newline, so the line added further down starts on a line of its
    // own.
    QByteArray table = withoutLine(LaptopTestbed::laptopMountInfo(), "/mnt/music");
    m_bed->setMountInfo(table);
    QVERIFY(removed.wait(5000));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), root + QStringLiteral("/share/mnt/music"));

    // The doubled backslash puts \040 into the table, the octal escape of a space, and the UDI
    // below has the real space. Major number 0 means that no block device stands behind the mount.
    table += "31 21 0:47 / /mnt/photo\\040album rw - smb3 //nas/photos rw\n";
    m_bed->setMountInfo(table);
    QVERIFY(added.wait(5000));
    QCOMPARE(added.count(), 1);
    const Device share(root + QStringLiteral("/share/mnt/photo album"));
    QCOMPARE(added.at(0).at(0).toString(), share.udi());
    QCOMPARE(share.as<NetworkShare>()->type(), NetworkShare::Smb3);
    QCOMPARE(share.description(), QStringLiteral("photos on nas"));
    // The second table still lacks the music share, so it is not reported as removed twice.
    QCOMPARE(removed.count(), 1);
}

namespace {

// Lists the processors and hears hotplug in a thread of its own.
class Watcher : public QObject
{
    Q_OBJECT
public:
    // This list and the pointer below are filled in the watcher's thread before ready() is sent.
    // The main thread reads them only after that signal, so they need no lock.
    QStringList processors;
    const QObject *notifier = nullptr;

public Q_SLOTS:
    void start()
    {
        // The first request in this thread gives it a notifier of its own. The address is kept
        // only to be compared with the main thread's.
        notifier = DeviceNotifier::instance();
        for (const Device &device : Device::listFromType(DeviceInterface::Processor))
            processors.append(device.udi());
        // With this object as context the lambda runs in the watcher's thread, so the Device it
        // builds is looked up in that thread's view and not in the main one.
        connect(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded, this,
                [this](const QString &udi) {
                    Q_EMIT heard(udi, Device(udi).isValid());
                });
        Q_EMIT ready();
    }

Q_SIGNALS:
    void ready();
    void heard(const QString &udi, bool valid);
};

} // namespace

void tst_Linux::threadsHaveTheirOwnView()
{
    QThread thread;
    Watcher watcher;
    // Only an object without a parent can be moved, and moving it before the thread starts means
    // that its slots run there from the beginning.
    watcher.moveToThread(&thread);
    QSignalSpy ready(&watcher, &Watcher::ready);
    QSignalSpy heard(&watcher, &Watcher::heard);
    QSignalSpy mainAdded(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    thread.start();
    // A direct call would run start() in the main thread and prove nothing. Queued, it waits for
    // the new thread's event loop.
    QMetaObject::invokeMethod(&watcher, &Watcher::start, Qt::QueuedConnection);
    QVERIFY(ready.wait(5000));
    QCOMPARE(watcher.processors.size(), 4);
    QVERIFY(watcher.notifier != DeviceNotifier::instance());

    // One uevent must reach both threads, since each listens for itself. The two counts are polled
    // separately because the order of arrival is open.
    QVERIFY(m_bed->add("P: /devices/system/cpu/cpu4\nE: SUBSYSTEM=cpu\n"));
    QTRY_COMPARE_WITH_TIMEOUT(heard.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(mainAdded.count(), 1, 5000);
    QCOMPARE(heard.at(0).at(0).toString(), udi("/devices/system/cpu/cpu4"));
    QCOMPARE(heard.at(0).at(1).toBool(), true);
    QCOMPARE(Device::listFromType(DeviceInterface::Processor).size(), 5);

    // The event loop has to end and the thread to finish before the locals go out of scope, as
    // destroying a running QThread is fatal.
    thread.quit();
    QVERIFY(thread.wait(5000));
}

void tst_Linux::processorsReadWhenFirstAskedFor_data()
{
    QTest::addColumn<QString>("ask");
    // The word in the row selects the branch taken in the test; "add" is the one that falls
    // through to the last else.
    QTest::newRow("a handle") << QStringLiteral("handle");
    QTest::newRow("a listing of processors") << QStringLiteral("list");
    QTest::newRow("every device") << QStringLiteral("all");
    QTest::newRow("a processor's change uevent: nothing announced") << QStringLiteral("change");
    QTest::newRow("a processor's add uevent: that one announced") << QStringLiteral("add");
}

// An answer that needs no processor reads none; whatever needs one reads them all, once,
// without announcing them.
void tst_Linux::processorsReadWhenFirstAskedFor()
{
    QFETCH(QString, ask);
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    // Builds the manager with a question that concerns no processor, so the count of 0 below shows
    // that they were put off and not that nothing was read.
    QVERIFY(!Device::listFromType(DeviceInterface::StorageAccess).isEmpty());
    auto *manager = qobject_cast<Backends::Linux::LinuxManager *>(
            DeviceManagerPrivate::self()->backends().value(0));
    QVERIFY(manager);
    // Looks straight at the manager's stored devices, since asking through the API would load the
    // processors being counted. Each comparison adds 0 or 1.
    const auto processorsStored = [manager] {
        int count = 0;
        for (const auto &state : manager->devices())
            count += state->kind() == Backends::Linux::LinuxDeviceRecord::Processor;
        return count;
    };
    QCOMPARE(processorsStored(), 0);

    const QString cpu4 = udi("/devices/system/cpu/cpu4");
    if (ask == QLatin1String("handle")) {
        // One handle to cpu2 is enough to bring in all four, as the count after the branches
        // shows.
        QVERIFY(Device(udi("/devices/system/cpu/cpu2")).isValid());
    } else if (ask == QLatin1String("list")) {
        QCOMPARE(Device::listFromType(DeviceInterface::Processor).size(), 4);
    } else if (ask == QLatin1String("all")) {
        QVERIFY(Device::allDevices().contains(Device(udi("/devices/system/cpu/cpu0"))));
    } else if (ask == QLatin1String("change")) {
        m_bed->change("/sys/devices/system/cpu/cpu1");
        // A change uevent announces nothing, so there is no signal to wait for and the store
        // itself is polled.
        QTRY_COMPARE_WITH_TIMEOUT(processorsStored(), 4, 5000);
    } else {
        QVERIFY(m_bed->add("P: /devices/system/cpu/cpu4\nE: SUBSYSTEM=cpu\n"));
        // cpu4 is announced and the four that were there before are read in silence, which gives
        // five stored and one signal.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
        QCOMPARE(added.at(0).at(0).toString(), cpu4);
    }
    // This must come before the listing on the next line, which would load the processors itself
    // and hide a branch that had not.
    QCOMPARE(processorsStored(), ask == QLatin1String("add") ? 5 : 4);
    QCOMPARE(Device::listFromType(DeviceInterface::Processor).size(), processorsStored());
    // Checked last, so that it also covers the listing just above.
    QCOMPARE(added.count(), ask == QLatin1String("add") ? 1 : 0);
}

void tst_Linux::badAttributes()
{
    // Text where numbers belong, numbers out of range, escapes cut short: defaults, no crash.
#define ODD "/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:01/power_supply/BAT1"
    QSignalSpy added(DeviceNotifier::instance(), &DeviceNotifier::deviceAdded);
    QVERIFY(m_bed->add("P: " ODD "\nE: SUBSYSTEM=power_supply\nA: type=Battery\n"
                       "A: capacity=250\nA: energy_now=abc\nA: energy_full=-5\n"
                       "A: power_now=99999999999999999999999\nA: status=\nA: temp=x\n"
                       "A: scope=Device\nA: present=\n"));
    QVERIFY(added.wait(5000));
    const auto *battery = Device(udi(ODD)).as<Battery>();
    QVERIFY(battery);
    // A charge of 250 is cut to the top of its range, while values that are no usable number, such
    // as "abc", -5 or one too long for 64 bits, become 0.
    QCOMPARE(battery->chargePercent(), 100);
    QCOMPARE(battery->energy(), 0.0);
    QCOMPARE(battery->energyFull(), 0.0);
    QCOMPARE(battery->energyRate(), 0.0);
    QCOMPARE(battery->chargeState(), Battery::NoCharge);
    // The scope "Device" marks a battery that powers some peripheral and not the machine, so it is
    // neither a power supply nor the primary battery.
    QCOMPARE(battery->isPowerSupply(), false);
    QCOMPARE(battery->type(), Battery::UnknownBattery);
    QCOMPARE(battery->temperature(), 0.0);

#define ODDDISK "/devices/virtual/block/odd0"
    // ID_FS_USAGE on a whole disk makes it a volume as well as a drive, so the label and the
    // access interface can be asked for below.
    QVERIFY(m_bed->add("P: " ODDDISK "\nE: SUBSYSTEM=block\nE: DEVTYPE=disk\n"
                       "A: dev=99999999999:-1\nE: ID_MODEL_ENC=cut\\x2\n"
                       "E: ID_FS_USAGE=filesystem\nE: ID_FS_LABEL_ENC=\\xZZ\nA: size=x\n"));
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 5000);
    const Device odd(udi(ODDDISK));
    QCOMPARE(odd.as<StorageDrive>()->size(), 0ULL);
    QCOMPARE(odd.as<Block>()->deviceMajor(), 0);
    // An escape needs two hexadecimal digits after \x. "\x2" has one and "\xZZ" has none, so both
    // are kept as they were written.
    QCOMPARE(odd.product(), QStringLiteral("cut\\x2"));
    QCOMPARE(odd.as<StorageVolume>()->label(), QStringLiteral("\\xZZ"));
    // The bad "dev" text gives a major number of 0, which must not make the disk match a mount
    // that has no block device.
    QCOMPARE(odd.as<StorageAccess>()->isAccessible(), false);
}

CORVANE_TEST(tst_Linux)
#include "tst_linux.moc"
