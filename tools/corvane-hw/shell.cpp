// SPDX-License-Identifier: MIT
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

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

#include <cerrno>
#include <chrono>
#include <unistd.h>

using Corvane::Device;
using Corvane::DeviceInterface;
using Corvane::Backends::Fake::FakeControls;

namespace {

// Reads commands one line at a time, from a script or from a person at a terminal, and runs them
// against a machine through MachineControl. run() takes lines from LineReader and gives them to
// runLine(), which answers the reading commands itself, passes additions to runAddition() and
// leaves the rest to runControl(), with runTestDouble() for battery values, the eject button and
// prepared results. Commands that act on one device report through result(), which relies on the
// failure text of m_control and the request count of m_printer. After a line has run,
// waitForOutcomes() holds the next one back while requests are pending.
const char *const commandList =
        "plug, unplug, set, remove, mount, unmount, eject, safely-remove, press-eject, lock, "
        "unlock, break, "
        "condition, charge-level, charge-state, battery, result, add, add-xml, delete, wait, "
        "list, tree, show, query, path, types, check, help, quit";

// The charge state as a Battery::ChargeState key ("Charging"), a machine-file text
// ("charging") or a number.
bool parseChargeState(const QString &text, int *state)
{
    // A number is tried first and passed on as it is, without a look at the enumerators. Text such
    // as "charging" leaves ok false and *state at 0, and goes on to the comparison by name.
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
        // Ignoring case lets one comparison serve both spellings: "charging" and "Charging" both
        // find the key Charging.
        if (text.compare(QLatin1String(enumerator.key(i)), Qt::CaseInsensitive) == 0) {
            *state = enumerator.value(i);
            return true;
        }
    }
    return false;
}

// The key names of Corvane::ErrorType, as the result command takes them.
QString errorNames()
{
    // The names come from the meta-object, so the text that lists them follows the enum without a
    // second list to maintain.
    const QMetaEnum names = QMetaEnum::fromType<Corvane::ErrorType>();
    QStringList keys;
    for (int i = 0; i < names.keyCount(); ++i)
        keys.append(QLatin1String(names.key(i)));
    return keys.join(QLatin1String(", "));
}

// Lines of a file descriptor, read with read(2) in blocks: a pipe or a terminal gives what it
// has at once, so a line is run as soon as it arrives.
class LineReader
{
public:
    // The descriptor stays the caller's: the reader never closes it. Bytes read ahead stay in the
    // buffer, so whoever reads the descriptor directly afterwards misses them.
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
        // Each round takes what the buffer holds up to a line end, and refills it when there is
        // none. With "tree\nli" in the buffer, the first call returns "tree" and leaves m_start at
        // 5; the second appends "li", reads "st\n" and returns "list".
        while (true) {
            const qsizetype end = m_buffer.indexOf('\n', m_start);
            const qsizetype stop = end < 0 ? m_buffer.size() : end;
            // The length is checked before anything is appended, so line never grows past the
            // limit. Once *tooLong is set, the rounds go on only to find the line end; without
            // that, the tail of a long line would be run as a command of its own.
            if (!*tooLong && line->size() + (stop - m_start) > Shell::maxLineLength) {
                *tooLong = true;
                line->clear();
            }
            if (!*tooLong)
                line->append(m_buffer.constData() + m_start, stop - m_start);
            if (end >= 0) {
                // The rest of the block stays for the next call, which starts behind the line end.
                m_start = end + 1;
                return true;
            }
            // Everything in the buffer has been appended or dropped by now, so fill() may
            // overwrite it. m_start has to go back to 0 with it, or the search would begin inside
            // the new block.
            m_buffer.clear();
            m_start = 0;
            if (!fill())
                return *tooLong || !line->isEmpty(); // the last line, without a line end
        }
    }

    // True when a whole line is read already and next() returns it without reading.
    bool hasLine() const { return m_buffer.indexOf('\n', m_start) >= 0; }

