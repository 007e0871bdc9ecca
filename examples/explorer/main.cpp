// SPDX-License-Identifier: MIT
// corvane-explorer: the devices of this machine, or of a described one, in a Qt Quick window.
//
//   corvane-explorer [--machine FILE] [--select UDI] [--screenshot FILE.png]
//
// --machine reads the devices from a machine file instead of the machine's own backends.
// --screenshot renders the window once, saves it, and quits (use QT_QPA_PLATFORM=offscreen).
#include <Corvane/DeviceTreeModel>
#include <Corvane/FakeMachine>

#include <QtCore/QCommandLineParser>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>

#include <cstdio>

namespace {

// Saves the window once its first frames are drawn and quits with the outcome.
void saveScreenshot(QQuickWindow *window, const QString &path)
{
    // Renders the scene and reads it back, which has to happen in the GUI thread. A null image
    // means the grab itself failed, before any file is touched.
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "corvane-explorer: could not save the screenshot to %s; "
                             "check that its folder exists and is writable.\n",
                     qPrintable(path));
        // Ends app.exec() in main(), which hands this code to the shell. That works only while the
        // loop is running, as it is here because the call arrives as a queued event.
        QCoreApplication::exit(1);
        return;
    }
    std::printf("corvane-explorer: saved %s (%dx%d)\n", qPrintable(path), image.width(),
                image.height());
    QCoreApplication::exit(0);
}

void saveAfterFirstFrames(QQuickWindow *window, const QString &path)
{
    // The counter lives in the mutable lambda. Frames 1 and 2 ask for another frame, frame 3
    // queues the grab, and later frames match neither branch, so the picture is taken once.
    QObject::connect(window, &QQuickWindow::frameSwapped, window,
                     [window, path, frames = 0]() mutable {
                         // Later frames hold the rows that expanding the tree added.
                         if (++frames < 3) {
                             // A scene with nothing to animate draws no further frame by itself,
                             // and the count would stall without this request.
                             window->update();
                         } else if (frames == 3) {
                             // Queued, so that the grab starts from the event loop after this
                             // handler has returned, not in the middle of the window's own frame
                             // handling.
                             QMetaObject::invokeMethod(
                                     window, [window, path] { saveScreenshot(window, path); },
                                     Qt::QueuedConnection);
                         }
                     });
    // Asks for a first frame even if nothing else in the window needs painting.
    window->update();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-explorer"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the devices Corvane sees, live."));
    parser.addHelpOption();
    const QCommandLineOption machine(QStringLiteral("machine"),
                                     QStringLiteral("Read the devices from machine file FILE."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Show the device UDI in the details pane."),
                                    QStringLiteral("UDI"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window to FILE and quit."),
                                        QStringLiteral("FILE"));
    parser.addOptions({machine, select, screenshot});
    // Handles --help and unknown options by printing and exiting the process, so the code below
    // sees only valid options.
    parser.process(app);

    if (parser.isSet(machine)) {
        const QString file = parser.value(machine);
        // Checked here so that a mistyped path ends with its own message and code 2, apart from
        // the 1 of a failed window or screenshot.
        if (!QFileInfo(file).isReadable()) {
            std::fprintf(stderr, "corvane-explorer: cannot read the machine file %s; give the "
                                 "path of an existing file (try share/corvane6/sample-machine.xml "
                                 "of the installed Corvane).\n",
                         qPrintable(file));
            return 2;
        }
        // Set before the first device call, which reads it.
        qputenv("CORVANE_FAKEHW", QFileInfo(file).absoluteFilePath().toLocal8Bit());
    }

    QQmlApplicationEngine engine;
    // Context properties go in before load(), because the bindings in Main.qml are evaluated while
    // it loads. Only the file name is shown: /tmp/laptop.xml gives "the machine file laptop.xml".
    engine.rootContext()->setContextProperty(
            QStringLiteral("machineName"),
            Corvane::FakeMachine::isActive()
                    ? QStringLiteral("the machine file %1")
                              .arg(QFileInfo(Corvane::FakeMachine::machineFile()).fileName())
                    : QStringLiteral("this computer"));
    // Without --select this is an empty string, so the name is defined for the QML either way.
    engine.rootContext()->setContextProperty(QStringLiteral("initialUdi"), parser.value(select));
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    // load() returns nothing; a failure shows as an empty list of root objects, which also has to
    // be ruled out before constFirst() below.
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "corvane-explorer: the window could not be loaded (see above). Is "
                             "the QML module Corvane on the import path? Set QML_IMPORT_PATH "
                             "to the qt6/qml folder of the installed Corvane.\n");
        return 1;
    }
    // The cast gives null when the root object is not a window, hence the second test before a
    // screenshot is scheduled.
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (parser.isSet(screenshot) && window)
        saveAfterFirstFrames(window, parser.value(screenshot));
    return app.exec();
}
