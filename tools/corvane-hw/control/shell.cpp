// SPDX-License-Identifier: MIT
#include "shell.h"

#include "eventprinter.h"
#include "exitcode.h"
#include "machinecontrol.h"
#include "output.h"

#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace {

// Lines of a file descriptor, read with read(2) in blocks: a pipe or a terminal gives what it
// has at once, so a line is run as soon as it arrives.
class LineReader
{
public:
    explicit LineReader(int fd)
        : m_fd(fd)
    {
    }

    // The next line without its line end, at most Shell::maxLineLength bytes. A longer line
    // is read to its end and dropped, so memory stays bounded; *tooLong tells of it. False at
    // the end of the input.
    bool next(QByteArray *line, bool *tooLong)
    {
        *tooLong = false;
        line->clear();
        while (true) {
            const qsizetype end = m_buffer.indexOf('\n', m_start);
            const qsizetype stop = end < 0 ? m_buffer.size() : end;
            if (!*tooLong && line->size() + (stop - m_start) > Shell::maxLineLength) {
                *tooLong = true;
                line->clear();
            }
            if (!*tooLong)
                line->append(m_buffer.constData() + m_start, stop - m_start);
            if (end >= 0) {
                m_start = end + 1;
                return true;
            }
            m_buffer.clear();
            m_start = 0;
            if (!fill())
                return *tooLong || !line->isEmpty(); // the last line, without a line end
        }
    }

    // True when a whole line is read already and next() returns it without reading.
    bool hasLine() const { return m_buffer.indexOf('\n', m_start) >= 0; }

private:
    bool fill()
    {
        m_buffer.resize(64 * 1024);
        ssize_t got;
        do {
            got = ::read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
        } while (got < 0 && errno == EINTR);
        m_buffer.resize(got > 0 ? qsizetype(got) : 0);
        return got > 0;
    }

    int m_fd;
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

} // namespace

Shell::Shell(Output &output, Commands &commands, MachineControl &control, EventPrinter &printer)
    : m_out(output)
    , m_commands(commands)
    , m_control(control)
    , m_printer(printer)
{
}

int Shell::run(int input, bool interactive)
{
    bool allRan = true;
    LineReader reader(input);
    QByteArray bytes;
    qint64 number = 0;
    while (true) {
        if (interactive) {
            m_out.prompt(QStringLiteral("corvane-hw> "));
            if (!reader.hasLine())
                waitForInput(input);
        }
        bool tooLong = false;
        if (!reader.next(&bytes, &tooLong))
            break;
        ++number;
        if (tooLong) {
            m_out.error(QStringLiteral("line %1 is longer than %2 KiB and is skipped; write "
                                       "shorter lines")
                                .arg(number)
                                .arg(maxLineLength / 1024));
            allRan = false;
            continue;
        }
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("quit") || line == QLatin1String("exit"))
            break;
        if (!interactive && !m_out.isJson())
            m_out.line(QStringLiteral("> ") + line);
        // A line the machine could not be asked about (the application quit) did not run.
        if (!runLine(line) || !m_control.failure().isEmpty())
            allRan = false;
        waitForOutcomes();
        m_control.settle();
    }
    return allRan ? ExitSuccess : ExitNotFound;
}

// A person at a terminal sees what arrives while the shell waits for the next line: a delayed
// outcome, or the events of an attached application.
void Shell::waitForInput(int fd)
{
    QEventLoop loop;
    QSocketNotifier input(fd, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    m_control.settle();
    loop.exec();
}

void Shell::waitForOutcomes()
{
    if (m_printer.pendingRequests() == 0)
        return;
    // The backend ends every request with a Done signal, after its own time-out at the
    // latest; this bound only keeps a faulty backend from holding the shell forever.
    QEventLoop loop;
    QObject::connect(&m_printer, &EventPrinter::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
    m_control.settle();
    if (m_printer.pendingRequests() > 0)
        loop.exec();
    if (m_printer.pendingRequests() > 0)
        m_out.error(QStringLiteral("no outcome of the request after 10 minutes; the backend's "
                                   "service may be stuck"));
}

QList<Shell::Token> Shell::tokenize(const QString &line)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i).isSpace()) {
            ++i;
            continue;
        }
        Token token{QString(), i};
        while (i < line.size() && !line.at(i).isSpace()) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype end = line.indexOf(c, i + 1);
                const qsizetype stop = end < 0 ? line.size() : end;
                token.text += line.mid(i + 1, stop - i - 1);
                i = end < 0 ? line.size() : end + 1;
            } else {
                token.text += c;
                ++i;
            }
        }
        tokens.append(token);
    }
    return tokens;
}

QString Shell::rest(const QString &line, const QList<Token> &tokens, int index)
{
    if (index >= tokens.size())
        return QString();
    if (index == tokens.size() - 1)
        return tokens.at(index).text;
    return line.mid(tokens.at(index).start).trimmed();
}
