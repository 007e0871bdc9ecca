// SPDX-License-Identifier: MIT
// Starts an application the way any program does, so that the library's start-up routine
// installs the catalogs for the locale and data directories of the environment, then reports
// what happened as "stage.key: value" lines for tst_catalogs. The mode (first argument) adds a
// stage after start-up:
//   language-change  a language change with the same locale, then one with a different
//                    stored locale name
//   thread           the start-up routine run from another thread, before and after the
//                    application thread has handled its posted event
#include "i18n/catalogloader_p.h"

#include <Corvane/DeviceInterface>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtCore/QTranslator>

using namespace Corvane::I18n;

namespace {

QStringList tried;
QStringList installed;
int triedOffAppThread = 0;

void recordCatalog(const QString &name, bool wasInstalled)
{
    tried.append(name);
    if (wasInstalled)
        installed.append(name);
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++triedOffAppThread;
}

template<class T>
QList<T *> appChildren()
{
    QList<T *> found;
    for (QObject *child : QCoreApplication::instance()->children()) {
        if (auto *object = dynamic_cast<T *>(child))
            found.append(object);
    }
    return found;
}

void report(const char *stage)
{
    QTextStream out(stdout);
    const auto line = [&](const char *key, const QString &value) {
        out << stage << '.' << key << ": " << value << '\n';
    };
    line("tried", tried.join(u' '));
    line("installed", installed.join(u' '));
    line("translators", QString::number(appChildren<QTranslator>().size()));
    line("watchers", QString::number(appChildren<LanguageChangeWatcher>().size()));
    line("description",
         Corvane::DeviceInterface::typeDescription(Corvane::DeviceInterface::NetworkShare));
    line("offthread", QString::number(triedOffAppThread));
    tried.clear();
    installed.clear();
}

void sendLanguageChange()
{
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

// Spots the loader when the application thread delivers the posted timer event to it.
class LoaderSpy : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer && dynamic_cast<Loader *>(watched)) {
            loader = watched;
            timerId = static_cast<QTimerEvent *>(event)->timerId();
        }
        return false;
    }
    QPointer<QObject> loader;
    int timerId = -1;
};

} // namespace

int main(int argc, char *argv[])
{
    setCatalogProbe(recordCatalog);
    QCoreApplication app(argc, argv);
    report("startup");

    const QString mode = app.arguments().value(1);
    if (mode == QLatin1String("language-change")) {
        sendLanguageChange();
        report("unchanged");
        appChildren<LanguageChangeWatcher>().constFirst()->localeName = QStringLiteral("xx_XX");
        sendLanguageChange();
        report("changed");
    } else if (mode == QLatin1String("thread")) {
        LoaderSpy spy;
        app.installEventFilter(&spy);
        QThread *thread = QThread::create(catalogStartupRoutine);
        thread->start();
        thread->wait();
        delete thread;
        report("posted");
        QCoreApplication::sendPostedEvents();
        report("delivered");
        QTextStream out(stdout);
        out << "loader.seen: " << (spy.timerId == 0 ? "yes" : "no") << '\n';
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        out << "loader.alive: " << (spy.loader ? "yes" : "no") << '\n';
    }
    return 0;
}
