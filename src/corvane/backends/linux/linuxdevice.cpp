// SPDX-License-Identifier: MIT
#include "linuxdevice.h"

#include "linuxbattery.h"
#include "linuxblock.h"
#include "linuxcamera.h"
#include "linuxgenericinterface.h"
#include "linuxnetworkshare.h"
#include "linuxopticaldisc.h"
#include "linuxopticaldrive.h"
#include "linuxportablemediaplayer.h"
#include "linuxprocessor.h"
#include "linuxstorageaccess.h"
#include "linuxstoragedrive.h"
#include "linuxstoragevolume.h"

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

// Presents one device to the library by reading the state object that the manager keeps for its
// UDI. The shared pointer keeps that state alive even after the manager has dropped the device, so
// the getters stay usable. Plain facts are passed through, while hasInterface and makeInterface
// turn the state's type bits into interface objects that read the same state.
LinuxDevice::LinuxDevice(const QSharedPointer<LinuxDeviceState> &state)
    : m_state(state)
{
}

LinuxDevice::~LinuxDevice() = default;

QString LinuxDevice::udi() const
{
    return m_state->udi;
}

QString LinuxDevice::parentUdi() const
{
    return m_state->parentUdi;
}

QString LinuxDevice::vendor() const
{
    return m_state->vendor;
}

QString LinuxDevice::product() const
{
    return m_state->product;
}

QString LinuxDevice::icon() const
{
    return m_state->icon;
}

// Only a device that offers storage access has a mounted or unmounted emblem; the choice follows
// the state's accessible flag at the time of the call.
QStringList LinuxDevice::emblems() const
{
    if (!m_state->offers(Type::StorageAccess))
        return QStringList();
    return {m_state->accessible ? QStringLiteral("emblem-mounted")
                                : QStringLiteral("emblem-unmounted")};
}

QString LinuxDevice::description() const
{
    return m_state->description;
}

bool LinuxDevice::hasInterface(const Type &type) const
{
    return m_state->offers(type);
}

// Each call makes a new object with this device as its argument. The type bit is checked first, so
// a type the state does not offer gives null even though a class for it exists.
QObject *LinuxDevice::makeInterface(const Type &type)
{
    if (!hasInterface(type))
        return nullptr;
    switch (type) {
    case Type::GenericInterface:
        return new LinuxGenericInterface(this);
    case Type::Block:
        return new LinuxBlock(this);
    case Type::StorageDrive:
        return new LinuxStorageDrive(this);
    case Type::OpticalDrive:
        return new LinuxOpticalDrive(this);
    case Type::StorageVolume:
        return new LinuxStorageVolume(this);
    case Type::OpticalDisc:
        return new LinuxOpticalDisc(this);
    case Type::StorageAccess:
        return new LinuxStorageAccess(this);
    case Type::Battery:
        return new LinuxBattery(this);
    case Type::Processor:
        return new LinuxProcessor(this);
    case Type::Camera:
        return new LinuxCamera(this);
    case Type::PortableMediaPlayer:
        return new LinuxPortableMediaPlayer(this);
    case Type::NetworkShare:
        return new LinuxNetworkShare(this);
    default:
        break;
    }
    return nullptr;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
