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
QString firstName(const LinuxDeviceState &state, const char *encoded, const char *database,
                  const char *plain, std::initializer_list<const char *> attributes)
{
    // Each later source is tried only while name is still empty, so the order is the order of
    // preference. With no value anywhere the result is empty.
    QString name = decodeUdevText(state.value(encoded));
    if (name.isEmpty())
        name = state.value(database);
    // Trimming comes after the replacement, so that padding written as '_' goes too:
    // "Flash_Disk__" becomes "Flash Disk".
    if (name.isEmpty())
        name = state.value(plain).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    for (const char *attribute : attributes) {
        // Tested before the read, so an attribute cannot replace a name already found.
        if (!name.isEmpty())
            break;
        name = state.value(attribute).trimmed();
    }
    return name;
}

// Avoids naming the maker twice: "Acme" and "Acme Disk" give "Acme Disk", as do "Acme" and "Disk".
// The comparison heeds case. An empty product would leave a trailing blank after the vendor, so
// callers check the product first.
QString joined(const QString &vendor, const QString &product)
{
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
    // Types without a name above still need a text, as presentDisc() puts this into the
    // description of a disc without a label.
    default: return QStringLiteral("Disc");
    }
}

// Expects vendor and product to be settled already, as presentDevice() does before calling it.
// Icon and description are chosen separately, each by the first case that fits.
void presentDrive(LinuxDeviceState *state)
{
    const bool optical = state->offers(Corvane::DeviceInterface::OpticalDrive);
    // Memory cards are known by udev's flags or, without these, by the kernel name, such as
    // mmcblk0.
    const bool flash = state->flag("ID_DRIVE_FLASH_SD") || state->flag("ID_DRIVE_FLASH_CF")
            || state->flag("ID_DRIVE_FLASH_MS") || state->flag("ID_DRIVE_FLASH_SM")
            || state->flag("ID_DRIVE_FLASH_MMC") || state->sysname.startsWith(QLatin1String("mmcblk"));
    const bool solidState = state->value("queue/rotational") == QLatin1String("0");
    // The order matters where several hold: a card flagged ID_DRIVE_FLASH_SD in a USB reader is
    // hotpluggable too, but gets the flash icon.
    if (optical)
        state->icon = QStringLiteral("drive-optical");
    else if (flash)
        state->icon = QStringLiteral("media-flash");
    else if (state->hotpluggable)
        state->icon = QStringLiteral("drive-removable-media-usb");
    else
        state->icon = QStringLiteral("drive-harddisk");

    // The generic names serve only drives without a product. "Solid State Drive" needs
    // queue/rotational to read "0"; a missing attribute ends in "Hard Disk Drive".
    if (!state->product.isEmpty())
        state->description = joined(state->vendor, state->product);
    else if (optical)
        state->description = QStringLiteral("Optical Drive");
    else if (state->hotpluggable)
        state->description = QStringLiteral("Removable Drive");
    else if (solidState)
        state->description = QStringLiteral("Solid State Drive");
    else
        state->description = QStringLiteral("Hard Disk Drive");
}

// Names a volume by its label, or else by its size. The product found from the hardware is
// overwritten even by an empty label, while the vendor stays.
void presentVolume(LinuxDeviceState *state)
{
    const QString label = LinuxStorageVolume::labelOf(*state);
    // A "size" of 1024000 sectors is 524288000 bytes, so an unlabelled plain volume reads "524.3
    // MB Volume".
    const QString size = formatSize(sectorsToBytes(state->value("size")));
    state->product = label;
    state->icon = state->hotpluggable ? QStringLiteral("drive-removable-media-usb")
                                      : QStringLiteral("drive-harddisk");
    // The label comes first, so an encrypted volume with a label is described by that label alone.
    if (!label.isEmpty())
        state->description = label;
    else if (LinuxStorageVolume::usageOf(*state) == Corvane::StorageVolume::Encrypted)
        state->description = size + QLatin1String(" Encrypted Volume");
    else
        state->description = size + QLatin1String(" Volume");
}

