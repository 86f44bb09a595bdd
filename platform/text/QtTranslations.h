#pragma once
// Qt's own texts (file dialogs, message box buttons, key names) in the language the string
// tables chose, from the translations Qt ships.

#include <QString>

namespace kestrava {

// Installs Qt's translation of language (two-letter code) into the running application; false
// for English or when Qt has none for it installed.
bool InstallQtTranslations(const QString& language);

}  // namespace kestrava
