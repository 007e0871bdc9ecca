// SPDX-License-Identifier: MIT
#include "fakedeviceinterface.h"

#include "fakedevice.h"

#include <limits>

namespace Corvane {
namespace Backends {
namespace Fake {

// Reads a device's properties for the interface objects and converts the stored QVariant values to
// plain types. A key goes through readValue() or readOwnValue(), which look its text up on the
// host device, and the result then goes to one of the static conversions. The object is a QObject
// child of the device, so deleting the device deletes it too.
FakeDeviceInterface::FakeDeviceInterface(FakeDevice *device)
    : QObject(device)
    , m_device(device)
{
}

FakeDeviceInterface::~FakeDeviceInterface() = default;

QVariant FakeDeviceInterface::readValue(Key key) const
{
    return m_device->property(keyText(key));
}

QVariant FakeDeviceInterface::readOwnValue(Key key) const
{
    return m_device->storedValue(keyText(key));
}

bool FakeDeviceInterface::toBool(const QVariant &value)
{
    return value.toBool();
}

int FakeDeviceInterface::toInt(const QVariant &value)
{
    // QVariant::toInt() wraps text that does not fit into 32 bits; such text reads as 0.
    const qlonglong wide = toLongLong(value);
    // The text "4294967297" arrives here as that number and gives 0, not the 1 that cutting it to
    // 32 bits would leave.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return 0;
    return int(wide);
}

qlonglong FakeDeviceInterface::toLongLong(const QVariant &value)
{
    bool ok = false;
    const qlonglong result = value.toLongLong(&ok);
    return ok ? result : 0;
}

qulonglong FakeDeviceInterface::toULongLong(const QVariant &value)
{
    bool ok = false;
    const qulonglong result = value.toULongLong(&ok);
    return ok ? result : 0;
}

double FakeDeviceInterface::toDouble(const QVariant &value)
{
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : 0.0;
}

QStringList FakeDeviceInterface::toList(const QVariant &value, int rules)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList();
    QString text = value.toString();
    // Folding keeps one space beside a comma: "a,  b" becomes "a, b", whose second item is " b".
    if (rules & Simplify)
        text = text.simplified();
    // Empty text gives one empty item, or an empty list under SkipEmpty.
    return text.split(QLatin1Char(','),
                      (rules & SkipEmpty) ? Qt::SkipEmptyParts : Qt::KeepEmptyParts);
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
