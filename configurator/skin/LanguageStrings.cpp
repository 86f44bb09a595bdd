/*
 * Keeps two process-wide text lists that a load replaces as a whole and the accessors then read;
 * both are empty until the first load.
 */
#include "configurator/skin/LanguageStrings.h"

#include "platform/text/StringTable.h"

namespace kestrava {
namespace {

QStringList& MainList() {
    static QStringList list;
    return list;
}

QStringList& ShortcutList() {
    static QStringList list;
    return list;
}

QStringList LoadRange(const StringTable& table, int first, int count) {
    QStringList texts;
    for (int number = first; number < first + count; ++number) texts << table.Text(number);
    return texts;
}

}  // namespace

void LoadLanguageStrings(const StringTable& table) {
    MainList() = LoadRange(table, kFirstMainText, kMainTextCount);
    ShortcutList() = LoadRange(table, kFirstShortcutText, kShortcutTextCount);
}

StringTable ProgramStringTable() {
    return StringTable::ForProgram();
}

void LoadLanguageStrings() {
    LoadLanguageStrings(ProgramStringTable());
}

QString MainText(int number) {
    // Number 101 gives index 0 and 117 gives 16 after a load; 118 gives 17 and fails the size
    // test, as does every number while the list is empty.
    const int index = number - kFirstMainText;
    return index >= 0 && index < MainList().size() ? MainList().at(index) : QString();
}

const QStringList& MainTextList() {
    return MainList();
}
const QStringList& ShortcutTextList() {
    return ShortcutList();
}

}  // namespace kestrava
