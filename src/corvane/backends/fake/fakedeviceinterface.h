// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEDEVICEINTERFACE_H
#define CORVANE_BACKENDS_FAKE_FAKEDEVICEINTERFACE_H

#include <corvane/contracts/deviceinterface.h>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include "fakekeys.h"

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeDevice;

// Base of every fake interface object. It keeps no data: each getter of a derived class reads
// its host device's property at the moment of the call and converts it with one of the read*
// helpers, so that each class reads like the table of keys it implements.
class FakeDeviceInterface : public QObject, public virtual Corvane::Ifaces::DeviceInterface
{
    Q_OBJECT
    Q_INTERFACES(Corvane::Ifaces::DeviceInterface)
public:
    explicit FakeDeviceInterface(FakeDevice *device);
    ~FakeDeviceInterface() override;

    FakeDevice *hostDevice() const { return m_device; }

    // How a comma list is split.
    enum ListRule {
        KeepBlanks = 0x0, // split the text as stored
        Simplify = 0x1, // trim the ends and fold inner runs of white space first
        SkipEmpty = 0x2, // drop empty items
    };

    // Conversions of the stored values. Text that does not fit the asked type reads as 0; an
    // absent key reads as empty text, false or 0 (and is added to the device by the read).
    // A list stored as items (a QStringList, written with <item> elements) is taken as it is:
    // neither split nor simplified.
    static bool toBool(const QVariant &value);
    static int toInt(const QVariant &value);
    static qlonglong toLongLong(const QVariant &value);
    static qulonglong toULongLong(const QVariant &value);
    static double toDouble(const QVariant &value);
    static QStringList toList(const QVariant &value, int rules);

protected:
    // The getters read their keys by the rows of the key table, so that each key's text and
    // each name table exist once, shared with the tools that check machine files.
    QVariant readValue(Key key) const;
    // The value of a key that takes the place of another when present; an invalid value when
    // absent, which is not added to the device.
    QVariant readOwnValue(Key key) const;
    QString readString(Key key) const { return readValue(key).toString(); }
    bool readBool(Key key) const { return toBool(readValue(key)); }
    int readInt(Key key) const { return toInt(readValue(key)); }
    qlonglong readLongLong(Key key) const { return toLongLong(readValue(key)); }
    qulonglong readULongLong(Key key) const { return toULongLong(readValue(key)); }
    double readDouble(Key key) const { return toDouble(readValue(key)); }
    QDateTime readDateTime(Key key) const { return readValue(key).toDateTime(); }
    QStringList readList(Key key, int rules) const { return toList(readValue(key), rules); }
    // The value of the key's name table for the stored text, or the table's fallback.
    template<typename Value>
    Value readName(Key key) const
    {
        return Value(keyRule(key).names->lookup(readString(key)));
    }
    // The values of the table's names in a comma list, or-ed together; other items add nothing.
    template<typename Flags>
    Flags readNameList(Key key, int rules) const
    {
        const NameTable *names = keyRule(key).names;
        Flags result;
        const QStringList items = readList(key, rules);
        for (const QString &item : items)
            result |= typename Flags::enum_type(names->lookup(item));
        return result;
    }

private:
    FakeDevice *m_device;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
