// SPDX-License-Identifier: MIT
// corvane-hw: shows the devices of this computer or of a fake machine as the Corvane library
// sees them, checks and records machine files, and drives a fake machine, its own or that of
// a running application. The command line is one table of commands, each run by a function
// of its own; the work is done in the rooms beside this file (see CMakeLists.txt).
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

#include "backends/fake/fakefilename.h"
#include "i18n/assets_p.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The leading ":/" makes this a path into the Qt resources built into the program, so it can be
// opened like a file name and goes through MachineSource::load unchanged.
const QString sampleMachine = QStringLiteral(":/sample-machine.xml");

// Every option of the command line, declared once; each command adds those it takes.
struct Options
{
    const QCommandLineOption machine{
            QStringLiteral("machine"),
            QStringLiteral("The machine file, or :sample for the built-in sample (default: "
                           "CORVANE_FAKEHW, else this computer)."),
            QStringLiteral("FILE")};
    const QCommandLineOption json{QStringLiteral("json"),
                                  QStringLiteral("Machine-readable JSON output.")};
    const QCommandLineOption type{QStringLiteral("type"),
                                  QStringLiteral("Only devices offering TYPE."),
                                  QStringLiteral("TYPE")};
    const QCommandLineOption parent{QStringLiteral("parent"),
                                    QStringLiteral("Only direct children of UDI."),
                                    QStringLiteral("UDI")};
    const QCommandLineOption script{QStringLiteral("script"),
                                    QStringLiteral("Read the commands from FILE instead of "
                                                   "standard input."),
                                    QStringLiteral("FILE")};
    const QCommandLineOption attach{QStringLiteral("attach"),
                                    QStringLiteral("The control socket of a running "
                                                   "application (its CORVANE_FAKEHW_CONTROL)."),
                                    QStringLiteral("PATH")};
    const QCommandLineOption query{QStringLiteral("query"),
                                   QStringLiteral("Only the events of devices matching "
                                                  "PREDICATE (see docs/query-language.md)."),
                                   QStringLiteral("PREDICATE")};
    const QCommandLineOption output{QStringLiteral("output"),
                                    QStringLiteral("Write the machine file to FILE instead of "
                                                   "standard output."),
                                    QStringLiteral("FILE")};
    const QCommandLineOption recordQuery{QStringLiteral("query"),
                                         QStringLiteral("Only the devices matching PREDICATE, "
                                                        "with their ancestors and encrypted "
                                                        "containers."),
                                         QStringLiteral("PREDICATE")};
    const QCommandLineOption anonymize{
            QStringLiteral("anonymize"),
            QStringLiteral("Replace serial numbers, UUIDs, labels, partition names, share "
                           "hosts and names, user names and mount points below home "
                           "directories with stand-ins, wherever they stand.")};
    const QCommandLineOption timestamps{
            QStringLiteral("timestamps"),
            QStringLiteral("Keep the times drives and media were detected.")};

    // The spellings of the options that take a value ("--type"), whichever command has them.
    QStringList valued() const
    {
        QStringList spellings;
        for (const QCommandLineOption *option :
             {&machine, &json, &type, &parent, &script, &attach, &query, &output, &recordQuery,
              &anonymize, &timestamps}) {
            if (option->valueName().isEmpty())
                continue;
            const QStringList names = option->names();
            for (const QString &name : names)
                spellings.append(QLatin1String("--") + name);
        }
        return spellings;
    }
};

// What the function of a command works with: the parsed command line, the machine it names,
// and where results go.
struct Invocation
{
    QCoreApplication &app;
    const QCommandLineParser &parser;
    const Options &options;
    QStringList arguments; // the positional arguments after the command's name
    QString machine;       // the machine file; empty when the tool shows this computer
    bool thisComputer;
    Output &output;
    Commands &commands;
};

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
QString commandOf(const QStringList &arguments, const Options &options)
{
    const QStringList valued = options.valued();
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
    // The parser's own warning about a bad text is dropped by messageHandler, so the error below
    // is what the user gets to read.
    if (Corvane::Predicate::fromString(query).isValid())
        return true;
    output.error(QStringLiteral("'%1' is not a valid predicate; see docs/query-language.md, or "
                                "try: corvane-hw query \"%1\"")
                         .arg(query));
    return false;
}

void declareList(QCommandLineParser &parser, const Options &options)
{
    parser.addOption(options.type);
    parser.addOption(options.parent);
}

