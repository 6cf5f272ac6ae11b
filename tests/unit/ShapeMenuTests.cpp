/*
 * Checks the curve popup menu by reading each built menu back into plain Line records and
 * comparing whole lists, so order, ids, text and every flag must match. Each expected menu is a
 * header, then the user curves or a disabled placeholder, then a separator, a factory sub-menu and
 * two fixed commands. The fixture redirects the home folder through TempHome, so the files that
 * listUserShapes finds are exactly those the test writes. Separate tests cover display names, the
 * 899-file cap, mapping menu ids back to files, and opening the curve folder through a SystemShell
 * override.
 */
#include "editor/ShapeMenu.h"
#include "editor/SystemShell.h"
#include "editor/look/LiquidLook.h"
#include "shapes/CurveTables.h"
#include "common/TempHome.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The literals hold UTF-8 bytes; decoding them gives the same juce::String that names read from
// files produce.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// One line of a menu as the user would read it.
struct Line
{
    int id = 0;
    juce::String text;
    bool enabled = false;
    bool header = false;
    bool separator = false;
    bool hasSubMenu = false;

    // All six fields take part, so a difference in any flag fails the comparison.
    bool operator==(const Line& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled && header == other.header
               && separator == other.separator && hasSubMenu == other.hasSubMenu;
    }
};

// GoogleTest finds this through argument lookup, since it sits in Line's namespace, and prints
// readable lines in failure messages.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << "{" << line.id << ", \"" << line.text << "\", " << (line.enabled ? "enabled" : "disabled")
        << (line.header ? ", header" : "") << (line.separator ? ", separator" : "")
        << (line.hasSubMenu ? ", sub-menu" : "") << "}";
}

std::vector<Line> linesOf(const juce::PopupMenu& menu)
{
    std::vector<Line> lines;
    // The iterator walks only the top level; a sub-menu is recorded just as the hasSubMenu flag.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({ item.itemID, item.text, item.isEnabled, item.isSectionHeader, item.isSeparator,
                          item.subMenu != nullptr });
        // Every item read is also checked to carry no tick.
        EXPECT_FALSE(item.isTicked) << item.text;
    }
    return lines;
}

// Returns the first item's sub-menu, or null when no item has one; these menus have one, the
// factory list.
const juce::PopupMenu* subMenuOf(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The lines every menu has after the user curves.
std::vector<Line> tail()
{
    // A separator, the sub-menu entry with id 0, then the two commands.
    return { { 0, {}, true, false, true, false },
             { 0, "Copier une courbe d'usine pour la retoucher", true, false, false, true },
             { menuIdSimplePump, "Repartir d'une pompe simple", true, false, false, false },
             { menuIdOpenFolder, "Ouvrir le dossier de mes courbes", true, false, false, false } };
}

std::vector<Line> expectedMenu(const std::vector<Line>& userLines)
{
    std::vector<Line> lines { { 0, "MES COURBES", true, true, false, false } };
    lines.insert(lines.end(), userLines.begin(), userLines.end());
    const auto rest = tail();
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

class ShapeMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "needs a home folder the test can redirect";
    }

    // Rebuilt from the live listing on each call, so files written earlier in a test are picked
    // up.
    juce::PopupMenu menuForFolder() { return buildShapeMenu(Uvo::listUserShapes(), &look); }

    TempHome home;
    LiquidLook look;
};

TEST_F(ShapeMenu, EmptyOrMissingFolderShowsThePlaceholderAndTheFixedItems)
{
    const auto placeholder = Line {
        menuIdPlaceholder, utf8("(aucune pour l'instant : dessine, puis ENREGISTRER)"), false, false, false, false
    };

    // A fresh TempHome has no curve folder yet, which gives the missing-folder case.
    EXPECT_EQ(linesOf(menuForFolder()), expectedMenu({ placeholder })) << "folder missing";

    ASSERT_TRUE(home.curveFolder().createDirectory().wasOk());
    // A file not ending in .uvoshape is not listed, so the placeholder stays.
    home.curveFolder().getChildFile("notes.txt").replaceWithText("not a curve");
    EXPECT_EQ(linesOf(menuForFolder()), expectedMenu({ placeholder })) << "folder without curve files";
}

TEST_F(ShapeMenu, FactorySubMenuHoldsTheTwelveCurvesAsStored)
{
    const auto menu = menuForFolder();
    const auto* factory = subMenuOf(menu);
    ASSERT_NE(factory, nullptr);

    std::vector<Line> expected;
    // Factory ids run consecutively from menuIdFactoryBase, in table order.
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        expected.push_back({ menuIdFactoryBase + i, Uvo::factoryCurveNames[i], true, false, false, false });

    EXPECT_EQ(linesOf(*factory), expected);
    EXPECT_EQ(expected.front().text, "Splash");
    EXPECT_EQ(expected.back().text, "Backwash");
}

TEST_F(ShapeMenu, UserCurvesAreListedByPathIgnoringCaseUnderTheirDisplayNames)
{
    // Files are written out of order; the expected ids 100 to 103 follow the sorted order, where
    // "A" comes before "b" because case is ignored.
    home.writeCurveFile("b.uvoshape", "x");
    home.writeCurveFile("A.uvoshape", "x");
    home.writeCurveFile("Kick.alt.uvoshape", "x");
    home.writeCurveFile(utf8("\xc3\xa9t\xc3\xa9.uvoshape"), "x");

    // "été" sorts after the ASCII names: its first byte is above them all.
    EXPECT_EQ(linesOf(menuForFolder()),
              expectedMenu({ { 100, "A", true, false, false, false },
                             { 101, "b", true, false, false, false },
                             { 102, "Kick.alt", true, false, false, false },
                             { 103, utf8("\xc3\xa9t\xc3\xa9"), true, false, false, false } }));
}

