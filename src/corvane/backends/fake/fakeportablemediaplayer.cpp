// SPDX-License-Identifier: MIT
#include "fakeportablemediaplayer.h"

namespace Corvane {
namespace Backends {
namespace Fake {

FakePortableMediaPlayer::FakePortableMediaPlayer(FakeDevice *device)
    : FakeDeviceInterface(device)
{ }

// Both lists keep their empty items, and only the ends are trimmed: a blank after a comma
// stays at the start of the next item.
QStringList FakePortableMediaPlayer::supportedProtocols() const
{
    return readList(Key::PlayerProtocols, Simplify);
}

QStringList FakePortableMediaPlayer::supportedDrivers(QString protocol) const
{
    Q_UNUSED(protocol);
    return readList(Key::PlayerDrivers, Simplify);
}

QVariant FakePortableMediaPlayer::driverHandle(const QString &driver) const
{
    Q_UNUSED(driver);
    return QVariant();
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
