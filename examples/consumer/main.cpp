// SPDX-License-Identifier: MIT
// A small application on an installed Corvane: it lists the devices of the machine, the devices
// of one interface type and the devices matching a query, reads a battery, and follows hotplug.
//
//   corvane-consumer [--type <InterfaceType>] [--query <predicate>] [--replug <udi>] [--watch]
//
// The devices come from the machine file named by CORVANE_FAKEHW. --replug takes a device out
// of the fake machine and puts it back, as a test of the application would, to show the
// notifications arriving. --watch keeps running and reports every device added or removed.
#include <Corvane/Battery>
#include <Corvane/Device>
#include <Corvane/DeviceInterface>
#include <Corvane/DeviceNotifier>
#include <Corvane/FakeMachine>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

namespace {

void printDevices(QTextStream &out, const QString &title, const QList<Corvane::Device> &devices)
{
    out << title << " (" << devices.size() << "):\n";
    for (const Corvane::Device &device : devices)
        out << "  " << device.udi() << "  " << device.product() << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lists devices and reports the ones that are added or removed."));
    parser.addHelpOption();
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Interface type to list devices of."),
                                        QStringLiteral("name"), QStringLiteral("StorageVolume"));
    const QCommandLineOption queryOption(
        QStringLiteral("query"), QStringLiteral("Query to list the matching devices of."),
        QStringLiteral("predicate"),
        QStringLiteral("[StorageVolume.usage == 'FileSystem' AND IS StorageAccess]"));
    const QCommandLineOption replugOption(
        QStringLiteral("replug"), QStringLiteral("Unplug this device and plug it back."),
        QStringLiteral("udi"));
    const QCommandLineOption watchOption(QStringLiteral("watch"),
                                         QStringLiteral("Keep running and report hotplug events."));
    parser.addOptions({typeOption, queryOption, replugOption, watchOption});
    parser.process(app);

    QTextStream out(stdout);
    const QString typeName = parser.value(typeOption);
    const Corvane::DeviceInterface::Type type = Corvane::DeviceInterface::stringToType(typeName);
    if (Corvane::DeviceInterface::typeToString(type).isNull()) {
        QTextStream(stderr) << "Unknown interface type: " << typeName
                            << ". Run corvane-hw types for the list.\n";
        return 1;
    }

    // Hotplug: connected before anything is listed, so that no change goes unreported. By the
    // time these run, Device(udi) already reflects the change.
    Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
    QObject::connect(notifier, &Corvane::DeviceNotifier::deviceAdded, [&out](const QString &udi) {
        out << "Added: " << udi << "  " << Corvane::Device(udi).product() << Qt::endl;
    });
    QObject::connect(notifier, &Corvane::DeviceNotifier::deviceRemoved, [&out](const QString &udi) {
        out << "Removed: " << udi << "  valid: " << Corvane::Device(udi).isValid() << Qt::endl;
    });

    printDevices(out, QStringLiteral("All devices"), Corvane::Device::allDevices());
    printDevices(out, QStringLiteral("Devices with ") + Corvane::DeviceInterface::typeToString(type),
                 Corvane::Device::listFromType(type));

    const QString query = parser.value(queryOption);
    printDevices(out, QStringLiteral("Devices matching ") + query,
                 Corvane::Device::listFromQuery(query));

    // A typed view of a device: the battery's charge, read from the backend at each call.
    for (const Corvane::Device &device :
         Corvane::Device::listFromType(Corvane::DeviceInterface::Battery)) {
        if (const Corvane::Battery *battery = device.as<Corvane::Battery>())
            out << "Battery " << device.product() << ": " << battery->chargePercent() << "%\n";
    }

    if (parser.isSet(replugOption)) {
        const QString udi = parser.value(replugOption);
        if (!Corvane::FakeMachine::unplug(udi) || !Corvane::FakeMachine::plug(udi)) {
            QTextStream(stderr) << "Cannot replug " << udi
                                << ": no such device in the machine file.\n";
            return 1;
        }
    }

    out.flush();
    if (!parser.isSet(watchOption))
        return 0;
    return app.exec();
}
