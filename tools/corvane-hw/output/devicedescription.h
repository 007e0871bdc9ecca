// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_DEVICEDESCRIPTION_H
#define CORVANE_HW_DEVICEDESCRIPTION_H

#include <Corvane/Device>

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMetaProperty>
#include <QtCore/QStringList>

// How the tool reads and prints a device. Facades are read only through their meta-objects,
// so every facade the library offers is shown with all its properties, whatever its class.
class DeviceDescription
{
public:
    struct Property
    {
        QString name;
        QString text;
        QJsonValue json;
    };

    // The UDI prefix of the fake machine. UDIs may be typed without it ("acpi_BAT0").
    static QString fakeRoot();
    // The UDI prefix of this computer's devices, as the platform's backend gives them; empty
    // when the library has no backend for this platform.
    static QString platformRoot();
    // The UDI prefix that arguments may leave out and that listings drop: the fake machine's
    // root by default, this computer's when the tool shows it.
    static QString udiRoot();
    static void setUdiRoot(const QString &root);
    static QString resolveUdi(const QString &argument);
    static QString shortUdi(const QString &udi);

    // The interface types the device offers, in type order, GenericInterface included.
    static QList<Corvane::DeviceInterface::Type> interfaceTypes(const Corvane::Device &device);
    static QStringList interfaceNames(const Corvane::Device &device);
    // Every interface type that has a facade, in type order (no Unknown, no Last).
    static QList<Corvane::DeviceInterface::Type> allTypes();

    // Every Qt property of a facade, enumerations and flags by key name.
    static QList<Property> facadeProperties(const QObject *facade);
    static QVariant facadeProperty(Corvane::Device &device, Corvane::DeviceInterface::Type type,
                                   const char *name);
    static QString enumKey(Corvane::Device &device, Corvane::DeviceInterface::Type type,
                           const char *name);

    // A raw property value as text (QVariant's own conversion) and as JSON.
    static QString rawText(const QVariant &value);
    static QJsonValue rawJson(const QVariant &value);

    // "mounted at /home", "not mounted", "charge 75% discharging": what changes most often.
    static QString shortState(Corvane::Device &device);
    static QJsonObject stateJson(Corvane::Device &device);

    // The line of a device list: UDI, product, interface types.
    static QString listLine(const Corvane::Device &device);
    static QJsonObject listJson(const Corvane::Device &device);
};

#endif
