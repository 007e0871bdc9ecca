// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEKEYS_H
#define CORVANE_BACKENDS_FAKE_FAKEKEYS_H

#include <corvane/deviceinterface.h>

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Corvane {
namespace Backends {
namespace Fake {

// Every key a fake device or one of its interfaces reads, one row each in keyRules().
enum class Key {
    Name,
    Vendor,
    Parent,
    Interfaces,
    Description,
    Icon,

    BatteryPresent,
    BatteryType,
    CurrentLevel,
    LastFullLevel,
    BatteryCapacity,
    Rechargeable,
    PowerSupply,
    ChargeState,
    TimeToEmpty,
    TimeToFull,
    Technology,
    Energy,
    EnergyFull,
    EnergyFullDesign,
    EnergyRate,
    Voltage,
    Temperature,
    BatterySerial,
    RemainingTime,

    Major,
    Minor,
    BlockDevice,

    Bus,
    DriveType,
    Removable,
    Hotpluggable,
    DriveSize,
    DriveOwnSize,
    TimeDetected,
    TimeMediaDetected,
    CanPowerOff,

    SupportedMedia,
    ReadSpeed,
    WriteSpeed,
    WriteSpeeds,

    VolumeIgnored,
    Usage,
    FsType,
    Label,
    Uuid,
    VolumeSize,
    EncryptedContainer,

    AvailableContent,
    DiscType,
    Appendable,
    Blank,
    Rewritable,
    DiscCapacity,

    Mounted,
    MountPoint,
    AccessIgnored,
    AccessOwnIgnored,
    Encrypted,

    ProcessorNumber,
    MaxSpeed,
    CanChangeFrequency,
    InstructionSets,

    AccessMethod,
    GphotoSupport,
    CameraProtocols,
    CameraDrivers,

    PlayerProtocols,
    PlayerDrivers,

    ShareType,
    ShareUrl,
};

// How the fake backend converts the text stored under a key.
enum class KeyKind {
    Text,
    TextList,           // comma list, blanks folded, empty items kept; or a list of items
    Boolean,            // QVariant's rule: only empty text, "0" and "false" are false
    Int,                // decimal, 32 bits; other text reads as 0
    LongLong,           // decimal, 64 bits; other text reads as 0
    ULongLong,          // decimal, unsigned 64 bits; other text reads as 0
    Double,             // C locale; other text reads as 0
    DateTime,           // ISO 8601; other text reads as no date
    Name,               // one text of a name table, exactly; other text reads as the fallback
    NameList,           // comma list of table texts, split as written
    SimplifiedNameList, // the same after the blanks are simplified
    IntList,            // comma list of decimal integers, simplified first
    Technology,         // an integer that is one of the Battery::Technology values
    InterfaceList,      // comma list of interface type names, simplified first
};

// One text of a name table and the enumeration value it stands for.
struct KeyName
{
    const char *text;
    int value;
};

// The texts a key accepts. Any other text reads as fallback, which is named fallbackName in
// the facade's enumeration (lists ignore other items and have no fallback name).
struct NameTable
{
    const char *what; // "bus", "drive type": for messages
    const KeyName *names;
    int count;
    int fallback;
    const char *fallbackName;

    const KeyName *begin() const { return names; }
    const KeyName *end() const { return names + count; }
    // The value of text, or fallback.
    int lookup(const QString &text) const;
    QStringList texts() const;
};

struct KeyRule
{
    Key id;
    // The interface that reads the key; Unknown for the keys of the device itself.
    Corvane::DeviceInterface::Type type;
    const char *key;
    KeyKind kind;
    // The facade property that shows the value (null for the device's own keys).
    const char *property;
    const NameTable *names;
};

// Every key in the order of Key.
const QList<KeyRule> &keyRules();
const KeyRule &keyRule(Key key);
// The key's text, shared by every read.
const QString &keyText(Key key);

// The lowest and highest value of Battery::Technology.
int lowestTechnology();
int highestTechnology();

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
