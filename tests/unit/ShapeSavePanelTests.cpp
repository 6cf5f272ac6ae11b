/*
 * Drives ShapeSavePanel as a user would: keys go into its name editor and clicks land at positions
 * inside its layout. Each call of its report callback is recorded as a saved flag and a name, in
 * order. The name editor posts its change notice, and the replace warning follows it, so
 * keystrokes are followed by a message pump; tests are skipped where messages cannot be pumped or
 * the home folder cannot be redirected. The fixture writes into a temporary home, keeps UI caches
 * alive for the panel's lifetime, and saves a fixed three-point shape whose round trip through the
 * file is checked.
 */
#include "common/TempHome.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/ShapeSavePanel.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using paneltest::character;
using paneltest::click;
using paneltest::key;
using paneltest::pumpMessages;

// One call of the panel's report callback.
struct Report
{
    bool saved = false;
    juce::String name;
};

// Three points with distinct values, so a save and load round trip shows any value that changed.
Uvo::ShapeData threePointShape()
{
    Uvo::ShapeData shape;
    shape.numPoints = 3;
    shape.points[0] = { 0.0f, 0.25f, 0.5f };
    shape.points[1] = { 0.4f, 0.75f, -0.25f };
    shape.points[2] = { 1.0f, 1.0f, 0.0f };
    return shape;
}

// A save panel at the editor's design size, with every report it makes recorded.
class SavePanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "needs a home folder the test can redirect";
        if (!paneltest::canPumpMessages())
            GTEST_SKIP() << "needs to run posted messages";
    }

    void TearDown() override
    {
        // The panel is destroyed and the queue drained while the fixture's other members, such as
        // reports, still exist.
        panel.reset();
        pumpMessages(); // nothing posted may outlive the test
    }

    ShapeSavePanel& open(const juce::String& initialName = "Ma courbe")
    {
        // The callback captures this, so the panel must not outlive the fixture; TearDown resets
        // it first.
        panel = std::make_unique<ShapeSavePanel>(shape, initialName,
                                                 [this](bool saved, juce::String name) {
                                                     reports.push_back({ saved, name });
                                                 });
        // The bounds checked in the first test assume this 920 by 400 size.
        panel->setBounds(0, 0, 920, 400);
        panel->setVisible(true); // as its owner shows it
        return *panel;
    }

    // Types one key into the name editor and lets its posted change notice run.
    void type(const juce::KeyPress& k)
    {
        // keyPressed is called directly, so no keyboard focus is needed.
        panel->getNameEditor().keyPressed(k);
        pumpMessages();
    }

    void typeText(const juce::String& text)
    {
        // One keystroke per character, each followed by a pump, so the warning is updated after
        // every key.
        for (auto ch : text)
            type(character(ch));
    }

    juce::Point<int> centreOf(juce::Rectangle<int> r) const { return r.getCentre(); }

    // Declared first, so the caches are built before the panel and released after it.
    const UiCacheGuard uiCaches;
    TempHome home;
    const Uvo::ShapeData shape = threePointShape();
    std::unique_ptr<ShapeSavePanel> panel;
    std::vector<Report> reports;
};

TEST_F(SavePanel, OpensWithTheInitialNameAndTheLayoutOfTheDesignSpace)
{
    auto& p = open();
    EXPECT_EQ(p.getNameEditor().getText(), "Ma courbe");
    EXPECT_FALSE(p.willReplace());
    // The card is centred: 290 + 340 / 2 = 460, half of 920. The editor is inset by 18 on each
    // side, 308 to 612, and the two buttons span that same width.
    EXPECT_EQ(p.getCardBounds(), juce::Rectangle<int>(290, 80, 340, 128));
    EXPECT_EQ(p.getNameEditor().getBounds(), juce::Rectangle<int>(308, 116, 304, 30));
    EXPECT_EQ(p.getCancelBounds(), juce::Rectangle<int>(308, 168, 110, 26));
    EXPECT_EQ(p.getConfirmBounds(), juce::Rectangle<int>(482, 168, 130, 26));
    EXPECT_TRUE(reports.empty());
}

TEST_F(SavePanel, WarnsOfAnExistingNameFromTheStartAndAfterEveryKeystroke)
{
    // Two names exist before the panel opens: the initial name and the one typed later.
    home.writeCurveFile("Ma courbe.uvoshape", "<UVOSHAPE points=\"0,0,0;1,1,0\"/>");
    home.writeCurveFile("Kick.uvoshape", "<UVOSHAPE points=\"0,0,0;1,1,0\"/>");

    auto& p = open();
    EXPECT_TRUE(p.willReplace()) << "REMPLACER from the start";

    // Selecting all makes the first key replace the whole text.
    p.getNameEditor().selectAll();
    type(character('K'));
    EXPECT_FALSE(p.willReplace()) << "K";
    typeText("ick");
    EXPECT_TRUE(p.willReplace()) << "Kick";
    type(character(' '));
    // The trailing space does not change the checked name, which is trimmed.
    EXPECT_TRUE(p.willReplace()) << "a trailing space is not part of the name";
    type(character('2'));
    EXPECT_FALSE(p.willReplace()) << "Kick 2";
    type(key(juce::KeyPress::backspaceKey));
    EXPECT_TRUE(p.willReplace()) << "back to Kick";
}

