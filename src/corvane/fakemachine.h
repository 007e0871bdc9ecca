// SPDX-License-Identifier: MIT
#ifndef CORVANE_FAKEMACHINE_H
#define CORVANE_FAKEMACHINE_H

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <Corvane/corvane_export.h>
#include <Corvane/DeviceInterface>

namespace Corvane {

/*!
    \class Corvane::FakeMachine
    Drives the calling thread's fake machine, the one read from the file named by
    \c CORVANE_FAKEHW, as hardware events would: plugging and unplugging devices, changing
    their properties, mounting state, locks, conditions and battery charge.

    Every operation has exactly the effect and the notifications of the fake backend's own
    controls, delivered synchronously before it returns, and reaches the devices and facades
    the application already holds: DeviceNotifier announces plugged and unplugged devices,
    GenericInterface facades report property changes and conditions, StorageAccess facades
    follow "isMounted", and Battery facades relay the charge signals.

    Each operation takes a UDI and returns false when no fake machine is active in the calling
    thread or when the machine has no plugged device with that UDI (an unplugged device can only
    be plugged). Like every device operation, the first call creates the thread's device manager.

    Everything beyond the machine file's behaviour is opt-in: storage accesses and optical
    drives answer synchronously until setOperationResult() (or the device's "setupResult",
    "teardownResult" or "ejectResult" key) makes them answer as a real backend does (a storage
    drive's safelyRemove() always answers later, with NoError unless the device's
    "safelyRemoveResult" key or setOperationResult() say otherwise); unplug()
    takes one device unless asked for its children; devices added at run time are announced
    like plugged ones.

    When the environment variable \c CORVANE_FAKEHW_CONTROL names a socket path, the main
    thread's fake machine also serves these operations on a local socket there, for
    \c{corvane-hw attach PATH} and \c{corvane-hw monitor --attach PATH}. The socket is made
    only in a directory that belongs to the user and that no one else may write to, with
    permissions for the user alone; anything else is refused with a warning, and the
    application runs on without the socket.
*/
class CORVANE_EXPORT FakeMachine
{
    Q_GADGET
public:
    /*! True when the calling thread's devices come from a fake machine. */
    static bool isActive();
    /*! The path of the calling thread's machine file; empty when no fake machine is active. */
    static QString machineFile();

    /*! Puts the unplugged device \a udi back with the properties it had when it was unplugged,
        unlocked and not broken; a device that the machine file marks \c plugged="false" comes
        in with the properties of the file. False when \a udi is not an unplugged device. */
    static bool plug(const QString &udi);
    /*! Takes the device \a udi out of the machine; its handles become invalid and its facades
        are destroyed. False when \a udi is not plugged. */
    static bool unplug(const QString &udi);

    /*! How much of the device tree unplug() takes. */
    enum UnplugScope {
        DeviceOnly, //!< the device alone; its children stay
        WithChildren //!< the device and its descendants, deepest first, as hardware goes
    };
    Q_ENUM(UnplugScope)
    /*! Takes the device \a udi out of the machine; with WithChildren its plugged descendants go
        first, deepest first, each with one DeviceNotifier::deviceRemoved. plug() of \a udi then
        brings them back after it, each after its parent. False when \a udi is not plugged. */
    static bool unplug(const QString &udi, UnplugScope scope);

    /*! Adds a device that the machine does not know (neither plugged nor unplugged) with
        \a properties, the keys and values of a machine file's device, and announces it. False
        with the reason in \a errorMessage when \a udi is empty or known, or \a properties is
        empty. */
    static bool addDevice(const QString &udi, const QVariantMap &properties,
                          QString *errorMessage = nullptr);
    /*! Adds the devices of \a fragment, one or more \c{<device>} elements of a machine file,
        read with the file's rules, in their order. Nothing is added when the fragment is not
        well-formed, holds no device, or names a udi that is empty or known; the reason is then
        in \a errorMessage. Returns the udis added. */
    static QStringList addDevices(const QString &fragment, QString *errorMessage = nullptr);
    /*! Takes the device \a udi out of the machine for good: plugged, it is announced as
        removed; unplugged, it can no longer be plugged. False when the machine does not know
        \a udi. */
    static bool removeDevice(const QString &udi);

