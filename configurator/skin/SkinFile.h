#pragma once
// Skin description files: INI-like text read with private-profile semantics.
//
// What the skin set relies on (the generator in skins/ writes files to match):
// - Files are UTF-8 (a UTF-8 BOM is allowed), UTF-16LE with BOM, or 8-bit Latin-1 when not
//   valid UTF-8; CR LF or LF line ends. At most 4 MiB of a file is read.
// - "[SECTION]" lines open sections; "key=value" lines inside them. Section and key names are
//   matched ignoring case and blanks around them. The first section of a name is the one
//   searched, and the first key of a name in it wins.
// - Lines whose first non-blank character is ';' or '#' are comments.
// - Values have blanks around them removed; one pair of matching quotes ('...' or "...")
//   around the whole value is removed too. At most 4095 characters of a value are returned.
// - Picture values are paths relative to the skin folder ("Skins/" beside the programs);
//   '\' in them is taken as '/' so files written for Windows work unchanged. Pictures are
//   BMP, PNG, JPEG or GIF; alpha is ignored (a mask pixel is white only when its red, green
//   and blue are all 255). All pictures of one window have the same size.
// - Section "SCREEN": Mask, Normal, Down, Over, Disabled (the main window "skin_Config.ini"
//   names its disabled picture "Disable").
// - Section "BUTTONPOS": "NUMBER=name,left,top,width,height[,more...],text"; see SkinButtonPos.h.

#include <QHash>
#include <QString>
#include <QStringList>

namespace kestrava {

constexpr qsizetype kMaxSkinValueLength = 4095;
constexpr qint64 kMaxSkinFileBytes = 4 << 20;

// One skin file parsed once, so a window placing many controls does not re-read it.
class SkinFile {
  public:
    SkinFile() = default;
    static SkinFile Load(const QString& path);
    static SkinFile Parse(const QByteArray& bytes);

    // The value, or "" when the section or key is missing.
    QString Value(const QString& section, const QString& key) const;
    // The keys of section (lower case) in file order, each once.
    QStringList Keys(const QString& section) const;

  private:
    // lower-cased "section" -> lower-cased "key" -> value (first of each wins)
    QHash<QString, QHash<QString, QString>> sections_;
    QHash<QString, QStringList> keyOrder_;
};

// Reads one value straight from the file, like the private-profile string function.
QString ReadSkinValue(const QString& skinFilePath, const QString& section, const QString& key);

}  // namespace kestrava
