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
// that cannot be run prints an error and the shell goes on with the next one.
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

    // False when the line could not be run (unknown command, bad arguments, unknown UDI).
    bool runLine(const QString &line);
    void waitForInput(int fd);
    bool runControl(const QString &command, const QList<Token> &tokens, const QString &line);
    bool runAddition(const QString &command, const QList<Token> &tokens, const QString &line);
    int runTestDouble(const QString &command, const QString &udi,
                       const MachineControl::DeviceState &device, const QList<Token> &tokens,
                       const QString &line);
    bool requireArguments(const QString &command, const QList<Token> &tokens, int count,
                          const QString &usage);
    void result(const QString &command, const QString &udi, bool ok, const QString &refusal);

    // Runs the event loop until every request the backend announced has its outcome.
    void waitForOutcomes();

    Output &m_out;
    Commands &m_commands;
    MachineControl &m_control;
    EventPrinter &m_printer;
};

#endif
