// SPDX-License-Identifier: MIT
#include "fakekeys.h"

#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/networkshare.h>
#include <corvane/interfaces/opticaldisc.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/processor.h>
#include <corvane/interfaces/storagedrive.h>
#include <corvane/interfaces/storagevolume.h>

#include <QtCore/QMetaEnum>

#include <iterator>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

using Type = Corvane::DeviceInterface::Type;
using Kind = KeyKind;

// N is deduced from the array, so count follows the rows by itself and a new text needs no second
// edit. The arguments of the calls below are all compile-time constants, which lets the tables be
// initialised before any code runs; keyRules() can therefore take their addresses whenever it is
// first called. The fallback parameter is an int, so the facade's enumerators have to convert to
// int implicitly.
template<std::size_t N>
constexpr NameTable table(const char *what, const KeyName (&names)[N], int fallback,
                          const char *fallbackName)
{
    return {what, names, int(N), fallback, fallbackName};
}

// A fallback that has a text of its own ("noCharge", "platform", "other") is listed as well:
// that text reads as what it says.
const KeyName batteryTypeNames[] = {
    {"pda", Corvane::Battery::PdaBattery},
    {"ups", Corvane::Battery::UpsBattery},
    {"primary", Corvane::Battery::PrimaryBattery},
    {"mouse", Corvane::Battery::MouseBattery},
    {"keyboard", Corvane::Battery::KeyboardBattery},
    {"keyboard_mouse", Corvane::Battery::KeyboardMouseBattery},
    {"camera", Corvane::Battery::CameraBattery},
    {"gaminginput", Corvane::Battery::GamingInputBattery},
    {"bluetooth", Corvane::Battery::BluetoothBattery},
    {"tablet", Corvane::Battery::TabletBattery},
    {"mobile_phone", Corvane::Battery::PhoneBattery},
    {"monitor", Corvane::Battery::MonitorBattery},
    {"headphone", Corvane::Battery::HeadphoneBattery},
    {"headset", Corvane::Battery::HeadsetBattery},
    {"touchpad", Corvane::Battery::TouchpadBattery},
};
// The capitals count, since lookup() compares exactly: "fullyCharged" gives FullyCharged, while
// "fullycharged" matches no row and reads as NoCharge.
const KeyName chargeStateNames[] = {
    {"noCharge", Corvane::Battery::NoCharge},
    {"charging", Corvane::Battery::Charging},
    {"discharging", Corvane::Battery::Discharging},
    {"fullyCharged", Corvane::Battery::FullyCharged},
};
// A text without a row, for instance "nvme", reads as Platform, the same value that "platform"
// gives. The result of lookup() cannot tell the two apart; code that has to report a misspelt bus
// must search texts() instead.
const KeyName busNames[] = {
    {"ide", Corvane::StorageDrive::Ide},
    {"usb", Corvane::StorageDrive::Usb},
    {"ieee1394", Corvane::StorageDrive::Ieee1394},
    {"scsi", Corvane::StorageDrive::Scsi},
    {"sata", Corvane::StorageDrive::Sata},
    {"platform", Corvane::StorageDrive::Platform},
};
// Unlisted texts read as HardDisk, so a misspelt "cdrom" silently turns an optical drive into a
// disk. HardDisk is also what the listed text "disk" gives.
const KeyName driveTypeNames[] = {
    {"disk", Corvane::StorageDrive::HardDisk},
    {"cdrom", Corvane::StorageDrive::CdromDrive},
    {"floppy", Corvane::StorageDrive::Floppy},
    {"tape", Corvane::StorageDrive::Tape},
    {"compact_flash", Corvane::StorageDrive::CompactFlash},
    {"memory_stick", Corvane::StorageDrive::MemoryStick},
    {"smart_media", Corvane::StorageDrive::SmartMedia},
    {"sd_mmc", Corvane::StorageDrive::SdMmc},
    {"xd_picture", Corvane::StorageDrive::Xd},
};
// These texts have no underscores, unlike those for disc types: a drive supports "bdre" while a
// disc is "bd_re", and neither table accepts the other's spelling. The dual layer enumerators put
// their parts in another order than the texts do, so "dvdplusrwdl" belongs to Dvdplusdlrw and must
// not be matched up by name.
const KeyName mediumNames[] = {
    {"cdr", Corvane::OpticalDrive::Cdr},
    {"cdrw", Corvane::OpticalDrive::Cdrw},
    {"dvd", Corvane::OpticalDrive::Dvd},
    {"dvdr", Corvane::OpticalDrive::Dvdr},
    {"dvdrw", Corvane::OpticalDrive::Dvdrw},
    {"dvdram", Corvane::OpticalDrive::Dvdram},
    {"dvdplusr", Corvane::OpticalDrive::Dvdplusr},
    {"dvdplusrw", Corvane::OpticalDrive::Dvdplusrw},
    {"dvdplusrdl", Corvane::OpticalDrive::Dvdplusdl},
    {"dvdplusrwdl", Corvane::OpticalDrive::Dvdplusdlrw},
    {"bd", Corvane::OpticalDrive::Bd},
    {"bdr", Corvane::OpticalDrive::Bdr},
    {"bdre", Corvane::OpticalDrive::Bdre},
    {"hddvd", Corvane::OpticalDrive::HdDvd},
    {"hddvdr", Corvane::OpticalDrive::HdDvdr},
    {"hddvdrw", Corvane::OpticalDrive::HdDvdrw},
};
// "unused" and "other" are different values. Text that matches no row becomes Other, never Unused,
// so a volume counts as unused only when its text says so.
const KeyName usageNames[] = {
    {"filesystem", Corvane::StorageVolume::FileSystem},
    {"partitiontable", Corvane::StorageVolume::PartitionTable},
    {"raid", Corvane::StorageVolume::Raid},
    {"unused", Corvane::StorageVolume::Unused},
    {"encrypted", Corvane::StorageVolume::Encrypted},
    {"other", Corvane::StorageVolume::Other},
};
// The key that uses this table is split at the commas as written, so blanks belong to the item: in
// "audio, data" the second item is " data", which equals no row. NoContent has no text here and is
// reached only as the fallback.
const KeyName contentNames[] = {
    {"audio", Corvane::OpticalDisc::Audio},
    {"data", Corvane::OpticalDisc::Data},
    {"vcd", Corvane::OpticalDisc::VideoCd},
    {"svcd", Corvane::OpticalDisc::SuperVideoCd},
    {"videodvd", Corvane::OpticalDisc::VideoDvd},
    {"videobluray", Corvane::OpticalDisc::VideoBluRay},
};
// Each text must be matched whole: "dvd_plus_r" and "dvd_plus_r_dl" are separate rows, and the
// order of the two does not matter because lookup() does not test prefixes.
const KeyName discTypeNames[] = {
    {"cd_rom", Corvane::OpticalDisc::CdRom},
    {"cd_r", Corvane::OpticalDisc::CdRecordable},
    {"cd_rw", Corvane::OpticalDisc::CdRewritable},
    {"dvd_rom", Corvane::OpticalDisc::DvdRom},
    {"dvd_ram", Corvane::OpticalDisc::DvdRam},
    {"dvd_r", Corvane::OpticalDisc::DvdRecordable},
    {"dvd_rw", Corvane::OpticalDisc::DvdRewritable},
    {"dvd_plus_r", Corvane::OpticalDisc::DvdPlusRecordable},
    {"dvd_plus_rw", Corvane::OpticalDisc::DvdPlusRewritable},
    {"dvd_plus_r_dl", Corvane::OpticalDisc::DvdPlusRecordableDuallayer},
    {"dvd_plus_rw_dl", Corvane::OpticalDisc::DvdPlusRewritableDuallayer},
    {"bd_rom", Corvane::OpticalDisc::BluRayRom},
    {"bd_r", Corvane::OpticalDisc::BluRayRecordable},
    {"bd_re", Corvane::OpticalDisc::BluRayRewritable},
    {"hddvd_rom", Corvane::OpticalDisc::HdDvdRom},
    {"hddvd_r", Corvane::OpticalDisc::HdDvdRecordable},
    {"hddvd_rw", Corvane::OpticalDisc::HdDvdRewritable},
};
// "sse4" is SSE4.1; "sse4_1" names the same value as the kernel's processor flags do. A
// writer of a table's texts takes the first text of each value. Texts that files of earlier
// versions used for names without a value ("ssse3", "phone", "xd") keep reading as nothing.
const KeyName instructionSetNames[] = {
    {"mmx", Corvane::Processor::IntelMmx},
    {"sse", Corvane::Processor::IntelSse},
    {"sse2", Corvane::Processor::IntelSse2},
    {"sse3", Corvane::Processor::IntelSse3},
    {"sse4", Corvane::Processor::IntelSse4},
    {"3dnow", Corvane::Processor::Amd3DNow},
    {"altivec", Corvane::Processor::AltiVec},
    {"supplemental_sse3", Corvane::Processor::IntelSsse3},
    {"sse4_1", Corvane::Processor::IntelSse41},
    {"sse4_2", Corvane::Processor::IntelSse42},
};
// Only these spellings are known. "smb", for instance, has no row and reads as Unknown; it is not
// taken for Cifs or Smb3.
const KeyName shareTypeNames[] = {
    {"nfs", Corvane::NetworkShare::Nfs},
    {"cifs", Corvane::NetworkShare::Cifs},
    {"smb3", Corvane::NetworkShare::Smb3},
};

