// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the machine-file reader as the thread's machine, then uses the
// machine the way an application would: every device, every accessor, every readable property
// of every facade the device offers, and an unplug and plug of each device. The reader's
// result is also compared with a plain document-tree reading of the same file.
#include "fuzzsupport.h"

#include "backends/fake/fakedevice.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include <Corvane/Device>
#include <Corvane/GenericInterface>

#include <QtCore/QFile>
#include <QtCore/QMetaEnum>
#include <QtCore/QMetaProperty>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <cstdint>
#include <optional>

using namespace Corvane;
using Corvane::Backends::Fake::FakeDevice;
using Corvane::Backends::Fake::FakeManager;
using PropertyMap = QMap<QString, QVariant>;

namespace {

QString machinePath;
std::size_t sink = 0;

void consume(const QVariant &value)
{
    sink += value.toString().size() + std::size_t(value.metaType().id());
}

FakeManager *threadFakeManager()
{
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    return backends.isEmpty() ? nullptr : qobject_cast<FakeManager *>(backends.constFirst());
}

// The text \\ and \uXXXX stand for in an escaped value; any other backslash stays.
QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()
            && text.at(i + 1) == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            ++i;
            continue;
        }
        // \u and four hex digits, which toUInt() alone would take with a sign or blanks.
        const auto hex = [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                    || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                    || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        };
        if (text.at(i) == QLatin1Char('\\') && i + 5 < text.size()
            && text.at(i + 1) == QLatin1Char('u')
            && std::all_of(text.cbegin() + i + 2, text.cbegin() + i + 6, hex)) {
            out += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 5;
            continue;
        }
        out += text.at(i);
    }
    return out;
}

// What a document tree of the file describes, by the machine-file rules.
struct TreeDevice
{
    PropertyMap keys;
    PropertyMap raw;
    bool plugged = true;
};

// The devices a document tree of the file describes, by the machine-file rules: the last
// "property" of a name and the last "device" of a udi win, a device needs one property, a
// raw name keeps a property apart from the keys, escaped text and lists of items are read as
// they stand for. Nothing when the file is not well-formed.
std::optional<QMap<QString, TreeDevice>> treeReading(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDomDocument document;
    if (!document.setContent(&file))
        return std::nullopt;
    QMap<QString, TreeDevice> devices;
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("device"))
            continue;
        TreeDevice device;
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QDomElement property = child.toElement();
            if (property.isNull() || property.tagName() != QLatin1String("property"))
                continue;
            const bool escaped = property.attribute(QStringLiteral("encoding"))
                    == QLatin1String("escaped");
            const auto text = [escaped](const QDomElement &e) {
                return escaped ? unescaped(e.text()) : e.text();
            };
            QVariant value;
            if (property.attribute(QStringLiteral("form")) == QLatin1String("list")) {
                QStringList items;
                for (QDomNode item = property.firstChild(); !item.isNull(); item = item.nextSibling()) {
                    if (item.toElement().tagName() == QLatin1String("item"))
                        items.append(text(item.toElement()));
                }
                value = items;
            } else {
                value = text(property);
            }
            if (property.hasAttribute(QStringLiteral("raw")))
                device.raw.insert(property.attribute(QStringLiteral("raw")), value);
            else
                device.keys.insert(property.attribute(QStringLiteral("key")), value);
        }
        if (device.keys.isEmpty() && device.raw.isEmpty())
            continue;
        device.plugged = !element.hasAttribute(QStringLiteral("plugged"))
                || QVariant(element.attribute(QStringLiteral("plugged"))).toBool();
        const QString udi = element.attribute(QStringLiteral("udi"));
        // The device object adds the keys it reads while it is built; so does the reference.
        device.keys = FakeDevice(udi, device.keys).allProperties();
        devices.insert(udi, device);
    }
    return devices;
}

