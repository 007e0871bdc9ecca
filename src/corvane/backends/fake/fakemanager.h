// SPDX-License-Identifier: MIT
#ifndef CORVANE_BACKENDS_FAKE_FAKEMANAGER_H
#define CORVANE_BACKENDS_FAKE_FAKEMANAGER_H

#include <corvane/contracts/devicemanager.h>

#include <QtCore/QMap>
#include <QtCore/QScopedPointer>
#include <QtCore/QVariant>

#include <optional>

class QIODevice;
class QXmlStreamReader;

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

    // The plugged devices whose "parent" is udi.
    QStringList childUdis(const QString &udi) const;
    // Up to count plugged udis in udi order: the first ones, or those that sort after the udi
    // after. A long listing is taken in such steps, without a copy of every udi.
    QStringList pluggedUdis(qsizetype count, const std::optional<QString> &after) const;

    enum UnplugScope { DeviceOnly, WithChildren };

    // Adds a device that is neither plugged nor unplugged, and announces it. False (with the
    // reason in *error) for an empty or known udi or an empty property map.
    bool addDevice(const QString &udi, const QMap<QString, QVariant> &properties,
                   QString *error = nullptr);
    // Adds the devices of a fragment of a machine file, one or more <device> elements, read
    // with the rules of the file; nothing is added when one of them cannot be. Returns the
    // udis added in the fragment's order, or an empty list with the reason in *error.
    QStringList addDevices(const QByteArray &fragment, QString *error = nullptr);
    // Takes a device out of the machine for good, plugged or unplugged; false when unknown.
    bool removeDevice(const QString &udi);

public Q_SLOTS:
    // Puts an unplugged device back with the properties it had when it was unplugged. A
    // device unplugged with its children brings them back too, each after its parent.
    void plug(const QString &udi);
    // Takes a plugged device out of the machine, keeping its properties.
    void unplug(const QString &udi);
    // The same; WithChildren takes the device's plugged descendants out first, deepest first,
    // each with its own deviceRemoved.
    void unplug(const QString &udi, Corvane::Backends::Fake::FakeManager::UnplugScope scope);

private Q_SLOTS:
    void parseMachineFile();
    void readMachine(QIODevice *device);

private:
    bool readDevices(QXmlStreamReader &reader, QList<FakeDevice *> *devices,
                     QSet<QString> *unplugged);
    void insertDevice(FakeDevice *device);

    QScopedPointer<FakeManagerPrivate> d;
};

} // namespace Fake
} // namespace Backends
} // namespace Corvane

#endif
