// SPDX-License-Identifier: MIT
// A small application for the control socket's tests: it holds the facades an application
// holds and prints, one line each, what they tell it. It serves its machine when
// CORVANE_FAKEHW_CONTROL names a socket, and ends on SIGTERM or when its input closes.
//
// Options: --serve PATH [--busy-ms N] [--unfinished-line-ms N] serves the machine on PATH
// with those limits instead; --quiet prints only "ready"; --idle makes no device call of its
// own; --exit-on-addition ends the process at once when a device is added, as an application
// that crashes in the middle of a command.
#include "backends/fake/fakecontrolserver.h"
#include "backends/fake/fakemanager.h"
#include "devicemanager_p.h"

#include <corvane/device.h>
#include <corvane/devicenotifier.h>
#include <corvane/interfaces/battery.h>
#include <corvane/interfaces/storageaccess.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Corvane;

namespace {

bool quiet = false;

void say(const QString &text)
{
    if (quiet && text != QLatin1String("ready"))
        return;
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

// Serves the thread's fake machine on path with limits of the command line.
void serve(const QStringList &arguments)
{
    using Corvane::Backends::Fake::FakeControlServer;
    using Corvane::Backends::Fake::FakeManager;
    const auto value = [&arguments](const char *option, int fallback) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
    };
    FakeControlServer::Limits limits;
    limits.busyTime = value("--busy-ms", limits.busyTime);
    limits.unfinishedLineTime = value("--unfinished-line-ms", limits.unfinishedLineTime);
    const QList<QObject *> backends = DeviceManagerPrivate::self()->backends();
    for (QObject *backend : backends) {
        if (auto *machine = qobject_cast<FakeManager *>(backend)) {
            const QString path = arguments.at(arguments.indexOf(QLatin1String("--serve")) + 1);
            new FakeControlServer(machine, path, limits);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    quiet = arguments.contains(QLatin1String("--quiet"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    if (arguments.contains(QLatin1String("--idle"))) {
        say(QStringLiteral("ready"));
        return app.exec();
    }

    DeviceNotifier *notifier = DeviceNotifier::instance();
    const bool exitOnAddition = arguments.contains(QLatin1String("--exit-on-addition"));
    QObject::connect(notifier, &DeviceNotifier::deviceAdded, [exitOnAddition](const QString &udi) {
        if (exitOnAddition)
            _exit(3);
        say(QStringLiteral("added ") + shortUdi(udi));
        watch(udi);
    });
    QObject::connect(notifier, &DeviceNotifier::deviceRemoved,
                     [](const QString &udi) { say(QStringLiteral("removed ") + shortUdi(udi)); });
    const QList<Device> devices = Device::allDevices();
    for (const Device &device : devices)
        watch(device.udi());
    if (arguments.contains(QLatin1String("--serve")))
        serve(arguments);

    say(QStringLiteral("ready"));
    return app.exec();
}
