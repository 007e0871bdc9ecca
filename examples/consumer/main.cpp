// Lists the devices of the machine, then the devices that offer one interface type, and reports
// devices that appear or disappear.
//
//   corvane-consumer [--type <InterfaceType>] [--watch]
//
// --type picks the interface type by name (default StorageVolume). --watch keeps running and
// prints a line for every device that is added or removed. The devices come from the machine
// file named by CORVANE_FAKEHW.
#include <Corvane/Device>
#include <Corvane/DeviceInterface>
#include <Corvane/DeviceNotifier>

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
    const QCommandLineOption watchOption(QStringLiteral("watch"),
                                         QStringLiteral("Keep running and report hotplug events."));
    parser.addOption(typeOption);
    parser.addOption(watchOption);
    parser.process(app);

    QTextStream out(stdout);
    const QString typeName = parser.value(typeOption);
    const Corvane::DeviceInterface::Type type = Corvane::DeviceInterface::stringToType(typeName);
    if (type == Corvane::DeviceInterface::Unknown) {
        QTextStream(stderr) << "Unknown interface type: " << typeName << '\n';
        return 1;
    }

    // Hotplug events, connected before listing so that no change goes unreported.
    Corvane::DeviceNotifier *notifier = Corvane::DeviceNotifier::instance();
    QObject::connect(notifier, &Corvane::DeviceNotifier::deviceAdded, [&out](const QString &udi) {
        out << "Added: " << udi << "  " << Corvane::Device(udi).product() << Qt::endl;
    });
    QObject::connect(notifier, &Corvane::DeviceNotifier::deviceRemoved,
                     [&out](const QString &udi) { out << "Removed: " << udi << Qt::endl; });

    printDevices(out, QStringLiteral("All devices"), Corvane::Device::allDevices());
    printDevices(out, QStringLiteral("Devices with ") + Corvane::DeviceInterface::typeToString(type),
                 Corvane::Device::listFromType(type));

    // Query section: the devices matching a query text, listed with
    // printDevices(out, QStringLiteral("Devices matching ") + query,
    //              Corvane::Device::listFromQuery(query));
    // once the library answers queries. It is printed after the type section, so the lines
    // above keep their order.

    out.flush();
    if (!parser.isSet(watchOption))
        return 0;
    return app.exec();
}
