// Qt's own texts (file dialogs, message box buttons) follow the language the string tables chose.
#include "platform/text/QtTranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

namespace kestrava {
namespace {

TEST(QtTranslations, GermanMakesQtsOwnTextsGermanEnglishLeavesThem) {
    // QCoreApplication keeps references to argc and argv, so they must live as long as the static
    // application object.
    static int argc = 1;
    static char name[] = "text_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + "/qtbase_de.qm")) GTEST_SKIP() << "qt6-translations-l10n is not installed";

    // The refused languages come first: Qt keeps an installed translator for the rest of the
    // process, so after German the untranslated "Cancel" could no longer be checked.
    EXPECT_FALSE(InstallQtTranslations("en"));
    EXPECT_FALSE(InstallQtTranslations("xx"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_TRUE(InstallQtTranslations("de"));
    // Two translation contexts are checked, one for buttons and one for the file dialog.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
}

}  // namespace
}  // namespace kestrava
