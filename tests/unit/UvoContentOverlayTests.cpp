// The main panel's MES COURBES choices, save panel and About panel, against a curve folder in
// a temporary home folder.

#include "common/TempHome.h"
#include "editor/ShapeMenu.h"
#include "editor/SystemShell.h"
#include "editor/UvoContent.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using paneltest::click;
using paneltest::key;
using paneltest::pumpMessages;

// Reads the bytes as UTF-8, so that file names and expected status texts holding non-ASCII
// characters compare as the same juce::String the editor builds.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// A recognisable starting curve with four points, ends at x 0 and 1 and opposite third values in
// the middle, so a test can tell whether a choice, load or undo replaced it.
Uvo::ShapeData fourPoints()
{
    Uvo::ShapeData shape;
    shape.numPoints = 4;
    shape.points[0] = { 0.0f, 0.1f, 0.0f };
    shape.points[1] = { 0.3f, 0.6f, 0.5f };
    shape.points[2] = { 0.7f, 0.2f, -0.5f };
    shape.points[3] = { 1.0f, 1.0f, 0.0f };
    return shape;
}

// The tests compare stored and saved curves with this fit using ==, so its table, table length and
// tolerance have to give exactly the points the editor stores for a factory entry.
Uvo::ShapeData fittedFactory(int index)
{
    return Uvo::fitPointsToTable(Uvo::factoryTable(index), Uvo::curveTableLast, 0.006f);
}

// A well-formed curve file: upper-case root, a version attribute and three points written as
// comma-separated triples joined by semicolons.
const char* const validCurve = "<UVOSHAPE version=\"1\" points=\"0,0.2,0;0.5,0.9,0.25;1,1,0\"/>";

// Each test gets a redirected home folder, a fresh processor and a content component at design
// size, and drives the menu through the same callback the real menu uses.
class ContentOverlays : public ::testing::Test
{
protected:
    // Skips rather than fails, because every test here writes curve files under the home folder
    // and several wait for panel removals that are posted as messages.
    void SetUp() override
    {
        if (!home.available())
            GTEST_SKIP() << "needs a home folder the test can redirect";
        if (!paneltest::canPumpMessages())
            GTEST_SKIP() << "needs to run posted messages";

        // Built only after both checks pass, and sized to the design size so that panels covering
        // the local bounds can be compared with them.
        content = std::make_unique<UvoContent>(processor);
        content->setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
    }

    // Deletes the content before running posted messages, so a removal still queued from a panel
    // runs after its owner is gone and nothing carries over into the next test.
    void TearDown() override
    {
        content.reset();
        pumpMessages();
    }

    // Tests take version() before a choice and compare it afterwards; an unchanged version shows
    // no shape was written.
    Uvo::ShapeData customShape() const { return processor.readCustomShape().shape; }
    int32_t version() const { return processor.readShapeVersion(); }
    bool customOn() const { return processor.getParams().custom; }

    // Chooses a menu item as the menu's own callback would, with the folder as it is now.
    void choose(int id) { UvoContent::shapeMenuCallback(content.get(), Uvo::listUserShapes())(id); }

    // The id under which a file of the folder is listed.
    static int idOf(const juce::File& file) { return menuIdUserShapeBase + Uvo::listUserShapes().indexOf(file); }

    // Members are built in this order and destroyed in reverse, so the home folder is redirected
    // before the processor exists and the content is gone before either is torn down.
    const UiCacheGuard uiCaches;
    TempHome home;
    UvoAudioProcessor processor;
    std::unique_ptr<UvoContent> content;
};

TEST_F(ContentOverlays, FactoryItemCopiesTheCurveAndOpensTheEditor)
{
    // A factory choice must replace the curve with its fitted copy, switch custom on and open the
    // editor; the single undo then has to reach the default curve.
    choose(menuIdFactoryBase + 11); // Backwash
    EXPECT_TRUE(customShape() == fittedFactory(11));
    EXPECT_TRUE(customOn());
    EXPECT_TRUE(content->curveView.isEditMode());

    processor.undoShape();
    EXPECT_TRUE(customShape() == Uvo::defaultShape()) << "the copy is one undo step";
}

