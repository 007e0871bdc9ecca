// SPDX-License-Identifier: MIT
// Prints the interface type table: value, name and description of every type.
#include <Corvane/DeviceInterface>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaEnum>
#include <QtCore/QTextStream>

// Walks the enum through Qt's meta-object data, so a type added to the enum gets its row without a
// change here; the library supplies each name and description.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QMetaEnum types = QMetaEnum::fromType<Corvane::DeviceInterface::Type>();
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = static_cast<Corvane::DeviceInterface::Type>(types.value(i));
        // A field width stays in force until changed; the resets to 0 keep the separator and the
        // description unpadded.
        out << qSetFieldWidth(6) << Qt::right << int(type) << qSetFieldWidth(0) << "  "
            << qSetFieldWidth(22) << Qt::left << Corvane::DeviceInterface::typeToString(type)
            << qSetFieldWidth(0) << Corvane::DeviceInterface::typeDescription(type) << '\n';
    }
    return 0;
}
