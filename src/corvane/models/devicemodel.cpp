// SPDX-License-Identifier: MIT
#include "devicemodel.h"
#include "devicemodel_p.h"

#include "deviceroles_p.h"
#include "devicewatcher_p.h"

namespace Corvane {

// Keeps a flat list of the devices that match a query and an optional parent, and keeps it current
// from the signals of a DeviceWatcher. The constructor and the setters rebuild everything with
// reload(); between rebuilds onAdded(), onRemoved() and onChanged() adjust one row at a time. rows
// holds each device with a snapshot of its role values, and rowByUdi maps its udi to its row, so
// the two must change together. data() reads the snapshots and not the devices, so views see the
// values last announced to them.
DeviceModelPrivate::DeviceModelPrivate(DeviceModel *model)
    : q(model)
{
}

// Decides membership for both reload() and the watcher's signals. An invalid query matches
// nothing, so no signal can add a row to the emptied model. An empty parentUdi means no
// restriction; otherwise only direct children pass.
bool DeviceModelPrivate::matches(const Device &device) const
{
    if (!queryValid || !device.isValid())
        return false;
    if (!parentUdi.isEmpty() && device.parentUdi() != parentUdi)
        return false;
    // The blank test must stay the same as in reload(), which leaves predicate default-constructed
    // for a blank query.
    return query.trimmed().isEmpty() || predicate.matches(device);
}

int DeviceModelPrivate::rowOf(const QString &udi) const
{
    return rowByUdi.value(udi, -1);
}

void DeviceModelPrivate::reload()
{
    const int before = rows.size();
    // The reset is announced before rows is touched, as the model contract of Qt demands.
    q->beginResetModel();
    rows.clear();
    rowByUdi.clear();
    const bool everything = query.trimmed().isEmpty();
    predicate = everything ? Predicate() : Predicate::fromString(query);
    queryValid = everything || predicate.isValid();
    if (queryValid) {
        // allDevices() knows nothing of parentUdi, so matches() below still has to filter by it.
        const QList<Device> devices = everything ? Device::allDevices()
                                                 : Device::listFromQuery(predicate, parentUdi);
        for (const Device &device : devices) {
            if (matches(device) && !rowByUdi.contains(device.udi())) {
                // The size before the append is the new row's number: 0 for the first device.
                rowByUdi.insert(device.udi(), rows.size());
                rows.append({device, DeviceRoles::snapshot(device)});
            }
        }
    }
    q->endResetModel();
    // Swapping three devices for three others changes no count; the reset alone tells views about
    // it.
    if (rows.size() != before)
        Q_EMIT q->countChanged();
}

void DeviceModelPrivate::insertRow(const Device &device)
{
    // New devices go to the end, so no existing row number in rowByUdi shifts.
    const int row = rows.size();
    q->beginInsertRows(QModelIndex(), row, row);
    rowByUdi.insert(device.udi(), row);
    rows.append({device, DeviceRoles::snapshot(device)});
    q->endInsertRows();
    Q_EMIT q->countChanged();
}

void DeviceModelPrivate::removeRow(int row)
{
    q->beginRemoveRows(QModelIndex(), row, row);
    // The udi is read from the row, so this has to come before removeAt().
    rowByUdi.remove(rows.at(row).device.udi());
    rows.removeAt(row);
    // Later rows move up by one: removing row 1 of A, B, C, D sets C from 2 to 1 and D from 3 to
    // 2. This is done before endRemoveRows(), whose listeners may call indexOf().
    for (int later = row; later < rows.size(); ++later)
        rowByUdi[rows.at(later).device.udi()] = later;
    q->endRemoveRows();
    Q_EMIT q->countChanged();
}

void DeviceModelPrivate::onAdded(const QString &udi)
{
    const Device device(udi);
    // A udi already listed is skipped; a second row for it would break the one row per udi that
    // rowByUdi relies on.
    if (rowOf(udi) < 0 && matches(device))
        insertRow(device);
}

void DeviceModelPrivate::onRemoved(const QString &udi)
{
    const int row = rowOf(udi);
    if (row >= 0)
        removeRow(row);
}

// A change can also move a device into or out of the query, so this may insert or remove a row as
// well as update one.
void DeviceModelPrivate::onChanged(const QString &udi)
{
    const int row = rowOf(udi);
    const Device device = row >= 0 ? rows.at(row).device : Device(udi);
    const bool match = matches(device);
    if (row < 0) {
        if (match)
            insertRow(device);
        return;
    }
    if (!match) {
        removeRow(row);
        return;
    }
    QList<QVariant> values = DeviceRoles::snapshot(device);
    const QList<int> changed = DeviceRoles::changedRoles(rows.at(row).values, values);
    // A change that touches no role value stays silent, which spares views a repaint.
    if (changed.isEmpty())
        return;
    // Stored before dataChanged(), because views answer that signal by calling data().
    rows[row].values = std::move(values);
    const QModelIndex at = q->index(row);
    Q_EMIT q->dataChanged(at, at, changed);
}

DeviceModel::DeviceModel(QObject *parent)
    : DeviceModel(QString(), QString(), parent)
{
}

DeviceModel::DeviceModel(const QString &query, const QString &parentUdi, QObject *parent)
    : QAbstractListModel(parent)
    , d_ptr(std::make_unique<DeviceModelPrivate>(this))
{
    Q_D(DeviceModel);
    d->query = query;
    d->parentUdi = parentUdi;
    // The watcher is a child of the model and is deleted with it. It is connected before the first
    // reload(), and query and parentUdi are set by then, as reload() reads both.
    d->watcher = new DeviceWatcher(this);
    connect(d->watcher, &DeviceWatcher::deviceAdded, this,
            [d](const QString &udi) { d->onAdded(udi); });
    connect(d->watcher, &DeviceWatcher::deviceRemoved, this,
            [d](const QString &udi) { d->onRemoved(udi); });
    connect(d->watcher, &DeviceWatcher::deviceChanged, this,
            [d](const QString &udi) { d->onChanged(udi); });
    connect(d->watcher, &DeviceWatcher::readyChanged, this, &DeviceModel::readyChanged);
    d->reload();
}

// Defined here, where devicemodel_p.h is included, so that destroying d_ptr sees the complete
// DeviceModelPrivate.
DeviceModel::~DeviceModel() = default;

QString DeviceModel::query() const
{
    Q_D(const DeviceModel);
    return d->query;
}

void DeviceModel::setQuery(const QString &query)
{
    Q_D(DeviceModel);
    if (d->query == query)
        return;
    d->query = query;
    // The rows are rebuilt before queryChanged(), so its listeners already see the new rows and
    // isQueryValid().
    d->reload();
    Q_EMIT queryChanged();
}

bool DeviceModel::isQueryValid() const
{
    Q_D(const DeviceModel);
    return d->queryValid;
}

QString DeviceModel::parentUdi() const
{
    Q_D(const DeviceModel);
    return d->parentUdi;
}

void DeviceModel::setParentUdi(const QString &udi)
{
    Q_D(DeviceModel);
    if (d->parentUdi == udi)
        return;
    d->parentUdi = udi;
    d->reload();
    Q_EMIT parentUdiChanged();
}

int DeviceModel::count() const
{
    Q_D(const DeviceModel);
    return d->rows.size();
}

bool DeviceModel::isReady() const
{
    Q_D(const DeviceModel);
    return d->watcher->isReady();
}

int DeviceModel::indexOf(const QString &udi) const
{
    Q_D(const DeviceModel);
    return d->rowOf(udi);
}

QString DeviceModel::udiAt(int row) const
{
    Q_D(const DeviceModel);
    return row >= 0 && row < d->rows.size() ? d->rows.at(row).device.udi() : QString();
}

int DeviceModel::rowCount(const QModelIndex &parent) const
{
    Q_D(const DeviceModel);
    // Only the invisible root has rows; a valid parent is a list item, which has no children.
    return parent.isValid() ? 0 : d->rows.size();
}

QVariant DeviceModel::data(const QModelIndex &index, int role) const
{
    Q_D(const DeviceModel);
    // Also rejects an index of another model or a row out of range, which rows.at() below must not
    // get.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return DeviceRoles::value(d->rows.at(index.row()).values, role);
}

QHash<int, QByteArray> DeviceModel::roleNames() const
{
    return DeviceRoles::names();
}

} // namespace Corvane
