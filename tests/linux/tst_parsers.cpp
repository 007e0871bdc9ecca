// SPDX-License-Identifier: MIT
// The texts the Linux backend reads outside sysfs, parsed without a testbed: the mount table
// and which of its entries mount a device, cpuinfo, media-player-info files, and the battery
// values computed from sysfs attributes.
#include "backends/linux/cpuinfoparser.h"
#include "backends/linux/linuxbatteryreading.h"
#include "backends/linux/linuxmounttable.h"
#include "backends/linux/mediaplayerinfo.h"
#include "backends/linux/mountinfoparser.h"
#include "backends/linux/udevtext.h"

#include "../common/testregistry.h"

#include <QtTest/QTest>

using namespace Corvane;
using namespace Corvane::Backends::Linux;

// Feeds literal texts and attribute lists to the parsers of the Linux backend and compares what
// comes back with expected values. Qt Test runs a slot ending in _data first to fill a table, then
// runs the slot of the same name without the suffix once for each row; both sides meet through the
// column names, so renaming a column means changing both. mountsOfDevice() and mountPaths() get
// their tables from parseMountInfo(), so a fault in that parser can show up there as well as in
// mountInfo().
class tst_LinuxParsers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mountInfo_data();
    void mountInfo();
    void mountInfoHugeLine();
    void mountsOfDevice_data();
    void mountsOfDevice();
    void mountPaths_data();
    void mountPaths();
    void cpuInfo_data();
    void cpuInfo();
    void mediaPlayerInfo();
    void mediaPlayerInfoNames_data();
    void mediaPlayerInfoNames();
    void udevText_data();
    void udevText();
    void batteryReading_data();
    void batteryReading();
};

// The text may hold several lines: count is the number of entries expected from it, and the other
// columns describe the last entry. Rows with count 0 carry zeros and empty strings as fillers,
// which mountInfo() doesn't compare.
void tst_LinuxParsers::mountInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("mountPoint");
    QTest::addColumn<QString>("fsType");
    QTest::addColumn<QString>("source");

    // The optional fields before the lone "-" vary in number, so type and source have to be found
    // from the separator. Here "-" is the eighth field because of shared:1; in the next two rows
    // it is the seventh and the tenth.
    QTest::newRow("plain") << QByteArray("36 35 8:3 / /home rw,relatime shared:1 - ext4 /dev/sda3 rw\n")
                           << 1 << 8 << 3 << "/home" << "ext4" << "/dev/sda3";
    QTest::newRow("no optional fields")
            << QByteArray("36 35 8:3 / /home rw - ext4 /dev/sda3 rw") << 1 << 8 << 3 << "/home"
            << "ext4" << "/dev/sda3";
    QTest::newRow("several optional fields")
            << QByteArray("36 35 8:3 / /a rw shared:1 master:2 propagate_from:3 - ext4 /dev/x rw")
            << 1 << 8 << 3 << "/a" << "ext4" << "/dev/x";
    // An escape takes exactly three octal digits: \040 is 32, a blank, and \134 is 92, a
    // backslash. In the source, \0401 is therefore a blank followed by the digit 1. Mount point
    // and source are both decoded.
    QTest::newRow("octal escapes: blank, tab, backslash, newline")
            << QByteArray("1 0 8:1 / /media/My\\040Disk\\011x\\134y\\012 rw - vfat /dev/sdb\\0401 rw")
            << 1 << 8 << 1 << "/media/My Disk\tx\\y\n" << "vfat" << "/dev/sdb 1";
    // \04 has two digits where three are needed, and 9 is no octal digit. Neither is decoded in
    // part or dropped.
    QTest::newRow("escape cut short stays as written")
            << QByteArray("1 0 8:1 / /a\\04 rw - vfat /dev/b\\9 rw") << 1 << 8 << 1 << "/a\\04"
            << "vfat" << "/dev/b\\9";
    QTest::newRow("utf-8 mount point")
            << QByteArray("1 0 8:1 / /media/caf\xc3\xa9 rw - vfat /dev/sdb1 rw") << 1 << 8 << 1
            << QString::fromUtf8("/media/caf\xc3\xa9") << "vfat" << "/dev/sdb1";
    // The fourth field, /srv/data, is the folder inside the file system that was bound; the mount
    // point is the fifth. Mixing them up would pass most other rows, where the fourth is just "/".
    QTest::newRow("bind mount keeps its root apart")
            << QByteArray("40 21 8:2 /srv/data /data rw - ext4 /dev/sda2 rw") << 1 << 8 << 2
            << "/data" << "ext4" << "/dev/sda2";
    // The line has eleven fields, as many as the "plain" row, so counting fields isn't enough to
    // accept it: the missing "-" has to be noticed.
    QTest::newRow("no separator: skipped")
            << QByteArray("1 0 8:1 / /a rw shared:1 ext4 /dev/b rw x") << 0 << 0 << 0 << "" << ""
            << "";
    // The separator is the last field, so reading type and source after it would run past the end
    // of the line.
    QTest::newRow("nothing after the separator: skipped")
            << QByteArray("1 0 8:1 / /a rw x y -") << 0 << 0 << 0 << "" << "" << "";
    // One line lacks the colon, one has nothing before it, and one has a major number above the
    // int limit of 2147483647. Dropping just one or two of them would make the count differ from
    // 0.
    QTest::newRow("bad device numbers: skipped")
            << QByteArray("1 0 8x1 / /a rw - ext4 /dev/b rw\n1 0 :1 / /b rw - ext4 /dev/b rw\n"
                          "1 0 99999999999:1 / /c rw - ext4 /dev/b rw")
            << 0 << 0 << 0 << "" << "" << "";
    // A count of 1 means that the line with two blanks after its first number is dropped, not read
    // as if the blanks were one. The lines around it do no harm, and the values expected are those
    // of the 8:5 line.
    QTest::newRow("blank lines and doubled blanks around a good line")
            << QByteArray("\n\n1  0 8:1 / /a rw - ext4 /dev/b rw\n \n2 1 8:5 / /b rw - xfs /dev/c rw\n")
            << 1 << 8 << 5 << "/b" << "xfs" << "/dev/c";
    QTest::newRow("empty text") << QByteArray() << 0 << 0 << 0 << "" << "" << "";
}

