// SPDX-License-Identifier: MIT
// Writes a fuzzer's dictionary: the tokens of its file in fuzz/, then the name of every
// interface type of the interface type table, so that the dictionaries follow the table.
//   dictionary-writer TOKENS OUTPUT
#include "interfacetype_p.h"

#include <QtCore/QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TOKENS OUTPUT\n", argv[0]);
        return 2;
    }
    QFile tokens(QString::fromLocal8Bit(argv[1]));
    if (!tokens.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dictionary-writer: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray text = tokens.readAll();
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += "# Interface names, from the interface type table.\n";
    for (const Corvane::InterfaceType &row : Corvane::InterfaceType::all())
        text += '"' + Corvane::DeviceInterface::typeToString(row.type).toLatin1() + "\"\n";

    QFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(text) != text.size()
        || !output.flush()) {
        std::fprintf(stderr, "dictionary-writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
