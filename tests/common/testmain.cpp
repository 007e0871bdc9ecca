// SPDX-License-Identifier: MIT
#include "testregistry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaMethod>
#include <QtCore/QProcess>
#include <QtCore/QScopedPointer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>
#include <optional>

// One executable runs several test classes. QtTest reads the function names and options of one
// class only, so the arguments are routed: each class gets the options and the function names
// that are its own, and each file named by -o is written once per class into a temporary file
// and then joined, so that it holds every class's results.

QList<RegisteredTest> &registeredTests()
{
    static QList<RegisteredTest> tests;
    return tests;
}

namespace {

// QtTest's options that take a value, which is never a function name.
const QSet<QByteArray> optionsWithValue = { "-o", "-eventdelay", "-keydelay", "-mousedelay",
    "-maxwarnings", "-perfcounter", "-minimumvalue", "-minimumtotal", "-iterations", "-median" };

// The old-style format options that apply to an -o without a format.
const QSet<QByteArray> formatOptions
    = { "-txt", "-csv", "-junitxml", "-xml", "-lightxml", "-teamcity", "-tap" };

struct Output
{
    QString target; // a file name, or "-" for standard output
    QString format; // as given after the comma; empty for an old-style -o
    int optionIndex; // where the value stands in the options
};

struct Arguments
{
    QList<QByteArray> options; // in their order, values included
    QList<QByteArray> selections;
    QList<Output> outputs;
    QByteArray oldStyleFormat = "txt";
};

Arguments parseArguments(int argc, char *argv[])
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (!arg.startsWith('-')) {
            args.selections.append(arg);
            continue;
        }
        args.options.append(arg);
        if (formatOptions.contains(arg))
            args.oldStyleFormat = arg.mid(1);
        if (optionsWithValue.contains(arg) && i + 1 < argc) {
            const QString value = QString::fromLocal8Bit(argv[++i]);
            args.options.append(argv[i]);
            if (arg == "-o") {
                Output output{value, QString(), int(args.options.size() - 1)};
                const qsizetype comma = value.lastIndexOf(QLatin1Char(','));
                if (comma >= 0) {
                    output.target = value.left(comma);
                    output.format = value.mid(comma + 1);
                }
                args.outputs.append(output);
            }
        }
    }
    return args;
}

// The test functions a class declares: QtTest runs its private slots without parameters.
QSet<QByteArray> testFunctions(const QMetaObject *metaObject)
{
    QSet<QByteArray> names;
    for (int i = QObject::staticMetaObject.methodCount(); i < metaObject->methodCount(); ++i) {
        const QMetaMethod method = metaObject->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private
            && method.parameterCount() == 0)
            names.insert(method.name());
    }
    return names;
}

// The selections that belong to test: its class name alone selects all of it,
// "Class::function[:tag]" and "function[:tag]" select one function.
QList<QByteArray> selectionsFor(
    const RegisteredTest &test, const QList<QByteArray> &selections, bool *wholeClass)
{
    const QByteArray className = test.metaObject->className();
    const QSet<QByteArray> functions = testFunctions(test.metaObject);
    QList<QByteArray> own;
    *wholeClass = false;
    for (QByteArray selection : selections) {
        if (selection == className) {
            *wholeClass = true;
            continue;
        }
        if (selection.startsWith(className + "::"))
            selection = selection.mid(className.size() + 2);
        else if (selection.contains("::"))
            continue;
        const qsizetype tag = selection.indexOf(':');
        const QByteArray function = tag < 0 ? selection : selection.left(tag);
        if (functions.contains(function))
            own.append(selection);
    }
    return own;
}

bool selectionIsKnown(const QByteArray &selection)
{
    for (const RegisteredTest &test : registeredTests()) {
        bool wholeClass = false;
        if (!selectionsFor(test, { selection }, &wholeClass).isEmpty() || wholeClass)
            return true;
    }
    return false;
}

QByteArray withoutXmlDeclaration(QByteArray text)
{
    if (text.startsWith("<?xml")) {
        const qsizetype end = text.indexOf("?>");
        text = text.mid(end + 2);
    }
    return text.trimmed() + '\n';
}

