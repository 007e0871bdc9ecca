// SPDX-License-Identifier: MIT
#ifndef CORVANE_QML_QMLDEVICE_H
#define CORVANE_QML_QMLDEVICE_H

#include <Corvane/Device>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

// One device for QML, named by its udi: the device's identity and the values of its facades
// as properties that announce their changes, and the storage operations as invokables. It
// listens to the facades' signals and to the notifier, reads its values anew on each, and
// announces exactly the properties whose values changed. A device that is unplugged reads as
// invalid with default values until it is plugged again.
class QmlDevice : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Device)

    Q_PROPERTY(QString udi READ udi WRITE setUdi NOTIFY udiChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY validChanged)
    Q_PROPERTY(QString parentUdi READ parentUdi NOTIFY parentUdiChanged)
    Q_PROPERTY(QString vendor READ vendor NOTIFY vendorChanged)
    Q_PROPERTY(QString product READ product NOTIFY productChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(QStringList emblems READ emblems NOTIFY emblemsChanged)
    Q_PROPERTY(QStringList interfaceTypes READ interfaceTypes NOTIFY interfaceTypesChanged)
    Q_PROPERTY(QVariantMap properties READ properties NOTIFY propertiesChanged)

    Q_PROPERTY(bool accessible READ isAccessible NOTIFY accessibleChanged)
    Q_PROPERTY(QString filePath READ filePath NOTIFY filePathChanged)
    Q_PROPERTY(bool ignored READ isIgnored NOTIFY ignoredChanged)
    Q_PROPERTY(bool encrypted READ isEncrypted NOTIFY encryptedChanged)
    Q_PROPERTY(bool canSetup READ canSetup NOTIFY canSetupChanged)
    Q_PROPERTY(bool canTeardown READ canTeardown NOTIFY canTeardownChanged)
    Q_PROPERTY(bool canEject READ canEject NOTIFY canEjectChanged)
    Q_PROPERTY(bool canSafelyRemove READ canSafelyRemove NOTIFY canSafelyRemoveChanged)

    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(QString fileSystemType READ fileSystemType NOTIFY fileSystemTypeChanged)
    Q_PROPERTY(qulonglong size READ size NOTIFY sizeChanged)

    Q_PROPERTY(int chargePercent READ chargePercent NOTIFY chargePercentChanged)
    Q_PROPERTY(int chargeState READ chargeState NOTIFY chargeStateChanged)

public:
    explicit QmlDevice(QObject *parent = nullptr);
    ~QmlDevice() override;

    QString udi() const;
    void setUdi(const QString &udi);

    bool isValid() const;
    QString parentUdi() const;
    QString vendor() const;
    QString product() const;
    QString description() const;
    QString displayName() const;
    QString icon() const;
    QStringList emblems() const;
    QStringList interfaceTypes() const;
    QVariantMap properties() const;

    // StorageAccess; false or empty for a device without it.
    bool isAccessible() const;
    QString filePath() const;
    bool isIgnored() const;
    bool isEncrypted() const;
    bool canSetup() const;
    bool canTeardown() const;
    // The device is an optical drive, or a disc in one.
    bool canEject() const;
    // The drive that holds the device (the device itself, or the nearest drive above it) can
    // be powered off or is removable.
    bool canSafelyRemove() const;

    // StorageVolume, else StorageDrive for the size; empty or 0 without them.
    QString label() const;
    QString fileSystemType() const;
    qulonglong size() const;

    // Battery; -1 without one. chargeState is a Battery.ChargeState value.
    int chargePercent() const;
    int chargeState() const;

    // Ask the backend to mount, unmount or eject; each returns whether the request was accepted.
    // The outcome follows in the *Done signal and in the properties.
    Q_INVOKABLE bool setup();
    Q_INVOKABLE bool teardown();
    Q_INVOKABLE bool eject();
    // Asks the backend to remove the drive that holds the device safely (StorageDrive::
    // safelyRemove()); the outcome follows in safelyRemoveDone, or the drive goes away.
    Q_INVOKABLE bool safelyRemove();
    // The translated description of a Corvane::ErrorType value, for a status line.
    Q_INVOKABLE QString errorDescription(int error) const;

Q_SIGNALS:
    void udiChanged();
    void validChanged();
    void parentUdiChanged();
    void vendorChanged();
    void productChanged();
    void descriptionChanged();
    void displayNameChanged();
    void iconChanged();
    void emblemsChanged();
    void interfaceTypesChanged();
    void propertiesChanged();
    void accessibleChanged();
    void filePathChanged();
    void ignoredChanged();
    void encryptedChanged();
    void canSetupChanged();
    void canTeardownChanged();
    void canEjectChanged();
    void canSafelyRemoveChanged();
    void labelChanged();
    void fileSystemTypeChanged();
    void sizeChanged();
    void chargePercentChanged();
    void chargeStateChanged();

    // The outcome of a request; error is a Corvane::ErrorType value, 0 for success.
    void setupDone(int error, const QVariant &errorData);
    void teardownDone(int error, const QVariant &errorData);
    void ejectDone(int error, const QVariant &errorData);
    void safelyRemoveDone(int error, const QVariant &errorData);

private Q_SLOTS:
    void refresh();

private:
    void attach();
    QVariantList snapshot() const;
    template<class Facade>
    const Facade *facade() const;

    Corvane::Device m_device;
    QVariantList m_values;
    // The facades connected so far, so that each is connected once.
    QList<QPointer<QObject>> m_watched;
    QList<QPointer<QObject>> m_removalWatched;
};

#endif
