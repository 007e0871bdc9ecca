// SPDX-License-Identifier: MIT
// corvane-hw run as a user runs it: output and exit status of each command, JSON read back,
// the machine-file check, and the shell's notifications in the library's order.
#include "../common/testmachine.h"
#include "../common/testregistry.h"
#include "jsonstream.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// What a finished child process left behind. runTool() and runShell() both fill it, so the tests
// compare status and text in the same way whether the tool was started directly or through bash.
struct Run
{
    // Keeps -1 when the program did not start, ran past its time limit or crashed. The tests
    // expect statuses from 0 to 3, so such a run fails the comparison of the exit code instead of
    // passing for a result.
    int exitCode = -1;
    QString out;
    QString err;
    // Empty parts are dropped, so the newline at the end of the output adds no last element and
    // blank lines do not count. Tests that compare a whole list or its size rely on this; one that
    // cares about a blank line must look at out itself.
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// Runs the tool with CORVANE_FAKEHW set to machineEnv, feeding input. With neither machineEnv
// nor --machine the tool is pointed at its sample machine, not at the computer running the
// test.
Run runTool(const QStringList &arguments, const QString &machineEnv = QString(),
            const QByteArray &input = QByteArray())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A CORVANE_FAKEHW set in the environment of whoever runs the tests would otherwise choose the
    // machine and change what the tests see.
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    QStringList fullArguments = arguments;
    // Three cases: a machineEnv is passed on and no option is added; a --machine among the
    // arguments stands as written; with neither, the sample is put in front. When both are given,
    // both reach the tool, which is how the precedence of --machine over the variable is tested.
    // The option goes first because it precedes the command.
    if (!machineEnv.isEmpty())
        environment.insert(QStringLiteral("CORVANE_FAKEHW"), machineEnv);
    else if (!arguments.contains(QLatin1String("--machine")))
        fullArguments = QStringList{QStringLiteral("--machine"), QStringLiteral(":sample")} + arguments;
    // Has to come before start(), since the child receives its environment when it is launched.
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW_PROGRAM), fullArguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    // write() only queues the bytes; they go out while waitForFinished() runs. Closing the channel
    // then gives the child an end of file once they are written, without which a shell command
    // reading standard input would wait for more until the minute is over.
    process.write(input);
    process.closeWriteChannel();
    // On a timeout the early return destroys the QProcess, which kills the child. The output read
    // so far is not handed back, so out and err are empty whenever exitCode is -1 here.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs a bash command line with HW naming the tool, as a user types it in a shell.
Run runShell(const QString &commandLine, int timeoutMs = 60000,
             const QList<QPair<QString, QString>> &extraEnvironment = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    // Command lines write "$HW" instead of the program's path, so a path with blanks needs no
    // quoting of its own.
    environment.insert(QStringLiteral("HW"), QStringLiteral(CORVANE_HW_PROGRAM));
    // Added last, so a variable given by the caller replaces an inherited one of the same name.
    // Passing text this way spares the caller from quoting it for bash.
    for (const auto &variable : extraEnvironment)
        environment.insert(variable.first, variable.second);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), commandLine});
    Run run;
    if (!process.waitForStarted())
        return run;
    // Nothing is ever written to this shell. With the channel closed, a command that reads
    // standard input without a redirection meets the end of file at once instead of waiting.
    process.closeWriteChannel();
    // The caller's limit is what turns a hang, such as a pipe nobody writes to, into a failed
    // test.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits again after the kill so that the process has ended before its QProcess is
        // destroyed.
        process.waitForFinished();
        return run;
    }
    // Unlike runTool(), a shell that was ended by a signal still hands over its output, with -1 as
    // the status, so a failing test can print what was written before.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs a bash command line as runShell() does and gives the largest resident size, in MiB, of
// that command and everything it ran, as GNU time measures it. time is a small program of its
// own: neither the test process's size (which a sanitized build inherits into anything it
// spawns directly) nor a large process that another test ran earlier counts.
Run runMeasured(const QString &commandLine, qint64 *peakMiB)
{
    // Declared ahead of the directory check so that a failure to make the directory returns the
    // initial status of -1, which no caller expects.
    Run run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    // The figure goes to a file of its own, because time would otherwise write it to standard
    // error, among the messages that the caller searches. The directory and the file vanish when
    // this function returns.
    const QString peakFile = dir.filePath(QStringLiteral("peak"));
    // The command line travels in COMMAND and is expanded by the outer shell inside double quotes,
    // so its own quotes, pipes and dollar signs reach the inner bash untouched. HW is inherited by
    // that bash too. time exits with the status of the command it ran, so exitCode is that of
    // commandLine. %M is the peak resident size in KiB.
    run = runShell(QStringLiteral("/usr/bin/time -f %M -o \"$PEAK_FILE\" bash -c \"$COMMAND\""), 60000,
                   {{QStringLiteral("PEAK_FILE"), peakFile}, {QStringLiteral("COMMAND"), commandLine}});
    // When the file is absent or holds no number, *peakMiB is left as the caller set it. Callers
    // therefore start it at a value that cannot be a measurement.
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly)) {
        // time notes a command's non-zero status on a line of its own before the figure.
        const QList<QByteArray> lines = peak.readAll().trimmed().split('\n');
        bool ok = false;
        // Takes the last line only. For a command that ended with status 2 and used 123456 KiB,
        // the first line is the note about the status and the last is 123456, which gives 120 MiB
        // after the whole-number division. The trimming above keeps the final newline from making
        // an empty last line.
        const qint64 kib = lines.last().toLongLong(&ok);
        if (ok)
            *peakMiB = kib / 1024;
    }
    return run;
}

// Appends --json to the arguments and returns the object at the top of the output. The exit status
// is not passed on, so it also serves commands that end with a status other than 0 and still print
// JSON, such as check on a file with problems.
QJsonObject runJson(const QStringList &arguments)
{
    const Run run = runTool(arguments + QStringList(QStringLiteral("--json")));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    // Output that does not parse leaves a null document, whose object() is empty. The caller's
    // next comparison then fails on a missing value, and this warning is what shows the real cause
    // and the text.
    if (error.error != QJsonParseError::NoError)
        qWarning() << "not JSON:" << error.errorString() << run.out;
    return document.object();
}

// True when one of check's lines is at line of file and says message.
bool reportsAt(const Run &run, const QString &file, int line, const QString &message)
{
    const QString prefix = QStringLiteral("%1:%2:").arg(file).arg(line);
    const QStringList lines = run.lines();
    // Place and message have to be on the same output line. Several problems can share a line of
    // the machine file, so each of those output lines is tried rather than just the first one with
    // the right prefix.
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) {
        return l.startsWith(prefix) && l.contains(message);
    });
}

// Lets the tests name a device by its last part. The tool accepts that short form in its arguments
// but prints the full udi, so arguments use the plain name and expected output goes through this
// function.
QString udi(const char *name)
{
    return fakeUdi(name);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name without the ending runs once for each row, reading the columns with QFETCH. Tests
// start a process of their own and share no members; the only results kept between rows are the
// static Run objects inside the check tests.
class tst_Tool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commands_data();
    void commands();
    void jsonOutput();
    void streamedJsonAsDocument_data();
    void streamedJsonAsDocument();
    void checkReportsEveryProblem_data();
    void checkReportsEveryProblem();
    void checkOfCleanAndBrokenFiles();
    void checkReportsFormProblems_data();
    void checkReportsFormProblems();
    void checkAcceptsEveryForm();
    void shellPrintsNotificationsInOrder();
    void shellJsonAndBadLines();
    void shellNamesAndAliases_data();
    void shellNamesAndAliases();
    void shellWaitsForSafeRemoval();
    void quietOnAGoodRun();

    void checkFindsEverySpoilingAtOnce_data();
    void checkFindsEverySpoilingAtOnce();
    void checkPlacesDoctypeAfterLineBreaks_data();
    void checkPlacesDoctypeAfterLineBreaks();
    void checkListsTheFirstProblemsOfAHugeFile();
    void treeDrawsDevicesWithoutRoot();
    void machineFromPipes_data();
    void machineFromPipes();
    void boundedInputs_data();
    void boundedInputs();
    void failedWritesEndTheTool_data();
    void failedWritesEndTheTool();
    void shellSkipsOverlongLines();
};