    /*! Stores \a value under \a key; false when the device is broken. */
    static bool setProperty(const QString &udi, const QString &key, const QVariant &value);
    /*! Removes \a key; false when the device is broken or has no such key. */
    static bool removeProperty(const QString &udi, const QString &key);
    /*! Locks the device with \a reason; false when it is broken or already locked. */
    static bool lock(const QString &udi, const QString &reason);
    /*! Unlocks the device; false when it is broken or not locked. */
    static bool unlock(const QString &udi);
    /*! Makes the device refuse (\a broken true) or accept changes again. */
    static bool setBroken(const QString &udi, bool broken);
    /*! Makes the device raise \a condition with \a reason. */
    static bool raiseCondition(const QString &udi, const QString &condition,
                               const QString &reason);

    /*! Sets the charge state of the battery \a udi to \a state (a Battery::ChargeState value)
        and announces it. False when the device has no battery. */
    static bool setChargeState(const QString &udi, int state);
    /*! Sets the current charge level of the battery \a udi to \a level, in the units of its
        "lastFullLevel", and announces the new percentage. False when the device has no
        battery. */
    static bool setChargeLevel(const QString &udi, int level);

    /*! Sets the battery's value and announces it with the typed signal of the Battery facade,
        after the stored value has changed (so a getter called from the signal already answers
        it). setBatteryRechargeable() has no typed signal; like every other one it is also
        announced as a property change. False when the device has no battery. */
    static bool setBatteryPresent(const QString &udi, bool present);
    static bool setBatteryCapacity(const QString &udi, int capacity);
    static bool setBatteryPowerSupply(const QString &udi, bool powerSupply);
    static bool setBatteryTimeToEmpty(const QString &udi, qlonglong seconds);
    static bool setBatteryTimeToFull(const QString &udi, qlonglong seconds);
    static bool setBatteryEnergy(const QString &udi, double energy);
    static bool setBatteryEnergyFull(const QString &udi, double energy);
    static bool setBatteryEnergyFullDesign(const QString &udi, double energy);
    static bool setBatteryEnergyRate(const QString &udi, double rate);
    static bool setBatteryVoltage(const QString &udi, double voltage);
    static bool setBatteryTemperature(const QString &udi, double temperature);
    static bool setBatteryRemainingTime(const QString &udi, qlonglong seconds);
    static bool setBatteryRechargeable(const QString &udi, bool rechargeable);

    /*! The operations that can answer asynchronously. */
    enum Operation {
        Setup, //!< StorageAccess::setup()
        Teardown, //!< StorageAccess::teardown()
        Eject, //!< OpticalDrive::eject()
        SafelyRemove //!< StorageDrive::safelyRemove(), which always answers later
    };
    Q_ENUM(Operation)
    /*! Makes \a operation of the device \a udi answer as a real backend does: the call emits the
        request signal (setupRequested, teardownRequested, ejectRequested,
        safelyRemoveRequested) and returns true; after \a delayMs milliseconds (0 allowed),
        from the event loop, a success stores the new state with its usual signals
        (accessibilityChanged; for an eject, the drive's discs are taken out; for a safe
        removal, the drive's volumes are unmounted and the drive or its medium leaves the
        machine), and then the Done signal carries \a error and \a errorData (a removal that
        powers the drive off reports before the drive leaves). An error changes nothing. One
        request at a time: a second call while one is pending returns false. The setting stays
        while the device is plugged and wins over the device's keys. False when \a udi is not
        plugged. */
    static bool setOperationResult(const QString &udi, Operation operation, ErrorType error,
                                   const QVariant &errorData = QVariant(), int delayMs = 0);
    /*! Forgets the setting of setOperationResult(): the operation answers as the device's keys
        say again. False when \a udi is not plugged. */
    static bool clearOperationResult(const QString &udi, Operation operation);
    /*! Makes the optical drive \a udi emit ejectPressed, as its button would. False when the
        device is not an optical drive. */
    static bool pressEjectButton(const QString &udi);

private:
    FakeMachine() = delete;
};

} // namespace Corvane

#endif
