// SPDX-License-Identifier: MIT
// The storage family: block devices, storage and optical drives, storage volumes and optical
// discs, read through their facades from the fake machine.
#include "backends/fake/fakedevice.h"
#include "device_p.h"
#include "devicemanager_p.h"

#include "../common/backendobjects.h"
#include "../common/testmachine.h"
#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/GenericInterface>
#include <corvane/contracts/opticaldrive.h>
#include <corvane/contracts/storagedrive.h>
#include <Corvane/Block>
#include <Corvane/OpticalDisc>
#include <Corvane/OpticalDrive>
#include <Corvane/StorageAccess>
#include <Corvane/StorageDrive>
#include <Corvane/StorageVolume>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QSequentialIterable>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Corvane;
using Corvane::Backends::Fake::FakeDevice;
using Type = DeviceInterface::Type;
using Speeds = QList<int>;

namespace {

// Takes the short name used in the machine file and turns it into the full UDI. The result is null
// if the backend object is not a FakeDevice, and callers such as store() check for that.
FakeDevice *fakeDevice(const char *name)
{
    QObject *backend = DeviceManagerPrivate::self()->privateForUdi(fakeUdi(name))->backendObject();
    return qobject_cast<FakeDevice *>(backend);
}

// Stores value under key on the fake device; a null value removes the key.
void store(const char *name, const QString &key, const QString &value)
{
    // QVERIFY returns from this helper only. The calling test is marked as failed but runs on.
    FakeDevice *device = fakeDevice(name);
    QVERIFY(device);
    // The test is for null, not for empty: an empty string is stored as a value. The conversion
    // rows rely on this to tell an empty key from a missing one.
    if (value.isNull())
        device->removeProperty(key);
    else
        QVERIFY(device->setProperty(key, value));
}

// The key name of an enumeration or flags property's current value.
QByteArray keysOf(const QObject *object, const char *name)
{
    // The value is read through the meta-object, as a query would do it, and then named by the
    // property's enumerator. For flags the names are joined, so 7 for supportedMedia becomes
    // "Cdr|Cdrw|Dvd". For a plain enumeration, a value without a key gives an empty array.
    const QMetaProperty property = metaProperty(object, name);
    const int value = property.read(object).toInt();
    const QMetaEnum metaEnum = property.enumerator();
    return metaEnum.isFlag() ? metaEnum.valueToKeys(value) : QByteArray(metaEnum.valueToKey(value));
}

// A storage drive backend that keeps the contract's default detection times.
class PlainDrive : public QObject, public Ifaces::StorageDrive
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface Corvane::Ifaces::Block
                         Corvane::Ifaces::StorageDrive)
public:
    // The block getters must be here too, because the storage drive contract builds on the block
    // contract. The two detection times are left out, so a facade over this object shows what the
    // contract itself answers.
    int deviceMajor() const override { return 3; }
    int deviceMinor() const override { return 1; }
    QString device() const override { return QStringLiteral("/dev/hda"); }
    // The full qualification is needed: inside this class, the bare name StorageDrive means the
    // contract it derives from, which would hide the facade class that holds the enumerations.
    Corvane::StorageDrive::Bus bus() const override { return Corvane::StorageDrive::Ide; }
    Corvane::StorageDrive::DriveType driveType() const override
    {
        return Corvane::StorageDrive::Floppy;
    }
    bool isRemovable() const override { return true; }
    bool isHotpluggable() const override { return false; }
    // 1440 * 1024 bytes, the size of a 1.44 MB floppy disk.
    qulonglong size() const override { return 1474560; }
};

} // namespace

// Most tests take a facade from a Device handle and compare its getters with the keys of the fake
// device beneath. Some change a key first with store(), which works because the getters read the
// keys when called. Others leave the Device handle out and pair backend objects with facades
// through createFacade(), to test refusals, defaults and contracts on their own. Tests may alter
// or delete backend objects freely, since init() selects the machine anew before each test and
// each data row.
class tst_Storage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void diskAndCardReader();
    void opticalDrive();
    void volumes_data();
    void volumes();
    void opticalDisc();
    void keyConversion_data();
    void keyConversion();
    void enumPropertiesByKeyName();
    void propertyFlags();

    void castMatrix_data();
    void castMatrix();
    void defaultsWithoutBackend();
    void contractDefaultDetectionTimes();
    void ejectSignalsRelayed();
    void ejectIsRefused();

    void inUse_data();
    void inUse();
    void inUseFollowsMounting();
    void queries_data();
    void queries();
};