void declareShow(QCommandLineParser &parser, const Options &)
{
    parser.addPositionalArgument(QStringLiteral("UDI"), QStringLiteral("The device."));
}

void declareQuery(QCommandLineParser &parser, const Options &options)
{
    parser.addPositionalArgument(QStringLiteral("PREDICATE"),
                                 QStringLiteral("A predicate, such as \"IS Battery\" or "
                                                "\"Battery.chargePercent == 50\"; see "
                                                "docs/query-language.md."));
    parser.addOption(options.parent);
}

void declarePath(QCommandLineParser &parser, const Options &)
{
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("A file path."));
}

void declareRemove(QCommandLineParser &parser, const Options &)
{
    parser.addPositionalArgument(QStringLiteral("UDI"),
                                 QStringLiteral("The drive (see 'corvane-hw list --type "
                                                "StorageDrive')."));
}

void declareCheck(QCommandLineParser &parser, const Options &)
{
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The machine file to check (default: the "
                                                "machine)."),
                                 QStringLiteral("[FILE]"));
}

void declareShell(QCommandLineParser &parser, const Options &options)
{
    parser.addOption(options.script);
    parser.setApplicationDescription(parser.applicationDescription() + QLatin1Char('\n')
                                     + Shell::helpText());
}

void declareAttach(QCommandLineParser &parser, const Options &options)
{
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("The control socket of the application: the "
                                                "path in its CORVANE_FAKEHW_CONTROL."));
    declareShell(parser, options);
}

void declareMonitor(QCommandLineParser &parser, const Options &options)
{
    parser.addOption(options.attach);
    parser.addOption(options.query);
}

void declareRecord(QCommandLineParser &parser, const Options &options)
{
    parser.addOption(options.output);
    parser.addOption(options.recordQuery);
    parser.addOption(options.anonymize);
    parser.addOption(options.timestamps);
}

// The machine the command line names: the file of --machine or CORVANE_FAKEHW is a fake
// machine; with neither, the tool shows this computer through the library's own backends, as
// any application sees it. Nothing when it is found, else the exit code.
std::optional<int> chooseMachine(const QCommandLineParser &parser, const Options &options,
                                 QString *machine, bool *thisComputer)
{
    *machine = parser.value(options.machine);
    if (*machine == QLatin1String(":sample"))
        *machine = sampleMachine;
    if (!parser.isSet(options.machine))
        *machine = Corvane::Backends::Fake::FakeFileName::decode(qgetenv("CORVANE_FAKEHW"));
    *thisComputer = !parser.isSet(options.machine) && machine->isEmpty();
    if (machine->isEmpty() && parser.isSet(options.machine)) {
        Output(false, false)
                .error(QStringLiteral("--machine needs a file name, or :sample for the "
                                      "built-in sample machine"));
        return ExitUsage;
    }
    return std::nullopt;
}

// Makes the machine the library shows: this computer's, whose UDI root the listings then
// leave out, or the machine file, read now. Nothing when it can serve, else the exit code.
std::optional<int> openMachine(Invocation &in)
{
    if (in.thisComputer) {
        // A CORVANE_FAKEHW set to the empty string keeps its meaning: no backend.
        const QString root = DeviceDescription::platformRoot();
        if (!root.isEmpty())
            DeviceDescription::setUdiRoot(root);
        return std::nullopt;
    }
    const QString problem = MachineSource::load(in.machine);
    if (problem.isEmpty())
        return std::nullopt;
    in.output.error(problem);
    return ExitUsage;
}

// How long a command that answers once waits for the machine's first picture.
constexpr int ReadyWait = 5000;

// openMachine(), then the wait for the first picture of the machine, so that the devices that
// only a system service reports are in the answer. After ReadyWait the command answers with
// what it has and says so.
std::optional<int> openWholeMachine(Invocation &in)
{
    if (const auto code = openMachine(in))
        return code;
    if (!MachineSource::waitUntilReady(ReadyWait))
        in.output.warning(QStringLiteral("a system service (such as the power service) did not "
                                         "answer within %1 s, so devices that only it reports "
                                         "may be missing below; run the command again, or "
                                         "watch them arrive with 'corvane-hw monitor'")
                                  .arg(ReadyWait / 1000));
    return std::nullopt;
}

