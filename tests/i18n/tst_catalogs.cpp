// SPDX-License-Identifier: MIT
// Catalog loading: which catalogs the start-up routine tries and installs for a locale, in a
// child process (catalogprobe) started with that locale and a data directory of catalogs
// compiled by lrelease; language changes; the start-up routine run from another thread; and
// the catalogs of an installed tree and of the library's own prefix.
#include "../common/testregistry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Path below locale/<dir>/, used both to place catalogs for a child and to look for installed
// ones.
const QString catalogFile = QStringLiteral("LC_MESSAGES/corvane6_qt.qm");

// The environment of a child: locale and data directories from the arguments only.
QProcessEnvironment childEnvironment(const QString &locale, const QString &dataDir)
{
    // The rest of the system environment is kept, since the child may need such things as PATH and
    // library paths to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries inside the loop does not disturb it.
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("LC_")) || key == QLatin1String("LANG")
            || key == QLatin1String("LANGUAGE"))
            env.remove(key);
    }
    // LC_ALL overrides the other locale variables. LANGUAGE is removed above because it can name
    // preferred languages of its own.
    env.insert(QStringLiteral("LC_ALL"), locale);
    // Points to a folder that fillDataDir() never creates. Left unset, the default would be the
    // data folder in the user's home, and catalogs found there could change the result.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataDir + QLatin1String("/no-home"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), dataDir);
    return env;
}

struct Run
{
    // Stays -1, with both outputs empty, when the program did not start, crashed or ran out of
    // time, so a comparison with 0 covers these cases too.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and collects its output. The default environment is that of the test
// itself; callers that care about locale or data folders pass one from childEnvironment().
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    // Waits at most two minutes. If the child is still running then, the QProcess destructor kills
    // it on return.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The probe's "stage.key: value" lines.
struct Report
{
    // Keyed by "stage.key", for example "startup.tried".
    QHash<QString, QString> values;
    QStringList list(const QString &key) const
    {
        // Empty parts are skipped so that an empty value gives an empty list and not a list of one
        // empty string; a missing key gives the same. Splitting at spaces works because locale
        // names contain none.
        return values.value(key).split(u' ', Qt::SkipEmptyParts);
    }
    QString value(const QString &key) const { return values.value(key); }
};

} // namespace

// Tests catalog loading from outside, through child processes whose locale and data folders are
// set by childEnvironment(). initTestCase() compiles the catalogs once, fillDataDir() copies them
// under the folder names a row asks for, and the children show which were used. The first three
// tests read the probe's report through runProbe(); the last two run the corvane-types program and
// look at the description it prints for one type.
class tst_Catalogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void startup_data();
    void startup();
    void languageChange();
    void routineFromAnotherThread();

    void installedTree_data();
    void installedTree();
    void libraryPrefix_data();
    void libraryPrefix();

private:
    // A data directory holding, for each "dir=catalog" entry, the compiled catalog (en, de,
    // fr, or "garbage" for a file that is no catalog) as locale/<dir>/LC_MESSAGES/...
    bool fillDataDir(const QString &dataDir, const QStringList &catalogs);
    // Runs the probe and checks that it ended well and wrote nothing to stderr.
    bool runProbe(const QString &locale, const QStringList &catalogs, const QString &mode,
                  Report *report);

    // Holds en.qm, de.qm and fr.qm after initTestCase(); fillDataDir() copies from here.
    QTemporaryDir compiled;
    QTemporaryDir prefix;
    // Set after the one installation into prefix, which all rows of installedTree() share.
    bool installed = false;
};

void tst_Catalogs::initTestCase()
{
    QVERIFY(compiled.isValid());
    // The English catalog comes from the test data and marks its text as "(English catalog)", so
    // it can be told from the untranslated source text. German and French are the project's own
    // translations.
    const QHash<QString, QString> sources = {
        {QStringLiteral("en"), QStringLiteral(CORVANE_TEST_DATA "/catalog-en.ts")},
        {QStringLiteral("de"), QStringLiteral(CORVANE_TRANSLATIONS "/corvane6_qt_de.ts")},
        {QStringLiteral("fr"), QStringLiteral(CORVANE_TRANSLATIONS "/corvane6_qt_fr.ts")},
    };
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // The key becomes the file name: "de" is compiled to de.qm, the name fillDataDir() builds
        // from the right-hand side of an entry.
        const Run lrelease = run(QStringLiteral(CORVANE_LRELEASE),
                                 {QStringLiteral("-silent"), it.value(), QStringLiteral("-qm"),
                                  compiled.filePath(it.key() + QLatin1String(".qm"))});
        QVERIFY2(lrelease.exitCode == 0, lrelease.err.constData());
    }
}

