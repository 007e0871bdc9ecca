/*
 * Holds a fixed table that ties a key of a machine file, within one interface type, to the way its
 * text is converted and, for name and name-list kinds, to the texts that are accepted. keyRules()
 * builds the table on its first call and hands out the same list after that, so callers share one
 * read-only copy. split() is its helper and turns a blank-separated literal into the list of
 * accepted texts. Nothing here reads a machine file; the rows are data for callers to apply.
 */
#include "machinerules.h"

namespace MachineRules {

namespace {

// Cuts names at each single blank and keeps empty parts, so two blanks in a row or one at either
// end would add an empty text to the accepted names. Where a literal continues on the next source
// line, the blank must stand before the closing quote: without it "bluetooth " and "tablet" would
// join into one name.
QStringList split(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

} // namespace

// A row follows KeyRule's field order. A key counts only together with its interface: capacity is
// an Int for Battery but a ULongLong for OpticalDisc, and size and isIgnored each occur under two
// interfaces. Name rows fill all six fields, name-list rows leave the fallback empty, and the
// other kinds leave the last three empty. A bus of "firewire", for example, is not among the six
// accepted texts and so reads as Platform.
const QList<KeyRule> &keyRules()
{
    // A table's fallback value keeps its own name where it has one ("other", "platform"):
    // such text reads as what it says.
    static const QList<KeyRule> rules = {
            {"Battery", "isPresent", Kind::Boolean, {}, {}, {}},
            {"Battery", "batteryType", Kind::Name, "battery type",
             split("pda ups primary mouse keyboard keyboard_mouse camera gaminginput bluetooth "
                   "tablet"),
             "UnknownBattery"},
            {"Battery", "currentLevel", Kind::Int, {}, {}, {}},
            {"Battery", "lastFullLevel", Kind::Int, {}, {}, {}},
            {"Battery", "capacity", Kind::Int, {}, {}, {}},
            {"Battery", "isRechargeable", Kind::Boolean, {}, {}, {}},
            {"Battery", "isPowerSupply", Kind::Boolean, {}, {}, {}},
            {"Battery", "chargeState", Kind::Name, "charge state",
             split("noCharge charging discharging fullyCharged"), "NoCharge"},
            {"Battery", "timeToEmpty", Kind::LongLong, {}, {}, {}},
            {"Battery", "timeToFull", Kind::LongLong, {}, {}, {}},
            {"Battery", "technology", Kind::Technology, {}, {}, {}},
            {"Battery", "energy", Kind::Double, {}, {}, {}},
            {"Battery", "energyFull", Kind::Double, {}, {}, {}},
            {"Battery", "energyFullDesign", Kind::Double, {}, {}, {}},
            {"Battery", "energyRate", Kind::Double, {}, {}, {}},
            {"Battery", "voltage", Kind::Double, {}, {}, {}},
            {"Battery", "temperature", Kind::Double, {}, {}, {}},
            {"Battery", "remainingTime", Kind::LongLong, {}, {}, {}},

            {"Block", "major", Kind::Int, {}, {}, {}},
            {"Block", "minor", Kind::Int, {}, {}, {}},

            {"StorageDrive", "bus", Kind::Name, "bus",
             split("ide usb ieee1394 scsi sata platform"), "Platform"},
            {"StorageDrive", "driveType", Kind::Name, "drive type",
             split("disk cdrom floppy tape compact_flash memory_stick smart_media sd_mmc"),
             "HardDisk"},
            {"StorageDrive", "isRemovable", Kind::Boolean, {}, {}, {}},
            {"StorageDrive", "isHotpluggable", Kind::Boolean, {}, {}, {}},
            {"StorageDrive", "size", Kind::ULongLong, {}, {}, {}},
            {"StorageDrive", "timeDetected", Kind::DateTime, {}, {}, {}},
            {"StorageDrive", "timeMediaDetected", Kind::DateTime, {}, {}, {}},

            {"OpticalDrive", "supportedMedia", Kind::SimplifiedNameList, "medium",
             split("cdr cdrw dvd dvdr dvdrw dvdram dvdplusr dvdplusrw dvdplusrdl dvdplusrwdl bd "
                   "bdr bdre hddvd hddvdr hddvdrw"),
             {}},
            {"OpticalDrive", "readSpeed", Kind::Int, {}, {}, {}},
            {"OpticalDrive", "writeSpeed", Kind::Int, {}, {}, {}},
            {"OpticalDrive", "writeSpeeds", Kind::IntList, {}, {}, {}},

            {"StorageVolume", "isIgnored", Kind::Boolean, {}, {}, {}},
            {"StorageVolume", "usage", Kind::Name, "usage",
             split("filesystem partitiontable raid unused encrypted other"), "Other"},
            {"StorageVolume", "size", Kind::ULongLong, {}, {}, {}},

            {"OpticalDisc", "availableContent", Kind::NameList, "content",
             split("audio data vcd svcd videodvd"), {}},
            {"OpticalDisc", "discType", Kind::Name, "disc type",
             split("cd_rom cd_r cd_rw dvd_rom dvd_ram dvd_r dvd_rw dvd_plus_r dvd_plus_rw "
                   "dvd_plus_r_dl dvd_plus_rw_dl bd_rom bd_r bd_re hddvd_rom hddvd_r hddvd_rw"),
             "UnknownDiscType"},
            {"OpticalDisc", "isAppendable", Kind::Boolean, {}, {}, {}},
            {"OpticalDisc", "isBlank", Kind::Boolean, {}, {}, {}},
            {"OpticalDisc", "isRewritable", Kind::Boolean, {}, {}, {}},
            {"OpticalDisc", "capacity", Kind::ULongLong, {}, {}, {}},

            {"StorageAccess", "isMounted", Kind::Boolean, {}, {}, {}},
            {"StorageAccess", "isIgnored", Kind::Boolean, {}, {}, {}},
            {"StorageAccess", "isEncrypted", Kind::Boolean, {}, {}, {}},

            {"Processor", "number", Kind::Int, {}, {}, {}},
            {"Processor", "maxSpeed", Kind::Int, {}, {}, {}},
            {"Processor", "canChangeFrequency", Kind::Boolean, {}, {}, {}},
            {"Processor", "instructionSets", Kind::NameList, "instruction set",
             split("mmx sse sse2 sse3 sse4 3dnow altivec"), {}},

            {"Camera", "gphotoSupport", Kind::Boolean, {}, {}, {}},

            {"NetworkShare", "type", Kind::Name, "share type", split("nfs cifs smb3"),
             "Unknown"},
    };
    // The list is a function-local static: it is built once even when threads race for the first
    // call, and the reference stays valid until static objects are destroyed at exit.
    return rules;
}

} // namespace MachineRules
