#include "fakeopticaldisc.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Disc = Corvane::OpticalDisc;

FakeOpticalDisc::FakeOpticalDisc(FakeDevice *device)
    : FakeVolume(device)
{
}

FakeOpticalDisc::~FakeOpticalDisc() = default;

Disc::ContentTypes FakeOpticalDisc::availableContent() const
{
    // No text stands for VideoBluRay.
    static const Name<Disc::ContentType> contents[] = {
        {"audio", Disc::Audio},
        {"data", Disc::Data},
        {"vcd", Disc::VideoCd},
        {"svcd", Disc::SuperVideoCd},
        {"videodvd", Disc::VideoDvd},
    };
    // Split as stored: white space around a comma or at either end stays part of the item.
    Disc::ContentTypes result;
    const QStringList names = readList(QStringLiteral("availableContent"), KeepBlanks);
    for (const QString &name : names)
        result |= lookupName(name, contents, Disc::NoContent);
    return result;
}

Disc::DiscType FakeOpticalDisc::discType() const
{
    static const Name<Disc::DiscType> types[] = {
        {"cd_rom", Disc::CdRom},
        {"cd_r", Disc::CdRecordable},
        {"cd_rw", Disc::CdRewritable},
        {"dvd_rom", Disc::DvdRom},
        {"dvd_ram", Disc::DvdRam},
        {"dvd_r", Disc::DvdRecordable},
        {"dvd_rw", Disc::DvdRewritable},
        {"dvd_plus_r", Disc::DvdPlusRecordable},
        {"dvd_plus_rw", Disc::DvdPlusRewritable},
        {"dvd_plus_r_dl", Disc::DvdPlusRecordableDuallayer},
        {"dvd_plus_rw_dl", Disc::DvdPlusRewritableDuallayer},
        {"bd_rom", Disc::BluRayRom},
        {"bd_r", Disc::BluRayRecordable},
        {"bd_re", Disc::BluRayRewritable},
        {"hddvd_rom", Disc::HdDvdRom},
        {"hddvd_r", Disc::HdDvdRecordable},
        {"hddvd_rw", Disc::HdDvdRewritable},
    };
    return readName(QStringLiteral("discType"), types, Disc::UnknownDiscType);
}

bool FakeOpticalDisc::isAppendable() const
{
    return readBool(QStringLiteral("isAppendable"));
}

bool FakeOpticalDisc::isBlank() const
{
    return readBool(QStringLiteral("isBlank"));
}

bool FakeOpticalDisc::isRewritable() const
{
    return readBool(QStringLiteral("isRewritable"));
}

qulonglong FakeOpticalDisc::capacity() const
{
    return readULongLong(QStringLiteral("capacity"));
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
