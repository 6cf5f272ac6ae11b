#include "editor/look/Drawing.h"
#include "editor/look/LiquidLook.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr auto bold = (juce::uint8) juce::Font::bold;
constexpr auto plain = (juce::uint8) juce::Font::plain;

// Starts every test with no editor open and empty caches, and leaves it so.
class UiCachesTest : public ::testing::Test
{
protected:
    void SetUp() override { resetCaches(); }
    void TearDown() override
    {
        resetCaches();
        clearAnimationClockOverride();
    }

    // No window is open between tests, so the one opened and closed here is the last.
    static void resetCaches()
    {
        ASSERT_EQ(openEditorWindows(), 0);
        const UiCacheGuard lastWindow;
    }
};

// Tests of the look that build fonts hold a guard, as an editor window does, so that the cached
// fonts are released when the test ends.
class LiquidLookTest : public ::testing::Test
{
protected:
    const UiCacheGuard uiCaches;
};

juce::Image blankImage(int w, int h) { return juce::Image(juce::Image::ARGB, w, h, true); }

int maxAlpha(const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax(result, (int) data.getPixelColour(x, y).getAlpha());
    return result;
}
} // namespace

TEST(Palette, HoldsTheSevenInterfaceColours)
{
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { Palette::background, 0xff04121a }, { Palette::ink, 0xffdcecf1 },    { Palette::deep, 0xff1a7f99 },
        { Palette::white, 0xffffffff },      { Palette::accent, 0xff4be3d6 }, { Palette::dim, 0xff6f8f9b },
        { Palette::warm, 0xffff8a65 },
    };

    for (const auto& [colour, argb] : table)
        EXPECT_EQ(colour.getARGB(), argb);
}

TEST_F(UiCachesTest, FontCacheMatchesWithinTolerancesAndOneEntryPerStyle)
{
    struct Case
    {
        float h1;
        juce::uint8 style1;
        float k1;
        float h2;
        juce::uint8 style2;
        float k2;
        size_t entries;
    };

    const Case cases[] = {
        { 8.0f, bold, 0.14f, 8.0f, bold, 0.14f, 1 },   // same request, one entry
        { 8.0f, bold, 0.14f, 8.009f, bold, 0.14f, 1 }, // height within 0.01
        { 8.0f, bold, 0.14f, 8.01f, bold, 0.14f, 2 },  // height at 0.01 is another font
        { 8.0f, plain, 0.14f, 8.0f, bold, 0.14f, 2 },  // one entry per style
        { 8.0f, bold, 0.14f, 8.0f, bold, 0.1409f, 1 }, // kerning within 0.001
        { 8.0f, bold, 0.14f, 8.0f, bold, 0.1411f, 2 }, // kerning beyond 0.001
    };

    for (const auto& c : cases)
    {
        resetCaches();
        const auto first = cachedFont(c.h1, c.style1, c.k1);
        const auto second = cachedFont(c.h2, c.style2, c.k2);
        EXPECT_EQ(fontCache().size(), c.entries) << c.h2 << " " << (int) c.style2 << " " << c.k2;
        EXPECT_EQ(first.getHeight(), c.h1);
        EXPECT_EQ(first.getExtraKerningFactor(), c.k1);
        EXPECT_EQ(first.isBold(), c.style1 == bold);
        if (c.entries == 1)
        {
            EXPECT_EQ(second, first);
        }
    }
}

TEST_F(UiCachesTest, ChangingACopyLeavesTheCachedFontAlone)
{
    auto copy = cachedFont(10.0f, plain, 0.0f);
    copy.setHeight(30.0f);
    copy.setBold(true);

    EXPECT_EQ(cachedFont(10.0f, plain, 0.0f).getHeight(), 10.0f);
    EXPECT_FALSE(cachedFont(10.0f, plain, 0.0f).isBold());
    EXPECT_EQ(fontCache().size(), 1u);
}

TEST_F(UiCachesTest, FirstInsertionReservesRoomForSixtyFourFonts)
{
    EXPECT_EQ(fontCache().capacity(), 0u);
    cachedFont(9.0f, bold, 0.0f);
    EXPECT_GE(fontCache().capacity(), 64u);
}

