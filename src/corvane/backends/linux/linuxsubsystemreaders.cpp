// SPDX-License-Identifier: MIT
#include "linuxsubsystemreaders.h"

#include "linuxdevicereader.h"
#include "linuxsizes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <libudev.h>

#include <initializer_list>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

namespace {

// The sysfs attributes names of device that have a value, trimmed.
void readAttributes(udev_device *device, std::initializer_list<const char *> names,
                    LinuxDeviceRecord *record)
{
    for (const char *name : names) {
        // Null means that the device has no such attribute or that it cannot be read; the key is
        // then left out. An attribute that is there but empty is stored as an empty value. A name
        // with a slash reaches into a subfolder and is stored whole, as "loop/backing_file", the
        // key LinuxStorageVolume::isHidden() looks up.
        const char *value = udev_device_get_sysattr_value(device, name);
        if (value)
            record->properties.insert(QLatin1String(name), QString::fromUtf8(value).trimmed());
    }
}

// The udev properties MAJOR and MINOR, else the sysfs attribute "dev" ("8:1").
void readBlockNumbers(LinuxDeviceRecord *record)
{
    LinuxBlockData &block = record->block;
    // Both must parse; when either fails, the pair is read again from "dev".
    if (LinuxDeviceReader::parseCount(record->value("MAJOR"), &block.major)
        && LinuxDeviceReader::parseCount(record->value("MINOR"), &block.minor))
        return;
    // "8:1" gives major 8 and minor 1. The attribute must have been stored by readAttributes()
    // before; text without exactly one colon changes neither number.
    const QStringList numbers = record->value("dev").split(QLatin1Char(':'));
    if (numbers.size() == 2) {
        LinuxDeviceReader::parseCount(numbers.at(0), &block.major);
        LinuxDeviceReader::parseCount(numbers.at(1), &block.minor);
    }
}

// The names of the block devices a device-mapper or RAID device is built on (its slaves/
// folder), one blank between two.
void readSlaves(udev_device *device, LinuxDeviceRecord *record)
{
    const char *syspath = udev_device_get_syspath(device);
    if (!syspath)
        return;
    // The entries are links named after the devices below, sorted by name so that the text does
    // not depend on the folder's order: "sda2 sdb1".
    const QStringList names = QDir(QFile::decodeName(syspath) + QLatin1String("/slaves"))
                                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                         | QDir::System,
                                                 QDir::Name);
    if (!names.isEmpty())
        record->properties.insert(QStringLiteral("slaves"), names.join(QLatin1Char(' ')));
}

// The attributes are read first because the later steps look them up in the record: "dev" for the
// device numbers, "size" for the test of empty loop devices. False means that the device is not
// kept, though the record is partly filled by then.
bool readBlock(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *reader)
{
    readAttributes(device, {"dev", "size", "removable", "ro", "queue/rotational"}, record);
    const QString &name = record->sysname;
    if (name.startsWith(QLatin1String("loop"))) {
        readAttributes(device, {"loop/backing_file"}, record);
    } else if (name.startsWith(QLatin1String("dm-"))) {
        readAttributes(device, {"dm/name", "dm/suspended"}, record);
        readSlaves(device, record);
    } else if (name.startsWith(QLatin1String("md"))) {
        readSlaves(device, record);
    }
    readBlockNumbers(record);
    const QString devtype = record->value("DEVTYPE");
    if (devtype != QLatin1String("partition") && devtype != QLatin1String("disk"))
        return false;
    // Unattached loop devices and ram disks hold nothing and are not kept.
    if (devtype == QLatin1String("disk")
        && (name.startsWith(QLatin1String("loop")) || name.startsWith(QLatin1String("ram")))
        && sectorsToBytes(record->value("size")) == 0)
        return false;

    reader->readFileSystem(device, record);
    // Must come before the test of the kind below, which decides whether a detection time is set.
    LinuxDeviceReader::classifyBlock(record);
    if (record->kind == LinuxDeviceRecord::Drive) {
        // udev tells how long ago it set the device up, so the moment is now less that span:
        // 5000000 microseconds are 5000 ms, five seconds back. At 0 no time is known and
        // timeDetected stays as it was.
        const quint64 usec = udev_device_get_usec_since_initialized(device);
        if (usec > 0)
            record->block.timeDetected =
                    QDateTime::currentDateTimeUtc().addMSecs(-qint64(usec / 1000));
    }
    const QString player = record->value("ID_MEDIA_PLAYER");
    if (!player.isEmpty())
        record->player = reader->mediaPlayerInfo(player);
    return true;
}

