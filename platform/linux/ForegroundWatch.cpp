#include "platform/ForegroundWatch.h"

#include "platform/base/DebugOut.h"
#include "platform/base/RuntimeFolder.h"
#include "platform/linux/FocusSource.h"
#include "platform/linux/FocusService.h"
#include "platform/linux/HyprlandFocus.h"
#include "platform/linux/SwayFocus.h"

namespace kestrava {
namespace {

// KWin reads the script from a file: a private folder of ours.
QString ScriptFolder() { return QString::fromStdString(RuntimeFolder()); }

std::unique_ptr<FocusSource> SourceFor(ForegroundBackend backend, const SessionSignals& session) {
    switch (backend) {
        case ForegroundBackend::Sway:
            return std::make_unique<SwayFocus>(QString::fromStdString(session.swaySocket));
        case ForegroundBackend::Hyprland:
            return std::make_unique<HyprlandFocus>(
                HyprlandSocketFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                     QString::fromStdString(session.hyprlandSignature)));
        case ForegroundBackend::KWin:
            return std::make_unique<KWinFocus>(QDBusConnection::sessionBus(), ScriptFolder());
        case ForegroundBackend::GnomeShell:
            return std::make_unique<FocusService>(QDBusConnection::sessionBus(), kGnomeShellService);
        case ForegroundBackend::X11:
            break;
    }
    return nullptr;
}

}  // namespace

ForegroundWatch::ForegroundWatch(const SessionSignals& session, QObject* parent)
    : ForegroundWatch(ChooseForegroundBackend(session), SourceFor(ChooseForegroundBackend(session), session), parent) {}

ForegroundWatch::ForegroundWatch(ForegroundBackend backend, std::unique_ptr<FocusSource> source, QObject* parent)
    : QObject(parent), m_backend(source ? backend : ForegroundBackend::X11), m_source(std::move(source)) {
    Listen();
}

ForegroundWatch::~ForegroundWatch() = default;

void ForegroundWatch::Listen() {
    DebugOut(std::string("ForegroundProgram: backend ") + ForegroundBackendName(m_backend) + "\n");
    if (m_source) connect(m_source.get(), &FocusSource::focusChanged, this, &ForegroundWatch::changed);
}

bool ForegroundWatch::Answering() const { return m_source && m_source->Answering(); }

ForegroundProgramInfo ForegroundWatch::Current() const {
    if (Answering()) return ForegroundProgramOf(m_source->FocusedPid());
    return ForegroundProgram();
}

}  // namespace kestrava
