#pragma once
// The game picker: the file dialog in which the user picks a game's program. It starts in the
// desktop folder, offers the game folders of this machine in its side bar, and shows either
// programs (executable files) or Windows programs (*.exe, run through Wine or Proton).

#include <QFileDialog>

#include <memory>

namespace kestrava {

class StringTable;

struct GamePickerPlaces {
    QString home;
    QString desktop;
};

// The places of the user running the program.
GamePickerPlaces UserPlaces();

// The dialog, ready to run; the first filter (programs) is chosen.
std::unique_ptr<QFileDialog> MakeGamePicker(QWidget* owner, const GamePickerPlaces& places,
                                            const StringTable& table);
// Runs the picker; the chosen program's path, "" when cancelled.
QString ChooseGameProgram(QWidget* owner);

}  // namespace kestrava
