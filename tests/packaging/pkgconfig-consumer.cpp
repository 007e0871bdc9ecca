// SPDX-License-Identifier: MIT
// A one-file application built with nothing but `pkg-config --cflags --libs corvane6`: it reads
// one device through its handle and through its generic interface, which needs the exported
// meta-objects as well as the exported functions.
#include <Corvane/Device>
#include <Corvane/GenericInterface>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    Corvane::Device computer(QStringLiteral("/org/nembra/corvane/fakehw/computer"));
    out << "valid: " << (computer.isValid() ? "yes" : "no") << '\n';
    out << "product: " << computer.product() << '\n';

    const Corvane::GenericInterface *generic = computer.as<Corvane::GenericInterface>();
    out << "vendor property: "
        << (generic ? generic->property(QStringLiteral("vendor")).toString()
                    : QStringLiteral("(no generic interface)"))
        << '\n';
    out << "battery type: "
        << Corvane::DeviceInterface::typeToString(Corvane::DeviceInterface::Battery) << '\n';
    return 0;
}
