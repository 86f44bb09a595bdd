#include <QString>

#include "monitor/service/MonitorCore.h"

namespace kestrava::ostrum {

bool GameFileMatches(const char16_t (&gameFile)[kGameFileUnits], const std::string& foregroundPath) {
    qsizetype length = 0;
    while (length < kGameFileUnits && gameFile[length] != 0) ++length;  // the field need not end in 0
    if (length == 0 || foregroundPath.empty()) return false;
    const QString game = QString::fromUtf16(gameFile, length);
    return game.compare(QString::fromStdString(foregroundPath), Qt::CaseInsensitive) == 0;
}

}  // namespace kestrava::ostrum
