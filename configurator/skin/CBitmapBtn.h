#pragma once
// The configurator's one push button: four skin pictures (normal, hovered, pressed,
// disabled), an optional caption over them, a hover state, a checked state and a toggle mode.
// Clicks arrive as QAbstractButton::clicked(); moves and releases as the signals below.

#include <QAbstractButton>
#include <QPixmap>

#include <array>
#include <cstdint>

namespace kestrava {

class CBitmapBtn : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Picture { Normal = 0, Over = 1, Down = 2, Disabled = 3 };

    // Text format values (text-drawing flags).
    static constexpr uint32_t kWordBreak = 0x10;
    static constexpr uint32_t kSingleLine = 0x20;

    explicit CBitmapBtn(QWidget* parent = nullptr);
    ~CBitmapBtn() override;

    void SetStateImages(const QPixmap& normal, const QPixmap& over, const QPixmap& down,
                        const QPixmap& disabled);
    const QPixmap& StateImage(Picture picture) const { return images_[static_cast<int>(picture)]; }

    // Stores checked (0 or 1) and repaints when it changes.
    void SetChecked(int checked);
    int Checked() const { return checked_; }
    void SetToggle(int toggle);
    int Toggle() const { return toggle_; }
    int Hover() const { return hover_; }

    // Caption and its look; the caption is QAbstractButton::text().
    void SetCaption(const QString& caption) { setText(caption); }
    void SetTextIndent(int indent);
    void SetFontHeight(int height);
    void SetFontWidth(int width);
    void SetFontWeight(int weight);
    void SetFontFace(const QString& face);
    // 0 centred, 1 left, anything else right.
    void SetAlignment(int alignment);
    void SetTextFormat(uint32_t format);
    // Colour references 0x00BBGGRR.
    void SetNormalTextColor(uint32_t colorRef);
    void SetHoverTextColor(uint32_t colorRef);
    void SetPressedTextColor(uint32_t colorRef);
    void SetDisabledTextColor(uint32_t colorRef);

    // Does nothing for an empty text; else the button's one tooltip shows text.
    void SetTooltipText(const QString& text);

    // What the next paint shows.
    Picture ChosenPicture() const;
    uint32_t CaptionColorRef() const;
    QFont CaptionFont() const;
    // The rectangle the caption is drawn in.
    QRect CaptionRect() const;

    // Set by a left press on any button, cleared by a release, a hover end or a destruction.
    static bool LeftButtonHeld() { return leftButtonHeld_; }

  signals:
    // Every move the button sees, except one with the left button held while not hovered.
    void MouseMoved(Qt::MouseButtons buttons, const QPoint& globalPos);
    // After every left button release on the button.
    void LeftButtonReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void BeginHover();
    void EndHover();
    void DrawCaption(QPainter& painter) const;

    static inline bool leftButtonHeld_ = false;

    int textIndent_ = 0;
    int fontHeight_ = 14;
    int fontWidth_ = 0;
    uint32_t normalTextColor_ = 0x000A51B2;
    int checked_ = 0;
    int toggle_ = 0;
    int hover_ = 0;
    uint32_t hoverTextColor_ = 0x00FDFDFD;
    uint32_t disabledTextColor_ = 0x00FDFDFD;
    uint32_t pressedTextColor_ = 0x00FDFDFD;
    QString fontFace_ = QStringLiteral("Arial");
    std::array<QPixmap, 4> images_;
    int alignment_ = 0;
    uint32_t textFormat_ = kSingleLine;
    int fontWeight_ = 700;
};

}  // namespace kestrava
