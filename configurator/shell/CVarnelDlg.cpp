/*
 * Joins the main window's buttons, panels and mailbox to two objects that do the deciding: core_
 * reacts to buttons, messages and the wait limit, and settings_ holds the working record and the
 * file work. They reach back to the window through its private overrides, for dialogs, timers and
 * messages to the monitor. The constructor makes the buttons and the waiting dialog; Initialise,
 * which exec() runs first, builds the first page, starts the settings and picks the profile.
 * Messages from the mailbox and from the waiting dialog meet in HandleMessage.
 */
#include "configurator/shell/CVarnelDlg.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStandardPaths>

#include "configurator/panels/CDlgAdvCtrlPanel.h"
#include "configurator/panels/CDlgLightCtrlPanel.h"
#include "configurator/panels/CDlgMacroCtrlPanel.h"
#include "configurator/panels/CDlgMacroMan.h"
#include "configurator/panels/CDlgMainCtrlPanel.h"
#include "configurator/panels/CDlgProfileMan.h"
#include "configurator/panels/CtrlKeyName.h"
#include "configurator/shell/CDlgWaitting.h"
#include "configurator/shell/CDlgWarning.h"
#include "configurator/shell/NoKeyboardNotice.h"
#include "configurator/shell/ProfileFileName.h"
#include "configurator/skin/KeyGuard.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/WindowMessage.h"
#include "platform/Messenger.h"
#include "platform/SharedSettingsBlock.h"
#include "platform/Shell.h"
#include "platform/WindowActivation.h"
#include "platform/base/DebugOut.h"
#include "platform/base/ProgramFolder.h"
#include "platform/text/StringTable.h"
#include "protocol/ProgramMessages.h"
#include "settings/SettingsFiles.h"

