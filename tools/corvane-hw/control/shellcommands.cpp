// SPDX-License-Identifier: MIT
// The shell's commands: one table of their names, aliases and needs, and a function for each.
#include "shell.h"

#include "commands.h"
#include "devicedescription.h"
#include "eventprinter.h"
#include "fragmentcheck.h"
#include "machinecontrol.h"
#include "output.h"

#include "backends/fake/fakecontrols.h"

#include <Corvane/Battery>
#include <Corvane/Device>

#include <QtCore/QEventLoop>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>
#include <QtCore/QTimer>

using Corvane::Device;
using Corvane::Backends::Fake::FakeControls;

struct Shell::Call
{
    QString word; // the command as written: its name or one of its aliases
    QList<Token> tokens;
    QString line;
    // For a control: the device of the line's UDI, and what the machine says of it.
    QString udi;
    MachineControl::DeviceState device;

    const QString &argument(int index) const { return tokens.at(index).text; }
    QString rest(int index) const { return Shell::rest(line, tokens, index); }
};

struct Shell::Entry
{
    // What a command works on: nothing given, a device of the machine (plugged or not), or a
    // plugged device.
    enum Target { None, AnyDevice, PluggedDevice };

    const char *name;
    // The shell's older name of the command, or null.
    const char *alias;
    Target target;
    // The words the command needs after its name, UDI included, and what to write instead
    // (%1 is the word as written).
    int minArguments;
    const char *usage;
    // The interface type the device must offer, and how 'list --type' names such devices.
    const char *interface;
    const char *devices;
    bool (Shell::*run)(Call &call);
};

namespace {

// The charge state as a Battery::ChargeState key ("Charging"), a machine-file text
// ("charging") or a number.
bool parseChargeState(const QString &text, int *state)
{
    bool ok = false;
    *state = text.toInt(&ok);
    if (ok)
        return true;
    const QMetaObject *meta = &Corvane::Battery::staticMetaObject;
    const int index = meta->indexOfEnumerator("ChargeState");
    if (index < 0)
        return false;
    const QMetaEnum enumerator = meta->enumerator(index);
    for (int i = 0; i < enumerator.keyCount(); ++i) {
        if (text.compare(QLatin1String(enumerator.key(i)), Qt::CaseInsensitive) == 0) {
            *state = enumerator.value(i);
            return true;
        }
    }
    return false;
}

// What to write for a command that lacks arguments: its row's usage with the word as written.
QString usageText(const char *usage, const QString &word)
{
    const QString format = QString::fromLatin1(usage);
    return format.contains(QLatin1String("%1")) ? format.arg(word) : format;
}

const char *const resultUsage = "%1 UDI setup|teardown|eject|safelyRemove ERROR [DELAY [DATA]], "
                                "or %1 UDI OPERATION clear";

// The operation a result is given for, by its control name or the shell's old spelling
// ("safely-remove"); empty when the word names none.
QString operationName(const QString &word)
{
    if (word == QLatin1String("safely-remove"))
        return QStringLiteral("safelyRemove");
    if (word == QLatin1String("setup") || word == QLatin1String("teardown")
        || word == QLatin1String("eject") || word == QLatin1String("safelyRemove"))
        return word;
    return QString();
}

// The key names of Corvane::ErrorType, as results take them.
QString errorNames()
{
    const QMetaEnum names = QMetaEnum::fromType<Corvane::ErrorType>();
    QStringList keys;
    for (int i = 0; i < names.keyCount(); ++i)
        keys.append(QLatin1String(names.key(i)));
    return keys.join(QLatin1String(", "));
}

} // namespace