void tst_LinuxParsers::mountInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    const QList<MountEntry> entries = parseMountInfo(text);
    QCOMPARE(entries.size(), count);
    // constLast() may not be called on an empty list, so rows that expect no entry have to end
    // here.
    if (count == 0)
        return;
    const MountEntry &entry = entries.constLast();
    // QTEST fetches the expected value from the named column itself, which is why just text and
    // count are fetched above.
    QTEST(entry.major, "major");
    QTEST(entry.minor, "minor");
    QTEST(entry.mountPoint, "mountPoint");
    QTEST(entry.fsType, "fsType");
    QTEST(entry.source, "source");
}

void tst_LinuxParsers::mountInfoHugeLine()
{
    // A mount point of a megabyte of escapes next to an ordinary line.
    QByteArray huge = "1 0 8:1 / /";
    for (int i = 0; i < 250000; ++i)
        huge += "\\040";
    huge += " rw - ext4 /dev/sda1 rw\n2 0 8:2 / /b rw - ext4 /dev/sda2 rw\n";
    const QList<MountEntry> entries = parseMountInfo(huge);
    QCOMPARE(entries.size(), 2);
    // 250000 escapes of four bytes each become one blank each, and the leading slash makes 250001
    // characters. The second entry shows that parsing goes on normally after such a line.
    QCOMPARE(entries.at(0).mountPoint.size(), 250001);
    QCOMPARE(entries.at(1).mountPoint, QStringLiteral("/b"));
}

void tst_LinuxParsers::mountsOfDevice_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QStringList>("deviceFiles");
    QTest::addColumn<QStringList>("mountPoints");

    // One table for every row: sda3 twice (a bind mount after the first), a btrfs volume whose
    // numbers are the file system's own, a tmpfs with major 0, and a network share.
    QTest::newRow("by numbers, every mount in table order")
            << 8 << 3 << QStringList() << QStringList{"/home", "/srv/home"};
    // The /home entry matches by 8:3 and by /dev/sda3 as well; two separate passes, one for each
    // way of matching, would list it twice.
    QTest::newRow("by numbers and device file alike: each entry once")
            << 8 << 3 << QStringList{"/dev/sda3"} << QStringList{"/home", "/srv/home"};
    // The btrfs line carries 0:51 and not the 8:5 of its partition, so the source /dev/sda5 is the
    // one thing that ties it to the device.
    QTest::newRow("by device file when the numbers differ")
            << 8 << 5 << QStringList{"/dev/sda5"} << QStringList{"/data"};
    QTest::newRow("any of several device files")
            << 0 << 0 << QStringList{"/dev/nothing", "/dev/sda5"} << QStringList{"/data"};
    QTest::newRow("same major, other minor") << 8 << 4 << QStringList() << QStringList();
    // The numbers 0:42 equal those of the tmpfs line exactly, and still nothing may match: Linux
    // uses major 0 for file systems without a block device behind them.
    QTest::newRow("major 0 names no block device")
            << 0 << 42 << QStringList() << QStringList();
}