TEST_F(UiCachesTest, TwoEditorsKeepTheCachesUntilTheLastCloses)
{
    auto image = blankImage(40, 40);
    auto fillCaches = [&image]
    {
        juce::Graphics g(image);
        cachedFont(8.8f, bold, 0.12f);
        cachedFont(9.5f, plain, 0.0f);
    };
    auto cachesAreEmpty = [] { return fontCache().empty() && fontCache().capacity() == 0; };

    auto first = std::make_unique<UiCacheGuard>();
    auto second = std::make_unique<UiCacheGuard>();
    EXPECT_EQ(openEditorWindows(), 2);
    fillCaches();

    first.reset();
    EXPECT_EQ(openEditorWindows(), 1);
    EXPECT_EQ(fontCache().size(), 2u);

    second.reset();
    EXPECT_EQ(openEditorWindows(), 0);
    EXPECT_TRUE(cachesAreEmpty());

    // A new editor rebuilds from the first request.
    UiCacheGuard third;
    EXPECT_EQ(openEditorWindows(), 1);
    cachedFont(8.8f, bold, 0.12f);
    EXPECT_EQ(fontCache().size(), 1u);
    EXPECT_GE(fontCache().capacity(), 64u);
}

TEST_F(UiCachesTest, StrayClosesCostNoLaterEditorItsCaches)
{
    // Closes without an open must leave no debt that later editors pay: of
    // two editors opened afterwards, the one still open keeps the caches when
    // the other closes.
    releaseUiCaches();
    releaseUiCaches();

    EXPECT_EQ(openEditorWindows(), 0);
    auto first = std::make_unique<UiCacheGuard>();
    const UiCacheGuard second;
    cachedFont(8.8f, bold, 0.12f);

    first.reset();
    EXPECT_EQ(openEditorWindows(), 1);
    EXPECT_EQ(fontCache().size(), 1u);
}

TEST_F(UiCachesTest, AReusableGradientIsRewrittenInPlaceOnEveryCall)
{
    auto image = blankImage(20, 20);
    juce::Graphics g(image);
    ReusableGradient reusable;
    EXPECT_EQ(reusable.get(), nullptr);
    const int builtBefore = ReusableGradient::builtInProcess();

    reusable.apply(g, juce::Colours::red, { 1.0f, 2.0f }, juce::Colours::blue, { 3.0f, 4.0f }, true);
    auto* fill = reusable.get();
    ASSERT_NE(fill, nullptr);
    ASSERT_TRUE(fill->isGradient());
    EXPECT_TRUE(fill->gradient->isRadial);

    reusable.apply(g, juce::Colours::green, { 5.0f, 6.0f }, juce::Colours::yellow, { 7.0f, 8.0f }, false);
    EXPECT_EQ(reusable.get(), fill); // edited, not rebuilt
    EXPECT_EQ(ReusableGradient::builtInProcess(), builtBefore + 1);
    const auto& gradient = *fill->gradient;
    EXPECT_FALSE(gradient.isRadial);
    EXPECT_EQ(gradient.point1, juce::Point<float>(5.0f, 6.0f));
    EXPECT_EQ(gradient.point2, juce::Point<float>(7.0f, 8.0f));
    ASSERT_EQ(gradient.getNumColours(), 2);
    EXPECT_EQ(gradient.getColour(0), juce::Colours::green);
    EXPECT_EQ(gradient.getColour(1), juce::Colours::yellow);
    EXPECT_EQ(gradient.getColourPosition(0), 0.0);
    EXPECT_EQ(gradient.getColourPosition(1), 1.0);
}

TEST_F(UiCachesTest, LinearAfterRadialDrawsLinear)
{
    // A vertical red-to-blue gradient: every pixel of a row has the same colour.
    auto image = juce::Image(juce::Image::RGB, 40, 40, true);
    juce::Graphics g(image);
    ReusableGradient reusable;
    reusable.apply(g, juce::Colours::white, { 20.0f, 20.0f }, juce::Colours::black, { 40.0f, 20.0f }, true);
    reusable.apply(g, juce::Colours::red, { 0.0f, 0.0f }, juce::Colours::blue, { 0.0f, 40.0f }, false);
    g.fillAll();

    for (int y = 0; y < 40; y += 7)
        EXPECT_EQ(image.getPixelAt(0, y), image.getPixelAt(39, y)) << y;
    EXPECT_GT(image.getPixelAt(20, 1).getRed(), image.getPixelAt(20, 38).getRed());
}

