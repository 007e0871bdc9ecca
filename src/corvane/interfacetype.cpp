// SPDX-License-Identifier: MIT
#include "interfacetype_p.h"

#include "device_p.h"
#include "genericinterface.h"

#include <corvane/contracts/battery.h>
#include <corvane/contracts/block.h>
#include <corvane/contracts/camera.h>
#include <corvane/contracts/genericinterface.h>
#include <corvane/contracts/networkshare.h>
#include <corvane/contracts/opticaldisc.h>
#include <corvane/contracts/opticaldrive.h>
#include <corvane/contracts/portablemediaplayer.h>
#include <corvane/contracts/processor.h>
#include <corvane/contracts/storageaccess.h>
#include <corvane/contracts/storagedrive.h>
#include <corvane/contracts/storagevolume.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/block.h>
#include <corvane/interfaces/camera.h>
#include <corvane/interfaces/networkshare.h>
#include <corvane/interfaces/opticaldisc.h>
#include <corvane/interfaces/opticaldrive.h>
#include <corvane/interfaces/portablemediaplayer.h>
#include <corvane/interfaces/processor.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagedrive.h>
#include <corvane/interfaces/storagevolume.h>

#include <QtCore/QMetaMethod>

namespace Corvane {

namespace {

// The row of the facade class Facade, whose backend objects implement Contract, with the
// facade's signals that a backend may leave out.
template<class Facade, class Contract, typename... Signals>
InterfaceType row(InterfaceType::Description description, Signals... optionalSignals)
{
    // The values must follow the member order of InterfaceType, since this is aggregate
    // initialization. makeFacade is a member of DevicePrivate because facades such as StorageDrive
    // have private constructors and name DevicePrivate as a friend. The signatures are in Qt's
    // normalized form, so repairRequested is stored as "repairRequested(QString)"; a row without
    // optional signals gets an empty list.
    return {Facade::deviceInterfaceType(), qobject_interface_iid<Contract *>(), description,
            &DevicePrivate::makeFacade<Facade>, &Facade::staticMetaObject,
            {QMetaMethod::fromSignal(optionalSignals).methodSignature()...}};
}

} // namespace

// The one place where an interface type is registered: find(), ofInterfaceId(), types() and
// optionalSignalsOf() all search this table, so a new type needs a row here, at its place in the
// Type enumeration. The list is const and lives until the program's static objects are destroyed,
// which keeps pointers to its rows valid after the call.
const QList<InterfaceType> &InterfaceType::all()
{
    // Being local to the function, the table is built on the first call, once even with several
    // threads, and does not depend on the order in which other static objects start.
    // QT_TRANSLATE_NOOP3 only marks the texts for translation and expands to a braced text and
    // comment pair, which fills a Description.
    static const QList<InterfaceType> table = {
        row<GenericInterface, Ifaces::GenericInterface>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Generic Interface",
                                   "Generic Interface device type")),
        row<Processor, Ifaces::Processor>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Processor",
                                   "Processor device type")),
        row<Block, Ifaces::Block>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Block", "Block device type")),
        // Repairing is optional in the contract, and its signals with it.
        row<StorageAccess, Ifaces::StorageAccess>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Storage Access",
                                   "Storage Access device type"),
                &StorageAccess::repairRequested, &StorageAccess::repairDone),
        // Safely removing is optional in the contract, and its signals with it.
        row<StorageDrive, Ifaces::StorageDrive>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Storage Drive",
                                   "Storage Drive device type"),
                &StorageDrive::safelyRemoveRequested, &StorageDrive::safelyRemoveDone),
        row<OpticalDrive, Ifaces::OpticalDrive>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Optical Drive",
                                   "Optical Drive device type")),
        row<StorageVolume, Ifaces::StorageVolume>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Storage Volume",
                                   "Storage Volume device type")),
        row<OpticalDisc, Ifaces::OpticalDisc>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Optical Disc",
                                   "Optical Disc device type")),
        row<Camera, Ifaces::Camera>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Camera", "Camera device type")),
        row<PortableMediaPlayer, Ifaces::PortableMediaPlayer>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Portable Media Player",
                                   "Portable Media Player device type")),
        row<Battery, Ifaces::Battery>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Battery", "Battery device type")),
        row<NetworkShare, Ifaces::NetworkShare>(
                QT_TRANSLATE_NOOP3("Corvane::DeviceInterface", "Network Share",
                                   "Network Share device type")),
    };
    return table;
}

// Searches the rows in order: StorageDrive is found at the fifth. The pointer leads into the
// static table, so the caller must not delete it, and must check it for null.
const InterfaceType *InterfaceType::find(DeviceInterface::Type type)
{
    const QList<InterfaceType> &table = all();
    // entry has to be a reference; with a copy, the address returned below would dangle after the
    // loop.
    for (const InterfaceType &entry : table) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// The reverse of a row's interfaceId: maps a contract's id back to its type, also for
// ofContract().
DeviceInterface::Type InterfaceType::ofInterfaceId(const char *interfaceId)
{
    const QList<InterfaceType> &table = all();
    for (const InterfaceType &entry : table) {
        // Compares the text and not the pointers, as equal ids may lie at different addresses in
        // different libraries. qstrcmp() accepts null, so a null id differs from every row's
        // declared id and ends as Unknown.
        if (qstrcmp(entry.interfaceId, interfaceId) == 0)
            return entry.type;
    }
    return DeviceInterface::Unknown;
}

// A set has no order; code that needs the order of the enumeration must go through all().
QSet<DeviceInterface::Type> InterfaceType::types()
{
    QSet<DeviceInterface::Type> result;
    const QList<InterfaceType> &table = all();
    for (const InterfaceType &entry : table)
        result.insert(entry.type);
    return result;
}

// Climbs from facadeClass through its base classes and collects from each class that has a row, so
// a derived facade also gets the optional signals of its base, after its own. For StorageDrive the
// result is its two safelyRemove signals, as the base classes above it have no row. A null
// facadeClass gives an empty list.
QList<QByteArray> InterfaceType::optionalSignalsOf(const QMetaObject *facadeClass)
{
    QList<QByteArray> result;
    const QList<InterfaceType> &table = all();
    for (const QMetaObject *facade = facadeClass; facade; facade = facade->superClass()) {
        for (const InterfaceType &entry : table) {
            // A class has a single static meta-object, so comparing addresses is enough.
            if (entry.facadeClass == facade)
                result.append(entry.optionalSignals);
        }
    }
    return result;
}

} // namespace Corvane
