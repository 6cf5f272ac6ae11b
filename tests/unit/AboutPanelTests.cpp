/*
 * Tests AboutPanel in two ways: its static layout maths (needsTwoColumns, computeLayout) checked
 * with worked numbers for a 920 x 400 area, and a real panel at that size checked for text, faces,
 * bounds, keys, clicks, hover and font caching. The About fixture builds the panel with a close
 * callback that counts calls and holds a UiCacheGuard for each test's whole life. TearDown
 * destroys the panel before pumping messages, so nothing queued during a test is left for the next
 * one. LICENCE clicks go through SystemShell::ScopedOverride, which records the URL instead of
 * opening it.
 */
#include "editor/SystemShell.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/AboutPanel.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
using paneltest::click;
using paneltest::key;

// Eight paragraphs of one height, the count the panel always has.
std::vector<int> same(int height) { return std::vector<int>(8, height); }

// One column at 920 x 400: the card is 640 wide, text starts 22 in and 46 down.
TEST(AboutLayout, OneColumnWithGapsOf8WhenEverythingFits)
{
    // 8 x (28 + 8) = 288 = H - 112: fits with gaps of 8, just.
    const auto heights = same(28);
    // Budget check: 400 - 112 = 288, and 8 paragraphs at 28 plus a gap of 8 use exactly 288.
    ASSERT_FALSE(AboutPanel::needsTwoColumns(400, heights));
    const auto layout = AboutPanel::computeLayout(920, 400, heights, false);

    EXPECT_FALSE(layout.twoColumns);
    EXPECT_EQ(layout.gap, 8);
    EXPECT_EQ(layout.textHeight, 288);
    // x 140 centres the 640-wide card in 920; y 6 and height 388 leave 6 above and below. The card
    // is textHeight + 100, and the same holds in the tests below.
    EXPECT_EQ(layout.card, juce::Rectangle<int>(140, 6, 640, 388));
    // The logo sits against the right inner margin (140 + 640 - 22 - 110 = 648), level with the
    // first line of text at 6 + 46 = 52.
    EXPECT_EQ(layout.logo, juce::Rectangle<int>(140 + 640 - 22 - 110, 52, 110, 103));
    // Both 100 x 26 buttons sit 44 above the card's bottom, close at the right inner margin and
    // licence at the left (140 + 22 = 162).
    EXPECT_EQ(layout.close, juce::Rectangle<int>(140 + 640 - 22 - 100, 6 + 388 - 44, 100, 26));
    EXPECT_EQ(layout.licence, juce::Rectangle<int>(162, 6 + 388 - 44, 100, 26));

    ASSERT_EQ(layout.paragraphs.size(), 8u);
    // Paragraphs start at x 162 and are 468 wide: 640 minus 172, the same 172 the two-column test
    // takes off (two margins of 22, the logo's 110 and a gap of 18). Each 28-high paragraph starts
    // 36 below the previous one.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(layout.paragraphs[(size_t) i], juce::Rectangle<int>(162, 52 + i * 36, 468, 28)) << i;
}

TEST(AboutLayout, GapsShrinkTo4BeforeASecondColumnIsUsed)
{
    // Per row: the paragraph height, whether two columns are needed, and the gap expected.
    const struct
    {
        int height;
        bool twoColumns;
        int gap;
    } cases[] = { { 29, false, 4 }, { 32, false, 4 }, { 33, true, 6 } };

    // Worked against the 288 budget: 29 gives 8 x 37 = 296, too tall at gap 8 but 264 at gap 4. 32
    // gives 8 x 36 = 288 at gap 4, which still fits. 33 gives 296 even at gap 4, so two columns
    // with gap 6.
    for (const auto& c : cases)
    {
        const auto heights = same(c.height);
        EXPECT_EQ(AboutPanel::needsTwoColumns(400, heights), c.twoColumns) << c.height;
        const auto layout = AboutPanel::computeLayout(920, 400, heights, c.twoColumns);
        EXPECT_EQ(layout.gap, c.gap) << c.height;

        // Spacing and the 640 card width only apply to one column, since two columns widen the
        // card.
        if (!c.twoColumns)
        {
            EXPECT_EQ(layout.paragraphs[1].getY() - layout.paragraphs[0].getBottom(), 4) << c.height;
            EXPECT_EQ(layout.card.getWidth(), 640);
        }
    }
}