void tst_Tool::commands_data()
{
    // QFETCH finds a column by name and needs the exact type given here, so a change to a column
    // has to be made in commands() as well. The values of a row are streamed in the order in which
    // the columns are added.
    QTest::addColumn<QStringList>("arguments");
    // An empty string here means the sample machine, unless the row's arguments contain --machine;
    // see runTool().
    QTest::addColumn<QString>("machineEnv");
    // The rows fix a scheme that scripts can rely on: 0 for success, 1 when the command was
    // understood but found nothing or was refused, and 2 for wrong usage or a machine that cannot
    // be read. Failing to write the output gives 3, which failedWritesEndTheTool() covers.
    QTest::addColumn<int>("exitCode");
    // Each must match a whole line of standard output (or of standard error, for "err:").
    QTest::addColumn<QStringList>("expected");

    // The expected texts of this table are regular expressions. Brackets, bars and parentheses
    // meant literally need a double backslash, while " +" stands for column padding whose width
    // does not matter. udi() results go in unescaped because they contain no special characters.
    const QString mounts = testData(QStringLiteral("mount-states.xml"));
    QTest::newRow("list on the sample")
            << QStringList{"list"} << QString() << 0
            << QStringList{udi("acpi_BAT0") + "  Internal Battery  GenericInterface,Battery",
                           udi("computer") + "  Demo Laptop 14  GenericInterface"};
    // Both filters apply together. The row only asks that the listed line is present, as the whole
    // table does: additional output lines do not make a row fail.
    QTest::newRow("list by type and parent")
            << QStringList{"list", "--type", "StorageAccess", "--parent",
                           "storage_serial_SATA0001"}
            << QString() << 0
            << QStringList{udi("volume_uuid_home")
                           + "  Home  GenericInterface,Block,StorageAccess,StorageVolume"};
    // An empty list of expected lines together with status 1 has a meaning of its own: commands()
    // then requires standard output to be empty.
    QTest::newRow("list with no match") << QStringList{"list", "--parent", "usb_camera"}
                                        << QString() << 1 << QStringList();
    // The type is spelled in lower case on purpose. Names are matched with their case, and the
    // message has to list the valid ones.
    QTest::newRow("list of an unknown type")
            << QStringList{"list", "--type", "battery"} << QString() << 2
            << QStringList{"err:.*unknown interface type 'battery'; the types are: "
                           "GenericInterface, .*"};
    QTest::newRow("CORVANE_FAKEHW picks the machine")
            << QStringList{"list", "--type", "StorageAccess"} << mounts << 0
            << QStringList{udi("volume_mounted") + "  /  .*"};
    // Both sources name a machine here. The expected battery is the one in the file given by the
    // option, so the row passes only when the option takes precedence.
    QTest::newRow("--machine wins over CORVANE_FAKEHW")
            << QStringList{"--machine", testData(QStringLiteral("battery-and-volume.xml")),
                           "list", "--type", "Battery"}
            << mounts << 0 << QStringList{udi("battery") + "  Battery  GenericInterface,Battery"};
    // Beyond names and icons, this fixes the branch drawing: ├── for a child with siblings after
    // it, └── for the last one, and │ carried down beside the children of a device that has later
    // siblings.
    QTest::newRow("tree with icons and state")
            << QStringList{"tree"} << QString() << 0
            << QStringList{"computer  \"Demo Laptop 14\"  \\[system\\]",
                           "├── acpi_BAT0  \"Internal Battery\"  \\[hwinfo\\]  charge 75% "
                           "Discharging",
                           "│   ├── volume_uuid_home  \"Home\"  \\[blockdevice\\]"
                           "\\[emblem-mounted\\]  mounted at /home",
                           "│   └── volume_label_PHOTOS  \"PHOTOS\"  \\[blockdevice\\]"
                           "\\[emblem-unmounted\\]  not mounted",
                           "└── usb_media_player  \"TunePod Nano\"  \\[ipod-unmount\\]"};
    // Facade values are printed as names and numbers with a unit-free value, below a heading for
    // the interface. The raw machine-file entries follow under "properties", where the charge
    // appears as currentLevel instead of a percentage.
    QTest::newRow("show reads every facade property by name")
            << QStringList{"show", "acpi_BAT0"} << QString() << 0
            << QStringList{"icon: +hwinfo", "Battery", "  chargePercent +75",
                           "  chargeState +Discharging", "  technology +LithiumIon",
                           "properties", "  currentLevel +42000"};
    // Gives the full udi where the row before gives the short name, so both ways to name a device
    // are covered. The bars are escaped because the output really contains them between the flags.
    QTest::newRow("show prints flags by key name")
            << QStringList{"show", udi("acpi_CPU0")} << QString() << 0
            << QStringList{"  instructionSets +IntelMmx\\|IntelSse\\|IntelSse2\\|IntelSse3\\|"
                           "IntelSse4"};
    QTest::newRow("show of an unknown udi")
            << QStringList{"show", "nothing"} << QString() << 1
            << QStringList{"err:.*no device '" + udi("nothing") + "'.*corvane-hw list.*"};
    QTest::newRow("query")
            << QStringList{"query", "[StorageAccess.accessible == true AND IS NetworkShare]"}
            << QString() << 0
            << QStringList{udi("netshare_nfs_archive")
                           + "  archive on fileserver  GenericInterface,StorageAccess,"
                             "NetworkShare"};
    // The condition alone would look at the whole machine; --parent limits the search to what lies
    // below the card reader, which leaves the volume that is not mounted.
    QTest::newRow("query below a parent")
            << QStringList{"query", "StorageAccess.accessible == false", "--parent",
                           "storage_serial_SDREADER"}
            << QString() << 0 << QStringList{udi("volume_label_PHOTOS") + "  PHOTOS  .*"};
    QTest::newRow("query on volume properties")
            << QStringList{"query", "[StorageVolume.usage == 'FileSystem' AND IS StorageAccess]",
                           "--parent", "storage_serial_SATA0001"}
            << QString() << 0
            << QStringList{udi("volume_uuid_home") + "  Home  .*",
                           udi("volume_uuid_root") + "  System  .*"};
    // The volume mounted at / holds this path as well, as the next row shows. The answer has to be
    // the deepest mount point that contains it, here /home.
    QTest::newRow("path on a mounted volume")
            << QStringList{"path", "/home/user/notes.txt"} << QString() << 0
            << QStringList{udi("volume_uuid_home") + "  /home"};
    // A volume of the sample is mounted at /media/USBSTICK, and that text is a prefix of this
    // path. The path is not inside that directory, though, so comparing characters alone would
    // pick the stick; whole directory names have to match, which leaves the root volume.
    QTest::newRow("path matches at a directory boundary")
            << QStringList{"path", "/media/USBSTICKS"} << QString() << 0
            << QStringList{udi("volume_uuid_root") + "  /"};
    // A relative path lies below no mount point, not even /, so the command finds nothing and ends
    // with 1 instead of treating the argument as wrong usage.
    QTest::newRow("path that no storage holds")
            << QStringList{"path", "relative/file"} << QString() << 1
            << QStringList{"err:.*no storage access holds 'relative/file'.*"};
    QTest::newRow("query without a match")
            << QStringList{"query", "Battery.chargePercent == 99"} << QString() << 1
            << QStringList();
    QTest::newRow("query that does not parse")
            << QStringList{"query", "[IS Battery"} << QString() << 2
            << QStringList{"err:.*'\\[IS Battery' is not a valid query \\(parser: syntax "
                           "error\\)\\. See docs/query-language.md .*"};
    // The blanks before the caret are counted, since the pattern covers the whole line: two for
    // the indent of the echoed query and eleven for "IS Battery ", thirteen in all, which puts the
    // caret under the A of AND.
    QTest::newRow("query error points at the token")
            << QStringList{"query", "IS Battery AND IS Camera"} << QString() << 2
            << QStringList{"err:  IS Battery AND IS Camera",
                           "err:             \\^ unexpected 'AND'; expected the end of the text"};
    // Skipped characters only cause a warning; the query still runs and the status stays 0. The
    // parentheses sit at offsets 0 and 11 of the text, so ten blanks separate the two carets after
    // the indent of two.
    QTest::newRow("query with skipped characters")
            << QStringList{"query", "(IS Battery)"} << QString() << 0
            << QStringList{"err:corvane-hw: warning: the query ran without 2 character\\(s\\) .*",
                           "err:  \\(IS Battery\\)", "err:  \\^          \\^",
                           udi("acpi_BAT0") + "  .*"};
    // This query parses, but its interface name is in the wrong case. It counts as a wrong query
    // with status 2, not as a query without a match, which would hide the typing error behind
    // status 1.
    QTest::newRow("query with an unknown interface name")
            << QStringList{"query", "IS battery"} << QString() << 2
            << QStringList{"err:.*names are case-sensitive.*docs/query-language.md.*"};
    // Numbers are right-aligned and names padded to a column. The entry for Last has no
    // description and ends right after the name: the pattern has to match the whole line, so
    // trailing blanks would fail it.
    QTest::newRow("types")
            << QStringList{"types"} << QString() << 0
            << QStringList{"     0  Unknown               Unknown",
                           "    14  NetworkShare          Network Share", " 65535  Last"};
    // The pattern fixes the order of the commands it names and leaves the end open, so further
    // commands may follow shell in the message.
    QTest::newRow("unknown command lists the commands")
            << QStringList{"frobnicate"} << QString() << 2
            << QStringList{"err:.*unknown command 'frobnicate'; the commands are: list, tree, "
                           "show, query, path, types, check, shell.*"};
    // Without a command the help goes to standard error and the status is 2, whereas help that was
    // asked for goes to standard output with 0, as the row for list --help expects.
    QTest::newRow("no command") << QStringList() << QString() << 2
                                << QStringList{"err:Commands:", "err:  shell +.*"};
    QTest::newRow("missing argument") << QStringList{"show"} << QString() << 2
                                      << QStringList{"err:.*usage: corvane-hw show UDI.*"};
    // The option exists, but for list and not for tree. Options are accepted per command, so one
    // that has no effect on a command is reported instead of being dropped silently.
    QTest::newRow("unknown option") << QStringList{"tree", "--type", "Battery"} << QString()
                                    << 2 << QStringList{"err:.*Unknown option 'type'.*"};
    QTest::newRow("help of a command") << QStringList{"list", "--help"} << QString() << 0
                                       << QStringList{".*--machine <FILE>.*",
                                                      ".*--type <TYPE>.*"};
    QTest::newRow("version") << QStringList{"--version"} << QString() << 0
                             << QStringList{"corvane-hw \\d+\\.\\d+\\.\\d+"};
    QTest::newRow("missing machine file")
            << QStringList{"--machine", "/no/such/machine.xml", "tree"} << QString() << 2
            << QStringList{"err:.*cannot read the machine file '/no/such/machine.xml'.*"};
    // A command that needs the machine cannot go on, so the status is 2 and the message sends the
    // user to check. check itself treats the same file as a finding and ends with 1.
    QTest::newRow("malformed machine file")
            << QStringList{"--machine", testData(QStringLiteral("malformed.xml")), "tree"}
            << QString() << 2 << QStringList{"err:.*not well-formed XML.*corvane-hw check.*"};
    // Two separate lines are expected on standard error: one from the library's reader and one
    // from the tool itself with the place and the cause.
    QTest::newRow("malformed machine file: where and what")
            << QStringList{"--machine", testData(QStringLiteral("malformed.xml")), "list"}
            << QString() << 2
            << QStringList{"err:.*Error while creating the QDomDocument\\.",
                           "err:.*not well-formed XML \\(line 5, column 1: Premature end of "
                           "document\\.\\).*"};
    QTest::newRow("argument to a command that takes none")
            << QStringList{"types", "extra"} << QString() << 2
            << QStringList{"err:corvane-hw: usage: corvane-hw types \\(no arguments\\) "
                           "\\('extra' is one argument too many\\); run 'corvane-hw types "
                           "--help' for details"};
    // The machine of this file has drives prepared for removal: one that powers off, one that
    // answers with an error, and volumes below a drive.
    const QString removal = testData(QStringLiteral("safe-removal.xml"));
    QTest::newRow("remove powers a stick off")
            << QStringList{"--machine", removal, "remove", "stick"} << QString() << 0
            << QStringList{udi("stick") + ": removed safely; it can be unplugged now"};
    // The message joins three things: a sentence for the error, its name in parentheses, and the
    // text that came with the answer. The parentheses are escaped to be taken literally.
    QTest::newRow("remove that the drive answers with an error")
            << QStringList{"--machine", removal, "remove", "busy"} << QString() << 1
            << QStringList{"err:corvane-hw: cannot safely remove '" + udi("busy")
                           + "': The device is busy: a program still uses it \\(DeviceBusy\\): "
                             "files on it are open"};
    // Removing acts on drives. For a volume the command does nothing by itself but names the drive
    // in the short form that can be typed back, and ends with 1.
    QTest::newRow("remove of a volume names its drive")
            << QStringList{"--machine", removal, "remove", "stick_data"} << QString() << 1
            << QStringList{"err:.*'" + udi("stick_data") + "' is no drive; it is on the drive "
                           "'stick': run 'corvane-hw remove stick'"};
    QTest::newRow("one argument too many")
            << QStringList{"show", "acpi_BAT0", "extra"} << QString() << 2
            << QStringList{"err:corvane-hw: usage: corvane-hw show UDI \\('extra' is one "
                           "argument too many\\).*"};
}

