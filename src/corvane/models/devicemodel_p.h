// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICEMODEL_P_H
#define CORVANE_MODELS_DEVICEMODEL_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/device.h>
#include <corvane/predicate/predicate.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QVariant>

namespace Corvane {

class DeviceModel;
class DeviceWatcher;

class DeviceModelPrivate
{
public:
    struct Row
    {
        Device device;
        QList<QVariant> values;
    };

    explicit DeviceModelPrivate(DeviceModel *model);

    bool matches(const Device &device) const;
    int rowOf(const QString &udi) const;
    // Lists the matching devices anew, as a model reset.
    void reload();

    void onAdded(const QString &udi);
    void onRemoved(const QString &udi);
    void onChanged(const QString &udi);

    void insertRow(const Device &device);
    void removeRow(int row);

    DeviceModel *q;
    DeviceWatcher *watcher = nullptr;
    QString query;
    QString parentUdi;
    Predicate predicate;
    bool queryValid = true;
    QList<Row> rows;
    // The row of each listed UDI, so that a change finds its row without a scan.
    QHash<QString, int> rowByUdi;
};

} // namespace Corvane

#endif
