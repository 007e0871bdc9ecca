// SPDX-License-Identifier: MIT
// The Linux backend on described machines of the shapes users have: each <name>.umockdev of
// tests/data/linux with a <name>.answers file runs under the testbed with <name>.mountinfo as
// its mount table, and every answer of the file must be what the public API says.
//
// An answers file lists devices, each under "[key]" (its UDI after the backend's root, or
// "computer"), with one "name: value" line per answer:
//   types: Block StorageVolume      the interface types besides the generic one, any order
//   parent, description, product    the device's own; parent is a key
//   kept: false                     the backend keeps no such device
//   Facade.property: value          a property of a facade (enums by key, bools as true/false)
//   StorageVolume.encryptedContainer: key
// and, outside any device, lines asking the library about paths and queries:
//   path /home/user/a.txt: key      Device::storageAccessFromPath(); "none" for the null device
//   query PREDICATE: key key ...    Device::listFromQuery(), in the order it lists
#include "laptoptestbed.h"

#include "interfacetype_p.h"

#include "../common/testregistry.h"

#include <Corvane/Device>
#include <Corvane/StorageVolume>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaProperty>
#include <QtTest/QTest>

using namespace Corvane;

namespace {

const QString machineRoot = QStringLiteral("/org/nembra/corvane/udev");

QString dataDir()
{
    return QStringLiteral(CORVANE_TEST_DATA "/linux/");
}

QString udiOf(const QString &key)
{
    return key == QLatin1String("computer") ? machineRoot : machineRoot + QLatin1Char('/') + key;
}

QString keyOf(const QString &udi)
{
    if (udi.isEmpty())
        return QStringLiteral("none");
    return udi == machineRoot ? QStringLiteral("computer") : udi.mid(machineRoot.size() + 1);
}

QString text(const QVariant &value, const QMetaProperty &property)
{
    if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        return enumerator.isFlag() ? QString::fromLatin1(enumerator.valueToKeys(value.toInt()))
                                   : QString::fromLatin1(enumerator.valueToKey(value.toInt()));
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

// What the library answers for name on the device of key.
QString answer(const QString &key, const QString &name)
{
    const Device device(udiOf(key));
    if (name == QLatin1String("kept"))
        return device.isValid() ? QStringLiteral("true") : QStringLiteral("false");
    if (!device.isValid())
        return QStringLiteral("(no such device)");
    if (name == QLatin1String("parent"))
        return keyOf(device.parentUdi());
    if (name == QLatin1String("description"))
        return device.description();
    if (name == QLatin1String("product"))
        return device.product();
    if (name == QLatin1String("types")) {
        QStringList types;
        for (const InterfaceType &row : InterfaceType::all()) {
            if (row.type != DeviceInterface::GenericInterface && device.isDeviceInterface(row.type))
                types.append(DeviceInterface::typeToString(row.type));
        }
        types.sort();
        return types.join(QLatin1Char(' '));
    }
    if (name == QLatin1String("StorageVolume.encryptedContainer")) {
        const auto *volume = device.as<StorageVolume>();
        return volume ? keyOf(volume->encryptedContainer().udi()) : QStringLiteral("(no volume)");
    }
    const QString facade = name.section(QLatin1Char('.'), 0, 0);
    const QByteArray property = name.section(QLatin1Char('.'), 1).toLatin1();
    const DeviceInterface *iface =
            device.asDeviceInterface(DeviceInterface::stringToType(facade));
    if (!iface)
        return QStringLiteral("(no %1)").arg(facade);
    const int index = iface->metaObject()->indexOfProperty(property.constData());
    if (index < 0)
        return QStringLiteral("(no property %1)").arg(name);
    const QMetaProperty meta = iface->metaObject()->property(index);
    return text(meta.read(iface), meta);
}

QString normalized(const QString &name, const QString &value)
{
    if (name != QLatin1String("types"))
        return value;
    QStringList types = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    types.sort();
    return types.join(QLatin1Char(' '));
}

} // namespace

class tst_LinuxMachines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
};

void tst_LinuxMachines::answers_data()
{
    QTest::addColumn<QString>("machine");
    const QStringList files =
            QDir(dataDir()).entryList({QStringLiteral("*.answers")}, QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), "tests/data/linux holds the described machines");
    for (const QString &file : files) {
        const QString machine = file.chopped(8);
        QTest::newRow(qPrintable(machine)) << machine;
    }
}

void tst_LinuxMachines::answers()
{
    QFETCH(QString, machine);
    LaptopTestbed bed(machine + QStringLiteral(".umockdev"));
    QVERIFY(bed.isValid());
    QFile table(dataDir() + machine + QStringLiteral(".mountinfo"));
    QVERIFY2(table.open(QIODevice::ReadOnly), qPrintable(table.fileName()));
    bed.setMountInfo(table.readAll());
    QFile file(dataDir() + machine + QStringLiteral(".answers"));
    QVERIFY(file.open(QIODevice::ReadOnly));

    QStringList wrong;
    int checked = 0;
    QString key;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines.at(number).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            key = line.mid(1, line.size() - 2);
            continue;
        }
        // "name: value", or "name:" for an empty value.
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        const qsizetype split =
                colon > 0 ? colon : (line.endsWith(QLatin1Char(':')) ? line.size() - 1 : -1);
        QVERIFY2(split > 0, qPrintable(QStringLiteral("%1.answers:%2: no \"name: value\"")
                                               .arg(machine).arg(number + 1)));
        const QString name = line.left(split);
        const QString expected = line.mid(split + 1).trimmed();
        QString actual;
        QString what;
        if (name.startsWith(QLatin1String("path "))) {
            what = name;
            actual = keyOf(Device::storageAccessFromPath(name.mid(5)).udi());
        } else if (name.startsWith(QLatin1String("query "))) {
            what = name;
            QStringList found;
            for (const Device &device : Device::listFromQuery(name.mid(6)))
                found.append(keyOf(device.udi()));
            actual = found.join(QLatin1Char(' '));
        } else {
            QVERIFY2(!key.isEmpty(), qPrintable(QStringLiteral("%1.answers:%2: an answer before "
                                                               "the first [device]")
                                                        .arg(machine).arg(number + 1)));
            what = key + QLatin1Char(' ') + name;
            actual = normalized(name, answer(key, name));
        }
        ++checked;
        if (actual != normalized(name, expected))
            wrong.append(QStringLiteral("%1.answers:%2: %3: expected \"%4\", the library answers "
                                        "\"%5\"")
                                 .arg(machine).arg(number + 1).arg(what, expected, actual));
    }
    QVERIFY2(checked > 0, qPrintable(machine));
    // One line each: QtTest cuts a long failure message short.
    for (const QString &line : std::as_const(wrong))
        qWarning("%s", qPrintable(line));
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 answers differ, listed above")
                                                 .arg(wrong.size()).arg(checked)));
}

CORVANE_TEST(tst_LinuxMachines)
#include "tst_linuxmachines.moc"
