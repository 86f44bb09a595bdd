// Varnel, the Kestrava configurator: its whole life is one modal run of its main window.
#include <QApplication>
#include <QIcon>

#include <cstring>

#include "configurator/shell/CVarnelDlg.h"
#include "configurator/shell/ConfiguratorInstance.h"
#include "configurator/shell/NoKeyboardNotice.h"
#include "configurator/skin/LanguageStrings.h"
#include "configurator/skin/CloseGuard.h"
#include "platform/Messenger.h"
#include "platform/ModalFocus.h"
#include "platform/base/DebugOut.h"
#include "platform/base/ProgramFolder.h"
#include "platform/text/QtTranslations.h"
#include "platform/text/StringTable.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--debug") == 0) kestrava::EnableDebugOutput(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setWindowIcon(
        QIcon(QString::fromStdString(kestrava::ProgramFolder()) + QStringLiteral("kestrava.png")));
    const kestrava::StringTable texts = kestrava::ProgramStringTable();
    kestrava::InstallQtTranslations(texts.Language());
    // The modal dialogs are in charge while they are open, whatever the window manager.
    kestrava::KeepFocusWithModalDialogs();
    kestrava::RefuseCloseOfBlockedWindows();
    kestrava::Endpoint endpoint;
    if (kestrava::ClaimConfiguratorTitle(endpoint) == kestrava::TitleClaim::HandedOver) return 0;
    kestrava::VarnelOptions options;
    options.endpoint = &endpoint;
    kestrava::CVarnelDlg window(options);
    window.exec();
    if (window.Core().ClosedForNoKeyboard()) {
        // The window is gone: a new start or the tray must open a new one, not wait for this.
        endpoint.Close();
        kestrava::NoKeyboardNotice(texts, window.Core().KeptEdits()).exec();
    }
    return 0;
}
