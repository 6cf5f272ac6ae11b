#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/widgets/CurveStrip.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/CurveTables.h"
#include "shapes/ShapeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int stripWidth = 396;
constexpr int stripHeight = 26;
const float designCellWidth = 350.0f / 13.0f;

juce::MouseEvent mouseEventAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            now, p, now, 1, false);
}

const juce::String customTooltip = juce::String::fromUTF8("Ma courbe (dessin\xc3\xa9"
                                                          "e dans l'\xc3\xa9"
                                                          "diteur)");

Uvo::ShapeData shapeOf(std::initializer_list<Uvo::ShapePoint> points)
{
    Uvo::ShapeData shape;
    for (const auto& p : points)
        shape.points[(size_t) shape.numPoints++] = p;
    return shape;
}

class CurveStripTest : public ::testing::Test
{
protected:
    CurveStripTest() { strip.setSize(stripWidth, stripHeight); }

    void setPlain(const char* id, float value)
    {
        auto* p = processor.apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    UvoAudioProcessor processor;
    CurveStrip strip { &processor };
};

// Painting fills the shared caches and reads the animation clock: hold both like an editor does.
class CurveStripPaintTest : public CurveStripTest
{
protected:
    static constexpr int scale = 2;

    // The strip over the panel's background colour, at `pixelScale` pixels per unit.
    juce::Image render(int pixelScale = scale)
    {
        juce::Image image(juce::Image::ARGB, strip.getWidth() * pixelScale, strip.getHeight() * pixelScale, true);
        juce::Graphics g(image);
        g.fillAll(Palette::background);
        g.addTransform(juce::AffineTransform::scale((float) pixelScale));
        strip.paintEntireComponent(g, true);
        return image;
    }