void tst_Storage::init()
{
    // The order counts: select the machine, announce the parse message, then ask for the devices.
    // Qt Test fails the test if an announced message never comes, so this also shows that the
    // machine file was really read.
    useMachine(QStringLiteral("drives-and-volumes.xml"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Parsing fake")));
    // The returned list is not needed; the call is made for its effect of bringing up the devices.
    Device::allDevices();
}

// One device offers two facades here, block and storage drive, each with its own getters over the
// same keys. The card reader then gives the opposite answers for removable and hotpluggable, so a
// getter with a fixed answer would fail on one of the two.
void tst_Storage::diskAndCardReader()
{
    Device disk(fakeUdi("disk"));
    auto *block = disk.as<Block>();
    QVERIFY(block);
    QCOMPARE(block->deviceMajor(), 8);
    QCOMPARE(block->deviceMinor(), 0);
    QCOMPARE(block->device(), QStringLiteral("/dev/sda"));

    auto *drive = disk.as<StorageDrive>();
    QVERIFY(drive);
    QCOMPARE(drive->bus(), StorageDrive::Sata);
    QCOMPARE(drive->driveType(), StorageDrive::HardDisk);
    QVERIFY(!drive->isRemovable());
    QVERIFY(!drive->isHotpluggable());
    // The size does not fit into 32 bits, whose limit is 4294967295, so a getter that cut it down
    // would be caught.
    QCOMPARE(drive->size(), Q_UINT64_C(250059350016));
    // The first time is expected in local time and the second in UTC. QDateTime compares moments,
    // so outside the UTC zone taking one kind for the other would fail.
    QCOMPARE(drive->timeDetected(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    QCOMPARE(drive->timeMediaDetected(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 7), Qt::UTC));
    QCOMPARE(drive->property("timeMediaDetected").toDateTime(), drive->timeMediaDetected());
    // A hard disk is a storage drive but not an optical one, so asking for the more special facade
    // gives null.
    QVERIFY(!disk.as<OpticalDrive>());

    auto *reader = Device(fakeUdi("card_reader")).as<StorageDrive>();
    QVERIFY(reader);
    QCOMPARE(reader->bus(), StorageDrive::Usb);
    QCOMPARE(reader->driveType(), StorageDrive::SdMmc);
    QVERIFY(reader->isRemovable());
    QVERIFY(reader->isHotpluggable());
    QCOMPARE(reader->size(), Q_UINT64_C(0));
    QVERIFY(reader->timeDetected().isNull());
}

void tst_Storage::opticalDrive()
{
    Device device(fakeUdi("optical_drive"));
    auto *drive = device.as<OpticalDrive>();
    QVERIFY(drive);
    QCOMPARE(drive->supportedMedia(), OpticalDrive::Cdr | OpticalDrive::Cdrw | OpticalDrive::Dvd
                                              | OpticalDrive::Dvdplusdl);
    QCOMPARE(drive->readSpeed(), 7056);
    QCOMPARE(drive->writeSpeed(), 5292);
    // The speeds are expected in this order; the list type compares item by item.
    QCOMPARE(drive->writeSpeeds(), Speeds({5292, 4233, 2822}));

    // The optical drive facade is a storage drive facade over the same backend object.
    StorageDrive *asDrive = drive;
    // These calls go through the base class of the same facade. The next ones ask the device for
    // the storage drive and block facades separately and must find the same drive.
    QCOMPARE(asDrive->bus(), StorageDrive::Scsi);
    QCOMPARE(asDrive->driveType(), StorageDrive::CdromDrive);
    QVERIFY(asDrive->isRemovable());
    QCOMPARE(device.as<StorageDrive>()->driveType(), StorageDrive::CdromDrive);
    QCOMPARE(device.as<Block>()->device(), QStringLiteral("/dev/sr0"));

    // writeSpeeds travels as a registered QList<int> that can be walked without its type.
    const QVariant speeds = drive->property("writeSpeeds");
    // The property must carry the list's own type, not a QVariantList, and that type must also be
    // found by its name. Code that knows only the name can then still work with it.
    QCOMPARE(speeds.metaType(), QMetaType::fromType<Speeds>());
    QCOMPARE(QByteArray(speeds.metaType().name()), QByteArray("QList<int>"));
    QCOMPARE(QMetaType::fromName("QList<int>"), QMetaType::fromType<Speeds>());
    QVERIFY(speeds.canConvert<QSequentialIterable>());
    QVariantList walked;
    // Each item arrives as a QVariant holding an int, so the walk gives a list that compares equal
    // to {5292, 4233, 2822}.
    for (const QVariant &speed : speeds.value<QSequentialIterable>())
        walked.append(speed);
    QCOMPARE(walked, QVariantList({5292, 4233, 2822}));
    QVariant mutableSpeeds = speeds;
    // A mutable view onto the list inside the variant is a separate ability in the meta-type
    // system from the conversion used for the walk, so it gets a check of its own.
    QVERIFY(mutableSpeeds.canView<QSequentialIterable>());
}

// The usage is an int column so that the row needs no registered enumeration type. A null QString
// as file system type compares equal to an empty one, so those rows accept both.
void tst_Storage::volumes_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<bool>("ignored");

    // The partition table is the one row here that is expected to be ignored; an application would
    // not offer it to the user.
    QTest::newRow("partition table") << fakeUdi("disk_table") << int(StorageVolume::PartitionTable)
                                     << QString() << true;
    QTest::newRow("file system") << fakeUdi("disk_root") << int(StorageVolume::FileSystem)
                                 << "ext4" << false;
    QTest::newRow("encrypted") << fakeUdi("disk_crypt") << int(StorageVolume::Encrypted)
                               << "crypto_LUKS" << false;
    QTest::newRow("raid member") << fakeUdi("disk_raid") << int(StorageVolume::Raid) << QString()
                                 << false;
    QTest::newRow("unused") << fakeUdi("disk_free") << int(StorageVolume::Unused) << QString()
                            << false;
    // A stored usage without an entry in the conversion table becomes Other, and the file system
    // type is still reported as "swap".
    QTest::newRow("not in the table") << fakeUdi("disk_swap") << int(StorageVolume::Other)
                                      << "swap" << false;
    QTest::newRow("card") << fakeUdi("card") << int(StorageVolume::FileSystem) << "vfat" << false;
}

void tst_Storage::volumes()
{
    QFETCH(QString, udi);
    QFETCH(int, usage);
    QFETCH(QString, fsType);
    QFETCH(bool, ignored);

    Device device(udi);
    auto *volume = device.as<StorageVolume>();
    QVERIFY(volume);
    QCOMPARE(int(volume->usage()), usage);
    QCOMPARE(volume->fsType(), fsType);
    QCOMPARE(volume->isIgnored(), ignored);
    // Fake volumes never live in an encrypted container, encrypted ones included.
    QVERIFY(!volume->encryptedContainer().isValid());
    QVERIFY(volume->encryptedContainer().udi().isEmpty());
    QVERIFY(!device.as<OpticalDisc>());
}

// The disc facade derives from the volume facade, so the test reads the disc's own getters first
// and then the inherited ones through a base pointer. It ends with an ordinary volume, whose
// label, uuid and size must come from its own device.
void tst_Storage::opticalDisc()
{
    Device device(fakeUdi("optical_disc"));
    auto *disc = device.as<OpticalDisc>();
    QVERIFY(disc);
    QCOMPARE(disc->availableContent(), OpticalDisc::Audio | OpticalDisc::Data);
    QCOMPARE(disc->discType(), OpticalDisc::CdRewritable);
    QVERIFY(disc->isAppendable());
    QVERIFY(!disc->isBlank());
    QVERIFY(disc->isRewritable());
    // Capacity and size are different things on a disc. The capacity is 700 * 1048576 bytes, while
    // the volume size checked below is 650 * 1048576.
    QCOMPARE(disc->capacity(), Q_UINT64_C(734003200));

    // The disc answers the volume and block getters from the same device's keys.
    StorageVolume *volume = disc;
    QCOMPARE(volume->usage(), StorageVolume::FileSystem);
    QCOMPARE(volume->fsType(), QStringLiteral("iso9660"));
    QCOMPARE(volume->label(), QStringLiteral("HOLIDAY"));
    QCOMPARE(volume->size(), Q_UINT64_C(681574400));
    QVERIFY(!volume->isIgnored());
    QCOMPARE(device.as<StorageVolume>()->label(), QStringLiteral("HOLIDAY"));
    QCOMPARE(device.as<Block>()->device(), QStringLiteral("/dev/sr0"));

    auto *root = Device(fakeUdi("disk_root")).as<StorageVolume>();
    QCOMPARE(root->label(), QStringLiteral("Root"));
    QCOMPARE(root->uuid(), QStringLiteral("feedface-0123-4a5b"));
    // 100 GiB, again beyond what 32 bits can hold.
    QCOMPARE(root->size(), Q_UINT64_C(107374182400));
    QCOMPARE(Device(fakeUdi("disk_root")).as<Block>()->deviceMinor(), 1);
}

// Each row changes one key of one device and states what the property must then give. The device
// is often chosen so that its value in the machine file differs from the expected one: the card
// reader is SdMmc where HardDisk is expected, and the disk is Sata where Platform is. A getter
// that ignored the change would then fail.
void tst_Storage::keyConversion_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // null: the key is removed
    QTest::addColumn<QVariant>("expected");

    // Property and key are separate arguments because their names can differ: the property
    // "removable" reads the key "isRemovable".
    const auto row = [](const char *name, const char *device, Type type, const char *property,
                        const char *key, const QString &value, const QVariant &expected) {
        QTest::newRow(name) << QString::fromLatin1(device) << int(type) << QByteArray(property)
                            << QString::fromLatin1(key) << value << expected;
    };
    // UTF-8 is needed for the uuid row with its accented letter. text("") gives an empty but
    // non-null string, so store() writes it, whereas the null string below makes store() remove
    // the key.
    const auto text = [](const char *value) { return QString::fromUtf8(value); };
    const QString missing;

    row("major", "disk", Type::Block, "major", "major", text("259"), 259);
    // The value exceeds the int limit of 2147483647. The number conversion fails as a whole and
    // gives 0, not a cut-off remainder.
    row("major too large", "disk", Type::Block, "major", "major", text("99999999999"), 0);
    row("minor not a number", "disk", Type::Block, "minor", "minor", text("one"), 0);
    row("device", "disk", Type::Block, "device", "device", text("/dev/nvme0n1"),
        text("/dev/nvme0n1"));

    // The names are matched by exact case: "sata" is known, while "SATA" falls back to Platform
    // like an empty or missing key.
    const struct {
        const char *text;
        StorageDrive::Bus bus;
    } buses[] = {{"ide", StorageDrive::Ide},           {"usb", StorageDrive::Usb},
                 {"ieee1394", StorageDrive::Ieee1394}, {"scsi", StorageDrive::Scsi},
                 {"sata", StorageDrive::Sata},         {"SATA", StorageDrive::Platform},
                 {"", StorageDrive::Platform}};
    for (const auto &entry : buses)
        row(qPrintable(QStringLiteral("bus '%1'").arg(QLatin1String(entry.text))), "disk",
            Type::StorageDrive, "bus", "bus", text(entry.text), int(entry.bus));
    row("bus missing", "disk", Type::StorageDrive, "bus", "bus", missing,
        int(StorageDrive::Platform));

    // The fallback here is HardDisk, so an unknown name such as "xd" or a capitalised "Floppy"
    // cannot be told apart from "disk" by the result.
    const struct {
        const char *text;
        StorageDrive::DriveType type;
    } driveTypes[] = {{"disk", StorageDrive::HardDisk},
                      {"cdrom", StorageDrive::CdromDrive},
                      {"floppy", StorageDrive::Floppy},
                      {"tape", StorageDrive::Tape},
                      {"compact_flash", StorageDrive::CompactFlash},
                      {"memory_stick", StorageDrive::MemoryStick},
                      {"smart_media", StorageDrive::SmartMedia},
                      {"sd_mmc", StorageDrive::SdMmc},
                      {"xd", StorageDrive::HardDisk},
                      {"Floppy", StorageDrive::HardDisk}};
    for (const auto &entry : driveTypes)
        row(qPrintable(QStringLiteral("drive type '%1'").arg(QLatin1String(entry.text))),
            "card_reader", Type::StorageDrive, "driveType", "driveType", text(entry.text),
            int(entry.type));
    row("drive type missing", "card_reader", Type::StorageDrive, "driveType", "driveType",
        missing, int(StorageDrive::HardDisk));

    // Text becomes false when it is empty, "0" or "false" in any case, and true otherwise, so even
    // "yes" counts as true. The false rows use the card reader, which starts as removable, and the
    // true row uses the disk, which does not.
    row("removable empty", "card_reader", Type::StorageDrive, "removable", "isRemovable", text(""),
        false);
    row("removable zero", "card_reader", Type::StorageDrive, "removable", "isRemovable",
        text("0"), false);
    row("removable FALSE", "card_reader", Type::StorageDrive, "removable", "isRemovable",
        text("FALSE"), false);
    row("removable word", "disk", Type::StorageDrive, "removable", "isRemovable", text("yes"),
        true);
    row("hotpluggable true", "disk", Type::StorageDrive, "hotpluggable", "isHotpluggable",
        text("true"), true);
    row("drive size beyond 32 bits", "card_reader", Type::StorageDrive, "size", "size",
        text("31914983424"), Q_UINT64_C(31914983424));
    // A negative number is refused and gives 0. Wrapping it round would give a huge size instead.
    row("drive size negative", "card_reader", Type::StorageDrive, "size", "size", text("-3"),
        Q_UINT64_C(0));
    // The offset is applied: 23:00 at one hour ahead of UTC is 22:00 UTC on the same day.
    row("detected with offset", "card_reader", Type::StorageDrive, "timeDetected",
        "timeDetected", text("2023-12-31T23:00:00+01:00"),
        QDateTime(QDate(2023, 12, 31), QTime(22, 0), Qt::UTC));
    // Text that is not a date gives a null QDateTime, the same as a missing key in the next row.
    row("detected garbage", "disk", Type::StorageDrive, "timeDetected", "timeDetected",
        text("yesterday"), QDateTime());
    row("media detected missing", "disk", Type::StorageDrive, "timeMediaDetected",
        "timeMediaDetected", missing, QDateTime());

    // Sixteen bits, one for each of the sixteen names in the row "media every name".
    const int allMedia = 0xffff;
    // The bits add up: cdr is 1, cdrw is 2 and dvd is 4, which makes 7.
    row("media bare commas", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("cdr,cdrw,dvd"), 7);
    // Items are not trimmed after the split, so " cdrw" and " dvd" match nothing and only the 1 of
    // cdr is left.
    row("media blank after comma", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("cdr, cdrw, dvd"), 1);
    // White space around the whole text is removed before the split, so both names match: 1 + 4 =
    // 5.
    row("media outer white space", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("\n  cdr,dvd \t"), 5);
    row("media capitals", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("CDR"), 0);
    // The stored names are not the enumerator names. "dvdplusrdl" gives Dvdplusdl, while the
    // enumerator's own spelling, two rows on, is unknown and gives 0.
    row("media plus dl", "optical_drive", Type::OpticalDrive, "supportedMedia", "supportedMedia",
        text("dvdplusrdl"), int(OpticalDrive::Dvdplusdl));
    row("media plus rw dl", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("dvdplusrwdl"), int(OpticalDrive::Dvdplusdlrw));
    row("media enumerator name", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text("dvdplusdl"), 0);
    row("media every name", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia",
        text("cdr,cdrw,dvd,dvdr,dvdrw,dvdram,dvdplusr,dvdplusrw,dvdplusrdl,dvdplusrwdl,bd,bdr,"
             "bdre,hddvd,hddvdr,hddvdrw"),
        allMedia);
    // Empty items add no bit and do not stop the items after them.
    row("media empty items", "optical_drive", Type::OpticalDrive, "supportedMedia",
        "supportedMedia", text(",bd,,"), int(OpticalDrive::Bd));
    row("media missing", "optical_drive", Type::OpticalDrive, "supportedMedia", "supportedMedia",
        missing, 0);
    // A leading plus sign is part of a valid number.
    row("read speed", "optical_drive", Type::OpticalDrive, "readSpeed", "readSpeed", text("+42"),
        42);
    row("write speed too large", "optical_drive", Type::OpticalDrive, "writeSpeed", "writeSpeed",
        text("4294967296"), 0);

    // A missing or empty key gives a list with one 0, not an empty list, because splitting an
    // empty text leaves one empty item and that converts to 0. An empty list is what the facade
    // answers without a backend.
    row("speeds missing", "optical_drive", Type::OpticalDrive, "writeSpeeds", "writeSpeeds",
        missing, QVariant::fromValue(Speeds{0}));
    row("speeds empty", "optical_drive", Type::OpticalDrive, "writeSpeeds", "writeSpeeds",
        text(""), QVariant::fromValue(Speeds{0}));
    // An item that is no number turns into 0 and keeps its place, so the list is as long as the
    // stored one.
    row("speeds with a word", "optical_drive", Type::OpticalDrive, "writeSpeeds", "writeSpeeds",
        text("8,4,fast"), QVariant::fromValue(Speeds{8, 4, 0}));
    // Blanks around a number do no harm, unlike blanks around a medium name, since the number
    // conversion skips them.
    row("speeds blank after comma", "optical_drive", Type::OpticalDrive, "writeSpeeds",
        "writeSpeeds", text(" 8,  4 "), QVariant::fromValue(Speeds{8, 4}));
    // The stored order and duplicates are kept; the list is neither sorted nor made unique.
    row("speeds duplicates and order", "optical_drive", Type::OpticalDrive, "writeSpeeds",
        "writeSpeeds", text("4,8,4"), QVariant::fromValue(Speeds{4, 8, 4}));
    row("speeds out of range", "optical_drive", Type::OpticalDrive, "writeSpeeds", "writeSpeeds",
        text("99999999999,1"), QVariant::fromValue(Speeds{0, 1}));
    // Numbers are read in base ten, so "0x10" is not 16 but a failed conversion.
    row("speeds hexadecimal", "optical_drive", Type::OpticalDrive, "writeSpeeds", "writeSpeeds",
        text("0x10"), QVariant::fromValue(Speeds{0}));

    // The last two entries show how strict the match is: other capitals or a blank inside the name
    // lead to Other.
    const struct {
        const char *text;
        StorageVolume::UsageType usage;
    } usages[] = {{"filesystem", StorageVolume::FileSystem},
                  {"partitiontable", StorageVolume::PartitionTable},
                  {"raid", StorageVolume::Raid},
                  {"unused", StorageVolume::Unused},
                  {"encrypted", StorageVolume::Encrypted},
                  {"FILESYSTEM", StorageVolume::Other},
                  {"file system", StorageVolume::Other}};
    for (const auto &entry : usages)
        row(qPrintable(QStringLiteral("usage '%1'").arg(QLatin1String(entry.text))), "disk_root",
            Type::StorageVolume, "usage", "usage", text(entry.text), int(entry.usage));
    row("usage missing", "disk_root", Type::StorageVolume, "usage", "usage", missing,
        int(StorageVolume::Other));
    // With a backend present, a missing key means "not ignored". Without a backend the facade
    // answers true instead, as defaultsWithoutBackend() checks.
    row("ignored missing", "disk_root", Type::StorageVolume, "ignored", "isIgnored", missing,
        false);
    row("ignored true", "disk_root", Type::StorageVolume, "ignored", "isIgnored", text("true"),
        true);
    // The uuid is lower-cased beyond ASCII as well. The label and the file system type in the next
    // rows come back untouched, with blanks and capitals.
    row("uuid lower-cased", "disk_root", Type::StorageVolume, "uuid", "uuid",
        text("0A1B-C2D3-É"), text("0a1b-c2d3-é"));
    row("label as stored", "disk_root", Type::StorageVolume, "label", "label", text(" My Disk "),
        text(" My Disk "));
    row("fs type as stored", "disk_root", Type::StorageVolume, "fsType", "fsType", text("XFS"),
        text("XFS"));
    // 2^64 - 1, the largest value the type can hold. It must pass through unchanged.
    row("volume size", "disk_root", Type::StorageVolume, "size", "size",
        text("18446744073709551615"), Q_UINT64_C(18446744073709551615));

    // audio is 1 and data is 2, so both make 3.
    row("content bare comma", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text("audio,data"), 3);
    row("content blank after comma", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text("audio, data"), 1);
    // Unlike the media list, this text is not trimmed at its ends: "data\n" matches nothing and
    // only audio is left. The next row shows the same at the front, where " audio" gives 0.
    row("content trailing line break", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text("audio,data\n"), 1);
    row("content leading blank", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text(" audio"), 0);
    // Five names set five bits, which is 0x1f.
    row("content every name", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text("audio,data,vcd,svcd,videodvd"), 0x1f);
    row("content capitals", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", text("Audio"), 0);
    row("content missing", "optical_disc", Type::OpticalDisc, "availableContent",
        "availableContent", missing, 0);

    // The last two entries are unknown names: one has capitals, and the other looks plausible, but
    // the rewritable Blu-ray name in the table is "bd_re".
    const struct {
        const char *text;
        OpticalDisc::DiscType type;
    } discTypes[] = {{"cd_rom", OpticalDisc::CdRom},
                     {"cd_r", OpticalDisc::CdRecordable},
                     {"cd_rw", OpticalDisc::CdRewritable},
                     {"dvd_rom", OpticalDisc::DvdRom},
                     {"dvd_ram", OpticalDisc::DvdRam},
                     {"dvd_r", OpticalDisc::DvdRecordable},
                     {"dvd_rw", OpticalDisc::DvdRewritable},
                     {"dvd_plus_r", OpticalDisc::DvdPlusRecordable},
                     {"dvd_plus_rw", OpticalDisc::DvdPlusRewritable},
                     {"dvd_plus_r_dl", OpticalDisc::DvdPlusRecordableDuallayer},
                     {"dvd_plus_rw_dl", OpticalDisc::DvdPlusRewritableDuallayer},
                     {"bd_rom", OpticalDisc::BluRayRom},
                     {"bd_r", OpticalDisc::BluRayRecordable},
                     {"bd_re", OpticalDisc::BluRayRewritable},
                     {"hddvd_rom", OpticalDisc::HdDvdRom},
                     {"hddvd_r", OpticalDisc::HdDvdRecordable},
                     {"hddvd_rw", OpticalDisc::HdDvdRewritable},
                     {"CD_ROM", OpticalDisc::UnknownDiscType},
                     {"bd_rw", OpticalDisc::UnknownDiscType}};
    for (const auto &entry : discTypes)
        row(qPrintable(QStringLiteral("disc type '%1'").arg(QLatin1String(entry.text))),
            "optical_disc", Type::OpticalDisc, "discType", "discType", text(entry.text),
            int(entry.type));
    row("disc type missing", "optical_disc", Type::OpticalDisc, "discType", "discType", missing,
        int(OpticalDisc::UnknownDiscType));
    row("appendable zero", "optical_disc", Type::OpticalDisc, "appendable", "isAppendable",
        text("0"), false);
    row("blank true", "optical_disc", Type::OpticalDisc, "blank", "isBlank", text("true"), true);
    row("rewritable missing", "optical_disc", Type::OpticalDisc, "rewritable", "isRewritable",
        missing, false);
    // Leading digits are not enough; text after the number makes the whole conversion fail and
    // gives 0.
    row("capacity not a number", "optical_disc", Type::OpticalDisc, "capacity", "capacity",
        text("700MB"), Q_UINT64_C(0));
    // The optical disc device is asked for its volume facade here, so the row covers a key of the
    // base contract on a disc.
    row("disc usage through the volume part", "optical_disc", Type::StorageVolume, "usage",
        "usage", text("unused"), int(StorageVolume::Unused));
}

// Every key is read at the moment of the call, through the facade's property of that name.
void tst_Storage::keyConversion()
{
    QFETCH(QString, device);
    QFETCH(int, type);
    QFETCH(QByteArray, property);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QVariant, expected);

    // The key is changed before the facade is fetched. The property is read last, so it sees the
    // new value.
    store(device.toLatin1().constData(), key, value);
    DeviceInterface *facade = Device(fakeUdi(device.toLatin1().constData()))
                                      .asDeviceInterface(Type(type));
    QVERIFY(facade);
    QVariant actual = metaProperty(facade, property.constData()).read(facade);
    // A null date inside a QVariant still makes a valid variant. An invalid one would mean that
    // the property could not be read at all.
    QVERIFY2(actual.isValid(), property.constData());
    // The rows state enumerations and flags as plain ints, while the property gives its own type.
    // Converting to the expected type first lets one comparison serve all rows.
    QVERIFY(actual.convert(expected.metaType()));
    QCOMPARE(actual, expected);
}

// Queries name enumerators as text, so the key names of the properties are part of what users
// depend on. The test checks these names, then the value for an unknown disc type, and finally
// that the types can be found by their qualified names.
void tst_Storage::enumPropertiesByKeyName()
{
    const Device disk(fakeUdi("disk"));
    const Device reader(fakeUdi("card_reader"));
    const Device drive(fakeUdi("optical_drive"));
    const Device root(fakeUdi("disk_root"));
    const Device disc(fakeUdi("optical_disc"));

    QCOMPARE(keysOf(disk.as<StorageDrive>(), "bus"), QByteArray("Sata"));
    QCOMPARE(keysOf(disk.as<StorageDrive>(), "driveType"), QByteArray("HardDisk"));
    QCOMPARE(keysOf(reader.as<StorageDrive>(), "bus"), QByteArray("Usb"));
    QCOMPARE(keysOf(reader.as<StorageDrive>(), "driveType"), QByteArray("SdMmc"));
    QCOMPARE(keysOf(drive.as<OpticalDrive>(), "supportedMedia"),
             QByteArray("Cdr|Cdrw|Dvd|Dvdplusdl"));
    QCOMPARE(keysOf(root.as<StorageVolume>(), "usage"), QByteArray("FileSystem"));
    QCOMPARE(keysOf(disc.as<OpticalDisc>(), "availableContent"), QByteArray("Audio|Data"));
    QCOMPARE(keysOf(disc.as<OpticalDisc>(), "discType"), QByteArray("CdRewritable"));

    // "laserdisc" has no entry in the table. The property must still carry the enumeration type,
    // with the value -1, and that value has a key name of its own.
    store("optical_disc", QStringLiteral("discType"), QStringLiteral("laserdisc"));
    const QVariant unknown = disc.as<OpticalDisc>()->property("discType");
    QCOMPARE(unknown.metaType(), QMetaType::fromType<OpticalDisc::DiscType>());
    QCOMPARE(unknown.toInt(), -1);
    QCOMPARE(keysOf(disc.as<OpticalDisc>(), "discType"), QByteArray("UnknownDiscType"));

    // The property values carry their own types, known by their qualified names.
    const QVariant media = drive.as<OpticalDrive>()->property("supportedMedia");
    QCOMPARE(media.metaType(), QMetaType::fromType<OpticalDrive::MediumTypes>());
    QString debug;
    // The temporary QDebug has written its text into the string by the end of this statement, so
    // the string is complete when it is checked.
    QDebug(&debug) << media.value<OpticalDrive::MediumTypes>();
    QVERIFY2(debug.contains(QLatin1String("Cdr|Cdrw|Dvd|Dvdplusdl")), qPrintable(debug));
    const std::pair<QMetaType, const char *> types[] = {
            {QMetaType::fromType<StorageDrive::Bus>(), "Corvane::StorageDrive::Bus"},
            {QMetaType::fromType<StorageDrive::DriveType>(), "Corvane::StorageDrive::DriveType"},
            {QMetaType::fromType<OpticalDrive::MediumType>(), "Corvane::OpticalDrive::MediumType"},
            {QMetaType::fromType<OpticalDrive::MediumTypes>(),
             "Corvane::OpticalDrive::MediumTypes"},
            {QMetaType::fromType<StorageVolume::UsageType>(), "Corvane::StorageVolume::UsageType"},
            {QMetaType::fromType<OpticalDisc::ContentType>(), "Corvane::OpticalDisc::ContentType"},
            {QMetaType::fromType<OpticalDisc::ContentTypes>(),
             "Corvane::OpticalDisc::ContentTypes"},
            {QMetaType::fromType<OpticalDisc::DiscType>(), "Corvane::OpticalDisc::DiscType"}};
    for (const auto &type : types) {
        // Asking for the id registers an enumeration under its qualified name; the flags types
        // are known under their own names besides QFlags<...>.
        const int id = type.first.id();
        // Looking the type up by name must lead back to the same id. This would fail if the name
        // were registered without its namespace and class.
        QCOMPARE(QMetaType::fromName(type.second).id(), id);
    }
    QVERIFY(metaProperty(drive.as<OpticalDrive>(), "supportedMedia").isFlagType());
    QVERIFY(metaProperty(disc.as<OpticalDisc>(), "availableContent").isFlagType());
}

// A property marked constant tells its users that they may read it once and keep the value. That
// is declared for the time of detection, but not for values that change with the medium, with
// mounting or with the keys.
void tst_Storage::propertyFlags()
{
    const Device drive(fakeUdi("optical_drive"));
    const auto *storage = drive.as<OpticalDrive>();
    QVERIFY(metaProperty(storage, "timeDetected").isConstant());
    QVERIFY(!metaProperty(storage, "timeMediaDetected").isConstant());
    QVERIFY(!metaProperty(storage, "supportedMedia").isConstant());
    QVERIFY(!metaProperty(storage, "inUse").isConstant());
}

// Crosses five made types with five asked types, which gives 25 rows. Listing just the positive
// answers for each made type keeps the refusals in the test too: "volume as StorageDrive" is a row
// that expects false.
void tst_Storage::castMatrix_data()
{
    QTest::addColumn<int>("made");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("answers");

    const struct {
        const char *name;
        Type made;
        QList<Type> answers;
    } fakes[] = {
        {"block", Type::Block, {Type::Block}},
        {"storage drive", Type::StorageDrive, {Type::Block, Type::StorageDrive}},
        {"optical drive", Type::OpticalDrive, {Type::Block, Type::StorageDrive, Type::OpticalDrive}},
        {"volume", Type::StorageVolume, {Type::Block, Type::StorageVolume}},
        {"optical disc", Type::OpticalDisc, {Type::Block, Type::StorageVolume, Type::OpticalDisc}},
    };
    for (const auto &fake : fakes) {
        for (Type asked : {Type::Block, Type::StorageDrive, Type::OpticalDrive, Type::StorageVolume,
                           Type::OpticalDisc}) {
            QTest::addRow("%s as %s", fake.name, qPrintable(DeviceInterface::typeToString(asked)))
                    << int(fake.made) << int(asked) << fake.answers.contains(asked);
        }
    }
}

// Each fake object answers its own contract and every contract below it, by interface id and
// by class name, and can be wrapped in the facade of each of them.
void tst_Storage::castMatrix()
{
    QFETCH(int, made);
    QFETCH(int, asked);
    QFETCH(bool, answers);

    // The device stands before the facade in this scope, so it is destroyed after it. The facade
    // never outlives the device whose object it wraps.
    FakeDevice device(fakeUdi("any"),
                      {{QStringLiteral("interfaces"),
                        QStringLiteral("Block,StorageDrive,OpticalDrive,StorageVolume,OpticalDisc")},
                       {QStringLiteral("device"), QStringLiteral("/dev/sr1")}});
    QObject *object = device.makeInterface(Type(made));
    QVERIFY(object);
    const QString contract = DeviceInterface::typeToString(Type(asked));
    // The id is written out with its version instead of being taken from the contract, so a
    // changed id makes this test fail.
    const QByteArray id = "org.nembra.Corvane.Ifaces." + contract.toLatin1() + "/0.1";
    const QByteArray className = "Corvane::Ifaces::" + contract.toLatin1();
    QCOMPARE(object->qt_metacast(id.constData()) != nullptr, answers);
    QCOMPARE(object->qt_metacast(className.constData()) != nullptr, answers);
    QVERIFY(object->qt_metacast(qobject_interface_iid<Ifaces::DeviceInterface *>()));

    // createFacade() returns null if the object does not answer the asked contract, so its result
    // must agree with the two casts above.
    QScopedPointer<DeviceInterface> facade(DevicePrivate::createFacade(Type(asked), object));
    QCOMPARE(facade != nullptr, answers);
    if (!facade)
        return;
    // Whatever contract the object was made for, its block part answers the block keys.
    auto *block = qobject_cast<Ifaces::Block *>(object);
    QVERIFY(block);
    QCOMPARE(block->device(), QStringLiteral("/dev/sr1"));
}

// The facades stay alive while their backend is destroyed. The keys are chosen to differ from the
// defaults: major is 8 where the default is 0, the bus is usb where it is Platform, and isIgnored
// is false where it is true. An answer left over from the living backend would therefore show.
void tst_Storage::defaultsWithoutBackend()
{
    auto *device = new FakeDevice(
            fakeUdi("gone"),
            {{QStringLiteral("interfaces"), QStringLiteral("Block,OpticalDrive,OpticalDisc")},
             {QStringLiteral("major"), QStringLiteral("8")},
             {QStringLiteral("bus"), QStringLiteral("usb")},
             {QStringLiteral("driveType"), QStringLiteral("cdrom")},
             {QStringLiteral("isIgnored"), QStringLiteral("false")},
             {QStringLiteral("usage"), QStringLiteral("filesystem")},
             {QStringLiteral("discType"), QStringLiteral("cd_r")},
             {QStringLiteral("writeSpeeds"), QStringLiteral("4")}});
    const auto make = [device](Type type) {
        return DevicePrivate::createFacade(type, device->makeInterface(type));
    };
    QScopedPointer<Block> block(qobject_cast<Block *>(make(Type::Block)));
    QScopedPointer<OpticalDrive> drive(qobject_cast<OpticalDrive *>(make(Type::OpticalDrive)));
    QScopedPointer<OpticalDisc> disc(qobject_cast<OpticalDisc *>(make(Type::OpticalDisc)));
    QVERIFY(block && drive && disc);
    // One getter of each facade is read while the backend is alive, to prove that the stored keys
    // really arrive.
    QCOMPARE(block->deviceMajor(), 8);
    QCOMPARE(drive->bus(), StorageDrive::Usb);
    QCOMPARE(disc->usage(), StorageVolume::FileSystem);

    // Deleting the device also takes the interface objects it made. The three facades remain and
    // must notice the loss.
    delete device;
    QVERIFY(!block->isValid());
    QCOMPARE(block->deviceMajor(), 0);
    QCOMPARE(block->deviceMinor(), 0);
    QVERIFY(block->device().isEmpty());

    QCOMPARE(drive->bus(), StorageDrive::Platform);
    QCOMPARE(drive->driveType(), StorageDrive::HardDisk);
    QVERIFY(!drive->isRemovable());
    QVERIFY(!drive->isHotpluggable());
    QCOMPARE(drive->size(), Q_UINT64_C(0));
    QVERIFY(drive->timeDetected().isNull());
    QVERIFY(drive->timeMediaDetected().isNull());
    QCOMPARE(drive->supportedMedia(), OpticalDrive::MediumTypes());
    QCOMPARE(drive->readSpeed(), 0);
    QCOMPARE(drive->writeSpeed(), 0);
    // No backend gives an empty list, in contrast to the list with one 0 that a living backend
    // gives for a missing key.
    QVERIFY(drive->writeSpeeds().isEmpty());
    QSignalSpy done(drive.data(), &OpticalDrive::ejectDone);
    QVERIFY(!drive->eject());
    QCOMPARE(done.count(), 0);
    QVERIFY(!drive->canPowerOff());
    QSignalSpy removed(drive.data(), &StorageDrive::safelyRemoveDone);
    QVERIFY(!drive->safelyRemove());
    // A signal sent through the event queue would arrive only now, so the count is checked after
    // the pending events have run.
    QCoreApplication::processEvents();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(drive->property("bus").toInt(), int(StorageDrive::Platform));

    // These two defaults differ from those for missing keys: without a backend the volume is
    // ignored and Unused, while a living backend without the keys gives "not ignored" and Other.
    // An application thus skips a volume that has gone away.
    QVERIFY(disc->isIgnored());
    QCOMPARE(disc->usage(), StorageVolume::Unused);
    QVERIFY(disc->fsType().isEmpty());
    QVERIFY(disc->label().isEmpty());
    QVERIFY(disc->uuid().isEmpty());
    QCOMPARE(disc->size(), Q_UINT64_C(0));
    QVERIFY(!disc->encryptedContainer().isValid());
    QCOMPARE(disc->availableContent(), OpticalDisc::ContentTypes());
    QCOMPARE(disc->discType(), OpticalDisc::UnknownDiscType);
    QVERIFY(!disc->isAppendable());
    QVERIFY(!disc->isBlank());
    QVERIFY(!disc->isRewritable());
    QCOMPARE(disc->capacity(), Q_UINT64_C(0));
    QCOMPARE(disc->property("usage").toInt(), int(StorageVolume::Unused));
    QCOMPARE(disc->property("discType").toInt(), -1);
}

// PlainDrive overrides neither detection time nor anything about safe removal, so the answers here
// come from the contract and the facade. The drive type and bus are read first to show that the
// facade is connected to the object.
void tst_Storage::contractDefaultDetectionTimes()
{
    QScopedPointer<DeviceInterface> facade(
            DevicePrivate::createFacade(Type::StorageDrive, new PlainDrive));
    auto *drive = qobject_cast<StorageDrive *>(facade.data());
    QVERIFY(drive);
    QCOMPARE(drive->driveType(), StorageDrive::Floppy);
    QCOMPARE(drive->bus(), StorageDrive::Ide);
    QVERIFY(drive->isValid());
    QVERIFY(drive->timeDetected().isNull());
    QVERIFY(drive->timeMediaDetected().isNull());
    QVERIFY(drive->property("timeDetected").toDateTime().isNull());
    // A backend without safe removal answers no, and never reports one.
    QVERIFY(!drive->canPowerOff());
    // The refusal must also be silent: a request signal would make listeners wait for an outcome
    // that never comes.
    QSignalSpy requested(drive, &StorageDrive::safelyRemoveRequested);
    QVERIFY(!drive->safelyRemove());
    QCOMPARE(requested.count(), 0);
}

void tst_Storage::ejectSignalsRelayed()
{
    Device device(fakeUdi("optical_drive"));
    auto *drive = device.as<OpticalDrive>();
    QVERIFY(drive);
    // The spies are attached before anything is emitted, since a spy records just the signals sent
    // after its creation.
    QSignalSpy pressed(drive, &OpticalDrive::ejectPressed);
    QSignalSpy done(drive, &OpticalDrive::ejectDone);
    QSignalSpy requested(drive, &OpticalDrive::ejectRequested);

    // The fake only emits when code that holds it asks, here through the meta-object system.
    QObject *backend = nullptr;
    // The backend object is recognised by the contract it answers, not by its class, so the test
    // does not depend on the name of the fake class.
    for (QObject *child : fakeDevice("optical_drive")->children()) {
        if (qobject_cast<Ifaces::OpticalDrive *>(child))
            backend = child;
    }
    QVERIFY(backend);
    const QString udi = fakeUdi("optical_drive");
    // Signals can be invoked by name like slots, so the test can emit one without access to the
    // fake's code. The facade must pass it on with the UDI unchanged.
    QVERIFY(QMetaObject::invokeMethod(backend, "ejectPressed", Q_ARG(QString, udi)));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toString(), udi);

    // The error type is registered, so the outcome can also be queued.
    QList<Corvane::ErrorType> queued;
    // A queued connection copies the arguments into an event, which needs their types to be known
    // to the meta-type system. The context object ends the connection if the test object goes
    // first.
    connect(drive, &OpticalDrive::ejectDone, this,
            [&queued](Corvane::ErrorType error) { queued.append(error); }, Qt::QueuedConnection);
    QVERIFY(QMetaObject::invokeMethod(backend, "ejectDone",
                                      Q_ARG(Corvane::ErrorType, Corvane::DeviceBusy),
                                      Q_ARG(QVariant, QVariant(QStringLiteral("in use"))),
                                      Q_ARG(QString, udi)));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).value<Corvane::ErrorType>(), Corvane::DeviceBusy);
    QCOMPARE(done.at(0).at(1).value<QVariant>(), QVariant(QStringLiteral("in use")));
    QCOMPARE(done.at(0).at(2).toString(), udi);
    // The direct spy has its entry at once, while the queued receiver still waits for the event
    // loop. QTRY_COMPARE then runs the loop until the value arrives or its time is up.
    QVERIFY(queued.isEmpty());
    QTRY_COMPARE(queued, QList<Corvane::ErrorType>({Corvane::DeviceBusy}));

    // ejectDone must not have set off either of the other two signals.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(requested.count(), 0);
}

