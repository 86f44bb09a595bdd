/*
 * Loads the qtbase_ catalogue for a language from Qt's own translations folder, "de" giving
 * qtbase_de, and hands it to the running application, which must already exist.
 */
#include "platform/text/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/base/DebugOut.h"

namespace kestrava {

bool InstallQtTranslations(const QString& language) {
    if (language.isEmpty() || language == QLatin1String("en")) return false;
    // Lives as long as the application; one per language asked for.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_") + language, folder)) {
        DebugOut("Qt has no translation for " + language.toStdString() + " in " + folder.toStdString() + "\n");
        // The application is its parent and would otherwise keep the empty translator until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kestrava