    static int brightness(juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

    // Distance in design units from `expectedY` to the nearest thumbnail stroke pixel in the column
    // at design x, looking only inside the cell's inner box (the outline is not a stroke pixel).
    static float strokeDistance(const juce::Image& image, float x, float expectedY)
    {
        const int column = (int) std::floor(x * (float) scale);
        float best = 1.0e9f;
        for (int row = 3 * scale; row < (stripHeight - 3) * scale; ++row)
            if (brightness(image.getPixelAt(column, row)) > 250)
                best = std::min(best, std::abs(((float) row + 0.5f) / (float) scale - expectedY));
        return best;
    }

    std::vector<float> thumbnailPhases { 0.25f, 0.5f, 0.75f };

    // Every thumbnail runs through its table's depths at the sampled phases, inside its own cell.
    void expectThumbnailsFollowTheirTables(const juce::Image& image)
    {
        VersionedTable custom;
        processor.readCustomTable(custom);
        for (int i = 0; i < CurveStrip::numCells; ++i)
        {
            const auto cell = strip.cellBounds(i);
            const auto& table = i == CurveStrip::customCell ? custom.table : Uvo::factoryTable(i);
            for (const auto t : thumbnailPhases)
            {
                const auto x = cell.getX() + 4.0f + (cell.getWidth() - 8.0f) * t;
                const auto y = 4.0f + Uvo::tableValueAt(table, t) * (cell.getHeight() - 8.0f);
                EXPECT_LE(strokeDistance(image, x, y), 1.0f) << "cell " << i << " at phase " << t;
            }
        }
    }

    const UiCacheGuard uiCaches;
    const ScopedAnimationClockOverride frozenClock { 100.0 };
};
} // namespace

//==============================================================================
TEST_F(CurveStripTest, CellGeometryFollowsTheWidth)
{
    struct Case
    {
        int width, index;
        float x, w;
    };
    const float narrow = (200.0f - 46.0f) / 13.0f;
    const Case cases[] = {
        { 396, 0, 0.0f, designCellWidth },
        { 396, 1, designCellWidth + 3.0f, designCellWidth },
        { 396, 11, 11.0f * (designCellWidth + 3.0f), designCellWidth },
        { 396, 12, 12.0f * (designCellWidth + 3.0f), designCellWidth + 10.0f },
        { 200, 5, 5.0f * (narrow + 3.0f), narrow },
        { 200, 12, 12.0f * (narrow + 3.0f), narrow + 10.0f },
    };

    for (const auto& c : cases)
    {
        strip.setSize(c.width, stripHeight);
        const auto r = strip.cellBounds(c.index);
        EXPECT_NEAR(r.getX(), c.x, 1.0e-3f) << c.width << " cell " << c.index;
        EXPECT_NEAR(r.getWidth(), c.w, 1.0e-3f) << c.width << " cell " << c.index;
        EXPECT_EQ(r.getY(), 0.0f);
        EXPECT_EQ(r.getHeight(), (float) stripHeight);
    }

    // The custom cell ends exactly at the right edge, whatever the width.
    for (const int width : { 396, 200, 1000 })
    {
        strip.setSize(width, stripHeight);
        EXPECT_NEAR(strip.cellBounds(CurveStrip::customCell).getRight(), (float) width, 1.0e-3f) << width;
    }

    EXPECT_TRUE(strip.cellBounds(-1).isEmpty());
    EXPECT_TRUE(strip.cellBounds(13).isEmpty());

    // Too narrow for its gaps: no cell has a negative width.
    strip.setSize(30, stripHeight);
    for (int i = 0; i < CurveStrip::numCells; ++i)
        EXPECT_GE(strip.cellBounds(i).getWidth(), 0.0f) << i;
}

TEST_F(CurveStripTest, HitTestSplitsEachGapBetweenItsNeighbours)
{
    const float cw = designCellWidth;
    const float end11 = 11.0f * (cw + 3.0f) + cw;
    const struct
    {
        float x, y;
        int cell;
    } cases[] = {
        { 0.0f, 13.0f, 0 },           // left edge of the first cell
        { -1.5f, 13.0f, 0 },          // half a gap to the left still belongs to it
        { -1.6f, 13.0f, -1 },         //
        { cw + 1.4f, 13.0f, 0 },      // in the first gap, nearer cell 0
        { cw + 1.6f, 13.0f, 1 },      // in the first gap, nearer cell 1
        { end11 + 1.4f, 13.0f, 11 },  // the gap before the custom cell
        { end11 + 1.6f, 13.0f, 12 },  //
        { 396.0f + 1.4f, 13.0f, 12 }, // just right of the strip
        { 396.0f + 1.6f, 13.0f, -1 }, // beyond half a gap
        { 100.0f, 0.0f, 3 },          // top edge inside
        { 100.0f, 25.9f, 3 },         //
        { 100.0f, 26.0f, -1 },        // bottom edge outside
        { 100.0f, -0.1f, -1 },        // above
        { 1000.0f, 13.0f, -1 },       //
    };

    for (const auto& c : cases)
        EXPECT_EQ(strip.cellAt({ c.x, c.y }), c.cell) << "at " << c.x << ", " << c.y;
}

TEST_F(CurveStripTest, HoverSetsTheTooltipAndLeavingClearsTheHighlight)
{
    const struct
    {
        juce::Point<float> at;
        int hovered;
        juce::String tooltip;
    } steps[] = {
        { { 10.0f, 13.0f }, 0, "Splash" },
        { { 380.0f, 13.0f }, 12, customTooltip },
        { { 4.0f * (designCellWidth + 3.0f) - 1.0f, 5.0f }, 4, "Ledge" }, // in the gap, nearer cell 4
        { { 100.0f, 40.0f }, -1, {} },                                    // below the strip
        { { 200.0f, 13.0f }, 6, "Gate" },
    };

    for (const auto& s : steps)
    {
        strip.mouseMove(mouseEventAt(strip, s.at));
        EXPECT_EQ(strip.getHovered(), s.hovered) << s.at.toString();
        EXPECT_EQ(strip.getTooltip(), s.tooltip) << s.at.toString();
    }

    // Leaving removes the highlight but keeps the last tooltip text.
    strip.mouseExit(mouseEventAt(strip, { 500.0f, 13.0f }));
    EXPECT_EQ(strip.getHovered(), -1);
    EXPECT_EQ(strip.getTooltip(), "Gate");

    // Every factory cell shows its name as stored, not upper-cased.
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
    {
        strip.mouseMove(mouseEventAt(strip, strip.cellBounds(i).getCentre()));
        EXPECT_EQ(strip.getTooltip(), juce::String(Uvo::factoryCurveNames[i])) << i;
    }
}

TEST_F(CurveStripTest, ClicksReportTheCellUnderThePointer)
{
    std::vector<int> reported;

    // Without an owner a click does nothing.
    strip.mouseDown(mouseEventAt(strip, { 10.0f, 13.0f }));

    strip.onSelect = [&reported](int cell) { reported.push_back(cell); };
    const struct
    {
        juce::Point<float> at;
        juce::ModifierKeys mods;
        std::vector<int> expected;
    } cases[] = {
        { { 100.0f, 13.0f }, juce::ModifierKeys::leftButtonModifier, { 3 } },
        { { 390.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier, { 12 } },
        { { designCellWidth + 1.0f, 13.0f }, juce::ModifierKeys::leftButtonModifier, { 0 } }, // gap, nearer 0
        { { 397.6f, 13.0f }, juce::ModifierKeys::leftButtonModifier, {} },
        { { 100.0f, 26.5f }, juce::ModifierKeys::leftButtonModifier, {} },
    };

    for (const auto& c : cases)
    {
        reported.clear();
        strip.mouseDown(mouseEventAt(strip, c.at, c.mods));
        EXPECT_EQ(reported, c.expected) << c.at.toString();
    }
}

TEST_F(CurveStripTest, RefreshFollowsTheCurveInUseAndTheCustomCurve)
{
    EXPECT_EQ(strip.getSelected(), -1); // nothing highlighted before the first tick

    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_EQ(strip.getSelected(), Uvo::defaultFactoryCurve);
    EXPECT_FALSE(strip.refreshFromProcessor());

    setPlain("curve", 7.0f);
    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_EQ(strip.getSelected(), 7);
    EXPECT_FALSE(strip.refreshFromProcessor());

    setPlain("custom", 1.0f);
    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_EQ(strip.getSelected(), CurveStrip::customCell);
    EXPECT_FALSE(strip.refreshFromProcessor());

    // An edit of the custom curve alone, with the selection unchanged, still repaints.
    processor.setCustomShape(shapeOf({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_EQ(strip.getSelected(), CurveStrip::customCell);
    EXPECT_FALSE(strip.refreshFromProcessor());

    ASSERT_TRUE(processor.undoShape());
    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_FALSE(strip.refreshFromProcessor());

    setPlain("custom", 0.0f);
    EXPECT_TRUE(strip.refreshFromProcessor());
    EXPECT_EQ(strip.getSelected(), 7);

    // A curve index outside 0..11 (a damaged value) highlights the nearest end cell.
    for (const auto& [raw, cell] : { std::pair { 15.0f, 11 }, std::pair { -4.0f, 0 } })
    {
        processor.apvts.getRawParameterValue("curve")->store(raw);
        strip.refreshFromProcessor();
        EXPECT_EQ(strip.getSelected(), cell) << raw;
    }
}

//==============================================================================
TEST_F(CurveStripPaintTest, OnlyTheSelectedCellIsHighlightedAndNothingIsDrawnInTheGaps)
{
    const struct
    {
        float curve;
        bool custom;
        int selected;
    } cases[] = { { 4.0f, false, 4 }, { 0.0f, false, 0 }, { 11.0f, true, 12 } };

    for (const auto& c : cases)
    {
        setPlain("curve", c.curve);
        setPlain("custom", c.custom ? 1.0f : 0.0f);
        strip.refreshFromProcessor();
        ASSERT_EQ(strip.getSelected(), c.selected);
        const auto image = render();

        for (int i = 0; i < CurveStrip::numCells; ++i)
        {
            // The left outline at mid-height: the accent (green over red) or warm (red over blue)
            // tint only on the selected cell.
            const auto cell = strip.cellBounds(i);
            const auto p = image.getPixelAt((int) std::floor(cell.getX() * scale) + 1, stripHeight * scale / 2);
            const auto accentTint = p.getGreen() - p.getRed();
            const auto warmTint = p.getRed() - p.getBlue();
            const bool tinted = i == CurveStrip::customCell ? warmTint > 80 : accentTint > 80;
            EXPECT_EQ(tinted, i == c.selected) << "cell " << i << " with " << c.selected << " selected";

            // The middle of the gap after each cell is untouched background.
            const int gapColumn = (int) std::round((cell.getRight() + 1.5f) * scale);
            if (gapColumn < image.getWidth())
                for (int row = 0; row < image.getHeight(); ++row)
                    ASSERT_EQ(image.getPixelAt(gapColumn, row), Palette::background) << "after cell " << i;
        }
    }
}

TEST_F(CurveStripPaintTest, ThumbnailsDrawTheirTablesAndTheCustomOneFollowsEdits)
{
    strip.refreshFromProcessor();
    expectThumbnailsFollowTheirTables(render());

    // A custom curve that dips halfway at mid-cycle, then one that has recovered by then.
    const auto halfway = shapeOf({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto recovered = shapeOf({ { 0.0f, 0.0f, 0.0f }, { 0.3f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    const auto custom = strip.cellBounds(CurveStrip::customCell);
    const auto midX = custom.getX() + 4.0f + (custom.getWidth() - 8.0f) * 0.5f;
    const auto midY = [&]
    {
        VersionedTable t;
        processor.readCustomTable(t);
        return 4.0f + Uvo::tableValueAt(t.table, 0.5) * (stripHeight - 8.0f);
    };

    processor.setCustomShape(halfway);
    ASSERT_TRUE(strip.refreshFromProcessor());
    const auto halfwayY = midY();
    EXPECT_NEAR(halfwayY, 4.0f + 0.5f * 18.0f, 0.2f);
    auto image = render();
    expectThumbnailsFollowTheirTables(image);

    processor.setCustomShape(recovered);
    ASSERT_TRUE(strip.refreshFromProcessor());
    const auto recoveredY = midY();
    EXPECT_NEAR(recoveredY, 4.0f, 0.2f);
    image = render();
    expectThumbnailsFollowTheirTables(image);
    EXPECT_GT(strokeDistance(image, midX, halfwayY), 3.0f); // the old thumbnail is gone
}

TEST_F(CurveStripPaintTest, RendersTheStripWithAFactoryAndWithTheCustomCellSelected)
{
    const auto directory = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    auto save = [&directory](const juce::Image& image, const char* name)
    {
        const auto file = directory.getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
        std::cout << "curve strip: " << file.getFullPathName() << std::endl;
    };

    // Factory curve "Ripple" in use, the pointer over "Swell".
    strip.refreshFromProcessor();
    strip.mouseMove(mouseEventAt(strip, strip.cellBounds(7).getCentre()));
    save(render(3), "curve_strip_factory.png");

    // A drawn curve in use.
    processor.setCustomShape(
        shapeOf({ { 0.0f, 0.0f, 0.4f }, { 0.35f, 0.7f, -0.3f }, { 0.55f, 0.3f, 0.5f }, { 1.0f, 1.0f, 0.0f } }));
    strip.refreshFromProcessor();
    strip.mouseExit(mouseEventAt(strip, { 500.0f, 13.0f }));
    save(render(3), "curve_strip_custom.png");
}
