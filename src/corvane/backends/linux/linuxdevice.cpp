// SPDX-License-Identifier: MIT
#include "linuxdevice.h"

#include "linuxbattery.h"
#include "linuxblock.h"
#include "linuxcamera.h"
#include "linuxgenericinterface.h"
#include "linuxmanager.h"
#include "linuxnetworkshare.h"
#include "linuxopticaldisc.h"
#include "linuxopticaldrive.h"
#include "linuxportablemediaplayer.h"
#include "linuxprocessor.h"
#include "linuxstorageaccess.h"
#include "linuxstoragedrive.h"
#include "linuxstoragevolume.h"
#include "linuxdiskrequests.h"

#include <corvane/interfacetype_p.h>

#include <type_traits>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

// Answers questions about one device by reading the shared state at each call, so no copy of the
// record is kept here. Interface objects come from a single table that pairs each facade type with
// a function creating its Linux class. The state decides which types this device offers, while the
// table decides which can be built at all, and makeInterface() needs both to agree.
LinuxDevice::LinuxDevice(const QSharedPointer<LinuxDeviceState> &state, LinuxManager *manager)
    : m_state(state)
    , m_manager(manager)
{
}

LinuxDevice::~LinuxDevice() = default;

LinuxDiskRequests *LinuxDevice::disks() const
{
    return m_manager ? m_manager->disks() : nullptr;
}

QString LinuxDevice::udi() const
{
    return m_state->record().udi;
}

QString LinuxDevice::parentUdi() const
{
    return m_state->record().parentUdi;
}

QString LinuxDevice::vendor() const
{
    return m_state->record().vendor;
}

QString LinuxDevice::product() const
{
    return m_state->record().product;
}

QString LinuxDevice::icon() const
{
    return m_state->record().icon;
}

QStringList LinuxDevice::emblems() const
{
    // Without StorageAccess there is no mount state to show, so the list stays empty instead of
    // claiming "unmounted".
    if (!m_state->offers(Type::StorageAccess))
        return QStringList();
    return {m_state->record().access.accessible ? QStringLiteral("emblem-mounted")
                                : QStringLiteral("emblem-unmounted")};
}

QString LinuxDevice::description() const
{
    return m_state->record().description;
}

bool LinuxDevice::hasInterface(const Type &type) const
{
    return m_state->offers(type);
}

namespace {

// The Linux class behind each facade type.
struct LinuxInterfaceClass
{
    Type type;
    QObject *(*create)(LinuxDevice *device);
};

// The row of LinuxInterface, which implements the backend contract Contract.
template<class Contract, class LinuxInterface>
LinuxInterfaceClass linuxClass()
{
    static_assert(std::is_base_of_v<Contract, LinuxInterface>,
                  "a Linux class must implement the contract of its row");
    // The type is derived from the contract, so a row cannot name one type and build a class for
    // another. The lambda captures nothing, which lets it convert to the plain function pointer in
    // create.
    return {InterfaceType::ofContract<Contract>(),
            [](LinuxDevice *device) -> QObject * { return new LinuxInterface(device); }};
}

const QList<LinuxInterfaceClass> &linuxClasses()
{
    // Built at the first call, so it does not depend on the initialization order of other statics.
    // A type without a row here cannot be created, even when a device's state offers it.
    static const QList<LinuxInterfaceClass> classes = {
        linuxClass<Ifaces::GenericInterface, LinuxGenericInterface>(),
        linuxClass<Ifaces::Processor, LinuxProcessor>(),
        linuxClass<Ifaces::Block, LinuxBlock>(),
        linuxClass<Ifaces::StorageAccess, LinuxStorageAccess>(),
        linuxClass<Ifaces::StorageDrive, LinuxStorageDrive>(),
        linuxClass<Ifaces::OpticalDrive, LinuxOpticalDrive>(),
        linuxClass<Ifaces::StorageVolume, LinuxStorageVolume>(),
        linuxClass<Ifaces::OpticalDisc, LinuxOpticalDisc>(),
        linuxClass<Ifaces::Camera, LinuxCamera>(),
        linuxClass<Ifaces::PortableMediaPlayer, LinuxPortableMediaPlayer>(),
        linuxClass<Ifaces::Battery, LinuxBattery>(),
        linuxClass<Ifaces::NetworkShare, LinuxNetworkShare>(),
    };
    return classes;
}

} // namespace

QSet<Type> LinuxDevice::servedTypes()
{
    static const QSet<Type> types = [] {
        QSet<Type> served;
        for (const LinuxInterfaceClass &entry : linuxClasses())
            served.insert(entry.type);
        return served;
    }();
    return types;
}

QObject *LinuxDevice::makeInterface(const Type &type)
{
    // The table has rows for types this device lacks, so the state must be asked first; otherwise
    // a processor could be handed a battery object.
    if (!hasInterface(type))
        return nullptr;
    for (const LinuxInterfaceClass &entry : linuxClasses()) {
        // Every call makes a new object. The interface base class passes the device to QObject as
        // parent, so the object is deleted with the device at the latest.
        if (entry.type == type)
            return entry.create(this);
    }
    return nullptr;
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