// Returns false at the first entry that cannot be written. QFile::copy() does not overwrite, so
// naming the same folder twice with real catalogs fails as well.
bool tst_Catalogs::fillDataDir(const QString &dataDir, const QStringList &catalogs)
{
    for (const QString &entry : catalogs) {
        // The entry is split at the first '=': "fr-CA=de" puts the German catalog into the folder
        // fr-CA. Such a mismatch lets a test see from the language of the text which folder was
        // used.
        const QString dir = entry.section(u'=', 0, 0);
        const QString catalog = entry.section(u'=', 1);
        const QString target = dataDir + QLatin1String("/locale/") + dir + u'/' + catalogFile;
        // Creates the missing parent folders too and succeeds when the folder is already there.
        if (!QDir().mkpath(QFileInfo(target).path()))
            return false;
        // The file exists under the right name but cannot be loaded, which differs from a missing
        // one.
        if (catalog == QLatin1String("garbage")) {
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write("not a catalog\n") < 0)
                return false;
        } else if (!QFile::copy(compiled.filePath(catalog + QLatin1String(".qm")), target)) {
            return false;
        }
    }
    return true;
}

bool tst_Catalogs::runProbe(const QString &locale, const QStringList &catalogs,
                            const QString &mode, Report *report)
{
    // Lives until this function returns, so the catalogs are there for as long as the probe runs.
    QTemporaryDir dataDir;
    if (!dataDir.isValid() || !fillDataDir(dataDir.path(), catalogs)) {
        qWarning("could not prepare the data directory");
        return false;
    }
    // An empty mode reaches the probe as an empty argument, which matches none of its modes, so it
    // stops after the start-up report.
    const Run probe = run(QStringLiteral(CORVANE_CATALOG_PROBE), {mode},
                          childEnvironment(locale, dataDir.path()));
    // Anything on stderr counts as failure, so a warning logged in the child is noticed even when
    // it exits with 0.
    if (probe.exitCode != 0 || !probe.err.isEmpty()) {
        qWarning("probe exit code %d, stderr: %s", probe.exitCode, probe.err.constData());
        return false;
    }
    // Each line is split at its first ": ". "startup.tried: en en_US" gives the key
    // "startup.tried" and the value "en en_US"; further separators stay in the value.
    for (const QString &line : QString::fromUtf8(probe.out).split(u'\n', Qt::SkipEmptyParts))
        report->values.insert(line.section(QLatin1String(": "), 0, 0),
                              line.section(QLatin1String(": "), 1));
    return true;
}

void tst_Catalogs::startup_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("catalogs");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QStringList>("installed");
    // The text a user would see. It shows which catalog takes effect when several are installed.
    QTest::addColumn<QString>("description");

    const QString en = QStringLiteral("Network Share (English catalog)");
    const QString fr = QStringLiteral("Partage réseau");
    const QString de = QStringLiteral("Netzwerkfreigabe");

    // The system locale "en" is named en_US, whose BCP 47 name and language are "en" again.
    QTest::newRow("English locale: English catalog tried and installed once")
        << "en" << QStringList{"en=en", "de=de"} << QStringList{"en", "en_US"}
        << QStringList{"en"} << en;
    // The folders fr-CA and fr hold German here, so a lookup that went past fr_CA would show in
    // the description as well as in the lists.
    QTest::newRow("full name first: BCP 47 name and language not tried")
        << "fr_CA.UTF-8" << QStringList{"en=en", "fr_CA=fr", "fr-CA=de", "fr=de"}
        << QStringList{"en", "fr_CA"} << QStringList{"en", "fr_CA"} << fr;
    // With no folder for fr_CA the search goes on to fr-CA and ends there; the German text under
    // fr must not appear.
    QTest::newRow("BCP 47 name when the full name has no catalog")
        << "fr_CA.UTF-8" << QStringList{"en=en", "fr-CA=fr", "fr=de"}
        << QStringList{"en", "fr_CA", "fr-CA"} << QStringList{"en", "fr-CA"} << fr;
    QTest::newRow("bare language last")
        << "de_AT.UTF-8" << QStringList{"en=en", "de=de"}
        << QStringList{"en", "de_AT", "de-AT", "de"} << QStringList{"en", "de"} << de;
    // The broken file is listed as tried but not as installed, and the search continues as if it
    // were absent.
    QTest::newRow("catalog that does not load is skipped")
        << "de_AT.UTF-8" << QStringList{"en=en", "de_AT=garbage", "de=de"}
        << QStringList{"en", "de_AT", "de-AT", "de"} << QStringList{"en", "de"} << de;
    // For fr_FR the BCP 47 name is already "fr", the same as the language, so it is tried once and
    // the list has three names, not four.
    QTest::newRow("shipped catalogs only: no English one")
        << "fr_FR.UTF-8" << QStringList{"de=de", "fr=fr"} << QStringList{"en", "fr_FR", "fr"}
        << QStringList{"fr"} << fr;
    // Without any catalog the description is the source text, which lacks the "(English catalog)"
    // mark.
    QTest::newRow("no catalog at all")
        << "de_AT.UTF-8" << QStringList{} << QStringList{"en", "de_AT", "de-AT", "de"}
        << QStringList{} << "Network Share";
    // The English catalog stays in effect when the search for the locale's own ends without a
    // result.
    QTest::newRow("English catalog only, for a locale without one")
        << "de_AT.UTF-8" << QStringList{"en=en", "fr=fr"}
        << QStringList{"en", "de_AT", "de-AT", "de"} << QStringList{"en"} << en;
}