// UnknownBattery has no row of its own, so it is the result for every text outside the table,
// among them "phone", because the row for PhoneBattery is "mobile_phone".
const NameTable batteryTypes = table("battery type", batteryTypeNames,
                                     Corvane::Battery::UnknownBattery, "UnknownBattery");
// The fallback equals the value of the listed text "noCharge", so a missing or misspelt state
// looks like a battery that is neither charging nor discharging.
const NameTable chargeStates = table("charge state", chargeStateNames,
                                     Corvane::Battery::NoCharge, "NoCharge");
const NameTable buses = table("bus", busNames, Corvane::StorageDrive::Platform, "Platform");
const NameTable driveTypes = table("drive type", driveTypeNames,
                                   Corvane::StorageDrive::HardDisk, "HardDisk");
// The name is null because this table serves a list key, where an unknown item is dropped and no
// message needs to name a substitute. lookup() still returns UnknownMediumType for such an item,
// so code that walks a list has to compare the result with fallback before it uses it.
const NameTable media = table("medium", mediumNames, Corvane::OpticalDrive::UnknownMediumType,
                              nullptr);
const NameTable usages = table("usage", usageNames, Corvane::StorageVolume::Other, "Other");
const NameTable contents = table("content", contentNames, Corvane::OpticalDisc::NoContent,
                                 nullptr);
