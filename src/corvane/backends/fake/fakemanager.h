// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEMANAGER_H
#define CORVANE_BACKENDS_FAKE_FAKEMANAGER_H

#include <corvane/ifaces/devicemanager.h>

#include <QtCore/QMap>
#include <QtCore/QScopedPointer>
#include <QtCore/QVariant>

class QIODevice;

#include "fakedevice.h"

namespace Corvane {
namespace Backends {
namespace Fake {

class FakeManagerPrivate;

// The machine described by an XML file, read once by the constructor.
class FakeManager : public Corvane::Ifaces::DeviceManager
{
    Q_OBJECT
public:
    FakeManager(QObject *parent, const QString &machineFile);
    // Reads the machine from device, which must be open for reading; name is what
    // machineFile() answers. The device is read once, as a stream, so a pipe serves as well.
    FakeManager(QObject *parent, QIODevice *device, const QString &name);
    ~FakeManager() override;

    // Why the machine could not be read: what went wrong and, for a file that is not
    // well-formed, where (line and column from 1). An empty message when it was read.
    struct ReadError
    {
        enum Reason { None, CannotOpen, NotWellFormed, TooLong };
        Reason reason = None;
        QString message;
        qint64 line = 0;
        qint64 column = 0;
    };
    ReadError readError() const;
    // The reader's message for a file nested deeper than it holds.
    static QString depthErrorString();

    QString udiRoot() const override;
    QSet<Corvane::DeviceInterface::Type> interfaceTypes() const override;
    QStringList allUdis() override;
    QStringList udisOfType(const QString &parentUdi, Corvane::DeviceInterface::Type type) override;
    QObject *makeDevice(const QString &udi) override;

    // The plugged device object for udi, still owned by the manager; null when not plugged.
    virtual FakeDevice *lookupDevice(const QString &udi) const;

    QString machineFile() const;
    // How many times udisOfType() was asked for the devices below a parent: tests tell from it
    // which questions a query put to the backend.
    int childListings() const;

public Q_SLOTS:
    // Puts an unplugged device back with the properties it had when it was unplugged.
    void plug(const QString &udi);
    // Takes a plugged device out of the machine, keeping its properties.
    void unplug(const QString &udi);

private Q_SLOTS:
    void parseMachineFile();
    void readMachine(QIODevice *device);

private:
    QScopedPointer<FakeManagerPrivate> d;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
