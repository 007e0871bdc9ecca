#include "fakecdrom.h"

namespace Corvane {
namespace Backends {
namespace Fake {

using Drive = Corvane::OpticalDrive;

FakeCdrom::FakeCdrom(FakeDevice *device)
    : FakeStorage(device)
{
}

FakeCdrom::~FakeCdrom() = default;

Drive::MediumTypes FakeCdrom::supportedMedia() const
{
    static const Name<Drive::MediumType> media[] = {
        {"cdr", Drive::Cdr},
        {"cdrw", Drive::Cdrw},
        {"dvd", Drive::Dvd},
        {"dvdr", Drive::Dvdr},
        {"dvdrw", Drive::Dvdrw},
        {"dvdram", Drive::Dvdram},
        {"dvdplusr", Drive::Dvdplusr},
        {"dvdplusrw", Drive::Dvdplusrw},
        {"dvdplusrdl", Drive::Dvdplusdl},
        {"dvdplusrwdl", Drive::Dvdplusdlrw},
        {"bd", Drive::Bd},
        {"bdr", Drive::Bdr},
        {"bdre", Drive::Bdre},
        {"hddvd", Drive::HdDvd},
        {"hddvdr", Drive::HdDvdr},
        {"hddvdrw", Drive::HdDvdrw},
    };
    // Simplifying folds white space but keeps a blank after a comma, which spoils that name.
    Drive::MediumTypes result;
    const QStringList names = readList(QStringLiteral("supportedMedia"), Simplify);
    for (const QString &name : names)
        result |= lookupName(name, media, Drive::UnknownMediumType);
    return result;
}

int FakeCdrom::readSpeed() const
{
    return readInt(QStringLiteral("readSpeed"));
}

int FakeCdrom::writeSpeed() const
{
    return readInt(QStringLiteral("writeSpeed"));
}

QList<int> FakeCdrom::writeSpeeds() const
{
    // One entry per item, also for an empty value: a drive without speeds lists a single 0.
    QList<int> result;
    const QStringList speeds = readList(QStringLiteral("writeSpeeds"), Simplify);
    for (const QString &speed : speeds)
        result.append(speed.toInt());
    return result;
}

bool FakeCdrom::eject()
{
    return false;
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
