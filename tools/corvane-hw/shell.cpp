// SPDX-License-Identifier: MIT
#include "shell.h"

#include "commands.h"
#include "devicedescription.h"
#include "notificationlistener.h"
#include "output.h"

#include <Corvane/Device>
#include <Corvane/FakeMachine>
#include <Corvane/OpticalDrive>
#include <Corvane/StorageAccess>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QMetaEnum>

#include <cerrno>
#include <unistd.h>

using Corvane::Device;
using Corvane::DeviceInterface;
using Corvane::FakeMachine;

namespace {

const char *const commandList =
        "plug, unplug, set, remove, mount, unmount, eject, lock, unlock, break, condition, "
        "charge-level, charge-state, list, tree, show, query, path, types, check, help, quit";

// The charge state as a Battery::ChargeState key ("Charging"), a machine-file text
// ("charging") or a number.
bool parseChargeState(Device &device, const QString &text, int *state)
{
    bool ok = false;
    *state = text.toInt(&ok);
    if (ok)
        return true;
    const QObject *battery = device.asDeviceInterface(DeviceInterface::Battery);
    if (!battery)
        return false;
    const QMetaObject *meta = battery->metaObject();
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

Shell::Shell(Output &output, Commands &commands)
    : m_out(output)
    , m_commands(commands)
{
}

QString Shell::helpText()
{
    return QStringLiteral(
            "Commands, one a line (UDIs may leave out /org/nembra/corvane/fakehw/):\n"
            "  plug UDI                    put an unplugged device back\n"
            "  unplug UDI                  take a device out of the machine\n"
            "  set UDI KEY VALUE           store a property (VALUE is the rest of the line)\n"
            "  remove UDI KEY              remove a property\n"
            "  mount UDI, unmount UDI      set up or tear down a storage access\n"
            "  eject UDI                   eject the disc of an optical drive\n"
            "  lock UDI [REASON]           lock a device; unlock UDI\n"
            "  break UDI [on|off]          make a device refuse changes, or accept them again\n"
            "  condition UDI NAME [REASON] make a device raise a condition\n"
            "  charge-level UDI LEVEL      set a battery's current level\n"
            "  charge-state UDI STATE      NoCharge, Charging, Discharging or FullyCharged\n"
            "  list [--type TYPE] [--parent UDI], tree, show UDI, query [--parent UDI] "
            "PREDICATE,\n"
            "  path PATH, types, check [FILE]   as the commands of the same names\n"
            "  help, quit\n"
            "Notifications are printed as they arrive: [signalName] UDI details. A request\n"
            "that the backend carries out later (mounting through the system's disk service)\n"
            "prints its [...Requested] signal, and the shell waits for its [...Done] signal.");
}

int Shell::run(int input, bool interactive)
{
    NotificationListener listener(m_out);
    listener.attachAll();
    m_listener = &listener;

    bool allRan = true;
    LineReader reader(input);
    QByteArray bytes;
    qint64 number = 0;
    while (true) {
        if (interactive)
            m_out.prompt(QStringLiteral("corvane-hw> "));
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
        if (!runLine(line))
            allRan = false;
        waitForOutcomes();
        // Devices dropped by an unplug go away on the next return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_listener = nullptr;
    return allRan ? ExitSuccess : ExitNotFound;
}

void Shell::waitForOutcomes()
{
    if (!m_listener || m_listener->pendingRequests() == 0)
        return;
    // The backend ends every request with a Done signal, after its own time-out at the
    // latest; this bound only keeps a faulty backend from holding the shell forever.
    QEventLoop loop;
    QObject::connect(m_listener, &NotificationListener::settled, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
    loop.exec();
    if (m_listener->pendingRequests() > 0)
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

void Shell::result(const QString &command, const QString &udi, bool ok, const QString &refusal)
{
    // A request the backend announced is under way; its Done signal tells the outcome.
    const bool pending = ok && m_listener && m_listener->pendingRequests() > 0;
    if (m_out.isJson()) {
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
        return m_commands.tree(), true;
    if (command == QLatin1String("types"))
        return m_commands.types(), true;
    if (command == QLatin1String("list")) {
        QString type;
        QString parent;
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
        return m_commands.list(type, parent.isEmpty() ? parent
                                                      : DeviceDescription::resolveUdi(parent))
                != ExitUsage;
    }
    if (command == QLatin1String("show")) {
        if (!requireArguments(command, tokens, 1, QStringLiteral("show UDI")))
            return false;
        return m_commands.show(DeviceDescription::resolveUdi(tokens.at(1).text)) == ExitSuccess;
    }
    if (command == QLatin1String("query")) {
        int first = 1;
        QString parent;
        if (tokens.size() > 2 && tokens.at(1).text == QLatin1String("--parent")) {
            parent = DeviceDescription::resolveUdi(tokens.at(2).text);
            first = 3;
        }
        if (first >= tokens.size()) {
            m_out.error(QStringLiteral("query needs a predicate; write: query [--parent UDI] "
                                       "PREDICATE, for example: query IS Battery"));
            return false;
        }
        return m_commands.query(rest(line, tokens, first), parent) != ExitUsage;
    }
    if (command == QLatin1String("path")) {
        if (!requireArguments(command, tokens, 1, QStringLiteral("path PATH")))
            return false;
        m_commands.path(rest(line, tokens, 1));
        return true;
    }
    if (command == QLatin1String("check")) {
        const QString file = tokens.size() > 1 ? rest(line, tokens, 1) : FakeMachine::machineFile();
        return m_commands.check(file) != ExitUsage;
    }
    return runControl(command, tokens, line);
}

bool Shell::runControl(const QString &command, const QList<Token> &tokens, const QString &line)
{
    static const QStringList controls = {
            QStringLiteral("plug"),   QStringLiteral("unplug"),    QStringLiteral("set"),
            QStringLiteral("remove"), QStringLiteral("mount"),     QStringLiteral("unmount"),
            QStringLiteral("eject"),
            QStringLiteral("lock"),   QStringLiteral("unlock"),    QStringLiteral("break"),
            QStringLiteral("condition"), QStringLiteral("charge-level"),
            QStringLiteral("charge-state")};
    if (!controls.contains(command)) {
        m_out.error(QStringLiteral("unknown command '%1'; the commands are: %2 ('help' explains "
                                   "them)")
                            .arg(command, QLatin1String(commandList)));
        return false;
    }
    if (!requireArguments(command, tokens, 1, command + QStringLiteral(" UDI ...")))
        return false;

    const QString udi = DeviceDescription::resolveUdi(tokens.at(1).text);
    if (command == QLatin1String("plug")) {
        result(command, udi, FakeMachine::plug(udi),
               QStringLiteral("it is not an unplugged device of this machine (plugged already, "
                              "or never in it); 'list' shows the plugged devices"));
        return true;
    }

    Device device(udi);
    if (!device.isValid()) {
        m_out.error(Commands::unknownUdiMessage(udi)
                    + QStringLiteral(" (an unplugged device takes only 'plug')"));
        return false;
    }

    if (command == QLatin1String("unplug")) {
        result(command, udi, FakeMachine::unplug(udi), QString());
    } else if (command == QLatin1String("set")) {
        if (!requireArguments(command, tokens, 3, QStringLiteral("set UDI KEY VALUE")))
            return false;
        result(command, udi,
               FakeMachine::setProperty(udi, tokens.at(2).text, rest(line, tokens, 3)),
               QStringLiteral("the device is broken ('break UDI off' mends it)"));
    } else if (command == QLatin1String("remove")) {
        if (!requireArguments(command, tokens, 2, QStringLiteral("remove UDI KEY")))
            return false;
        result(command, udi, FakeMachine::removeProperty(udi, tokens.at(2).text),
               QStringLiteral("the device has no key '%1', or it is broken")
                       .arg(tokens.at(2).text));
    } else if (command == QLatin1String("mount") || command == QLatin1String("unmount")) {
        const bool mount = command == QLatin1String("mount");
        auto *access = device.as<Corvane::StorageAccess>();
        if (!access) {
            m_out.error(QStringLiteral("%1 has no StorageAccess interface; 'list --type "
                                       "StorageAccess' lists what can be mounted")
                                .arg(udi));
            return false;
        }
        result(command, udi, mount ? access->setup() : access->teardown(),
               mount ? QStringLiteral("it is mounted already, the device is broken, or the "
                                      "backend cannot mount it")
                     : QStringLiteral("it is not mounted, the device is broken, or the backend "
                                      "cannot unmount it"));
    } else if (command == QLatin1String("eject")) {
        auto *drive = device.as<Corvane::OpticalDrive>();
        if (!drive) {
            m_out.error(QStringLiteral("%1 has no OpticalDrive interface; 'list --type "
                                       "OpticalDrive' lists the drives that eject")
                                .arg(udi));
            return false;
        }
        result(command, udi, drive->eject(),
               QStringLiteral("the backend cannot eject this drive"));
    } else if (command == QLatin1String("lock")) {
        result(command, udi, FakeMachine::lock(udi, rest(line, tokens, 2)),
               QStringLiteral("the device is locked already, or it is broken"));
    } else if (command == QLatin1String("unlock")) {
        result(command, udi, FakeMachine::unlock(udi),
               QStringLiteral("the device is not locked, or it is broken"));
    } else if (command == QLatin1String("break")) {
        const QString mode = tokens.size() > 2 ? tokens.at(2).text : QStringLiteral("on");
        if (mode != QLatin1String("on") && mode != QLatin1String("off")) {
            m_out.error(QStringLiteral("break takes on or off, not '%1'; write: break UDI "
                                       "[on|off]")
                                .arg(mode));
            return false;
        }
        result(command, udi, FakeMachine::setBroken(udi, mode == QLatin1String("on")), QString());
    } else if (command == QLatin1String("condition")) {
        if (!requireArguments(command, tokens, 2, QStringLiteral("condition UDI NAME [REASON]")))
            return false;
        result(command, udi,
               FakeMachine::raiseCondition(udi, tokens.at(2).text, rest(line, tokens, 3)),
               QString());
    } else {
        const bool level = command == QLatin1String("charge-level");
        if (!requireArguments(command, tokens, 2,
                              level ? QStringLiteral("charge-level UDI LEVEL")
                                    : QStringLiteral("charge-state UDI STATE")))
            return false;
        if (!device.isDeviceInterface(DeviceInterface::Battery)) {
            m_out.error(QStringLiteral("%1 has no Battery interface; 'list --type Battery' "
                                       "lists the batteries")
                                .arg(udi));
            return false;
        }
        int value = 0;
        bool ok = false;
        if (level)
            value = tokens.at(2).text.toInt(&ok);
        else
            ok = parseChargeState(device, tokens.at(2).text, &value);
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
               level ? FakeMachine::setChargeLevel(udi, value)
                     : FakeMachine::setChargeState(udi, value),
               QString());
    }
    return true;
}