const QList<Shell::Entry> &Shell::commandTable()
{
    using E = Entry;
    // The controls first, in the order of the help text, then the commands that read.
    static const QList<Entry> entries = {
            {"plug", nullptr, E::AnyDevice, 1, "", nullptr, nullptr, &Shell::runPlug},
            {"unplug", nullptr, E::PluggedDevice, 1, "", nullptr, nullptr, &Shell::runUnplug},
            {"setProperty", "set", E::PluggedDevice, 3, "%1 UDI KEY VALUE", nullptr, nullptr,
             &Shell::runSetProperty},
            {"removeProperty", "remove", E::PluggedDevice, 2, "%1 UDI KEY", nullptr, nullptr,
             &Shell::runRemoveProperty},
            {"setup", "mount", E::PluggedDevice, 1, "", "StorageAccess", "what can be mounted",
             &Shell::runSetup},
            {"teardown", "unmount", E::PluggedDevice, 1, "", "StorageAccess",
             "what can be mounted", &Shell::runTeardown},
            {"eject", nullptr, E::PluggedDevice, 1, "", "OpticalDrive", "the drives that eject",
             &Shell::runEject},
            {"safelyRemove", "safely-remove", E::PluggedDevice, 1, "", "StorageDrive",
             "the drives (a volume is removed with its drive)", &Shell::runSafelyRemove},
            {"pressEjectButton", "press-eject", E::PluggedDevice, 1, "", "OpticalDrive",
             "the optical drives", &Shell::runPressEjectButton},
            {"lock", nullptr, E::PluggedDevice, 1, "", nullptr, nullptr, &Shell::runLock},
            {"unlock", nullptr, E::PluggedDevice, 1, "", nullptr, nullptr, &Shell::runUnlock},
            {"setBroken", "break", E::PluggedDevice, 1, "", nullptr, nullptr,
             &Shell::runSetBroken},
            {"raiseCondition", "condition", E::PluggedDevice, 2, "%1 UDI NAME [REASON]", nullptr,
             nullptr, &Shell::runRaiseCondition},
            {"setChargeLevel", "charge-level", E::PluggedDevice, 2, "%1 UDI LEVEL", "Battery",
             "the batteries", &Shell::runSetChargeLevel},
            {"setChargeState", "charge-state", E::PluggedDevice, 2, "%1 UDI STATE", "Battery",
             "the batteries", &Shell::runSetChargeState},
            {"setBatteryValue", "battery", E::PluggedDevice, 3, "%1 UDI NAME VALUE", "Battery",
             "the batteries", &Shell::runSetBatteryValue},
            {"setOperationResult", "result", E::PluggedDevice, 3, resultUsage, nullptr, nullptr,
             &Shell::runSetOperationResult},
            {"clearOperationResult", nullptr, E::PluggedDevice, 2, "%1 UDI setup|teardown|eject|safelyRemove",
             nullptr, nullptr, &Shell::runClearOperationResult},
            {"addDevice", "add", E::None, 2, "%1 UDI KEY=VALUE...", nullptr, nullptr,
             &Shell::runAddDevice},
            {"addDevices", "add-xml", E::None, 1, "%1 FRAGMENT", nullptr, nullptr,
             &Shell::runAddDevices},
            {"removeDevice", "delete", E::AnyDevice, 1, "", nullptr, nullptr,
             &Shell::runRemoveDevice},
            {"wait", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runWait},
            {"list", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runList},
            {"tree", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runTree},
            {"show", nullptr, E::None, 1, "%1 UDI", nullptr, nullptr, &Shell::runShow},
            {"query", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runQuery},
            {"path", nullptr, E::None, 1, "%1 PATH", nullptr, nullptr, &Shell::runPath},
            {"types", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runTypes},
            {"check", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runCheck},
            {"help", nullptr, E::None, 0, "", nullptr, nullptr, &Shell::runHelp},
    };
    return entries;
}

const Shell::Entry *Shell::findEntry(const QString &word)
{
    for (const Entry &entry : commandTable()) {
        if (word == QLatin1String(entry.name) || (entry.alias && word == QLatin1String(entry.alias)))
            return &entry;
    }
    return nullptr;
}