void tst_Catalogs::startup()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, catalogs);
    QFETCH(QStringList, tried);
    QFETCH(QStringList, installed);
    QFETCH(QString, description);

    Report report;
    QVERIFY(runProbe(locale, catalogs, QString(), &report));
    QCOMPARE(report.list(QStringLiteral("startup.tried")), tried);
    QCOMPARE(report.list(QStringLiteral("startup.installed")), installed);
    // Each installed catalog is one translator owned by the application, so the counts must agree;
    // a catalog that failed to load may leave none behind.
    QCOMPARE(report.value(QStringLiteral("startup.translators")),
             QString::number(installed.size()));
    QCOMPARE(report.value(QStringLiteral("startup.watchers")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("startup.description")), description);
}

void tst_Catalogs::languageChange()
{
    Report report;
    // The probe reports three stages: after start-up, after a language change with the locale
    // unchanged, and after one with the watcher's stored name overwritten.
    QVERIFY(runProbe(QStringLiteral("de_AT.UTF-8"), {"en=en", "de=de"},
                     QStringLiteral("language-change"), &report));
    QCOMPARE(report.list(QStringLiteral("startup.installed")), QStringList({"en", "de"}));

    // Same locale as at start-up: nothing is tried again.
    QCOMPARE(report.list(QStringLiteral("unchanged.tried")), QStringList());
    // Still the English and the German translator from start-up.
    QCOMPARE(report.value(QStringLiteral("unchanged.translators")), QStringLiteral("2"));

    // A locale other than the stored one: installed again on top of the earlier catalogs,
    // once (the language change sent by each installation finds the name stored already),
    // and without a second watcher.
    QCOMPARE(report.list(QStringLiteral("changed.tried")),
             QStringList({"en", "de_AT", "de-AT", "de"}));
    QCOMPARE(report.list(QStringLiteral("changed.installed")), QStringList({"en", "de"}));
    // Two from start-up plus two new ones; the earlier translators are not removed.
    QCOMPARE(report.value(QStringLiteral("changed.translators")), QStringLiteral("4"));
    QCOMPARE(report.value(QStringLiteral("changed.watchers")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("changed.description")),
             QStringLiteral("Netzwerkfreigabe"));
}

// The probe runs the start-up routine in a second thread, waits for that thread to end, and only
// then delivers the posted events, so "posted" and "delivered" show the state before and after
// delivery.
void tst_Catalogs::routineFromAnotherThread()
{
    Report report;
    QVERIFY(runProbe(QStringLiteral("fr_FR.UTF-8"), {"en=en", "fr=fr"}, QStringLiteral("thread"),
                     &report));
    QCOMPARE(report.list(QStringLiteral("startup.installed")), QStringList({"en", "fr"}));

    // The other thread only posts: nothing is tried there.
    QCOMPARE(report.list(QStringLiteral("posted.tried")), QStringList());
    QCOMPARE(report.value(QStringLiteral("posted.translators")), QStringLiteral("2"));
    QCOMPARE(report.value(QStringLiteral("posted.watchers")), QStringLiteral("1"));

    // The application thread installs once it handles the event; that run has its own watcher.
    QCOMPARE(report.list(QStringLiteral("delivered.tried")), QStringList({"en", "fr_FR", "fr"}));
    QCOMPARE(report.list(QStringLiteral("delivered.installed")), QStringList({"en", "fr"}));
    // Two translators from start-up and two from the second run, as the routine adds to what is
    // there.
    QCOMPARE(report.value(QStringLiteral("delivered.translators")), QStringLiteral("4"));
    QCOMPARE(report.value(QStringLiteral("delivered.watchers")), QStringLiteral("2"));
    // The probe never resets this counter between stages, so 0 in the last report covers the
    // earlier ones too.
    QCOMPARE(report.value(QStringLiteral("delivered.offthread")), QStringLiteral("0"));

    // The probe saw a timer event with id 0 delivered to the loader in the application thread.
    QCOMPARE(report.value(QStringLiteral("loader.seen")), QStringLiteral("yes"));
    // The loader is gone once deferred deletions have been handled, so a run leaves only its
    // translators and its watcher behind.
    QCOMPARE(report.value(QStringLiteral("loader.alive")), QStringLiteral("no"));
}

