// SPDX-License-Identifier: MIT
// corvane-stickbackup: backs up a stick when it is plugged in, then removes it safely.
//
//   corvane-stickbackup LABEL FOLDER
//
// Waits for the volume labelled LABEL, mounts it, copies its files into FOLDER, unmounts it
// and removes its drive safely. With CORVANE_FAKEHW naming a machine file it works on that
// machine; corvane-hw attach drives it there (plug the stick, make a step fail).
#include "stickbackup.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-stickbackup"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Backs up the stick whose volume is labelled LABEL into FOLDER when it is plugged "
            "in, then unmounts it and removes it safely."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("LABEL"), QStringLiteral("The volume's label."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("Where the files are copied to."));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.size() != 2) {
        err << "corvane-stickbackup: give a label and a folder, as in: corvane-stickbackup "
               "BACKUP ~/backup (see --help)\n";
        return 2;
    }

    StickBackup backup(arguments.at(0), arguments.at(1));
    QObject::connect(&backup, &StickBackup::progress, [&out](const QString &step) {
        out << step << Qt::endl;
    });
    QObject::connect(&backup, &StickBackup::finished,
                     [&](bool success, const QString &message) {
                         if (success)
                             out << message << Qt::endl;
                         else
                             err << "corvane-stickbackup: " << message << Qt::endl;
                         app.exit(success ? 0 : 1);
                     });
    backup.start();
    return app.exec();
}