TEST(ToUpperFrench, AccentedLettersAlwaysComeOutUpperCase)
{
    const std::pair<const char*, const char*> table[] = {
        { "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
          "e",
          "CR\xc3\x88ME BR\xc3\x9bL\xc3\x89"
          "E" },
        { "\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xa0\xc3\xa2\xc3\xa7\xc3\xb9\xc3\xbb\xc3\xae\xc3\xb4",
          "\xc3\x89\xc3\x88\xc3\x8a\xc3\x80\xc3\x82\xc3\x87\xc3\x99\xc3\x9b\xc3\x8e\xc3\x94" },
        { "Fr\xc3\xa9q", "FR\xc3\x89Q" },
        { "Lissage", "LISSAGE" },
        { "d\xc3\xa9j\xc3\xa0 1/4T", "D\xc3\x89J\xc3\x80 1/4T" },
        { "", "" },
    };

    for (const auto& [in, out] : table)
        EXPECT_EQ(toUpperFrench(juce::String::fromUTF8(in)), juce::String::fromUTF8(out)) << in;
}

TEST(ToUpperFrench, OtherLettersGetTheStandardUpperCasing)
{
    const auto text = juce::String::fromUTF8("na\xc3\xafve \xc3\xab\xc3\xbc");
    EXPECT_EQ(toUpperFrench(text), text.toUpperCase());
}

TEST_F(UiCachesTest, AnimationClockCanBeSetForAFrame)
{
    setAnimationClockOverride(12.5);
    EXPECT_FLOAT_EQ(animationClock(), 12.5f);
    setAnimationClockOverride(100012.5); // modulo 100000 s
    EXPECT_NEAR(animationClock(), 12.5f, 1.0e-3f);
    clearAnimationClockOverride();
    const auto running = animationClock();
    EXPECT_GE(running, 0.0f);
    EXPECT_LT(running, 100000.0f);
}

TEST(Particles, AlphaStaysWithinTheSpeckLimit)
{
    int brightest = 0;
    for (int step = 0; step < 400; ++step)
    {
        const auto t = (float) step * 3.7f;
        for (int i = 0; i < numBackdropParticles; ++i)
        {
            const auto p = backdropParticleAt(i, t, 920.0f, 400.0f);
            EXPECT_GE(p.progress, 0.0f);
            EXPECT_LT(p.progress, 1.0f);
            EXPECT_LE(p.alpha, 26);
            brightest = juce::jmax(brightest, (int) p.alpha);
            EXPECT_NEAR(p.y, 400.0f - 420.0f * p.progress, 1.0e-3f);
            EXPECT_GE(p.radius, 0.6f);
            EXPECT_LE(p.radius, 1.8f);
        }
    }
    EXPECT_GE(brightest, 25); // the brightest specks are at mid-height
}

TEST(Particles, FadeOutAtBothEndsOfTheRun)
{
    // Find a speck close to each end of its run and check it is (nearly) invisible.
    for (int i = 0; i < numBackdropParticles; ++i)
        for (int step = 0; step < 2000; ++step)
        {
            const auto p = backdropParticleAt(i, (float) step * 0.5f, 100.0f, 100.0f);
            if (p.progress < 0.01f || p.progress > 0.99f)
            {
                EXPECT_LE(p.alpha, 1);
            }
        }
}

TEST_F(UiCachesTest, ParticlePixelsNeverExceedTheirAlpha)
{
    for (const auto t : { 3.0, 250.0, 4321.5 })
    {
        setAnimationClockOverride(t);
        auto image = blankImage(920, 400);
        {
            juce::Graphics g(image);
            drawParticles(g, image.getBounds().toFloat());
        }
        const auto brightest = maxAlpha(image, image.getBounds());
        EXPECT_GT(brightest, 0) << t;
        EXPECT_LE(brightest, 26) << t;
    }
}

