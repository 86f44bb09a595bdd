#pragma once
// The user-interface texts, looked up by number, from "lang/<language>.lang" beside the programs.
//
// File format: UTF-8 (a BOM is allowed), one entry per line "NUMBER<TAB>TEXT"; empty lines and
// lines starting with '#' are ignored. In TEXT, "\n" is a line break, "\t" a tab and "\\" a
// backslash; any other backslash stays as it is. Numbers are 0..65535; the first entry of a
// number wins. Lines longer than kMaxLineBytes, files larger than kMaxFileBytes and malformed
// lines are skipped; texts are cut to kMaxTextLength UTF-16 units.

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace kestrava {

class StringTable {
  public:
    static constexpr int kMaxNumber = 65535;
    static constexpr qsizetype kMaxTextLength = 519;
    static constexpr qsizetype kMaxLineBytes = 8192;
    static constexpr qint64 kMaxFileBytes = 4 << 20;

    StringTable() = default;

    // The table for the user's locale from the running program's folder + "/lang/".
    static StringTable ForProgram();
    // The table of language (two-letter code) in folder; English when that file is missing
    // or the code is not a plain language code.
    static StringTable FromFolder(const QString& folder, const QString& language);
    static StringTable FromFile(const QString& path);
    static StringTable Parse(const QByteArray& bytes);

    // The text of number, or "" when the table has no such number.
    QString Text(int number) const;
    // The texts of first .. last in order (a window's list of strings).
    QStringList Texts(int first, int last) const;
    qsizetype Count() const { return texts_.size(); }
    // The language code of the file the texts came from ("" when none was read).
    QString Language() const { return language_; }

  private:
    QHash<int, QString> texts_;
    QString language_;
};

// The two-letter language code of a locale ("de" for de_DE); "en" for the C locale.
QString LanguageCode(const QLocale& locale);

}  // namespace kestrava
