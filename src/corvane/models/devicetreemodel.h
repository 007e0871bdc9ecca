// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICETREEMODEL_H
#define CORVANE_MODELS_DEVICETREEMODEL_H

#include <QtCore/QAbstractItemModel>

#include <memory>

#include <Corvane/corvane_export.h>

namespace Corvane {

class DeviceTreeModelPrivate;

/*!
    \class Corvane::DeviceTreeModel
    Every device of the calling thread as a live tree by parent UDI, for tree views and QML's
    TreeView.

    A device whose parent is not known (a root device, or one whose parent is unplugged) is a
    top-level row. The model follows the machine like DeviceModel: plugged devices are inserted
    under their parent, unplugged ones removed (their children move to the top level), a change
    of a value emits dataChanged() with exactly the roles that changed, and a new parent UDI moves
    the row. Children are in the order the devices were listed or plugged. The roles are those
    of DeviceModel::Roles, with the same names. One column. Like DeviceModel, ready is false
    until the first picture of the machine is complete.
*/
class CORVANE_EXPORT DeviceTreeModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
public:
    explicit DeviceTreeModel(QObject *parent = nullptr);
    ~DeviceTreeModel() override;

    /*! Whether the first picture of the machine is complete (DeviceNotifier::isReady()). */
    bool isReady() const;

    /*! The index of the device \a udi; invalid when it is not listed. */
    Q_INVOKABLE QModelIndex indexOf(const QString &udi) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void readyChanged();

private:
    std::unique_ptr<DeviceTreeModelPrivate> d_ptr;
    Q_DECLARE_PRIVATE(DeviceTreeModel)
    Q_DISABLE_COPY_MOVE(DeviceTreeModel)
};

} // namespace Corvane

#endif
