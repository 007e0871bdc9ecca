// SPDX-License-Identifier: MIT
// corvane-hw: inspects a fake machine through the Corvane library and drives it.
#include "commands.h"
#include "devicedescription.h"
#include "eventprinter.h"
#include "localcontrol.h"
#include "notificationlistener.h"
#include "machinesource.h"
#include "output.h"
#include "remotecontrol.h"
#include "shell.h"
#include "signalwatcher.h"

#include <corvane/predicate/predicate.h>

#include "i18n/assets_p.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

const QString sampleMachine = QStringLiteral(":/sample-machine.xml");

struct CommandInfo
{
    const char *name;
    const char *arguments;
    const char *summary;
};

const CommandInfo commandInfos[] = {
        {"list", "[--type TYPE] [--parent UDI]",
         "one device a line: UDI, product, interface types"},
        {"tree", "", "the devices as a tree by parent, with icons and state"},
        {"show", "UDI", "everything about one device: identity, interfaces, raw properties"},
        {"query", "PREDICATE [--parent UDI]", "the devices that match a predicate"},
        {"path", "PATH", "the storage access that holds a path, and its mount point"},
        {"types", "", "the interface types with their descriptions"},
        {"check", "[FILE]", "what the library would ignore or misread in a machine file"},
        {"shell", "[--script FILE]", "drive the machine and watch its notifications"},
        {"attach", "PATH [--script FILE]",
         "the shell's commands against a running application's machine"},
        {"monitor", "[--attach PATH] [--query PREDICATE]",
         "every event with its time, until interrupted"},
        {"record", "[--output FILE] [--query PREDICATE] [--anonymize] [--timestamps]",
         "the machine as a machine file that the fake backend reads back"},
        {"remove", "UDI",
         "remove a drive safely: unmount its volumes, then power it off or eject it"},
};

const CommandInfo *findCommand(const QString &name)
{
    for (const CommandInfo &info : commandInfos) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

QString commandNames()
{
    QStringList names;
    for (const CommandInfo &info : commandInfos)
        names.append(QLatin1String(info.name));
    return names.join(QLatin1String(", "));
}

QString overview()
{
    QString text = QStringLiteral(
            "Inspects this computer's devices as the Corvane library sees them, or a fake "
            "machine that it can also drive.\n"
            "The machine is the file given with --machine (:sample names the built-in sample "
            "machine), else the file named by CORVANE_FAKEHW, else this computer.\n\n"
            "Commands:\n");
    for (const CommandInfo &info : commandInfos)
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(info.name), -7).arg(
                QLatin1String(info.summary));
    text += QStringLiteral("\nRun 'corvane-hw COMMAND --help' for the options of one command. "
                           "UDIs may leave out the prefix /org/nembra/corvane/fakehw/ (on this "
                           "computer, /org/nembra/corvane/udev/).\n"
                           "Exit status: 0 success, 1 nothing found (or problems found by "
                           "check, or a removal that failed), 2 usage error or a machine that "
                           "cannot be read, 3 the output could not be written.");
    return text;
}

// The library's messages come through its logging categories, which show only warnings by
// default; what a user turns on with QT_LOGGING_RULES is printed as a note. The query
// parser's warnings are left out: the query command tells what went wrong from the parse's
// error detail.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "corvane.query") == 0)
        return;
    QTextStream err(stderr);
    err << "corvane-hw: " << (type == QtDebugMsg || type == QtInfoMsg ? "note: " : "warning: ")
        << Output::escaped(message) << '\n';
}

// The first argument that is neither an option nor an option's value.
QString commandOf(const QStringList &arguments)
{
    static const QStringList valued = {QStringLiteral("--machine"), QStringLiteral("--type"),
                                       QStringLiteral("--parent"), QStringLiteral("--script"),
                                       QStringLiteral("--attach"), QStringLiteral("--query")};
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (valued.contains(argument)) {
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')))
            return argument;
    }
    return QString();
}

// Whether query is a valid predicate; says why not when it is not.
bool isPredicate(Output &output, const QString &query)
{
    if (Corvane::Predicate::fromString(query).isValid())
        return true;
    output.error(QStringLiteral("'%1' is not a valid predicate; see docs/query-language.md, or "
                                "try: corvane-hw query \"%1\"")
                         .arg(query));
    return false;
}