// A file of the typed name that the panel did not warn about is never replaced unseen: the
// first confirm shows REMPLACER, the second replaces.
TEST_F(SavePanel, AFileThePanelDidNotWarnAboutIsNotReplacedUnseen)
{
    const juce::String theirs = "<UVOSHAPE points=\"0,0,0;1,1,0\"/>";

    const struct
    {
        const char* how;
        bool byClick;
    } cases[] = { { "saved from another window while the panel was open", true },
                  { "typed and confirmed before the name's check ran", false } };

    for (const auto& c : cases)
    {
        reports.clear();
        home.curveFolder().deleteRecursively();
        // The click case opens as "Kick" before that file exists; the key case opens as "Kic" and
        // changes the text later.
        auto& p = open(c.byClick ? "Kick" : "Kic");
        ASSERT_FALSE(p.willReplace()) << c.how;

        // The file appears after opening, so the panel has shown no warning for it.
        const auto file = home.writeCurveFile("Kick.uvoshape", theirs);
        if (c.byClick)
            click(p, centreOf(p.getConfirmBounds()));
        else
        {
            // setText posts a change notice that has not run when Return arrives.
            p.getNameEditor().setText("Kick"); // its change notice is still in the queue
            p.keyPressed(key(juce::KeyPress::returnKey));
        }

        // The first confirm neither saves nor reports: it shows the warning and leaves the file as
        // it was.
        EXPECT_TRUE(reports.empty()) << c.how;
        EXPECT_TRUE(p.willReplace()) << c.how;
        EXPECT_TRUE(p.isVisible()) << c.how;
        EXPECT_EQ(file.loadFileAsString(), theirs) << c.how;

        // The pending notice runs, then a second confirm replaces the file.
        pumpMessages();
        click(p, centreOf(p.getConfirmBounds()));
        ASSERT_EQ(reports.size(), 1u) << c.how;
        EXPECT_TRUE(reports[0].saved) << c.how;

        Uvo::ShapeData loaded;
        // The file now holds this panel's shape, not the one written beforehand.
        ASSERT_TRUE(Uvo::loadUserShape(file, loaded)) << c.how;
        EXPECT_TRUE(loaded == shape) << c.how;
    }
}

TEST_F(SavePanel, RefusesThe61stCharacter)
{
    auto& p = open("");
    // Sixty characters are accepted; the 61st is refused.
    typeText(juce::String::repeatedString("a", 60));
    EXPECT_EQ(p.getNameEditor().getText().length(), 60);
    type(character('b'));
    EXPECT_EQ(p.getNameEditor().getText(), juce::String::repeatedString("a", 60));
}

TEST_F(SavePanel, ReturnInTheNameEditorSavesUnderTheTrimmedNameAndReportsOnce)
{
    // Spaces around the name are trimmed, so the file is Kick.uvoshape.
    auto& p = open("  Kick  ");
    type(key(juce::KeyPress::returnKey));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].saved);
    EXPECT_EQ(reports[0].name, "Kick");
    EXPECT_TRUE(p.isClosing());
    EXPECT_FALSE(p.isVisible());

    Uvo::ShapeData loaded;
    ASSERT_TRUE(Uvo::loadUserShape(home.curveFolder().getChildFile("Kick.uvoshape"), loaded));
    EXPECT_TRUE(loaded == shape);

    // After the report: keys and clicks change nothing.
    type(key(juce::KeyPress::returnKey));
    type(key(juce::KeyPress::escapeKey));
    // Keys are still consumed after closing, yet none of them makes a second report.
    EXPECT_TRUE(p.keyPressed(key(juce::KeyPress::returnKey)));
    EXPECT_TRUE(p.keyPressed(key(juce::KeyPress::escapeKey)));
    click(p, centreOf(p.getConfirmBounds()));
    click(p, centreOf(p.getCancelBounds()));
    // The point (5, 5) lies on the backdrop, outside the card, which starts at (290, 80).
    click(p, { 5, 5 });
    pumpMessages();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SavePanel, EscapeInTheNameEditorCancelsWithoutSaving)
{
    auto& p = open("Kick");
    type(key(juce::KeyPress::escapeKey));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].saved);
    // A cancel reports an empty name.
    EXPECT_EQ(reports[0].name, "");
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(home.curveFolder().getChildFile("Kick.uvoshape").exists());
}

