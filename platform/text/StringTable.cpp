/*
 * Turns a language file into a hash from number to text. The loaders narrow down in steps:
 * ForProgram picks folder and locale, FromFolder picks the file, FromFile reads it and Parse
 * splits it into entries. Parse leaves the language empty; FromFolder fills it in afterwards. A
 * line that does not parse costs only itself, and a lookup that finds nothing yields an empty
 * string.
 */
#include "platform/text/StringTable.h"

#include "platform/base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kestrava {

namespace {

// Goes left to right and consumes both characters of an escape, so an escaped backslash followed
// by n stays a backslash and an n. A lone backslash at the end is copied.
QString Unescape(QStringView raw) {
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == u'n') {
                text += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                text += u'\t';
                ++i;
                continue;
            }
            if (next == u'\\') {
                text += u'\\';
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

// "NUMBER<TAB>": the number, or -1 when the line does not start with one in range.
int ParseNumber(const QByteArray& line, qsizetype& tab) {
    tab = line.indexOf('\t');
    // No tab gives -1 and an empty number gives 0. Five digits at most keep the sum below 100000,
    // so it cannot overflow before the range check.
    if (tab <= 0 || tab > 5) return -1;
    int number = 0;
    for (qsizetype i = 0; i < tab; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number <= StringTable::kMaxNumber ? number : -1;
}

// Lets no slash or dot through, so a language code cannot lead the file name out of the folder.
bool IsLanguageCode(const QString& code) {
    static const QRegularExpression plain(QStringLiteral("^[a-z]{2,3}$"));
    return plain.match(code).hasMatch();
}

}  // namespace

StringTable StringTable::Parse(const QByteArray& bytes) {
    StringTable table;
    QByteArray data = bytes.left(kMaxFileBytes);
    // Left in place, the mark would sit before the first line's number and make that line
    // malformed.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // The last line may end without a line break.
        if (end < 0) end = data.size();
        const qsizetype length = end - start;
        if (length > 0 && length <= kMaxLineBytes) {
            QByteArray line = data.mid(start, length);
            if (line.endsWith('\r')) line.chop(1);
            qsizetype tab = -1;
            const int number = line.startsWith('#') ? -1 : ParseNumber(line, tab);
            if (number >= 0 && !table.texts_.contains(number)) {
                const QString raw = QString::fromUtf8(line.mid(tab + 1));
                // The cut comes after unescaping, so an escape counts as one unit.
                table.texts_.insert(number, Unescape(raw).left(kMaxTextLength));
            }
        }
        start = end + 1;
    }
    return table;
}

StringTable StringTable::FromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return Parse(file.read(kMaxFileBytes));
}

StringTable StringTable::FromFolder(const QString& folder, const QString& language) {
    const QDir dir(folder);
    if (IsLanguageCode(language) && dir.exists(language + QStringLiteral(".lang"))) {
        StringTable table = FromFile(dir.filePath(language + QStringLiteral(".lang")));
        table.language_ = language;
        return table;
    }
    StringTable table = FromFile(dir.filePath(QStringLiteral("en.lang")));
    // With no English file either, the language stays empty along with the texts.
    if (dir.exists(QStringLiteral("en.lang"))) table.language_ = QStringLiteral("en");
    return table;
}

StringTable StringTable::ForProgram() {
    return FromFolder(QString::fromStdString(ProgramFolder()) + QStringLiteral("lang/"),
                      LanguageCode(QLocale::system()));
}

QString StringTable::Text(int number) const {
    return texts_.value(number);
}

QStringList StringTable::Texts(int first, int last) const {
    QStringList texts;
    // A missing number adds an empty string, so the text of first + i is at index i.
    for (int number = first; number <= last; ++number) texts.append(Text(number));
    return texts;
}

QString LanguageCode(const QLocale& locale) {
    if (locale.language() == QLocale::C) return QStringLiteral("en");
    // A language without a two-letter code gives an empty string, which FromFolder turns into
    // English.
    return QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
}

}  // namespace kestrava
