// SPDX-License-Identifier: MIT
#ifndef CORVANE_MODELS_DEVICEROLES_P_H
#define CORVANE_MODELS_DEVICEROLES_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Corvane {

class Device;

// The values a device shows in the models' rows, read once per change into a snapshot, so that
// a change is reported with exactly the roles whose values differ from the last snapshot.
namespace DeviceRoles {

// Every role in snapshot order.
const QList<int> &roles();
QHash<int, QByteArray> names();

// The value of each role of roles(), in that order.
QList<QVariant> snapshot(const Device &device);
// The value of role in a snapshot; invalid for a role the models do not offer.
QVariant value(const QList<QVariant> &snapshot, int role);
// The roles whose values differ between two snapshots, in snapshot order.
QList<int> changedRoles(const QList<QVariant> &before, const QList<QVariant> &after);

// The names of the interface types device offers, in the order of the type enumeration.
QStringList interfaceTypeNames(const Device &device);
// The drive that holds device: the device itself when it is a StorageDrive, else the nearest
// one above it; an invalid device when there is none.
Device holdingDrive(const Device &device);

} // namespace DeviceRoles
} // namespace Corvane

#endif
