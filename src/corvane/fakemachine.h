// SPDX-License-Identifier: MIT
#ifndef CORVANE_FAKEMACHINE_H
#define CORVANE_FAKEMACHINE_H

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <Corvane/corvane_export.h>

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
*/
class CORVANE_EXPORT FakeMachine
{
public:
    /*! True when the calling thread's devices come from a fake machine. */
    static bool isActive();
    /*! The path of the calling thread's machine file; empty when no fake machine is active. */
    static QString machineFile();

    /*! Puts the unplugged device \a udi back with the properties it had when it was unplugged,
        unlocked and not broken. False when \a udi is not an unplugged device. */
    static bool plug(const QString &udi);
    /*! Takes the device \a udi out of the machine; its handles become invalid and its facades
        are destroyed. False when \a udi is not plugged. */
    static bool unplug(const QString &udi);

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

private:
    FakeMachine() = delete;
};

} // namespace Corvane

#endif
