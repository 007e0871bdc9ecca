// SPDX-License-Identifier: MIT
// The API as an application includes it: every public header in both spellings (allheaders.h,
// generated from the header list, is compiled here), an installed include folder without two
// names that differ only in case and without anything the list does not name, and the version
// macros of the generated version header.
#include "../common/testregistry.h"

#include "allheaders.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Pairs of paths (relative, '/'-separated, folders included) that a case-insensitive file
// system would take for one: "Corvane/Predicate" and "corvane/predicate/predicate.h" clash in
// their first component already.
QStringList caseClashes(const QStringList &files)
{
    QHash<QString, QString> seen; // lower-cased path -> path as found
    QStringList clashes;
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('/'));
        QString path;
        for (const QString &part : parts) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
            const QString folded = path.toLower();
            const auto it = seen.constFind(folded);
            if (it == seen.constEnd())
                seen.insert(folded, path);
            else if (*it != path && !clashes.contains(*it + QLatin1Char(' ') + path))
                clashes << *it + QLatin1Char(' ') + path;
        }
    }
    return clashes;
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void caseClashes_data();
    void caseClashes();
    void installedTree();
    void version();

private:
    QTemporaryDir m_prefix;
};

void TestHeaders::initTestCase()
{
    // The headers as installed: the development files of this build in a prefix of its own.
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CORVANE_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(CORVANE_BUILD_DIR),
                   QStringLiteral("--component"), QStringLiteral("Development"),
                   QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

void TestHeaders::caseClashes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("clashes");

    QTest::newRow("lower-case header beside its forwarder")
            << QStringList{"Corvane/device.h", "Corvane/Device", "Corvane/Corvane"}
            << QStringList{};
    QTest::newRow("forwarder folder beside the lower-case folder")
            << QStringList{"Corvane/Device", "corvane/device.h"}
            << QStringList{"Corvane corvane"};
    QTest::newRow("forwarder file beside a folder of the same name")
            << QStringList{"Corvane/Predicate", "corvane/predicate/predicate.h"}
            << QStringList{"Corvane corvane", "Corvane/Predicate corvane/predicate"};
    QTest::newRow("two files in one folder")
            << QStringList{"Corvane/Battery", "Corvane/battery", "Corvane/battery.h"}
            << QStringList{"Corvane/Battery Corvane/battery"};
    QTest::newRow("deep in the tree")
            << QStringList{"lib/cmake/Corvane6/Corvane6Config.cmake",
                           "lib/cmake/Corvane6/corvane6config.cmake"}
            << QStringList{"lib/cmake/Corvane6/Corvane6Config.cmake "
                           "lib/cmake/Corvane6/corvane6config.cmake"};
}

void TestHeaders::caseClashes()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, clashes);
    QCOMPARE(::caseClashes(files), clashes);
}

void TestHeaders::installedTree()
{
    const QStringList installed = filesBelow(m_prefix.path());
    QVERIFY2(::caseClashes(installed).isEmpty(),
             qPrintable(::caseClashes(installed).join(QLatin1String(", "))));

    // The include folder holds exactly the API of the header list, in both spellings.
    const QString includeDir = m_prefix.filePath(QStringLiteral(CORVANE_INSTALL_INCLUDEDIR));
    QStringList expected = QStringLiteral(CORVANE_PUBLIC_INCLUDES).split(QLatin1Char(','));
    expected.sort();
    QCOMPARE(filesBelow(includeDir), expected);
}

void TestHeaders::version()
{
    QCOMPARE(QLatin1String(CORVANE_VERSION_STR), QLatin1String(CORVANE_PROJECT_VERSION));
    QCOMPARE(CORVANE_VERSION,
             CORVANE_VERSION_CHECK(CORVANE_VERSION_MAJOR, CORVANE_VERSION_MINOR,
                                   CORVANE_VERSION_PATCH));
    const QString fromParts = QStringLiteral("%1.%2.%3")
                                      .arg(CORVANE_VERSION_MAJOR)
                                      .arg(CORVANE_VERSION_MINOR)
                                      .arg(CORVANE_VERSION_PATCH);
    QCOMPARE(fromParts, QLatin1String(CORVANE_VERSION_STR));
    // Later versions compare greater, part by part.
    QVERIFY(CORVANE_VERSION_CHECK(0, 1, 255) < CORVANE_VERSION_CHECK(0, 2, 0));
    QVERIFY(CORVANE_VERSION_CHECK(0, 255, 255) < CORVANE_VERSION_CHECK(1, 0, 0));
    QVERIFY(CORVANE_VERSION >= CORVANE_VERSION_CHECK(0, 1, 0));
}

CORVANE_TEST(TestHeaders)

#include "tst_headers.moc"
