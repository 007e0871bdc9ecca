// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_NOTIFICATIONLISTENER_H
#define CORVANE_HW_NOTIFICATIONLISTENER_H

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariant>

#include <Corvane/DeviceInterface>

class EventPrinter;

// Hands every notification the library emits to the printer, as it arrives: hotplug from
// DeviceNotifier and the signals of each device's facades. A device that is plugged again gets
// new facades, which are connected when the notifier announces it.
class NotificationListener : public QObject
{
    Q_OBJECT
public:
    explicit NotificationListener(EventPrinter &printer, QObject *parent = nullptr);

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
    void onSetupRequested(const QString &udi);
    void onTeardownRequested(const QString &udi);
    void onEjectRequested(const QString &udi);
    void onSetupDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);
    void onTeardownDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);
    void onEjectDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);
    void onEjectPressed(const QString &udi);
    void onSafelyRemoveRequested(const QString &udi);
    void onSafelyRemoveDone(Corvane::ErrorType error, const QVariant &errorData,
                            const QString &udi);
    void onFacadeDestroyed(QObject *facade);

private:
    bool listen(QObject *facade, const QString &udi, const char *signal, const char *slot);
    void listenToOutcomes(const QString &udi);
    QString udiOfSender() const;
    QString enumKey(const char *enumName, int value) const;
    void requested(const char *event, const QString &udi);
    void done(const char *event, Corvane::ErrorType error, const QVariant &errorData,
              const QString &udi);

    EventPrinter &m_printer;
    QHash<QObject *, QString> m_facadeUdis;
    QSet<QObject *> m_hooked;
};

#endif