void compareWithTreeReading(FakeManager *manager, int warnings)
{
    const std::optional<QMap<QString, TreeDevice>> expected = treeReading(machinePath);
    // A document tree holds any nesting; the reader refuses what is nested too deep.
    if (expected && manager->readError().message == FakeManager::depthErrorString()) {
        FUZZ_CHECK(warnings == 1);
        FUZZ_CHECK(manager->allUdis().isEmpty());
        return;
    }
    if (!expected) {
        FUZZ_CHECK(warnings == 1);
        FUZZ_CHECK(manager->allUdis().isEmpty());
        return;
    }
    FUZZ_CHECK(warnings == 0);
    QStringList plugged;
    for (auto it = expected->cbegin(); it != expected->cend(); ++it) {
        if (it->plugged)
            plugged.append(it.key());
    }
    FUZZ_CHECK(manager->allUdis() == plugged);
    for (auto it = expected->cbegin(); it != expected->cend(); ++it) {
        if (!it->plugged)
            continue;
        const FakeDevice *device = manager->lookupDevice(it.key());
        FUZZ_CHECK(device);
        FUZZ_CHECK(device->udi() == it.key());
        FUZZ_CHECK(device->allProperties() == it->keys);
        FUZZ_CHECK(device->rawProperties() == it->raw);
    }
}

void readEveryProperty(const QObject *facade)
{
    const QMetaObject *meta = facade->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isReadable())
            consume(property.read(facade));
    }
}

// Reads everything a device offers. Only udis below the fake root reach the fake backend.
void walkDevice(Device device, const QString &udiRoot)
{
    const bool reachable = device.udi().startsWith(udiRoot);
    FUZZ_CHECK(device.isValid() == reachable);
    sink += device.udi().size() + device.parentUdi().size() + device.vendor().size()
            + device.product().size() + device.icon().size() + device.emblems().size()
            + device.displayName().size() + device.description().size();
    sink += device.parent().udi().size();

    const QMetaEnum types = QMetaEnum::fromType<DeviceInterface::Type>();
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = DeviceInterface::Type(types.value(i));
        const bool offered = device.isDeviceInterface(type);
        DeviceInterface *facade = device.asDeviceInterface(type);
        if (!facade)
            continue;
        FUZZ_CHECK(offered);
        FUZZ_CHECK(facade->isValid());
        FUZZ_CHECK(device.asDeviceInterface(type) == facade);
        readEveryProperty(facade);
        if (const auto *generic = qobject_cast<const GenericInterface *>(facade)) {
            const PropertyMap all = generic->allProperties();
            for (auto it = all.cbegin(); it != all.cend(); ++it)
                consume(generic->property(it.key()));
        }
        sink += Device::listFromType(type, device.udi()).size();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialize();
    static QTemporaryDir directory;
    if (!directory.isValid())
        std::abort();
    machinePath = directory.filePath(QStringLiteral("machine.xml"));
    // Set once: the environment is read by each new manager.
    qputenv("CORVANE_FAKEHW", machinePath.toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(machinePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    FuzzSupport::readerWarnings = 0;
    DeviceManagerPrivate::resetThreadManager();
    FakeManager *manager = threadFakeManager();
    FUZZ_CHECK(manager);
    compareWithTreeReading(manager, FuzzSupport::readerWarnings);

    {
        const QList<Device> devices = Device::allDevices();
        FUZZ_CHECK(devices.size() == manager->allUdis().size());
        for (const Device &device : devices)
            walkDevice(device, manager->udiRoot());

        // Take every device out and put it back while the handles and facades are alive.
        for (const Device &device : devices) {
            const QString udi = device.udi();
            manager->unplug(udi);
            FUZZ_CHECK(!device.isValid());
            FUZZ_CHECK(!Device(udi).isValid());
            manager->plug(udi);
            walkDevice(device, manager->udiRoot());
        }
    }

    DeviceManagerPrivate::resetThreadManager();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