void tst_LinuxParsers::mountsOfDevice()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QStringList, deviceFiles);
    QFETCH(QStringList, mountPoints);
    const QList<MountEntry> table = parseMountInfo(
            "21 1 8:3 / /home rw - ext4 /dev/sda3 rw\n"
            "22 1 0:42 / /tmp rw - tmpfs tmpfs rw\n"
            "23 1 0:51 /@data /data rw - btrfs /dev/sda5 rw\n"
            "24 1 0:60 / /mnt/nfs rw - nfs4 server:/export rw\n"
            "25 21 8:3 /user /srv/home rw - ext4 /dev/sda3 rw\n");
    // Makes sure that no line was lost in parsing; otherwise the rows expecting an empty list
    // could pass for the wrong reason.
    QCOMPARE(table.size(), 5);
    MountableDevice device;
    device.major = major;
    device.minor = minor;
    device.deviceFiles = deviceFiles;
    QStringList found;
    for (const MountEntry &entry : LinuxMountTable::mountsOf(table, device))
        found.append(entry.mountPoint);
    QCOMPARE(found, mountPoints);
}

// Unlike mountsOfDevice_data(), the order expected here isn't always that of the table: a mount
// whose root field is "/" goes before mounts of a folder inside the volume.
void tst_LinuxParsers::mountPaths_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QStringList>("deviceFiles");
    QTest::addColumn<QStringList>("paths");

    // One table of the shapes users have, for every row; see mountPaths() for the lines.
    QTest::newRow("a folder bound before the whole volume: the whole mount is the path")
            << 9 << 0 << QStringList{"/dev/md0"} << QStringList{"/srv", "/var/www"};
    // Both lines have the numbers 0:31, so they are found by their source. Their roots are /@ and
    // /@home, neither of them "/", so table order stays.
    QTest::newRow("btrfs subvolumes by their source: no whole mount, so the first")
            << 8 << 2 << QStringList{"/dev/sda2"} << QStringList{"/", "/home"};
    QTest::newRow("fuseblk by its source, escaped blank in the mount point")
            << 8 << 52 << QStringList{"/dev/sdd4"} << QStringList{"/media/user/Windows Data"};
    QTest::newRow("btrfs on LUKS by the mapper link udev lists")
            << 254 << 0
            << QStringList{"/dev/dm-0", "/dev/mapper/luks-6a2f3e1d",
                           "/dev/disk/by-id/dm-name-luks-6a2f3e1d"}
            << QStringList{"/media/user/Vault"};
    QTest::newRow("btrfs by a by-uuid link")
            << 8 << 33 << QStringList{"/dev/sdc1", "/dev/disk/by-uuid/1c9e0f42-7d3a"}
            << QStringList{"/mnt/backup"};
    // /dev/dm-3 is not the text of any source in the table. The match comes from the source
    // numbers 254:3 that mountPaths() puts into the entry of /mnt/archive.
    QTest::newRow("no udev links: the numbers of the source's device file")
            << 254 << 3 << QStringList{"/dev/dm-3"} << QStringList{"/mnt/archive"};
    // The reverse case: /dev/dm-1 matches no source, but the line itself carries 254:1.
    QTest::newRow("a device's numbers, whatever its source is called")
            << 254 << 1 << QStringList{"/dev/dm-1"} << QStringList{"/srv/private"};
    // /dev/md0 is the source of two lines, but those carry 9:0, a real block device other than
    // 8:99. An entry with such numbers is judged by them, and an equal device file doesn't
    // override them.
    QTest::newRow("numbers of a block device belong to it alone")
            << 8 << 99 << QStringList{"/dev/md0"} << QStringList();
    QTest::newRow("not mounted") << 8 << 1 << QStringList{"/dev/sda1"} << QStringList();
}