TEST_F(ContentOverlays, SimplePumpKeepsTheEditModeAndCanBeUndone)
{
    // Edit mode and a status are set first, so the test can show that the pump choice keeps edit
    // mode on yet clears the status line.
    content->setEditMode(true);
    processor.setCustomShape(fourPoints());
    content->showStatus({}, true);

    choose(menuIdSimplePump);
    EXPECT_TRUE(customShape() == Uvo::defaultShape());
    EXPECT_TRUE(content->curveView.isEditMode());
    EXPECT_FALSE(content->topLine().isStatus);

    // Undo brings back fourPoints rather than the default, so the reset was recorded as its own
    // undo step.
    ASSERT_TRUE(processor.undoShape());
    EXPECT_TRUE(customShape() == fourPoints());
}

TEST_F(ContentOverlays, UserCurveLoadsWithItsNameInTheStatusLine)
{
    // Each file name is paired with the status it must show: the name without its extension,
    // upper-cased; "KICK.ALT" shows that only the last extension is dropped.
    const struct
    {
        const char* fileName;
        const char* status;
    } cases[] = { { "Kick.alt.uvoshape", "KICK.ALT" },
                  { "\xc3\xa9t\xc3\xa9.uvoshape", "\xc3\x89T\xc3\x89" },
                  { "minuscule.uvoshape", "MINUSCULE" } };

    for (const auto& c : cases)
    {
        // The third file also uses a lower-case root and omits the version, so the loader must
        // accept both.
        const juce::String text = juce::String(c.fileName) == "minuscule.uvoshape"
                                      ? juce::String("<uvoshape points=\"0,0.2,0;0.5,0.9,0.25;1,1,0\"/>")
                                      : juce::String(validCurve);
        const auto file = home.writeCurveFile(utf8(c.fileName), text);
        // Reset on every pass, so each load has to switch custom on itself and leave exactly one
        // undo step back to fourPoints.
        processor.setCustomShape(fourPoints());
        processor.setParameterByName("custom", 0.0f);

        choose(idOf(file));

        // The expected curve comes from the same loader, so the check is that the choice stores
        // what the file holds.
        Uvo::ShapeData expected;
        ASSERT_TRUE(Uvo::loadUserShape(file, expected));
        EXPECT_TRUE(customShape() == expected) << c.fileName;
        EXPECT_TRUE(customOn()) << c.fileName;
        EXPECT_EQ(content->topLine().text, utf8(c.status));
        EXPECT_EQ(content->topLine().colour, Palette::accent);
        EXPECT_TRUE(processor.undoShape()) << "undo reverts a load";
        EXPECT_TRUE(customShape() == fourPoints()) << c.fileName;
    }
}