TEST(AboutLayout, TwoColumnsSplitWhereTheTallerColumnIsLowestTheEarlierSplitOnTies)
{
    // Heights plus 6: 25 25 | 40 | 26 6 6 6 6. Splitting before paragraph 2 or 3 both leave a
    // tallest column of 90; the earlier split wins.
    const std::vector<int> heights { 19, 19, 34, 20, 0, 0, 0, 0 };
    // Two columns are forced here, whatever needsTwoColumns would say for these heights.
    const auto layout = AboutPanel::computeLayout(920, 400, heights, true);

    EXPECT_TRUE(layout.twoColumns);
    EXPECT_EQ(layout.gap, 6);
    EXPECT_EQ(layout.split, 2);
    EXPECT_EQ(layout.textHeight, 103) << "90, raised to the logo's height";
    // The two-column card is 880 wide, 20 in from each side of 920. Each column gets (880 - 190) /
    // 2 = 345.
    EXPECT_EQ(layout.card.getWidth(), 880);

    const auto innerLeft = layout.card.getX() + 22;
    const auto columnWidth = (880 - 190) / 2;
    EXPECT_EQ(layout.paragraphs[0], juce::Rectangle<int>(innerLeft, layout.card.getY() + 46, columnWidth, 19));
    EXPECT_EQ(layout.paragraphs[1].getY(), layout.paragraphs[0].getBottom() + 6);
    EXPECT_EQ(layout.paragraphs[2].getY(), layout.card.getY() + 46) << "the right column starts at the top";
    // The right column starts one column width plus an 18 gap to the right of the left one.
    EXPECT_EQ(layout.paragraphs[2].getX(), innerLeft + columnWidth + 18);

    // The right column ends before the logo starts.
    EXPECT_LE(layout.paragraphs[2].getRight() + 18, layout.logo.getX());
}

TEST(AboutLayout, TwoColumnsBalanceTallParagraphs)
{
    // Plus 6: 106 46 46 46 | 46 46 46 106: the only split with both columns at 244.
    const std::vector<int> heights { 100, 40, 40, 40, 40, 40, 40, 100 };
    ASSERT_TRUE(AboutPanel::needsTwoColumns(400, heights));
    const auto layout = AboutPanel::computeLayout(920, 400, heights, true);
    EXPECT_EQ(layout.split, 4);
    EXPECT_EQ(layout.textHeight, 244);
    // 244 + 100, the same textHeight + 100 rule as the one-column card.
    EXPECT_EQ(layout.card.getHeight(), 344);
}

TEST(AboutLayout, TheCardIsNeverShorterThan203)
{
    // Paragraphs 1 high sum far below the logo, so the text height is raised to the logo's 103.
    const auto layout = AboutPanel::computeLayout(920, 400, same(1), false);
    EXPECT_EQ(layout.textHeight, 103);
    EXPECT_EQ(layout.card.getHeight(), 203);
    // The card is centred vertically with integer halves: 400 / 2 - 203 / 2 = 200 - 101 = 99.
    EXPECT_EQ(layout.card.getY(), 200 - 101);
}

// The real panel at the editor's design size.
class About : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each close the panel reports increments closes, so tests can check it fires exactly
        // once.
        panel = std::make_unique<AboutPanel>("Uvo", "1.0.3", [this] { ++closes; });
        panel->setBounds(0, 0, 920, 400);
        panel->setVisible(true); // as its owner shows it
    }

    void TearDown() override
    {
        // Destroys the panel first, so the pump delivers whatever it left queued.
        panel.reset();
        paneltest::pumpMessages();
    }

    // Held for the whole test, like an open editor window holding the shared UI caches.
    const UiCacheGuard uiCaches;
    std::unique_ptr<AboutPanel> panel;
    int closes = 0;
};

