#include "configurator/skin/SkinnedWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QWindow>

#include "configurator/skin/SkinPicture.h"
#include "platform/base/ProgramFolder.h"

#include <iterator>

namespace kestrava {

namespace {

QString PicturePath(const QString& skinFolder, QString value) {
    // Skin files written on Windows separate folders with '\'.
    value.replace(u'\\', u'/');
    return skinFolder + value;
}

}  // namespace

CBitmapBtn* CreateSkinButton(QWidget* parent, const SkinButtonPos& entry, const QImage& normal,
                             const QImage& over, const QImage& down, const QImage& disabled) {
    auto* button = new CBitmapBtn(parent);
    const QRect rect = SkinRect(entry);
    button->setGeometry(rect);
    QPixmap images[4];
    const QImage* sources[4] = {&normal, &over, &down, &disabled};
    for (int i = 0; i < 4; ++i) CutStateBitmap(images[i], *sources[i], rect);
    button->SetStateImages(images[0], images[1], images[2], images[3]);
    button->show();
    return button;
}

SkinnedWindow::SkinnedWindow(QWidget* parent, Kind kind)
    : QDialog(parent), kind_(kind), drag_(QApplication::startDragDistance()) {
    if (kind == Kind::Panel) {
        setWindowFlags(Qt::Widget);
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    // The background picture covers every pixel: nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

SkinnedWindow::~SkinnedWindow() = default;

void SkinnedWindow::LoadWindowSkin(const QString& skinFileName, const std::function<void()>& placeControls,
                                   const QString& disabledKey) {
    const QString folder = QString::fromStdString(ProgramFolder());
    LoadWindowSkinFrom(folder + skinFileName, folder + QStringLiteral("Skins/"), placeControls, disabledKey);
}

void SkinnedWindow::LoadWindowSkinFrom(const QString& skinFilePath, const QString& skinFolder,
                                       const std::function<void()>& placeControls,
                                       const QString& disabledKey) {
    skin_ = SkinFile::Load(skinFilePath);
    const QString screen = QStringLiteral("SCREEN");
    const QString maskName = skin_.Value(screen, QStringLiteral("Mask"));
    const QString normalName = skin_.Value(screen, QStringLiteral("Normal"));
    const QString downName = skin_.Value(screen, QStringLiteral("Down"));
    const QString overName = skin_.Value(screen, QStringLiteral("Over"));
    const QString disabledName = skin_.Value(screen, disabledKey);

    // Decoding dominates the load: the pictures are decoded side by side, and the background
    // shares the Normal picture instead of decoding the same file twice.
    const struct {
        QString path;
        QImage* target;
    } pictures[] = {{PicturePath(skinFolder, maskName), &mask_},
                    {PicturePath(skinFolder, normalName), &normal_},
                    {PicturePath(skinFolder, downName), &down_},
                    {PicturePath(skinFolder, overName), &over_},
                    {PicturePath(skinFolder, disabledName), &disabled_}};
    {
        QThreadPool decoders;
        for (std::size_t i = 1; i < std::size(pictures); ++i) {
            decoders.start([&picture = pictures[i]] { LoadSkinPicture(picture.path, *picture.target); });
        }
        LoadSkinPicture(pictures[0].path, *pictures[0].target);
        decoders.waitForDone();
    }
    background_ = QPixmap::fromImage(normal_);
    const QSize size = normal_.size();

    // A missing background keeps the window's size rather than making it vanish.
    if (!size.isEmpty()) {
        if (kind_ == Kind::Panel) {
            setGeometry(QRect(QPoint(0, 0), size));
        } else {
            setFixedSize(size);
        }
    }
    update();

    if (placeControls) placeControls();
    over_ = down_ = normal_ = disabled_ = QImage();

    outline_ = CreateRegionFromMask(mask_);
    if (outline_ && !outline_->isEmpty()) setMask(*outline_);
}

SkinButtonPos SkinnedWindow::ButtonPos(int number) const {
    return ParseButtonPos(skin_.Value(QStringLiteral("BUTTONPOS"), QString::number(number)).toStdU16String());
}

CBitmapBtn* SkinnedWindow::CreateSkinButton(int number) {
    return kestrava::CreateSkinButton(this, ButtonPos(number), normal_, over_, down_, disabled_);
}

void SkinnedWindow::PaintTexts(QPainter&) {}

void SkinnedWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (background_.isNull() || background_.width() < width() || background_.height() < height()) {
        painter.fillRect(rect(), Qt::black);
    }
    painter.drawPixmap(0, 0, background_);
    PaintTexts(painter);
}

QWidget* SkinnedWindow::DragTarget() {
    return window();
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The grip is taken from the event, not from the window's position as Qt last heard it,
    // which a window manager that placed the window may not have told.
    drag_.Press(event->globalPosition().toPoint(), mapTo(DragTarget(), event->position().toPoint()));
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QDialog::mouseMoveEvent(event);
        return;
    }
    QWidget* target = DragTarget();
    const QPoint global = event->globalPosition().toPoint();
    // move() places the frame; the grip is in the window's own area inside it.
    auto follow = [&] { target->move(drag_.WindowPosition(global) - (target->geometry().topLeft() - target->pos())); };
    // Where a program may place its windows (X11) it moves them itself: the grip stays exactly
    // under the pointer, and the move works while the program holds the keyboard, which the
    // window manager's own move needs. Wayland moves windows only for the compositor.
    const bool systemMove = QGuiApplication::platformName() == QLatin1String("wayland");
    switch (drag_.Move(global, systemMove)) {
        case WindowDrag::Step::StartSystemMove:
            if (QWindow* handle = target->windowHandle(); handle && handle->startSystemMove()) return;
            drag_.SystemMoveRefused();
            follow();
            return;
        case WindowDrag::Step::MoveWindow:
            follow();
            return;
        case WindowDrag::Step::None:
            return;
    }
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter close dialogs, never panels: a panel hands keys on to its window.
    if (kind_ == Kind::Panel) {
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drag_.Release();
    QDialog::mouseReleaseEvent(event);
}

}  // namespace kestrava
