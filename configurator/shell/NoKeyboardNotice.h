#pragma once
// Told once the main window has closed because no keyboard is connected (at start, or unplugged
// while the window was open): why, where to look next, and where the edits that were not applied
// yet have been kept.

#include <QMessageBox>

#include <filesystem>
#include <vector>

namespace kestrava {

class StringTable;

constexpr int kNoKeyboardTitleText = 1600;
constexpr int kNoKeyboardText = 1601;
constexpr int kKeptEditsText = 1602;  // %1: the kept files, one a line
constexpr int kNotAppliedText = 1603;  // added to the names of the kept files

class NoKeyboardNotice : public QMessageBox {
    Q_OBJECT
  public:
    NoKeyboardNotice(const StringTable& table, const std::vector<std::filesystem::path>& keptEdits,
                     QWidget* parent = nullptr);
};

}  // namespace kestrava
