// A small application for the control socket's tests: it holds the facades an application
// holds and prints, one line each, what they tell it. It serves its machine when
// CORVANE_FAKEHW_CONTROL names a socket, and ends on SIGTERM or when its input closes.
#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace Corvane;

namespace {

// Prints one line and flushes it at once. Output to a pipe is held back in a block buffer, so
// without the flush a test waiting for "ready" would read nothing until the application ends.
void say(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString shortUdi(const QString &udi)
{
    return udi.section(QLatin1Char('/'), -1);
}

// Connects to the device's facades, using the facade as sender and context, so a connection ends
// with it. The main function calls this again for a device that is added later. The lambdas copy
// udi because they run long after this function has returned.
void watch(const QString &udi)
{
    Device device(udi);
    if (auto *access = device.as<StorageAccess>()) {
        QObject::connect(access, &StorageAccess::accessibilityChanged, access,
                         [udi](bool accessible) {
                             say(QStringLiteral("accessible %1 %2")
                                         .arg(shortUdi(udi), accessible ? "true" : "false"));
                         });
        QObject::connect(access, &StorageAccess::setupDone, access,
                         [udi](ErrorType error) {
                             say(QStringLiteral("setupDone %1 %2").arg(shortUdi(udi)).arg(error));
                         });
    }
    if (auto *battery = device.as<Battery>()) {
        // Prints the signal's value and the value read back, so "energy 12.5 12.5" shows that the
        // property already agrees when the signal arrives.
        QObject::connect(battery, &Battery::energyChanged, battery, [battery](double energy) {
            say(QStringLiteral("energy %1 %2").arg(energy).arg(battery->energy()));
        });
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    DeviceNotifier *notifier = DeviceNotifier::instance();
    QObject::connect(notifier, &DeviceNotifier::deviceAdded, [](const QString &udi) {
        say(QStringLiteral("added ") + shortUdi(udi));
        watch(udi);
    });
    QObject::connect(notifier, &DeviceNotifier::deviceRemoved,
                     [](const QString &udi) { say(QStringLiteral("removed ") + shortUdi(udi)); });
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        watch(device.udi());

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[256];
        // Zero means the input was closed and a negative result is an error; both end the
        // application. Other input is read and dropped, or the notifier would keep firing.
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    // Printed after the connections above are made, so a test that waits for it misses no later
    // event.
    say(QStringLiteral("ready"));
    return app.exec();
}