namespace kestrava {
namespace {

constexpr int kPanelCount = 4;
constexpr int kOwnSettingsFileText = 1410;
constexpr int kExportFailedText = 1700;
constexpr int kCtrlKeyText = 601;  // the key combination dialog's name of the Ctrl key

struct ButtonSpec {
    int key;      // "BUTTONPOS" key
    int caption;  // main text number; 109 is the word before a profile number; 0 none
};

// In creation order, indexed by CVarnelDlg::Button.
constexpr ButtonSpec kButtonSpecs[CVarnelDlg::kButtonCount] = {
    {1, 101},  {2, 102},  {3, 103},  {4, 116},  {25, 115}, {10, 104}, {6, 105},  {7, 106}, {8, 107}, {9, 108},
    {11, 109}, {12, 109}, {13, 109}, {15, 110}, {21, 112}, {22, 113}, {20, 111}, {16, 0},  {17, 0},
};

// The profile buttons are not adjacent in the enum (kProfile0 is 5, kProfile1 is 10), so the
// number cannot be had by subtraction. Other buttons give -1.
int ProfileOfButton(CVarnelDlg::Button button) {
    switch (button) {
        case CVarnelDlg::kProfile0:
            return 0;
        case CVarnelDlg::kProfile1:
            return 1;
        case CVarnelDlg::kProfile2:
            return 2;
        case CVarnelDlg::kProfile3:
            return 3;
        default:
            return -1;
    }
}

// Qt stacks override cursors, so each set needs its restore; tying the pair to a scope keeps them
// matched on every way out.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// The grab may belong to a widget other than the main window, so the current holder is asked for
// and told to let go.
void ReleaseMouseCapture() {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

// Where the user keeps their own files: the documents folder when there is one, else home.
QString UserFilesFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, hence the test on disk as well as for an
    // empty name.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

}  // namespace

CVarnelDlg::CVarnelDlg(VarnelOptions options, QWidget* parent)
    : SkinnedWindow(parent),
      options_(std::move(options)),
      block_(std::make_unique<SharedSettingsBlock>(sizeof(SettingsRecord))),
      endpoint_(options_.endpoint),
      keyGuard_(new KeyGuard(this)) {
    // An endpoint made here is a child of the window and is deleted with it. A failed open is only
    // logged, and the window still comes up.
    if (!endpoint_) {
        endpoint_ = new Endpoint(this);
        if (!endpoint_->Open(kConfiguratorTitle)) DebugOut("main window: mailbox \"Kestrava\" not opened\n");
    }
    // Has to be settled before the next statement, which hands the folder to the settings object.
    if (options_.settingsFolder.empty()) options_.settingsFolder = GetSettingsFolder();
    // The ports are reached through a private base, so this conversion is possible only inside the
    // class. settings_ comes before core_, which is built on it.
    settings_ = std::make_unique<ConfiguratorSettings>(static_cast<ConfiguratorPorts&>(*this),
                                                       options_.settingsFolder, block_.get());
    core_ = std::make_unique<ConfiguratorCore>(*settings_, static_cast<ConfiguratorWindow&>(*this),
                                               options_.monitorAnswerLimitMs);

    // Loaded before the skin, whose callback creates the buttons and asks for their captions.
    LoadLanguageStrings();
    SetCtrlKeyName(ProgramStringTable().Text(kCtrlKeyText).toStdU16String());
    LoadWindowSkin(
        QString::fromLatin1(kMainWindowSkin), [this] { CreateButtons(); }, QStringLiteral("Disable"));
    move(0, 0);
    // Needs the pointers that CreateButtons has stored during the skin loading above.
    ConnectButtons();

    waiting_ = new CDlgWaitting(this);
    waitLimit_.setSingleShot(true);
    waitLimit_.setTimerType(Qt::PreciseTimer);  // a limit is not ended early
    connect(&waitLimit_, &QTimer::timeout, this, [this] { core_->OnWaitLimit(); });
    // Connected last: a message goes on to core_, and the overrides it can lead to use core_,
    // waiting_ and the buttons without null checks.
    connect(endpoint_, &Endpoint::messageReceived, this, &CVarnelDlg::HandleMessage);
}

// Defined here, where SharedSettingsBlock is a complete type, as unique_ptr needs for deleting it.
// Members go in reverse order: core_ before the settings_ it was built on, and settings_ before
// the block it was given.
CVarnelDlg::~CVarnelDlg() = default;

void CVarnelDlg::CreateButtons() {
    for (int i = 0; i < kButtonCount; ++i) {
        CBitmapBtn* button = CreateSkinButton(kButtonSpecs[i].key);
        const int caption = kButtonSpecs[i].caption;
        // kProfile2 shows text 109, a space and 2. kProfile0 has caption 104 and so takes the
        // plain branch, without a number.
        QString text = caption == 109
                           ? QStringLiteral("%1 %2").arg(MainText(109)).arg(ProfileOfButton(Button(i)))
                           : MainText(caption);
        button->SetCaption(text);
        button->SetTooltipText(text);
        button->SetChecked(0);
        buttons_[i] = button;
    }
    for (Button tab : {kTab1, kTab2, kTab3, kTab4}) {
        buttons_[tab]->SetFontHeight(16);
        buttons_[tab]->SetFontWidth(6);
    }
    for (Button big : {kProfile0, kMacroManager}) {
        buttons_[big]->SetTextFormat(CBitmapBtn::kWordBreak);
        buttons_[big]->SetFontHeight(20);
        buttons_[big]->SetFontWidth(8);
    }
}

void CVarnelDlg::ConnectButtons() {
    // Passing this as the context object ends the connections when the window is destroyed, so no
    // handler runs on a dead window.
    auto on = [this](Button button, auto handler) {
        connect(buttons_[button], &CBitmapBtn::clicked, this, handler);
    };
    on(kMinimise, [this] { showMinimized(); });
    on(kClose, [this] {
        // If the window itself holds the mouse, the grab and the cursor are given back before it
        // closes.
        if (QWidget::mouseGrabber() == this) {
            setCursor(Qt::ArrowCursor);
            releaseMouse();
        }
        // Queued, so that the click handler has returned before the window starts to close.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    on(kReset, [this] { core_->OnResetButton(); });
    on(kNewGameProfile, [this] { core_->OnGameProfileButton(true); });
    on(kEditGameProfile, [this] { core_->OnGameProfileButton(false); });
    on(kImport, [this] { OnImport(); });
    on(kExport, [this] { OnExport(); });
    // The button is captured by value because the loop variable is gone by the time of a click.
    for (Button profile : {kProfile0, kProfile1, kProfile2, kProfile3})
        on(profile, [this, profile] { core_->OnProfileButton(ProfileOfButton(profile)); });
    on(kTab1, [this] { SelectPanel(0); });
    on(kTab2, [this] { SelectPanel(1); });
    on(kTab3, [this] { SelectPanel(2); });
    on(kTab4, [this] { SelectPanel(3); });
    on(kMacroManager, [this] { RunMacroManager(this); });
    on(kOk, [this] { core_->OnOkButton(); });
    on(kApply, [this] { core_->OnApplyButton(); });
    on(kCancel, [this] { reject(); });
}

void CVarnelDlg::Initialise() {
    // exec() calls this too, so a caller may initialise the window earlier without starting
    // everything twice.
    if (initialised_) return;
    // Set before any page is asked for, since Panel() builds nothing while this is false.
    initialised_ = true;
    // No pause for the starting monitor: it needs several times longer than any fixed wait to
    // make its window, and it reads the current profile from the files anyway.
    const bool monitorStarting = options_.startMonitor && !MonitorWindowExists();
    if (monitorStarting) StartMonitorProgram();
    setWindowTitle(kConfiguratorTitle);

    // Only the first page is built now: the hidden ones are built once the window has painted
    // (or when first asked for), so their pictures do not delay the window's appearance.
    Panel(0);

    // Only a failed mapping is reported; after any other result start-up goes on silently.
    if (options_.openSharedBlock && block_->Open() == SharedSettingsBlock::OpenResult::MapFailed)
        ShowMapFailedMessage();
    if (core_->QuitRequested()) return;  // the monitor ended us while the message was up
    settings_->StartUp(monitorStarting);

    DebugOut("\nmain refreshallcontrol\n");
    // The first page was built before StartUp ran, so it is filled again from the record as it
    // stands now. Pages not built yet are skipped.
    RefreshAllPanels();
    SelectPanel(0);
    ChooseProfile(settings_->Working().CurrentProfile);
}

int CVarnelDlg::exec() {
    Initialise();
    // A quit that arrived while the window was being built ends it before it runs.
    if (core_->QuitRequested()) return QDialog::Rejected;
    return SkinnedWindow::exec();
}

// Only looks a page up and never builds it. The numbers must agree with the tab order in
// SelectPanel and the trace texts in RefreshPanel.
SettingsPanel* CVarnelDlg::BuiltPanel(int n) const {
    switch (n) {
        case 0:
            return mainPanel_;
        case 1:
            return macroPanel_;
        case 2:
            return advancedPanel_;
        case 3:
            return lightPanel_;
        default:
            return nullptr;
    }
}

SettingsPanel* CVarnelDlg::Panel(int n) {
    // Before initialisation, or for a number outside 0 to 3, nothing is built and the result is
    // null.
    if (n < 0 || n >= kPanelCount || !initialised_) return BuiltPanel(n);
    if (SettingsPanel* built = BuiltPanel(n)) return built;
    SettingsRecord& working = settings_->Working();
    SettingsPanel* panel = nullptr;
    switch (n) {
        case 0:
            // The member is set in the same statement because RefreshPanel below finds the page
            // through it; the other cases do the same.
            panel = mainPanel_ = new CDlgMainCtrlPanel(working, this);
            break;
        case 1:
            panel = macroPanel_ = new CDlgMacroCtrlPanel(working, settings_->Library(), this);
            // The direct connection makes the signal a plain call, so the panel carries on only
            // after the macro manager has closed.
            connect(macroPanel_, &CDlgMacroCtrlPanel::MacroManagerRequested, this,
                    &CVarnelDlg::RunMacroManager, Qt::DirectConnection);
            break;
        case 2:
            panel = advancedPanel_ = new CDlgAdvCtrlPanel(working, this);
            break;
        default:
            panel = lightPanel_ = new CDlgLightCtrlPanel(working, this);
            break;
    }
    panel->setGeometry(1, 100, 781, 267);
    // Stays hidden until SelectPanel shows it, as pages are also built in the background while
    // another one is on view.
    panel->setVisible(false);
    RefreshPanel(n);
    return panel;
}

void CVarnelDlg::BuildHiddenPanels() {
    // Panel() returns at once for a page that exists, so running this more than once does no harm.
    for (int n = 0; n < kPanelCount; ++n) Panel(n);
}

void CVarnelDlg::SelectPanel(int n) {
    if (n < 0 || n >= kPanelCount) return;
    const Button tabs[kPanelCount] = {kTab1, kTab2, kTab3, kTab4};
    for (int i = 0; i < kPanelCount; ++i) buttons_[tabs[i]]->SetChecked(i == n ? 1 : 0);
    // Builds the page if needed, so that the loop below finds it; that loop passes over pages
    // still missing.
    Panel(n);
    for (int i = 0; i < kPanelCount; ++i)
        if (SettingsPanel* panel = BuiltPanel(i)) panel->setVisible(i == n);
}

void CVarnelDlg::CheckProfileButton(int profile) {
    const Button profiles[kProfileCount] = {kProfile0, kProfile1, kProfile2, kProfile3};
    // A number that matches no button, such as -1, leaves all of them unchecked.
    for (int i = 0; i < kProfileCount; ++i) buttons_[profiles[i]]->SetChecked(i == profile ? 1 : 0);
}

void CVarnelDlg::ChooseProfile(int n) {
    core_->ChooseProfile(n);
}

void CVarnelDlg::RefreshAllPanels() {
    for (int n = 0; n < kPanelCount; ++n) RefreshPanel(n);
}

void CVarnelDlg::RefreshPanel(int n) {
    static const char* const kSteps[kPanelCount] = {
        "\nm_DlgMainCtrlPanel.PutSettingToControl();\n", "\nm_DlgMacroCtrlPanel.PutSettingToControl();\n",
        "\nm_DlgAdvCtrlPanel.PutSettingToControl();\n", "\nm_DlgLightPanel.PutSettingToControl();\n"};
    SettingsPanel* panel = BuiltPanel(n);
    if (!panel) return;  // not built yet: it shows the working record when it is
    DebugOut(kSteps[n]);
    // The light page is filled differently: it gets two values from the current profile's block
    // instead of reading the record itself.
    if (panel != lightPanel_) {
        panel->PutSettingToControl();
        return;
    }
    const ProfileBlock& profile = settings_->CurrentProfileBlock();
    lightPanel_->SetEffectType(profile.LtEffectType);
    lightPanel_->SetPulsation(profile.iLtPulsation);
}

bool CVarnelDlg::event(QEvent* event) {
    // Page 3 is the last that BuildHiddenPanels makes, so its pointer tells whether that work is
    // done. The zero timer fires only after this paint event has been handled. If page 3 was
    // selected first, the others are built when their tabs are chosen.
    if (event->type() == QEvent::Paint && initialised_ && !lightPanel_)
        QTimer::singleShot(0, this, &CVarnelDlg::BuildHiddenPanels);
    // The waiting dialog's apply request arrives this way, as an event posted to its parent, not
    // through the mailbox.
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        HandleMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    return SkinnedWindow::event(event);
}

void CVarnelDlg::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    core_->HandleMessage(message, wParam, lParam);
}

void CVarnelDlg::RunWaitingDialog(int mode) {
    // Set before exec(), because the dialog sends this mode along when it posts its request.
    waiting_->SetApplyMode(mode);
    // Blocks in a nested event loop: the apply request, the progress and the end of the apply are
    // all handled while this call is still on the stack.
    waiting_->exec();
    DebugOut("\nwaiting dialog ended\n");
}

void CVarnelDlg::EndWaitingDialog() {
    // Stopped even when the dialog is already gone, or OnWaitLimit would still be called for a
    // wait that has ended.
    StopWaitLimit();
    if (waiting_->isVisible()) waiting_->accept();
    ReleaseMouseCapture();
}

void CVarnelDlg::ShowApplyProgress(int percent) {
    // A percentage that comes in after the dialog has ended is dropped.
    if (waiting_->isVisible()) waiting_->SetProgress(percent);
}

void CVarnelDlg::StartWaitLimit(int milliseconds) {
    // Starting a running timer restarts it, so a new limit replaces the old one and the two do not
    // add up.
    waitLimit_.start(milliseconds);
}

void CVarnelDlg::StopWaitLimit() {
    waitLimit_.stop();
}

bool CVarnelDlg::ConfirmReset() {
    // A confirmReset function in the options replaces the box completely; otherwise mode 0 picks
    // the reset texts.
    return options_.confirmReset ? options_.confirmReset(this)
                                 : CDlgWarning(0, this).exec() == QDialog::Accepted;
}

void CVarnelDlg::ShowLightingEffect(int effectType) {
    // A light page that does not exist yet is not built for this; it takes its effect from the
    // current profile when it is.
    if (lightPanel_) lightPanel_->SetEffectType(effectType);
}

void CVarnelDlg::EndAllDialogs() {
    // Innermost first: each ended dialog leaves the modal stack and its exec() returns.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // The loop ends at the main window, which EndWindow ends with its own result, and at a
        // modal widget that is no QDialog and so has no done().
        if (modal == this || !dialog) break;
        dialog->done(QDialog::Rejected);
        if (dialog->isVisible()) break;  // refused to end; do not spin
    }
    // The loop may have stopped at a widget above the waiting dialog, so that one is ended on its
    // own.
    if (waiting_->isVisible()) waiting_->done(QDialog::Rejected);
}

void CVarnelDlg::EndWindow(int result) {
    done(result);
}

void CVarnelDlg::BringToFront() {
    if (isMinimized()) showNormal();
    ActivateWindow(windowHandle());
}

void CVarnelDlg::RunProfileManager(SettingsRecord& record, int profile, bool startEmpty) {
    CDlgProfileMan(record, profile, startEmpty, this).exec();
}

// The profile must be 0 to 3, since it indexes both the record and the button list unchecked.
std::string CVarnelDlg::ProfileStem(int profile) const {
    const Button profiles[kProfileCount] = {kProfile0, kProfile1, kProfile2, kProfile3};
    return ProfileFileStem(settings_->Working().Profiles[profile], profile,
                           buttons_[profiles[profile]]->text().toStdString());
}

std::filesystem::path CVarnelDlg::KeptEditsPath(int profile) {
    const std::string stem =
        ProfileStem(profile) + " (" + ProgramStringTable().Text(kNotAppliedText).toStdString() + ")";
    // The text in brackets keeps these files apart from an export of the same profile, which is
    // offered the bare stem.
    return UnusedProfilePath(UserFilesFolder().toStdString(), stem);
}

QString CVarnelDlg::ChooseProfileFile(bool save) {
    // The user's own folder, and for an export the profile's name, never the settings folder.
    QString initial = UserFilesFolder() + QLatin1Char('/');
    // A stem of Game gives Game.gkp in the user's folder; an import starts from the folder alone.
    if (save) initial += QString::fromStdString(ProfileStem(settings_->CurrentIndex())) + QStringLiteral(".gkp");
    // No Qt dialog opens in this case, so the default suffix set below is not added to the
    // function's answer.
    if (options_.chooseFile) return options_.chooseFile(save, initial);
    QFileDialog dialog(this, QString(), initial, QStringLiteral("Kestrava Profile (*.gkp *.GKP)"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The suffix is the dialog's, so its overwrite question is about the file really written.
    dialog.setDefaultSuffix(QStringLiteral("gkp"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void CVarnelDlg::RunMacroManager(QWidget* owner) {
    // Opens on the macro of the key whose menu was opened last, if any.
    const MacroKeyInfo& lastMenuEntry = CDlgMacroCtrlPanel::LastMenuEntry();
    MacroLibrary& library = settings_->Library();
    const std::string& folder = settings_->SettingsFolder();
    // The callback lets the macro manager put its questions through CDlgWarning: it passes a mode
    // and gets back yes or no.
    CDlgMacroMan dialog(
        library, settings_->Working(), lastMenuEntry,
        [](int mode, QWidget* parent) { return CDlgWarning(mode, parent).exec() == QDialog::Accepted; },
        owner);
    if (dialog.exec() == CDlgMacroMan::kOk) {
        SaveMacroLibrary(library, folder);
    } else {
        // The dialog was handed the live library, so any end but OK is undone by emptying it and
        // reading the file again.
        ClearMacroLibrary(library);
        LoadMacroLibrary(library, folder);
    }
}

void CVarnelDlg::OnImport() {
    const QString chosen = ChooseProfileFile(false);
    if (!chosen.isEmpty()) settings_->ImportProfile(chosen.toStdString());
}

void CVarnelDlg::OnExport() {
    const QString chosen = ChooseProfileFile(true);
    if (chosen.isEmpty()) return;
    // Tested before anything is written, because the user can browse to the settings folder and
    // pick one of the program's files.
    if (settings_->IsOwnSettingsFile(chosen.toStdString())) {
        DebugOut("export refused: the name belongs to the program's own settings\n");
        QMessageBox::information(this, QString(), ProgramStringTable().Text(kOwnSettingsFileText));
        return;
    }
    if (!settings_->ExportProfile(chosen.toStdString()))
        QMessageBox::information(this, QString(), ProgramStringTable().Text(kExportFailedText));
}

bool CVarnelDlg::MonitorWindowExists() {
    return FindEndpoint(kMonitorTitle);
}

void CVarnelDlg::PostToMonitor(uint64_t wParam, int64_t lParam) {
    WaitCursor wait;
    // The same message number the waiting dialog posts to this window, here sent on to the
    // monitor, which is found by its title. The wait cursor lasts until the call returns.
    Post(kMonitorTitle, kWmApplyAllSetting, wParam, lParam);
}

void CVarnelDlg::StartMonitorProgram() {
    // The two parts are joined as they are, so the separator has to come from one of them.
    StartProgram(QString::fromStdString(ProgramFolder()) + kMonitorProgram);
}

void CVarnelDlg::ShowMapFailedMessage() {
    QMessageBox::information(this, QString(), QStringLiteral("Could not map view of file."));
}

void CVarnelDlg::RequestClose() {
    // Queued as for the close button, so the code that asked for it finishes before the window
    // closes.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace kestrava