QString Shell::commandNames()
{
    QStringList names;
    for (const Entry &entry : commandTable())
        names.append(QLatin1String(entry.name));
    names.append(QStringLiteral("quit"));
    return names.join(QLatin1String(", "));
}

QString Shell::helpText()
{
    return QStringLiteral(
                   "Commands, one a line (UDIs may leave out %1/).\n"
                   "The controls are named as in the control API; the shell's older names,\n"
                   "given after 'alias', work as well.\n"
                   "  plug UDI                       put an unplugged device back (with the\n"
                   "                                 children it was unplugged with)\n"
                   "  unplug UDI [--children]        take a device out of the machine;\n"
                   "                                 --children takes its descendants out\n"
                   "                                 first, deepest first\n"
                   "  setProperty UDI KEY VALUE      store a property (VALUE is the rest of\n"
                   "                                 the line); alias set\n"
                   "  removeProperty UDI KEY         remove a property; alias remove\n"
                   "  setup UDI, teardown UDI        set up or tear down a storage access;\n"
                   "                                 aliases mount, unmount\n"
                   "  eject UDI                      eject the disc of an optical drive\n"
                   "  safelyRemove UDI               unmount a drive's volumes, lock its\n"
                   "                                 containers, then power it off or eject\n"
                   "                                 its medium; alias safely-remove\n"
                   "  pressEjectButton UDI           press an optical drive's eject button;\n"
                   "                                 alias press-eject\n"
                   "  lock UDI [REASON], unlock UDI  lock a device, or unlock it\n"
                   "  setBroken UDI [on|off]         make a device refuse changes, or accept\n"
                   "                                 them again; alias break\n"
                   "  raiseCondition UDI NAME [REASON]  make a device raise a condition;\n"
                   "                                 alias condition\n"
                   "  setChargeLevel UDI LEVEL       set a battery's current level; alias\n"
                   "                                 charge-level\n"
                   "  setChargeState UDI STATE       NoCharge, Charging, Discharging or\n"
                   "                                 FullyCharged; alias charge-state\n"
                   "  setBatteryValue UDI NAME VALUE  set a battery value and announce it;\n"
                   "                                 NAME is one of present, capacity,\n"
                   "                                 power-supply, time-to-empty,\n"
                   "                                 time-to-full, energy, energy-full,\n"
                   "                                 energy-full-design, energy-rate,\n"
                   "                                 voltage, temperature, remaining-time,\n"
                   "                                 rechargeable; alias battery\n"
                   "  setOperationResult UDI OP ERROR [DELAY [DATA]]  make setup, teardown,\n"
                   "                                 eject or safelyRemove (OP) answer ERROR\n"
                   "                                 (NoError, PermissionDenied, DeviceBusy,\n"
                   "                                 ...) after DELAY ms; alias result\n"
                   "  clearOperationResult UDI OP    undo that ('result UDI OP clear' too)\n"
                   "  addDevice UDI KEY=VALUE...     add a device that is not in the machine;\n"
                   "                                 alias add\n"
                   "  addDevices FRAGMENT            add the <device> elements of FRAGMENT;\n"
                   "                                 alias add-xml\n"
                   "  removeDevice UDI               take a device out of the machine for\n"
                   "                                 good; alias delete\n"
                   "  wait MS                        print what arrives during MS milliseconds\n"
                   "  list [--type TYPE] [--parent UDI], tree, show UDI, query [--parent UDI] "
                   "PREDICATE,\n"
                   "  path PATH, types, check [FILE]   as the commands of the same names\n"
                   "  help, quit\n"
                   "Notifications are printed as they arrive: [signalName] UDI details. A request\n"
                   "that the backend carries out later (mounting through the system's disk service)\n"
                   "prints its [...Requested] signal, and the shell waits for its [...Done] signal.\n"
                   "A result names the command as the line wrote it: 'mount UDI: done'.")
            .arg(DeviceDescription::fakeRoot());
}

