// SPDX-License-Identifier: MIT
#include "devicedescription.h"

#include "backendregistry_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QMetaEnum>
#include <QtCore/QUrl>

using Corvane::Device;
using Corvane::DeviceInterface;

namespace {

// The keys of a flag value in declaration order. QMetaEnum::valueToKeys() may name a later
// alias of a bit ("IntelSse41" for "IntelSse4"); the first name is the one people know.
QStringList flagKeys(const QMetaEnum &enumerator, int value)
{
    QStringList keys;
    int left = value;
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        const int bits = enumerator.value(i);
        if (bits != 0 && (left & bits) == bits) {
            keys.append(QString::fromLatin1(enumerator.key(i)));
            left &= ~bits;
        }
    }
    return keys;
}

QString valueText(const QMetaProperty &property, const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(none)");
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const int number = value.toInt();
        if (enumerator.isFlag()) {
            const QStringList keys = flagKeys(enumerator, number);
            return keys.isEmpty() ? QStringLiteral("(none)") : keys.join(QLatin1Char('|'));
        }
        const char *key = enumerator.valueToKey(number);
        return key ? QString::fromLatin1(key) : QString::number(number);
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        return time.isValid() ? time.toString(Qt::ISODate) : QStringLiteral("(none)");
    }
    case QMetaType::QUrl:
        return value.toUrl().toString();
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1String(", "));
    default:
        break;
    }
    if (value.canConvert<QVariantList>() && !value.canConvert<QString>()) {
        QStringList items;
        const QVariantList list = value.toList();
        for (const QVariant &item : list)
            items.append(item.toString());
        return items.join(QLatin1String(", "));
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QStringLiteral("(%1)").arg(QString::fromLatin1(value.typeName()));
}

QJsonValue valueJson(const QMetaProperty &property, const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        const int number = value.toInt();
        if (enumerator.isFlag())
            return QJsonArray::fromStringList(flagKeys(enumerator, number));
        const char *key = enumerator.valueToKey(number);
        return key ? QJsonValue(QString::fromLatin1(key)) : QJsonValue(number);
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    default:
        break;
    }
    if (value.canConvert<QVariantList>() && !value.canConvert<QString>())
        return QJsonArray::fromVariantList(value.toList());
    return valueText(property, value);
}

// A charge percentage as people read it: "75" with unit "%". A level above the full level or below 0
// gives a percentage no battery has; it is shown as impossible, with the keys to look at.
QString percentText(int percent, const QString &unit)
{
    if (percent >= 0 && percent <= 100)
        return QString::number(percent) + unit;
    return QStringLiteral("impossible (%1 percent, outside 0 to 100: check currentLevel and "
                          "lastFullLevel)")
            .arg(percent);
}

} // namespace

QString DeviceDescription::fakeRoot()
{
    static const QString root = Corvane::machineUdiRoot(false);
    return root;
}

QString DeviceDescription::platformRoot()
{
    static const QString root = Corvane::machineUdiRoot(true);
    return root;
}

namespace {

QString &currentUdiRoot()
{
    static QString root = DeviceDescription::fakeRoot();
    return root;
}

} // namespace

QString DeviceDescription::udiRoot()
{
    return currentUdiRoot();
}

void DeviceDescription::setUdiRoot(const QString &root)
{
    currentUdiRoot() = root;
}

QString DeviceDescription::resolveUdi(const QString &argument)
{
    if (argument.startsWith(QLatin1Char('/')))
        return argument;
    return udiRoot() + QLatin1Char('/') + argument;
}

QString DeviceDescription::shortUdi(const QString &udi)
{
    const QString prefix = udiRoot() + QLatin1Char('/');
    return udi.startsWith(prefix) && udi.size() > prefix.size() ? udi.mid(prefix.size()) : udi;
}

QList<DeviceInterface::Type> DeviceDescription::allTypes()
{
    QList<DeviceInterface::Type> types;
    const QMetaEnum enumerator = QMetaEnum::fromType<DeviceInterface::Type>();
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(enumerator.value(i));
        if (type != DeviceInterface::Unknown && type != DeviceInterface::Last)
            types.append(type);
    }
    return types;
}

QList<DeviceInterface::Type> DeviceDescription::interfaceTypes(const Device &device)
{
    QList<DeviceInterface::Type> types;
    const QList<DeviceInterface::Type> all = allTypes();
    for (DeviceInterface::Type type : all) {
        if (device.isDeviceInterface(type))
            types.append(type);
    }
    return types;
}