QString parentUdi(const Invocation &in)
{
    return in.parser.isSet(in.options.parent)
            ? DeviceDescription::resolveUdi(in.parser.value(in.options.parent))
            : QString();
}

int runList(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    return in.commands.list(in.parser.value(in.options.type), parentUdi(in));
}

int runTree(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    return in.commands.tree();
}

int runShow(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    return in.commands.show(DeviceDescription::resolveUdi(in.arguments.constFirst()));
}

int runQuery(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    return in.commands.query(in.arguments.constFirst(), parentUdi(in));
}

int runPath(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    return in.commands.path(in.arguments.constFirst());
}

int runRemove(Invocation &in)
{
    if (const auto code = openMachine(in))
        return *code;
    return in.commands.remove(DeviceDescription::resolveUdi(in.arguments.constFirst()));
}

int runTypes(Invocation &in)
{
    if (const auto code = openMachine(in))
        return *code;
    return in.commands.types();
}

// check reads the file itself, as the checker does, without making it the machine.
int runCheck(Invocation &in)
{
    if (!in.arguments.isEmpty())
        return in.commands.check(in.arguments.constFirst());
    if (in.thisComputer) {
        in.output.error(QStringLiteral("check reads a machine file: name one, as in "
                                       "'corvane-hw check FILE', or use --machine :sample"));
        return ExitUsage;
    }
    return in.commands.check(in.machine);
}

int runRecord(Invocation &in)
{
    if (const auto code = openWholeMachine(in))
        return *code;
    Commands::RecordOptions options;
    options.outputFile = in.parser.value(in.options.output);
    options.query = in.parser.value(in.options.recordQuery);
    options.anonymize = in.parser.isSet(in.options.anonymize);
    options.timestamps = in.parser.isSet(in.options.timestamps);
    if (in.parser.isSet(in.options.recordQuery) && !isPredicate(in.output, options.query))
        return ExitUsage;
    return in.commands.record(options);
}

// Runs the shell on the file named by --script, else on standard input.
int runScript(Shell &shell, Invocation &in)
{
    if (!in.parser.isSet(in.options.script))
        return shell.run(STDIN_FILENO, isatty(STDIN_FILENO));
    QFile file(in.parser.value(in.options.script));
    if (!file.open(QIODevice::ReadOnly)) {
        in.output.error(QStringLiteral("cannot read the script '%1': %2")
                                .arg(file.fileName(), file.errorString()));
        return ExitUsage;
    }
    return shell.run(file.handle(), false);
}

int runShellCommand(Invocation &in)
{
    if (const auto code = openMachine(in))
        return *code;
    if (in.thisComputer && !in.parser.isSet(in.options.script) && isatty(STDIN_FILENO))
        in.output.error(QStringLiteral("this computer's devices cannot be plugged or changed "
                                       "from the shell, only mounted, unmounted and ejected "
                                       "(through the system's disk service); use --machine "
                                       "FILE or --machine :sample for a machine that can"));
    EventPrinter printer(in.output, false);
    NotificationListener listener(printer);
    listener.attachAll();
    LocalControl control;
    Shell shell(in.output, in.commands, control, printer);
    return runScript(shell, in);
}

int runAttach(Invocation &in)
{
    const QString socketPath = in.arguments.constFirst();
    if (socketPath.isEmpty()) {
        in.output.error(QStringLiteral("attach needs the path of the application's control "
                                       "socket, as in its CORVANE_FAKEHW_CONTROL; write: "
                                       "corvane-hw attach PATH"));
        return ExitUsage;
    }
    EventPrinter printer(in.output, false);
    RemoteControl control(printer, in.output);
    QString error;
    if (!control.open(socketPath, &error)) {
        in.output.error(error);
        return ExitNotFound;
    }
    QObject::connect(&control, &RemoteControl::closed, &in.app, [&in] {
        in.output.warning(QStringLiteral("the application closed the connection; the commands "
                                         "that change its machine fail from now on"));
    });
    Shell shell(in.output, in.commands, control, printer);
    return runScript(shell, in);
}