bool Shell::runLine(const QString &line)
{
    Call call;
    call.tokens = tokenize(line);
    call.word = call.tokens.constFirst().text;
    call.line = line;
    const Entry *entry = findEntry(call.word);
    if (!entry) {
        m_out.error(QStringLiteral("unknown command '%1'; the commands are: %2 ('help' explains "
                                   "them and their older names)")
                            .arg(call.word, commandNames()));
        return false;
    }
    if (entry->target != Entry::None)
        return runControl(*entry, call);
    if (!requireArguments(call.word, call.tokens, entry->minArguments,
                          usageText(entry->usage, call.word)))
        return false;
    return (this->*entry->run)(call);
}

bool Shell::runControl(const Entry &entry, Call &call)
{
    if (!requireArguments(call.word, call.tokens, 1, call.word + QStringLiteral(" UDI ...")))
        return false;
    call.udi = DeviceDescription::resolveUdi(call.argument(1));
    if (entry.target == Entry::PluggedDevice && !describeDevice(call))
        return false;
    if (!requireArguments(call.word, call.tokens, entry.minArguments,
                          usageText(entry.usage, call.word))
        || lacksInterface(entry, call))
        return false;
    return (this->*entry.run)(call);
}

// Asks the machine about the control's device, which must be plugged.
bool Shell::describeDevice(Call &call)
{
    call.device = m_control.describe(call.udi);
    if (!m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1 %2: %3").arg(call.word, call.udi, m_control.failure()));
        return false;
    }
    if (!call.device.plugged) {
        m_out.error(Commands::unknownUdiMessage(call.udi)
                    + QStringLiteral(" (an unplugged device takes only 'plug' and 'delete')"));
        return false;
    }
    return true;
}

bool Shell::lacksInterface(const Entry &entry, const Call &call)
{
    if (!entry.interface || call.device.interfaces.contains(QLatin1String(entry.interface)))
        return false;
    m_out.error(QStringLiteral("%1 has no %2 interface; 'list --type %2' lists %3")
                        .arg(call.udi, QLatin1String(entry.interface),
                             QLatin1String(entry.devices)));
    return true;
}

bool Shell::requireArguments(const QString &command, const QList<Token> &tokens, int count,
                             const QString &usage)
{
    if (tokens.size() - 1 >= count)
        return true;
    m_out.error(QStringLiteral("%1 needs %2; write: %3")
                        .arg(command,
                             count == 1 ? QStringLiteral("an argument")
                                        : QStringLiteral("%1 arguments").arg(count),
                             usage));
    return false;
}

void Shell::result(const QString &command, const QString &udi, bool ok, const QString &refusal)
{
    if (!m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1 %2: %3").arg(command, udi, m_control.failure()));
        return;
    }
    // The machine's own reason, a limit of an application's socket for one, before the
    // shell's guess.
    const QString reason = m_control.refusal().isEmpty() ? refusal : m_control.refusal();
    // A request the backend announced is under way; its Done signal tells the outcome.
    const bool pending = ok && m_printer.pendingRequests() > 0;
    if (m_out.isJson()) {
        QJsonObject object{{QStringLiteral("command"), command},
                           {QStringLiteral("udi"), udi},
                           {QStringLiteral("ok"), ok}};
        if (!ok)
            object.insert(QStringLiteral("refused"), reason);
        if (pending)
            object.insert(QStringLiteral("pending"), true);
        m_out.object(object);
    } else {
        m_out.line(!ok      ? QStringLiteral("%1 %2: refused: %3").arg(command, udi, reason)
                   : pending ? QStringLiteral("%1 %2: requested").arg(command, udi)
                             : QStringLiteral("%1 %2: done").arg(command, udi));
    }
}

