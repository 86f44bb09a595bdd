/*
 * Builds an information box from the string table's texts and, when edits were kept, the paths of
 * their files.
 */
#include "configurator/shell/NoKeyboardNotice.h"

#include <QStringList>

#include "platform/text/StringTable.h"

namespace kestrava {

NoKeyboardNotice::NoKeyboardNotice(const StringTable& table,
                                   const std::vector<std::filesystem::path>& keptEdits, QWidget* parent)
    : QMessageBox(parent) {
    setIcon(QMessageBox::Information);
    setWindowTitle(table.Text(kNoKeyboardTitleText));
    QString text = table.Text(kNoKeyboardText);
    // With nothing kept the paragraph is left out, so the user never sees an introduction to an
    // empty list.
    if (!keptEdits.empty()) {
        QStringList files;
        for (const std::filesystem::path& file : keptEdits) files << QString::fromStdString(file.string());
        text += QStringLiteral("\n\n") + table.Text(kKeptEditsText).arg(files.join(QLatin1Char('\n')));
    }
    setText(text);
    setStandardButtons(QMessageBox::Ok);
}

}  // namespace kestrava