TEST_F(UiCachesTest, FillLiquidLevels)
{
    const juce::Rectangle<float> area(10.0f, 20.0f, 40.0f, 40.0f);

    auto render = [&area](float level)
    {
        auto image = blankImage(60, 80);
        juce::Graphics g(image);
        fillLiquid(g, area, level, 0.0f, 0.0f, juce::Colours::white, juce::Colours::white, 0.0f);
        return image;
    };

    EXPECT_EQ(maxAlpha(render(0.0005f), { 0, 0, 60, 80 }), 0);
    EXPECT_EQ(maxAlpha(render(0.001f), { 0, 0, 60, 80 }), 0);

    const auto full = render(1.0f);
    EXPECT_EQ(maxAlpha(full, { 10, 15, 40, 5 }), 0);    // nothing above the top edge
    EXPECT_EQ(full.getPixelAt(30, 20).getAlpha(), 255); // surface on the top edge
    EXPECT_EQ(full.getPixelAt(30, 59).getAlpha(), 255);
    EXPECT_EQ(full.getPixelAt(9, 40).getAlpha(), 255); // reaches 2 units past the sides

    const auto half = render(0.5f);
    EXPECT_EQ(maxAlpha(half, { 10, 20, 40, 19 }), 0);
    EXPECT_EQ(half.getPixelAt(30, 41).getAlpha(), 255);
}

TEST_F(UiCachesTest, FillLiquidShadesFromTheSurfaceToTheBottom)
{
    // Opaque red at the surface fading to transparent at the bottom, on black, flat surface:
    // whatever the level, the liquid is reddest just under its surface.
    const juce::Colour red(0xffff0000u), clear(0x00ff0000u);

    for (const auto level : { 1.0f, 0.5f })
    {
        auto image = juce::Image(juce::Image::RGB, 40, 40, true);
        {
            juce::Graphics g(image);
            fillLiquid(g, { 0.0f, 0.0f, 40.0f, 40.0f }, level, 0.0f, 0.0f, red, clear, 0.0f);
        }
        const auto surfaceRow = juce::roundToInt(40.0f * (1.0f - level)) + 1;
        const auto nearSurface = (int) image.getPixelAt(20, surfaceRow).getRed();
        const auto nearBottom = (int) image.getPixelAt(20, 38).getRed();
        EXPECT_GT(nearSurface, 230) << level;
        EXPECT_LT(nearBottom, 30) << level;
    }
}

TEST_F(UiCachesTest, FillLiquidSecondLayerAtFortyFivePercent)
{
    // One colour throughout, flat surface: both layers cover the same pixels, the second at
    // 0.45 of the colour's alpha. On black, red = a0 + a1 (255 - a0) / 255.
    for (const auto alpha : { 100, 200 })
    {
        const auto colour = juce::Colour(0xffff0000u).withAlpha((juce::uint8) alpha);
        auto image = juce::Image(juce::Image::RGB, 40, 40, true);
        {
            juce::Graphics g(image);
            fillLiquid(g, { 0.0f, 0.0f, 40.0f, 40.0f }, 1.0f, 0.0f, 0.0f, colour, colour, 0.0f);
        }
        const auto second = std::round((double) alpha * 0.45);
        const auto expected = alpha + second * (255.0 - alpha) / 255.0;
        EXPECT_NEAR(image.getPixelAt(20, 20).getRed(), expected, 2.0) << alpha;
    }
}

