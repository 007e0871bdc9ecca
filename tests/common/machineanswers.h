// SPDX-License-Identifier: MIT
#ifndef CORVANE_TESTS_MACHINEANSWERS_H
#define CORVANE_TESTS_MACHINEANSWERS_H

#include <corvane/device.h>
#include <corvane/genericinterface.h>
#include <corvane/interfaces/camera.h>
#include <corvane/interfaces/portablemediaplayer.h>
#include <corvane/interfaces/storageaccess.h>
#include <corvane/interfaces/storagevolume.h>

#include <QtCore/QMap>
#include <QtCore/QMetaProperty>
#include <QtCore/QVariant>

#include <functional>

// Every answer the calling thread's machine gives about its devices, by UDI: "identity.vendor",
// "identity.parentUdi", "Battery.chargePercent" (every Qt property of every facade the device
// offers), the getters that are no property ("StorageVolume.encryptedContainer",
// "StorageAccess.canCheck", "Camera.supportedDrivers(ptp)" for each protocol offered) and
// "raw.KEY" for each generic property that has a value. Only the drivers' handles, which are
// the source backend's own way to reach a device, are left out. UDIs in keys and answers pass through mapUdi, so that two machines whose UDIs differ
// by their root compare.
using DeviceAnswers = QMap<QString, QVariant>;
using MachineAnswers = QMap<QString, DeviceAnswers>;

inline MachineAnswers machineAnswers(const std::function<QString(const QString &)> &mapUdi)
{
    using Corvane::Device;
    using Corvane::DeviceInterface;
    MachineAnswers machine;
    const QList<Device> devices = Device::allDevices();
    for (Device device : devices) {
        // A device outside its backend's UDI root is listed, but no handle reaches it.
        if (!device.isValid())
            continue;
        DeviceAnswers answers;
        // Raw properties first: reading a fake device's key through a facade adds it.
        if (const auto *generic = device.as<Corvane::GenericInterface>()) {
            const QMap<QString, QVariant> all = generic->allProperties();
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                if (it.value().isValid())
                    answers.insert(QStringLiteral("raw.") + it.key(), it.value().toString());
            }
        }
        answers.insert(QStringLiteral("identity.parentUdi"),
                       device.parentUdi().isEmpty() ? QString() : mapUdi(device.parentUdi()));
        answers.insert(QStringLiteral("identity.vendor"), device.vendor());
        answers.insert(QStringLiteral("identity.product"), device.product());
        answers.insert(QStringLiteral("identity.description"), device.description());
        answers.insert(QStringLiteral("identity.displayName"), device.displayName());
        answers.insert(QStringLiteral("identity.icon"), device.icon());
        answers.insert(QStringLiteral("identity.emblems"), device.emblems());
        for (int t = DeviceInterface::Unknown + 1; t < DeviceInterface::Last; ++t) {
            const auto type = DeviceInterface::Type(t);
            if (type == DeviceInterface::GenericInterface || !device.isDeviceInterface(type))
                continue;
            const QString name = DeviceInterface::typeToString(type);
            answers.insert(QStringLiteral("identity.offers.") + name, true);
            const QObject *facade = device.asDeviceInterface(type);
            if (!facade)
                continue;
            const QMetaObject *meta = facade->metaObject();
            for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                answers.insert(name + QLatin1Char('.') + QLatin1String(property.name()),
                               property.read(facade));
            }
        }
        if (const auto *volume = device.as<Corvane::StorageVolume>()) {
            const Device container = volume->encryptedContainer();
            answers.insert(QStringLiteral("StorageVolume.encryptedContainer"),
                           container.isValid() ? mapUdi(container.udi()) : QString());
        }
        if (const auto *access = device.as<Corvane::StorageAccess>()) {
            answers.insert(QStringLiteral("StorageAccess.canCheck"), access->canCheck());
            answers.insert(QStringLiteral("StorageAccess.canRepair"), access->canRepair());
        }
        const auto driversByProtocol = [&](const QString &name, const auto *facade) {
            if (!facade)
                return;
            for (const QString &protocol : facade->supportedProtocols())
                answers.insert(QStringLiteral("%1.supportedDrivers(%2)").arg(name, protocol),
                               facade->supportedDrivers(protocol));
        };
        driversByProtocol(QStringLiteral("Camera"), device.as<Corvane::Camera>());
        driversByProtocol(QStringLiteral("PortableMediaPlayer"),
                          device.as<Corvane::PortableMediaPlayer>());
        machine.insert(mapUdi(device.udi()), answers);
    }
    return machine;
}

// An answer of one machine that another gives otherwise (or not at all).
struct AnswerDifference
{
    QString udi;
    QString answer; // empty when the whole device is missing or extra
    QString text;   // for a test's message
};

inline QList<AnswerDifference> answerDifferences(const MachineAnswers &expected,
                                                 const MachineAnswers &actual)
{
    QList<AnswerDifference> differences;
    for (auto device = expected.cbegin(); device != expected.cend(); ++device) {
        if (!actual.contains(device.key())) {
            differences.append({device.key(), QString(), device.key() + QStringLiteral(": missing")});
            continue;
        }
        const DeviceAnswers &other = actual[device.key()];
        for (auto it = device->cbegin(); it != device->cend(); ++it) {
            if (!other.contains(it.key()))
                differences.append({device.key(), it.key(),
                                    QStringLiteral("%1 %2: missing").arg(device.key(), it.key())});
            else if (other.value(it.key()) != it.value())
                differences.append({device.key(), it.key(),
                                    QStringLiteral("%1 %2: %3 became %4")
                                            .arg(device.key(), it.key(), it.value().toString(),
                                                 other.value(it.key()).toString())});
        }
    }
    for (auto device = actual.cbegin(); device != actual.cend(); ++device) {
        if (!expected.contains(device.key()))
            differences.append({device.key(), QString(),
                                device.key() + QStringLiteral(": not in the source")});
    }
    return differences;
}

#endif