TEST_F(About, ParagraphsSayWhatIsTrueOfThisBuild)
{
    const auto& p = panel->getParagraphs();
    ASSERT_EQ(p.size(), 8u);

    // Paragraphs 0 to 4 are checked for key words, while 5 and 6 must match their full text
    // exactly.
    EXPECT_TRUE(p[0].text.contains(juce::String::fromUTF8("\xc2\xa9"))) << "copyright";
    EXPECT_TRUE(p[2].text.contains("GNU AGPL v3")) << "licence";
    EXPECT_TRUE(p[3].text.contains("gnu.org")) << "licence publisher";
    EXPECT_TRUE(p[4].text.contains("GARANTIE")) << "warranty";
    EXPECT_EQ(p[5].text, juce::String::fromUTF8("Confidentialit\xc3\xa9 : Uvo ne collecte aucune donn\xc3\xa9"
                                                "e et ne se connecte jamais \xc3\xa0 Internet. Le bouton LICENCE "
                                                "ouvre une page dans votre navigateur."));
    EXPECT_EQ(p[6].text, juce::String::fromUTF8("Code source : publi\xc3\xa9 avec chaque version (archive "
                                                "Uvo-1.0.3-source.zip)."));

    const auto& built = p[7].text;
    EXPECT_TRUE(built.contains("JUCE 7.0.5 (GNU GPL v3"));
    EXPECT_TRUE(built.contains("ISC"));
    EXPECT_TRUE(built.contains("GNU GPL v3, certains fichiers sous licence BSD"));
    EXPECT_TRUE(built.contains("THIRD-PARTY-NOTICES"));
    // The built-with paragraph must not name other library versions or licences.
    EXPECT_FALSE(built.contains("JUCE 8"));
    EXPECT_FALSE(built.contains("MIT"));

    // The licence named in the panel is the one LICENCE opens.
    EXPECT_TRUE(AboutPanel::licencePage().toString(false).contains("agpl-3.0"));
}

TEST_F(About, ParagraphsKeepTheirFaces)
{
    // Body text is white at alpha 0xd9. Only the second paragraph is bold in the accent colour,
    // and only the last is smaller and dim.
    const auto body = Palette::white.withAlpha((juce::uint8) 0xd9);
    const struct
    {
        float height;
        bool bold;
        juce::Colour colour;
    } faces[] = { { 9.5f, false, body }, { 9.5f, true, Palette::accent }, { 9.5f, false, body },
                  { 9.5f, false, body }, { 9.5f, false, body },           { 9.5f, false, body },
                  { 9.5f, false, body }, { 8.0f, false, Palette::dim } };

    const auto& p = panel->getParagraphs();
    ASSERT_EQ(p.size(), std::size(faces));
    for (size_t i = 0; i < p.size(); ++i)
    {
        EXPECT_FLOAT_EQ(p[i].fontHeight, faces[i].height) << "paragraph " << i + 1;
        EXPECT_EQ(p[i].bold, faces[i].bold) << "paragraph " << i + 1;
        EXPECT_EQ(p[i].colour, faces[i].colour) << "paragraph " << i + 1;
    }
}

TEST_F(About, EveryParagraphIsShownWholeInsideTheCardClearOfLogoAndButtons)
{
    const auto& areas = panel->getParagraphBounds();
    const auto& paragraphs = panel->getParagraphs();
    const auto card = panel->getCardBounds();
    ASSERT_EQ(areas.size(), 8u);

    for (size_t i = 0; i < areas.size(); ++i)
    {
        // A measured height above 1 rules out an empty paragraph. Equal area and measured heights
        // mean no paragraph is cut off.
        EXPECT_GT(paragraphs[i].height, 1) << i;
        EXPECT_EQ(areas[i].getHeight(), paragraphs[i].height) << "paragraph " << i << " is cut";
        EXPECT_TRUE(card.contains(areas[i])) << i;
        EXPECT_FALSE(areas[i].intersects(panel->getLogoBounds())) << i;
        EXPECT_LE(areas[i].getBottom(), panel->getLicenceBounds().getY()) << i;
    }

    EXPECT_EQ(panel->getLogoBounds().getWidth(), 110);
    EXPECT_EQ(panel->getLogoBounds().getHeight(), 103);
    EXPECT_TRUE(panel->getLogo().isValid());
}