TEST_F(UiCachesTest, GlassCardFillSheenAndOutline)
{
    // A card (10, 10, 100, 80) on a transparent image: white at alpha 9 inside, a sheen from
    // alpha 10 to 0 over its top 40 units, an outline at alpha 20 along the inside of its edge.
    auto image = blankImage(120, 100);
    {
        juce::Graphics g(image);
        drawGlassCard(g, { 10.0f, 10.0f, 100.0f, 80.0f }, 8.0f);
    }
    const auto alphaAt = [&image](int x, int y) { return (int) image.getPixelAt(x, y).getAlpha(); };
    const auto over = [](double top, double below) { return top + below * (255.0 - top) / 255.0; };
    const auto sheen = [](double row) { return 10.0 * (1.0 - (row + 0.5 - 10.0) / 40.0); };

    EXPECT_EQ(alphaAt(5, 50), 0);
    EXPECT_EQ(alphaAt(60, 5), 0);
    EXPECT_EQ(alphaAt(60, 95), 0);

    EXPECT_NEAR(alphaAt(60, 70), 9, 1);                    // below the sheen: the fill alone
    EXPECT_NEAR(alphaAt(60, 12), over(sheen(12), 9), 2.0); // top of the sheen
    EXPECT_NEAR(alphaAt(60, 30), over(sheen(30), 9), 2.0);
    EXPECT_NEAR(alphaAt(60, 52), 9, 1); // the sheen stops 40 units down
    EXPECT_GT(alphaAt(60, 12), alphaAt(60, 30));
    EXPECT_GT(alphaAt(60, 30), alphaAt(60, 48));

    // The outline covers the edge pixels fully, over the fill.
    for (const auto& p : { juce::Point<int>(10, 70), { 109, 70 }, { 60, 89 } })
        EXPECT_NEAR(alphaAt(p.x, p.y), over(20, 9), 2.0) << p.toString();
    EXPECT_NEAR(alphaAt(11, 70), 9, 1);                              // and nothing inside it
    EXPECT_NEAR(alphaAt(60, 10), over(20, over(sheen(10), 9)), 3.0); // three layers, three roundings
}

TEST_F(UiCachesTest, BackdropAndCardPaintWithTheirCallersScratch)
{
    setAnimationClockOverride(42.0);
    auto image = juce::Image(juce::Image::RGB, 300, 200, true);
    DrawingScratch backdrop;
    ReusableGradient sheen;
    {
        juce::Graphics g(image);
        drawLiquidBackground(g, image.getBounds().toFloat(), backdrop);
        drawGlassCard(g, { 20.0f, 20.0f, 120.0f, 80.0f }, 10.0f, sheen);
    }

    // The one-off forms draw the same pixels.
    auto oneOff = juce::Image(juce::Image::RGB, 300, 200, true);
    {
        juce::Graphics g(oneOff);
        drawLiquidBackground(g, oneOff.getBounds().toFloat());
        drawGlassCard(g, { 20.0f, 20.0f, 120.0f, 80.0f }, 10.0f);
    }
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differing += image.getPixelAt(x, y) != oneOff.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // Dark gradient: lighter at the top than at the bottom edge, never bright.
    const auto top = image.getPixelAt(5, 1), bottom = image.getPixelAt(5, 198);
    EXPECT_GT(top.getGreen(), bottom.getGreen());
    EXPECT_LT(top.getBrightness(), 0.35f);
    EXPECT_NE(backdrop.gradient.get(), nullptr);
    EXPECT_NE(sheen.get(), nullptr);
    EXPECT_FALSE(backdrop.path.isEmpty());
}

