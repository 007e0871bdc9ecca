// SPDX-License-Identifier: MIT
#ifndef CORVANE_QML_QMLFOREIGNTYPES_H
#define CORVANE_QML_QMLFOREIGNTYPES_H

#include <Corvane/Battery>
#include <Corvane/DeviceModel>
#include <Corvane/DeviceTreeModel>

#include <QtQml/qqml.h>

// The library's own classes, registered for QML as they are: their meta-objects stay
// untouched, and applications that do not use QML never see these declarations.

struct DeviceModelForeign
{
    Q_GADGET
    QML_FOREIGN(Corvane::DeviceModel)
    QML_NAMED_ELEMENT(DeviceModel)
};

struct DeviceTreeModelForeign
{
    Q_GADGET
    QML_FOREIGN(Corvane::DeviceTreeModel)
    QML_NAMED_ELEMENT(DeviceTreeModel)
};

// Battery's enumerations (Battery.Charging, ...) for comparisons with Device.chargeState.
struct BatteryForeign
{
    Q_GADGET
    QML_FOREIGN(Corvane::Battery)
    QML_NAMED_ELEMENT(Battery)
    QML_UNCREATABLE("Battery is a facade of a device; read it through Device.")
};

#endif
