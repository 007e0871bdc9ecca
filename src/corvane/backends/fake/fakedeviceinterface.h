#ifndef CORVANE_BACKENDS_FAKE_FAKEDEVICEINTERFACE_H
#define CORVANE_BACKENDS_FAKE_FAKEDEVICEINTERFACE_H

#include <corvane/ifaces/deviceinterface.h>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <iterator>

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
    static bool toBool(const QVariant &value);
    static int toInt(const QVariant &value);
    static qlonglong toLongLong(const QVariant &value);
    static qulonglong toULongLong(const QVariant &value);
    static double toDouble(const QVariant &value);
    static QStringList toList(const QVariant &value, int rules);

    // One entry of a name table: the text of the machine file and the value it stands for.
    template<typename Value>
    struct Name
    {
        const char *text;
        Value value;
    };

    // The value whose text equals text exactly (case-sensitive), or fallback.
    template<typename Value, std::size_t N>
    static Value lookupName(const QString &text, const Name<Value> (&table)[N], Value fallback)
    {
        for (const Name<Value> &entry : table) {
            if (text == QLatin1String(entry.text))
                return entry.value;
        }
        return fallback;
    }

protected:
    QVariant readValue(const QString &key) const;
    QString readString(const QString &key) const { return readValue(key).toString(); }
    bool readBool(const QString &key) const { return toBool(readValue(key)); }
    int readInt(const QString &key) const { return toInt(readValue(key)); }
    qlonglong readLongLong(const QString &key) const { return toLongLong(readValue(key)); }
    qulonglong readULongLong(const QString &key) const { return toULongLong(readValue(key)); }
    double readDouble(const QString &key) const { return toDouble(readValue(key)); }
    QDateTime readDateTime(const QString &key) const { return readValue(key).toDateTime(); }
    QStringList readList(const QString &key, int rules) const
    {
        return toList(readValue(key), rules);
    }
    template<typename Value, std::size_t N>
    Value readName(const QString &key, const Name<Value> (&table)[N], Value fallback) const
    {
        return lookupName(readString(key), table, fallback);
    }

private:
    FakeDevice *m_device;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