TEST_F(LiquidLookTest, TextStaysLegibleOnWhatItIsDrawnOn)
{
    // Every text colour of the look against the surface it is drawn on, each
    // surface composited as it shows over the editor's background (the menu's
    // as its painter draws it): at least the 4.5:1 contrast that body text
    // needs.
    LiquidLook look;
    const auto panel = Palette::background;
    const auto colour = [&look](int id) { return look.findColour(id); };
    const auto over = [](juce::Colour top, juce::Colour under) { return under.overlaidWith(top); };

    auto menu = blankImage(40, 40);
    {
        juce::Graphics g(menu);
        look.drawPopupMenuBackground(g, 40, 40);
    }
    const auto menuSurface = menu.getPixelAt(20, 20);
    ASSERT_EQ(menuSurface.getAlpha(), 255);

    const auto valueBox = over(colour(juce::Slider::textBoxBackgroundColourId), panel);
    const auto field = over(colour(juce::TextEditor::backgroundColourId), panel);

    const struct
    {
        const char* what;
        juce::Colour text, surface;
    } pairs[] = {
        { "knob value", colour(juce::Slider::textBoxTextColourId), valueBox },
        { "knob value selected", colour(juce::Slider::textBoxTextColourId),
          over(colour(juce::Slider::textBoxHighlightColourId), valueBox) },
        { "label", colour(juce::Label::textColourId), panel },
        { "combo box", colour(juce::ComboBox::textColourId), panel },
        { "menu item", colour(juce::PopupMenu::textColourId), menuSurface },
        { "menu item highlighted", colour(juce::PopupMenu::highlightedTextColourId),
          over(colour(juce::PopupMenu::highlightedBackgroundColourId), menuSurface) },
        { "menu header", colour(juce::PopupMenu::headerTextColourId), menuSurface },
        { "text field", colour(juce::TextEditor::textColourId), field },
        { "text field selected", colour(juce::TextEditor::textColourId),
          over(colour(juce::TextEditor::highlightColourId), field) },
        { "tooltip", colour(juce::TooltipWindow::textColourId),
          over(colour(juce::TooltipWindow::backgroundColourId), panel) },
        { "alert", colour(juce::AlertWindow::textColourId),
          over(colour(juce::AlertWindow::backgroundColourId), panel) },
        { "button", colour(juce::TextButton::textColourOffId), over(colour(juce::TextButton::buttonColourId), panel) },
    };

    // Contrast ratio of two opaque colours, from their relative luminance.
    const auto luminance = [](juce::Colour c)
    {
        const auto linear = [](juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
    };
    for (const auto& pair : pairs)
    {
        const auto a = luminance(over(pair.text, pair.surface)), b = luminance(pair.surface);
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << pair.what;
    }

    // Knob values and text fields float on the panel: no box, no outline.
    for (const int id : { (int) juce::Slider::textBoxBackgroundColourId, (int) juce::Slider::textBoxOutlineColourId,
                          (int) juce::TextEditor::outlineColourId })
        EXPECT_EQ(colour(id).getAlpha(), 0) << std::hex << id;
}

TEST_F(LiquidLookTest, FontsAndTextBoxes)
{
    LiquidLook look;
    EXPECT_EQ(look.getPopupMenuFont().getHeight(), 12.5f);

    juce::ComboBox box;
    EXPECT_EQ(look.getComboBoxFont(box).getHeight(), 10.5f);
    EXPECT_TRUE(look.getComboBoxFont(box).isBold());

    struct Case
    {
        juce::var maxSize;
        float height;
        bool bold;
    };
    const Case cases[] = {
        { juce::var(), 10.0f, false }, { 60.0, 10.0f, false }, { 60.5, 14.0f, true }, { 136.0, 14.0f, true }
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        if (!c.maxSize.isVoid())
            slider.getProperties().set("maxSize", c.maxSize);
        std::unique_ptr<juce::Label> label(look.createSliderTextBox(slider));
        EXPECT_EQ(label->getFont().getHeight(), c.height);
        EXPECT_EQ(label->getFont().isBold(), c.bold);
        EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::centred));
        EXPECT_EQ(label->findColour(juce::Label::textColourId), Palette::ink);
    }
}

TEST_F(LiquidLookTest, ComboBoxTextPosition)
{
    LiquidLook look;
    juce::ComboBox box;
    box.setSize(120, 24);
    juce::Label label;
    look.positionComboBoxText(box, label);

    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(8, 0, 95, 24));
    EXPECT_EQ(label.getBorderSize(), juce::BorderSize<int>(0));
    EXPECT_EQ(label.getMinimumHorizontalScale(), 0.75f);
    EXPECT_EQ(label.getJustificationType(), juce::Justification(juce::Justification::centredLeft));
    EXPECT_EQ(label.getFont().getHeight(), 10.5f);
}

