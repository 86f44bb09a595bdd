// The generated skin folder: every file, picture and "BUTTONPOS" entry the windows read.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegion>
#include <QTemporaryDir>

#include "configurator/skin/SkinButtonPos.h"
#include "configurator/skin/SkinFile.h"
#include "configurator/skin/SkinPicture.h"
#include "tests/skins/SkinSetExpectations.h"

namespace kestrava::test {
namespace {

// Tests the skin folder from the side of the windows that read it. The parameterised tests run
// once per entry of ExpectedWindows: the fixture loads the description file and its Normal
// picture, whose size becomes the reference for the other pictures, the control rectangles and the
// outline built from the mask. The plain tests then check the folder's file list, the main window
// and the geometry of the keyboard keys. The last test runs the generator into two temporary
// folders and compares content hashes with the built folder.
const char* const kPictureKeys[] = {"Mask", "Normal", "Over", "Down"};

class SkinSetTest : public ::testing::TestWithParam<ExpectedWindow> {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
    // description file and a non-empty size_. The application object comes first because the
    // pictures are loaded afterwards.
    void SetUp() override {
        EnsureGuiApplication();
        path_ = SkinFolder() + QString::fromLatin1(GetParam().file);
        ASSERT_TRUE(QFile::exists(path_)) << path_.toStdString();
        skin_ = SkinFile::Load(path_);
        size_ = LoadSkinPicture(PicturePath("Normal"), normal_);
        ASSERT_FALSE(size_.isEmpty());
    }

    // An empty value would yield the folder path itself, so the picture test asserts that the
    // value is present before it loads anything.
    QString PicturePath(const char* key) const {
        return SkinFolder() + skin_.Value(QStringLiteral("SCREEN"), QString::fromLatin1(key));
    }

    QRect ControlRect(int key) const {
        return SkinRect(
            ParseButtonPos(skin_.Value(QStringLiteral("BUTTONPOS"), QString::number(key)).toStdU16String()));
    }

