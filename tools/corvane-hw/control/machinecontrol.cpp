// SPDX-License-Identifier: MIT
#include "machinecontrol.h"

#include <QtCore/QJsonArray>

// Shared path of the controls that answer yes or no. call() is supplied by the subclass; a reply
// without a true "ok" counts as a refusal. Each use overwrites m_refusal, and success empties it,
// so the text belongs to the latest control sent through here.
bool MachineControl::ok(const QString &name, const QJsonObject &args)
{
    const QJsonObject reply = call(name, args);
    const bool done = reply.value(QStringLiteral("ok")).toBool();
    m_refusal = done ? QString() : reply.value(QStringLiteral("error")).toString();
    return done;
}

// The control name and the argument keys are handed to call() as they stand, so renaming one here
// means renaming it at the receiving end as well.
bool MachineControl::plug(const QString &udi)
{
    return ok(QStringLiteral("plug"), {{QStringLiteral("udi"), udi}});
}

bool MachineControl::unplug(const QString &udi, bool withChildren)
{
    // The flag is sent even when false, under the key "children".
    return ok(QStringLiteral("unplug"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("children"), withChildren}});
}

// The value travels as a JSON string: "5" is sent as text, not as a number.
bool MachineControl::setProperty(const QString &udi, const QString &key, const QString &value)
{
    return ok(QStringLiteral("setProperty"), {{QStringLiteral("udi"), udi},
                                              {QStringLiteral("key"), key},
                                              {QStringLiteral("value"), value}});
}

bool MachineControl::removeProperty(const QString &udi, const QString &key)
{
    return ok(QStringLiteral("removeProperty"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("key"), key}});
}

bool MachineControl::lock(const QString &udi, const QString &reason)
{
    return ok(QStringLiteral("lock"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("reason"), reason}});
}

bool MachineControl::unlock(const QString &udi)
{
    return ok(QStringLiteral("unlock"), {{QStringLiteral("udi"), udi}});
}

bool MachineControl::setBroken(const QString &udi, bool broken)
{
    // One control carries both directions; broken = false is sent explicitly rather than left out.
    return ok(QStringLiteral("setBroken"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("broken"), broken}});
}

bool MachineControl::raiseCondition(const QString &udi, const QString &condition,
                                    const QString &reason)
{
    return ok(QStringLiteral("raiseCondition"), {{QStringLiteral("udi"), udi},
                                                 {QStringLiteral("condition"), condition},
                                                 {QStringLiteral("reason"), reason}});
}

bool MachineControl::setChargeState(const QString &udi, int state)
{
    // The state goes out as a plain number and is not checked here; a refusal can only come from
    // the reply.
    return ok(QStringLiteral("setChargeState"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("state"), state}});
}

bool MachineControl::setChargeLevel(const QString &udi, int level)
{
    return ok(QStringLiteral("setChargeLevel"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("level"), level}});
}

bool MachineControl::setBatteryValue(const QString &udi, const QString &name, double value)
{
    // name is sent as data beside the number, so one control covers the different battery values.
    return ok(QStringLiteral("setBatteryValue"), {{QStringLiteral("udi"), udi},
                                                  {QStringLiteral("name"), name},
                                                  {QStringLiteral("value"), value}});
}

// error and delay are sent even when empty or 0, while errorData is optional.
bool MachineControl::setOperationResult(const QString &udi, const QString &operation,
                                        const QString &error, const QString &errorData,
                                        int delay)
{
    QJsonObject args{{QStringLiteral("udi"), udi},
                     {QStringLiteral("operation"), operation},
                     {QStringLiteral("error"), error},
                     {QStringLiteral("delay"), delay}};
    // Leaving the key out lets the receiver tell "no data" from data that was given.
    if (!errorData.isEmpty())
        args.insert(QStringLiteral("errorData"), errorData);
    return ok(QStringLiteral("setOperationResult"), args);
}

bool MachineControl::clearOperationResult(const QString &udi, const QString &operation)
{
    return ok(QStringLiteral("clearOperationResult"),
              {{QStringLiteral("udi"), udi}, {QStringLiteral("operation"), operation}});
}

bool MachineControl::pressEjectButton(const QString &udi)
{
    return ok(QStringLiteral("pressEjectButton"), {{QStringLiteral("udi"), udi}});
}

// Like teardown, eject and safelyRemove below, this reports what the reply says about the request;
// nothing here waits for a later event.
bool MachineControl::setup(const QString &udi)
{
    return ok(QStringLiteral("setup"), {{QStringLiteral("udi"), udi}});
}

bool MachineControl::teardown(const QString &udi)
{
    return ok(QStringLiteral("teardown"), {{QStringLiteral("udi"), udi}});
}

bool MachineControl::eject(const QString &udi)
{
    return ok(QStringLiteral("eject"), {{QStringLiteral("udi"), udi}});
}

bool MachineControl::safelyRemove(const QString &udi)
{
    return ok(QStringLiteral("safelyRemove"), {{QStringLiteral("udi"), udi}});
}

// Does not go through ok(): the error text is handed to the caller and m_refusal keeps its earlier
// value. error must not be null, since it is written on success too, where a reply without "error"
// makes it empty.
bool MachineControl::addDevice(const QString &udi, const QVariantMap &properties,
                               QString *error)
{
    const QJsonObject reply =
            call(QStringLiteral("addDevice"),
                 {{QStringLiteral("udi"), udi},
                  {QStringLiteral("properties"), QJsonObject::fromVariantMap(properties)}});
    *error = reply.value(QStringLiteral("error")).toString();
    return reply.value(QStringLiteral("ok")).toBool();
}

// Returns the UDIs named in the reply. The "ok" member is not read, so *error, which must not be
// null, is what tells a refusal from a fragment that added nothing. A reply without "udis" gives
// an empty list.
QStringList MachineControl::addDevices(const QString &fragment, QString *error)
{
    const QJsonObject reply =
            call(QStringLiteral("addDevices"), {{QStringLiteral("fragment"), fragment}});
    *error = reply.value(QStringLiteral("error")).toString();
    QStringList udis;
    const QJsonArray added = reply.value(QStringLiteral("udis")).toArray();
    for (const QJsonValue &udi : added)
        udis.append(udi.toString());
    return udis;
}

// Goes through ok() again, so unlike with the two adding methods a refusal's text ends up in
// m_refusal.
bool MachineControl::removeDevice(const QString &udi)
{
    return ok(QStringLiteral("removeDevice"), {{QStringLiteral("udi"), udi}});
}