bool readPowerSupply(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *)
{
    // Supplies differ in what they report: some batteries count energy, others charge. Whatever a
    // supply lacks is simply missing from the record.
    readAttributes(device,
                   {"type", "present", "online", "status", "scope", "capacity", "capacity_level",
                    "energy_now", "energy_full", "energy_full_design", "charge_now",
                    "charge_full", "charge_full_design", "power_now", "current_now",
                    "voltage_now", "voltage_min_design", "voltage_max_design",
                    "time_to_empty_now", "time_to_full_now", "technology", "serial_number",
                    "manufacturer", "model_name", "cycle_count", "temp"},
                   record);
    record->kind = LinuxDeviceRecord::PowerSupply;
    const QString type = record->value("type");
    // Other supplies, such as "Mains", are kept too, but without the Battery type.
    if (type == QLatin1String("Battery") || type == QLatin1String("UPS"))
        record->addType(Type::Battery);
    return true;
}

// A processor's speed from cpufreq, else from cpuinfo; the rest from its cpuinfo block.
bool readCpu(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *reader)
{
    LinuxProcessorData &processor = record->processor;
    // The number after "cpu" tells processors from other names with that prefix: "cpu3" gives 3,
    // while "cpufreq" leaves "freq", which is no number.
    if (!record->sysname.startsWith(QLatin1String("cpu"))
        || !LinuxDeviceReader::parseCount(record->sysname.mid(3), &processor.number))
        return false;
    readAttributes(device, {"cpufreq/cpuinfo_max_freq", "cpufreq/cpuinfo_min_freq"}, record);
    record->kind = LinuxDeviceRecord::Processor;
    record->addType(Type::Processor);

    // May be null, so each use below tests it; vendor and product then stay as they were.
    const CpuInfoEntry *info = reader->cpuInfo(processor.number);
    int maxKhz = 0;
    int minKhz = 0;
    const bool hasMax =
            LinuxDeviceReader::parseCount(record->value("cpufreq/cpuinfo_max_freq"), &maxKhz);
    const bool hasMin =
            LinuxDeviceReader::parseCount(record->value("cpufreq/cpuinfo_min_freq"), &minKhz);
    // cpufreq counts in kHz and the record in MHz: 3600000 becomes 3600. With neither source the
    // speed is 0.
    processor.maxSpeed = hasMax ? maxKhz / 1000 : (info ? info->mhz : 0);
    // Needs both limits and a real range between them; a processor whose limits are equal, or that
    // lacks one, counts as fixed.
    processor.canChangeFrequency = hasMax && hasMin && minKhz < maxKhz;
    if (info) {
        processor.instructionSets = int(info->instructionSets);
        record->vendor = info->vendor;
        record->product = info->model;
    }
    return true;
}

// Only capture devices are cameras; a video output or a codec is not kept.
bool readVideo(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *)
{
    // The capabilities stand between colons, so searching with both colons matches the whole word
    // only. Testing before readAttributes() spares a rejected device the sysfs reads.
    if (!record->value("ID_V4L_CAPABILITIES").contains(QLatin1String(":capture:")))
        return false;
    readAttributes(device, {"name"}, record);
    record->kind = LinuxDeviceRecord::Webcam;
    record->addType(Type::Camera);
    return true;
}

// A whole USB device that is a still camera or a media player; its interfaces are not kept.
bool readUsb(udev_device *device, LinuxDeviceRecord *record, LinuxDeviceReader *reader)
{
    // An interface has the DEVTYPE "usb_interface" and ends here, so one device does not appear
    // once for each of its interfaces.
    if (record->value("DEVTYPE") != QLatin1String("usb_device"))
        return false;
    // The two are independent: a device with both properties gets both types, and one with neither
    // is rejected before its attributes are read.
    const bool camera = record->flag("ID_GPHOTO2");
    const bool player = !record->value("ID_MEDIA_PLAYER").isEmpty();
    if (!camera && !player)
        return false;
    readAttributes(device, {"manufacturer", "product", "idVendor", "idProduct", "serial",
                            "busnum", "devnum"},
                   record);
    record->kind = LinuxDeviceRecord::UsbDevice;
    if (camera)
        record->addType(Type::Camera);
    if (player) {
        record->addType(Type::PortableMediaPlayer);
        // The property's value names the player whose details the reader looks up, as readBlock()
        // does for a player seen as a disk.
        record->player = reader->mediaPlayerInfo(record->value("ID_MEDIA_PLAYER"));
    }
    return true;
}

} // namespace

const QList<LinuxSubsystemReader> &linuxSubsystemReaders()
{
    // Built on the first call and shared from then on, so the reference stays valid until the
    // program's statics are destroyed. Each entry pairs a udev subsystem name with its reader; all
    // readers share one signature, which is why some leave the last parameter unnamed.
    static const QList<LinuxSubsystemReader> readers = {
        {"block", &readBlock},
        {"power_supply", &readPowerSupply},
        {"cpu", &readCpu},
        {"video4linux", &readVideo},
        {"usb", &readUsb},
    };
    return readers;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
