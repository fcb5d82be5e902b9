/*
 * Makes Simplified Chinese the default locale and loads Qt's own base translation for it from Qt's
 * translations folder, installing it on the application only when the load succeeds.
 */
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace cardgen {

bool installChineseQtTexts(QCoreApplication& application) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // Dates and sizes in the save dialog's file list follow the same locale.
    QLocale::setDefault(chinese);
    // The translator is parented to the application, so once installed it lives as long as the
    // application does. If the load fails it is deleted at once, but the default locale set above
    // stays in force.
    auto* translator = new QTranslator(&application);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        qWarning("cardgen: Qt's Chinese texts are missing (Debian package qt6-translations-l10n)");
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace cardgen