// Joins the per-class results of one logger. XML documents get one root around the classes'
// documents (JUnit's <testsuites>; <TestCases> for QtTest's own format); the other formats are
// streams and are concatenated.
bool joinOutput(const Output &output, const QByteArray &format, const QStringList &parts)
{
    QFile file(output.target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "Cannot write the test results to %s: %s\n", qPrintable(output.target),
            qPrintable(file.errorString()));
        return false;
    }
    const bool xml = format == "junitxml" || format == "xml";
    if (xml)
        file.write(format == "xml" ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestCases>\n"
                                   : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n");
    for (const QString &part : parts) {
        QFile partFile(part);
        if (!partFile.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = partFile.readAll();
        file.write(xml ? withoutXmlDeclaration(text) : text);
    }
    if (xml)
        file.write(format == "xml" ? "</TestCases>\n" : "</testsuites>\n");
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The tests see which machine file the library read, which an application sees only when
    // it asks for it.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.fake.debug=true"));
    const Arguments args = parseArguments(argc, argv);

    for (const QByteArray &selection : args.selections) {
        if (!selectionIsKnown(selection)) {
            std::fprintf(stderr,
                "Unknown test function or class '%s'. Run '%s -functions' to list the "
                "functions of every test class.\n",
                selection.constData(), argv[0]);
            return 1;
        }
    }

    // The classes to run, each with its own function names.
    QList<std::pair<const RegisteredTest *, QList<QByteArray>>> runs;
    for (const RegisteredTest &test : registeredTests()) {
        bool wholeClass = false;
        const QList<QByteArray> own = selectionsFor(test, args.selections, &wholeClass);
        if (args.selections.isEmpty() || wholeClass || !own.isEmpty())
            runs.append({ &test, wholeClass ? QList<QByteArray>() : own });
    }

    // QtTest ends the process once it has listed one class's functions or data tags: each
    // class lists its own in a child process.
    if (runs.size() > 1
        && (args.options.contains("-functions") || args.options.contains("-datatags"))) {
        int status = 0;
        for (const auto &run : runs) {
            QStringList childArgs;
            for (const QByteArray &option : args.options)
                childArgs.append(QString::fromLocal8Bit(option));
            childArgs.append(QString::fromLatin1(run.first->metaObject->className()));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), childArgs);
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                status = 1;
        }
        return status;
    }

    // With several classes, each writes its files into a directory of its own.
    const bool joinFiles = runs.size() > 1 && !args.outputs.isEmpty();
    std::optional<QTemporaryDir> partsDir;
    if (joinFiles)
        partsDir.emplace();
    if (partsDir && !partsDir->isValid()) {
        std::fprintf(stderr, "Cannot create a temporary directory for the test results.\n");
        return 1;
    }
    QList<QStringList> parts(args.outputs.size());

    int failures = 0;
    for (int run = 0; run < runs.size(); ++run) {
        QList<QByteArray> options = args.options;
        for (int o = 0; o < args.outputs.size(); ++o) {
            const Output &output = args.outputs.at(o);
            if (!joinFiles || output.target == QLatin1String("-"))
                continue;
            const QString part = partsDir->filePath(QStringLiteral("%1-%2").arg(o).arg(run));
            parts[o].append(part);
            options[output.optionIndex] = QFile::encodeName(
                output.format.isEmpty() ? part : part + QLatin1Char(',') + output.format);
        }

        QList<QByteArray> ownArgs { argv[0] };
        ownArgs += options;
        ownArgs += runs.at(run).second;
        QList<char *> pointers;
        for (QByteArray &arg : ownArgs)
            pointers.append(arg.data());

        QScopedPointer<QObject> test(runs.at(run).first->create());
        failures += QTest::qExec(test.data(), int(pointers.size()), pointers.data());
    }

    for (int o = 0; o < args.outputs.size() && joinFiles; ++o) {
        const Output &output = args.outputs.at(o);
        if (output.target == QLatin1String("-"))
            continue;
        const QByteArray format
            = output.format.isEmpty() ? args.oldStyleFormat : output.format.toLatin1();
        if (!joinOutput(output, format, parts.at(o)))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