    QString path_;
    SkinFile skin_;
    QImage normal_;
    // Size of the Normal picture, against which the other pictures and the control rectangles are
    // measured.
    QSize size_;
};

TEST_P(SkinSetTest, EveryPictureLoadsWithTheWindowsSize) {
    std::vector<const char*> keys(std::begin(kPictureKeys), std::end(kPictureKeys));
    // The key for the disabled picture varies by window: skin_Config.ini uses "Disable", the
    // others "Disabled".
    keys.push_back(GetParam().disabledKey);
    for (const char* key : keys) {
        const QString value = skin_.Value(QStringLiteral("SCREEN"), QString::fromLatin1(key));
        ASSERT_FALSE(value.isEmpty()) << key;
        QImage picture;
        EXPECT_EQ(LoadSkinPicture(PicturePath(key), picture), size_) << key;
    }
    if (GetParam().panel) {
        EXPECT_EQ(size_, QSize(781, 267));
    }
}

TEST_P(SkinSetTest, EveryControlIsPlacedInsideTheOutlineWithoutOverlap) {
    QImage mask;
    LoadSkinPicture(PicturePath("Mask"), mask);
    const std::optional<QRegion> outline = CreateRegionFromMask(mask);
    // Fatal, because the outline is dereferenced for every key below.
    ASSERT_TRUE(outline.has_value());
    std::vector<QRect> placed;
    for (int key : GetParam().keys) {
        const QString value = skin_.Value(QStringLiteral("BUTTONPOS"), QString::number(key));
        ASSERT_FALSE(value.isEmpty()) << "key " << key;
        const SkinButtonPos entry = ParseButtonPos(value.toStdU16String());
        const QRect rect = SkinRect(entry);
        EXPECT_FALSE(SkinName(entry).isEmpty()) << "key " << key;
        EXPECT_FALSE(rect.isEmpty()) << "key " << key;
        EXPECT_TRUE(QRect(QPoint(0, 0), size_).contains(rect)) << "key " << key;
        // Subtracting the outline leaves the pixels of the control that the mask would hide; a
        // single one fails the check.
        EXPECT_TRUE((QRegion(rect) - *outline).isEmpty()) << "key " << key << " is cut by the mask";
        // Each rectangle is compared with those placed before it and added only afterwards, so
        // every pair is tested once and none against itself. The 19 keys of skin_Config.ini give
        // 171 pairs. Controls that merely touch share no pixel and pass.
        for (const QRect& other : placed) {
            EXPECT_FALSE(other.intersects(rect)) << "key " << key << " overlaps another control";
        }
        placed.push_back(rect);
    }
}

TEST_P(SkinSetTest, TextRectanglesLieInsideTheVisibleWindow) {
    QImage mask;
    LoadSkinPicture(PicturePath("Mask"), mask);
    // If no region can be made, the empty fallback makes every text rectangle stick out, so the
    // test fails for windows with texts instead of dereferencing nothing.
    const QRegion outline = CreateRegionFromMask(mask).value_or(QRegion());
    for (const QRect& text : GetParam().textRects) {
        EXPECT_TRUE((QRegion(text) - outline).isEmpty())
            << text.x() << "," << text.y() << " " << text.width() << "x" << text.height();
    }
}

TEST_P(SkinSetTest, MaskHasTheWindowsSizeAndOnlyPureWhiteOutside) {
    QImage mask;
    ASSERT_EQ(LoadSkinPicture(PicturePath("Mask"), mask), size_);
    const QRegion outline = CreateRegionFromMask(mask).value_or(QRegion());
    const QRegion whole(QRect(QPoint(0, 0), size_));
    if (GetParam().panel) {
        // The exclusive-or keeps pixels found in just one of the two regions, so an empty result
        // means the outline equals the full rectangle.
        EXPECT_TRUE((outline ^ whole).isEmpty()) << "a page fills its whole area";
    } else {
        // Cut corners only: the window keeps nearly all of its rectangle.
        EXPECT_FALSE((whole - outline).isEmpty());
        EXPECT_TRUE(outline.contains(QRect(20, 20, size_.width() - 40, size_.height() - 40)));
    }
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            // qRgb sets alpha to 255, so a translucent black or white pixel fails too. The fatal
            // check stops at the first bad pixel rather than reporting thousands.
            const QRgb pixel = mask.pixel(x, y);
            ASSERT_TRUE(pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 0))
                << "mask is not two-coloured at " << x << "," << y;
        }
    }
}

TEST_P(SkinSetTest, StatePicturesDifferWhereControlsAre) {
    // Without controls anyDiffers could never become true; skin_wait.ini is such a window.
    if (GetParam().keys.empty()) return;
    QImage down;
    LoadSkinPicture(PicturePath("Down"), down);
    bool anyDiffers = false;
    for (int key : GetParam().keys) {
        const QRect rect = ControlRect(key);
        // One differing control is enough here; the keyboard test further down demands a
        // difference for every key.
        anyDiffers = anyDiffers || normal_.copy(rect) != down.copy(rect);
    }
    EXPECT_TRUE(anyDiffers) << "pressed buttons look like normal ones";
    // Outside every control the pictures are the same background.
    QRegion controls;
    for (int key : GetParam().keys) controls += ControlRect(key);
    const QRect probe(0, 0, size_.width(), size_.height());
    int sameOutside = 0;
    int outside = 0;
    // Sampling every third pixel in both directions keeps this quick: a 781 x 267 page needs 261 x
    // 89 = 23229 probes. QRect's bottom and right are the last pixels inside, hence the inclusive
    // bounds.
    for (int y = probe.top(); y <= probe.bottom(); y += 3) {
        for (int x = probe.left(); x <= probe.right(); x += 3) {
            if (controls.contains(QPoint(x, y))) continue;
            ++outside;
            sameOutside += normal_.pixel(x, y) == down.pixel(x, y);
        }
    }
    // Comparing totals gives one failure with both counts instead of one per pixel.
    EXPECT_EQ(sameOutside, outside);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, SkinSetTest, ::testing::ValuesIn(ExpectedWindows()),
                         [](const ::testing::TestParamInfo<ExpectedWindow>& info) {
                             // Test names may not contain a dot, so the ".ini" ending is cut:
                             // "skin_wait.ini" becomes "skin_wait".
                             QString name = QString::fromLatin1(info.param.file);
                             name.chop(4);
                             return name.toStdString();
                         });

