/*
 * Decodes a bounded number of bytes and walks the text once, line by line, filling a hash that
 * Value searches and a parallel list that gives Keys the file order. Section and key names are
 * lower-cased both when stored and when looked up. A file that cannot be opened gives an empty
 * SkinFile, whose lookups find nothing.
 */
#include "configurator/skin/SkinFile.h"

#include <QFile>
#include <QStringDecoder>

namespace kestrava {

namespace {

QString DecodeSkinText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return utf16(QByteArrayView(bytes).sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Converting to QString is what runs the decoder, so hasError() has to be asked afterwards.
    // One invalid sequence sends the whole file to Latin-1, which accepts any byte.
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

QString Unquote(QString value) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

}  // namespace

SkinFile SkinFile::Parse(const QByteArray& bytes) {
    SkinFile file;
    const QString text = DecodeSkinText(bytes.left(kMaxSkinFileBytes));
    QString current;  // the section being read; null when it is a later duplicate
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0) continue;
            const QString name = line.sliced(1, close - 1).trimmed().toString().toLower();
            // Later sections of the same name are never searched.
            current = file.sections_.contains(name) ? QString() : name;
            if (!current.isNull()) file.sections_.insert(current, {});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The first '=' splits the line, so a=b=c stores "b=c" under a; a line starting with '='
        // has no key and is dropped.
        if (current.isNull() || equals <= 0) continue;
        const QString key = line.first(equals).trimmed().toString().toLower();
        QHash<QString, QString>& keys = file.sections_[current];
        if (!keys.contains(key)) {
            file.keyOrder_[current].append(key);
            // Blanks go before the quotes, so blanks inside quotes survive, and the length limit
            // counts only what was between them.
            keys.insert(key, Unquote(line.sliced(equals + 1).trimmed().toString()).left(kMaxSkinValueLength));
        }
    }
    return file;
}

SkinFile SkinFile::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return Parse(file.read(kMaxSkinFileBytes));
}

QString SkinFile::Value(const QString& section, const QString& key) const {
    const auto found = sections_.constFind(section.trimmed().toLower());
    if (found == sections_.constEnd()) return QString();
    return found->value(key.trimmed().toLower());
}

QStringList SkinFile::Keys(const QString& section) const {
    return keyOrder_.value(section.trimmed().toLower());
}

QString ReadSkinValue(const QString& skinFilePath, const QString& section, const QString& key) {
    return SkinFile::Load(skinFilePath).Value(section, key);
}

}  // namespace kestrava