void tst_Storage::ejectIsRefused()
{
    Device device(fakeUdi("optical_drive"));
    auto *drive = device.as<OpticalDrive>();
    QSignalSpy pressed(drive, &OpticalDrive::ejectPressed);
    QSignalSpy done(drive, &OpticalDrive::ejectDone);
    QSignalSpy requested(drive, &OpticalDrive::ejectRequested);
    // The properties are saved before the call, so the comparison at the end shows that a refused
    // eject changes no key.
    const QVariantMap before = device.as<GenericInterface>()->allProperties();

    QVERIFY(!drive->eject());
    // Running the pending events first makes sure that a delayed signal is counted too. The three
    // counts are summed, as not one of them may have risen.
    QCoreApplication::processEvents();
    QCOMPARE(pressed.count() + done.count() + requested.count(), 0);
    QCOMPARE(device.as<GenericInterface>()->allProperties(), before);
}

// A drive counts as in use when a direct child with storage access is mounted. "stick" shows the
// limit, since a mounted grandchild does not count, and "optical_drive" has a child that offers no
// storage access at all.
void tst_Storage::inUse_data()
{
    QTest::addColumn<QString>("udi");
    QTest::addColumn<bool>("inUse");

    QTest::newRow("one mounted child among others") << fakeUdi("disk") << true;
    QTest::newRow("mounted card") << fakeUdi("card_reader") << true;
    QTest::newRow("unmounted children, mounted grandchild") << fakeUdi("stick") << false;
    QTest::newRow("no children") << fakeUdi("empty_bay") << false;
    QTest::newRow("child without storage access") << fakeUdi("optical_drive") << false;
}