// monitor --attach: the events of a running application's machine until Ctrl+C, or until the
// application goes away.
int monitorApplication(Invocation &in, const QString &socketPath, const QString &query)
{
    EventPrinter printer(in.output, true);
    RemoteControl control(printer, in.output);
    QString error;
    if (!control.open(socketPath, &error) || !control.watch(query, &error)) {
        in.output.error(error);
        return ExitNotFound;
    }
    SignalWatcher interruption;
    int code = ExitSuccess;
    QObject::connect(&interruption, &SignalWatcher::signalled, &in.app, &QCoreApplication::quit);
    QObject::connect(&control, &RemoteControl::closed, &in.app, [&] {
        in.output.warning(QStringLiteral("the application closed the connection"));
        code = ExitNotFound;
        in.app.quit();
    });
    in.output.note(QStringLiteral("watching the machine of %1; Ctrl+C ends").arg(socketPath));
    control.drain(0);
    in.app.exec();
    QObject::disconnect(&control, &RemoteControl::closed, &in.app, nullptr);
    return code;
}

// monitor: the events of the machine this process shows, until Ctrl+C.
int monitorMachine(Invocation &in, const QString &query)
{
    EventPrinter printer(in.output, true);
    NotificationListener listener(printer);
    listener.attachAll();
    if (in.parser.isSet(in.options.query))
        printer.setQuery(query);
    SignalWatcher interruption;
    QObject::connect(&interruption, &SignalWatcher::signalled, &in.app, &QCoreApplication::quit);
    in.output.note(in.thisComputer
                           ? QStringLiteral("watching this computer; Ctrl+C ends")
                           : QStringLiteral("watching the machine %1; Ctrl+C ends")
                                     .arg(in.machine));
    in.app.exec();
    return ExitSuccess;
}

int runMonitor(Invocation &in)
{
    const QString query = in.parser.value(in.options.query);
    if (in.parser.isSet(in.options.query) && !isPredicate(in.output, query))
        return ExitUsage;
    const QString socketPath = in.parser.value(in.options.attach);
    if (!socketPath.isEmpty())
        return monitorApplication(in, socketPath, query);
    if (const auto code = openMachine(in))
        return *code;
    return monitorMachine(in, query);
}

// A row of the command table: what --help says of the command, how many positional arguments
// it takes, the options it adds, and the function that runs it.
struct Command
{
    const char *name;
    const char *arguments; // the usage after the name
    const char *summary;
    int minArguments;
    int maxArguments;
    // Prints notifications as they arrive: JSON goes out one compact object a line.
    bool streaming;
    // Adds the command's positional arguments and options to the parser; may be null.
    void (*declare)(QCommandLineParser &parser, const Options &options);
    int (*run)(Invocation &in);
};

// The commands, in the order --help lists them.
const Command commandTable[] = {
        {"list", "[--type TYPE] [--parent UDI]",
         "one device a line: UDI, product, interface types", 0, 0, false, declareList, runList},
        {"tree", "", "the devices as a tree by parent, with icons and state", 0, 0, false,
         nullptr, runTree},
        {"show", "UDI", "everything about one device: identity, interfaces, raw properties", 1, 1,
         false, declareShow, runShow},
        {"query", "PREDICATE [--parent UDI]", "the devices that match a predicate", 1, 1, false,
         declareQuery, runQuery},
        {"path", "PATH", "the storage access that holds a path, and its mount point", 1, 1,
         false, declarePath, runPath},
        {"types", "", "the interface types with their descriptions", 0, 0, false, nullptr,
         runTypes},
        {"check", "[FILE]", "what the library would ignore or misread in a machine file", 0, 1,
         false, declareCheck, runCheck},
        {"shell", "[--script FILE]", "drive the machine and watch its notifications", 0, 0, true,
         declareShell, runShellCommand},
        {"attach", "PATH [--script FILE]",
         "the shell's commands against a running application's machine", 1, 1, true,
         declareAttach, runAttach},
        {"monitor", "[--attach PATH] [--query PREDICATE]",
         "every event with its time, until interrupted", 0, 0, true, declareMonitor, runMonitor},
        {"record", "[--output FILE] [--query PREDICATE] [--anonymize] [--timestamps]",
         "the machine as a machine file that the fake backend reads back", 0, 0, false,
         declareRecord, runRecord},
        {"remove", "UDI",
         "remove a drive safely: unmount its volumes, then power it off or eject it", 1, 1,
         false, declareRemove, runRemove},
};

