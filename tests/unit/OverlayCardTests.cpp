// The save and About panels share one overlay card, and each keeps its own colours: the
// backdrop, the card and the primary button's fill, lit and unlit, as they reach the screen.

#include "common/TempHome.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/panels/AboutPanel.h"
#include "editor/panels/ShapeSavePanel.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
const juce::Colour underneath { 0xff5a7d8cu };

juce::Image paintOver(juce::Component& overlay)
{
    juce::Image image(juce::Image::RGB, overlay.getWidth(), overlay.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(underneath);
    overlay.paintEntireComponent(g, true);
    return image;
}

// What a pixel shows where these colours are laid one over the other on the panel's surface.
juce::Colour layered(std::initializer_list<juce::Colour> colours)
{
    juce::Image image(juce::Image::RGB, 1, 1, true);
    juce::Graphics g(image);
    g.fillAll(underneath);
    for (const auto colour : colours)
        g.fillAll(colour);
    return image.getPixelAt(0, 0);
}

struct Expected
{
    juce::Colour backdrop, card, primary, primaryLit;
};

// A point of the backdrop, one of the card away from its texts, one of the primary button's
// fill away from its label and outline.
void expectColours(juce::Component& overlay, juce::Rectangle<int> card, juce::Rectangle<int> primary,
                   const Expected& expected)
{
    const juce::Point<int> backdropPoint(4, 4);
    const juce::Point<int> cardPoint(card.getCentreX(), card.getBottom() - 8);
    const juce::Point<int> buttonPoint(primary.getX() + 6, primary.getCentreY());
    ASSERT_FALSE(card.contains(backdropPoint));
    ASSERT_FALSE(primary.contains(cardPoint));

    const auto idle = paintOver(overlay);
    EXPECT_EQ(idle.getPixelAt(backdropPoint.x, backdropPoint.y), layered({ expected.backdrop }));
    EXPECT_EQ(idle.getPixelAt(cardPoint.x, cardPoint.y), layered({ expected.backdrop, expected.card }));
    EXPECT_EQ(idle.getPixelAt(buttonPoint.x, buttonPoint.y),
              layered({ expected.backdrop, expected.card, expected.primary }));

    overlay.mouseMove(paneltest::mouseAt(overlay, primary.getCentre()));
    const auto lit = paintOver(overlay);
    EXPECT_EQ(lit.getPixelAt(buttonPoint.x, buttonPoint.y),
              layered({ expected.backdrop, expected.card, expected.primaryLit }));
}
} // namespace

TEST(OverlayCard, TheSavePanelKeepsItsOwnColours)
{
    TempHome home;
    if (!home.available())
        GTEST_SKIP() << "needs a home folder the test can redirect";

    const UiCacheGuard caches;
    ShapeSavePanel panel(Uvo::defaultShape(), "Ma courbe", nullptr);
    panel.setBounds(0, 0, 920, 400);
    expectColours(panel, panel.getCardBounds(), panel.getConfirmBounds(),
                  { juce::Colour(0xb0010508u), juce::Colour(0xf20a1d26u), Palette::accent.withAlpha(0.3f),
                    Palette::accent.withAlpha(0.45f) });
}

TEST(OverlayCard, TheAboutPanelKeepsItsOwnColours)
{
    const UiCacheGuard caches;
    AboutPanel panel("Uvo", "1.0.3", nullptr);
    panel.setBounds(0, 0, 920, 400);
    expectColours(panel, panel.getCardBounds(), panel.getCloseBounds(),
                  { juce::Colour(0xc0010508u), juce::Colour(0xf40a1d26u), Palette::accent.withAlpha((juce::uint8) 0x4c),
                    Palette::accent.withAlpha((juce::uint8) 0x73) });
}