// The panel itself holds the focus after a click in the card: Return and Escape still act
// there instead of travelling on to the host.
TEST_F(SavePanel, ReturnAndEscapeOnThePanelItselfConfirmAndCancel)
{
    {
        auto& p = open("Kick");
        // This point is inside the card's corner, above and left of the editor at (308, 116), so
        // the click only takes focus.
        click(p, { p.getCardBounds().getX() + 4, p.getCardBounds().getY() + 4 });
        // Shift+Return and plain characters return false, so they are not handled here.
        EXPECT_FALSE(p.keyPressed(key(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier)));
        EXPECT_FALSE(p.keyPressed(character('x')));
        EXPECT_TRUE(reports.empty());
        EXPECT_TRUE(p.keyPressed(key(juce::KeyPress::returnKey)));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(reports[0].saved);
        EXPECT_EQ(reports[0].name, "Kick");
    }

    reports.clear();
    auto& p = open("Snare");
    // Escape works here without a prior click.
    EXPECT_TRUE(p.keyPressed(key(juce::KeyPress::escapeKey)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].saved);
    EXPECT_FALSE(home.curveFolder().getChildFile("Snare.uvoshape").exists());
}

TEST_F(SavePanel, ClicksConfirmCancelOrDoNothingByWhereTheyLand)
{
    const struct
    {
        const char* where;
        int reportsExpected;
        bool saved;
    } cases[] = { { "inside the card, away from the buttons", 0, false },
                  { "on the backdrop", 1, false },
                  { "on ANNULER", 1, false },
                  { "on ENREGISTRER", 1, true } };

    for (const auto& c : cases)
    {
        reports.clear();
        auto& p = open("Kick");
        const juce::String where(c.where);
        // The card point (293, 90) lies inside the card, whose y runs from 80 to 208, and above
        // the editor. The point (10, 10) is on the backdrop.
        const auto point = where.contains("card")       ? juce::Point<int>(p.getCardBounds().getX() + 3, 90)
                           : where.contains("backdrop") ? juce::Point<int>(10, 10)
                           : where.contains("ANNULER")  ? centreOf(p.getCancelBounds())
                                                        : centreOf(p.getConfirmBounds());
        click(p, point);
        // The pump runs before counting, in case a report arrives through the queue.
        pumpMessages();

        ASSERT_EQ((int) reports.size(), c.reportsExpected) << c.where;
        if (c.reportsExpected == 1)
        {
            EXPECT_EQ(reports[0].saved, c.saved) << c.where;
            EXPECT_FALSE(p.isVisible()) << c.where;
        }
        else
        {
            EXPECT_TRUE(p.isVisible()) << c.where;
        }
    }
}

TEST_F(SavePanel, AnEmptyNameSavesNothingAndKeepsThePanelOpen)
{
    // None of these texts gives a name that saves, whether confirmed by Return or by click.
    for (const auto* typed : { "", "    ", "\"*?" })
    {
        auto& p = open(typed);
        type(key(juce::KeyPress::returnKey));
        click(p, centreOf(p.getConfirmBounds()));
        EXPECT_TRUE(reports.empty()) << "'" << typed << "'";
        EXPECT_FALSE(p.isClosing());
        EXPECT_TRUE(p.isVisible());
    }
    // The refused saves never create the curve folder.
    EXPECT_FALSE(home.curveFolder().exists());
}

TEST_F(SavePanel, AFailedWriteReportsTheNameUnsaved)
{
    // A plain file where the curve folder's parent should be: the folder cannot be created.
    const auto parent = home.curveFolder().getParentDirectory();
    // The grandparent is created, then a plain file is written at the parent's path.
    ASSERT_TRUE(parent.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(parent.replaceWithText("in the way"));

    auto& p = open("Kick");
    click(p, centreOf(p.getConfirmBounds()));

    // A failed write still reports once, with the typed name and saved false.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].saved);
    EXPECT_EQ(reports[0].name, "Kick");
}

TEST_F(SavePanel, HoverFollowsThePointerAndClearsWhenItLeaves)
{
    auto& p = open();
    p.mouseMove(paneltest::mouseAt(p, centreOf(p.getCancelBounds())));
    // Hover values as the test reads them: 1 is the cancel button, 2 the confirm button, 0
    // neither.
    EXPECT_EQ(p.getHovered(), 1);
    p.mouseMove(paneltest::mouseAt(p, centreOf(p.getConfirmBounds())));
    EXPECT_EQ(p.getHovered(), 2);
    p.mouseExit(paneltest::mouseAt(p, { 0, 0 }));
    EXPECT_EQ(p.getHovered(), 0);
}
} // namespace
