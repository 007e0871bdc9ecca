// SPDX-License-Identifier: MIT
#include "blocktestbed.h"

#include <umockdev.h>

namespace BlockTestbed {

namespace {

// Builds the text records from which umockdev makes simulated SATA disks, and feeds them to a
// testbed. One running index drives it all: index / 3 picks the disk and index % 3 the partition,
// 0 being the disk itself, so sysPath and record agree on a device's path without sharing any
// state. grow turns a range of indexes into records in ascending order, which puts a disk ahead of
// its partitions as long as the ranges follow on from 0.
QByteArray number(int n)
{
    return QByteArray::number(n);
}

// The kernel's disk names: sda ... sdz, sdaa ... sdzz, sdaaa ...
QByteArray diskName(int disk)
{
    QByteArray letters;
    int n = disk;
    // Letters are found from the last to the first. The - 1 is there because the letters have no
    // zero digit: disk 26 gives 'a', then n = 26 / 26 - 1 = 0 gives another 'a', so sdaa follows
    // sdz.
    do {
        letters.prepend(char('a' + n % 26));
        n = n / 26 - 1;
    } while (n >= 0);
    return "sd" + letters;
}

QByteArray diskPath(int disk)
{
    return "/devices/pci0000:00/0000:00:17.0/ata" + number(disk + 1) + "/host" + number(disk)
            + "/target" + number(disk) + ":0:0/" + number(disk) + ":0:0:0/block/"
            + diskName(disk);
}

// Pads with zeros but does not cut: a value wider than width makes the text longer, so uuid masks
// each group first.
QByteArray hex(quint64 value, int width)
{
    return QByteArray::number(value, 16).rightJustified(width, '0');
}

// Derives a repeatable UUID from seed, with the version digit 4 and the variant digit 8 fixed. The
// multiplier is odd, so different seeds give different low 32 bits and thus different first
// groups. Seed 1 gives 9e3779b1-3779-49b1-879b and then twelve more digits.
QByteArray uuid(int seed)
{
    const quint64 a = quint64(seed) * 2654435761u;
    return hex(a & 0xffffffff, 8) + "-" + hex((a >> 8) & 0xffff, 4) + "-4" + hex(a & 0xfff, 3)
            + "-8" + hex((a >> 4) & 0xfff, 3) + "-" + hex(a * 7919 & 0xffffffffffff, 12);
}

} // namespace

bool isPartition(int index)
{
    return index % 3 != 0;
}

QByteArray sysPath(int index)
{
    const int disk = index / 3;
    const int partition = index % 3;
    const QByteArray path = diskPath(disk);
    return "/sys" + (partition == 0 ? path : path + "/" + diskName(disk) + number(partition));
}

QByteArray record(int index)
{
    const int disk = index / 3;
    const int partition = index % 3;
    const QByteArray name = diskName(disk);
    const QByteArray serial = "BNCH" + hex(quint64(disk) * 7 + 1000, 8).toUpper();
    const QByteArray model = "Bench_SSD_1TB";
    const QByteArray path = "pci-0000:00:17.0-ata-" + number(disk + 1);
    const QByteArray pathTag = "pci-0000_00_17_0-ata-" + number(disk + 1);
    const QByteArray wwn = "0x5002538e" + hex(quint64(disk), 8);
    const QByteArray tableUuid = uuid(disk);
    // Sixteen minors per disk, kept within 20 bits: index 4 is partition 1 of disk 1 and gets 17.
    // Numbers start to repeat at disk 65536.
    const QByteArray minor = number((disk * 16 + partition) % (1 << 20));
    // Sizes count 512-byte sectors. Partition 1 starts at 2048 and ends where partition 2 starts,
    // 1000002048; partition 2 ends at 2000002048, still inside the disk.
    const QByteArray sectors = partition == 0 ? "2000409264" : "1000000000";
    QByteArray text;
    if (partition == 0) {
        text = "P: " + diskPath(disk) + "\nE: DEVNAME=/dev/" + name
                + "\nE: DEVTYPE=disk\nE: DISKSEQ=" + number(disk + 1) + "\nE: MAJOR=8\nE: MINOR="
                + minor + "\nE: SUBSYSTEM=block\nE: USEC_INITIALIZED=2113844"
                + "\nE: ID_ATA=1\nE: ID_TYPE=disk\nE: ID_BUS=ata\nE: ID_MODEL=" + model
                + "\nE: ID_MODEL_ENC=Bench\\x20SSD\\x201TB\\x20\\x20\\x20\\x20\\x20\\x20"
                + "\nE: ID_REVISION=EXM04B6Q\nE: ID_SERIAL=" + model + "_" + serial
                + "\nE: ID_SERIAL_SHORT=" + serial + "\nE: ID_WWN=" + wwn
                + "\nE: ID_WWN_WITH_EXTENSION=" + wwn
                + "\nE: ID_ATA_ROTATION_RATE_RPM=0\nE: ID_ATA_FEATURE_SET_SMART=1"
                + "\nE: ID_PATH=" + path + "\nE: ID_PATH_TAG=" + pathTag
                + "\nE: ID_PART_TABLE_UUID=" + tableUuid + "\nE: ID_PART_TABLE_TYPE=gpt"
                + "\nE: DEVLINKS=/dev/disk/by-id/wwn-" + wwn + " /dev/disk/by-path/" + path
                + " /dev/disk/by-id/ata-" + model + "_" + serial
                + "\nE: TAGS=:systemd:\nE: CURRENT_TAGS=:systemd:"
                + "\nA: size=" + sectors + "\nA: removable=0\nA: ro=0\nA: queue/rotational=0"
                + "\nA: dev=8:" + minor + "\n\n";
        return text;
    }
    const QByteArray partName = name + number(partition);
    // disk * 3 + partition is the index again. The two offsets keep the seeds of table, file
    // system and entry apart for indexes below 1000000.
    const QByteArray fsUuid = uuid(disk * 3 + partition + 1000000);
    const QByteArray label = partition == 1 ? "System" : "Data";
    const QByteArray entryUuid = uuid(disk * 3 + partition + 2000000);
    text = "P: " + diskPath(disk) + "/" + partName + "\nE: DEVNAME=/dev/" + partName
            + "\nE: DEVTYPE=partition\nE: DISKSEQ=" + number(disk + 1) + "\nE: PARTN="
            + number(partition) + "\nE: MAJOR=8\nE: MINOR=" + minor
            + "\nE: SUBSYSTEM=block\nE: USEC_INITIALIZED=2131117"
            + "\nE: ID_BUS=ata\nE: ID_MODEL=" + model + "\nE: ID_SERIAL=" + model + "_" + serial
            + "\nE: ID_PATH=" + path + "\nE: ID_PATH_TAG=" + pathTag
            + "\nE: ID_PART_TABLE_UUID=" + tableUuid + "\nE: ID_PART_TABLE_TYPE=gpt"
            + "\nE: ID_FS_UUID=" + fsUuid + "\nE: ID_FS_UUID_ENC=" + fsUuid
            + "\nE: ID_FS_VERSION=1.0\nE: ID_FS_TYPE=ext4\nE: ID_FS_USAGE=filesystem"
            + "\nE: ID_FS_LABEL=" + label + "\nE: ID_FS_LABEL_ENC=" + label
            + "\nE: ID_PART_ENTRY_SCHEME=gpt\nE: ID_PART_ENTRY_UUID=" + entryUuid
            + "\nE: ID_PART_ENTRY_TYPE=0fc63daf-8483-4772-8e79-3d69d8477de4"
            + "\nE: ID_PART_ENTRY_NUMBER=" + number(partition)
            + "\nE: ID_PART_ENTRY_OFFSET=" + (partition == 1 ? "2048" : "1000002048")
            + "\nE: ID_PART_ENTRY_SIZE=" + sectors + "\nE: ID_PART_ENTRY_DISK=8:"
            + number(disk * 16 % (1 << 20))
            + "\nE: DEVLINKS=/dev/disk/by-uuid/" + fsUuid + " /dev/disk/by-partuuid/" + entryUuid
            + " /dev/disk/by-label/" + label + " /dev/disk/by-path/" + path + "-part"
            + number(partition)
            + "\nE: TAGS=:systemd:\nE: CURRENT_TAGS=:systemd:"
            + "\nA: size=" + sectors + "\nA: ro=0\nA: dev=8:" + minor + "\n\n";
    return text;
}

// Stops at the first refused record and leaves the earlier ones in the testbed. An empty range
// adds nothing and succeeds.
bool grow(UMockdevTestbed *bed, int from, int to)
{
    for (int index = from; index < to; ++index) {
        if (!umockdev_testbed_add_from_string(bed, record(index).constData(), nullptr))
            return false;
    }
    return true;
}

} // namespace BlockTestbed
