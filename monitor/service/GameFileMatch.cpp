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
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

ForegroundNames::ForegroundNames(const ForegroundPaths& paths)
    : image(QString::fromStdString(paths.image)),
      windowsPath(QString::fromStdString(paths.windowsPath)),
      hostPath(QString::fromStdString(paths.hostPath)) {}

const QString& GameFileTargets::Of(int profile, const char16_t (&gameFile)[kGameFileUnits],
                                   ForegroundSource& resolver) {
    Entry& entry = entries_.at(static_cast<size_t>(profile));
    const std::u16string_view text = TextOf(gameFile);
    if (!entry.known || entry.text != text) {
        entry.text.assign(text);
        entry.target = text.empty() ? QString() : TargetOf(text, resolver);
        entry.known = true;
    }
    return entry.target;
}

void GameFileTargets::Forget() {
    for (Entry& entry : entries_) entry.known = false;
}

bool GameFileMatches(const QString& target, const ForegroundNames& front) {
    if (target.isEmpty()) return false;
    return SamePath(target, front.image) || SamePath(target, front.windowsPath) ||
           SamePath(target, front.hostPath);
}

}  // namespace kestrava::ostrum