TEST_F(About, EscapeAndReturnCloseOnceModifiedKeysPassOn)
{
    // Modified Escape or Return and plain letters return false, so they pass on to the host, and
    // the panel stays open.
    EXPECT_FALSE(panel->keyPressed(key(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE(panel->keyPressed(key(juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE(panel->keyPressed(key('a')));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(panel->isVisible());

    EXPECT_TRUE(panel->keyPressed(key(juce::KeyPress::escapeKey)));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel->isVisible());

    // Once closing, keys are still consumed but never call the callback a second time.
    EXPECT_TRUE(panel->keyPressed(key(juce::KeyPress::escapeKey))) << "consumed while closing";
    EXPECT_TRUE(panel->keyPressed(key(juce::KeyPress::returnKey)));
    EXPECT_EQ(closes, 1);

    // A separate panel checks that plain Return also closes; it shares the same counter, so closes
    // goes to 2.
    auto second = AboutPanel("Uvo", "1.0.3", [this] { ++closes; });
    second.setBounds(0, 0, 920, 400);
    second.setVisible(true);
    EXPECT_TRUE(second.keyPressed(key(juce::KeyPress::returnKey)));
    EXPECT_EQ(closes, 2);
}

TEST_F(About, ClicksOnTheCardKeepItOpenLicenceOpensThePageEachTime)
{
    juce::StringArray pages;
    // Opening a file or a URL fails in this scope. The URL handler records the page first; the
    // comma expression adds it and then yields false.
    const SystemShell::ScopedOverride shell([](const juce::File&) { return false; }, [&pages](const juce::URL& url)
                                            { return pages.add(url.toString(false)), false; });

    const auto card = panel->getCardBounds();
    // A click just inside the card's corner lands on neither button, so it must not close the
    // panel.
    click(*panel, { card.getX() + 5, card.getY() + 5 });
    click(*panel, panel->getLicenceBounds().getCentre());
    click(*panel, panel->getLicenceBounds().getCentre());
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(panel->isVisible());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0], AboutPanel::licencePage().toString(false));

    click(*panel, panel->getCloseBounds().getCentre());
    EXPECT_EQ(closes, 1);
    // A backdrop click after the close button must not count a second close.
    click(*panel, { 3, 3 });
    EXPECT_EQ(closes, 1) << "already closing";
}

TEST_F(About, ABackdropClickCloses)
{
    click(*panel, { 3, 3 });
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(About, HoverFollowsThePointerAndClearsOnExit)
{
    // mouseAt builds events at a point in the panel's own coordinates.
    panel->mouseMove(paneltest::mouseAt(*panel, panel->getLicenceBounds().getCentre()));
    EXPECT_EQ(panel->getHovered(), AboutPanel::hoveredLicence);
    panel->mouseMove(paneltest::mouseAt(*panel, panel->getCloseBounds().getCentre()));
    EXPECT_EQ(panel->getHovered(), AboutPanel::hoveredClose);
    panel->mouseExit(paneltest::mouseAt(*panel, { 0, 0 }));
    EXPECT_EQ(panel->getHovered(), AboutPanel::hoveredNone);
}

TEST(AboutFont, TheButtonsAndTitleComeFromTheSharedCacheWithTheirHeightStyleAndKerning)
{
    // The cache is only emptied when the last window closes, so no editor window may be open here.
    ASSERT_EQ(openEditorWindows(), 0);
    {
        const UiCacheGuard flush; // the last window to close empties the cache
    }
    ASSERT_TRUE(fontCache().empty());

    const UiCacheGuard caches;
    AboutPanel panel("Uvo", "1.0.3", nullptr);
    panel.setBounds(0, 0, 920, 400);
    juce::Image image(juce::Image::ARGB, 920, 400, true);
    juce::Graphics g(image);
    panel.paintEntireComponent(g, true);

    struct Case
    {
        float height;
        bool bold;
        float kerning;
    };
    // Each case is a font the panel should have cached while painting. A lookup that grows the
    // cache means the panel asked for a different height, style or kerning.
    for (const auto& c : { Case { 9.5f, true, 0.15f }, Case { 11.0f, true, 0.25f }, Case { 9.0f, false, 0.05f } })
    {
        const auto entries = fontCache().size();
        // The style flag is passed as a uint8: bold or none.
        const auto font = cachedFont(c.height, c.bold ? (juce::uint8) juce::Font::bold : (juce::uint8) 0, c.kerning);
        EXPECT_EQ(fontCache().size(), entries) << "already cached by the panel: " << c.height;
        EXPECT_FLOAT_EQ(font.getHeight(), c.height);
        EXPECT_EQ(font.isBold(), c.bold);
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), c.kerning);
    }
}
} // namespace
