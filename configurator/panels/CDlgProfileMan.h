#pragma once
// The profile manager: names the current profile and binds a game's program to it. New mode
// starts with empty fields, edit mode with the profile's own; only OK writes into the profile.

#include <QStringList>

#include <functional>
#include <optional>

#include "configurator/panels/ProfileManCore.h"
#include "configurator/skin/SkinnedWindow.h"

class QLineEdit;

namespace kestrava {

class StringTable;

class CDlgProfileMan : public SkinnedWindow {
    Q_OBJECT
  public:
    static constexpr int kFirstText = 800;
    static constexpr int kTextCount = 11;
    // Asks the user for a program; "" when cancelled.
    using ProgramChooser = std::function<QString(QWidget* owner)>;

    // profile: the current profile of record; startEmpty: the new mode.
    CDlgProfileMan(SettingsRecord& record, int profile, bool startEmpty, QWidget* owner);
    CDlgProfileMan(const StringTable& table, SettingsRecord& record, int profile, bool startEmpty,
                   QWidget* owner);

    // The game picker by default.
    void SetProgramChooser(ProgramChooser chooser) { chooser_ = std::move(chooser); }

    QLineEdit* NameField() const { return name_; }
    QLineEdit* GameFileField() const { return gameFile_; }
    CBitmapBtn* OkButton() const { return ok_; }
    CBitmapBtn* CancelButton() const { return cancel_; }
    CBitmapBtn* CloseButton() const { return close_; }
    CBitmapBtn* BrowseButton() const { return browse_; }
    const QStringList& Texts() const { return texts_; }

  protected:
    void PaintTexts(QPainter& painter) override;

  private:
    void Create(const StringTable& table);
    QLineEdit* CreateField(int number);
    void ShowFields();
    void OnBrowse();
    void OnOk();

    ProfileManCore core_;
    ProgramChooser chooser_;
    QStringList texts_;
    CBitmapBtn* ok_ = nullptr;
    CBitmapBtn* cancel_ = nullptr;
    CBitmapBtn* close_ = nullptr;
    CBitmapBtn* browse_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* gameFile_ = nullptr;
};

}  // namespace kestrava