TEST(KnobGeometry, RadiiFromAreaAndCap)
{
    struct Case
    {
        int w, h;
        float maxSize;
        float ring, body;
        bool large;
    };

    const Case cases[] = {
        { 56, 60, 46.0f, 20.0f, 14.5f, false },    // the default cap wins over a larger area
        { 56, 46, 60.0f, 20.0f, 14.5f, false },    // exactly 60 stays small
        { 200, 200, 60.5f, 24.25f, 15.25f, true }, // just above 60 is large
        { 196, 128, 136.0f, 58.0f, 49.0f, true },  // the Amount knob's dial
        { 30, 12, 46.0f, 3.0f, -2.5f, false },     // too small for its body
    };

    for (const auto& c : cases)
    {
        const auto geo = liquidKnobGeometry(10, 20, c.w, c.h, c.maxSize);
        EXPECT_FLOAT_EQ(geo.ringRadius, c.ring) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(geo.bodyRadius, c.body) << c.w << "x" << c.h;
        EXPECT_EQ(geo.large, c.large);
        EXPECT_FLOAT_EQ(geo.centreX, 10.0f + (float) c.w / 2.0f);
        EXPECT_FLOAT_EQ(geo.centreY, 20.0f + (float) c.h / 2.0f);
    }
}

namespace
{
constexpr float knobStart = juce::MathConstants<float>::pi * 1.25f;
constexpr float knobEnd = juce::MathConstants<float>::pi * 2.75f;

juce::Image renderKnob(int size, LiquidKnobLook look, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    look.startAngle = knobStart;
    look.endAngle = knobEnd;
    auto image = juce::Image(format, size, size, true);
    juce::Graphics g(image);
    drawLiquidKnob(g, 0, 0, size, size, look);
    return image;
}

// Largest distance from the image centre of a pixel that was drawn on.
float drawnRadius(const juce::Image& image)
{
    const auto c = (float) image.getWidth() / 2.0f;
    float result = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                result = juce::jmax(result,
                                    juce::Point<float>((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom({ c, c }));
    return result;
}
} // namespace

TEST_F(UiCachesTest, KnobStaysInsideItsDiameterCap)
{
    // Glow and pointer reach a little past the ring, never far past the cap.
    for (const auto& [maxSize, pos] :
         { std::pair { 46.0f, 0.5f }, { 46.0f, 1.0f }, { 136.0f, 0.3f }, { 136.0f, 1.0f } })
    {
        LiquidKnobLook look;
        look.maxSize = maxSize;
        look.sliderPos = pos;
        look.hot = true;
        const auto radius = drawnRadius(renderKnob(240, look));
        EXPECT_GT(radius, maxSize / 2.0f - 2.0f) << maxSize;
        EXPECT_LE(radius, maxSize / 2.0f + 3.0f) << maxSize;
    }
}

TEST_F(UiCachesTest, KnobWithoutRoomDrawsNothingMirrored)
{
    LiquidKnobLook look;
    look.sliderPos = 0.7f;

    // No ring at all: nothing.
    EXPECT_EQ(drawnRadius(renderKnob(5, look)), 0.0f);

    // A ring but no body: no body, liquid or white pointer dot.
    const auto image = renderKnob(14, look, juce::Image::RGB);
    int brightestRed = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
            brightestRed = juce::jmax(brightestRed, (int) image.getPixelAt(x, y).getRed());
    EXPECT_LT(brightestRed, 120);
}

TEST_F(UiCachesTest, BipolarKnobDrawsNoArcAtMidTravel)
{
    // Accent core of the arc: a strongly green pixel on the ring, away from the pointer.
    auto arcPixelsAt = [](float pos, bool bipolar)
    {
        LiquidKnobLook look;
        look.sliderPos = pos;
        look.bipolar = bipolar;
        const auto image = renderKnob(60, look, juce::Image::RGB);
        // the ring point at 10:30 (angle 1.75 pi), radius 20, centre 30
        const auto a = juce::MathConstants<float>::pi * 1.75f;
        const auto px = juce::roundToInt(30.0f + 20.0f * std::sin(a) - 0.5f);
        const auto py = juce::roundToInt(30.0f - 20.0f * std::cos(a) - 0.5f);
        return image.getPixelAt(px, py).getGreen() > 150;
    };

    EXPECT_FALSE(arcPixelsAt(0.5f, true));  // centred: nothing to show
    EXPECT_TRUE(arcPixelsAt(0.5f, false));  // one-sided: arc from the start
    EXPECT_TRUE(arcPixelsAt(0.2f, true));   // below the middle: arc runs back
    EXPECT_FALSE(arcPixelsAt(0.8f, true));  // above: the arc is on the other side
    EXPECT_FALSE(arcPixelsAt(0.0f, false)); // minimum: no arc
}