void tst_Tool::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, machineEnv);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);

    // runTool() also picks the machine from these two values, so a row needs no code of its own.
    const Run run = runTool(arguments, machineEnv);
    QCOMPARE(run.exitCode, exitCode);
    const QStringList out = run.lines();
    // Standard error is split here because lines() covers only standard output.
    const QStringList err = run.err.split(QLatin1Char('\n'));
    // The loop takes each pattern by value because it cuts off the "err:" mark below; the table's
    // list stays as it is.
    for (QString pattern : std::as_const(expected)) {
        const bool onErr = pattern.startsWith(QLatin1String("err:"));
        if (onErr)
            pattern.remove(0, 4);
        // anchoredPattern() ties the expression to the start and end of the text. A pattern
        // therefore describes a complete line including its leading blanks, and one that should
        // match only a part has to say so with ".*".
        const QRegularExpression line(QRegularExpression::anchoredPattern(pattern));
        const QStringList &lines = onErr ? err : out;
        // One matching line is enough, and the order of the expected lines is not checked. The
        // failure text adds both streams, since the cause is often in the one the pattern did not
        // look at.
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [&](const QString &l) { return line.match(l).hasMatch(); }),
                 qPrintable(pattern + QStringLiteral("\n--- got:\n") + run.out + run.err));
    }
    // With no patterns the loop above checks nothing, so this is what makes a row without a match
    // mean something: a search that found nothing must not print a heading or a remark where a
    // script reads results. Rows with status 1 that do list patterns are not held to it.
    if (exitCode == 1 && expected.isEmpty())
        QVERIFY(run.out.isEmpty());
}

// The numbers and names come from the sample machine, so adding or moving a device there changes
// the counts of 20 devices and 12 children below.
void tst_Tool::jsonOutput()
{
    const QJsonArray devices = runJson({"list"}).value("devices").toArray();
    QCOMPARE(devices.size(), 20);
    QCOMPARE(devices.at(0).toObject().value("udi").toString(), udi("acpi_BAT0"));
    QCOMPARE(devices.at(0).toObject().value("interfaces").toArray(),
             QJsonArray({"GenericInterface", "Battery"}));

    const QJsonObject battery = runJson({"show", "acpi_BAT0"});
    QCOMPARE(battery.value("product").toString(), QStringLiteral("Internal Battery"));
    // Facades are nested by interface name, so properties of the same name in two interfaces
    // cannot collide.
    const QJsonObject facade = battery.value("interfaces").toObject().value("Battery").toObject();
    // Facade values keep their JSON type: a number here, a name for an enumeration and true or
    // false for a boolean. The raw property checked further down stays a string even where it
    // looks like a number.
    QCOMPARE(facade.value("chargePercent").toInt(), 75);
    QCOMPARE(facade.value("chargeState").toString(), QStringLiteral("Discharging"));
    QCOMPARE(facade.value("rechargeable").toBool(), true);
    QCOMPARE(facade.value("voltage").toDouble(), 11.4);
    // Raw properties are the machine file's text.
    QCOMPARE(battery.value("properties").toObject().value("currentLevel").toString(),
             QStringLiteral("42000"));

    // Flags become an array of names in JSON, where the text output joins them with bars.
    const QJsonObject cpu = runJson({"show", "acpi_CPU0"});
    QCOMPARE(cpu.value("interfaces").toObject().value("Processor").toObject()
                     .value("instructionSets").toArray(),
             QJsonArray({"IntelMmx", "IntelSse", "IntelSse2", "IntelSse3", "IntelSse4"}));

    // Only the computer has no parent, so the array holds one root and everything else is reached
    // through "children".
    const QJsonArray roots = runJson({"tree"}).value("devices").toArray();
    QCOMPARE(roots.size(), 1);
    const QJsonObject computer = roots.at(0).toObject();
    QCOMPARE(computer.value("icon").toString(), QStringLiteral("system"));
    QCOMPARE(computer.value("children").toArray().size(), 12);
    const QJsonObject first = computer.value("children").toArray().at(0).toObject();
    // The tree gives just a short state for each device instead of the full facades that show
    // prints; the battery comes first among the children, as it does in the text output.
    QCOMPARE(first.value("state").toObject().value("chargePercent").toInt(), 75);

    // The argument is a file below the mount point, and the answer tells which device holds it and
    // where that device is mounted.
    const QJsonObject path = runJson({"path", "/media/USBSTICK/photo.jpg"});
    QCOMPARE(path.value("udi").toString(), udi("volume_label_USBSTICK"));
    QCOMPARE(path.value("mountPoint").toString(), QStringLiteral("/media/USBSTICK"));

    const QJsonArray types = runJson({"types"}).value("types").toArray();
    QCOMPARE(types.last().toObject().value("name").toString(), QStringLiteral("Last"));
    // isNull() is true only for a member that is present with the value null. A missing member
    // would be undefined and fail here, so readers can count on finding the key in each entry.
    QVERIFY(types.last().toObject().value("description").isNull());
}

