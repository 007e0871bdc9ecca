// SPDX-License-Identifier: MIT
#include "devicetreemodel.h"
#include "devicetreemodel_p.h"

#include "devicemodel.h"
#include "deviceroles_p.h"
#include "devicewatcher_p.h"

namespace Corvane {

// Keeps a live tree of devices and presents it to views as a one-column item model. The map owns
// the nodes, while the parent and children pointers only link them, with root standing for the
// invisible top. The constructor connects the watcher and then fills the tree with load(); after
// that each change arrives as a UDI and becomes an insertion, a removal, a data change or a move.
// A model index carries the pointer of its node, so a node has to live as long as its row is
// listed. data() answers from the snapshot in the node and does not read the device.
DeviceTreeModelPrivate::DeviceTreeModelPrivate(DeviceTreeModel *model)
    : q(model)
{
}

// An invalid index stands for the root, so callers treat top-level rows like any others. The
// pointer is used as it stands, so a valid index must come from this model and name a node that is
// still listed.
DeviceTreeModelPrivate::Node *DeviceTreeModelPrivate::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer())
                           : const_cast<Node *>(&root);
}

// The root and a node that is not linked yet have no index of their own and give an invalid one.
// The row is searched for among the siblings and not stored, so insertions and removals leave
// nothing to renumber.
QModelIndex DeviceTreeModelPrivate::indexOf(Node *node) const
{
    if (!node || node == &root || !node->parent)
        return QModelIndex();
    return q->createIndex(node->parent->children.indexOf(node), 0, node);
}

DeviceTreeModelPrivate::Node *DeviceTreeModelPrivate::find(const QString &udi) const
{
    const auto it = nodes.find(udi);
    return it == nodes.end() ? nullptr : it->second.get();
}

DeviceTreeModelPrivate::Node *DeviceTreeModelPrivate::placeFor(Node *node) const
{
    Node *candidate = find(node->device.parentUdi());
    // Climbs from the wanted parent to the top to see whether node is among its ancestors. If A
    // lies below B and B now names A as its parent, the walk goes from A to B, meets B itself and
    // answers the root. A device that names itself is caught at the first step.
    for (Node *up = candidate; up; up = up->parent) {
        if (up == node)
            return const_cast<Node *>(&root);
    }
    return candidate ? candidate : const_cast<Node *>(&root);
}

void DeviceTreeModelPrivate::move(Node *node, Node *to)
{
    Node *from = node->parent;
    // A node that is already in place keeps its position among its siblings; going on would append
    // it at the end.
    if (from == to)
        return;
    const int row = from->children.indexOf(node);
    // Both indexes are worked out before the lists change, as the view must be told of the old
    // places first. The destination row is the size of the target list, which means after its last
    // child.
    q->beginMoveRows(indexOf(from), row, row, indexOf(to), to->children.size());
    from->children.removeAt(row);
    to->children.append(node);
    node->parent = to;
    q->endMoveRows();
}

void DeviceTreeModelPrivate::load()
{
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices) {
        auto node = std::make_unique<Node>();
        node->device = device;
        node->values = DeviceRoles::snapshot(device);
        nodes[device.udi()] = std::move(node);
    }
    // A second pass, because a device can be listed before its parent. If A and B name each other,
    // A goes below B first, and B then finds itself above A and goes to the root.
    for (const Device &device : devices) {
        Node *node = find(device.udi());
        Node *parent = placeFor(node);
        node->parent = parent;
        parent->children.append(node);
    }
}

void DeviceTreeModelPrivate::onAdded(const QString &udi)
{
    const Device device(udi);
    // A UDI that is already listed is ignored, so a repeated announcement does not make a second
    // row.
    if (find(udi) || !device.isValid())
        return;
    auto owned = std::make_unique<Node>();
    Node *node = owned.get();
    node->device = device;
    node->values = DeviceRoles::snapshot(device);
    // The node has to be in the map before the loop below, where placeFor() finds it as the parent
    // of waiting devices.
    nodes[udi] = std::move(owned);
    Node *parent = placeFor(node);
    q->beginInsertRows(indexOf(parent), parent->children.size(), parent->children.size());
    node->parent = parent;
    parent->children.append(node);
    q->endInsertRows();
    // Top-level devices that were waiting for this parent move below it.
    const QList<Node *> orphans = root.children;
    // The loop runs over a copy, since move() takes nodes out of root.children.
    for (Node *orphan : orphans) {
        if (orphan != node && placeFor(orphan) == node)
            move(orphan, node);
    }
}

