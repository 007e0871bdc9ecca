// SPDX-License-Identifier: MIT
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
    // Simplifying folds white space but keeps a blank after a comma, which spoils that name.
    return readNameList<Drive::MediumTypes>(Key::SupportedMedia, Simplify);
}

int FakeCdrom::readSpeed() const
{
    return readInt(Key::ReadSpeed);
}

int FakeCdrom::writeSpeed() const
{
    return readInt(Key::WriteSpeed);
}

QList<int> FakeCdrom::writeSpeeds() const
{
    // One entry per item, also for an empty value: a drive without speeds lists a single 0.
    QList<int> result;
    const QStringList speeds = readList(Key::WriteSpeeds, Simplify);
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
