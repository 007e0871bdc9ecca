// SPDX-License-Identifier: MIT
#ifndef CORVANE_DEVICENOTIFIER_H
#define CORVANE_DEVICENOTIFIER_H

#include <QtCore/QObject>

#include <Corvane/corvane_export.h>

namespace Corvane {

/*!
    \class Corvane::DeviceNotifier
    Announces devices that appear and disappear in the calling thread.

    By the time a receiver hears of a change, Device handles already reflect it: after
    deviceAdded() Device(udi) is valid, after deviceRemoved() it is invalid and its facades are
    gone.

    Some devices are known only once a system service has answered (on Linux, the batteries
    of wireless peripherals that the power service reports). isReady() tells whether that first
    picture of the machine is complete: every backend has read what it reads at start and
    every service it asked has answered, was found absent, or did not answer within its
    time-out. Until then a listing may lack devices, which are announced by deviceAdded() as
    they come in. ready() follows once, from the thread's event loop.
*/
class CORVANE_EXPORT DeviceNotifier : public QObject
{
    Q_OBJECT
public:
    /*! The calling thread's notifier, created on first use. Each thread has its own. */
    static DeviceNotifier *instance();

    /*! Whether the first picture of the machine is complete in this thread. It stays true. */
    bool isReady() const;

Q_SIGNALS:
    /*! A device with \a udi appeared. */
    void deviceAdded(const QString &udi);
    /*! The device with \a udi disappeared. */
    void deviceRemoved(const QString &udi);
    /*! The first picture is complete: isReady() is true and the devices that the system
        services reported have been announced. Emitted once per thread, from its event loop,
        also when the machine was complete at once (as a fake machine is). A receiver that may
        connect after the thread's event loop has run checks isReady() first. */
    void ready();

protected:
    DeviceNotifier();
    ~DeviceNotifier() override;

private:
    Q_DISABLE_COPY_MOVE(DeviceNotifier)
};

} // namespace Corvane

#endif
