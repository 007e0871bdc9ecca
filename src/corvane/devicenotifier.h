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
*/
class CORVANE_EXPORT DeviceNotifier : public QObject
{
    Q_OBJECT
public:
    /*! The calling thread's notifier, created on first use. Each thread has its own. */
    static DeviceNotifier *instance();

Q_SIGNALS:
    /*! A device with \a udi appeared. */
    void deviceAdded(const QString &udi);
    /*! The device with \a udi disappeared. */
    void deviceRemoved(const QString &udi);

protected:
    DeviceNotifier();
    ~DeviceNotifier() override;

private:
    Q_DISABLE_COPY_MOVE(DeviceNotifier)
};

} // namespace Corvane

#endif
