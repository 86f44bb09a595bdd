#include "monitor/service/GameFileMatch.h"

#include <algorithm>

#include "platform/base/WineProgram.h"

namespace kestrava::ostrum {
namespace {

// The field need not end in 0.
std::u16string_view TextOf(const char16_t (&gameFile)[kGameFileUnits]) {
    return {gameFile, static_cast<size_t>(std::find(gameFile, gameFile + kGameFileUnits, u'\0') - gameFile)};
}

QString TargetOf(std::u16string_view text, ForegroundSource& resolver) {
    QString path = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    if (path.startsWith('/')) return QString::fromStdString(resolver.ResolveLinks(path.toStdString()));
    if (IsWindowsDrivePath(path.toStdString())) path.replace('/', '\\');  // as the Wine side writes it
    return path;
}

bool SamePath(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a file lies inside a Steam library ("Race/race.exe" of "C:\...\steamapps\common\Race\race.exe"):
// the same on Windows and under Proton, which runs the game from the Linux library through
// drive Z:, and the same in every library the game may be installed to. Empty outside one.
QString SteamLibraryPart(QString path) {
    static const QString kCommon = QStringLiteral("/steamapps/common/");
    path.replace('\\', '/');
    const qsizetype at = path.lastIndexOf(kCommon, -1, Qt::CaseInsensitive);
    return at < 0 ? QString() : path.mid(at + kCommon.size());
}

}  // namespace

ForegroundNames::ForegroundNames(const ForegroundPaths& paths)
    : image(QString::fromStdString(paths.image)),
      windowsPath(QString::fromStdString(paths.windowsPath)),
      hostPath(QString::fromStdString(paths.hostPath)),
      steamPart(SteamLibraryPart(windowsPath.isEmpty() ? image : windowsPath)),
      steamAppId(paths.steamAppId) {}

const GameFileTarget& GameFileTargets::Of(int profile, const char16_t (&gameFile)[kGameFileUnits],
                                          ForegroundSource& resolver) {
    Entry& entry = entries_.at(static_cast<size_t>(profile));
    const std::u16string_view text = TextOf(gameFile);
    if (!entry.known || entry.text != text) {
        entry.text.assign(text);
        entry.target.path = text.empty() ? QString() : TargetOf(text, resolver);
        entry.target.steamPart = SteamLibraryPart(entry.target.path);
        entry.target.steamAppId = entry.target.steamPart.isEmpty() ? 0 : resolver.SteamAppIdOf(entry.target.path.toStdString());
        entry.known = true;
    }
    return entry.target;
}

void GameFileTargets::Forget() {
    for (Entry& entry : entries_) entry.known = false;
}

bool GameFileMatches(const GameFileTarget& target, const ForegroundNames& front) {
    if (target.path.isEmpty()) return false;
    // Steam's id names the game whatever program runs it: a launcher, Proton, or only gamescope knows.
    if (target.steamAppId != 0 && target.steamAppId == front.steamAppId) return true;
    return SamePath(target.path, front.image) || SamePath(target.path, front.windowsPath) ||
           SamePath(target.path, front.hostPath) || SamePath(target.steamPart, front.steamPart);
}

}  // namespace kestrava::ostrum