TEST(SkinSet, FolderHoldsTheElevenDescriptionFiles) {
    const QStringList files = QDir(SkinFolder()).entryList({QStringLiteral("*.ini")}, QDir::Files);
    // Together with the lookups below, the count rules out extra description files. The lookups
    // are case-sensitive, so "Skin_" and "skin_" are different names.
    EXPECT_EQ(files.size(), 11) << files.join(QLatin1Char(' ')).toStdString();
    for (const ExpectedWindow& w : ExpectedWindows()) {
        EXPECT_TRUE(files.contains(QString::fromLatin1(w.file))) << w.file;
    }
}

TEST(SkinSet, MainWindowKeepsThePanelAreaFreeAndNamesItsDriverVersion) {
    const SkinFile skin = SkinFile::Load(SkinFolder() + QStringLiteral("skin_Config.ini"));
    const QRect panelArea(1, 100, 781, 267);
    // Relies on skin_Config.ini staying the first entry of ExpectedWindows, as the file above is
    // loaded by name.
    for (int key : ExpectedWindows().front().keys) {
        const QRect rect = SkinRect(
            ParseButtonPos(skin.Value(QStringLiteral("BUTTONPOS"), QString::number(key)).toStdU16String()));
        EXPECT_FALSE(rect.intersects(panelArea)) << "key " << key;
    }
    EXPECT_FALSE(skin.Value(QStringLiteral("Driver_Version"), QStringLiteral("Driver_Version")).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The keyboard picture

struct KeyPlace {
    int position;
    QRect rect;
};

// Position i is stored under "BUTTONPOS" key i + 40, so positions 0 to 113 cover keys 40 to 153
// and position 72 is key 112. The vector index equals the position, which the tests below use to
// address keys directly.
std::vector<KeyPlace> KeyboardKeys() {
    const SkinFile skin = SkinFile::Load(SkinFolder() + QStringLiteral("skin_main.ini"));
    std::vector<KeyPlace> keys;
    for (int i = 0; i < 114; ++i) {
        keys.push_back(
            {i, SkinRect(ParseButtonPos(
                    skin.Value(QStringLiteral("BUTTONPOS"), QString::number(i + 40)).toStdU16String()))});
    }
    return keys;
}

TEST(KeyboardPicture, HoldsAllPositionsAsKeyCapsOfUsableSize) {
    const auto keys = KeyboardKeys();
    ASSERT_EQ(keys.size(), 114u);
    for (const KeyPlace& k : keys) {
        EXPECT_GE(k.rect.width(), 20) << k.position;
        EXPECT_GE(k.rect.height(), 20) << k.position;
        EXPECT_TRUE(QRect(0, 0, 781, 267).contains(k.rect)) << k.position;
    }
}

// Rows of the default key matrix must read left to right on one line, as on a real keyboard.
TEST(KeyboardPicture, MatrixRunsReadLeftToRightOnOneRow) {
    const auto keys = KeyboardKeys();
    // First and last position of each run, both inclusive. Positions 44 and 57 start their rows
    // and are checked through leftColumn instead.
    const std::vector<std::pair<int, int>> runs = {
        {0, 15},   // Esc, F1..F12, Print Screen, Scroll Lock, Pause
        {16, 29},  // grave .. Backspace
        {30, 40},  // Tab, Q..P
        {41, 42},  // brackets
        {45, 55},  // A..L, semicolon, apostrophe
        {58, 68},  // Z..M, comma, period, slash, right Shift
        {69, 76},  // bottom row
    };
    for (auto [first, last] : runs) {
        for (int i = first + 1; i <= last; ++i) {
            EXPECT_EQ(keys[i].rect.top(), keys[first].rect.top()) << "position " << i;
            // right() is the last pixel column inside a key, so a key ending at column 39 allows
            // the next to start at 40.
            EXPECT_GT(keys[i].rect.left(), keys[i - 1].rect.right()) << "position " << i;
        }
    }
    // Rows go downwards: Esc, grave, Tab, Caps Lock, left Shift, left Ctrl.
    const int leftColumn[] = {0, 16, 30, 44, 57, 69};
    for (int i = 1; i < 6; ++i) {
        EXPECT_GT(keys[leftColumn[i]].rect.top(), keys[leftColumn[i - 1]].rect.bottom());
        EXPECT_EQ(keys[leftColumn[i]].rect.left(), keys[leftColumn[0]].rect.left());
    }
    // Space is the widest key; the six macro keys form a column left of Esc.
    for (const KeyPlace& k : keys) {
        // Space itself is skipped, since it cannot be narrower than itself.
        if (k.position != 72) {
            EXPECT_LT(k.rect.width(), keys[72].rect.width());
        }
    }
    for (int m = 108; m <= 113; ++m) {
        EXPECT_EQ(keys[m].rect.left(), keys[108].rect.left());
        EXPECT_LT(keys[m].rect.right(), keys[0].rect.left());
        // The first macro key has no predecessor in the column to lie below.
        if (m > 108) {
            EXPECT_GT(keys[m].rect.top(), keys[m - 1].rect.bottom());
        }
    }
}

TEST(KeyboardPicture, KeysDoNotOverlapAndPressedLooksDiffer) {
    const auto keys = KeyboardKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            EXPECT_FALSE(keys[i].rect.intersects(keys[j].rect))
                << keys[i].position << " and " << keys[j].position;
        }
    }
    // This test has no fixture, so it must create the application itself before loading pictures.
    EnsureGuiApplication();
    QImage normal, down;
    LoadSkinPicture(SkinFolder() + QStringLiteral("main_normal.png"), normal);
    LoadSkinPicture(SkinFolder() + QStringLiteral("main_down.png"), down);
    for (const KeyPlace& k : keys) {
        EXPECT_NE(normal.copy(k.rect), down.copy(k.rect)) << k.position;
    }
}