TEST_F(ContentOverlays, UnreadableOrVanishedFilesLeaveTheCurveAlone)
{
    // Five files, each unusable in a different way: cut-off text, no points, another root, a
    // single point, and one deleted after listing; the a to e prefixes fix their sort order.
    const auto damaged = home.writeCurveFile("a damaged.uvoshape", "<UVOSHAPE points=\"0,0,0;1,1");
    const auto noPoints = home.writeCurveFile("b no points.uvoshape", "<UVOSHAPE version=\"1\"/>");
    const auto otherRoot = home.writeCurveFile("c other root.uvoshape", "<PRESET points=\"0,0,0;1,1,0\"/>");
    const auto onePoint = home.writeCurveFile("d one point.uvoshape", "<UVOSHAPE points=\"0,0,0\"/>");
    const auto vanishing = home.writeCurveFile("e vanishing.uvoshape", validCurve);

    // The menu was built while all five were there.
    const auto listed = Uvo::listUserShapes();
    ASSERT_EQ(listed.size(), 5);
    // The callback keeps the list it was given, so each id still points at its listed file even
    // after the folder changes.
    const auto callback = UvoContent::shapeMenuCallback(content.get(), listed);
    ASSERT_TRUE(vanishing.deleteFile());
    home.writeCurveFile("0 newcomer.uvoshape", validCurve); // sorts first now; ids keep their files

    processor.setCustomShape(fourPoints());
    const auto before = version();
    const auto couldUndo = processor.canUndoShape();

    // Runs one id past the list: ids 0 to 4 are the unusable files and 5 is beyond the list, and
    // every id must show the warm unreadable message while leaving version, curve and undo history
    // unchanged.
    for (int i = 0; i < listed.size() + 1; ++i)
    {
        // Cleared before each id, so each check sees only the message that id produced.
        content->showStatus({}, true);
        callback(menuIdUserShapeBase + i); // the last id is past the end of the list
        EXPECT_EQ(content->topLine().text, "FICHIER ILLISIBLE") << i;
        EXPECT_EQ(content->topLine().colour, Palette::warm) << i;
        EXPECT_EQ(version(), before) << i;
        EXPECT_TRUE(customShape() == fourPoints()) << i;
    }
    EXPECT_EQ(processor.canUndoShape(), couldUndo);
}

TEST_F(ContentOverlays, OpeningTheFolderReportsOnlyAFailure)
{
    bool accept = true;
    juce::Array<juce::File> opened;
    // The comma operator records the folder and then returns accept, which lets the test make the
    // shell succeed first and refuse later; URLs are always refused.
    const SystemShell::ScopedOverride shell([&](const juce::File& f) { return opened.add(f), accept; },
                                            [](const juce::URL&) { return false; });

    choose(menuIdOpenFolder);
    EXPECT_FALSE(content->topLine().isStatus);
    // The choice leaves the curve folder existing and hands exactly that folder to the shell once.
    EXPECT_TRUE(home.curveFolder().isDirectory());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], home.curveFolder());

    // After a refusal the status line shows the folder message in the warm colour.
    accept = false;
    choose(menuIdOpenFolder);
    EXPECT_EQ(content->topLine().text, "DOSSIER ?");
    EXPECT_EQ(content->topLine().colour, Palette::warm);
}

TEST_F(ContentOverlays, DismissalAndUnknownIdsDoNothing)
{
    processor.setCustomShape(fourPoints());
    const auto before = version();

    // 0 is what a JUCE popup menu returns when dismissed; the other ids match no item this
    // callback handles.
    for (const auto id : { 0, -1, -2, 1, 4, 99 })
        choose(id);

    EXPECT_EQ(version(), before);
    EXPECT_FALSE(content->topLine().isStatus);
    EXPECT_FALSE(content->curveView.isEditMode());
}

TEST_F(ContentOverlays, AChoiceArrivingAfterTheEditorClosedIsDropped)
{
    home.writeCurveFile("Kick.uvoshape", validCurve);
    processor.setCustomShape(fourPoints());
    const auto before = version();

    // Stands in for the file browser, so that a choice carried out by mistake shows here
    // instead of opening a window on the machine running the tests.
    int foldersOpened = 0;
    const SystemShell::ScopedOverride shell([&foldersOpened](const juce::File&) { return ++foldersOpened, true; },
                                            [](const juce::URL&) { return false; });

    // The callback is made while the content lives, then the content is deleted; each kind of id
    // must be ignored, so no curve is written and the folder is never opened.
    const auto callback = UvoContent::shapeMenuCallback(content.get(), Uvo::listUserShapes());
    content.reset();

    for (const auto id : { menuIdUserShapeBase, menuIdSimplePump, menuIdFactoryBase, menuIdOpenFolder })
        callback(id);

    EXPECT_EQ(version(), before);
    EXPECT_EQ(foldersOpened, 0);
}

