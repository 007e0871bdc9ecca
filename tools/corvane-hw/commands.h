// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_COMMANDS_H
#define CORVANE_HW_COMMANDS_H

#include <QtCore/QJsonObject>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

class JsonStream;
class Output;

namespace Corvane {
class Device;
}

// Exit codes: as grep, 1 says "nothing found" (also: the backend refused or failed a
// request); 2 is a usage error (or a machine that cannot be read); 3 says that the output
// could not be written.
enum ExitCode { ExitSuccess = 0, ExitNotFound = 1, ExitUsage = 2, ExitOutput = 3 };

// The commands that read the machine; used by the command line and by the shell.
class Commands
{
public:
    explicit Commands(Output &output);

    int list(const QString &type, const QString &parentUdi);
    int tree();
    int show(const QString &udi);
    int query(const QString &predicate, const QString &parentUdi);
    int path(const QString &path);
    int types();
    int check(const QString &fileName);
    // Removes the drive udi safely and waits for the backend's answer.
    int remove(const QString &udi);

    struct RecordOptions
    {
        QString outputFile; // empty: standard output
        QString query;      // empty: every device
        bool anonymize = false;
        bool timestamps = false;
    };
    int record(const RecordOptions &options);

    // The message for a UDI that names no plugged device.
    static QString unknownUdiMessage(const QString &udi);

private:
    // note follows the device's line (why a device without a root is drawn as one).
    void treeLines(Corvane::Device &device, const QString &indent, bool last, bool root,
                   const QString &note);
    // Writes device and the devices below it as one element of a tree's JSON; inCycle marks
    // the first device drawn of a parent cycle.
    void treeJson(JsonStream &stream, Corvane::Device &device, bool inCycle);
    // The children of udi not drawn yet: a parent cycle leads back to a drawn device.
    QList<Corvane::Device> undrawnChildren(const QString &udi) const;

    Output &m_out;
    // The handles of each parent's children, in the machine's order.
    QHash<QString, QList<Corvane::Device>> m_children;
    QSet<QString> m_drawn;
};

#endif