void tst_Catalogs::installedTree_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("description");
    // The locale has a region while the folder checked on disk is named by the language alone.
    QTest::newRow("de") << "de" << "de_CH.UTF-8" << "Netzwerkfreigabe";
    QTest::newRow("fr") << "fr" << "fr_BE.UTF-8" << "Partage réseau";
}

void tst_Catalogs::installedTree()
{
    QFETCH(QString, language);
    QFETCH(QString, locale);
    QFETCH(QString, description);

    QVERIFY(prefix.isValid());
    // The first row installs and later rows reuse the tree. The flag is set only after success, so
    // a failed installation is tried again by the next row.
    if (!installed) {
        const Run install = run(QStringLiteral(CORVANE_CMAKE),
                                {QStringLiteral("--install"), QStringLiteral(CORVANE_BUILD_DIR),
                                 QStringLiteral("--prefix"), prefix.path()});
        QVERIFY2(install.exitCode == 0, install.err.constData());
        installed = true;
    }
    const QString dataDir = QDir(prefix.path()).filePath(QStringLiteral(CORVANE_INSTALL_DATADIR));
    // Checked before the program runs, so a catalog that was not installed is told apart from one
    // that was not found by the lookup.
    QVERIFY(QFile::exists(dataDir + QLatin1String("/locale/") + language + u'/' + catalogFile));

    const Run types = run(QStringLiteral(CORVANE_TYPES_PROGRAM), {},
                          childEnvironment(locale, dataDir));
    QCOMPARE(types.exitCode, 0);
    // An empty stderr means the program ran without a warning.
    QCOMPARE(types.err, QByteArray());
    const QStringList lines = QString::fromUtf8(types.out).split(u'\n');
    // The spaces around the name keep longer type names that contain it from matching.
    const auto networkShare = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QLatin1String(" NetworkShare "));
    });
    QVERIFY(networkShare != lines.cend());
    // Takes everything after the type name and trims the padding, which leaves the translated
    // description alone.
    QCOMPARE(networkShare->section(QLatin1String("NetworkShare"), 1).trimmed(), description);
}

// corvane-types runs on the shared library of the build tree, which sits in lib/ beside the
// share/ folder its catalogs are compiled into, as in an installed prefix. The data folders of
// the environment come first; the library's own share/ serves when none holds a catalog.
void tst_Catalogs::libraryPrefix_data()
{
    QTest::addColumn<QStringList>("catalogs");
    QTest::addColumn<QString>("description");
    // childEnvironment() names only the empty temporary folder here, so a German text cannot come
    // from the data folders.
    QTest::newRow("no catalog in the data folders: the library's own")
        << QStringList{} << "Netzwerkfreigabe";
    // French text is placed in the folder for German, so the language of the output tells which of
    // the two catalogs was used.
    QTest::newRow("a catalog in the data folders wins over the library's own")
        << QStringList{"de=fr"} << "Partage réseau";
}

void tst_Catalogs::libraryPrefix()
{
    QFETCH(QStringList, catalogs);
    QFETCH(QString, description);

    QTemporaryDir dataDir;
    QVERIFY(dataDir.isValid());
    // For an empty list this creates nothing and succeeds.
    QVERIFY(fillDataDir(dataDir.path(), catalogs));
    const Run types = run(QStringLiteral(CORVANE_TYPES_PROGRAM), {},
                          childEnvironment(QStringLiteral("de_DE.UTF-8"), dataDir.path()));
    QCOMPARE(types.exitCode, 0);
    QCOMPARE(types.err, QByteArray());
    const QStringList lines = QString::fromUtf8(types.out).split(u'\n');
    const auto networkShare = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QLatin1String(" NetworkShare "));
    });
    // Must hold before the next line, which reads through the iterator.
    QVERIFY(networkShare != lines.cend());
    QCOMPARE(networkShare->section(QLatin1String("NetworkShare"), 1).trimmed(), description);
}

CORVANE_TEST(tst_Catalogs)
#include "tst_catalogs.moc"