void tst_Storage::inUse()
{
    QFETCH(QString, udi);
    QFETCH(bool, inUse);

    Device device(udi);
    auto *drive = device.as<StorageDrive>();
    QVERIFY(drive);
    QCOMPARE(drive->isInUse(), inUse);
    QCOMPARE(drive->property("inUse").toBool(), inUse);
}

void tst_Storage::inUseFollowsMounting()
{
    Device stick(fakeUdi("stick"));
    auto *drive = stick.as<StorageDrive>();

    // Every child is asked, also after one already answered that it is mounted.
    store("stick_part1", QStringLiteral("isMounted"), QStringLiteral("true"));
    DevicePrivate *second = DeviceManagerPrivate::self()->privateForUdi(fakeUdi("stick_part2"));
    // The cache is still empty for the second partition. It is filled when isInUse() asks that
    // partition too, although the first one has already settled the answer, so the loop over the
    // children must not stop early.
    QVERIFY(!second->cachedInterface(Type::StorageAccess));
    QVERIFY(drive->isInUse());
    QVERIFY(second->cachedInterface(Type::StorageAccess));

    // With both partitions unmounted the answer goes back to false, so it is worked out on each
    // call and not remembered.
    store("stick_part1", QStringLiteral("isMounted"), QStringLiteral("false"));
    QVERIFY(!drive->isInUse());
    auto *access = Device(fakeUdi("stick_part2")).as<StorageAccess>();
    // From here the mount state changes through the public facade instead of a stored key. The
    // drive has to follow at once, without the event loop running in between.
    QVERIFY(access->setup());
    QVERIFY(drive->isInUse());
    QVERIFY(access->teardown());
    QVERIFY(!drive->isInUse());
}