// ---------------------------------------------------------------------------------------------
// Determinism: the generator run again writes the very same bytes.

QMap<QString, QByteArray> FolderDigest(const QString& folder) {
    QMap<QString, QByteArray> digest;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // Paths relative to the folder make digests of different folders comparable.
        digest.insert(QDir(folder).relativeFilePath(path),
                      QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return digest;
}

// Runs the generator into the folder and returns its digest, or an empty map if the process does
// not finish within 120 seconds or exits with a non-zero code. The offscreen platform removes the
// need for a display, and leak detection is off so that an AddressSanitizer leak report cannot
// turn a good run into a failing exit code.
QMap<QString, QByteArray> Generate(const QString& folder) {
    QProcess generator;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    generator.setProcessEnvironment(env);
    generator.start(QStringLiteral(KESTRAVA_SKINGEN), {folder});
    if (!generator.waitForFinished(120000) || generator.exitCode() != 0) return {};
    return FolderDigest(folder);
}

TEST(SkinGenerator, TwoRunsWriteIdenticalFilesMatchingTheBuiltFolder) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const auto a = Generate(first.path());
    const auto b = Generate(second.path());
    // Must come before the comparison: two failed runs would both return empty maps and compare
    // equal. The expected total is 66 files.
    ASSERT_EQ(a.size(), 11 * 6);  // eleven files, each with five pictures
    EXPECT_EQ(a, b);
    // Also fails if the built folder holds a stray file, because the digest includes every
    // readable file, subfolders included.
    EXPECT_EQ(a, FolderDigest(SkinFolder()));
}

}  // namespace
}  // namespace kestrava::test