void tst_Tool::checkReportsEveryProblem_data()
{
    // Line in check-problems.xml at which the problem has to be reported. A line added to or
    // removed from that file shifts the rows that point below it.
    QTest::addColumn<int>("line");
    // A part of the message, searched as plain text. It is neither a pattern nor the complete
    // line.
    QTest::addColumn<QString>("message");

    QTest::newRow("device without properties") << 6 << "has no <property>; the library makes no device";
    // Reported at the second device, with the place of the first in the text, because the later
    // one is the one that stays.
    QTest::newRow("duplicate udi") << 8 << "is already used at line 3; the library keeps only this later device";
    QTest::newRow("udi outside the fake root") << 11 << "udi '/elsewhere/disk' is outside /org/nembra/corvane/fakehw";
    QTest::newRow("device tag in capitals") << 14 << "<Device> is ignored: the tag name is case-sensitive";
    QTest::newRow("duplicate key") << 19 << "key 'name' is set again (first at line 18)";
    QTest::newRow("parent that names no device") << 20 << "parent '/org/nembra/corvane/fakehw/nowhere' names no device";
    // Three rows share this line: one interfaces value holds a name in the wrong case, an unknown
    // one and one after a blank, and each needs a message of its own. A name that differs only in
    // case gets a hint about case instead of the plain "unknown".
    QTest::newRow("interface in the wrong case") << 21 << "unknown interface 'Opticaldrive'; names are case-sensitive";
    QTest::newRow("unknown interface") << 21 << "unknown interface 'Frobnicator'; the library offers nothing";
    QTest::newRow("interface after a blank") << 21 << "interface ' Camera' begins with a blank after the comma";
    // The rows for enumerated values name what the library falls back to. The machine loads in
    // spite of the wrong word, so the message is the only sign that the device is not what was
    // written.
    QTest::newRow("bus") << 22 << "bus 'SATA' is not a bus name; the library reads it as Platform";
    QTest::newRow("drive type") << 23 << "driveType 'ssd' is not a drive type name; the library reads it as HardDisk";
    QTest::newRow("usage") << 24 << "usage 'FileSystem' is not a usage name; the library reads it as Other";
    QTest::newRow("disc type") << 25 << "discType 'cdr' is not a disc type name";
    QTest::newRow("battery type") << 26 << "batteryType 'phone' is not a battery type name";
    QTest::newRow("charge state") << 27 << "chargeState 'Charging' is not a charge state name; the library reads it as NoCharge";
    QTest::newRow("share type") << 28 << "type 'NFS' is not a share type name";
    QTest::newRow("medium after a blank") << 29 << "supportedMedia lists ' dvd', which the library ignores (a blank";
    QTest::newRow("content") << 30 << "availableContent lists 'Data', which the library ignores";
    QTest::newRow("instruction set") << 31 << "instructionSets lists 'ssse3'";
    // Text that a person reads as false counts as true, which makes this worth reporting although
    // any text yields some value.
    QTest::newRow("boolean that reads as true") << 32 << "isRemovable 'no' reads as true";
    QTest::newRow("negative size") << 33 << "size '-3' is not a non-negative 64-bit integer";
    // The value fits a 64-bit integer but not the 32 bits of this key, whose largest value is
    // 2147483647.
    QTest::newRow("int out of range") << 34 << "currentLevel '99999999999' is not a 32-bit integer";
    QTest::newRow("decimal comma") << 35 << "voltage '11,4' is not a number; the library reads it as 0";
    QTest::newRow("date") << 36 << "timeDetected 'yesterday' is not a date and time";
    QTest::newRow("technology without a name") << 37 << "technology '9' is no Battery::Technology value";
    QTest::newRow("speed list") << 38 << "writeSpeeds lists 'fast', which the library reads as 0";
    QTest::newRow("element that is not a property") << 39 << "<prop> inside a device is ignored";
    QTest::newRow("property without a key") << 40 << "this property has no key attribute";
    QTest::newRow("nested device") << 41 << "this <device> inside another device is ignored";
}

void tst_Tool::checkReportsEveryProblem()
{
    QFETCH(int, line);
    QFETCH(QString, message);

    const QString file = testData(QStringLiteral("check-problems.xml"));
    // Being static, this runs the tool for the first row only; the later rows search the same
    // output. That works because the arguments do not depend on the row. A column that changed the
    // file or the options would need a run for each row.
    static const Run run = runTool({"check", file});
    QCOMPARE(run.exitCode, 1);
    // The failure text is the whole report, so a problem that is found at another place can be
    // told from one that is not found at all.
    QVERIFY2(reportsAt(run, file, line, message), qPrintable(run.out));
}

void tst_Tool::checkReportsFormProblems_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    // The places of this table are in check-forms.xml, which uses the longer ways to write a
    // device: lists with items, raw properties, encodings and the plugged attribute.
    QTest::newRow("plugged that reads as true") << 3 << "plugged 'no' reads as true, so the device is plugged from the start";
    QTest::newRow("interface after a blank") << 9 << "interface ' StorageDrive' begins with a blank after the comma";
    // The keys of a name after a blank are checked as if it had none.
    QTest::newRow("key of a name after a blank") << 10 << "bus 'SATA' is not a bus name";
    // Names the facade property that results as well as the key, because the two differ: the key
    // isRemovable feeds StorageDrive's removable.
    QTest::newRow("boolean that reads as true") << 11 << "isRemovable 'no' reads as true, so StorageDrive's removable is true";
    QTest::newRow("key and raw name") << 12 << "has both key='label' and raw='label'; the library takes it as the raw property 'label'";
    QTest::newRow("unknown encoding") << 13 << "encoding 'base64' is not an encoding; the library reads the text as it is written";
    QTest::newRow("unknown escape") << 14 << "the escaped text has '\\qend', which is no escape";
    QTest::newRow("unknown form") << 15 << "form 'items' is not a form";
    QTest::newRow("list for a key that is none") << 16 << "isHotpluggable is written as a list, but it is not a list key; the library reads it as false";
    QTest::newRow("container that names no device") << 17 << "encryptedContainer '/org/nembra/corvane/fakehw/nowhere' names no device";
    QTest::newRow("raw property twice") << 19 << "raw property 'size' is set again (first at line 18)";
    QTest::newRow("interface item with a blank") << 24 << "interface item ' Block' has blanks around the name";
    QTest::newRow("list item that is no name") << 25 << "supportedMedia lists the items 'dvd ', which the library ignores";
    QTest::newRow("element in a list") << 26 << "<entry> inside a list is ignored";
    QTest::newRow("text in a list") << 26 << "text directly inside a list is ignored";
    QTest::newRow("device in an item") << 27 << "this <device> inside <item> is ignored";
}

