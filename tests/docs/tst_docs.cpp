// SPDX-License-Identifier: MIT
// The documentation's examples, run: every corvane-hw transcript prints what the page shows,
// every machine file of the pages is clean, and every C++ excerpt of the guide is still part of
// the example projects that the packaging test builds and runs against an installed library.
#include "../common/testregistry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>

namespace {

const QString docsDir = QStringLiteral(CORVANE_SOURCE_DIR "/docs");

QString readFile(const QString &path)
{
    // A file that cannot be opened gives an empty string, which codeBlocks() turns into an empty
    // list. Callers that need the page have to check for that themselves.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The fenced code blocks of one language in a Markdown page.
QStringList codeBlocks(const QString &page, const QString &language)
{
    QStringList blocks;
    // The language must be followed directly by the line end, and it goes into the pattern
    // unescaped, so it has to be a plain word. The lazy match stops at the first closing fence
    // instead of running on into a later block. The captured text keeps its last line end.
    const QRegularExpression fence(QStringLiteral("^```") + language
                                           + QStringLiteral("\\n(.*?)^```$"),
                                   QRegularExpression::MultilineOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = fence.globalMatch(page); it.hasNext();)
        blocks.append(it.next().captured(1));
    return blocks;
}

QStringList pages()
{
    // Sorted by name, so that the rows come in the same order on every file system.
    return QDir(docsDir).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
}

struct Run
{
    int exitCode = -1;
    QString output;
};

// A transcript runs where its paths lead: one that names docs/ from the top of the source tree,
// as its page says, the others beside the pages, whose links they follow.
Run runTool(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A machine set in the environment of the test run must not change what the tool prints.
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    const bool fromTop = std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &a) {
        return a.startsWith(QLatin1String("docs/"));
    });
    // An argument such as docs/machine.xml resolves only from the top of the source tree, so a
    // single one of that form moves the whole run there.
    process.setWorkingDirectory(fromTop ? QStringLiteral(CORVANE_SOURCE_DIR) : docsDir);
    process.start(QStringLiteral(CORVANE_HW), arguments);
    process.waitForFinished(30000);
    // Only standard output is kept, so text on standard error takes no part in the comparisons.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

class tst_Docs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transcripts_data();
    void transcripts();
    void machineFiles_data();
    void machineFiles();
    void guideExcerpts_data();
    void guideExcerpts();
};

void tst_Docs::transcripts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");

    for (const QString &page : pages()) {
        for (const QString &block : codeBlocks(readFile(docsDir + u'/' + page),
                                               QStringLiteral("console"))) {
            QString command;
            QString expected;
            // Turns the command read so far and its output into one row. It runs at each new
            // prompt and once after the last line, so a block with two commands gives two rows.
            // Without a command it adds nothing and just drops the collected lines.
            const auto flush = [&] {
                if (!command.isEmpty())
                    QTest::addRow("%s: %s", qPrintable(page), qPrintable(command))
                            << command << expected;
                command.clear();
                expected.clear();
            };
            // Blank lines are skipped, so the expected output never contains one. The line end
            // that split() removes is put back for each output line.
            for (const QString &line : block.split(u'\n', Qt::SkipEmptyParts)) {
                if (line.startsWith(QLatin1String("$ "))) {
                    flush();
                    command = line.mid(2);
                } else {
                    expected += line + u'\n';
                }
            }
            flush();
        }
    }
}

void tst_Docs::transcripts()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);

    // The command is split into arguments, quotes included, but no shell runs it: pipes and
    // wildcards have no effect in a transcript.
    QStringList arguments = QProcess::splitCommand(command);
    // Takes the program name off the list, since runTool() starts the built tool with the
    // remaining arguments.
    QCOMPARE(arguments.takeFirst(), QStringLiteral("corvane-hw"));
    const Run run = runTool(arguments);
    // A transcript may also show a command that ends with 1, so both codes pass here;
    // machineFiles() insists on 0.
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(run.output));
    QCOMPARE(run.output, expected);
}

void tst_Docs::machineFiles_data()
{
    QTest::addColumn<QString>("machine");

    for (const QString &page : pages()) {
        int index = 0;
        for (const QString &block :
             codeBlocks(readFile(docsDir + u'/' + page), QStringLiteral("xml"))) {
            // Fragments that do not start with the root element are no complete machine and are
            // passed over. They do not raise the index either, so the numbers count only the
            // machines of a page.
            if (block.startsWith(QLatin1String("<machine>")))
                QTest::addRow("%s: machine %d", qPrintable(page), ++index) << block;
        }
    }
}

void tst_Docs::machineFiles()
{
    QFETCH(QString, machine);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(machine.toUtf8());
    // Closing writes out the buffered data, which the tool needs to find in the file when it
    // starts.
    file.close();

    const Run check = runTool({QStringLiteral("check"), path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.output));
    const Run list = runTool({QStringLiteral("list"), QStringLiteral("--machine"), path});
    QCOMPARE(list.exitCode, 0);
    QVERIFY(!list.output.isEmpty());
}

void tst_Docs::guideExcerpts_data()
{
    QTest::addColumn<QString>("excerpt");

    const QString guide = readFile(docsDir + QStringLiteral("/getting-started.md"));
    // An unreadable guide would otherwise give no rows, and no excerpt would be compared.
    QVERIFY(!guide.isEmpty());
    int index = 0;
    for (const QString &block : codeBlocks(guide, QStringLiteral("cpp")))
        QTest::addRow("excerpt %d", ++index) << block;
}

void tst_Docs::guideExcerpts()
{
    QFETCH(QString, excerpt);

    QString sources;
    const QDir examples(QStringLiteral(CORVANE_SOURCE_DIR "/examples"));
    for (const QString &project : examples.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir dir(examples.filePath(project));
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files))
            sources += readFile(dir.filePath(name));
    }
    // The excerpt has to appear as one unbroken piece, with the same indentation and line ends.
    // Code shortened or joined from two places in the guide does not match.
    QVERIFY2(sources.contains(excerpt),
             "this excerpt of docs/getting-started.md is not in the sources of examples/: "
             "copy the changed code from the example into the guide");
}

CORVANE_TEST(tst_Docs)
#include "tst_docs.moc"