private:
    // Replaces the buffer with the next block, so it may only be called once the old content is
    // used up. False means the end of the input or a read error; next() treats both as the end.
    bool fill()
    {
        m_buffer.resize(64 * 1024);
        ssize_t got;
        // A signal that interrupts read(2) before any data has come is no end of input, so the
        // read is tried again.
        do {
            got = ::read(m_fd, m_buffer.data(), size_t(m_buffer.size()));
        } while (got < 0 && errno == EINTR);
        // The buffer is cut to the bytes that arrived; otherwise next() would take the unused part
        // of the 64 KiB for input. After an error or at the end it becomes empty.
        m_buffer.resize(got > 0 ? qsizetype(got) : 0);
        return got > 0;
    }

    int m_fd;
    QByteArray m_buffer;
    // Index of the first byte in m_buffer that next() has not handed out yet.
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

// The text is kept by hand next to the code: a new command also needs its entry in commandList, in
// the controls of runControl() if it goes there, and in the branch that runs it. The names listed
// for battery repeat those of FakeControls::batteryValueNames(), against which the command checks
// its input.
QString Shell::helpText()
{
    return QStringLiteral(
            "Commands, one a line (UDIs may leave out /org/nembra/corvane/fakehw/):\n"
            "  plug UDI                    put an unplugged device back (with the children\n"
            "                              it was unplugged with)\n"
            "  unplug UDI [--children]     take a device out of the machine; --children takes\n"
            "                              its descendants out first, deepest first\n"
            "  set UDI KEY VALUE           store a property (VALUE is the rest of the line)\n"
            "  remove UDI KEY              remove a property\n"
            "  mount UDI, unmount UDI      set up or tear down a storage access\n"
            "  eject UDI                   eject the disc of an optical drive\n"
            "  safely-remove UDI           unmount a drive's volumes, lock its containers,\n"
            "                              then power it off or eject its medium\n"
            "  lock UDI [REASON]           lock a device; unlock UDI\n"
            "  break UDI [on|off]          make a device refuse changes, or accept them again\n"
            "  condition UDI NAME [REASON] make a device raise a condition\n"
            "  charge-level UDI LEVEL      set a battery's current level\n"
            "  charge-state UDI STATE      NoCharge, Charging, Discharging or FullyCharged\n"
            "  battery UDI NAME VALUE      set a battery value and announce it; NAME is one of\n"
            "                              present, capacity, power-supply, time-to-empty,\n"
            "                              time-to-full, energy, energy-full,\n"
            "                              energy-full-design, energy-rate, voltage,\n"
            "                              temperature, remaining-time, rechargeable\n"
            "  press-eject UDI             press an optical drive's eject button\n"
            "  result UDI OP ERROR [DELAY [DATA]]  make setup, teardown, eject or\n"
            "                              safely-remove (OP) answer\n"
            "                              ERROR (NoError, PermissionDenied, DeviceBusy, ...)\n"
            "                              after DELAY ms; 'result UDI OP clear' undoes it\n"
            "  add UDI KEY=VALUE...        add a device that is not in the machine\n"
            "  add-xml FRAGMENT            add the <device> elements of FRAGMENT\n"
            "  delete UDI                  take a device out of the machine for good\n"
            "  wait MS                     print what arrives during MS milliseconds\n"
            "  list [--type TYPE] [--parent UDI], tree, show UDI, query [--parent UDI] "
            "PREDICATE,\n"
            "  path PATH, types, check [FILE]   as the commands of the same names\n"
            "  help, quit\n"
            "Notifications are printed as they arrive: [signalName] UDI details. A request\n"
            "that the backend carries out later (mounting through the system's disk service)\n"
            "prints its [...Requested] signal, and the shell waits for its [...Done] signal.");
}

