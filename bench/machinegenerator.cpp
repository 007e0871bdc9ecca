// SPDX-License-Identifier: MIT
#include "machinegenerator.h"

#include <QtCore/QFile>

namespace MachineGenerator {

namespace {

// Builds a synthetic machine as XML in memory from a device count alone, so the same count gives
// the same file each time. generate() writes the root computer and then calls device() for each
// position in groups of ten, and one pass both fills the summary and, when there is a buffer,
// writes the elements. That is how describe() and write() come to the same numbers. The group size
// must match the slots handled by device().
constexpr int groupSize = 10;

// Appends one device element. Values are plain ASCII without markup characters, so they are
// written as they are.
class Writer
{
public:
    // Keeps the pointer without using it, so generate() can construct a Writer on null as long as
    // nothing is called on it. Calls go begin(), then property(), then end(), once per device.
    explicit Writer(QByteArray *out)
        : m_out(out)
    {
    }

    // Takes the udi without prefix and adds it: "/computer" becomes
    // "/org/nembra/corvane/fakehw/computer". Passing the result of fullUdi() would double the
    // prefix.
    void begin(const QByteArray &udi)
    {
        m_out->append("  <device udi=\"").append(udiPrefix().toLatin1()).append(udi).append("\">\n");
    }
    void property(const char *key, const QByteArray &value)
    {
        m_out->append("    <property key=\"").append(key).append("\">").append(value).append(
                "</property>\n");
    }
    void end() { m_out->append("  </device>\n"); }

private:
    QByteArray *m_out;
};

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Group 7 becomes "000007". Numbers above 999999 are not cut, only longer, so names stay unique.
QByteArray groupName(int group)
{
    return QByteArray::number(group).rightJustified(6, '0');
}

// For udis written as property values, such as a parent, which Writer does not prefix.
QByteArray fullUdi(const QByteArray &udi)
{
    return udiPrefix().toLatin1() + udi;
}

// One device of group `group` at position `slot` (0 to 9), described to w when w is set.
void device(int group, int slot, Writer *w, Summary *summary)
{
    const QByteArray g = groupName(group);
    const QByteArray drive = "/storage_serial_DISK" + g;
    const QByteArray computer = fullUdi("/computer");
    switch (slot) {
    case 0:
        // The summary is updated before the check of w in each slot that counts something.
        // Counting after it would make describe() report less than write() does.
        ++summary->drives;
        if (!w)
            return;
        w->begin(drive);
        w->property("name", "Disk " + g);
        w->property("vendor", "Acme Disks");
        w->property("parent", computer);
        w->property("interfaces", "StorageDrive,Block");
        w->property("major", "8");
        // Wraps to stay below 256: group 17 gives 272 and so 16. Minors therefore repeat from
        // group 16 on.
        w->property("minor", number((group * 16) % 256));
        w->property("device", "/dev/sd" + g);
        // Groups 0, 3, 6 and so on are removable, hotpluggable USB disks; the rest are fixed SATA
        // disks.
        w->property("bus", group % 3 == 0 ? "usb" : "sata");
        w->property("driveType", "disk");
        w->property("isRemovable", group % 3 == 0 ? "true" : "false");
        w->property("isHotpluggable", group % 3 == 0 ? "true" : "false");
        w->property("size", "512110190592");
        w->property("timeDetected", "2026-12-01T08:00:00");
        w->end();
        return;
    case 1:
    case 2:
    case 3: {
        // Volumes 1 and 3 are mounted, volume 2 is not; every fourth drive has none mounted.
        const bool mounted = slot != 2 && group % 4 != 3;
        const QByteArray part = number(slot);
        const QByteArray mountPoint = "/media/disk" + g + "/part" + part;
        ++summary->storageAccesses;
        ++summary->fileSystemVolumes;
        // Only mounted volumes are listed in the summary, although the mount point is written to
        // the file for unmounted ones as well.
        if (mounted)
            summary->mountPoints.append(QString::fromLatin1(mountPoint));
        if (!w)
            return;
        w->begin("/volume_uuid_" + g + "_" + part);
        w->property("name", "Volume " + g + "-" + part);
        w->property("parent", fullUdi(drive));
        w->property("interfaces", "Block,StorageVolume,StorageAccess");
        w->property("major", "8");
        w->property("minor", part);
        w->property("device", "/dev/sd" + g + part);
        w->property("usage", "filesystem");
        w->property("fsType", "ext4");
        w->property("label", "vol" + g + part);
        w->property("uuid", "5f2c1a3e-0b7d-4c61-" + g + "-00000000000" + part);
        w->property("size", "64424509440");
        w->property("isIgnored", "false");
        w->property("isMounted", mounted ? "true" : "false");
        w->property("mountPoint", mountPoint);
        w->end();
        return;
    }
    case 4:
        if (!w)
            return;
        // Swap offers no StorageAccess and is not a file system, so no counter changes here.
        w->begin("/volume_uuid_" + g + "_swap");
        w->property("name", "Swap " + g);
        w->property("parent", fullUdi(drive));
        w->property("interfaces", "Block,StorageVolume");
        w->property("major", "8");
        w->property("minor", "4");
        w->property("device", "/dev/sd" + g + "4");
        w->property("usage", "other");
        w->property("fsType", "swap");
        w->property("size", "17179869184");
        w->property("isIgnored", "true");
        w->end();
        return;
    case 5:
    case 6:
        if (!w)
            return;
        w->begin("/acpi_CPU" + g + "_" + number(slot - 5));
        w->property("name", "Solarus Mobile 2400");
        w->property("vendor", "Nembra Silicon");
        w->property("parent", computer);
        w->property("interfaces", "Processor");
        // Numbers run on across the groups: group 4 has processors 8 and 9.
        w->property("number", number(group * 2 + slot - 5));
        w->property("maxSpeed", "2400");
        w->property("canChangeFrequency", "true");
        w->property("instructionSets", "mmx,sse,sse2,sse3,sse4");
        w->end();
        return;
    case 7:
        if (!w)
            return;
        w->begin("/acpi_BAT" + g);
        w->property("name", "Battery " + g);
        w->property("vendor", "Acme Power");
        w->property("parent", computer);
        w->property("interfaces", "Battery");
        w->property("isPresent", "true");
        w->property("batteryType", "primary");
        // Varies from 30000 to 49999 and so stays below the last full level of 56000.
        w->property("currentLevel", number(30000 + group % 20000));
        w->property("lastFullLevel", "56000");
        w->property("capacity", "93");
        w->property("isRechargeable", "true");
        w->property("isPowerSupply", "true");
        w->property("chargeState", group % 2 ? "charging" : "discharging");
        w->property("voltage", "11.4");
        w->end();
        return;
    case 8: {
        const bool mounted = group % 2 == 0;
        const QByteArray mountPoint = "/mnt/share" + g;
        ++summary->storageAccesses;
        if (mounted)
            summary->mountPoints.append(QString::fromLatin1(mountPoint));
        if (!w)
            return;
        w->begin("/netshare_" + g);
        w->property("name", "share " + g + " on fileserver");
        w->property("parent", computer);
        w->property("interfaces", "NetworkShare,StorageAccess");
        w->property("type", group % 2 ? "cifs" : "nfs");
        w->property("url", "nfs://fileserver.example/export/" + g);
        w->property("isMounted", mounted ? "true" : "false");
        w->property("mountPoint", mountPoint);
        w->end();
        return;
    }
    // Slot 9, the last of the group.
    default:
        if (!w)
            return;
        if (group % 2) {
            w->begin("/camera_" + g);
            w->property("name", "Camera " + g);
            w->property("vendor", "Acme Optics");
            w->property("parent", computer);
            w->property("interfaces", "Camera");
            w->property("supportedProtocols", "ptp");
            w->property("supportedDrivers", "gphoto");
        } else {
            w->begin("/mediaplayer_" + g);
            w->property("name", "Player " + g);
            w->property("vendor", "Acme Audio");
            w->property("parent", computer);
            w->property("interfaces", "PortableMediaPlayer");
            w->property("supportedProtocols", "mtp");
            w->property("supportedDrivers", "usb");
        }
        w->end();
        return;
    }
}

Summary generate(int deviceCount, QByteArray *out)
{
    Summary summary;
    // The computer itself is always written, so the smallest machine has one device.
    summary.devices = qMax(deviceCount, 1);
    Writer writer(out);
    // A null w makes device() count without writing.
    Writer *w = out ? &writer : nullptr;
    if (out) {
        out->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<machine>\n");
        w->begin("/computer");
        w->property("name", "Benchmark Machine");
        w->property("vendor", "Nembra Systems");
        w->end();
    }
    // One less than the total, because the computer is already counted. A count of 12 gives the
    // computer, all of group 0 and the drive of group 1. A cut group loses its last slots, and
    // since the drive is slot 0, no volume is left without its parent.
    for (int i = 0; i < summary.devices - 1; ++i)
        device(i / groupSize, i % groupSize, w, &summary);
    if (out)
        out->append("</machine>\n");
    return summary;
}

} // namespace

QString udiPrefix()
{
    return QStringLiteral("/org/nembra/corvane/fakehw");
}

Summary describe(int deviceCount)
{
    return generate(deviceCount, nullptr);
}

bool write(const QString &path, int deviceCount, Summary *summary)
{
    QByteArray out;
    // Only a starting capacity to save reallocations; the array grows further if the text is
    // longer.
    out.reserve(qsizetype(deviceCount) * 700);
    const Summary written = generate(deviceCount, &out);
    // Filled in before the file is opened, so the caller gets it even when false is returned.
    if (summary)
        *summary = written;
    QFile file(path);
    // Truncation removes the rest of a longer earlier file. Comparing the written length and
    // flushing Qt's buffer bring errors such as a full disk into the result.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size()
            && file.flush();
}

} // namespace MachineGenerator