void tst_Tool::checkReportsFormProblems()
{
    QFETCH(int, line);
    QFETCH(QString, message);

    const QString file = testData(QStringLiteral("check-forms.xml"));
    // One run serves all rows, as in checkReportsEveryProblem(), since the file is the same for
    // each.
    static const Run run = runTool({"check", file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(reportsAt(run, file, line, message), qPrintable(run.out));
}

// The forms written as they should be check cleanly.
void tst_Tool::checkAcceptsEveryForm()
{
    // The counterpart of the table before: it keeps the checker from reporting forms that are
    // right. QVERIFY2 is used in place of QCOMPARE so that a failure prints the reported problems.
    const Run run = runTool({"check", testData(QStringLiteral("file-forms.xml"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
}

void tst_Tool::checkOfCleanAndBrokenFiles()
{
    // The bundled sample, as checked by default, is clean.
    Run run = runTool({"check"});
    QCOMPARE(run.exitCode, 0);
    // The complete output is compared, so a clean file gives this one line and nothing else.
    QCOMPARE(run.out, QStringLiteral(":/sample-machine.xml: no problems found; the library "
                                     "reads every device as written\n"));

    // Problems carry the column of the start tag; JSON gives the same positions.
    const QString problems = testData(QStringLiteral("check-problems.xml"));
    const QJsonObject report = runJson({"check", problems});
    const QJsonArray list = report.value("problems").toArray();
    // One problem for each row of checkReportsEveryProblem_data(), so a message without a row
    // there is noticed here. A problem added to the file needs both a row and a new count.
    QCOMPARE(list.size(), 29);
    // The first entry is the earliest place in the file, and its column is that of the start tag,
    // here after an indent of two blanks.
    QCOMPARE(list.at(0).toObject().value("line").toInt(), 6);
    QCOMPARE(list.at(0).toObject().value("column").toInt(), 3);

    // For check, a file that is not well-formed is a result like other problems, hence status 1.
    // Only a file that cannot be read, as below, ends with 2.
    run = runTool({"check", testData(QStringLiteral("malformed.xml"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QStringLiteral("the file is not well-formed XML")), qPrintable(run.out));

    run = runTool({"check", "/no/such/file.xml"});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(QStringLiteral("cannot read '/no/such/file.xml'")));
}

void tst_Tool::shellPrintsNotificationsInOrder()
{
    // The battery shows 75 percent at a level of 42000, so its full level is 56000 and the 28000
    // set here comes out as 50 percent. The camera is locked twice to get a refusal, and it is
    // unplugged and plugged in before the condition so that the condition reaches a device that
    // came back.
    const QByteArray script = "# comments and blank lines are skipped\n"
                              "\n"
                              "mount volume_label_PHOTOS\n"
                              "charge-level acpi_BAT0 28000\n"
                              "charge-state acpi_BAT0 charging\n"
                              "unplug usb_camera\n"
                              "plug usb_camera\n"
                              "condition usb_camera overheat far too hot\n"
                              "lock usb_camera busy\n"
                              "lock usb_camera again\n"
                              "eject storage_model_DVDRW\n";
    const Run run = runTool({"shell"}, QString(), script);
    // A refused request does not spoil the status: the lock and the eject are refused and the
    // shell still ends with 0. Lines it cannot carry out do change it, as shellJsonAndBadLines()
    // shows.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QString photos = udi("volume_label_PHOTOS");
    const QString battery = udi("acpi_BAT0");
    const QString camera = udi("usb_camera");
    // The condition after the replug shows that the new facades are listened to.
    const QStringList expected = {
            "> mount volume_label_PHOTOS",
            "[propertyChanged] " + photos + " isMounted=PropertyModified",
            "[accessibilityChanged] " + photos + " accessible",
            "mount " + photos + ": done",
            "> charge-level acpi_BAT0 28000",
            "[propertyChanged] " + battery + " currentLevel=PropertyModified",
            "[chargePercentChanged] " + battery + " 50%",
            "charge-level " + battery + ": done",
            "> charge-state acpi_BAT0 charging",
            "[propertyChanged] " + battery + " chargeState=PropertyModified",
            "[chargeStateChanged] " + battery + " Charging",
            "charge-state " + battery + ": done",
            "> unplug usb_camera",
            "[deviceRemoved] " + camera,
            "unplug " + camera + ": done",
            "> plug usb_camera",
            "[deviceAdded] " + camera,
            "plug " + camera + ": done",
            "> condition usb_camera overheat far too hot",
            "[conditionRaised] " + camera + " overheat \"far too hot\"",
            "condition " + camera + ": done",
            "> lock usb_camera busy",
            "lock " + camera + ": done",
            "> lock usb_camera again",
            "lock " + camera + ": refused: the device is locked already, or it is broken",
            // The fake machine does not eject: no request, no outcome to wait for.
            "> eject storage_model_DVDRW",
            "eject " + udi("storage_model_DVDRW") + ": refused: the backend cannot eject this drive",
    };
    // Compares the complete list, unlike commands(). A notification that is missing, doubled or
    // late fails the test. For each line the echo comes first, then what the library notified,
    // then the outcome.
    QCOMPARE(run.lines(), expected);
}

void tst_Tool::shellNamesAndAliases_data()
{
    // A control's line, the same with the shell's older word, and lines around it that show
    // what it did. Both spellings must run the same control.
    QTest::addColumn<QString>("line");
    // The spelling with the older word. Its arguments usually equal those of line, but the row for
    // clearOperationResult has a different ending too, so the whole line is given.
    QTest::addColumn<QString>("aliasLine");
    // Runs first and sets up a state, for instance a result that can then be cleared.
    QTest::addColumn<QString>("before");
    // Runs last and makes visible what the control changed when its own output would only say that
    // it is done.
    QTest::addColumn<QString>("after");

    QTest::newRow("setProperty") << "setProperty volume_label_USBSTICK label NEW"
                                 << "set volume_label_USBSTICK label NEW" << "" << "";
    QTest::newRow("removeProperty") << "removeProperty volume_label_USBSTICK label"
                                    << "remove volume_label_USBSTICK label" << "" << "";
    QTest::newRow("setup") << "setup volume_label_PHOTOS" << "mount volume_label_PHOTOS" << ""
                           << "";
    QTest::newRow("teardown") << "teardown volume_label_USBSTICK"
                              << "unmount volume_label_USBSTICK" << "" << "";
    QTest::newRow("pressEjectButton") << "pressEjectButton storage_model_DVDRW"
                                      << "press-eject storage_model_DVDRW" << "" << "";
    // Marking the camera broken shows only in what follows: the lock in the last column is then
    // refused.
    QTest::newRow("setBroken") << "setBroken usb_camera" << "break usb_camera" << ""
                               << "lock usb_camera";
    QTest::newRow("raiseCondition") << "raiseCondition usb_camera overheat far too hot"
                                    << "condition usb_camera overheat far too hot" << "" << "";
    QTest::newRow("setChargeLevel") << "setChargeLevel acpi_BAT0 28000"
                                    << "charge-level acpi_BAT0 28000" << "" << "";
    QTest::newRow("setChargeState") << "setChargeState acpi_BAT0 charging"
                                    << "charge-state acpi_BAT0 charging" << "" << "";
    QTest::newRow("setBatteryValue") << "setBatteryValue acpi_BAT0 voltage 11.5"
                                     << "battery acpi_BAT0 voltage 11.5" << "" << "";
    QTest::newRow("setOperationResult")
            << "setOperationResult volume_label_PHOTOS setup PermissionDenied 0 not allowed"
            << "result volume_label_PHOTOS setup PermissionDenied 0 not allowed" << ""
            << "setup volume_label_PHOTOS";
    // Without the line in the third column there would be nothing to clear, and a control that did
    // nothing would look the same. The setup at the end shows whether the prepared error is gone.
    QTest::newRow("clearOperationResult")
            << "clearOperationResult volume_label_PHOTOS setup"
            << "result volume_label_PHOTOS setup clear"
            << "setOperationResult volume_label_PHOTOS setup PermissionDenied"
            << "setup volume_label_PHOTOS";
    QTest::newRow("addDevice") << "addDevice usb_stick name=Stick interfaces=StorageDrive,Block"
                               << "add usb_stick name=Stick interfaces=StorageDrive,Block" << ""
                               << "show usb_stick";
    QTest::newRow("addDevices")
            << "addDevices <device udi=\"/org/nembra/corvane/fakehw/card\"><property "
               "key=\"name\">Card</property></device>"
            << "add-xml <device udi=\"/org/nembra/corvane/fakehw/card\"><property "
               "key=\"name\">Card</property></device>"
            << "" << "show card";
    // An unplugged device could be plugged in again, so the plug at the end tells a deletion from
    // a mere unplugging.
    QTest::newRow("removeDevice") << "removeDevice usb_camera" << "delete usb_camera" << ""
                                  << "plug usb_camera";
    // Covers the error path: with an argument missing, both words must lead to the same message
    // apart from the word itself.
    QTest::newRow("a missing argument") << "setProperty usb_camera label"
                                        << "set usb_camera label" << "" << "";
}

void tst_Tool::shellNamesAndAliases()
{
    QFETCH(QString, line);
    QFETCH(QString, aliasLine);
    QFETCH(QString, before);
    QFETCH(QString, after);

    const QString name = line.section(QLatin1Char(' '), 0, 0);
    const QString alias = aliasLine.section(QLatin1Char(' '), 0, 0);
    // What a script printed beside the echo of its lines, with the word of the line as name:
    // results and messages repeat the word as written.
    const auto printed = [&](const QString &written) {
        // An empty before or after just gives a blank line, which the shell skips.
        const QString script = before + u'\n' + written + u'\n' + after + u'\n';
        const Run run = runTool({"shell"}, QString(), script.toUtf8());
        const QString word = written.section(QLatin1Char(' '), 0, 0);
        QStringList lines;
        // Results from standard output come first and messages from standard error after them, so
        // the order within each stream is compared but not the order between the two. Each text is
        // a copy because it is changed below.
        for (QString text : run.lines() + run.err.split(u'\n', Qt::SkipEmptyParts)) {
            // Echoes repeat the typed line, which differs between the two spellings by design.
            if (text.startsWith(QLatin1String("> ")))
                continue;
            // Turns "mount /…/volume_label_PHOTOS: done" into "setup /…/volume_label_PHOTOS:
            // done". The word is replaced only where it stands as a command: at the start, after
            // the tool's own prefix, or after "write: ". The blank after it is required, so "set"
            // does not match inside "setProperty". For the line that uses the name already,
            // nothing changes.
            text.replace(QRegularExpression(QStringLiteral("(^|^corvane-hw: |write: )")
                                            + QRegularExpression::escape(word) + QStringLiteral(" ")),
                         QStringLiteral("\\1") + name + QStringLiteral(" "));
            lines.append(text);
        }
        return lines;
    };
    const QStringList byName = printed(line);
    // Two empty lists would compare equal below, so a spelling that printed nothing has to be
    // ruled out first.
    QVERIFY(!byName.isEmpty());
    // A name missing from the shell could fail alike in both spellings; this demands that the
    // command is known.
    QVERIFY2(!byName.join(u'\n').contains(QLatin1String("unknown command")),
             qPrintable(byName.join(u'\n')));
    QCOMPARE(printed(aliasLine), byName);
    // Guards the table itself: a row with the same word on both sides would compare a command with
    // itself and prove nothing.
    QVERIFY(name != alias);
}

void tst_Tool::shellWaitsForSafeRemoval()
{
    // The first removal is prepared to fail and the second, after the clearing, to succeed. The
    // last line names the card, which has gone together with its reader by then.
    const QByteArray script = "result reader safely-remove PermissionDenied 5 not at the console\n"
                              "safely-remove reader\n"
                              "result reader safely-remove clear\n"
                              "safely-remove reader\n"
                              "safely-remove reader_card\n";
    const Run run = runTool({"--machine", testData(QStringLiteral("safe-removal.xml")), "shell"},
                            QString(), script);
    // Comes from the last line of the script, which names a device that no longer exists; it is a
    // bad line and not a refusal.
    QCOMPARE(run.exitCode, 1);
    const QString reader = udi("reader");
    const QString card = udi("reader_card");
    // The answer to a removal arrives after the "requested" line, and the next echo appears only
    // after [safelyRemoveDone]. This is what shows the waiting: without it, the following command
    // would run in between. On success the card is unmounted, then removed, and only then does the
    // reader report NoError.
    const QStringList expected = {
            "> result reader safely-remove PermissionDenied 5 not at the console",
            "result " + reader + ": done",
            "> safely-remove reader",
            "[safelyRemoveRequested] " + reader,
            "safely-remove " + reader + ": requested",
            "[safelyRemoveDone] " + reader + " PermissionDenied \"not at the console\"",
            "> result reader safely-remove clear",
            "result " + reader + ": done",
            "> safely-remove reader",
            "[safelyRemoveRequested] " + reader,
            "safely-remove " + reader + ": requested",
            "[propertyChanged] " + card + " isMounted=PropertyModified",
            "[accessibilityChanged] " + card + " not accessible",
            "[deviceRemoved] " + card,
            "[safelyRemoveDone] " + reader + " NoError",
            "> safely-remove reader_card",
    };
    QCOMPARE(run.lines(), expected);
    // The echo of the last line is on standard output, while the complaint about it goes to
    // standard error, so it is absent from the list above.
    QVERIFY2(run.err.contains(QLatin1String("no device '") + card), qPrintable(run.err));
}

void tst_Tool::quietOnAGoodRun()
{
    // Every command that succeeds on a fake machine writes nothing to standard error, nor
    // does an application that reads one; what a user turns on with QT_LOGGING_RULES shows.
    const QString removal = testData(QStringLiteral("safe-removal.xml"));
    // Holds only commands that end with 0, since others write their reason to standard error. The
    // entry with --machine keeps its file; the rest use the sample.
    const QList<QStringList> runs = {
            {"list"}, {"tree"}, {"show", "acpi_BAT0"}, {"query", "IS StorageAccess"},
            {"path", "/home"}, {"types"}, {"check"}, {"record", "--anonymize"}, {"list", "--json"},
            {"--machine", removal, "remove", "stick"}};
    for (const QStringList &arguments : runs) {
        const Run run = runTool(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(arguments.join(u' ')));
        QVERIFY2(run.err.isEmpty(), qPrintable(arguments.join(u' ') + QStringLiteral(": ") + run.err));
    }
    // The shell is run apart from the list because it needs input. Mounting, unmounting and
    // removing make the library notify, which must not leave traces on standard error either.
    const Run shell = runTool({"shell"}, QString(),
                              "mount volume_label_PHOTOS\nunmount volume_label_PHOTOS\n"
                              "safely-remove storage_serial_USB0042\n");
    QCOMPARE(shell.exitCode, 0);
    QCOMPARE(shell.err, QString());

    // Starts the application with the sample as its machine and returns its standard error. The
    // rules are an argument so that the same program can be run once silent and once with the
    // library's debug output.
    const auto application = [](const QString &rules) {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CORVANE_FAKEHW"), QStringLiteral(CORVANE_HW_SAMPLE));
        // Rules inherited from the environment could switch debug output on and spoil the silent
        // run.
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(CORVANE_CONTROL_APP), QStringList());
        app.waitForStarted();
        app.closeWriteChannel();
        app.waitForFinished(20000);
        return QString::fromUtf8(app.readAllStandardError());
    };
    QCOMPARE(application(QString()), QString());
    // The second run also backs the first: it shows that the application starts and reads the
    // machine, so the empty text before does not come from a program that never ran.
    QVERIFY(application(QStringLiteral("corvane.fake.debug=true"))
                    .contains(QLatin1String("Parsing fake computer XML")));
    // runTool() copies the environment of the test process, so the variable is set there for the
    // length of one call.
    qputenv("QT_LOGGING_RULES", "corvane.fake.debug=true");
    const Run noted = runTool({"list"});
    // Removed before the check below, because a failing QVERIFY2 leaves the function at once and
    // the variable would then add output to the tests that follow.
    qunsetenv("QT_LOGGING_RULES");
    // The library's messages pass through the tool, which puts "corvane-hw: note:" in front so
    // that they are not mistaken for its own errors.
    QVERIFY2(noted.err.startsWith(QLatin1String("corvane-hw: note: void Corvane::Backends::Fake::"
                                                 "FakeManager::parseMachineFile() Parsing fake "
                                                 "computer XML:")),
             qPrintable(noted.err));
}

void tst_Tool::shellJsonAndBadLines()
{
    const QString script = testData(QStringLiteral("shell-script.txt"));
    // The script comes from a file here instead of standard input, with JSON as the output form.
    const Run run = runTool({"shell", "--json", "--script", script});
    // A bad line is reported where it occurs and the shell goes on; the status tells of it.
    QCOMPARE(run.exitCode, 1);
    QStringList seen;
    // Each output line has to be a complete JSON object by itself, so a program can read the shell
    // line by line as results arrive.
    for (const QString &line : run.lines()) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        // Each object is cut down to a short text, chosen by the first key that it has: an event,
        // an error, the outcome of a command or a listing. Errors keep three words, so "unknown
        // command 'format'; …" becomes "error unknown command 'format';" and the rest of the
        // message may change freely.
        if (object.contains("event"))
            seen.append(object.value("event").toString() + ' ' + object.value("udi").toString());
        else if (object.contains("error"))
            seen.append("error " + object.value("error").toString().section(' ', 0, 2));
        else if (object.contains("command"))
            seen.append(object.value("command").toString() + ' '
                        + (object.value("ok").toBool() ? "ok" : "refused"));
        else if (object.contains("devices"))
            seen.append(QStringLiteral("devices %1").arg(object.value("devices").toArray().size()));
    }
    const QString stick = udi("volume_label_USBSTICK");
    // The order matters here as well: events come before the "ok" of the command that caused them.
    // The set between the two break lines is refused, and the one after the second is accepted.
    QCOMPARE(seen, QStringList({"propertyChanged " + stick, "accessibilityChanged " + stick,
                                "unmount ok", "error unknown command 'format';",
                                "error no device '" + udi("nothing") + "'",
                                "error mount needs an", "unmount refused",
                                "break ok", "set refused", "break ok", "propertyChanged " + stick,
                                "set ok", "devices 2"}));
}

void tst_Tool::checkFindsEverySpoilingAtOnce_data()
{
    // Place in check-spoiled.xml. treeDrawsDevicesWithoutRoot() loads the same file, so a change
    // to it touches both tests.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("external entity") << 4 << "the entity 'outside' is external ('secret.txt'); the library never reads outside the machine file";
    // The message spells out the way round, from a to b and back to a. Each device of the cycle
    // gets its own report, because either parent entry could be the wrong one.
    QTest::newRow("cycle, first device") << 8 << "parent '/org/nembra/corvane/fakehw/b' leads back to this device (/org/nembra/corvane/fakehw/a -> /org/nembra/corvane/fakehw/b -> /org/nembra/corvane/fakehw/a)";
    QTest::newRow("cycle, second device") << 13 << "parent '/org/nembra/corvane/fakehw/a' leads back to this device";
    QTest::newRow("own parent") << 17 << "this device names itself as its parent";
    QTest::newRow("charge level without full level") << 21 << "this battery has a charge level but no full level above 0";
    // A key that differs from a known one only in case is kept as a raw property and has no effect
    // on the facade, so the message suggests the right spelling.
    QTest::newRow("chargestate") << 22 << "key 'chargestate' is not read by this device's interfaces; the library keeps it only as a raw property. Did you mean 'chargeState'?";
    QTest::newRow("mounted without mount point") << 31 << "this storage access is mounted but has no \"mountPoint\"";
    QTest::newRow("mountpoint") << 32 << "Did you mean 'mountPoint'?";
    QTest::newRow("fstype") << 33 << "Did you mean 'fsType'?";
    QTest::newRow("ismounted") << 34 << "Did you mean 'isMounted'?";
}

void tst_Tool::checkFindsEverySpoilingAtOnce()
{
    QFETCH(int, line);
    QFETCH(QString, message);

    const QString file = testData(QStringLiteral("check-spoiled.xml"));
    static const Run run = runTool({"check", file});
    QCOMPARE(run.exitCode, 1);
    // The total equals the number of rows in the table, so a further, unexpected problem fails
    // each row.
    QVERIFY2(run.out.endsWith(file + QStringLiteral(": 10 problem(s) found\n")), qPrintable(run.out));
    QVERIFY2(reportsAt(run, file, line, message), qPrintable(run.out));
}

void tst_Tool::checkPlacesDoctypeAfterLineBreaks_data()
{
    QTest::addColumn<QByteArray>("file");
    // Expected "line:column" of the start of the doctype, not of the entity inside it.
    QTest::addColumn<QString>("place");

    // A carriage return ends a line for the XML reader, alone or before a line feed, also
    // inside a quoted literal, where the text the reader gives back keeps it as it is.
    QTest::newRow("CR inside the literal") << QByteArray("<!DOCTYPE m [<!ENTITY e SYSTEM \"a\rb\">]><m/>") << "1:1";
    // The break inside the literal and the one after the doctype come later than its start, so
    // neither may move the place from 1:1.
    QTest::newRow("CR LF inside the literal") << QByteArray("<!DOCTYPE m [<!ENTITY e SYSTEM \"a\r\nb\">]>\n<m/>") << "1:1";
    QTest::newRow("CR before the doctype") << QByteArray("<?xml version=\"1.0\"?>\r<!DOCTYPE m [\r<!ENTITY e SYSTEM \"x\">]><m/>") << "2:1";
    QTest::newRow("CR LF before the doctype") << QByteArray("<?xml version=\"1.0\"?>\r\n\r\n  <!DOCTYPE m [<!ENTITY e SYSTEM \"x\">]><m/>") << "3:3";
    // The declaration is 21 characters long and two blanks follow, so the doctype begins at column
    // 24 of the first line.
    QTest::newRow("blanks before the doctype") << QByteArray("<?xml version=\"1.0\"?>  <!DOCTYPE m [<!ENTITY e SYSTEM \"x\">]><m/>") << "1:24";
}

void tst_Tool::checkPlacesDoctypeAfterLineBreaks()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, place);

    // The text goes in through standard input, which spares a file for each row and keeps the
    // carriage returns exactly as written.
    const Run run = runTool({"check", "/dev/stdin"}, QString(), file);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.startsWith(QStringLiteral("/dev/stdin:%1: the entity 'e' is external").arg(place)),
             qPrintable(run.out));
}

void tst_Tool::checkListsTheFirstProblemsOfAHugeFile()
{
    // A parent that names nothing is found only at the end, but its place is near the top; a
    // file that is not well-formed says so whatever comes before. Between them, far more
    // problems than are listed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("huge.xml"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("<machine>\n<device udi=\"/org/nembra/corvane/fakehw/a\">\n"
              "<property key=\"parent\">/org/nembra/corvane/fakehw/nowhere</property>\n"
              "</device>\n");
    // Each empty device has two problems, no udi and no property, so 10005 of them give 20010,
    // well past the 10000 that are listed.
    const int empty = 10005;
    for (int i = 0; i < empty; ++i)
        out.write("<device/>\n");
    // Closing flushes the buffer; the tool has to find the complete file when it starts.
    out.close();
    // The parent that names nothing, two for each empty device, and the missing end: 1 + 20010 + 1
    // = 20012.
    const int total = 1 + 2 * empty + 1;

    const Run run = runTool({"check", file});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.lines();
    // The 10000 listed problems, then the one about the form, then the summary.
    QCOMPARE(lines.size(), 10000 + 2);
    // The parent can only be judged when all devices are known, yet it has to be listed first. The
    // list must therefore be cut by place in the file and not by the order in which problems are
    // found.
    QVERIFY2(lines.first().startsWith(file + QStringLiteral(":3:")) && lines.first().contains("names no device"),
             qPrintable(lines.first()));
    QVERIFY2(lines.at(1).startsWith(file + QStringLiteral(":5:1: this device has no udi")),
             qPrintable(lines.at(1)));
    // Index 10000 is the line after the listed problems: the message about the form is kept in
    // addition to them, although its place is at the end of the file.
    QVERIFY2(lines.at(10000).contains(QStringLiteral("the file is not well-formed XML")),
             qPrintable(lines.at(10000)));
    QCOMPARE(lines.last(), QStringLiteral("%1: %2 problem(s) found; the first 10000 by place are "
                                          "listed. Fix those and check again to see the rest")
                                   .arg(file)
                                   .arg(total));

    // JSON counts the message about the form among the problems, which makes 10001. The remaining
    // 20012 - 10001 = 10011 are given as "unlisted", so a reader can tell that the list is cut.
    const QJsonObject report = runJson({"check", file});
    QCOMPARE(report.value("problems").toArray().size(), 10001);
    QCOMPARE(report.value("unlisted").toInt(), total - 10001);
}

void tst_Tool::treeDrawsDevicesWithoutRoot()
{
    const QString machine = testData(QStringLiteral("check-spoiled.xml"));
    // A product with a line break stays on its line: the break is written as \n.
    const Run run = runTool({"--machine", machine, "tree"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.lines();
    // Five devices at the top and b below a. A line break printed as it is would make this seven.
    QCOMPARE(lines.size(), 6);
    // Devices in a cycle have no root to hang from. One of them is drawn at the top with a remark,
    // and the other below it, so neither is lost and the drawing still ends.
    QVERIFY2(lines.contains(QStringLiteral("a  \"A\"  [hwinfo]  (in a parent cycle: parent b)")),
             qPrintable(run.out));
    // The doubled backslash stands for a backslash and an n in the output, so text from the
    // machine file cannot pass for a line of the tree.
    QVERIFY2(lines.contains(QStringLiteral("└── b  \"B\\nforged line\"  [hwinfo]")),
             qPrintable(run.out));
    QVERIFY2(lines.contains(QStringLiteral("self  \"Self\"  [hwinfo]  (its own parent)")),
             qPrintable(run.out));
    // A level far above or below the full level gives no percentage a battery has.
    QVERIFY2(lines.contains(QStringLiteral("bat2  [system]  charge impossible (-3834792 percent, "
                                           "outside 0 to 100: check currentLevel and "
                                           "lastFullLevel) NoCharge")),
             qPrintable(run.out));

    // JSON keeps the text as it is and marks the devices drawn without a root.
    const QJsonArray roots = runJson({"--machine", machine, "tree"}).value("devices").toArray();
    QCOMPARE(roots.size(), 5);
    // The devices without a real root are in the same array as the ordinary ones; "parentCycle" is
    // what tells them apart.
    QCOMPARE(roots.at(3).toObject().value("udi").toString(), udi("a"));
    QCOMPARE(roots.at(3).toObject().value("parentCycle").toBool(), true);
    // Here the string contains a real line break, since JSON escapes it by itself and the reader
    // gets the text unchanged.
    QCOMPARE(roots.at(3).toObject().value("children").toArray().at(0).toObject()
                     .value("product").toString(),
             QStringLiteral("B\nforged line"));
    // The number is given as computed, without the remark that the text output adds about the
    // range.
    QCOMPARE(roots.at(1).toObject().value("state").toObject().value("chargePercent").toInt(),
             -3834792);
}

void tst_Tool::machineFromPipes_data()
{
    QTest::addColumn<QString>("commandLine");

    const QString sample = QStringLiteral(CORVANE_HW_SAMPLE);
    // Bash replaces <(…) with the path of a pipe. A pipe hands out its bytes once and cannot be
    // rewound, so the tool has to load the machine in a single pass.
    QTest::newRow("process substitution")
            << QStringLiteral("\"$HW\" --machine <(cat '%1') list --type Battery").arg(sample);
    // The writer runs in the background because opening a FIFO waits for the other end. It writes
    // once, so opening the FIFO a second time would wait for a writer that never comes. The tool's
    // status is saved in s before wait and rm, which would overwrite it.
    QTest::newRow("FIFO with one writer")
            << QStringLiteral("d=$(mktemp -d) && mkfifo \"$d/m\" && { cat '%1' > \"$d/m\" & } && "
                              "\"$HW\" --machine \"$d/m\" list --type Battery; s=$?; wait; "
                              "rm -r \"$d\"; exit $s")
                       .arg(sample);
    QTest::newRow("standard input")
            << QStringLiteral("\"$HW\" --machine /dev/stdin list --type Battery < '%1'").arg(sample);
}

void tst_Tool::machineFromPipes()
{
    QFETCH(QString, commandLine);
    // The shorter limit ends a run that hangs on a pipe, and the status of -1 then fails the test.
    const Run run = runShell(commandLine, 20000);
    QCOMPARE(run.exitCode, 0);
    // Both batteries of the sample have to appear, so a machine that was read only in part does
    // not pass.
    QCOMPARE(run.lines(), QStringList({udi("acpi_BAT0") + "  Internal Battery  GenericInterface,Battery",
                                       udi("bluetooth_mouse_battery") + "  Wireless Mouse  GenericInterface,Battery"}));
}

void tst_Tool::boundedInputs_data()
{
    // The status of a pipeline is that of its last command, here the tool, so exitCode is not
    // affected by how yes ends.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("check of an endless character device")
            << QStringLiteral("\"$HW\" check /dev/zero") << 1
            << QStringLiteral("/dev/zero:1:2: the file is not well-formed XML");
    QTest::newRow("machine from an endless character device")
            << QStringLiteral("\"$HW\" --machine /dev/zero list") << 2
            << QStringLiteral("the machine file '/dev/zero' is not well-formed XML (line 1");
    // Each "<m>" opens an element that is never closed. At four bytes a line, 250000 levels are
    // reached after about a million bytes, so the limit on depth takes effect long before the one
    // on size.
    QTest::newRow("endless nesting from a pipe")
            << QStringLiteral("yes '<m>' | \"$HW\" --machine /dev/stdin list") << 2
            << QStringLiteral("nested deeper than 250000 levels");
    QTest::newRow("check of endless nesting from a pipe")
            << QStringLiteral("yes '<m>' | \"$HW\" check /dev/stdin") << 1
            << QStringLiteral("nested deeper than 250000 levels");
    // Here the depth stays at one element and only the text grows, so the limit of 64 MiB on the
    // stream is the one that stops the reading.
    QTest::newRow("endless text from a pipe")
            << QStringLiteral("{ echo '<m>'; yes; } | \"$HW\" --machine /dev/stdin list") << 2
            << QStringLiteral("the machine stream is longer than 64 MiB, the most read from a pipe "
                              "or device; save it to a regular file and read that file");
}

void tst_Tool::boundedInputs()
{
    QFETCH(QString, commandLine);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Stays -1 when no figure could be read, and the last check then fails instead of accepting a
    // run that was not measured.
    qint64 peakMiB = -1;
    const Run run = runMeasured(commandLine, &peakMiB);
    QCOMPARE(run.exitCode, exitCode);
    // check reports on standard output and the other commands on standard error, so both are
    // searched.
    QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
    // A stream is read up to its limit and no further: memory stays a fraction of a gigabyte
    // (a sanitized build has more of its own).
    QVERIFY2(peakMiB > 0 && peakMiB < 768, qPrintable(QString::number(peakMiB)));
}

void tst_Tool::failedWritesEndTheTool_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("message");

    // Writing to /dev/full fails with "No space left on device". The echo puts the tool's status
    // on standard error, where it becomes part of the expected text. Rows have to name the machine
    // themselves, because runShell() adds no --machine.
    QTest::newRow("full disk")
            << QStringLiteral("\"$HW\" --machine :sample list > /dev/full; echo \"status $?\" >&2")
            << QStringLiteral("corvane-hw: cannot write the output (No space left on device); it is "
                              "incomplete. Check the disk or the program reading the output\n"
                              "status 3\n");
    // With SIGPIPE ignored the shell sees the write fail once head has gone, and ends.
    QTest::newRow("reader gone, SIGPIPE ignored")
            << QStringLiteral("trap '' PIPE; yes list 2>/dev/null | \"$HW\" --machine :sample shell "
                              "| head -1 >/dev/null; echo \"status ${PIPESTATUS[1]}\" >&2")
            << QStringLiteral("corvane-hw: cannot write the output (Broken pipe); it is "
                              "incomplete. Check the disk or the program reading the output\n"
                              "status 3\n");
    // The tool ignores SIGPIPE itself, whatever it inherits: a listing far longer than the
    // pipe holds, read by head, ends with the documented status rather than 141.
    QTest::newRow("reader gone, SIGPIPE at its default")
            << QStringLiteral("machine=$(mktemp); root=/org/nembra/corvane/fakehw/computer; "
                              "echo \"<machine><device udi='$root'/>\" >\"$machine\"; "
                              "printf \"<device udi='$root/%d'><property key='parent'>$root"
                              "</property></device>\\n\" {1..20000} >>\"$machine\"; "
                              "echo '</machine>' >>\"$machine\"; "
                              "env --default-signal=PIPE \"$HW\" --machine \"$machine\" tree "
                              "| head -1 >/dev/null; status=${PIPESTATUS[0]}; rm \"$machine\"; "
                              "echo \"status $status\" >&2")
            << QStringLiteral("corvane-hw: cannot write the output (Broken pipe); it is "
                              "incomplete. Check the disk or the program reading the output\n"
                              "status 3\n");
}

void tst_Tool::failedWritesEndTheTool()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, message);
    const Run run = runShell(commandLine, 20000);
    // This is the status of the echo or of the whole command line; the tool's own status of 3 is
    // checked through the text.
    QCOMPARE(run.exitCode, 0);
    // The message has to come last, directly before the status, so the tool writes nothing more
    // after giving up.
    QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
}

