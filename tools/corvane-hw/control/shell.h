// SPDX-License-Identifier: MIT
#ifndef CORVANE_HW_SHELL_H
#define CORVANE_HW_SHELL_H

#include <QtCore/QStringList>

#include "machinecontrol.h"

class Commands;
class EventPrinter;
class Output;

// Reads commands one a line and runs them against the machine (this process's own, or a
// running application's), while what the machine announces is printed as it arrives. A line
// that cannot be run prints an error and the shell goes on with the next one. Each control
// is named as in the control API (setProperty, setup, ...); the older shell words (set,
// mount, ...) are its aliases. shell.cpp reads the lines; shellcommands.cpp holds the
// command table and a function for each command.
class Shell
{
public:
    Shell(Output &output, Commands &commands, MachineControl &control, EventPrinter &printer);

    // The longest line the shell reads; a longer one is skipped with a message.
    static constexpr qint64 maxLineLength = 64 * 1024;

    // Runs every line read from the file descriptor input; 0 when every line could be run,
    // 1 otherwise.
    int run(int input, bool interactive);

    static QString helpText();

    // One word of a line: its text without quotes and where it starts in the line.
    struct Token
    {
        QString text;
        qsizetype start;
    };
    // The words of a line. A word ends at white space outside quotes; '...' and "..." quote
    // blanks and lose their quotes, an unclosed quote runs to the end of the line.
    static QList<Token> tokenize(const QString &line);
    // The text of the line from token index on; a single quoted token loses its quotes.
    static QString rest(const QString &line, const QList<Token> &tokens, int index);

private:
    // One line's command: the word as typed, which results and messages repeat, so that the
    // older names print as they always did; the line's words; and for a control, its device.
    struct Call;
    // A row of the command table (shellcommands.cpp).
    struct Entry;
    static const QList<Entry> &commandTable();
    static const Entry *findEntry(const QString &word);
    static QString commandNames();

    // False when the line could not be run (unknown command, bad arguments, unknown UDI).
    bool runLine(const QString &line);
    void waitForInput(int fd);
    // Runs the row of a control: the UDI resolved, a device that must be plugged looked up,
    // the arguments and the interface the control needs checked, then the row's function.
    bool runControl(const Entry &entry, Call &call);
    bool describeDevice(Call &call);
    bool lacksInterface(const Entry &entry, const Call &call);
    bool requireArguments(const QString &command, const QList<Token> &tokens, int count,
                          const QString &usage);
    void result(const QString &command, const QString &udi, bool ok, const QString &refusal);
    void added(const QString &command, const QStringList &udis, const QString &error);
    bool isOperation(const Call &call, const QString &usage);

    // The commands that read the machine, as those of the command line.
    bool runHelp(Call &call);
    bool runList(Call &call);
    bool runTree(Call &call);
    bool runShow(Call &call);
    bool runQuery(Call &call);
    bool runPath(Call &call);
    bool runTypes(Call &call);
    bool runCheck(Call &call);
    bool runWait(Call &call);
    // The controls, each named as the control it runs.
    bool runPlug(Call &call);
    bool runUnplug(Call &call);
    bool runSetProperty(Call &call);
    bool runRemoveProperty(Call &call);
    bool runSetup(Call &call);
    bool runTeardown(Call &call);
    bool runEject(Call &call);
    bool runSafelyRemove(Call &call);
    bool runPressEjectButton(Call &call);
    bool runLock(Call &call);
    bool runUnlock(Call &call);
    bool runSetBroken(Call &call);
    bool runRaiseCondition(Call &call);
    bool runSetChargeLevel(Call &call);
    bool runSetChargeState(Call &call);
    bool runSetBatteryValue(Call &call);
    bool runSetOperationResult(Call &call);
    bool runClearOperationResult(Call &call);
    bool runAddDevice(Call &call);
    bool runAddDevices(Call &call);
    bool runRemoveDevice(Call &call);

    // Runs the event loop until every request the backend announced has its outcome.
    void waitForOutcomes();

    Output &m_out;
    Commands &m_commands;
    MachineControl &m_control;
    EventPrinter &m_printer;
};

#endif