TEST_F(ContentOverlays, SaveSnapshotIsTheShownFactoryCurveOrTheCustomOne)
{
    // Factory curve 5 is shown and custom is off, so the panel must save that curve's fit and not
    // the stored custom curve.
    processor.setParameterByName("curve", 5.0f);
    processor.setParameterByName("custom", 0.0f);

    content->openSavePanel();
    ASSERT_NE(content->shownSavePanel(), nullptr);
    EXPECT_EQ(content->shownSavePanel()->getParentComponent(), content.get());
    EXPECT_TRUE(content->shownSavePanel()->isVisible());
    // The panel covers the whole content and is its last child, so it paints above and takes
    // clicks before every other child.
    EXPECT_EQ(content->shownSavePanel()->getBounds(), content->getLocalBounds());
    EXPECT_EQ(content->getIndexOfChildComponent(content->shownSavePanel()), content->getNumChildComponents() - 1);

    content->shownSavePanel()->getNameEditor().setText("Twin copy");
    // Return confirms; the file keeps the name exactly as typed plus the extension, while the
    // status shows it upper-cased.
    EXPECT_TRUE(content->shownSavePanel()->keyPressed(key(juce::KeyPress::returnKey)));
    EXPECT_EQ(content->topLine().text, utf8("ENREGISTR\xc3\x89"
                                            "E : TWIN COPY"));
    EXPECT_EQ(content->topLine().colour, Palette::accent);

    Uvo::ShapeData saved;
    ASSERT_TRUE(Uvo::loadUserShape(home.curveFolder().getChildFile("Twin copy.uvoshape"), saved));
    EXPECT_TRUE(saved == fittedFactory(5));

    // Confirming hides the panel and posts its removal; shownSavePanel stays set until the posted
    // message runs.
    pumpMessages();
    ASSERT_EQ(content->shownSavePanel(), nullptr);

    // With a custom curve set, the snapshot saved is that custom curve.
    processor.setCustomShape(fourPoints());
    content->openSavePanel();
    ASSERT_NE(content->shownSavePanel(), nullptr);
    content->shownSavePanel()->getNameEditor().setText("Mine");
    content->shownSavePanel()->confirm();
    ASSERT_TRUE(Uvo::loadUserShape(home.curveFolder().getChildFile("Mine.uvoshape"), saved));
    EXPECT_TRUE(saved == fourPoints());
}

// While a panel is shown or waiting for its removal, neither opening call makes a second one.
TEST_F(ContentOverlays, NoSecondPanelWhileOneIsOpenOrClosing)
{
    content->openSavePanel();
    auto* first = content->shownSavePanel();
    ASSERT_NE(first, nullptr);

    content->openSavePanel();
    content->showAbout();
    EXPECT_EQ(content->shownSavePanel(), first);
    EXPECT_EQ(content->shownAboutPanel(), nullptr);

    first->cancel(); // reported and hidden, removal posted
    EXPECT_FALSE(content->topLine().isStatus) << "cancelling shows nothing";
    content->openSavePanel();
    content->showAbout();
    EXPECT_EQ(content->shownSavePanel(), first) << "still waiting for its removal";
    EXPECT_EQ(content->shownAboutPanel(), nullptr);

    pumpMessages();
    EXPECT_EQ(content->shownSavePanel(), nullptr);

    content->showAbout();
    auto* about = content->shownAboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->getBounds(), content->getLocalBounds());
    content->showAbout();
    content->openSavePanel();
    EXPECT_EQ(content->shownAboutPanel(), about);
    EXPECT_EQ(content->shownSavePanel(), nullptr);

    EXPECT_TRUE(about->keyPressed(key(juce::KeyPress::escapeKey)));
    content->showAbout();
    EXPECT_EQ(content->shownAboutPanel(), about) << "closing, not yet removed";

    pumpMessages();
    EXPECT_EQ(content->shownAboutPanel(), nullptr);
    content->showAbout();
    EXPECT_NE(content->shownAboutPanel(), nullptr) << "opens again once removed";
}

