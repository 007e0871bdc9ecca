#ifndef CORVANE_HW_NOTIFICATIONLISTENER_H
#define CORVANE_HW_NOTIFICATIONLISTENER_H

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QObject>

class Output;

// Prints every notification the library emits, as it arrives: hotplug from DeviceNotifier and
// the signals of each device's facades. Facades are connected by signature through their
// meta-objects, so whichever facades the library offers are heard. A device that is plugged
// again gets new facades, which are connected when the notifier announces it.
class NotificationListener : public QObject
{
    Q_OBJECT
public:
    explicit NotificationListener(Output &output, QObject *parent = nullptr);

    // Listens to the notifier and to the facades of every device present now.
    void attachAll();
    void attach(const QString &udi);

private Q_SLOTS:
    void onDeviceAdded(const QString &udi);
    void onDeviceRemoved(const QString &udi);
    void onPropertyChanged(const QMap<QString, int> &changes);
    void onConditionRaised(const QString &condition, const QString &reason);
    void onAccessibilityChanged(bool accessible, const QString &udi);
    void onChargePercentChanged(int value, const QString &udi);
    void onChargeStateChanged(int newState, const QString &udi);
    void onFacadeDestroyed(QObject *facade);

private:
    bool listen(QObject *facade, const QString &udi, const char *signal, const char *slot);
    QString udiOfSender() const;
    QString enumKey(const char *enumName, int value) const;

    Output &m_out;
    QHash<QObject *, QString> m_facadeUdis;
};

#endif