const NameTable discTypes = table("disc type", discTypeNames,
                                  Corvane::OpticalDisc::UnknownDiscType, "UnknownDiscType");
// Two rows of this table share a meaning, "sse4" and "sse4_1". Reading accepts both, but going
// from value to text must stop at the first match to give the same text each time, so moving
// "sse4" below "sse4_1" would change what is written.
const NameTable instructionSets = table("instruction set", instructionSetNames,
                                        Corvane::Processor::NoExtensions, nullptr);
const NameTable shareTypes = table("share type", shareTypeNames, Corvane::NetworkShare::Unknown,
                                   "Unknown");

} // namespace

// Linear search in table order; the longest table has 17 rows. It cannot report failure: unknown
// text, empty text and the listed text of the fallback value may all give the same number.
int NameTable::lookup(const QString &text) const
{
    for (const KeyName &name : *this) {
        // The comparison respects case and does not trim, so "usb " with a trailing blank is not
        // "usb". Table texts are read as Latin-1, one byte per character, which means a row must
        // not hold UTF-8 beyond ASCII.
        if (text == QLatin1String(name.text))
            return name.value;
    }
    return fallback;
}

// Returns one entry per row in table order, also where two rows name the same value: the
// instruction set table gives ten texts, including both "sse4" and "sse4_1".
QStringList NameTable::texts() const
{
    QStringList result;
    for (const KeyName &name : *this)
        result.append(QLatin1String(name.text));
    return result;
}