// The outcome of an addition: a result for each device added, or the refusal.
void Shell::added(const QString &command, const QStringList &udis, const QString &error)
{
    if (udis.isEmpty() && !m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1: %2").arg(command, m_control.failure()));
        return;
    }
    if (!udis.isEmpty()) {
        for (const QString &udi : udis)
            result(command, udi, true, QString());
    } else if (m_out.isJson()) {
        m_out.object({{QStringLiteral("command"), command},
                      {QStringLiteral("ok"), false},
                      {QStringLiteral("refused"), error}});
    } else {
        m_out.line(QStringLiteral("%1: refused: %2").arg(command, error));
    }
}

bool Shell::runHelp(Call &)
{
    const QStringList lines = helpText().split(QLatin1Char('\n'));
    for (const QString &text : lines)
        m_out.line(text);
    return true;
}

bool Shell::runList(Call &call)
{
    QString type;
    QString parent;
    for (int i = 1; i < call.tokens.size(); ++i) {
        const QString &option = call.argument(i);
        if ((option == QLatin1String("--type") || option == QLatin1String("--parent"))
            && i + 1 < call.tokens.size()) {
            (option == QLatin1String("--type") ? type : parent) = call.argument(++i);
        } else {
            m_out.error(QStringLiteral("list does not take '%1'; write: list [--type TYPE] "
                                       "[--parent UDI]")
                                .arg(option));
            return false;
        }
    }
    int code = ExitSuccess;
    m_control.read([&] {
        code = m_commands.list(type, parent.isEmpty() ? parent
                                                      : DeviceDescription::resolveUdi(parent));
    });
    return code != ExitUsage;
}

bool Shell::runTree(Call &)
{
    m_control.read([this] { m_commands.tree(); });
    return true;
}

bool Shell::runShow(Call &call)
{
    int code = ExitSuccess;
    m_control.read([&] { code = m_commands.show(DeviceDescription::resolveUdi(call.argument(1))); });
    return code == ExitSuccess;
}

bool Shell::runQuery(Call &call)
{
    int first = 1;
    QString parent;
    if (call.tokens.size() > 2 && call.argument(1) == QLatin1String("--parent")) {
        parent = DeviceDescription::resolveUdi(call.argument(2));
        first = 3;
    }
    if (first >= call.tokens.size()) {
        m_out.error(QStringLiteral("query needs a predicate; write: query [--parent UDI] "
                                   "PREDICATE, for example: query IS Battery"));
        return false;
    }
    int code = ExitSuccess;
    m_control.read([&] { code = m_commands.query(call.rest(first), parent); });
    return code != ExitUsage;
}

bool Shell::runPath(Call &call)
{
    m_control.read([&] { m_commands.path(call.rest(1)); });
    return true;
}

bool Shell::runTypes(Call &)
{
    m_commands.types();
    return true;
}

bool Shell::runCheck(Call &call)
{
    const QString file = call.tokens.size() > 1 ? call.rest(1) : m_control.machineFile();
    return m_commands.check(file) != ExitUsage;
}