void DeviceTreeModelPrivate::onRemoved(const QString &udi)
{
    Node *node = find(udi);
    if (!node)
        return;
    // The children leave before their parent goes, or their parent pointers would refer to a
    // destroyed node. The list is copied because move() shortens the original.
    const QList<Node *> children = node->children;
    for (Node *child : children)
        move(child, &root);
    Node *parent = node->parent;
    const int row = parent->children.indexOf(node);
    q->beginRemoveRows(indexOf(parent), row, row);
    parent->children.removeAt(row);
    // Erasing destroys the node, so it is unlinked from its parent first and must not be used
    // afterwards.
    nodes.erase(udi);
    q->endRemoveRows();
}

void DeviceTreeModelPrivate::onChanged(const QString &udi)
{
    Node *node = find(udi);
    if (!node)
        return;
    // The signal only says that something may have changed; comparing with the stored snapshot
    // shows what did, and an equal one ends here without a signal.
    QList<QVariant> values = DeviceRoles::snapshot(node->device);
    const QList<int> changed = DeviceRoles::changedRoles(node->values, values);
    if (changed.isEmpty())
        return;
    // Stored before the signal, because a view calls data() from its slot and must see the new
    // values.
    node->values = std::move(values);
    const QModelIndex at = indexOf(node);
    Q_EMIT q->dataChanged(at, at, changed);
    // The move comes after dataChanged(), since it can make the row in the index stale. The
    // children stay linked to the node and go along.
    if (changed.contains(DeviceModel::ParentUdiRole))
        move(node, placeFor(node));
}

DeviceTreeModel::DeviceTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , d_ptr(std::make_unique<DeviceTreeModelPrivate>(this))
{
    Q_D(DeviceTreeModel);
    // The model is the parent of the watcher and frees it; the private object only borrows the
    // pointer.
    d->watcher = new DeviceWatcher(this);
    connect(d->watcher, &DeviceWatcher::deviceAdded, this,
            [d](const QString &udi) { d->onAdded(udi); });
    connect(d->watcher, &DeviceWatcher::deviceRemoved, this,
            [d](const QString &udi) { d->onRemoved(udi); });
    connect(d->watcher, &DeviceWatcher::deviceChanged, this,
            [d](const QString &udi) { d->onChanged(udi); });
    connect(d->watcher, &DeviceWatcher::readyChanged, this, &DeviceTreeModel::readyChanged);
    d->load();
}

// Defined here, where the private class is complete, as std::unique_ptr needs that to delete it.
DeviceTreeModel::~DeviceTreeModel() = default;

bool DeviceTreeModel::isReady() const
{
    Q_D(const DeviceTreeModel);
    return d->watcher->isReady();
}

QModelIndex DeviceTreeModel::indexOf(const QString &udi) const
{
    Q_D(const DeviceTreeModel);
    return d->indexOf(d->find(udi));
}

QModelIndex DeviceTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    Q_D(const DeviceTreeModel);
    // hasIndex() checks the row and column against rowCount() and columnCount(), so at(row) below
    // stays within the list.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, d->node(parent)->children.at(row));
}

QModelIndex DeviceTreeModel::parent(const QModelIndex &child) const
{
    Q_D(const DeviceTreeModel);
    if (!child.isValid())
        return QModelIndex();
    return d->indexOf(d->node(child)->parent);
}

int DeviceTreeModel::rowCount(const QModelIndex &parent) const
{
    Q_D(const DeviceTreeModel);
    // Only the first column has children. An invalid index has column -1 and passes on to the
    // root.
    if (parent.column() > 0)
        return 0;
    return d->node(parent)->children.size();
}

int DeviceTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DeviceTreeModel::data(const QModelIndex &index, int role) const
{
    Q_D(const DeviceTreeModel);
    // Turns away invalid indexes, those of another model and those out of range before the node
    // pointer is used.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    return DeviceRoles::value(d->node(index)->values, role);
}

QHash<int, QByteArray> DeviceTreeModel::roleNames() const
{
    return DeviceRoles::names();
}

} // namespace Corvane