const Command *findCommand(const QString &name)
{
    for (const Command &command : commandTable) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

QString commandNames()
{
    QStringList names;
    for (const Command &command : commandTable)
        names.append(QLatin1String(command.name));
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
    for (const Command &command : commandTable)
        text += QStringLiteral("  %1 %2\n").arg(QLatin1String(command.name), -7).arg(
                QLatin1String(command.summary));
    const QString platformRoot = DeviceDescription::platformRoot();
    text += QStringLiteral("\nRun 'corvane-hw COMMAND --help' for the options of one command. "
                           "UDIs may leave out the prefix %1/%2.\n"
                           "Exit status: 0 success, 1 nothing found (or problems found by "
                           "check, or a removal that failed), 2 usage error or a machine that "
                           "cannot be read, 3 the output could not be written.")
                    .arg(DeviceDescription::fakeRoot(),
                         platformRoot.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (on this computer, %1/)").arg(platformRoot));
    return text;
}

// The options every command takes, and those of command (null when none was named).
void declareCommandLine(QCommandLineParser &parser, const Options &options,
                        const Command *command)
{
    parser.setApplicationDescription(
            command ? QStringLiteral("corvane-hw %1: %2.")
                              .arg(QLatin1String(command->name), QLatin1String(command->summary))
                    : overview());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.machine);
    parser.addOption(options.json);
    if (!command) {
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("One of: %1.").arg(commandNames()),
                                     QStringLiteral("COMMAND [options]"));
        return;
    }
    const QString name = QLatin1String(command->name);
    parser.addPositionalArgument(name, QStringLiteral("The command."), name);
    if (command->declare)
        command->declare(parser, options);
}

// What is wrong with the command line as a whole: it does not parse, names no command or an
// unknown one, or gives the command too few or too many arguments. Nothing when it can run.
std::optional<int> usageProblem(const QCommandLineParser &parser, bool parsed,
                                const QString &name, const Command *command)
{
    Output usage(false, false);
    if (!parsed) {
        usage.error(QStringLiteral("%1; run 'corvane-hw %2--help' for the options")
                            .arg(parser.errorText(),
                                 command ? name + QLatin1Char(' ') : QString()));
        return ExitUsage;
    }
    if (!command) {
        if (name.isEmpty()) {
            QTextStream(stderr) << overview() << '\n';
            return ExitUsage;
        }
        usage.error(QStringLiteral("unknown command '%1'; the commands are: %2. Run "
                                   "'corvane-hw --help' for what they do")
                            .arg(name, commandNames()));
        return ExitUsage;
    }
    const qsizetype count = parser.positionalArguments().size() - 1;
    if (count >= command->minArguments && count <= command->maxArguments)
        return std::nullopt;
    const QString arguments = QLatin1String(command->arguments);
    const QString extra = count > command->maxArguments
            ? QStringLiteral(" ('%1' is one argument too many)")
                      .arg(parser.positionalArguments().at(command->maxArguments + 1))
            : QString();
    usage.error(QStringLiteral("usage: corvane-hw %1%2%3; run 'corvane-hw %1 --help' for "
                               "details")
                        .arg(name,
                             arguments.isEmpty() ? QStringLiteral(" (no arguments)")
                                                 : QLatin1Char(' ') + arguments,
                             extra));
    return ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    // A reader that goes away (`corvane-hw tree | head -1`) makes the next write fail with
    // EPIPE instead of killing the tool, so that it ends as every failed write does: with a
    // message and the exit status 3 (Output::write).
    std::signal(SIGPIPE, SIG_IGN);
    // The tool carries the library's objects: its translations are those of its own prefix.
    Corvane::I18n::useProgramPrefix();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-hw"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_HW_VERSION));
    qInstallMessageHandler(messageHandler);

    const Options options;
    // Decoded so that a file name that is not UTF-8 still names its file.
    const QStringList arguments = Corvane::Backends::Fake::FakeFileName::arguments(argc, argv);
    const QString name = commandOf(arguments, options);
    const Command *command = findCommand(name);

    QCommandLineParser parser;
    declareCommandLine(parser, options, command);
    // Parse first, so that --help and --version win over every other complaint.
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(ExitSuccess);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (const auto code = usageProblem(parser, parsed, name, command))
        return *code;

    QString machine;
    bool thisComputer = false;
    if (const auto code = chooseMachine(parser, options, &machine, &thisComputer))
        return *code;

    Output output(parser.isSet(options.json), command->streaming);
    Commands commands(output);
    QStringList positional = parser.positionalArguments();
    positional.removeFirst();
    Invocation invocation{app,     parser,       options, positional,
                          machine, thisComputer, output,  commands};
    return command->run(invocation);
}
