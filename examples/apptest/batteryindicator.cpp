// SPDX-License-Identifier: MIT
#include "batteryindicator.h"

#include <Corvane/Battery>
#include <Corvane/Device>
#include <Corvane/DeviceNotifier>

// Keeps a text in step with one battery, whose udi is chosen once, when the object is built. Both
// hotplug signals are filtered by that udi: an arrival fetches a new facade and listens to it, a
// removal only rebuilds the text, and charge changes go straight to the rebuild.
BatteryIndicator::BatteryIndicator()
{
    const QList<Corvane::Device> batteries = Corvane::Device::listFromQuery(
        QStringLiteral("Battery.type == 'PrimaryBattery'"));
    if (!batteries.isEmpty())
        m_udi = batteries.constFirst().udi();

    // The battery's facade is destroyed when its device goes away; follow the device.
    auto *notifier = Corvane::DeviceNotifier::instance();
    connect(notifier, &Corvane::DeviceNotifier::deviceAdded, this, [this](const QString &udi) {
        if (udi == m_udi)
            attach();
    });
    connect(notifier, &Corvane::DeviceNotifier::deviceRemoved, this, [this](const QString &udi) {
        if (udi == m_udi)
            update();
    });
    attach();
}

void BatteryIndicator::attach()
{
    m_battery = Corvane::Device(m_udi).as<Corvane::Battery>();
    if (m_battery)
        connect(m_battery, &Corvane::Battery::chargePercentChanged, this, &BatteryIndicator::update);
    update();
}

void BatteryIndicator::update()
{
    const QString text = m_battery ? QStringLiteral("%1%").arg(m_battery->chargePercent())
                                   : QStringLiteral("no battery");
    // Several signals can lead to the same text; listeners hear only of a real difference, such as
    // 75% becoming 74%.
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}
