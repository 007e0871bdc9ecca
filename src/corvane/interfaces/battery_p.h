// SPDX-License-Identifier: MIT
#ifndef CORVANE_INTERFACES_BATTERY_P_H
#define CORVANE_INTERFACES_BATTERY_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <corvane/interfaces/battery.h>

namespace Corvane {

// Calls visit(signal, name) for each signal of Battery that carries one plain value and the
// udi: every change signal but those of the charge, which carry an enum or a percentage.
template<typename Visit>
void forEachBatteryValueSignal(Visit &&visit)
{
    visit(&Battery::presentStateChanged, "presentStateChanged");
    visit(&Battery::capacityChanged, "capacityChanged");
    visit(&Battery::powerSupplyStateChanged, "powerSupplyStateChanged");
    visit(&Battery::timeToEmptyChanged, "timeToEmptyChanged");
    visit(&Battery::timeToFullChanged, "timeToFullChanged");
    visit(&Battery::energyChanged, "energyChanged");
    visit(&Battery::energyFullChanged, "energyFullChanged");
    visit(&Battery::energyFullDesignChanged, "energyFullDesignChanged");
    visit(&Battery::energyRateChanged, "energyRateChanged");
    visit(&Battery::voltageChanged, "voltageChanged");
    visit(&Battery::temperatureChanged, "temperatureChanged");
    visit(&Battery::remainingTimeChanged, "remainingTimeChanged");
}

} // namespace Corvane

#endif
