// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEDEVICE_H
#define CORVANE_BACKENDS_FAKE_FAKEDEVICE_H

#include "fakepropertystore.h"

#include <corvane/deviceinterface.h>
#include <corvane/contracts/device.h>

#include <QtCore/QMap>
#include <QtCore/QSharedPointer>
#include <QtCore/QVariant>

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeChildIndex;

// A device of the machine file. Copies share one state: every copy reads and writes the same
// properties and emits each change once.
class FakeDevice : public Corvane::Ifaces::Device
{
    Q_OBJECT
public:
    FakeDevice(const QString &udi, const QMap<QString, QVariant> &propertyMap);
    FakeDevice(const QString &udi, FakePropertyStore properties);
    // A device whose raw properties (what GenericInterface shows beside the keys, such as a
    // recorded source's own "size") are kept apart from the keys its interfaces read.
    FakeDevice(const QString &udi, FakePropertyStore properties, FakePropertyStore raw);
    FakeDevice(const FakeDevice &device);
    ~FakeDevice() override;

    bool hasInterface(const Corvane::DeviceInterface::Type &type) const override;
    QObject *makeInterface(const Corvane::DeviceInterface::Type &type) override;
    // The interface types that makeInterface() can serve.
    static QSet<Corvane::DeviceInterface::Type> servedTypes();

public Q_SLOTS:
    QString udi() const override;
    QString parentUdi() const override;
    QString vendor() const override;
    QString product() const override;
    QString icon() const override;
    QStringList emblems() const override;
    QString description() const override;

    // Reading an absent key adds it with an invalid value, silently.
    virtual QVariant property(const QString &key) const;
    virtual QMap<QString, QVariant> allProperties() const;
    virtual bool propertyExists(const QString &key) const;
    virtual bool setProperty(const QString &key, const QVariant &value);
    // The value of key, or an invalid value when the device has none; the key is not added.
    QVariant storedValue(const QString &key) const;
    // The raw properties kept apart from the keys (written <property raw="NAME">).
    QMap<QString, QVariant> rawProperties() const;
    // What GenericInterface shows: the keys, and the raw properties in their place where a
    // name is both.
    QVariant genericProperty(const QString &key) const;
    QMap<QString, QVariant> genericProperties() const;
    bool genericPropertyExists(const QString &key) const;
    virtual bool removeProperty(const QString &key);
    virtual bool lock(const QString &reason);
    virtual bool unlock();
    virtual bool isLocked() const;
    virtual QString lockReason() const;
    void setBroken(bool broken);
    bool isBroken() const;
    void raiseCondition(const QString &condition, const QString &reason);
    // Moves the device, with every copy of it, into index (out of the one it was in), which
    // then follows changes of its "parent" property; null for none.
    void setChildIndex(FakeChildIndex *index);

public:
    // The operations that can answer as a real backend does: the request signal at once,
    // then after a delay, through the event loop, the outcome with an error code and data.
    enum Operation { Setup, Teardown, Eject, SafelyRemove };
    struct OperationResult
    {
        bool asynchronous = false;
        Corvane::ErrorType error = Corvane::NoError;
        QVariant errorData;
        int delay = 0; // milliseconds
    };
    // What the operation answers: the result set by setOperationResult(), else the one the
    // device's keys describe ("setupResult", "teardownResult", "ejectResult",
    // "safelyRemoveResult", their "...ErrorData" and "resultDelay"); without either, the
    // operation is synchronous (a safe removal then answers NoError from the event loop).
    OperationResult operationResult(Operation operation) const;
    void setOperationResult(Operation operation, const OperationResult &result);
    void clearOperationResult(Operation operation);

    // The machine the device belongs to; null for a device made outside a machine.
    QObject *machine() const;
    void setMachine(QObject *machine);

    // The error names of the machine file ("PermissionDenied"); false for any other text.
    static bool errorFromName(const QString &name, Corvane::ErrorType *error);
    static QString errorName(Corvane::ErrorType error);

Q_SIGNALS:
    void propertyChanged(const QMap<QString, int> &changes);
    void conditionRaised(const QString &condition, const QString &reason);

public:
    class Private;

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    QSharedPointer<Private> d;
    bool m_relaying = false;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
