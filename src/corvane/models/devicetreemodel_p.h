// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICETREEMODEL_P_H
#define CORVANE_MODELS_DEVICETREEMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/device.h>

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtCore/QVariant>

#include <map>
#include <memory>

namespace Corvane {

class DeviceTreeModel;
class DeviceWatcher;

class DeviceTreeModelPrivate
{
public:
    struct Node
    {
        Device device;
        QList<QVariant> values;
        Node *parent = nullptr;
        QList<Node *> children;
    };

    explicit DeviceTreeModelPrivate(DeviceTreeModel *model);

    Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(Node *node) const;
    Node *find(const QString &udi) const;
    // The node that should hold node: its parent device's node, unless that is missing or
    // would put node below itself; the root otherwise.
    Node *placeFor(Node *node) const;
    void move(Node *node, Node *to);

    void load();
    void onAdded(const QString &udi);
    void onRemoved(const QString &udi);
    void onChanged(const QString &udi);

    DeviceTreeModel *q;
    DeviceWatcher *watcher = nullptr;
    Node root;
    std::map<QString, std::unique_ptr<Node>> nodes;
};

} // namespace Corvane

#endif
