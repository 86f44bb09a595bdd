#pragma once
// The main window's texts (numbers 101..117) and the macro keys' shortcut texts (500..525),
// loaded once when the main window is created and read-only afterwards.

#include <QString>
#include <QStringList>

namespace kestrava {

class StringTable;

constexpr int kFirstMainText = 101;
constexpr int kMainTextCount = 17;
constexpr int kFirstShortcutText = 500;
constexpr int kShortcutTextCount = 26;

// The texts of the user's language beside the program (the program folder of the skins).
StringTable ProgramStringTable();

void LoadLanguageStrings(const StringTable& table);
void LoadLanguageStrings();  // from the program's own table

// The text of number from the main list (101..117); "" outside it.
QString MainText(int number);
const QStringList& MainTextList();
const QStringList& ShortcutTextList();

}  // namespace kestrava
