/*
 * Edits a profile's name and game program through a ProfileManCore, which holds the values while
 * the dialog is open. Create builds the controls, ShowFields copies the core's values into them,
 * and the name travels back to the core in OnBrowse and OnOk. The game file field is read-only, so
 * a new program enters through the chooser and ChooseProgram. OnOk hands over the name, commits
 * and then accepts, while Cancel and close reject without a commit.
 */
#include "configurator/panels/CDlgProfileMan.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "configurator/panels/GamePicker.h"
#include "configurator/panels/PanelColours.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/SkinPicture.h"
#include "platform/base/DebugOut.h"
#include "platform/text/StringTable.h"

namespace kestrava {
namespace {


// Typed letters arrive as capitals; texts the dialog puts in the field stay as they are.
class TypedCapitals : public QObject {
  public:
    using QObject::QObject;

  protected:
    // A key press whose text CapitalLetters would change is swallowed, and a copy with the
    // capitals is sent in its place. The copy passes through this filter too: "a" comes back as
    // "A", which no longer differs from its capitals, so it goes on to the field and the resending
    // ends.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString capitals = QString::fromStdU16String(CapitalLetters(key->text().toStdU16String()));
        if (capitals == key->text()) return false;
        QKeyEvent typed(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                        key->nativeVirtualKey(), key->nativeModifiers(), capitals, key->isAutoRepeat(),
                        key->count());
        QApplication::sendEvent(target, &typed);
        return true;
    }
};

// The text member is an index into texts_, counted from string 800, so 8 stands for string 808.
struct DrawnText {
    int text;
    QRect rect;
    int height, weight;
    bool label;  // theme colour, else white
    bool centred;
};

// QRect counts its bottom-right corner as inside, so one is taken off right and bottom: Ltrb(5,
// 18, 345, 43) is 340 wide and 25 high.
QRect Ltrb(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// In drawing order.
const DrawnText kTexts[] = {
    {0, Ltrb(5, 18, 345, 43), 19, 800, false, true},
    {1, Ltrb(24, 90, 307, 130), 17, 600, true, false},
    {3, Ltrb(24, 175, 245, 210), 17, 600, true, false},
    {4, Ltrb(24, 235, 117, 285), 17, 600, true, false},
    {5, Ltrb(24, 285, 154, 341), 17, 600, true, false},
    {2, Ltrb(24, 115, 307, 155), 17, 600, false, false},
    {8, Ltrb(225, 175, 288, 255), 17, 600, false, false},
    {9, Ltrb(117, 235, 397, 295), 15, 400, false, false},
    {10, Ltrb(162, 285, 361, 399), 15, 400, false, false},
};

}  // namespace

CDlgProfileMan::CDlgProfileMan(SettingsRecord& record, int profile, bool startEmpty, QWidget* owner)
    : CDlgProfileMan(ProgramStringTable(), record, profile, startEmpty, owner) {}

CDlgProfileMan::CDlgProfileMan(const StringTable& table, SettingsRecord& record, int profile, bool startEmpty,
                               QWidget* owner)
    : SkinnedWindow(owner), core_(record, profile, startEmpty), chooser_(&ChooseGameProgram) {
    // Create has to come first, because ShowFields writes into the two line edits made there.
    Create(table);
    ShowFields();
}

void CDlgProfileMan::Create(const StringTable& table) {
    texts_ = table.Texts(kFirstText, kFirstText + kTextCount - 1);
    setWindowTitle(texts_.value(0));
    LoadWindowSkin(QString::fromLatin1(kProfileSkin), [this] {
        ok_ = CreateSkinButton(4);
        cancel_ = CreateSkinButton(5);
        close_ = CreateSkinButton(6);
        browse_ = CreateSkinButton(3);
        name_ = CreateField(1);
        gameFile_ = CreateField(2);
    });
    ok_->SetCaption(texts_.value(6));
    ok_->SetTooltipText(texts_.value(6));
    cancel_->SetCaption(texts_.value(7));
    cancel_->SetTooltipText(texts_.value(7));

    name_->setMaxLength(static_cast<int>(kMaxProfileNameUnits));
    // The filter is a child of the field it watches, so Qt deletes both together.
    name_->installEventFilter(new TypedCapitals(name_));
    // Read-only rather than disabled: a long path can still be scrolled through and copied.
    gameFile_->setReadOnly(true);
    name_->setFocus();

    connect(ok_, &CBitmapBtn::clicked, this, &CDlgProfileMan::OnOk);
    connect(cancel_, &CBitmapBtn::clicked, this, &QDialog::reject);
    connect(close_, &CBitmapBtn::clicked, this, &QDialog::reject);
    connect(browse_, &CBitmapBtn::clicked, this, &CDlgProfileMan::OnBrowse);
}

QLineEdit* CDlgProfileMan::CreateField(int number) {
    auto* field = new QLineEdit(this);
    field->setGeometry(SkinRect(ButtonPos(number)));
    field->setAlignment(Qt::AlignCenter);
    field->setFrame(false);
    return field;
}

void CDlgProfileMan::ShowFields() {
    name_->setText(QString::fromStdU16String(core_.Name()));
    gameFile_->setText(QString::fromStdU16String(core_.GameFile()));
}

void CDlgProfileMan::OnBrowse() {
    // A missing chooser counts like a cancelled one: both hand an empty path to ChooseProgram.
    const QString chosen = chooser_ ? chooser_(this) : QString();
    // The typed name must reach the core before ShowFields runs, since that rewrites both fields
    // from the core and would otherwise put the older name back over the user's typing.
    core_.SetName(name_->text().toStdU16String());
    switch (core_.ChooseProgram(chosen.toStdU16String())) {
        case ProfileManCore::Choice::Taken:
            ShowFields();
            break;
        // After a refusal the fields keep what they showed and the dialog stays open for another
        // try.
        case ProfileManCore::Choice::BoundElsewhere:
            DebugOut("profile manager: the program is bound to another profile\n");
            break;
        case ProfileManCore::Choice::TooLong:
            DebugOut("profile manager: the program's path is longer than a profile holds\n");
            break;
        case ProfileManCore::Choice::Nothing:
            break;
    }
}

void CDlgProfileMan::OnOk() {
    // Typing in the field does not reach the core by itself, so the name is fetched once more
    // before the commit.
    core_.SetName(name_->text().toStdU16String());
    core_.Commit();
    accept();
}

void CDlgProfileMan::PaintTexts(QPainter& painter) {
    // Texts 6 and 7 are not in the table, as the OK and Cancel buttons show them as captions.
    for (const DrawnText& t : kTexts) {
        painter.setFont(SkinFont(QStringLiteral("Arial"), t.height, t.weight));
        painter.setPen(t.label ? kPanelThemeColor : QColor(Qt::white));
        const int alignment = t.centred ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(t.rect, alignment | Qt::AlignTop | Qt::TextWordWrap, texts_.value(t.text));
    }
}

}  // namespace kestrava