void tst_Tool::shellSkipsOverlongLines()
{
    // The line is dropped as it is read, and the next line still runs.
    const QByteArray input = "show " + QByteArray(200 * 1024, 'x') + "\nlist --type Battery\n"
            + QByteArray(64 * 1024, 'y') + "\n";
    // The first line is 5 + 204800 bytes long, past the limit of 65536. The third has exactly
    // 65536 without its newline.
    const Run run = runTool({"shell"}, QString(), input);
    QCOMPARE(run.exitCode, 1);
    // The second message follows the first directly, so the rest of the long line was not taken
    // for further commands. Only the first 300 characters are printed on failure, since the text
    // can be very long.
    QVERIFY2(run.err.startsWith(QStringLiteral("corvane-hw: line 1 is longer than 64 KiB and is "
                                               "skipped; write shorter lines\ncorvane-hw: "
                                               "unknown command 'yyy")),
             qPrintable(run.err.left(300)));
    // The first echo belongs to the second line of input: a skipped line is not echoed.
    QCOMPARE(run.lines().mid(0, 2),
             QStringList({"> list --type Battery",
                          udi("acpi_BAT0") + "  Internal Battery  GenericInterface,Battery"}));
    // A line of exactly the limit is read (and fails as an unknown command).
    QVERIFY2(run.out.contains(QStringLiteral("> ") + QString(64 * 1024, 'y')), "line at the limit");
}

