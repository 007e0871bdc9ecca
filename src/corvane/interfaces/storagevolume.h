// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_STORAGEVOLUME_H
#define CORVANE_INTERFACES_STORAGEVOLUME_H

#include <Corvane/device.h>
#include <Corvane/deviceinterface.h>

namespace Corvane {

/*!
    \class Corvane::StorageVolume
    A volume on a drive: what it is used for, its file system, label, uuid and size.
*/
class CORVANE_EXPORT StorageVolume : public DeviceInterface
{
    Q_OBJECT
    Q_PROPERTY(bool ignored READ isIgnored)
    Q_PROPERTY(UsageType usage READ usage)
    Q_PROPERTY(QString fsType READ fsType)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString uuid READ uuid)
    Q_PROPERTY(qulonglong size READ size)
public:
    /*! What the volume holds. */
    enum UsageType : int {
        Other = 0,
        Unused = 1,
        FileSystem = 2,
        PartitionTable = 3,
        Raid = 4,
        Encrypted = 5
    };
    Q_ENUM(UsageType)

    /*! The interface type of this facade, for Device::as(). */
    static constexpr Type deviceInterfaceType() { return DeviceInterface::StorageVolume; }

    /*! Whether applications should hide the volume; true when the backend is gone. */
    bool isIgnored() const;
    /*! What the volume holds; Unused when the backend is gone. */
    UsageType usage() const;
    /*! The file system type, such as "ext4"; an empty string when the backend is gone. */
    QString fsType() const;
    /*! The volume label; an empty string when the backend is gone. */
    QString label() const;
    /*! The volume uuid in lower case; an empty string when the backend is gone. */
    QString uuid() const;
    /*! The size in bytes; 0 when the backend is gone. */
    qulonglong size() const;
    /*! The encrypted container holding this volume; the invalid null device when there is
        none or the backend is gone. */
    Device encryptedContainer() const;

protected:
    StorageVolume(DeviceInterfacePrivate &dd, QObject *backendObject);

private:
    explicit StorageVolume(QObject *backendObject);

    friend class DevicePrivate;
};

} // namespace Corvane

#endif