QStringList DeviceDescription::interfaceNames(const Device &device)
{
    QStringList names;
    const QList<DeviceInterface::Type> types = interfaceTypes(device);
    for (DeviceInterface::Type type : types)
        names.append(DeviceInterface::typeToString(type));
    return names;
}

QList<DeviceDescription::Property> DeviceDescription::facadeProperties(const QObject *facade)
{
    QList<Property> properties;
    const QMetaObject *meta = facade->metaObject();
    // Skip QObject's objectName; DeviceInterface itself declares no property.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.read(facade);
        QString text = valueText(property, value);
        if (qstrcmp(property.name(), "chargePercent") == 0 && value.isValid())
            text = percentText(value.toInt(), QString());
        properties.append({QString::fromLatin1(property.name()), text,
                           valueJson(property, value)});
    }
    return properties;
}

QVariant DeviceDescription::facadeProperty(Device &device, DeviceInterface::Type type,
                                           const char *name)
{
    const QObject *facade = device.asDeviceInterface(type);
    return facade ? facade->property(name) : QVariant();
}

QString DeviceDescription::enumKey(Device &device, DeviceInterface::Type type, const char *name)
{
    const QObject *facade = device.asDeviceInterface(type);
    if (!facade)
        return QString();
    const QMetaProperty property =
            facade->metaObject()->property(facade->metaObject()->indexOfProperty(name));
    return property.isValid() ? valueText(property, property.read(facade)) : QString();
}

QString DeviceDescription::rawText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(no value)");
    return value.toString();
}

QJsonValue DeviceDescription::rawJson(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    default:
        return value.toString();
    }
}

QString DeviceDescription::shortState(Device &device)
{
    QStringList parts;
    if (device.isDeviceInterface(DeviceInterface::StorageAccess)) {
        const QVariant accessible =
                facadeProperty(device, DeviceInterface::StorageAccess, "accessible");
        if (accessible.isValid()) {
            const QString path =
                    facadeProperty(device, DeviceInterface::StorageAccess, "filePath").toString();
            // An open encrypted container is accessible without a path of its own.
            if (!accessible.toBool())
                parts.append(QStringLiteral("not mounted"));
            else if (path.isEmpty())
                parts.append(QStringLiteral("open"));
            else
                parts.append(QStringLiteral("mounted at %1").arg(path));
        }
    }
    if (device.isDeviceInterface(DeviceInterface::Battery)) {
        const QVariant percent =
                facadeProperty(device, DeviceInterface::Battery, "chargePercent");
        if (percent.isValid()) {
            parts.append(QStringLiteral("charge %1 %2")
                                 .arg(percentText(percent.toInt(), QStringLiteral("%")),
                                      enumKey(device, DeviceInterface::Battery, "chargeState")));
        }
    }
    return parts.join(QLatin1String(", "));
}

QJsonObject DeviceDescription::stateJson(Device &device)
{
    QJsonObject state;
    if (device.isDeviceInterface(DeviceInterface::StorageAccess)) {
        const QVariant accessible =
                facadeProperty(device, DeviceInterface::StorageAccess, "accessible");
        if (accessible.isValid()) {
            state.insert(QStringLiteral("accessible"), accessible.toBool());
            state.insert(QStringLiteral("filePath"),
                         facadeProperty(device, DeviceInterface::StorageAccess, "filePath")
                                 .toString());
        }
    }
    if (device.isDeviceInterface(DeviceInterface::Battery)) {
        const QVariant percent =
                facadeProperty(device, DeviceInterface::Battery, "chargePercent");
        if (percent.isValid()) {
            state.insert(QStringLiteral("chargePercent"), percent.toInt());
            state.insert(QStringLiteral("chargeState"),
                         enumKey(device, DeviceInterface::Battery, "chargeState"));
        }
    }
    return state;
}

QString DeviceDescription::listLine(const Device &device)
{
    return QStringLiteral("%1  %2  %3")
            .arg(device.udi(), device.product().isEmpty() ? QStringLiteral("-") : device.product(),
                 interfaceNames(device).join(QLatin1Char(',')));
}

QJsonObject DeviceDescription::listJson(const Device &device)
{
    return {{QStringLiteral("udi"), device.udi()},
            {QStringLiteral("product"), device.product()},
            {QStringLiteral("interfaces"), QJsonArray::fromStringList(interfaceNames(device))}};
}