// A listing's array written element by element must give the bytes of the whole document, so
// that programs reading the output see no difference.
void tst_Tool::streamedJsonAsDocument_data()
{
    // The members that surround the array in the document, which streamedJsonAsDocument() always
    // names "devices".
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QJsonArray>("elements");
    QTest::addColumn<bool>("compact");

    // Written compactly, this object takes 44 bytes, which the count of the long listing below
    // builds on.
    const QJsonObject leaf{{"udi", "/a"}, {"interfaces", QJsonArray{"Block", "Camera"}}};
    // QJsonObject keeps its keys sorted, so "children" comes before "state" and "udi". The writer
    // therefore has to go on with members after a nested array, at each level.
    const QJsonObject nested{
            {"udi", "/b"},
            {"children", QJsonArray{leaf, QJsonObject{{"udi", "/c"},
                                                      {"children", QJsonArray{leaf}},
                                                      {"state", QJsonObject{{"x", 1}}}}}}};
    for (const bool compact : {false, true}) {
        const char *form = compact ? "compact" : "indented";
        // An empty array is a case of its own, because the indented form still has to match what
        // QJsonDocument writes for it.
        QTest::addRow("%s, empty array", form) << QJsonObject() << QJsonArray() << compact;
        QTest::addRow("%s, flat elements", form)
                << QJsonObject() << QJsonArray{leaf, leaf} << compact;
        // "alpha" sorts before "devices" and "query" after it, so one member has to be written
        // before the array and one when it is finished.
        QTest::addRow("%s, members on both sides", form)
                << QJsonObject{{"alpha", true}, {"query", "IS Block"}} << QJsonArray{leaf}
                << compact;
        QTest::addRow("%s, children two levels down", form)
                << QJsonObject() << QJsonArray{nested, leaf} << compact;
        QJsonArray many;
        // 2000 elements of 44 bytes and the commas between them come to 89999 bytes, more than the
        // 64 KiB after which the writer hands out a piece. The indented form is longer still.
        for (int i = 0; i < 2000; ++i)
            many.append(leaf);
        QTest::addRow("%s, written in pieces", form) << QJsonObject() << many << compact;
    }
}