void tst_LinuxParsers::mountPaths()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QStringList, deviceFiles);
    QList<MountEntry> table = parseMountInfo(
            "22 1 0:31 /@ / rw,relatime shared:1 - btrfs /dev/sda2 rw,ssd,space_cache=v2,subvolid=256,subvol=/@\n"
            "23 22 0:31 /@home /home rw,relatime shared:2 - btrfs /dev/sda2 rw,ssd,subvolid=257,subvol=/@home\n"
            "24 22 0:24 / /proc rw,nosuid,nodev,noexec,relatime shared:3 - proc proc rw\n"
            "30 22 9:0 /www /var/www rw,relatime shared:9 - ext4 /dev/md0 rw,stripe=256\n"
            "31 22 9:0 / /srv rw,relatime shared:10 - ext4 /dev/md0 rw,stripe=256\n"
            "32 22 0:47 / /media/user/Windows\\040Data rw,nosuid,nodev,relatime shared:11 - fuseblk /dev/sdd4 rw,user_id=0,group_id=0,allow_other,blksize=4096\n"
            "33 22 0:48 / /media/user/Vault rw,nosuid,nodev,relatime shared:12 - btrfs /dev/mapper/luks-6a2f3e1d rw,ssd,subvolid=5,subvol=/\n"
            "34 22 254:1 / /srv/private rw,relatime shared:13 - ext4 /dev/mapper/private rw\n"
            "35 22 0:49 / /mnt/backup rw,relatime shared:14 - btrfs /dev/disk/by-uuid/1c9e0f42-7d3a rw,subvolid=5,subvol=/\n"
            "36 22 0:50 / /mnt/archive rw,relatime shared:15 - btrfs /dev/mapper/archive rw,subvolid=5,subvol=/\n"
            "37 22 0:51 / /mnt/music rw,relatime shared:16 - cifs //nas/music rw,vers=3.1.1\n");
    // Also guards the index 9 used below, which is the tenth line, /mnt/archive. A line inserted
    // before it shifts the index.
    QCOMPARE(table.size(), 11);
    // What resolveSources() reads from the device file where udev made no link: the mapper
    // node of dm-3 on a machine without the udev daemon.
    table[9].sourceMajor = 254;
    table[9].sourceMinor = 3;
    MountableDevice device;
    device.major = major;
    device.minor = minor;
    device.deviceFiles = deviceFiles;
    // Runs both steps: mountsOf() picks the entries of the device, then mountPaths() turns them
    // into an ordered list of paths.
    QTEST(LinuxMountTable::mountPaths(LinuxMountTable::mountsOf(table, device)), "paths");
}

