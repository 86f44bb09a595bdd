#include "configurator/panels/GamePicker.h"

#include <QDir>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QUrl>

#include "configurator/panels/ProfileManCore.h"
#include "configurator/skin/LanguageStrings.h"
#include "platform/text/StringTable.h"

namespace kestrava {
namespace {

constexpr int kTitleText = 803;
constexpr int kProgramsText = 811;
constexpr int kWindowsProgramsText = 812;

// Hides files that cannot be run while the programs filter is chosen; folders always show.
class ProgramsOnly : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetActive(bool active) {
        if (active == active_) return;
        active_ = active;
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!active_) return true;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }

  private:
    bool active_ = true;
};

QString Path(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

GamePickerPlaces UserPlaces() {
    return {QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)};
}

std::unique_ptr<QFileDialog> MakeGamePicker(QWidget* owner, const GamePickerPlaces& places,
                                            const StringTable& table) {
    const std::filesystem::path home = places.home.toStdString();
    auto dialog = std::make_unique<QFileDialog>(
        owner, table.Text(kTitleText), Path(GamePickerStartFolder(places.desktop.toStdString(), home)));
    // The side bar and the programs filter exist only in Qt's own dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);

    QList<QUrl> side = dialog->sidebarUrls();
    for (const std::filesystem::path& folder : GameFolders(home)) side << QUrl::fromLocalFile(Path(folder));
    dialog->setSidebarUrls(side);

    // Only the part in the last parentheses is the pattern; the rest is what the list shows.
    const QString programsShown = table.Text(kProgramsText);
    const QString programs = programsShown + QStringLiteral(" (*)");
    dialog->setNameFilters({programs, table.Text(kWindowsProgramsText) + QStringLiteral(" (*.exe)")});
    auto* filter = new ProgramsOnly(dialog.get());
    dialog->setProxyModel(filter);
    dialog->selectNameFilter(programs);
    // The dialog names the chosen filter as it shows it, without the pattern.
    QObject::connect(dialog.get(), &QFileDialog::filterSelected, filter, [=](const QString& chosen) {
        filter->SetActive(chosen == programsShown || chosen == programs);
    });
    return dialog;
}

QString ChooseGameProgram(QWidget* owner) {
    const std::unique_ptr<QFileDialog> dialog = MakeGamePicker(owner, UserPlaces(), ProgramStringTable());
    if (dialog->exec() != QDialog::Accepted) return {};
    // One program is taken: the one the dialog reports first.
    return dialog->selectedFiles().value(0);
}

}  // namespace kestrava
