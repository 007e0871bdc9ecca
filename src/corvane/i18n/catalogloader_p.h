// SPDX-License-Identifier: MIT
#ifndef CORVANE_I18N_CATALOGLOADER_P_H
#define CORVANE_I18N_CATALOGLOADER_P_H

//
//  W A R N I N G
//  -------------
//
// This file is not part of the Corvane API. It may change without notice.
//

#include <QtCore/QObject>
#include <QtCore/QString>

namespace Corvane {
namespace I18n {

// The routine registered with the application: installs the catalogs on the application's
// thread, directly or through a Loader posted there.
void catalogStartupRoutine();

// Installs the English catalog, then the best catalog for the system locale. The first
// installation (fromWatcher false) also sets up the LanguageChangeWatcher.
void installCatalogsForSystemLocale(bool fromWatcher);

// Installs the catalog of one locale directory name when it exists and loads.
bool tryInstallCatalog(const QString &name);

// Installs the catalogs again when a language change comes with a new system locale.
class LanguageChangeWatcher : public QObject
{
public:
    explicit LanguageChangeWatcher(const QString &localeName, QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The system locale name the installed catalogs were chosen for.
    QString localeName;
};

// Carries the first installation onto the application's thread when the start-up routine
// runs elsewhere; deletes itself once done.
class Loader : public QObject
{
protected:
    void timerEvent(QTimerEvent *event) override;
};

// Told about every catalog tried: its locale directory name and whether it was installed.
// For tests only; null by default.
using CatalogProbe = void (*)(const QString &name, bool installed);
void setCatalogProbe(CatalogProbe probe);

} // namespace I18n
} // namespace Corvane

#endif