// As in mountInfo_data(), count covers the whole text and the remaining columns describe the last
// processor. An empty model and a speed of 0 stand for "not given".
void tst_LinuxParsers::cpuInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("mhz");
    QTest::addColumn<int>("sets");

    using P = Processor;
    // Flags must match as whole words: ssse3 contains sse3, and sse4_1 begins with sse4. 2803.5
    // MHz is expected as 2804, so the speed is rounded and not cut off.
    QTest::newRow("x86: pni is sse3, sse4_1 and sse4_2 apart")
            << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Solarus 9\n"
                          "cpu MHz\t\t: 2803.5\nflags\t\t: fpu mmx sse sse2 pni ssse3 sse4_1 sse4_2\n")
            << 1 << 0 << "Solarus 9" << 2804
            << int(P::IntelMmx | P::IntelSse | P::IntelSse2 | P::IntelSse3 | P::IntelSsse3
                   | P::IntelSse41 | P::IntelSse42);
    QTest::newRow("amd 3dnow, two blocks")
            << QByteArray("processor : 0\nflags : 3dnow\n\nprocessor : 1\nflags : mmx 3dnow\n")
            << 2 << 1 << "" << 0 << int(P::IntelMmx | P::Amd3DNow);
    // One line serves twice here: the cpu text is the model name and also the place where altivec
    // is found. The clock value has its unit attached, which has to be removed before the number
    // can be read.
    QTest::newRow("powerpc: altivec in the cpu line, clock in MHz")
            << QByteArray("processor\t: 0\ncpu\t\t: POWER9 (raw), altivec supported\n"
                          "clock\t\t: 3800.000000MHz\n")
            << 1 << 0 << "POWER9 (raw), altivec supported" << 3800 << int(P::AltiVec);
    QTest::newRow("arm: Features, no speed") << QByteArray("processor : 0\nFeatures : fp asimd\n")
                                             << 1 << 0 << "" << 0 << 0;
    // A new "processor" line starts a new entry by itself. If it didn't, the sse of the first
    // block would turn up in the second.
    QTest::newRow("no blank line between blocks")
            << QByteArray("processor : 0\nflags : sse\nprocessor : 1\nflags : mmx\n") << 2 << 1
            << "" << 0 << int(P::IntelMmx);
    // "x" is no number, so the first block disappears and two remain. The speed compared is that
    // of processor 3: 1e300 doesn't fit an int and must become 0, not be converted.
    QTest::newRow("bad numbers: block skipped, speed ignored")
            << QByteArray("processor : x\nflags : sse\n\nprocessor : 2\ncpu MHz : nan\n\n"
                          "processor : 3\ncpu MHz : 1e300\n")
            << 2 << 3 << "" << 0 << 0;
    // ":::" does have colons, but nothing before the first one that could be a key. The flags
    // after it still belong to processor 5.
    QTest::newRow("lines without a colon are ignored")
            << QByteArray("garbage\nprocessor : 5\n:::\nflags : mmx\n") << 1 << 5 << "" << 0
            << int(P::IntelMmx);
    QTest::newRow("empty") << QByteArray() << 0 << 0 << "" << 0 << 0;
}

void tst_LinuxParsers::cpuInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    const QList<CpuInfoEntry> entries = parseCpuInfo(text);
    QCOMPARE(entries.size(), count);
    if (count == 0)
        return;
    const CpuInfoEntry &last = entries.constLast();
    QTEST(last.number, "number");
    QTEST(last.model, "model");
    QTEST(last.mhz, "mhz");
    QTEST(int(last.instructionSets), "sets");
}

// The same keys appear again under [Media] with the value "wrong", so a parser that ignores
// sections would fail. "[Device" without its bracket opens no section, which leaves Drivers
// outside [Device] and the list of drivers empty. Blanks around a value are trimmed, and the
// closing semicolon adds no empty protocol.
void tst_LinuxParsers::mediaPlayerInfo()
{
    const MediaPlayerInfo info = parseMediaPlayerInfo(
            "# comment\n[Device]\nVendor=Apple\nProduct= iPod nano \nAccessProtocol=storage;ipod;\n"
            "[Media]\nAccessProtocol=wrong\nVendor=wrong\n[Device\nDrivers=wrong\n");
    QCOMPARE(info.vendor, QStringLiteral("Apple"));
    QCOMPARE(info.product, QStringLiteral("iPod nano"));
    QCOMPARE(info.accessProtocols, (QStringList{QStringLiteral("storage"), QStringLiteral("ipod")}));
    QCOMPARE(info.drivers, QStringList());
    QCOMPARE(parseMediaPlayerInfo(QByteArray()).accessProtocols, QStringList());
}

// A dot is refused at the start of a name but allowed inside it; a slash or a blank is refused
// anywhere.
void tst_LinuxParsers::mediaPlayerInfoNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "sandisk_sansa-clip-plus" << true;
    QTest::newRow("dots inside") << "apple_ipod.nano" << true;
    QTest::newRow("parent folder") << "../../etc/passwd" << false;
    QTest::newRow("hidden") << ".hidden" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("blank") << "a b" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LinuxParsers::mediaPlayerInfoNames()
{
    QFETCH(QString, name);
    QTEST(isMediaPlayerInfoName(name), "valid");
}

void tst_LinuxParsers::udevText_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("decoded");
    // Trimming has to come after decoding, since the trailing blanks are still written as \x20
    // before it.
    QTest::newRow("blanks, trailing ones trimmed") << "Nembra\\x20SSD\\x20\\x20" << "Nembra SSD";
    // The two escapes are the bytes of one character. They have to be collected first and then
    // read as UTF-8; decoded one at a time they would give two characters.
    QTest::newRow("utf-8 bytes") << "caf\\xc3\\xa9" << QString::fromUtf8("caf\xc3\xa9");
    QTest::newRow("cut short") << "a\\x2" << "a\\x2";
    QTest::newRow("not hex") << "\\xZZ" << "\\xZZ";
    QTest::newRow("backslash alone") << "a\\" << "a\\";
}

