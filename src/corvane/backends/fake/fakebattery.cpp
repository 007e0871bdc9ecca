#include "fakebattery.h"

#include "fakedevice.h"

#include <limits>

namespace Corvane {
namespace Backends {
namespace Fake {

namespace {

const FakeDeviceInterface::Name<Corvane::Battery::BatteryType> batteryTypeNames[] = {
    {"pda", Corvane::Battery::PdaBattery},
    {"ups", Corvane::Battery::UpsBattery},
    {"primary", Corvane::Battery::PrimaryBattery},
    {"mouse", Corvane::Battery::MouseBattery},
    {"keyboard", Corvane::Battery::KeyboardBattery},
    {"keyboard_mouse", Corvane::Battery::KeyboardMouseBattery},
    {"camera", Corvane::Battery::CameraBattery},
    {"gaminginput", Corvane::Battery::GamingInputBattery},
    {"bluetooth", Corvane::Battery::BluetoothBattery},
    {"tablet", Corvane::Battery::TabletBattery},
};

// "noCharge" is written but never matched on reading: any unknown text reads as NoCharge too.
const FakeDeviceInterface::Name<Corvane::Battery::ChargeState> chargeStateNames[] = {
    {"charging", Corvane::Battery::Charging},
    {"discharging", Corvane::Battery::Discharging},
    {"fullyCharged", Corvane::Battery::FullyCharged},
};

QString chargeStateName(Corvane::Battery::ChargeState state)
{
    switch (state) {
    case Corvane::Battery::NoCharge:
        return QStringLiteral("noCharge");
    case Corvane::Battery::Charging:
        return QStringLiteral("charging");
    case Corvane::Battery::Discharging:
        return QStringLiteral("discharging");
    case Corvane::Battery::FullyCharged:
        return QStringLiteral("fullyCharged");
    }
    return QStringLiteral("");
}

// current * 100 / full, truncated toward zero. The product is taken in 64 bits, so it cannot
// overflow; a quotient outside the int range (only possible with a current level far above
// the full level) saturates at the nearest int bound.
int percentOf(int current, int full)
{
    if (full < 1)
        return 0;
    const qint64 percent = qint64(current) * 100 / full;
    if (percent > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (percent < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(percent);
}

} // namespace

FakeBattery::FakeBattery(FakeDevice *device)
    : FakeDeviceInterface(device)
{
}

FakeBattery::~FakeBattery() = default;

bool FakeBattery::isPresent() const
{
    return readBool(QStringLiteral("isPresent"));
}

Corvane::Battery::BatteryType FakeBattery::type() const
{
    return readName(QStringLiteral("batteryType"), batteryTypeNames,
                    Corvane::Battery::UnknownBattery);
}

int FakeBattery::chargePercent() const
{
    return percentOf(readInt(QStringLiteral("currentLevel")),
                     readInt(QStringLiteral("lastFullLevel")));
}

int FakeBattery::capacity() const
{
    return readInt(QStringLiteral("capacity"));
}

bool FakeBattery::isRechargeable() const
{
    return readBool(QStringLiteral("isRechargeable"));
}

bool FakeBattery::isPowerSupply() const
{
    return readBool(QStringLiteral("isPowerSupply"));
}

Corvane::Battery::ChargeState FakeBattery::chargeState() const
{
    return readName(QStringLiteral("chargeState"), chargeStateNames, Corvane::Battery::NoCharge);
}

qlonglong FakeBattery::timeToEmpty() const
{
    return readLongLong(QStringLiteral("timeToEmpty"));
}

qlonglong FakeBattery::timeToFull() const
{
    return readLongLong(QStringLiteral("timeToFull"));
}

void FakeBattery::setChargeState(Corvane::Battery::ChargeState newState)
{
    hostDevice()->setProperty(QStringLiteral("chargeState"), chargeStateName(newState));
    const QString udi = hostDevice()->udi();
    Q_EMIT chargeStateChanged(newState, udi);
}

void FakeBattery::setChargeLevel(int newLevel)
{
    hostDevice()->setProperty(QStringLiteral("currentLevel"), newLevel);
    const int percent = chargePercent();
    const QString udi = hostDevice()->udi();
    Q_EMIT chargePercentChanged(percent, udi);
}

template<typename Value, typename Signal>
void FakeBattery::store(const char *key, const Value &value, Value (FakeBattery::*getter)() const,
                        Signal signal)
{
    hostDevice()->setProperty(QLatin1String(key), QVariant::fromValue(value));
    const Value now = (this->*getter)();
    const QString udi = hostDevice()->udi();
    Q_EMIT(this->*signal)(now, udi);
}

void FakeBattery::setPresent(bool present)
{
    store("isPresent", present, &FakeBattery::isPresent, &FakeBattery::presentStateChanged);
}

void FakeBattery::setCapacity(int capacity)
{
    store("capacity", capacity, &FakeBattery::capacity, &FakeBattery::capacityChanged);
}

void FakeBattery::setPowerSupply(bool powerSupply)
{
    store("isPowerSupply", powerSupply, &FakeBattery::isPowerSupply,
          &FakeBattery::powerSupplyStateChanged);
}

void FakeBattery::setTimeToEmpty(qlonglong seconds)
{
    store("timeToEmpty", seconds, &FakeBattery::timeToEmpty, &FakeBattery::timeToEmptyChanged);
}

void FakeBattery::setTimeToFull(qlonglong seconds)
{
    store("timeToFull", seconds, &FakeBattery::timeToFull, &FakeBattery::timeToFullChanged);
}

void FakeBattery::setEnergy(double energy)
{
    store("energy", energy, &FakeBattery::energy, &FakeBattery::energyChanged);
}

void FakeBattery::setEnergyFull(double energy)
{
    store("energyFull", energy, &FakeBattery::energyFull, &FakeBattery::energyFullChanged);
}

void FakeBattery::setEnergyFullDesign(double energy)
{
    store("energyFullDesign", energy, &FakeBattery::energyFullDesign,
          &FakeBattery::energyFullDesignChanged);
}

void FakeBattery::setEnergyRate(double rate)
{
    store("energyRate", rate, &FakeBattery::energyRate, &FakeBattery::energyRateChanged);
}

void FakeBattery::setVoltage(double voltage)
{
    store("voltage", voltage, &FakeBattery::voltage, &FakeBattery::voltageChanged);
}

void FakeBattery::setTemperature(double temperature)
{
    store("temperature", temperature, &FakeBattery::temperature,
          &FakeBattery::temperatureChanged);
}

void FakeBattery::setRemainingTime(qlonglong seconds)
{
    store("remainingTime", seconds, &FakeBattery::remainingTime,
          &FakeBattery::remainingTimeChanged);
}

void FakeBattery::setRechargeable(bool rechargeable)
{
    hostDevice()->setProperty(QStringLiteral("isRechargeable"), rechargeable);
}

Corvane::Battery::Technology FakeBattery::technology() const
{
    return Corvane::Battery::Technology(readInt(QStringLiteral("technology")));
}

double FakeBattery::energy() const
{
    return readDouble(QStringLiteral("energy"));
}

double FakeBattery::energyFull() const
{
    return readDouble(QStringLiteral("energyFull"));
}

double FakeBattery::energyFullDesign() const
{
    return readDouble(QStringLiteral("energyFullDesign"));
}

double FakeBattery::energyRate() const
{
    return readDouble(QStringLiteral("energyRate"));
}

double FakeBattery::voltage() const
{
    return readDouble(QStringLiteral("voltage"));
}

double FakeBattery::temperature() const
{
    return readDouble(QStringLiteral("temperature"));
}

QString FakeBattery::serial() const
{
    return readString(QStringLiteral("serial"));
}

qlonglong FakeBattery::remainingTime() const
{
    return readLongLong(QStringLiteral("remainingTime"));
}

} // namespace Fake
} // namespace Backends
} // namespace Corvane