// The cases show that only the last dot cuts, that a name without a dot is kept whole, and that
// ".uvoshape" is shown unchanged.
TEST(ShapeMenuDisplayName, IsThePartAfterTheLastSeparatorAndBeforeTheLastDot)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const struct
    {
        const char* fileName;
        const char* shown;
    } cases[] = { { "Kick.uvoshape", "Kick" },
                  { "Kick.alt.uvoshape", "Kick.alt" },
                  { "NoDot", "NoDot" },
                  { "\xc3\xa9t\xc3\xa9.uvoshape", "\xc3\xa9t\xc3\xa9" },
                  { ".uvoshape", ".uvoshape" } };

    for (const auto& c : cases)
        EXPECT_EQ(shapeDisplayName(folder.getChildFile(utf8(c.fileName))), utf8(c.shown)) << c.fileName;
}

TEST(ShapeMenuLongList, StopsAt899FilesWithADisabledEllipsis)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // Names are zero-padded to four digits, so text order matches number order.
    const auto filesNamed = [&folder](int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add(folder.getChildFile(juce::String(i).paddedLeft('0', 4) + ".uvoshape"));
        return files;
    };

    LiquidLook look;

    {
        // With exactly 899 files, the menu is the header, 899 user lines and the tail, with no
        // ellipsis.
        const auto lines = linesOf(buildShapeMenu(filesNamed(899), &look));
        ASSERT_EQ(lines.size(), 1u + 899u + tail().size());
        // Index 899 is the last user line, because index 0 is the header.
        EXPECT_EQ(lines[899].id, menuIdUserShapeBase + 898);
        EXPECT_TRUE(lines[900].separator) << "899 files: all listed, no ellipsis";
    }

    // With 1200 files, the first 899 are listed, followed by one disabled ellipsis line; the other
    // 301 files get no line.
    const auto files = filesNamed(1200);
    const auto lines = linesOf(buildShapeMenu(files, &look));
    ASSERT_EQ(lines.size(), 1u + 899u + 1u + tail().size());
    EXPECT_EQ(lines[899].id, menuIdUserShapeBase + 898);
    EXPECT_EQ(lines[899].text, "0898");
    EXPECT_EQ(lines[900], (Line { menuIdMoreShapes, utf8("\xe2\x80\xa6"), false, false, false, false }));

    // No user-curve id reaches the factory range.
    for (const auto& line : lines)
        if (line.id >= menuIdUserShapeBase && !line.hasSubMenu)
            EXPECT_LT(line.id, menuIdFactoryBase);
}

// Ids 100 and 101 name the two entries. Any other id, whether past the list's end, below 100 or
// negative, gives a default File.
TEST(ShapeMenuIds, MapToEntriesOfTheCapturedList)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const juce::Array<juce::File> files { folder.getChildFile("a.uvoshape"), folder.getChildFile("b.uvoshape") };

    EXPECT_EQ(shapeFileForMenuId(100, files), files[0]);
    EXPECT_EQ(shapeFileForMenuId(101, files), files[1]);

    for (const auto id : { 102, 998, 99, 1000, 1011, 2, 3, 0, -1, -2 })
        EXPECT_EQ(shapeFileForMenuId(id, files), juce::File()) << id;
}

class ShapeFolderOpening : public ShapeMenu
{
};

TEST_F(ShapeFolderOpening, CreatesTheFolderAndHandsItToTheFileBrowser)
{
    juce::Array<juce::File> opened;
    // Within this scope the override replaces the file and URL openers. The first lambda records
    // the folder it is handed and reports success.
    const SystemShell::ScopedOverride shell([&opened](const juce::File& f) { return opened.add(f), true; },
                                            [](const juce::URL&) { return false; });

    // A fresh home has no curve folder, so creating it is part of what is checked.
    ASSERT_FALSE(home.curveFolder().exists());
    EXPECT_TRUE(openUserShapeFolder());
    EXPECT_TRUE(home.curveFolder().isDirectory());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], home.curveFolder());
}

TEST_F(ShapeFolderOpening, FailsWhenTheBrowserRefusesOrTheFolderCannotBeMade)
{
    int calls = 0;
    const SystemShell::ScopedOverride refusing([&calls](const juce::File&) { return ++calls, false; },
                                               [](const juce::URL&) { return false; });
    // The folder is made and handed over once; the refusal makes the call return false.
    EXPECT_FALSE(openUserShapeFolder());
    EXPECT_EQ(calls, 1);

    // A plain file where the folder's parent should be: the folder cannot be created.
    const SystemShell::ScopedOverride accepting([&calls](const juce::File&) { return ++calls, true; },
                                                [](const juce::URL&) { return false; });
    // The folder and then its parent are removed, so a plain file can take the parent's path.
    ASSERT_TRUE(home.curveFolder().deleteRecursively());
    ASSERT_TRUE(home.curveFolder().getParentDirectory().deleteRecursively());
    ASSERT_TRUE(home.curveFolder().getParentDirectory().replaceWithText("in the way"));
    EXPECT_FALSE(openUserShapeFolder());
    EXPECT_EQ(calls, 1) << "nothing handed to the browser";
}
} // namespace
