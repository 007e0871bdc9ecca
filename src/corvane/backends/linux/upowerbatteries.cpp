// SPDX-License-Identifier: MIT
#include "upowerbatteries.h"

#include "linuxdevicestate.h"
#include "linuxmanager.h"
#include "upowerclient.h"

#include <cmath>

namespace Corvane {
namespace Backends {
namespace Linux {

using Type = Corvane::DeviceInterface::Type;

namespace {

// A property that is missing, not convertible or not finite reads as 0, so no NaN gets past the
// clamp in percent() into lround().
double number(const QVariantMap &properties, const char *name)
{
    bool ok = false;
    const double value = properties.value(QLatin1String(name)).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Percentages arrive as doubles; out-of-range values are clamped, not trusted.
int percent(const QVariantMap &properties, const char *name, int absent)
{
    if (!properties.contains(QLatin1String(name)))
        return absent;
    // 87.6 gives 88, 120 gives 100 and -3 gives 0. A value that is there but unreadable gives 0,
    // not absent.
    return int(std::lround(std::clamp(number(properties, name), 0.0, 100.0)));
}

qlonglong seconds(const QVariantMap &properties, const char *name)
{
    const qlonglong value = properties.value(QLatin1String(name)).toLongLong();
    return value > 0 ? value : 0;
}

} // namespace

UPowerBatteries::UPowerBatteries(LinuxManager *manager, const QDBusConnection &bus)
    : QObject(manager), m_manager(manager), m_client(new UPowerClient(bus, this))
{
    connect(m_client, &UPowerClient::activeChanged, this, &UPowerBatteries::activeChanged);
    connect(m_client, &UPowerClient::deviceAdded, this,
            [this](const QString &path) { attach(path, true); });
    connect(m_client, &UPowerClient::deviceRemoved, this, &UPowerBatteries::detach);
    connect(m_client, &UPowerClient::propertiesChanged, this,
            &UPowerBatteries::propertiesChanged);
    // The client is ready after its activeChanged(), so the batteries are announced by then.
    connect(m_client, &UPowerClient::ready, this, &UPowerBatteries::ready);
    // Started after the connections are made: without a bus, start() emits ready() before it
    // returns, and a later connection would miss it.
    m_client->start();
}

UPowerBatteries::~UPowerBatteries() = default;

// Ask this before waiting for ready(): without a bus the signal has already gone out inside the
// constructor.
bool UPowerBatteries::isReady() const
{
    return m_client->isReady();
}

// Missing properties fall back to defaults: an empty map reads as a battery that is not present,
// at 0 percent charge, with 100 percent capacity and rechargeable.
LinuxBatteryReading UPowerBatteries::reading(const QVariantMap &p)
{
    using Bat = Corvane::Battery;
    LinuxBatteryReading r;
    r.present = p.value(QStringLiteral("IsPresent")).toBool();
    r.type = UPowerClient::batteryType(p.value(QStringLiteral("Type")).toUInt());
    r.chargePercent = percent(p, "Percentage", 0);
    r.capacity = percent(p, "Capacity", 100);
    r.rechargeable = p.value(QStringLiteral("IsRechargeable"), true).toBool();
    r.powerSupply = p.value(QStringLiteral("PowerSupply")).toBool();
    // States 2 and 6 both become Discharging, so a TimeToEmpty of 5400 gives a remainingTime of
    // 5400 in either; in state 1 remainingTime is 0.
    r.chargeState = UPowerClient::chargeState(p.value(QStringLiteral("State")).toUInt());
    r.timeToEmpty = seconds(p, "TimeToEmpty");
    r.timeToFull = seconds(p, "TimeToFull");
    r.technology = UPowerClient::technology(p.value(QStringLiteral("Technology")).toUInt());
    r.energy = number(p, "Energy");
    r.energyFull = number(p, "EnergyFull");
    r.energyFullDesign = number(p, "EnergyFullDesign");
    r.energyRate = number(p, "EnergyRate");
    r.voltage = number(p, "Voltage");
    r.temperature = number(p, "Temperature");
    r.serial = p.value(QStringLiteral("Serial")).toString();
    // As with the kernel's reading: the time left while the battery runs the machine.
    r.remainingTime = r.chargeState == Bat::Discharging ? r.timeToEmpty : 0;
    return r;
}

QSharedPointer<LinuxDeviceState> UPowerBatteries::kernelBattery(const QString &nativePath) const
{
    // The service names a kernel battery by its sysfs name or path.
    if (nativePath.isEmpty())
        return {};
    for (const auto &state : m_manager->devices()) {
        const LinuxDeviceRecord &record = state->record();
        // value() is false for a UDI not in m_own, so only devices made by this class are skipped.
        // A kernel battery already joined is still found, which adopt() relies on.
        if (record.kind != LinuxDeviceRecord::PowerSupply || !record.offers(Type::Battery)
            || m_own.value(record.udi))
            continue;
        // A record with sysname BAT0 and devpath /devices/x/BAT0 matches BAT0, /devices/x/BAT0 and
        // /sys/devices/x/BAT0.
        if (nativePath == record.sysname || nativePath == record.devpath
            || nativePath == QLatin1String("/sys") + record.devpath)
            return state;
    }
    return {};
}

void UPowerBatteries::activeChanged(bool active)
{
    if (active) {
        // The client emits no deviceAdded() during its first reading, so the devices read by then
        // are attached here.
        for (const QString &path : m_client->devices())
            attach(path, true);
        return;
    }
    // The client has already forgotten its devices, so the paths come from m_udis. They are copied
    // first because detach() removes entries from it.
    const QStringList paths = m_udis.keys();
    for (const QString &path : paths)
        detach(path);
}

void UPowerBatteries::attach(const QString &path, bool announce)
{
    const QVariantMap properties = m_client->properties(path);
    // A path already joined is left alone, so attaching twice does no harm. A missing Type reads
    // as 0, which is no battery kind.
    if (m_udis.contains(path)
        || !UPowerClient::isBatteryKind(properties.value(QStringLiteral("Type")).toUInt()))
        return;
    if (const auto state =
                kernelBattery(properties.value(QStringLiteral("NativePath")).toString())) {
        m_udis.insert(path, state->udi());
        m_own.insert(state->udi(), false);
        state->setPowerService(properties);
        return;
    }
    const LinuxDeviceRecord battery = ownBattery(path, properties);
    // Two paths with the same last element give the same UDI. The second is not recorded, so its
    // removal cannot take away the first one's device.
    if (m_manager->devices().contains(battery.udi))
        return;
    // Both maps are filled before addDevice(), so a kernelBattery() lookup made during that call
    // already skips the new device.
    m_udis.insert(path, battery.udi);
    m_own.insert(battery.udi, true);
    m_manager->addDevice(battery, announce);
}

LinuxDeviceRecord UPowerBatteries::ownBattery(const QString &path,
                                              const QVariantMap &properties) const
{
    LinuxDeviceRecord battery;
    battery.udi = m_manager->udiRoot() + QLatin1String("/upower/")
            + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    battery.kind = LinuxDeviceRecord::PowerSupply;
    battery.addType(Type::Battery);
    battery.vendor = properties.value(QStringLiteral("Vendor")).toString();
    battery.product = properties.value(QStringLiteral("Model")).toString();
    // A vendor without a model is left out: the description is then just "Battery".
    battery.description = battery.product.isEmpty()
            ? QStringLiteral("Battery")
            : (battery.vendor.isEmpty() ? battery.product : battery.vendor + u' ' + battery.product);
    battery.icon = QStringLiteral("battery");
    battery.powerService = properties;
    return battery;
}

void UPowerBatteries::detach(const QString &path)
{
    // An unknown path, such as line power or one already detached, yields an empty UDI and ends
    // here.
    const QString udi = m_udis.take(path);
    if (udi.isEmpty())
        return;
    // Both entries are dropped before the device is looked up, so none stays behind when the
    // device has already left the manager.
    const bool own = m_own.take(udi);
    const auto state = m_manager->devices().find(udi);
    if (!state)
        return;
    if (own)
        m_manager->removeDevice(udi);
    else
        state->setPowerService(QVariantMap());
}

void UPowerBatteries::propertiesChanged(const QString &path)
{
    // The client merges a change into its cache before signalling it, so the full current map is
    // passed on, not just the changed values.
    if (const auto state = m_manager->devices().find(m_udis.value(path)))
        state->setPowerService(m_client->properties(path));
}

// The state must already be among the manager's devices(), because kernelBattery() searches there.
void UPowerBatteries::adopt(const QSharedPointer<LinuxDeviceState> &state)
{
    if (!m_client->isActive())
        return;
    for (const QString &path : m_client->devices()) {
        const QString native =
                m_client->properties(path).value(QStringLiteral("NativePath")).toString();
        // state must not be null: a path without a kernel battery gives null here and would
        // compare equal.
        if (kernelBattery(native) != state)
            continue;
        // A battery that the kernel took away and gave back is joined to the service anew.
        m_udis.remove(path);
        // attach() returns early for a path still in m_udis, hence the removal just before.
        attach(path, false);
        return;
    }
}

} // namespace Linux
} // namespace Backends
} // namespace Corvane