void tst_LinuxParsers::udevText()
{
    QFETCH(QString, encoded);
    QTEST(decodeUdevText(encoded), "decoded");
}

// sysfs counts in millionths, the results are in Wh, W and seconds. First row: 2 Ah of 4 Ah is 50
// percent, 2 Ah at the design 10 V is 20 Wh, 1 A at 10 V is 10 W, and 20 Wh at 10 W lasts 2 hours,
// 7200 seconds.
void tst_LinuxParsers::batteryReading_data()
{
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<int>("percent");
    QTest::addColumn<double>("energy");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qlonglong>("toEmpty");
    QTest::addColumn<qlonglong>("toFull");

    // Charge over current, with no voltage; the energies and the rate at one voltage, the
    // design one, and never the present one for the rate beside the design one for the charge.
    QTest::newRow("charge and current, discharging")
            << QStringList{"status=Discharging", "charge_now=2000000", "charge_full=4000000",
                           "voltage_min_design=10000000", "voltage_now=12000000",
                           "current_now=1000000"}
            << 50 << 20.0 << 10.0 << qlonglong(7200) << qlonglong(0);
    // At 11.1 V, 3 Ah is 33.3 Wh and 0.5 A is 5.55 W. The missing 1 Ah at 0.5 A takes 2 hours,
    // 7200 seconds.
    QTest::newRow("charge and current, charging; the maximum design voltage first")
            << QStringList{"status=Charging", "charge_now=3000000", "charge_full=4000000",
                           "voltage_max_design=11100000", "voltage_min_design=10000000",
                           "voltage_now=12600000", "current_now=500000"}
            << 75 << 33.3 << 5.55 << qlonglong(0) << qlonglong(7200);
    // Computed, the time to full would be 10 Wh at 5 W, 7200 seconds; the driver's 99 replaces it.
    // Its time to empty is kept too, although the battery is charging.
    QTest::newRow("driver's own times win")
            << QStringList{"status=Charging", "energy_now=10000000", "energy_full=20000000",
                           "power_now=5000000", "time_to_full_now=99", "time_to_empty_now=7"}
            << 50 << 10.0 << 5.0 << qlonglong(7) << qlonglong(99);
    QTest::newRow("no rate: no times")
            << QStringList{"status=Discharging", "energy_now=10000000", "energy_full=20000000"}
            << 50 << 10.0 << 0.0 << qlonglong(0) << qlonglong(0);
    QTest::newRow("capacity over 100 is 100") << QStringList{"capacity=400"} << 100 << 0.0 << 0.0
                                              << qlonglong(0) << qlonglong(0);
    // 50 Wh at a millionth of a watt would be 180000000000 seconds, more than 5000 years, so 0 is
    // reported instead. The percentage is 0 because the row gives neither a full value nor a
    // capacity.
    QTest::newRow("a tiny rate gives no absurd time")
            << QStringList{"status=Discharging", "energy_now=50000000", "power_now=1"} << 0
            << 50.0 << 1e-6 << qlonglong(0) << qlonglong(0);
}

void tst_LinuxParsers::batteryReading()
{
    QFETCH(QStringList, attributes);
    QMap<QString, QString> map;
    // Splits at the first "=": section 0 is the name, and everything from section 1 on is the
    // value, later equals signs included.
    for (const QString &attribute : attributes)
        map.insert(attribute.section(QLatin1Char('='), 0, 0), attribute.section(QLatin1Char('='), 1));
    const LinuxBatteryReading reading = LinuxBatteryReading::fromSysfs(map);
    QTEST(reading.chargePercent, "percent");
    // For doubles Qt Test compares with a relative tolerance, so a computed 33.3 or 5.55 needn't
    // match the literal to the last bit.
    QTEST(reading.energy, "energy");
    QTEST(reading.energyRate, "rate");
    QTEST(reading.timeToEmpty, "toEmpty");
    QTEST(reading.timeToFull, "toFull");
}

CORVANE_TEST(tst_LinuxParsers)
#include "tst_parsers.moc"