bool Shell::runWait(Call &call)
{
    bool ok = false;
    const int milliseconds = call.tokens.size() > 1 ? call.argument(1).toInt(&ok) : 0;
    if (!ok || milliseconds < 0 || milliseconds > 600000) {
        m_out.error(QStringLiteral("wait takes a number of milliseconds up to 600000; write: "
                                   "wait MS"));
        return false;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

bool Shell::runPlug(Call &call)
{
    result(call.word, call.udi, m_control.plug(call.udi),
           QStringLiteral("it is not an unplugged device of this machine (plugged already, "
                          "or never in it); 'list' shows the plugged devices"));
    return true;
}

bool Shell::runUnplug(Call &call)
{
    const bool children = call.tokens.size() > 2 && call.argument(2) == QLatin1String("--children");
    if (call.tokens.size() > 2 && !children) {
        m_out.error(QStringLiteral("%1 takes only --children after the UDI, not '%2'; write: %1 "
                                   "UDI [--children]")
                            .arg(call.word, call.argument(2)));
        return false;
    }
    result(call.word, call.udi, m_control.unplug(call.udi, children), QString());
    return true;
}

bool Shell::runSetProperty(Call &call)
{
    result(call.word, call.udi, m_control.setProperty(call.udi, call.argument(2), call.rest(3)),
           QStringLiteral("the device is broken ('break UDI off' mends it)"));
    return true;
}

bool Shell::runRemoveProperty(Call &call)
{
    result(call.word, call.udi, m_control.removeProperty(call.udi, call.argument(2)),
           QStringLiteral("the device has no key '%1', or it is broken").arg(call.argument(2)));
    return true;
}

bool Shell::runSetup(Call &call)
{
    result(call.word, call.udi, m_control.setup(call.udi),
           QStringLiteral("it is mounted already, the device is broken, or the backend cannot "
                          "mount it"));
    return true;
}

bool Shell::runTeardown(Call &call)
{
    result(call.word, call.udi, m_control.teardown(call.udi),
           QStringLiteral("it is not mounted, the device is broken, or the backend cannot "
                          "unmount it"));
    return true;
}

bool Shell::runEject(Call &call)
{
    result(call.word, call.udi, m_control.eject(call.udi),
           QStringLiteral("the backend cannot eject this drive"));
    return true;
}

bool Shell::runSafelyRemove(Call &call)
{
    result(call.word, call.udi, m_control.safelyRemove(call.udi),
           QStringLiteral("a removal of this drive is under way, the device is broken, or the "
                          "backend cannot remove drives"));
    return true;
}

bool Shell::runPressEjectButton(Call &call)
{
    result(call.word, call.udi, m_control.pressEjectButton(call.udi), QString());
    return true;
}

bool Shell::runLock(Call &call)
{
    result(call.word, call.udi, m_control.lock(call.udi, call.rest(2)),
           QStringLiteral("the device is locked already, or it is broken"));
    return true;
}

bool Shell::runUnlock(Call &call)
{
    result(call.word, call.udi, m_control.unlock(call.udi),
           QStringLiteral("the device is not locked, or it is broken"));
    return true;
}

bool Shell::runSetBroken(Call &call)
{
    const QString mode = call.tokens.size() > 2 ? call.argument(2) : QStringLiteral("on");
    if (mode != QLatin1String("on") && mode != QLatin1String("off")) {
        m_out.error(QStringLiteral("%1 takes on or off, not '%2'; write: %1 UDI [on|off]")
                            .arg(call.word, mode));
        return false;
    }
    result(call.word, call.udi, m_control.setBroken(call.udi, mode == QLatin1String("on")),
           QString());
    return true;
}

bool Shell::runRaiseCondition(Call &call)
{
    result(call.word, call.udi,
           m_control.raiseCondition(call.udi, call.argument(2), call.rest(3)), QString());
    return true;
}

bool Shell::runSetChargeLevel(Call &call)
{
    bool ok = false;
    const int level = call.argument(2).toInt(&ok);
    if (!ok) {
        m_out.error(QStringLiteral("'%1' is not a whole number; write: %2 UDI LEVEL, in the "
                                   "units of lastFullLevel")
                            .arg(call.argument(2), call.word));
        return false;
    }
    result(call.word, call.udi, m_control.setChargeLevel(call.udi, level), QString());
    return true;
}

bool Shell::runSetChargeState(Call &call)
{
    int state = 0;
    if (!parseChargeState(call.argument(2), &state)) {
        m_out.error(QStringLiteral("'%1' is not a charge state; write NoCharge, Charging, "
                                   "Discharging or FullyCharged")
                            .arg(call.argument(2)));
        return false;
    }
    result(call.word, call.udi, m_control.setChargeState(call.udi, state), QString());
    return true;
}

bool Shell::runSetBatteryValue(Call &call)
{
    const QString name = call.argument(2);
    const QString text = call.argument(3);
    bool ok = false;
    double value = text.toDouble(&ok);
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        value = text == QLatin1String("true") ? 1 : 0;
        ok = true;
    }
    if (!FakeControls::batteryValueNames().contains(name)) {
        m_out.error(QStringLiteral("'%1' is not a battery value; write one of: %2")
                            .arg(name, FakeControls::batteryValueNames().join(
                                               QLatin1String(", "))));
        return false;
    }
    if (!ok) {
        m_out.error(QStringLiteral("'%1' is not a number (or true, false); write: %2 UDI %3 "
                                   "VALUE")
                            .arg(text, call.word, name));
        return false;
    }
    result(call.word, call.udi, m_control.setBatteryValue(call.udi, name, value), QString());
    return true;
}

// Whether the line's third word names an operation that a result can be given for.
bool Shell::isOperation(const Call &call, const QString &usage)
{
    if (!operationName(call.argument(2)).isEmpty())
        return true;
    m_out.error(QStringLiteral("'%1' is not an operation; write: %2").arg(call.argument(2), usage));
    return false;
}

bool Shell::runSetOperationResult(Call &call)
{
    const QString usage = QString::fromLatin1(resultUsage).arg(call.word);
    if (!isOperation(call, usage))
        return false;
    const QString error = call.argument(3);
    if (error == QLatin1String("clear")) {
        result(call.word, call.udi,
               m_control.clearOperationResult(call.udi, operationName(call.argument(2))),
               QString());
        return true;
    }
    bool ok = true;
    const int delay = call.tokens.size() > 4 ? call.argument(4).toInt(&ok) : 0;
    if (!ok || delay < 0) {
        m_out.error(QStringLiteral("'%1' is not a delay in milliseconds; write: %2")
                            .arg(call.argument(4), usage));
        return false;
    }
    result(call.word, call.udi,
           m_control.setOperationResult(call.udi, operationName(call.argument(2)), error,
                                        call.rest(5), delay),
           QStringLiteral("'%1' is not an error name; write one of %2").arg(error, errorNames()));
    return true;
}

bool Shell::runClearOperationResult(Call &call)
{
    if (!isOperation(call, call.word + QStringLiteral(" UDI setup|teardown|eject|safelyRemove")))
        return false;
    result(call.word, call.udi,
           m_control.clearOperationResult(call.udi, operationName(call.argument(2))), QString());
    return true;
}

bool Shell::runAddDevice(Call &call)
{
    const QString udi = DeviceDescription::resolveUdi(call.argument(1));
    QVariantMap properties;
    for (int i = 2; i < call.tokens.size(); ++i) {
        const QString &pair = call.argument(i);
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            m_out.error(QStringLiteral("'%1' is not KEY=VALUE; write: %2 UDI KEY=VALUE..., for "
                                       "example: %2 usb_stick name=Stick "
                                       "interfaces=StorageDrive,Block")
                                .arg(pair, call.word));
            return false;
        }
        properties.insert(pair.left(equals), pair.mid(equals + 1));
    }
    QString error;
    const bool ok = m_control.addDevice(udi, properties, &error);
    added(call.word, ok ? QStringList{udi} : QStringList(), error);
    return true;
}

// The fragment is checked first, against the devices the machine has, so that what the
// library would ignore in it is told before it is added.
bool Shell::runAddDevices(Call &call)
{
    const QString fragment = call.line.mid(call.tokens.at(1).start).trimmed();
    QStringList known;
    m_control.read([&known] {
        const QList<Device> devices = Device::allDevices();
        for (const Device &device : devices)
            known.append(device.udi());
    });
    const QStringList problems = checkFragment(fragment, known);
    for (const QString &problem : problems)
        m_out.warning(problem);
    QString error;
    const QStringList udis = m_control.addDevices(fragment, &error);
    added(call.word, udis, error);
    return true;
}

bool Shell::runRemoveDevice(Call &call)
{
    result(call.word, call.udi, m_control.removeDevice(call.udi),
           QStringLiteral("the machine has no such device, plugged or unplugged"));
    return true;
}
