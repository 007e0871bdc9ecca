// SPDX-License-Identifier: MIT
// corvane-hw on the described laptop: each transcript of docs/linux.md is run under the
// testbed and must print what the page shows.
#include "laptoptestbed.h"

#include "../common/testregistry.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

namespace {

QString linuxPage()
{
    QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/docs/linux.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_LinuxTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transcripts_data();
    void transcripts();
};

void tst_LinuxTool::transcripts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");

    // The page's "text" blocks that start with a corvane-hw command are its laptop transcripts.
    const QRegularExpression fence(QStringLiteral("^```text\\n(\\$ corvane-hw .*?)^```$"),
                                   QRegularExpression::MultilineOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    int count = 0;
    for (auto it = fence.globalMatch(linuxPage()); it.hasNext();) {
        const QString block = it.next().captured(1);
        const qsizetype newline = block.indexOf(QLatin1Char('\n'));
        const QString command = block.left(newline).mid(2);
        QStringList arguments = QProcess::splitCommand(command);
        arguments.removeFirst();
        QTest::addRow("%s", qPrintable(command)) << arguments << block.mid(newline + 1);
        ++count;
    }
    QVERIFY2(count >= 3, "docs/linux.md shows the tree, query and path transcripts");
}

void tst_LinuxTool::transcripts()
{
    QFETCH(QStringList, arguments);
    LaptopTestbed bed;
    QVERIFY(bed.isValid());

    // The testbed's folder (UMOCKDEV_DIR) and the path seams reach the tool by the environment.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_FAKEHW"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVANE_HW), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    QCOMPARE(process.exitCode(), 0);
    QTEST(QString::fromUtf8(process.readAllStandardOutput()), "expected");
}

CORVANE_TEST(tst_LinuxTool)
#include "tst_linuxtool.moc"