namespace {

// Streams array, and the "children" arrays of its elements, through stream.
void streamElements(JsonStream &stream, const QJsonArray &array)
{
    for (const QJsonValue &value : array) {
        // A copy, so that taking out the children leaves the array of expected values untouched.
        QJsonObject object = value.toObject();
        // What remains in object are the members to be written around the nested array.
        const QJsonArray children = object.take(QStringLiteral("children")).toArray();
        // Asks the original value, since the key has just been taken from the copy. An element
        // without the key and one with an empty array both give an empty children here, but only
        // the second may be written with a "children" member.
        if (!value.toObject().contains(QStringLiteral("children"))) {
            stream.element(object);
            continue;
        }
        // Nested arrays are streamed by calling this function again with the inner stream, to any
        // depth. The callback refers to children by reference, so it has to run before this round
        // of the loop ends.
        stream.element(object, QStringLiteral("children"),
                       [&](JsonStream &inner) { streamElements(inner, children); });
    }
}

} // namespace

void tst_Tool::streamedJsonAsDocument()
{
    QFETCH(QJsonObject, members);
    QFETCH(QJsonArray, elements);
    QFETCH(bool, compact);

    // Builds the same document in memory and lets Qt write it; that text is the reference for the
    // streamed one.
    QJsonObject whole = members;
    whole.insert(QStringLiteral("devices"), elements);
    QByteArray expected =
            QJsonDocument(whole).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
    // The indented form from Qt ends with a newline and the compact form does not. The stream ends
    // with one in both, so it is added where it is missing.
    if (!expected.endsWith('\n'))
        expected.append('\n');

    QByteArray written;
    // Counts the calls of the output function. The last check ties it to the size in both
    // directions: up to 64 KiB has to arrive in one piece, and more than that in several.
    int pieces = 0;
    JsonStream::document(
            members, QStringLiteral("devices"), compact,
            [&](const QByteArray &bytes) {
                written += bytes;
                ++pieces;
            },
            [&](JsonStream &stream) { streamElements(stream, elements); });
    // Compares bytes and not parsed values, so a difference in blanks, order or line breaks counts
    // too.
    QCOMPARE(written, expected);
    // Not held whole: a document past the writer's piece size goes out in several.
    QCOMPARE(pieces > 1, expected.size() > 64 * 1024);
}

// The class has Q_OBJECT and is defined in a source file, so the code that moc generates for it
// has to be included here, after the class.
CORVANE_TEST(tst_Tool)
#include "tst_tool.moc"
