// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_STORAGEACCESS_H
#define CORVANE_INTERFACES_STORAGEACCESS_H

#include <Corvane/deviceinterface.h>

#include <QtCore/QVariant>

namespace Corvane {

/*!
    \class Corvane::StorageAccess
    Access to a volume's data through the file system: whether and where it is mounted, and
    requests to mount, unmount, check or repair it.

    Every call asks the backend at the moment of the call; when the backend object is gone it
    answers the default given with it and emits nothing. A backend that finishes a request
    later reports it with setupDone() or teardownDone(); any change of accessibility is
    reported with accessibilityChanged().
*/
class CORVANE_EXPORT StorageAccess : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(bool accessible READ isAccessible)
    Q_PROPERTY(QString filePath READ filePath)
    Q_PROPERTY(bool ignored READ isIgnored)
    Q_PROPERTY(bool encrypted READ isEncrypted)

public:
    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::StorageAccess; }

    /*! Whether the volume's data can be reached under filePath(), that is whether it is
        mounted; false when the backend is gone. */
    bool isAccessible() const;
    /*! The directory under which the volume's data is reachable (its mount point); an empty
        string when the backend is gone. */
    QString filePath() const;
    /*! Whether user interfaces should leave the volume out; true when the backend is gone. */
    bool isIgnored() const;
    /*! Whether the volume is encrypted; false when the backend is gone. */
    bool isEncrypted() const;

    /*! Asks the backend to make the volume accessible (mount it). Returns whether the request
        was accepted; false when the backend is gone. */
    bool setup();
    /*! Asks the backend to make the volume inaccessible (unmount it). Returns whether the
        request was accepted; false when the backend is gone. */
    bool teardown();
    /*! Whether the backend can check the volume; false when the backend is gone. */
    bool canCheck() const;
    /*! Asks the backend to check the volume. Returns whether it was accepted; false when the
        backend is gone or cannot check. */
    bool check();
    /*! Whether the backend can repair the volume; false when the backend is gone. */
    bool canRepair() const;
    /*! Asks the backend to repair the volume. Returns whether it was accepted; false when the
        backend is gone or cannot repair. */
    bool repair();

Q_SIGNALS:
    void accessibilityChanged(bool accessible, const QString &udi);
    void setupDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);
    void teardownDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);
    void setupRequested(const QString &udi);
    void teardownRequested(const QString &udi);
    void repairRequested(const QString &udi);
    void repairDone(Corvane::ErrorType error, const QVariant &errorData, const QString &udi);

private:
    explicit StorageAccess(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