// Describes the disc in the drive: blank is tested first, then audio, and the rest go by label or
// disc type. As with volumes, the label replaces the product.
void presentDisc(LinuxDeviceState *state)
{
    using Disc = Corvane::OpticalDisc;
    const Disc::DiscType type = LinuxOpticalDisc::discTypeOf(*state);
    const QString label = LinuxStorageVolume::labelOf(*state);
    const bool blank = state->value("ID_CDROM_MEDIA_STATE") == QLatin1String("blank");
    // A missing count converts to 0. Ten audio tracks and no data track make an audio disc; ten
    // audio and one data track do not, and such a disc is shown by its label or type.
    const bool audioOnly = state->value("ID_CDROM_MEDIA_TRACK_COUNT_AUDIO").toInt() > 0
            && state->value("ID_CDROM_MEDIA_TRACK_COUNT_DATA").toInt() <= 0;
    state->product = label;
    if (blank) {
        state->description = QLatin1String("Blank ") + discTypeName(type);
        state->icon = QStringLiteral("media-optical-recordable");
    } else if (audioOnly) {
        state->description = QStringLiteral("Audio CD");
        state->icon = QStringLiteral("media-optical-audio");
    } else {
        state->description = label.isEmpty() ? discTypeName(type) : label;
        // These ranges rely on the order of the DiscType enumerators; moving or inserting one
        // there can change which icon a disc gets.
        if (type >= Disc::DvdRom && type <= Disc::DvdPlusRewritableDuallayer)
            state->icon = QStringLiteral("media-optical-dvd");
        else if (type >= Disc::BluRayRom && type <= Disc::BluRayRewritable)
            state->icon = QStringLiteral("media-optical-blu-ray");
        else
            state->icon = QStringLiteral("media-optical");
    }
}

} // namespace

// Works in two stages: vendor and product first, then description and icon by kind, because the
// second stage reads the names. The kind, the offered interfaces, hotpluggable and the player
// record must be filled in before the call.
void presentDevice(LinuxDeviceState *state)
{
    // Leaves before the first assignment, so the names and icon these kinds already have are not
    // overwritten.
    if (state->kind == LinuxDeviceState::Computer || state->kind == LinuxDeviceState::Share)
        return;
    if (state->kind == LinuxDeviceState::PowerSupply) {
        state->vendor = state->value("manufacturer");
        // A processor matches neither branch and keeps the vendor and product already in its
        // state.
        state->product = state->value("model_name");
    } else if (state->kind != LinuxDeviceState::Processor) {
        state->vendor = firstName(*state, "ID_VENDOR_ENC", "ID_VENDOR_FROM_DATABASE",
                                  "ID_VENDOR", {"manufacturer"});
        state->product = firstName(*state, "ID_MODEL_ENC", "ID_MODEL_FROM_DATABASE",
                                   "ID_MODEL", {"product", "name"});
    }
    // The player record outranks the hardware's names, field by field: a record with only a
    // product keeps the vendor found above. This has to precede the switch, which builds the
    // description from both.
    if (!state->player.vendor.isEmpty())
        state->vendor = state->player.vendor;
    if (!state->player.product.isEmpty())
        state->product = state->player.product;

    switch (state->kind) {
    case LinuxDeviceState::Drive:
        presentDrive(state);
        // Must follow presentDrive(), which sets an icon in every case and would overwrite this
        // one. The description stays that of the drive.
        if (state->offers(Corvane::DeviceInterface::PortableMediaPlayer))
            state->icon = QStringLiteral("multimedia-player");
        break;
    case LinuxDeviceState::Volume:
        presentVolume(state);
        break;
    case LinuxDeviceState::Disc:
        presentDisc(state);
        break;
    case LinuxDeviceState::PowerSupply:
        // Any power supply that does not offer Battery is shown as an adapter, whatever its
        // product.
        if (state->offers(Corvane::DeviceInterface::Battery)) {
            state->icon = QStringLiteral("battery");
            state->description = state->product.isEmpty() ? QStringLiteral("Battery")
                                                           : joined(state->vendor, state->product);
        } else {
            state->icon = QStringLiteral("ac-adapter");
            state->description = QStringLiteral("AC Adapter");
        }
        break;
    case LinuxDeviceState::Processor:
        state->icon = QStringLiteral("cpu");
        state->description = state->product.isEmpty() ? QStringLiteral("Processor") : state->product;
        break;
    case LinuxDeviceState::Webcam:
        state->icon = QStringLiteral("camera-web");
        state->description = state->product.isEmpty() ? QStringLiteral("Webcam") : state->product;
        break;
    case LinuxDeviceState::UsbDevice: {
        // A USB device that offers no Camera is taken for a media player, in the icon as in the
        // fallback name.
        const bool camera = state->offers(Corvane::DeviceInterface::Camera);
        state->icon = camera ? QStringLiteral("camera-photo") : QStringLiteral("multimedia-player");
        const QString fallback = camera ? QStringLiteral("Camera") : QStringLiteral("Media Player");
        state->description =
                state->product.isEmpty() ? fallback : joined(state->vendor, state->product);
        break;
    }
    // Other kinds keep the vendor and product set above, but their icon and description are not
    // touched here.
    default:
        break;
    }
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