// The one description of all keys, built at the first call and then shared; C++ guarantees that
// concurrent first calls build it once. A row's position is its identity, because keyRule() and
// keyText() index the list with the numeric value of Key.
const QList<KeyRule> &keyRules()
{
    // A new key needs an enumerator and a row at the same position; a row out of place shifts all
    // later keys to the wrong text and kind. Key text alone does not identify a row: "capacity" is
    // an Int for a battery and a ULongLong for a disc, and "size" and "isIgnored" also occur
    // twice. Type and key together are unique. Property names may repeat within a type, as "size"
    // does for the drive keys "size" and "driveSize".
    static const QList<KeyRule> rules = {
        {Key::Name, Type::Unknown, "name", Kind::Text, nullptr, nullptr},
        {Key::Vendor, Type::Unknown, "vendor", Kind::Text, nullptr, nullptr},
        {Key::Parent, Type::Unknown, "parent", Kind::Text, nullptr, nullptr},
        {Key::Interfaces, Type::Unknown, "interfaces", Kind::InterfaceList, nullptr, nullptr},
        {Key::Description, Type::Unknown, "description", Kind::Text, nullptr, nullptr},
        {Key::Icon, Type::Unknown, "icon", Kind::Text, nullptr, nullptr},

        {Key::BatteryPresent, Type::Battery, "isPresent", Kind::Boolean, "present", nullptr},
        {Key::BatteryType, Type::Battery, "batteryType", Kind::Name, "type", &batteryTypes},
        {Key::CurrentLevel, Type::Battery, "currentLevel", Kind::Int, "chargePercent", nullptr},
        {Key::LastFullLevel, Type::Battery, "lastFullLevel", Kind::Int, "chargePercent", nullptr},
        {Key::BatteryCapacity, Type::Battery, "capacity", Kind::Int, "capacity", nullptr},
        {Key::Rechargeable, Type::Battery, "isRechargeable", Kind::Boolean, "rechargeable",
         nullptr},
        {Key::PowerSupply, Type::Battery, "isPowerSupply", Kind::Boolean, "powerSupply", nullptr},
        {Key::ChargeState, Type::Battery, "chargeState", Kind::Name, "chargeState",
         &chargeStates},
        {Key::TimeToEmpty, Type::Battery, "timeToEmpty", Kind::LongLong, "timeToEmpty", nullptr},
        {Key::TimeToFull, Type::Battery, "timeToFull", Kind::LongLong, "timeToFull", nullptr},
        {Key::Technology, Type::Battery, "technology", Kind::Technology, "technology", nullptr},
        {Key::Energy, Type::Battery, "energy", Kind::Double, "energy", nullptr},
        {Key::EnergyFull, Type::Battery, "energyFull", Kind::Double, "energyFull", nullptr},
        {Key::EnergyFullDesign, Type::Battery, "energyFullDesign", Kind::Double,
         "energyFullDesign", nullptr},
        {Key::EnergyRate, Type::Battery, "energyRate", Kind::Double, "energyRate", nullptr},
        {Key::Voltage, Type::Battery, "voltage", Kind::Double, "voltage", nullptr},
        {Key::Temperature, Type::Battery, "temperature", Kind::Double, "temperature", nullptr},
        {Key::BatterySerial, Type::Battery, "serial", Kind::Text, "serial", nullptr},
        {Key::RemainingTime, Type::Battery, "remainingTime", Kind::LongLong, "remainingTime",
         nullptr},

        {Key::Major, Type::Block, "major", Kind::Int, "major", nullptr},
        {Key::Minor, Type::Block, "minor", Kind::Int, "minor", nullptr},
        {Key::BlockDevice, Type::Block, "device", Kind::Text, "device", nullptr},

        {Key::Bus, Type::StorageDrive, "bus", Kind::Name, "bus", &buses},
        {Key::DriveType, Type::StorageDrive, "driveType", Kind::Name, "driveType", &driveTypes},
        {Key::Removable, Type::StorageDrive, "isRemovable", Kind::Boolean, "removable", nullptr},
        {Key::Hotpluggable, Type::StorageDrive, "isHotpluggable", Kind::Boolean, "hotpluggable",
         nullptr},
        {Key::DriveSize, Type::StorageDrive, "size", Kind::ULongLong, "size", nullptr},
        {Key::DriveOwnSize, Type::StorageDrive, "driveSize", Kind::ULongLong, "size", nullptr},
        {Key::TimeDetected, Type::StorageDrive, "timeDetected", Kind::DateTime, "timeDetected",
         nullptr},
        {Key::TimeMediaDetected, Type::StorageDrive, "timeMediaDetected", Kind::DateTime,
         "timeMediaDetected", nullptr},
        {Key::CanPowerOff, Type::StorageDrive, "canPowerOff", Kind::Boolean, "canPowerOff",
         nullptr},

        {Key::SupportedMedia, Type::OpticalDrive, "supportedMedia", Kind::SimplifiedNameList,
         "supportedMedia", &media},
        {Key::ReadSpeed, Type::OpticalDrive, "readSpeed", Kind::Int, "readSpeed", nullptr},
        {Key::WriteSpeed, Type::OpticalDrive, "writeSpeed", Kind::Int, "writeSpeed", nullptr},
        {Key::WriteSpeeds, Type::OpticalDrive, "writeSpeeds", Kind::IntList, "writeSpeeds",
         nullptr},

        {Key::VolumeIgnored, Type::StorageVolume, "isIgnored", Kind::Boolean, "ignored", nullptr},
        {Key::Usage, Type::StorageVolume, "usage", Kind::Name, "usage", &usages},
        {Key::FsType, Type::StorageVolume, "fsType", Kind::Text, "fsType", nullptr},
        {Key::Label, Type::StorageVolume, "label", Kind::Text, "label", nullptr},
        {Key::Uuid, Type::StorageVolume, "uuid", Kind::Text, "uuid", nullptr},
        {Key::VolumeSize, Type::StorageVolume, "size", Kind::ULongLong, "size", nullptr},
        {Key::EncryptedContainer, Type::StorageVolume, "encryptedContainer", Kind::Text,
         "encryptedContainer", nullptr},

        {Key::AvailableContent, Type::OpticalDisc, "availableContent", Kind::NameList,
         "availableContent", &contents},
        {Key::DiscType, Type::OpticalDisc, "discType", Kind::Name, "discType", &discTypes},
        {Key::Appendable, Type::OpticalDisc, "isAppendable", Kind::Boolean, "appendable",
         nullptr},
        {Key::Blank, Type::OpticalDisc, "isBlank", Kind::Boolean, "blank", nullptr},
        {Key::Rewritable, Type::OpticalDisc, "isRewritable", Kind::Boolean, "rewritable",
         nullptr},
        {Key::DiscCapacity, Type::OpticalDisc, "capacity", Kind::ULongLong, "capacity", nullptr},

        {Key::Mounted, Type::StorageAccess, "isMounted", Kind::Boolean, "accessible", nullptr},
        {Key::MountPoint, Type::StorageAccess, "mountPoint", Kind::Text, "filePath", nullptr},
        {Key::AccessIgnored, Type::StorageAccess, "isIgnored", Kind::Boolean, "ignored", nullptr},
        {Key::AccessOwnIgnored, Type::StorageAccess, "accessIgnored", Kind::Boolean, "ignored",
         nullptr},
        {Key::Encrypted, Type::StorageAccess, "isEncrypted", Kind::Boolean, "encrypted", nullptr},

        {Key::ProcessorNumber, Type::Processor, "number", Kind::Int, "number", nullptr},
        {Key::MaxSpeed, Type::Processor, "maxSpeed", Kind::Int, "maxSpeed", nullptr},
        {Key::CanChangeFrequency, Type::Processor, "canChangeFrequency", Kind::Boolean,
         "canChangeFrequency", nullptr},
        {Key::InstructionSets, Type::Processor, "instructionSets", Kind::NameList,
         "instructionSets", &instructionSets},

        {Key::AccessMethod, Type::Camera, "accessMethod", Kind::Text, "supportedProtocols",
         nullptr},
        {Key::GphotoSupport, Type::Camera, "gphotoSupport", Kind::Boolean, "supportedDrivers",
         nullptr},
        {Key::CameraProtocols, Type::Camera, "cameraProtocols", Kind::TextList,
         "supportedProtocols", nullptr},
        {Key::CameraDrivers, Type::Camera, "cameraDrivers", Kind::TextList, "supportedDrivers",
         nullptr},

        {Key::PlayerProtocols, Type::PortableMediaPlayer, "supportedProtocols", Kind::TextList,
         "supportedProtocols", nullptr},
        {Key::PlayerDrivers, Type::PortableMediaPlayer, "supportedDrivers", Kind::TextList,
         "supportedDrivers", nullptr},

        {Key::ShareType, Type::NetworkShare, "type", Kind::Name, "type", &shareTypes},
        {Key::ShareUrl, Type::NetworkShare, "url", Kind::Text, "url", nullptr},
    };
    return rules;
}

