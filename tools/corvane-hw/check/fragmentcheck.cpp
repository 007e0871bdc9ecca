// SPDX-License-Identifier: MIT
#include "fragmentcheck.h"

#include "machinechecker.h"

#include <QtCore/QBuffer>
#include <QtCore/QXmlStreamWriter>

QStringList checkFragment(const QString &fragment, const QStringList &knownUdis)
{
    // The fragment starts on the first line, right after the opening tag, so that its lines
    // keep their numbers; the known devices follow it, and their own problems are not the
    // fragment's.
    const QString open = QStringLiteral("<machine>");
    QString stubs;
    QXmlStreamWriter writer(&stubs);
    for (const QString &udi : knownUdis) {
        writer.writeStartElement(QStringLiteral("device"));
        writer.writeAttribute(QStringLiteral("udi"), udi);
        writer.writeTextElement(QStringLiteral("property"), QStringLiteral("known"));
        writer.writeEndElement();
    }
    QByteArray text = (open + fragment + QLatin1Char('\n') + stubs
                       + QStringLiteral("\n</machine>\n"))
                              .toUtf8();
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);

    const int fragmentLines = int(fragment.count(QLatin1Char('\n'))) + 1;
    QStringList messages;
    MachineChecker checker([&](const MachineChecker::Problem &problem) {
        if (problem.line > fragmentLines)
            return;
        const qint64 column = problem.line == 1 ? qMax<qint64>(1, problem.column - open.size())
                                                : problem.column;
        messages.append(QStringLiteral("fragment:%1:%2: %3")
                                .arg(problem.line)
                                .arg(column)
                                .arg(problem.message));
    });
    checker.check(&buffer);
    return messages;
}
