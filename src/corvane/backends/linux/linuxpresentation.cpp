// SPDX-License-Identifier: MIT
#include "linuxpresentation.h"

#include "linuxopticaldisc.h"
#include "linuxsizes.h"
#include "linuxstoragevolume.h"
#include "udevtext.h"

namespace Corvane {
namespace Backends {
namespace Linux {

namespace {

// The first of the keys with a value: the escaped original, the hardware database's name, the
// kernel's name with blanks as '_', then a sysfs attribute.
QString firstName(const LinuxDeviceRecord &record, const char *encoded, const char *database,
                  const char *plain, std::initializer_list<const char *> attributes)
{
    // Each later source is read only while the name is still empty, so the order of these steps is
    // the order of preference.
    QString name = decodeUdevText(record.value(encoded));
    if (name.isEmpty())
        name = record.value(database);
    // Only this form has its underscores turned into blanks: "USB_DISK_" becomes "USB DISK ", then
    // "USB DISK" once trimmed. The sources above keep an underscore as part of the name.
    if (name.isEmpty())
        name = record.value(plain).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    for (const char *attribute : attributes) {
        // Tested before the read, so an attribute can neither replace a name found above nor one
        // found by an earlier attribute.
        if (!name.isEmpty())
            break;
        name = record.value(attribute).trimmed();
    }
    return name;
}

QString joined(const QString &vendor, const QString &product)
{
    // Avoids naming the vendor twice: "Foo" with "Foo Disk" stays "Foo Disk", while "Foo" with
    // "Disk" gives "Foo Disk". The comparison is case-sensitive. Callers check that product is not
    // empty, as the result would otherwise end in a blank.
    if (vendor.isEmpty() || product.startsWith(vendor))
        return product;
    return vendor + QLatin1Char(' ') + product;
}

QString discTypeName(Corvane::OpticalDisc::DiscType type)
{
    using Disc = Corvane::OpticalDisc;
    switch (type) {
    case Disc::CdRom: return QStringLiteral("CD-ROM");
    case Disc::CdRecordable: return QStringLiteral("CD-R");
    case Disc::CdRewritable: return QStringLiteral("CD-RW");
    case Disc::DvdRom: return QStringLiteral("DVD-ROM");
    case Disc::DvdRam: return QStringLiteral("DVD-RAM");
    case Disc::DvdRecordable: return QStringLiteral("DVD-R");
    case Disc::DvdRewritable: return QStringLiteral("DVD-RW");
    case Disc::DvdPlusRecordable: return QStringLiteral("DVD+R");
    case Disc::DvdPlusRewritable: return QStringLiteral("DVD+RW");
    case Disc::DvdPlusRecordableDuallayer: return QStringLiteral("DVD+R DL");
    case Disc::DvdPlusRewritableDuallayer: return QStringLiteral("DVD+RW DL");
    case Disc::BluRayRom: return QStringLiteral("BD-ROM");
    case Disc::BluRayRecordable: return QStringLiteral("BD-R");
    case Disc::BluRayRewritable: return QStringLiteral("BD-RE");
    case Disc::HdDvdRom: return QStringLiteral("HD DVD-ROM");
    case Disc::HdDvdRecordable: return QStringLiteral("HD DVD-R");
    case Disc::HdDvdRewritable: return QStringLiteral("HD DVD-RW");
    // Also serves discs without a known type, so the text is never empty and can follow "Blank ".
    default: return QStringLiteral("Disc");
    }
}

void presentDrive(LinuxDeviceRecord *record)
{
    const bool optical = record->offers(Corvane::DeviceInterface::OpticalDrive);
    // Card readers are known by udev's flags; an mmcblk device counts as flash by its kernel name
    // even when none of them is set.
    const bool flash = record->flag("ID_DRIVE_FLASH_SD") || record->flag("ID_DRIVE_FLASH_CF")
            || record->flag("ID_DRIVE_FLASH_MS") || record->flag("ID_DRIVE_FLASH_SM")
            || record->flag("ID_DRIVE_FLASH_MMC") || record->sysname.startsWith(QLatin1String("mmcblk"));
    // Used only for the last fallback text below. A missing attribute does not equal "0", so such
    // a drive is called a hard disk.
    const bool solidState = record->value("queue/rotational") == QLatin1String("0");
    // The order matters where several hold: a hotpluggable optical drive keeps the optical icon,
    // and a hotpluggable card reader the flash icon.
    if (optical)
        record->icon = QStringLiteral("drive-optical");
    else if (flash)
        record->icon = QStringLiteral("media-flash");
    else if (record->hotpluggable)
        record->icon = QStringLiteral("drive-removable-media-usb");
    else
        record->icon = QStringLiteral("drive-harddisk");

    // A disk formatted whole (a stick without a partition table, a loop device of an image)
    // is named by its file system's label, as its partitions would be.
    const QString label = record->offers(Corvane::DeviceInterface::StorageVolume)
            ? LinuxStorageVolume::labelOf(*record)
            : QString();
    if (!label.isEmpty()) {
        record->description = label;
        // A loop device or an array has no model of its own to name it.
        if (record->product.isEmpty())
            record->product = label;
    } else if (!record->product.isEmpty()) {
        record->description = joined(record->vendor, record->product);
    } else if (optical) {
        record->description = QStringLiteral("Optical Drive");
    } else if (record->hotpluggable) {
        // Tested before solidState, so a hotpluggable solid state drive without a model or label
        // reads "Removable Drive".
        record->description = QStringLiteral("Removable Drive");
    } else if (solidState) {
        record->description = QStringLiteral("Solid State Drive");
    } else {
        record->description = QStringLiteral("Hard Disk Drive");
    }
}

void presentVolume(LinuxDeviceRecord *record)
{
    const QString label = LinuxStorageVolume::labelOf(*record);
    const QString size = formatSize(sectorsToBytes(record->value("size")));
    // Replaces the model name that presentDevice() has just filled in, even when the label is
    // empty: a volume's product is its label or nothing.
    record->product = label;
    record->icon = record->hotpluggable ? QStringLiteral("drive-removable-media-usb")
                                      : QStringLiteral("drive-harddisk");
    // A label wins even on an encrypted volume; only without one do the size and the kind of
    // volume make up the text.
    if (!label.isEmpty())
        record->description = label;
    else if (LinuxStorageVolume::usageOf(*record) == Corvane::StorageVolume::Encrypted)
        record->description = size + QLatin1String(" Encrypted Volume");
    else
        record->description = size + QLatin1String(" Volume");
}

void presentDisc(LinuxDeviceRecord *record)
{
    using Disc = Corvane::OpticalDisc;
    const Disc::DiscType type = LinuxOpticalDisc::discTypeOf(*record);
    const QString label = LinuxStorageVolume::labelOf(*record);
    const bool blank = record->value("ID_CDROM_MEDIA_STATE") == QLatin1String("blank");
    // A missing count converts to 0, so 12 audio tracks and no data count is audio only, while 12
    // audio tracks and 1 data track is not and is named by label or type.
    const bool audioOnly = record->value("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO").toInt() > 0
            && record->value("ID_CDROM_MEDIA_TRACK_COUNT_DATA").toInt() <= 0;
    // As for volumes, the label replaces the drive's model, which would otherwise stand as the
    // name of the disc.
    record->product = label;
    // Blank is tested first, so its text and icon win over any track counts. A blank DVD+R reads
    // "Blank DVD+R", one of unknown type "Blank Disc".
    if (blank) {
        record->description = QLatin1String("Blank ") + discTypeName(type);
        record->icon = QStringLiteral("media-optical-recordable");
    } else if (audioOnly) {
        record->description = QStringLiteral("Audio CD");
        record->icon = QStringLiteral("media-optical-audio");
    } else {
        record->description = label.isEmpty() ? discTypeName(type) : label;
        // These range tests depend on the order of the DiscType enum: the DVD types must lie
        // together from DvdRom to DvdPlusRewritableDuallayer, the Blu-ray types from BluRayRom to
        // BluRayRewritable. Reordering the enum would change the icons without a compile error.
        if (type >= Disc::DvdRom && type <= Disc::DvdPlusRewritableDuallayer)
            record->icon = QStringLiteral("media-optical-dvd");
        else if (type >= Disc::BluRayRom && type <= Disc::BluRayRewritable)
            record->icon = QStringLiteral("media-optical-blu-ray");
        else
            record->icon = QStringLiteral("media-optical");
    }
}

} // namespace

// Works in two steps on the same record: first vendor and product are settled, then the switch
// derives description and icon from them. The helpers for drives, volumes and discs read the names
// left by the first step, and may replace product by a label.
void presentDevice(LinuxDeviceRecord *record)
{
    if (record->kind == LinuxDeviceRecord::Computer || record->kind == LinuxDeviceRecord::Share)
        return;
    // A power supply is named by its own sysfs attributes, not by ID_* properties. A processor
    // passes both branches and keeps the vendor and product it came with.
    if (record->kind == LinuxDeviceRecord::PowerSupply) {
        record->vendor = record->value("manufacturer");
        record->product = record->value("model_name");
    } else if (record->kind != LinuxDeviceRecord::Processor) {
        record->vendor = firstName(*record, "ID_VENDOR_ENC", "ID_VENDOR_FROM_DATABASE",
                                  "ID_VENDOR", {"manufacturer"});
        record->product = firstName(*record, "ID_MODEL_ENC", "ID_MODEL_FROM_DATABASE",
                                   "ID_MODEL", {"product", "name"});
    }
    // The player's own data beats the names found above, each field only where it is filled. This
    // must precede the switch, whose descriptions are built from the result.
    if (!record->player.vendor.isEmpty())
        record->vendor = record->player.vendor;
    if (!record->player.product.isEmpty())
        record->product = record->player.product;

    switch (record->kind) {
    case LinuxDeviceRecord::Drive:
        presentDrive(record);
        // Has to follow presentDrive(), which sets an icon in every case and would overwrite this
        // one. The description stays that of the drive.
        if (record->offers(Corvane::DeviceInterface::PortableMediaPlayer))
            record->icon = QStringLiteral("multimedia-player");
        break;
    case LinuxDeviceRecord::Volume:
        presentVolume(record);
        break;
    case LinuxDeviceRecord::Disc:
        presentDisc(record);
        break;
    case LinuxDeviceRecord::PowerSupply:
        // A supply that does not offer Battery is shown as an adapter, and its vendor and model
        // stay out of the description.
        if (record->offers(Corvane::DeviceInterface::Battery)) {
            record->icon = QStringLiteral("battery");
            record->description = record->product.isEmpty() ? QStringLiteral("Battery")
                                                           : joined(record->vendor, record->product);
        } else {
            record->icon = QStringLiteral("ac-adapter");
            record->description = QStringLiteral("AC Adapter");
        }
        break;
    case LinuxDeviceRecord::Processor:
        record->icon = QStringLiteral("cpu");
        record->description = record->product.isEmpty() ? QStringLiteral("Processor") : record->product;
        break;
    case LinuxDeviceRecord::Webcam:
        record->icon = QStringLiteral("camera-web");
        record->description = record->product.isEmpty() ? QStringLiteral("Webcam") : record->product;
        break;
    case LinuxDeviceRecord::UsbDevice: {
        // A device that offers both a camera and a player is presented as a camera, in its icon
        // and its fallback text.
        const bool camera = record->offers(Corvane::DeviceInterface::Camera);
        record->icon = camera ? QStringLiteral("camera-photo") : QStringLiteral("multimedia-player");
        const QString fallback = camera ? QStringLiteral("Camera") : QStringLiteral("Media Player");
        record->description =
                record->product.isEmpty() ? fallback : joined(record->vendor, record->product);
        break;
    }
    // Other kinds keep the description and icon they came with, but have had vendor and product
    // filled in above.
    default:
        break;
    }
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
