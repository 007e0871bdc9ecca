// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICEMODEL_H
#define CORVANE_MODELS_DEVICEMODEL_H

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <memory>

#include <Corvane/corvane_export.h>

namespace Corvane {

class DeviceModelPrivate;

/*!
    \class Corvane::DeviceModel
    A live list of the devices that match a predicate text, for item views and QML.

    The model lists the devices of the calling thread that match query() and, when parentUdi()
    is not empty, are direct children of that device. An empty query lists every device; a query
    that does not parse lists none and makes isQueryValid() false. Rows start in the order of
    Device::listFromQuery() (Device::allDevices() for an empty query); devices that appear or
    start to match later are appended. Sort and filter further with QSortFilterProxyModel.

    The model follows the machine as it changes: a device that is plugged in and matches is
    inserted, one that is unplugged is removed, a change of one of its values emits dataChanged()
    with exactly the roles whose values changed, and a change that makes a device start or stop
    matching inserts or removes its row. It lives in the thread that creates it; device handles
    are per thread.

    Until the thread's first picture of the machine is complete (DeviceNotifier::isReady()),
    ready is false and rows may still arrive as the system services answer: a view can show
    that it is loading.

    Each row offers the roles of Roles. The typed roles (FilePathRole to ChargeStateRole) answer
    an invalid QVariant (undefined in QML) for a device without the interface they read; every
    role answers an invalid QVariant for an index out of range.
*/
class CORVANE_EXPORT DeviceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString parentUdi READ parentUdi WRITE setParentUdi NOTIFY parentUdiChanged)
    Q_PROPERTY(bool queryValid READ isQueryValid NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
    /*! The roles of a row, with their QML names. Qt::DisplayRole ("display") is the device's
        display name. */
    enum Roles : int {
        UdiRole = Qt::UserRole + 1, ///< "udi": QString
        ParentUdiRole,              ///< "parentUdi": QString, empty for a root device
        VendorRole,                 ///< "vendor": QString
        ProductRole,                ///< "product": QString
        DescriptionRole,            ///< "description": QString
        IconRole,                   ///< "icon": QString, an icon name
        EmblemsRole,                ///< "emblems": QStringList of icon names
        InterfaceTypesRole,         ///< "interfaceTypes": QStringList of type names
        FilePathRole,               ///< "filePath": QString, StorageAccess mount point
        AccessibleRole,             ///< "accessible": bool, StorageAccess is mounted
        IgnoredRole,                ///< "ignored": bool, StorageAccess to leave out of views
        SizeRole,                   ///< "size": qulonglong bytes, StorageVolume or StorageDrive
        LabelRole,                  ///< "label": QString, StorageVolume
        FileSystemTypeRole,         ///< "fileSystemType": QString, StorageVolume
        RemovableRole,              ///< "removable": bool, StorageDrive
        ChargePercentRole,          ///< "chargePercent": int, Battery
        ChargeStateRole,            ///< "chargeState": int, a Battery::ChargeState value
        CanEjectRole,               ///< "canEject": bool, an OpticalDrive or a disc in one
        DeviceRole,                 ///< "device": the Corvane::Device handle, for C++ views
        CanSafelyRemoveRole,        ///< "canSafelyRemove": bool, a StorageDrive that can power
                                    ///< off or is removable, or a device below one
    };
    Q_ENUM(Roles)

    /*! An empty model; set query() (an empty query lists every device). */
    explicit DeviceModel(QObject *parent = nullptr);
    /*! The devices matching \a query, only children of \a parentUdi when it is not empty. */
    explicit DeviceModel(const QString &query, const QString &parentUdi = QString(),
                         QObject *parent = nullptr);
    ~DeviceModel() override;

    /*! The predicate text; empty for every device. */
    QString query() const;
    /*! Lists the devices matching \a query anew (a model reset). */
    void setQuery(const QString &query);
    /*! Whether query() parses; true for an empty query. */
    bool isQueryValid() const;

    /*! The UDI whose direct children are listed; empty for no restriction. */
    QString parentUdi() const;
    /*! Restricts the rows to direct children of \a udi anew (a model reset). */
    void setParentUdi(const QString &udi);

    /*! The number of rows. */
    int count() const;
    /*! Whether the first picture of the machine is complete, so that the rows are all there
        (DeviceNotifier::isReady()); false while the system services are still answering. */
    bool isReady() const;
    /*! The row of the device \a udi; -1 when it is not listed. */
    Q_INVOKABLE int indexOf(const QString &udi) const;
    /*! The UDI in \a row; an empty string for a row out of range. */
    Q_INVOKABLE QString udiAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void queryChanged();
    void parentUdiChanged();
    void countChanged();
    void readyChanged();

private:
    std::unique_ptr<DeviceModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(DeviceModel)
    Q_DISABLE_COPY_MOVE(DeviceModel)
};

} // namespace Corvane

#endif