// Runs the shell on the file named by --script, else on standard input.
int runShell(Shell &shell, Output &output, const QCommandLineParser &parser,
             const QCommandLineOption &scriptOption)
{
    if (!parser.isSet(scriptOption))
        return shell.run(STDIN_FILENO, isatty(STDIN_FILENO));
    QFile file(parser.value(scriptOption));
    if (!file.open(QIODevice::ReadOnly)) {
        output.error(QStringLiteral("cannot read the script '%1': %2")
                             .arg(file.fileName(), file.errorString()));
        return ExitUsage;
    }
    return shell.run(file.handle(), false);
}

} // namespace

int main(int argc, char *argv[])
{
    // The tool carries the library's objects: its translations are those of its own prefix.
    Corvane::I18n::useProgramPrefix();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-hw"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_HW_VERSION));
    qInstallMessageHandler(messageHandler);

    const QStringList arguments = QCoreApplication::arguments();
    const QString command = commandOf(arguments);
    const CommandInfo *info = findCommand(command);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            info ? QStringLiteral("corvane-hw %1: %2.")
                           .arg(QLatin1String(info->name), QLatin1String(info->summary))
                 : overview());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption machineOption(
            QStringLiteral("machine"),
            QStringLiteral("The machine file, or :sample for the built-in sample (default: "
                           "CORVANE_FAKEHW, else this computer)."),
            QStringLiteral("FILE"));
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Machine-readable JSON output."));
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Only devices offering TYPE."),
                                        QStringLiteral("TYPE"));
    const QCommandLineOption parentOption(QStringLiteral("parent"),
                                          QStringLiteral("Only direct children of UDI."),
                                          QStringLiteral("UDI"));
    const QCommandLineOption scriptOption(QStringLiteral("script"),
                                          QStringLiteral("Read the commands from FILE instead "
                                                         "of standard input."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption attachOption(QStringLiteral("attach"),
                                          QStringLiteral("The control socket of a running "
                                                         "application (its "
                                                         "CORVANE_FAKEHW_CONTROL)."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption queryOption(QStringLiteral("query"),
                                         QStringLiteral("Only the events of devices matching "
                                                        "PREDICATE (see "
                                                        "docs/query-language.md)."),
                                         QStringLiteral("PREDICATE"));
    const QCommandLineOption outputOption(QStringLiteral("output"),
                                          QStringLiteral("Write the machine file to FILE "
                                                         "instead of standard output."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption recordQueryOption(QStringLiteral("query"),
                                               QStringLiteral("Only the devices matching "
                                                              "PREDICATE, with their ancestors."),
                                               QStringLiteral("PREDICATE"));
    const QCommandLineOption anonymizeOption(
            QStringLiteral("anonymize"),
            QStringLiteral("Replace serial numbers, UUIDs, labels, mount points below home "
                           "directories and share host names with stand-ins."));
    const QCommandLineOption timestampsOption(
            QStringLiteral("timestamps"),
            QStringLiteral("Keep the times drives and media were detected."));
    parser.addOption(machineOption);
    parser.addOption(jsonOption);

    const QString name = info ? QLatin1String(info->name) : QString();
    if (info) {
        parser.addPositionalArgument(name, QStringLiteral("The command."), name);
        if (name == QLatin1String("list")) {
            parser.addOption(typeOption);
            parser.addOption(parentOption);
        } else if (name == QLatin1String("show")) {
            parser.addPositionalArgument(QStringLiteral("UDI"), QStringLiteral("The device."));
        } else if (name == QLatin1String("query")) {
            parser.addPositionalArgument(QStringLiteral("PREDICATE"),
                                         QStringLiteral("A predicate, such as \"IS Battery\" or "
                                                        "\"Battery.chargePercent == 50\"; see "
                                                        "docs/query-language.md."));
            parser.addOption(parentOption);
        } else if (name == QLatin1String("path")) {
            parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("A file path."));
        } else if (name == QLatin1String("remove")) {
            parser.addPositionalArgument(QStringLiteral("UDI"),
                                         QStringLiteral("The drive (see 'corvane-hw list --type "
                                                        "StorageDrive')."));
        } else if (name == QLatin1String("check")) {
            parser.addPositionalArgument(QStringLiteral("FILE"),
                                         QStringLiteral("The machine file to check (default: "
                                                        "the machine)."),
                                         QStringLiteral("[FILE]"));
        } else if (name == QLatin1String("monitor")) {
            parser.addOption(attachOption);
            parser.addOption(queryOption);
        } else if (name == QLatin1String("record")) {
            parser.addOption(outputOption);
            parser.addOption(recordQueryOption);
            parser.addOption(anonymizeOption);
            parser.addOption(timestampsOption);
        } else if (name == QLatin1String("attach")) {
            parser.addPositionalArgument(QStringLiteral("PATH"),
                                         QStringLiteral("The control socket of the application: "
                                                        "the path in its "
                                                        "CORVANE_FAKEHW_CONTROL."));
            parser.addOption(scriptOption);
            parser.setApplicationDescription(parser.applicationDescription() + QLatin1Char('\n')
                                             + Shell::helpText());
        } else if (name == QLatin1String("shell")) {
            parser.addOption(scriptOption);
            parser.setApplicationDescription(parser.applicationDescription() + QLatin1Char('\n')
                                             + Shell::helpText());
        }
    } else {
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("One of: %1.").arg(commandNames()),
                                     QStringLiteral("COMMAND [options]"));
    }

    // Parse first, so that --help and --version win over every other complaint.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitSuccess);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    Output usage(false, false);
    if (!parsed) {
        usage.error(QStringLiteral("%1; run 'corvane-hw %2--help' for the options")
                            .arg(parser.errorText(), name.isEmpty() ? QString() : name + QLatin1Char(' ')));
        return ExitUsage;
    }
    if (!info) {
        if (command.isEmpty()) {
            QTextStream(stderr) << overview() << '\n';
            return ExitUsage;
        }
        usage.error(QStringLiteral("unknown command '%1'; the commands are: %2. Run "
                                   "'corvane-hw --help' for what they do")
                            .arg(command, commandNames()));
        return ExitUsage;
    }

    // The positional arguments after the command itself.
    QStringList positional = parser.positionalArguments();
    positional.removeFirst();
    const int wanted = (name == QLatin1String("show") || name == QLatin1String("query")
                        || name == QLatin1String("path") || name == QLatin1String("attach")
                        || name == QLatin1String("remove"))
            ? 1
            : 0;
    const int allowed = name == QLatin1String("check") ? 1 : wanted;
    if (positional.size() < wanted || positional.size() > allowed) {
        const QString arguments = QLatin1String(info->arguments);
        const QString extra = positional.size() > allowed
                ? QStringLiteral(" ('%1' is one argument too many)").arg(positional.at(allowed))
                : QString();
        usage.error(QStringLiteral("usage: corvane-hw %1%2%3; run 'corvane-hw %1 --help' for "
                                   "details")
                            .arg(name,
                                 arguments.isEmpty() ? QStringLiteral(" (no arguments)")
                                                     : QLatin1Char(' ') + arguments,
                                 extra));
        return ExitUsage;
    }

    // A machine named by --machine or CORVANE_FAKEHW is a fake one; with neither, the tool
    // shows this computer through the library's own backends, as any application sees it.
    QString machine = parser.value(machineOption);
    if (machine == QLatin1String(":sample"))
        machine = sampleMachine;
    if (!parser.isSet(machineOption))
        machine = QString::fromLocal8Bit(qgetenv("CORVANE_FAKEHW"));
    const bool thisComputer = !parser.isSet(machineOption) && machine.isEmpty();
    if (machine.isEmpty() && parser.isSet(machineOption)) {
        usage.error(QStringLiteral("--machine needs a file name, or :sample for the built-in "
                                   "sample machine"));
        return ExitUsage;
    }
    if (thisComputer && name == QLatin1String("check")) {
        if (positional.isEmpty()) {
            usage.error(QStringLiteral("check reads a machine file: name one, as in 'corvane-hw "
                                       "check FILE', or use --machine :sample"));
            return ExitUsage;
        }
        machine = positional.constFirst();
    }

    const bool json = parser.isSet(jsonOption);
    const bool streaming = name == QLatin1String("shell") || name == QLatin1String("attach")
            || name == QLatin1String("monitor");
    Output output(json, streaming);
    Commands commands(output);

    const QString query = name == QLatin1String("monitor") ? parser.value(queryOption) : QString();
    if (name == QLatin1String("monitor") && parser.isSet(queryOption)
        && !isPredicate(output, query))
        return ExitUsage;
    const QString socketPath = name == QLatin1String("attach")
            ? positional.constFirst()
            : name == QLatin1String("monitor") ? parser.value(attachOption) : QString();
    if (!socketPath.isEmpty()) {
        EventPrinter printer(output, name == QLatin1String("monitor"));
        RemoteControl control(printer, output);
        QString error;
        if (!control.open(socketPath, &error)
            || (name == QLatin1String("monitor") && !control.watch(query, &error))) {
            output.error(error);
            return ExitNotFound;
        }
        if (name == QLatin1String("monitor")) {
            SignalWatcher interruption;
            int code = ExitSuccess;
            QObject::connect(&interruption, &SignalWatcher::signalled, &app,
                             &QCoreApplication::quit);
            QObject::connect(&control, &RemoteControl::closed, &app, [&] {
                output.warning(QStringLiteral("the application closed the connection"));
                code = ExitNotFound;
                app.quit();
            });
            output.note(
                    QStringLiteral("watching the machine of %1; Ctrl+C ends").arg(socketPath));
            control.drain(0);
            app.exec();
            QObject::disconnect(&control, &RemoteControl::closed, &app, nullptr);
            return code;
        }
        QObject::connect(&control, &RemoteControl::closed, &app, [&output] {
            output.warning(QStringLiteral("the application closed the connection; the commands "
                                          "that change its machine fail from now on"));
        });
        Shell shell(output, commands, control, printer);
        return runShell(shell, output, parser, scriptOption);
    }

    if (name == QLatin1String("check"))
        return commands.check(positional.isEmpty() ? machine : positional.constFirst());

    if (thisComputer) {
        // This computer's devices come from the platform's backend, whose root the listings
        // leave out. A CORVANE_FAKEHW set to the empty string keeps its meaning: no backend.
        DeviceDescription::setUdiRoot(QStringLiteral("/org/nembra/corvane/udev"));
        if (name == QLatin1String("shell") && !parser.isSet(scriptOption)
            && isatty(fileno(stdin)))
            output.error(QStringLiteral("this computer's devices cannot be plugged or changed "
                                        "from the shell, only mounted, unmounted and ejected "
                                        "(through the system's disk service); use --machine FILE "
                                        "or --machine :sample for a machine that can"));
    } else {
        const QString problem = MachineSource::load(machine);
        if (!problem.isEmpty()) {
            output.error(problem);
            return ExitUsage;
        }
    }

    if (name == QLatin1String("list"))
        return commands.list(parser.value(typeOption),
                             parser.isSet(parentOption)
                                     ? DeviceDescription::resolveUdi(parser.value(parentOption))
                                     : QString());
    if (name == QLatin1String("tree"))
        return commands.tree();
    if (name == QLatin1String("show"))
        return commands.show(DeviceDescription::resolveUdi(positional.constFirst()));
    if (name == QLatin1String("query"))
        return commands.query(positional.constFirst(),
                              parser.isSet(parentOption)
                                      ? DeviceDescription::resolveUdi(parser.value(parentOption))
                                      : QString());
    if (name == QLatin1String("path"))
        return commands.path(positional.constFirst());
    if (name == QLatin1String("types"))
        return commands.types();
    if (name == QLatin1String("remove"))
        return commands.remove(DeviceDescription::resolveUdi(positional.constFirst()));
    if (name == QLatin1String("record")) {
        Commands::RecordOptions options;
        options.outputFile = parser.value(outputOption);
        options.query = parser.value(recordQueryOption);
        options.anonymize = parser.isSet(anonymizeOption);
        options.timestamps = parser.isSet(timestampsOption);
        if (parser.isSet(recordQueryOption) && !isPredicate(output, options.query))
            return ExitUsage;
        return commands.record(options);
    }

    EventPrinter printer(output, name == QLatin1String("monitor"));
    NotificationListener listener(printer);
    listener.attachAll();
    if (name == QLatin1String("monitor")) {
        if (parser.isSet(queryOption))
            printer.setQuery(query);
        SignalWatcher interruption;
        QObject::connect(&interruption, &SignalWatcher::signalled, &app,
                         &QCoreApplication::quit);
        output.note(thisComputer
                            ? QStringLiteral("watching this computer; Ctrl+C ends")
                            : QStringLiteral("watching the machine %1; Ctrl+C ends").arg(machine));
        app.exec();
        return ExitSuccess;
    }

    LocalControl control;
    Shell shell(output, commands, control, printer);
    return runShell(shell, output, parser, scriptOption);
}