// Returns ExitSuccess when every line could be run, and ExitNotFound when at least one could not:
// an unknown command, missing arguments, an unknown device or a line that is too long. A refusal
// by the backend is an answer, so a line that was refused still counts as run. A failed line does
// not stop the ones after it.
int Shell::run(int input, bool interactive)
{
    bool allRan = true;
    LineReader reader(input);
    QByteArray bytes;
    qint64 number = 0;
    while (true) {
        if (interactive) {
            m_out.prompt(QStringLiteral("corvane-hw> "));
            // Lines that were pasted together may already lie in the reader's buffer, where the
            // descriptor no longer reports them. Waiting on the descriptor then would leave them
            // unrun until more input came.
            if (!reader.hasLine())
                waitForInput(input);
        }
        bool tooLong = false;
        if (!reader.next(&bytes, &tooLong))
            break;
        // Blank lines, comments and lines that are too long count as well, so the number in the
        // message is the line's number in the input.
        ++number;
        if (tooLong) {
            m_out.error(QStringLiteral("line %1 is longer than %2 KiB and is skipped; write "
                                       "shorter lines")
                                .arg(number)
                                .arg(maxLineLength / 1024));
            allRan = false;
            continue;
        }
        // Trimming also takes the carriage return off lines that end in CR LF. It makes sure too
        // that a line that is not empty starts with a word, which runLine() relies on.
        const QString line = QString::fromUtf8(bytes).trimmed();
        // A '#' starts a comment only at the beginning of a line; further on it belongs to an
        // argument.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("quit") || line == QLatin1String("exit"))
            break;
        // In a script's text output each command is echoed above its results. A terminal shows
        // what was typed anyway, and in JSON the echo would stand between the objects.
        if (!interactive && !m_out.isJson())
            m_out.line(QStringLiteral("> ") + line);
        if (!runLine(line))
            allRan = false;
        // This comes after failed lines too. The next line must not start while a request of this
        // one is open, or a script that mounts and then reads the device would see it half way.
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
    // The notifier watches the descriptor only while this function runs, and nothing is read here:
    // run() reads the line afterwards. The end of the input wakes the loop as well, and next()
    // then reports it.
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
    // The connection is made before settle(), so that no settled signal goes by unheard.
    QObject::connect(&m_printer, &EventPrinter::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
    m_control.settle();
    // The count is read again because a quit() that comes before exec() has no effect: if the last
    // request ended during settle(), the loop would otherwise sit there until the timer fires.
    if (m_printer.pendingRequests() > 0)
        loop.exec();
    // The count tells the two ways out of the loop apart: after settled nothing is pending, after
    // the timer something still is.
    if (m_printer.pendingRequests() > 0)
        m_out.error(QStringLiteral("no outcome of the request after 10 minutes; the backend's "
                                   "service may be stuck"));
}

// Splits a line at white space and keeps for each token the index in the line where it starts,
// which rest() needs. Quotes of either kind group text and are dropped, also in the middle of a
// word: name="My Stick" becomes the one token name=My Stick. There is no escape character; a quote
// mark is written inside quotes of the other kind. An empty pair of quotes gives an empty token.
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
                // Only the same kind of quote closes, so "it's" stays whole. A quote that is never
                // closed runs to the end of the line.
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

// The arguments from index on as one text, for values that may hold blanks. A single last token is
// returned without its quotes; several are cut from the line as typed, with their spacing and
// quotes. Both set bat name "My Disk" and set bat name My Disk thus give My Disk for index 3.
// Empty when there is no such token, which is how optional arguments such as a lock's reason come
// out.
QString Shell::rest(const QString &line, const QList<Token> &tokens, int index)
{
    if (index >= tokens.size())
        return QString();
    if (index == tokens.size() - 1)
        return tokens.at(index).text;
    return line.mid(tokens.at(index).start).trimmed();
}

// count leaves out the command word. "set bat name" has three tokens and thus two arguments, so
// with a count of 3 it prints the usage and returns false. Surplus arguments are not reported
// here.
bool Shell::requireArguments(const QString &command, const QList<Token> &tokens, int count,
                             const QString &usage)
{
    if (tokens.size() - 1 >= count)
        return true;
    m_out.error(QStringLiteral("%1 needs %2; write: %3").arg(command, count == 1
                                                                   ? QStringLiteral("an argument")
                                                                   : QStringLiteral("%1 arguments")
                                                                             .arg(count),
                                                           usage));
    return false;
}

// Prints the outcome of one command. Callers make the m_control call inside the argument list, so
// it has been carried out before failure() is read here. A failure is reported as an error and
// takes precedence over ok; refusal is used only when ok is false.
void Shell::result(const QString &command, const QString &udi, bool ok, const QString &refusal)
{
    if (!m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1 %2: %3").arg(command, udi, m_control.failure()));
        return;
    }
    if (!m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1 %2: %3").arg(command, udi, m_control.failure()));
        return;
    }
    // A request the backend announced is under way; its Done signal tells the outcome.
    const bool pending = ok && m_printer.pendingRequests() > 0;
    if (m_out.isJson()) {
        // "refused" and "pending" are present only when they apply, so a reader of the JSON output
        // has to test for the keys. With "pending" set, "ok" means that the request was accepted,
        // not that it has succeeded.
        QJsonObject object{{QStringLiteral("command"), command},
                           {QStringLiteral("udi"), udi},
                           {QStringLiteral("ok"), ok}};
        if (!ok)
            object.insert(QStringLiteral("refused"), refusal);
        if (pending)
            object.insert(QStringLiteral("pending"), true);
        m_out.object(object);
    } else {
        m_out.line(!ok      ? QStringLiteral("%1 %2: refused: %3").arg(command, udi, refusal)
                   : pending ? QStringLiteral("%1 %2: requested").arg(command, udi)
                             : QStringLiteral("%1 %2: done").arg(command, udi));
    }
}

// Returns false when the line could not be run, which run() turns into its exit code. The line
// must hold at least one token, as the first is taken unchecked; run() skips the empty ones.
bool Shell::runLine(const QString &line)
{
    const QList<Token> tokens = tokenize(line);
    const QString command = tokens.constFirst().text;

    if (command == QLatin1String("help")) {
        const QStringList lines = helpText().split(QLatin1Char('\n'));
        for (const QString &text : lines)
            m_out.line(text);
        return true;
    }
    if (command == QLatin1String("tree"))
        return m_control.read([this] { m_commands.tree(); }), true;
    if (command == QLatin1String("types"))
        return m_commands.types(), true;
    if (command == QLatin1String("list")) {
        QString type;
        QString parent;
        // An option consumes the word after it, so one that ends the line has no value and gets
        // the error below: "list --type" is rejected. When an option is repeated, the last one
        // counts.
        for (int i = 1; i < tokens.size(); ++i) {
            const QString &option = tokens.at(i).text;
            if ((option == QLatin1String("--type") || option == QLatin1String("--parent"))
                && i + 1 < tokens.size()) {
                (option == QLatin1String("--type") ? type : parent) = tokens.at(++i).text;
            } else {
                m_out.error(QStringLiteral("list does not take '%1'; write: list [--type TYPE] "
                                           "[--parent UDI]")
                                    .arg(option));
                return false;
            }
        }
        // The lambda writes the code by reference. Only ExitUsage makes the line fail here; the
        // other results of a list count as run. An empty parent means that none was given and is
        // passed on unresolved.
        int code = ExitSuccess;
        m_control.read([&] {
            code = m_commands.list(type, parent.isEmpty() ? parent
                                                          : DeviceDescription::resolveUdi(parent));
        });
        return code != ExitUsage;
    }
    if (command == QLatin1String("show")) {
        if (!requireArguments(command, tokens, 1, QStringLiteral("show UDI")))
            return false;
        int code = ExitSuccess;
        m_control.read([&] {
            code = m_commands.show(DeviceDescription::resolveUdi(tokens.at(1).text));
        });
        return code == ExitSuccess;
    }
    if (command == QLatin1String("query")) {
        int first = 1;
        QString parent;
        // --parent is recognised only directly after the command, since from there on the text
        // belongs to the predicate. In "query --parent usb IS Battery" the predicate starts at
        // token 3.
        if (tokens.size() > 2 && tokens.at(1).text == QLatin1String("--parent")) {
            parent = DeviceDescription::resolveUdi(tokens.at(2).text);
            first = 3;
        }
        if (first >= tokens.size()) {
            m_out.error(QStringLiteral("query needs a predicate; write: query [--parent UDI] "
                                       "PREDICATE, for example: query IS Battery"));
            return false;
        }
        int code = ExitSuccess;
        // The predicate is taken from the line as typed, because quotes inside it are part of its
        // syntax and the tokens have lost them.
        m_control.read([&] { code = m_commands.query(rest(line, tokens, first), parent); });
        return code != ExitUsage;
    }
    if (command == QLatin1String("path")) {
        if (!requireArguments(command, tokens, 1, QStringLiteral("path PATH")))
            return false;
        m_control.read([&] { m_commands.path(rest(line, tokens, 1)); });
        return true;
    }
    if (command == QLatin1String("check")) {
        // Without an argument the machine's own file is checked. A name with blanks needs no
        // quotes.
        const QString file = tokens.size() > 1 ? rest(line, tokens, 1) : m_control.machineFile();
        return m_commands.check(file) != ExitUsage;
    }
    if (command == QLatin1String("wait")) {
        // ok starts as false, so a missing number ends in the same error as one that cannot be
        // read.
        bool ok = false;
        const int milliseconds = tokens.size() > 1 ? tokens.at(1).text.toInt(&ok) : 0;
        if (!ok || milliseconds < 0 || milliseconds > 600000) {
            m_out.error(QStringLiteral("wait takes a number of milliseconds up to 600000; write: "
                                       "wait MS"));
            return false;
        }
        // The event loop has to run for notifications to be delivered and printed; a plain sleep
        // would hold them back until afterwards.
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        return true;
    }
    if (command == QLatin1String("add") || command == QLatin1String("add-xml"))
        return runAddition(command, tokens, line);
    return runControl(command, tokens, line);
}

bool Shell::runAddition(const QString &command, const QList<Token> &tokens, const QString &line)
{
    QString error;
    QStringList added;
    if (command == QLatin1String("add-xml")) {
        if (!requireArguments(command, tokens, 1, QStringLiteral("add-xml FRAGMENT")))
            return false;
        // Cut from the line and not taken with rest(), which strips the quotes of a single token:
        // a fragment without blanks would lose the quote marks in its text.
        const QString fragment = line.mid(tokens.at(1).start).trimmed();
        QStringList known;
        m_control.read([&known] {
            const QList<Device> devices = Device::allDevices();
            for (const Device &device : devices)
                known.append(device.udi());
        });
        // The problems are only warnings. The fragment goes to addDevices() in either case, and
        // what that returns decides whether anything was added.
        const QStringList problems = checkFragment(fragment, known);
        for (const QString &problem : problems)
            m_out.warning(problem);
        added = m_control.addDevices(fragment, &error);
    } else {
        if (!requireArguments(command, tokens, 2, QStringLiteral("add UDI KEY=VALUE...")))
            return false;
        const QString udi = DeviceDescription::resolveUdi(tokens.at(1).text);
        QVariantMap properties;
        for (int i = 2; i < tokens.size(); ++i) {
            const QString &pair = tokens.at(i).text;
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            // Rejects a word without '=' and one with an empty key. The first '=' separates, so
            // product=a=b stores a=b under product, and name= stores an empty value.
            if (equals <= 0) {
                m_out.error(QStringLiteral("'%1' is not KEY=VALUE; write: add UDI KEY=VALUE..., "
                                           "for example: add usb_stick name=Stick "
                                           "interfaces=StorageDrive,Block")
                                    .arg(pair));
                return false;
            }
            properties.insert(pair.left(equals), pair.mid(equals + 1));
        }
        if (m_control.addDevice(udi, properties, &error))
            added.append(udi);
    }
    // The refusal is printed here and not through result(), which needs a UDI: a refused fragment
    // has none to name.
    if (added.isEmpty()) {
        if (m_out.isJson())
            m_out.object({{QStringLiteral("command"), command},
                          {QStringLiteral("ok"), false},
                          {QStringLiteral("refused"), error}});
        else
            m_out.line(QStringLiteral("%1: refused: %2").arg(command, error));
        return true;
    }
    for (const QString &udi : std::as_const(added))
        result(command, udi, true, QString());
    return true;
}

bool Shell::runControl(const QString &command, const QList<Token> &tokens, const QString &line)
{
    // Every command in this list needs a branch below or in runTestDouble(). The last else takes
    // whatever is left and assumes charge-level or charge-state, so a name added here alone would
    // be treated as charge-state.
    static const QStringList controls = {
            QStringLiteral("plug"),   QStringLiteral("unplug"),    QStringLiteral("set"),
            QStringLiteral("remove"), QStringLiteral("mount"),     QStringLiteral("unmount"),
            QStringLiteral("eject"),  QStringLiteral("safely-remove"),
            QStringLiteral("lock"),   QStringLiteral("unlock"),    QStringLiteral("break"),
            QStringLiteral("condition"), QStringLiteral("charge-level"),
            QStringLiteral("charge-state"), QStringLiteral("battery"),
            QStringLiteral("press-eject"), QStringLiteral("result"), QStringLiteral("delete")};
    if (!controls.contains(command)) {
        m_out.error(QStringLiteral("unknown command '%1'; the commands are: %2 ('help' explains "
                                   "them)")
                            .arg(command, QLatin1String(commandList)));
        return false;
    }
    if (!requireArguments(command, tokens, 1, command + QStringLiteral(" UDI ...")))
        return false;

    const QString udi = DeviceDescription::resolveUdi(tokens.at(1).text);
    // plug and delete are handled before the device is looked up, because they also work on
    // devices that are not plugged in, which the check below turns away.
    if (command == QLatin1String("plug")) {
        result(command, udi, m_control.plug(udi),
               QStringLiteral("it is not an unplugged device of this machine (plugged already, "
                              "or never in it); 'list' shows the plugged devices"));
        return true;
    }
    if (command == QLatin1String("delete")) {
        result(command, udi, m_control.removeDevice(udi),
               QStringLiteral("the machine has no such device, plugged or unplugged"));
        return true;
    }

    const MachineControl::DeviceState device = m_control.describe(udi);
    // Checked before plugged, so that a failed lookup is reported with its own reason and not as
    // an unknown device.
    if (!m_control.failure().isEmpty()) {
        m_out.error(QStringLiteral("%1 %2: %3").arg(command, udi, m_control.failure()));
        return false;
    }
    if (!device.plugged) {
        m_out.error(Commands::unknownUdiMessage(udi)
                    + QStringLiteral(" (an unplugged device takes only 'plug' and 'delete')"));
        return false;
    }

    if (command == QLatin1String("unplug")) {
        const bool children = tokens.size() > 2 && tokens.at(2).text == QLatin1String("--children");
        if (tokens.size() > 2 && !children) {
            m_out.error(QStringLiteral("unplug takes only --children after the UDI, not '%1'; "
                                       "write: unplug UDI [--children]")
                                .arg(tokens.at(2).text));
            return false;
        }
        // ran stays in scope for the rest of the chain. A result of -1 passes the command on to
        // the branches below, while 0 and 1 end it here.
        result(command, udi, m_control.unplug(udi, children), QString());
    } else if (const int ran = runTestDouble(command, udi, device, tokens, line); ran >= 0) {
        return ran == 1;
    } else if (command == QLatin1String("set")) {
        if (!requireArguments(command, tokens, 3, QStringLiteral("set UDI KEY VALUE")))
            return false;
        result(command, udi, m_control.setProperty(udi, tokens.at(2).text, rest(line, tokens, 3)),
               QStringLiteral("the device is broken ('break UDI off' mends it)"));
    } else if (command == QLatin1String("remove")) {
        if (!requireArguments(command, tokens, 2, QStringLiteral("remove UDI KEY")))
            return false;
        result(command, udi, m_control.removeProperty(udi, tokens.at(2).text),
               QStringLiteral("the device has no key '%1', or it is broken")
                       .arg(tokens.at(2).text));
    } else if (command == QLatin1String("mount") || command == QLatin1String("unmount")) {
        const bool mount = command == QLatin1String("mount");
        // A missing interface is an error in the line, which then counts as not run, and the
        // message says how to find suitable devices. A device that has the interface but cannot be
        // mounted gets a refusal instead.
        if (!device.interfaces.contains(QLatin1String("StorageAccess"))) {
            m_out.error(QStringLiteral("%1 has no StorageAccess interface; 'list --type "
                                       "StorageAccess' lists what can be mounted")
                                .arg(udi));
            return false;
        }
        result(command, udi, mount ? m_control.setup(udi) : m_control.teardown(udi),
               mount ? QStringLiteral("it is mounted already, the device is broken, or the "
                                      "backend cannot mount it")
                     : QStringLiteral("it is not mounted, the device is broken, or the backend "
                                      "cannot unmount it"));
    } else if (command == QLatin1String("eject")) {
        if (!device.interfaces.contains(QLatin1String("OpticalDrive"))) {
            m_out.error(QStringLiteral("%1 has no OpticalDrive interface; 'list --type "
                                       "OpticalDrive' lists the drives that eject")
                                .arg(udi));
            return false;
        }
        result(command, udi, m_control.eject(udi),
               QStringLiteral("the backend cannot eject this drive"));
    } else if (command == QLatin1String("safely-remove")) {
        if (!device.interfaces.contains(QLatin1String("StorageDrive"))) {
            m_out.error(QStringLiteral("%1 has no StorageDrive interface; 'list --type "
                                       "StorageDrive' lists the drives, and a volume is removed "
                                       "with its drive")
                                .arg(udi));
            return false;
        }
        result(command, udi, m_control.safelyRemove(udi),
               QStringLiteral("a removal of this drive is under way, the device is broken, or "
                              "the backend cannot remove drives"));
    } else if (command == QLatin1String("lock")) {
        result(command, udi, m_control.lock(udi, rest(line, tokens, 2)),
               QStringLiteral("the device is locked already, or it is broken"));
    } else if (command == QLatin1String("unlock")) {
        result(command, udi, m_control.unlock(udi),
               QStringLiteral("the device is not locked, or it is broken"));
    } else if (command == QLatin1String("break")) {
        // Without a mode the command breaks the device, so "break bat" and "break bat on" do the
        // same.
        const QString mode = tokens.size() > 2 ? tokens.at(2).text : QStringLiteral("on");
        if (mode != QLatin1String("on") && mode != QLatin1String("off")) {
            m_out.error(QStringLiteral("break takes on or off, not '%1'; write: break UDI "
                                       "[on|off]")
                                .arg(mode));
            return false;
        }
        result(command, udi, m_control.setBroken(udi, mode == QLatin1String("on")), QString());
    } else if (command == QLatin1String("condition")) {
        if (!requireArguments(command, tokens, 2, QStringLiteral("condition UDI NAME [REASON]")))
            return false;
        result(command, udi,
               m_control.raiseCondition(udi, tokens.at(2).text, rest(line, tokens, 3)),
               QString());
    } else {
        const bool level = command == QLatin1String("charge-level");
        if (!requireArguments(command, tokens, 2,
                              level ? QStringLiteral("charge-level UDI LEVEL")
                                    : QStringLiteral("charge-state UDI STATE")))
            return false;
        if (!device.interfaces.contains(QLatin1String("Battery"))) {
            m_out.error(QStringLiteral("%1 has no Battery interface; 'list --type Battery' "
                                       "lists the batteries")
                                .arg(udi));
            return false;
        }
        // Both commands bring their argument to an int before the shared check of ok. For
        // charge-level only whole numbers pass: "50%" and "49.5" are rejected.
        int value = 0;
        bool ok = false;
        if (level)
            value = tokens.at(2).text.toInt(&ok);
        else
            ok = parseChargeState(tokens.at(2).text, &value);
        if (!ok) {
            m_out.error(level ? QStringLiteral("'%1' is not a whole number; write: charge-level "
                                               "UDI LEVEL, in the units of lastFullLevel")
                                        .arg(tokens.at(2).text)
                              : QStringLiteral("'%1' is not a charge state; write NoCharge, "
                                               "Charging, Discharging or FullyCharged")
                                        .arg(tokens.at(2).text));
            return false;
        }
        result(command, udi,
               level ? m_control.setChargeLevel(udi, value) : m_control.setChargeState(udi, value),
               QString());
    }
    return true;
}

// The commands that make the machine answer as real hardware does: battery values, ejecting,
// and the results of storage operations. 1 when the line ran, 0 when it could not, -1 when
// command is none of them.
int Shell::runTestDouble(const QString &command, const QString &udi,
                          const MachineControl::DeviceState &device, const QList<Token> &tokens,
                          const QString &line)
{
    // Prints the error itself and returns true when the interface is missing, so a caller only has
    // to return 0.
    const auto lacks = [&](const char *type, const char *what) {
        if (device.interfaces.contains(QLatin1String(type)))
            return false;
        m_out.error(QStringLiteral("%1 has no %2 interface; 'list --type %2' lists %3")
                            .arg(udi, QLatin1String(type), QLatin1String(what)));
        return true;
    };
    if (command == QLatin1String("battery")) {
        // The arguments are counted first, so a line that is wrong in both ways gets a single
        // message.
        if (!requireArguments(command, tokens, 3, QStringLiteral("battery UDI NAME VALUE"))
            || lacks("Battery", "the batteries"))
            return 0;
        const QString name = tokens.at(2).text;
        const QString text = tokens.at(3).text;
        bool ok = false;
        double value = text.toDouble(&ok);
        // The values are passed on as double, so true and false become 1 and 0. This serves names
        // such as present and rechargeable, which can be given as a number just as well.
        if (text == QLatin1String("true") || text == QLatin1String("false")) {
            value = text == QLatin1String("true") ? 1 : 0;
            ok = true;
        }
        // The name is checked before the number because the message about a bad number repeats the
        // name as part of the correct usage.
        if (!FakeControls::batteryValueNames().contains(name)) {
            m_out.error(QStringLiteral("'%1' is not a battery value; write one of: %2")
                                .arg(name, FakeControls::batteryValueNames().join(
                                                   QLatin1String(", "))));
            return 0;
        }
        if (!ok) {
            m_out.error(QStringLiteral("'%1' is not a number (or true, false); write: battery "
                                       "UDI %2 VALUE")
                                .arg(text, name));
            return 0;
        }
        result(command, udi, m_control.setBatteryValue(udi, name, value), QString());
        return 1;
    }
    if (command == QLatin1String("press-eject")) {
        if (lacks("OpticalDrive", "the optical drives"))
            return 0;
        result(command, udi, m_control.pressEjectButton(udi), QString());
        return 1;
    }
    if (command != QLatin1String("result"))
        return -1;
    const QString usage = QStringLiteral("result UDI setup|teardown|eject|safely-remove ERROR "
                                         "[DELAY [DATA]], or result UDI OPERATION clear");
    if (!requireArguments(command, tokens, 3, usage))
        return 0;
    QString operation = tokens.at(2).text;
    // The shell's spelling is turned into the one passed to m_control; the other three operations
    // have the same name in both.
    if (operation == QLatin1String("safely-remove")) {
        operation = QStringLiteral("safelyRemove");
    } else if (operation != QLatin1String("setup") && operation != QLatin1String("teardown")
               && operation != QLatin1String("eject")) {
        m_out.error(QStringLiteral("'%1' is not an operation; write: %2")
                            .arg(tokens.at(2).text, usage));
        return 0;
    }
    const QString error = tokens.at(3).text;
    // clear stands in the place of the error name and is caught before the delay is parsed, as it
    // takes neither delay nor data.
    if (error == QLatin1String("clear")) {
        result(command, udi, m_control.clearOperationResult(udi, operation), QString());
        return 1;
    }
    // ok starts as true because the delay is optional: left out, it is 0 and passes the check. The
    // check can therefore fail only when token 4 exists, which makes its use in the message valid.
    bool ok = true;
    const int delay = tokens.size() > 4 ? tokens.at(4).text.toInt(&ok) : 0;
    if (!ok || delay < 0) {
        m_out.error(QStringLiteral("'%1' is not a delay in milliseconds; write: %2")
                            .arg(tokens.at(4).text, usage));
        return 0;
    }
    // The data is everything after the delay, so it can only be given together with one. "result
    // dvd eject DeviceBusy 500 in use" sets a delay of 500 ms and the data "in use".
    result(command, udi,
           m_control.setOperationResult(udi, operation, error, rest(line, tokens, 5), delay),
           QStringLiteral("'%1' is not an error name; write one of %2").arg(error, errorNames()));
    return 1;
}
