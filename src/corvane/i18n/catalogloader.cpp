// SPDX-License-Identifier: MIT
#include "catalogloader_p.h"
#include "assets_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QTranslator>

namespace Corvane {
namespace I18n {

namespace {

CatalogProbe catalogProbe = nullptr;

QString catalogPath(const QString &name)
{
    return sharedAssetPath(QLatin1String("locale/") + name
                           + QLatin1String("/LC_MESSAGES/corvane6_qt.qm"));
}

// Runs when the library is loaded: Qt calls the routine from the application object's
// constructor, or at once when an application object already exists.
struct StartupRegistration
{
    StartupRegistration() { qAddPreRoutine(catalogStartupRoutine); }
};
const StartupRegistration startupRegistration;

} // namespace

void setCatalogProbe(CatalogProbe probe)
{
    catalogProbe = probe;
}

bool tryInstallCatalog(const QString &name)
{
    QCoreApplication *app = QCoreApplication::instance();
    bool installed = false;
    const QString path = catalogPath(name);
    if (!path.isEmpty() && QFile::exists(path)) {
        auto *translator = new QTranslator(app);
        if (translator->load(path)) {
            QCoreApplication::installTranslator(translator);
            installed = true;
        } else {
            delete translator;
        }
    }
    if (catalogProbe)
        catalogProbe(name, installed);
    return installed;
}

void installCatalogsForSystemLocale(bool fromWatcher)
{
    // Candidates often repeat: the BCP 47 name of a locale in its language's main territory
    // is the bare language ("de_DE" gives "de"), and the English locales come back to "en".
    // Each name is tried once, so no catalog is installed twice.
    QStringList tried;
    const auto tryOnce = [&tried](const QString &name) {
        if (tried.contains(name))
            return false;
        tried.append(name);
        return tryInstallCatalog(name);
    };

    tryOnce(QStringLiteral("en"));

    // Qt consults the translator installed last first, so the locale's catalog installed
    // after the English one takes precedence over it.
    const QLocale locale = QLocale::system();
    const QString name = locale.name();
    if (!tryOnce(name) && !tryOnce(locale.bcp47Name())) {
        const qsizetype separator = name.indexOf(u'_');
        if (separator > 0)
            tryOnce(name.left(separator));
    }

    if (!fromWatcher) {
        QCoreApplication *app = QCoreApplication::instance();
        app->installEventFilter(new LanguageChangeWatcher(name, app));
    }
}

void catalogStartupRoutine()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        installCatalogsForSystemLocale(false);
        return;
    }
    // Translators belong to the application object, so they are installed from its thread.
    auto *loader = new Loader;
    loader->moveToThread(app->thread());
    QCoreApplication::postEvent(loader, new QTimerEvent(0), Qt::HighEventPriority);
}

void Loader::timerEvent(QTimerEvent *event)
{
    Q_UNUSED(event);
    installCatalogsForSystemLocale(false);
    deleteLater();
}

LanguageChangeWatcher::LanguageChangeWatcher(const QString &localeName, QObject *parent)
    : QObject(parent)
    , localeName(localeName)
{
}

bool LanguageChangeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Installing a translator sends a language change too; the name stored first makes
    // that one a no-op.
    if (event->type() == QEvent::LanguageChange) {
        const QString name = QLocale::system().name();
        if (name != localeName) {
            localeName = name;
            installCatalogsForSystemLocale(true);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace I18n
} // namespace Corvane
