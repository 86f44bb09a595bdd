#pragma once
// The base of every configurator window: frameless, shaped by its mask picture, painted from
// its background picture and then its own texts, never erased, dragged by its background.
// A top-level window is a dialog (run with exec()); a panel is a child that drags its window.

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>

#include <functional>
#include <optional>

#include "configurator/skin/CBitmapBtn.h"
#include "configurator/skin/SkinButtonPos.h"
#include "configurator/skin/SkinFile.h"
#include "configurator/skin/WindowDrag.h"

namespace kestrava {

// The skin file names of the windows, relative to the program folder.
inline constexpr char kMainWindowSkin[] = "Skins/skin_Config.ini";
inline constexpr char kMainPanelSkin[] = "Skins/skin_main.ini";
inline constexpr char kKeyAssignSkin[] = "Skins/skin_swap_key.ini";
inline constexpr char kLightingSkin[] = "Skins/Skin_light_control.ini";
inline constexpr char kAdvancedSkin[] = "Skins/Skin_color_control.ini";
inline constexpr char kMacroKeySkin[] = "Skins/Skin_Macro_control.ini";
inline constexpr char kMacroManagerSkin[] = "Skins/skin_macro_manager.ini";
inline constexpr char kProfileSkin[] = "Skins/skin_Profile.ini";
inline constexpr char kShortcutSkin[] = "Skins/skin_Shortcut.ini";
inline constexpr char kWaitSkin[] = "Skins/skin_wait.ini";
inline constexpr char kResetWarnSkin[] = "Skins/skin_reset_warn.ini";

// Creates a bitmap button on parent at the entry's rectangle with its four state images cut
// from the window pictures.
CBitmapBtn* CreateSkinButton(QWidget* parent, const SkinButtonPos& entry, const QImage& normal,
                             const QImage& over, const QImage& down, const QImage& disabled);

class SkinnedWindow : public QDialog {
    Q_OBJECT

  public:
    enum class Kind { TopLevel, Panel };

    explicit SkinnedWindow(QWidget* parent = nullptr, Kind kind = Kind::TopLevel);
    ~SkinnedWindow() override;

    Kind WindowKind() const { return kind_; }

    // The loading sequence for skinFileName (relative to the program folder, e.g.
    // "Skins/skin_main.ini"): pictures, size, placeControls (the window's own controls, while
    // the state pictures are loaded), then the outline. disabledKey is "Disable" for the main window.
    void LoadWindowSkin(const QString& skinFileName, const std::function<void()>& placeControls = {},
                        const QString& disabledKey = QStringLiteral("Disabled"));
    // The same for a skin file anywhere, pictures taken from skinFolder (ends with '/').
    void LoadWindowSkinFrom(const QString& skinFilePath, const QString& skinFolder,
                            const std::function<void()>& placeControls = {},
                            const QString& disabledKey = QStringLiteral("Disabled"));

    // For placeControls: the "BUTTONPOS" entry of number, and a button made at it.
    SkinButtonPos ButtonPos(int number) const;
    CBitmapBtn* CreateSkinButton(int number);

    const SkinFile& Skin() const { return skin_; }
    const QPixmap& Background() const { return background_; }
    const QImage& Mask() const { return mask_; }
    // The outline set on the window; nothing when the mask gave none.
    const std::optional<QRegion>& Outline() const { return outline_; }

  protected:
    // Draws the window's own texts over its background.
    virtual void PaintTexts(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QWidget* DragTarget();

    Kind kind_;
    SkinFile skin_;
    // Window state pictures; over, down, normal and disabled only while controls are placed.
    QImage over_, down_, normal_, disabled_;
    QPixmap background_;
    QImage mask_;
    std::optional<QRegion> outline_;
    WindowDrag drag_;
};

}  // namespace kestrava