// Direct access without a search. The reference points into the shared list, which is const and
// never changes after it is built, so callers may keep it while the list lives.
const KeyRule &keyRule(Key key)
{
    // Key::Name is 0, so Key::Parent is 2 and takes the third row. The enumerators must therefore
    // keep their implicit, gapless numbering.
    const KeyRule &rule = keyRules().at(int(key));
    // Catches a row and an enumerator that have drifted apart, but only in builds with assertions
    // enabled and only for the key being read. A release build would use the neighbouring row
    // without notice.
    Q_ASSERT(rule.id == key);
    return rule;
}

// Hands out a ready QString, so a read does not convert the Latin-1 text again; copies of it share
// the same data. The reference stays valid until the process ends.
const QString &keyText(Key key)
{
    // Never destroyed: devices read their keys also while a thread's manager is torn down at
    // exit, which may come after the destruction of statics made later than the application.
    static const QStringList *const texts = [] {
        // The list is filled from keyRules() in row order, which gives both the same index. It is
        // reached only through a pointer to const once the lambda returns, so no append can move
        // the strings that callers refer to.
        auto *result = new QStringList;
        for (const KeyRule &rule : keyRules())
            result->append(QLatin1String(rule.key));
        return result;
    }();
    return texts->at(int(key));
}

// The bound comes from Qt's meta-object data and not from a constant, so a new enumerator in
// Battery::Technology widens the range without an edit here. fromType() compiles only while the
// enumeration is registered with Qt.
int lowestTechnology()
{
    const QMetaEnum technologies = QMetaEnum::fromType<Corvane::Battery::Technology>();
    // Seeding with the first enumerator instead of 0 keeps the result right when all values are
    // positive; with values 3, 5 and 4 it returns 3, where a seed of 0 would win wrongly. The loop
    // can then start at index 1.
    int lowest = technologies.value(0);
    for (int i = 1; i < technologies.keyCount(); ++i)
        lowest = qMin(lowest, technologies.value(i));
    return lowest;
}

// Counterpart of lowestTechnology(). The two give only the outer bounds: with enumerators 0, 1 and
// 5 the number 3 lies between them and is still no Technology value, so a range check does not
// replace a check against the enumeration.
int highestTechnology()
{
    const QMetaEnum technologies = QMetaEnum::fromType<Corvane::Battery::Technology>();
    // The seed is an actual enumerator here too, so the result stays correct even if all values
    // are negative.
    int highest = technologies.value(0);
    for (int i = 1; i < technologies.keyCount(); ++i)
        highest = qMax(highest, technologies.value(i));
    return highest;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