void tst_Storage::queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("udis");

    // Turns short names into full UDIs. The names must be listed in sorted order, because
    // queries() sorts what it finds before comparing.
    const auto udis = [](std::initializer_list<const char *> names) {
        QStringList result;
        for (const char *name : names)
            result.append(fakeUdi(name));
        return result;
    };
    // This asks for volumes that offer storage access, whatever their mount state: "stick_part1"
    // matches although inUse_data() counts it among the unmounted children.
    QTest::newRow("mounted file systems")
            << "[StorageVolume.usage == 'FileSystem' AND IS StorageAccess]"
            << udis({"card", "disk_root", "stick_part1", "stick_table_nested"});
    // The & operator tests for one flag among several, with the flag given by its key name. An ==
    // would demand that the drive supports this medium and no other.
    QTest::newRow("drives for dvds") << "OpticalDrive.supportedMedia & 'Dvd'"
                                     << udis({"optical_drive"});
    QTest::newRow("drives for rewritable cds") << "OpticalDrive.supportedMedia & 'Cdrw'"
                                               << udis({"cd_writer", "optical_drive"});
    // inUse has no key of its own but is worked out from the children. The two drives found are
    // the ones that inUse_data() expects to be in use.
    QTest::newRow("drives in use") << "StorageDrive.inUse == true"
                                   << udis({"card_reader", "disk"});
    QTest::newRow("card readers") << "StorageDrive.driveType == 'SdMmc'"
                                  << udis({"card_reader"});
    QTest::newRow("usb drives") << "StorageDrive.bus == 'Usb'" << udis({"card_reader", "stick"});
    QTest::newRow("rewritable cds") << "OpticalDisc.discType == 'CdRewritable'"
                                    << udis({"optical_disc"});
    QTest::newRow("discs with data") << "OpticalDisc.availableContent & 'Data'"
                                     << udis({"optical_disc"});
}

void tst_Storage::queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, udis);

    QStringList found;
    for (const Device &device : Device::listFromQuery(query))
        found.append(device.udi());
    // The order of a query's result is not what is tested here, so the UDIs are sorted first. The
    // comparison then fails on a missing device as well as on an extra one.
    found.sort();
    QCOMPARE(found, udis);
}

CORVANE_TEST(tst_Storage)
#include "tst_storage.moc"
