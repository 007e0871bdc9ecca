// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_COMMANDS_H
#define CORVANE_HW_COMMANDS_H

#include "exitcode.h"

#include <QtCore/QJsonObject>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtCore/QSet>
#include <QtCore/QStringList>

class JsonStream;
class Output;

namespace Corvane {
class Device;
}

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
    // show's two forms; raw holds the device's raw properties.
    void showJson(Corvane::Device &device, const QMap<QString, QVariant> &raw);
    void showText(Corvane::Device &device, const QMap<QString, QVariant> &raw);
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
