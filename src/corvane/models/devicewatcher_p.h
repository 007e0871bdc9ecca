// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICEWATCHER_P_H
#define CORVANE_MODELS_DEVICEWATCHER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/device.h>

#include <QtCore/QHash>
#include <QtCore/QObject>

namespace Corvane {

class DeviceRelay;

// Hears every device of the calling thread: those that appear and disappear (from the
// notifier), and any signal of any facade of each device, which is how backends announce that
// a value may have changed. The models compare snapshots to learn what did.
class DeviceWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DeviceWatcher(QObject *parent = nullptr);
    ~DeviceWatcher() override;

    // Whether the thread's first picture of the machine is complete (DeviceNotifier::isReady()).
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    // isReady() turned true; not emitted by a watcher made once the picture was complete.
    void readyChanged();
    void deviceAdded(const QString &udi);
    void deviceRemoved(const QString &udi);
    void deviceChanged(const QString &udi);

private:
    void watch(const Device &device);
    void forget(const QString &udi);

    QHash<QString, DeviceRelay *> m_relays;
    bool m_ready = false;
};

} // namespace Corvane

#endif