// The words that state facts about the build and the files: the version is the one CMake gives
// the build (and hosts see), and the folder named to the user is the one the curves go to.
TEST_F(ContentOverlays, WordsNameTheBuildsVersionAndTheRealFolder)
{
    // The build's version string must match the word after "project(Uvo VERSION " in the source
    // tree's CMakeLists.txt, up to the next space.
    const juce::String version(JucePlugin_VersionString);

    const auto cmake = juce::File(UVO_SOURCE_DIR).getChildFile("CMakeLists.txt").loadFileAsString();
    const auto project = cmake.fromFirstOccurrenceOf("project(Uvo VERSION ", false, false);
    EXPECT_EQ(project.upToFirstOccurrenceOf(" ", false, false), version) << "the version written in CMake";

    EXPECT_EQ(content->versionLabel(), "v" + version);

    content->showAbout();
    ASSERT_NE(content->shownAboutPanel(), nullptr);
    const auto& paragraphs = content->shownAboutPanel()->getParagraphs();
    // Eight paragraphs are expected; the seventh must name the source archive built from the same
    // version string.
    ASSERT_EQ(paragraphs.size(), 8u);
    EXPECT_EQ(paragraphs[6].text,
              utf8("Code source : publi\xc3\xa9 avec chaque version (archive Uvo-") + version + "-source.zip).");
    content->shownAboutPanel()->close();
    pumpMessages();
    EXPECT_EQ(content->shownAboutPanel(), nullptr);

    // The folder as a user would follow it from the home folder, one name after another.
    processor.setCustomShape(fourPoints());
    content->openSavePanel();
    ASSERT_NE(content->shownSavePanel(), nullptr);
    // Takes the note's text after "Dossier : " and turns its " / " separators into a relative
    // path, which is then checked against where the file really lands under the home root.
    const auto folderWords =
        content->shownSavePanel()->noteText().fromFirstOccurrenceOf("Dossier : ", false, false).replace(" / ", "/");
    // Confirms with the default name, which the status must show upper-cased.
    click(*content->shownSavePanel(), content->shownSavePanel()->getConfirmBounds().getCentre());
    ASSERT_EQ(content->topLine().text, utf8("ENREGISTR\xc3\x89"
                                            "E : MA COURBE"));

    const auto saved = Uvo::listUserShapes();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].getParentDirectory(), home.root().getChildFile(folderWords));
    EXPECT_EQ(folderWords, "Library/Audio/Presets/BRESK Darariv/Uvo/Courbes");
    // The tooltip must name the same folder in the spaced form.
    EXPECT_EQ(content->saveButton.getTooltip(), "Enregistrer ta courbe dans " + folderWords.replace("/", " / "));
}

TEST_F(ContentOverlays, AFailedSaveShowsAnError)
{
    // A plain file stands where the curve folder's parent should be, so the folder cannot be
    // created and the save must fail with the warm error status.
    const auto parent = home.curveFolder().getParentDirectory();
    ASSERT_TRUE(parent.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(parent.replaceWithText("in the way"));

    content->openSavePanel();
    ASSERT_NE(content->shownSavePanel(), nullptr);
    click(*content->shownSavePanel(), content->shownSavePanel()->getConfirmBounds().getCentre());
    EXPECT_EQ(content->topLine().text, "ERREUR");
    EXPECT_EQ(content->topLine().colour, Palette::warm);
}

TEST_F(ContentOverlays, PostedRemovalsAfterTheEditorClosedDoNothing)
{
    content->openSavePanel();
    content->shownSavePanel()->cancel();
    // Removals posted by panels of a deleted content must find nothing to act on; reaching SUCCEED
    // shows that both the save-panel and About-panel cases ran without touching freed memory.
    content.reset(); // the save panel goes with it; its removal is still posted
    pumpMessages();

    content = std::make_unique<UvoContent>(processor);
    content->setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
    content->showAbout();
    content->shownAboutPanel()->close();
    content.reset();
    pumpMessages();
    SUCCEED();
}
} // namespace
