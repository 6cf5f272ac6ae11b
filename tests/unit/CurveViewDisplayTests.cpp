// The curve view's display values, playhead, pulse and refresh logic.

#include "CurveViewTestSupport.h"

#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace CurveViewTesting;

namespace
{
// One row of the display table: the name feeds SCOPED_TRACE, the flag and index pick the table,
// and the three percentages go straight to setRaw. The index is a float so that out-of-range and
// negative values can be written too.
struct DisplayCase
{
    const char* name;
    bool custom;
    float curve;
    float smoothPercent;
    float tensionPercent;
    float amountPercent;
};

// The values a view of plot height h must show, built from the curve functions directly:
// the factory block (not the view's lookup by index) or the processor's rendered table.
std::array<float, CurveView::numDisplayPoints> expectedDisplay(UvoAudioProcessor& processor, float h)
{
    // The processor's own parameter snapshot. The 'tension 1e-6' case is written as 0.0001
    // percent, so q carries these values as fractions, and the 1e-6 threshold below is compared
    // against them.
    const auto q = processor.getParams();
    auto source = std::make_unique<Uvo::CurveTable>();
    if (q.custom)
    {
        // Only the table member of the VersionedTable is used; the processor fills it with the
        // custom curve it has already rendered.
        auto copy = std::make_unique<VersionedTable>();
        processor.readCustomTable(*copy);
        *source = copy->table;
    }
    else
    {
        // Any index outside the factory range falls back to curve 2, so both the 15 and the -3
        // cases expect curve 2's values. The strip, by contrast, highlights the nearest end cell.
        const int c = (q.curve >= 0 && q.curve < Uvo::numFactoryCurves) ? q.curve : 2;
        // The factory curves are stored one after another, each curveTableSize entries long, so
        // curve c starts c * curveTableSize floats in.
        const float* block = Uvo::getFactoryCurves() + (size_t) c * Uvo::curveTableSize;
        std::copy(block, block + Uvo::curveTableSize, source->begin());
    }

    // Smoothing applies only when the radius is positive. smoothCurveTable writes into its own
    // output, with a third table as working space, and the result then replaces the source.
    if (const int r = Uvo::smoothRadius(q.smooth); r > 0)
    {
        auto smoothed = std::make_unique<Uvo::CurveTable>();
        auto scratch = std::make_unique<Uvo::CurveTable>();
        Uvo::smoothCurveTable(*source, *smoothed, *scratch, r);
        *source = *smoothed;
    }

    std::array<float, CurveView::numDisplayPoints> v {};
    for (int i = 0; i < CurveView::numDisplayPoints; ++i)
    {
        // Point 0 and point 256 both read phase 1.0, so the drawn cycle opens on the table's end
        // value rather than its first entry. Points 1 to 255 read i / 256; for example, point 64
        // reads phase 0.25.
        const double phase = (i == 0 || i == 256) ? 1.0 : i / 256.0;
        float d = Uvo::tableValueAt(*source, phase);
        // The tension warp is skipped at 1e-6 or less. The 1e-6 and 1.2e-6 cases sit on either
        // side of this threshold.
        if (std::abs(q.tension) > 1e-6f)
            d = Uvo::tensionWarp(d, q.tension);
        // This simplifies to y = 22 + amount * depth * h, with 22 as the plot's top. For example,
        // with h = 200, amount 0.8 and depth 0.5: 222 - (1 - 0.4) * 200 = 102. A negative amount
        // is clamped to 0, which draws a flat line at the top.
        v[(size_t) i] = (22.0f + h) - (1.0f - std::max(q.amount, 0.0f) * d) * h;
    }
    return v;
}
} // namespace

// showAndPaint pulls the parameters with a refresh and then renders, so the display values and the
// dirty flags reflect a full paint.
class CurveViewDisplay : public CurveViewTest
{
public:
    void showAndPaint()
    {
        view.refreshFromProcessor();
        render();
    }
};

TEST_F(CurveViewDisplay, ValuesFollowTheEnginesCurveFunctions)
{
    // A custom curve whose start and end depths differ, so point 0 shows which entry it reads.
    processor.setCustomShape(makeShape({ { 0.0f, 0.1f, 0.4f }, { 0.3f, 0.9f, -0.5f }, { 1.0f, 0.6f, 0.0f } }));

    // The cases cover plain, smoothed and bent factory curves, both sides of the tension
    // threshold, zero amount, indices out of range in both directions, and the custom curve.
    const DisplayCase cases[] = {
        { "factory, plain", false, 0.0f, 0.0f, 0.0f, 100.0f },
        { "factory, smoothed", false, 5.0f, 35.0f, 0.0f, 80.0f },
        { "tension 1e-6 is not bent", false, 11.0f, 0.0f, 0.0001f, 100.0f },
        { "tension just above 1e-6", false, 10.0f, 0.0f, 0.00012f, 100.0f },
        { "tension +1", false, 3.0f, 0.0f, 100.0f, 100.0f },
        { "tension -1", false, 3.0f, 0.0f, -100.0f, 60.0f },
        { "tension -0.999, smoothed", false, 9.0f, 20.0f, -99.9f, 90.0f },
        { "amount 0", false, 4.0f, 0.0f, 30.0f, 0.0f },
        { "index above 11", false, 15.0f, 0.0f, 0.0f, 100.0f },
        { "negative index", false, -3.0f, 0.0f, 0.0f, 100.0f },
        { "custom, plain", true, 0.0f, 0.0f, 0.0f, 100.0f },
        { "custom, smoothed and bent", true, 7.0f, 50.0f, 50.0f, 70.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case sets all five parameters, so nothing carries over from the case before it.
        setRaw("custom", c.custom ? 1.0f : 0.0f);
        setRaw("curve", c.curve);
        setRaw("smooth", c.smoothPercent);
        setRaw("tension", c.tensionPercent);
        setRaw("amount", c.amountPercent);
        showAndPaint();

        // The height is taken from the view itself, so the expected and shown values use the same
        // mapping.
        const auto expected = expectedDisplay(processor, view.plotArea().getHeight());
        const auto& shown = view.getDisplayValues();
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(shown[i], expected[i], 3e-5f) << "point " << i;
    }
}

TEST_F(CurveViewDisplay, FirstPointIsTheTablesEndValue)
{
    // Curve 0 unsmoothed dips fully at phase 0 and is back at 0 at the end: the drawn cycle
    // starts at the top of the plot, the second point near the dip.
    const auto& table = Uvo::factoryTable(0);
    // Precondition: the table's two ends differ by more than half a depth, so the first point can
    // only match one of them.
    ASSERT_GT(std::abs(table.front() - table.back()), 0.5f);

    setRaw("custom", 0.0f);
    setRaw("curve", 0.0f);
    setRaw("amount", 100.0f);
    showAndPaint();

    const auto h = view.plotArea().getHeight();
    const auto& v = view.getDisplayValues();
    // With amount 100, the first point sits at the end value's depth: y = 22 + back * h.
    EXPECT_NEAR(v[0], 22.0f + table.back() * h, 1e-3f);
    EXPECT_NEAR(v[1], 22.0f + Uvo::tableValueAt(table, 1.0 / 256.0) * h, 1e-3f);
    // The second point already lies in the lower half of the plot, close to the dip at phase 0.
    EXPECT_GT(v[1], 22.0f + 0.5f * h);

    // With smoothing, entry 8192 equals entry 0 and the two ends meet.
    setRaw("smooth", 40.0f);
    showAndPaint();
    // Once smoothed, the table's two ends agree, so the first and last points coincide.
    EXPECT_NEAR(view.getDisplayValues()[0], view.getDisplayValues()[256], 1e-4f);
}

TEST_F(CurveViewDisplay, AmountZeroIsFlatAtTheTopAndFullDepthReachesTheBottom)
{
    setRaw("curve", 0.0f);
    setRaw("amount", 0.0f);
    showAndPaint();
    // With amount 0, every point collapses to the plot's top edge, whatever the curve's depths
    // are.
    for (const float y : view.getDisplayValues())
        ASSERT_FLOAT_EQ(y, 22.0f);

    setRaw("amount", 100.0f);
    showAndPaint();
    const auto& v = view.getDisplayValues();
    // At full amount the deepest point lies within half a pixel of the bottom edge, 22 + h.
    EXPECT_NEAR(*std::max_element(v.begin(), v.end()), 22.0f + view.plotArea().getHeight(), 0.5f);
}

TEST_F(CurveViewDisplay, CustomCurveIsDrawnInViewModeFromTheRenderedTable)
{
    // A flat shape at level 0.25. The expected y of 22 + 0.75 * h means the rendered table holds
    // it as depth 0.75.
    processor.setCustomShape(makeShape({ { 0.0f, 0.25f, 0.0f }, { 1.0f, 0.25f, 0.0f } }));
    setRaw("amount", 100.0f);
    // A fresh view starts in view mode, not edit mode, so this path draws from the rendered table.
    ASSERT_FALSE(view.isEditMode());
    showAndPaint();

    // A flat custom curve at level 0.25: every value three quarters down the plot.
    const float expectedY = 22.0f + 0.75f * view.plotArea().getHeight();
    for (const float y : view.getDisplayValues())
        ASSERT_NEAR(y, expectedY, 1e-3f);
}

//==============================================================================
TEST(CurveViewPlayhead, PhaseTestsTheSignFirst)
{
    // playheadPhase sends negatives, NaN and anything above 1 to 1.0, and passes values from 0 to
    // 1 through unchanged.
    const struct
    {
        float displayPhase;
        float drawnAt;
    } cases[] = {
        { -1.0f, 1.0f },
        { -1e-6f, 1.0f },
        { 0.0f, 0.0f },
        { 0.37f, 0.37f },
        { 1.0f, 1.0f },
        { 1.75f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveView::playheadPhase(c.displayPhase), c.drawnAt) << c.displayPhase;
}

TEST_F(CurveViewDisplay, PlayheadRidesOnTheDisplayValues)
{
    setRaw("curve", 6.0f);
    setRaw("tension", 40.0f);
    showAndPaint();
    const auto& v = view.getDisplayValues();
    const float w = view.plotArea().getWidth();

    // The playhead's x runs linearly from the plot's left edge at 14 across the width w. Its y
    // starts on the first display value and ends on the last one.
    EXPECT_EQ(view.playheadPoint(0.0f), juce::Point<float>(14.0f, v[0]));
    EXPECT_EQ(view.playheadPoint(1.0f), juce::Point<float>(14.0f + w, v[256]));

    // A phase of 100.25 / 256 falls a quarter of the way between points 100 and 101, so y
    // interpolates linearly between them.
    const float p = 100.25f / 256.0f;
    const auto head = view.playheadPoint(p);
    EXPECT_FLOAT_EQ(head.x, 14.0f + w * p);
    EXPECT_NEAR(head.y, v[100] + (v[101] - v[100]) * 0.25f, 1e-4f);
}

TEST_F(CurveViewDisplay, PlayheadRestsAtTheEndWhenNoCurveRuns)
{
    // A block with nothing running leaves the last phase negative, and playheadPhase maps that to
    // 1.0, the plot's right end.
    play(512, false); // MIDI mode, no note: nothing runs
    view.refreshFromProcessor();
    render();
    ASSERT_LT(view.getLastPhase(), 0.0f);

    const auto rest = view.playheadPoint(CurveView::playheadPhase(view.getLastPhase()));
    EXPECT_FLOAT_EQ(rest.x, 14.0f + view.plotArea().getWidth());
    EXPECT_FLOAT_EQ(rest.y, view.getDisplayValues()[256]);

    // After a triggered block the phase becomes valid again, at about 0.2.
    play(4800, true); // a fifth of a quarter note at 120 BPM
    view.refreshFromProcessor();
    EXPECT_NEAR(view.getLastPhase(), 0.2f, 0.01f);
}

//==============================================================================
TEST_F(CurveViewDisplay, PulseDecaysByPowersOfPointEightSixAndRestarts)
{
    // Before any trigger the pulse is 0.
    view.refreshFromProcessor();
    ASSERT_EQ(view.getPulse(), 0.0f);

    // The refresh that first sees the trigger already returns 0.86, so the pulse starts at 1 and
    // decays once on that same refresh.
    play(256, true);
    std::vector<float> pulses;
    for (int i = 0; i < 40; ++i)
    {
        view.refreshFromProcessor();
        pulses.push_back(view.getPulse());
    }

    float expected = 1.0f;
    int lit = 0;
    for (const float p : pulses)
    {
        // While the previous value is above 0.02 it is multiplied by 0.86; once it falls below, it
        // snaps to 0.
        if (expected > 0.02f)
        {
            expected *= 0.86f;
            ++lit;
        }
        else
        {
            expected = 0.0f;
        }
        ASSERT_FLOAT_EQ(p, expected);
    }
    // 0.86^25 is about 0.023, still above 0.02, so a 26th step is taken. That step's 0.0198 is the
    // last value drawn, and the next refresh gives 0.
    EXPECT_EQ(lit, 26); // 0.86^26 is about 0.0198, the last one drawn
    EXPECT_NEAR(pulses[0], 0.86f, 1e-6f);
    EXPECT_EQ(pulses[26], 0.0f);

    // A second trigger restarts the decay from the top, at 0.86 again.
    play(256, true);
    view.refreshFromProcessor();
    EXPECT_FLOAT_EQ(view.getPulse(), 0.86f);
}

TEST_F(CurveViewDisplay, AViewOpenedAfterATriggerStartsWithAPulse)
{
    play(256, true);
    // This view is built after the trigger, yet its first refresh still reports the pulse, at
    // 0.86.
    CurveView late(processor);
    late.setSize(designWidth, designHeight);
    EXPECT_TRUE(late.refreshFromProcessor());
    EXPECT_FLOAT_EQ(late.getPulse(), 0.86f);
}

//==============================================================================
TEST_F(CurveViewDisplay, RefreshMarksWhatChanged)
{
    // paths and grid give the dirty flags expected after each change. customBefore puts the custom
    // curve in use first, so that an edit of its shape is visible.
    struct Case
    {
        const char* name;
        std::function<void(CurveViewDisplay&)> change;
        bool paths;
        bool grid;
        bool customBefore = false;
    };
    // The cases probe a threshold: changes of 4e-4 in amount, tension or smooth (0.04 percent)
    // leave the paths clean, while 6e-4 redraws them. A change in rate alone redraws the paths,
    // and the grid divisions affect only the grid layer.
    const Case cases[] = {
        { "nothing", [](CurveViewDisplay&) {}, false, false },
        { "amount by 4e-4", [](CurveViewDisplay& t) { t.setRaw("amount", 80.04f); }, false, false },
        { "amount by 6e-4", [](CurveViewDisplay& t) { t.setRaw("amount", 80.06f); }, true, false },
        { "tension by 4e-4", [](CurveViewDisplay& t) { t.setRaw("tension", 0.04f); }, false, false },
        { "tension by 6e-4", [](CurveViewDisplay& t) { t.setRaw("tension", 0.06f); }, true, false },
        { "smooth by 4e-4", [](CurveViewDisplay& t) { t.setRaw("smooth", 0.04f); }, false, false },
        { "smooth by 6e-4", [](CurveViewDisplay& t) { t.setRaw("smooth", 0.06f); }, true, false },
        { "rate alone", [](CurveViewDisplay& t) { t.setRaw("rate", 2.0f); }, true, false },
        { "curve", [](CurveViewDisplay& t) { t.setRaw("curve", 7.0f); }, true, false },
        { "custom flag", [](CurveViewDisplay& t) { t.setRaw("custom", 1.0f); }, true, false },
        { "curve edited elsewhere",
          [](CurveViewDisplay& t) {
              t.processor.setCustomShape(makeShape({ { 0, 0.5f, 0 }, { 1, 1, 0 } }));
          },
          true, false, true },
        { "grid", [](CurveViewDisplay& t) { t.processor.gridDivisions.store(16); }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A settled view: the parameters at their defaults, nothing playing, everything drawn.
        setRaw("amount", 80.0f);
        setRaw("tension", 0.0f);
        setRaw("smooth", 0.0f);
        setRaw("rate", 4.0f);
        setRaw("curve", 2.0f);
        setRaw("custom", c.customBefore ? 1.0f : 0.0f);
        processor.gridDivisions.store(8);
        // Settle the view: refresh, paint, and confirm that a further refresh finds nothing to do.
        view.refreshFromProcessor();
        render();
        ASSERT_FALSE(view.refreshFromProcessor());

        c.change(*this);
        // A refresh reports true exactly when it has left a layer or the paths dirty.
        EXPECT_EQ(view.refreshFromProcessor(), c.paths || c.grid);
        EXPECT_EQ(view.arePathsDirty(), c.paths);
        EXPECT_EQ(view.isGridLayerDirty(), c.grid);

        // Still pending until painted: the next refresh reports movement again.
        EXPECT_EQ(view.refreshFromProcessor(), c.paths || c.grid);
        // Only painting clears the flags; after it, a refresh reports nothing.
        render();
        EXPECT_FALSE(view.refreshFromProcessor());
    }
}

TEST_F(CurveViewDisplay, RefreshReportsAMovingPlayheadAndLevel)
{
    view.refreshFromProcessor();
    render();
    ASSERT_FALSE(view.refreshFromProcessor());

    play(2400, true);
    EXPECT_TRUE(view.refreshFromProcessor()); // phase, level and pulse moved
    // The gain has to sit well below 0.9 so that the smoothed level has some distance to glide.
    const float level = processor.readDisplayGain();
    ASSERT_LT(level, 0.9f);

    // The level glides halfway toward the gain on each refresh and counts as moving until it
    // is within 0.002; the pulse keeps the view moving until it has died away.
    int moving = 0;
    // Counts the refreshes that still report movement. The cap of 100 ends the loop if the view
    // never settles.
    while (view.refreshFromProcessor() && moving < 100)
        ++moving;
    EXPECT_LT(moving, 100);
    EXPECT_EQ(view.getPulse(), 0.0f);
    EXPECT_LE(std::abs(view.getSmoothedLevel() - level), 0.002f);
}

TEST_F(CurveViewDisplay, OverlayTextAndEditModeChangeOnlyOnANewValue)
{
    view.refreshFromProcessor();
    render();

    // A new overlay text dirties only the overlay layer. Setting the same text again after a paint
    // leaves it clean.
    view.setOverlayText("GRAVES");
    EXPECT_TRUE(view.isOverlayLayerDirty());
    render();
    view.setOverlayText("GRAVES");
    EXPECT_FALSE(view.isOverlayLayerDirty());
    EXPECT_EQ(view.getOverlayText(), "GRAVES");

    // The view is already in view mode, so setting it again marks nothing dirty.
    view.setEditMode(false);
    EXPECT_FALSE(view.arePathsDirty());
    EXPECT_FALSE(view.isGridLayerDirty());

    // Entering edit mode dirties both the paths and the grid and switches the cursor to a
    // crosshair. Repeating the call after a paint changes nothing.
    view.setEditMode(true);
    EXPECT_TRUE(view.isEditMode());
    EXPECT_TRUE(view.arePathsDirty());
    EXPECT_TRUE(view.isGridLayerDirty());
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::CrosshairCursor));
    render();
    view.setEditMode(true);
    EXPECT_FALSE(view.arePathsDirty());
    EXPECT_FALSE(view.isGridLayerDirty());

    view.setEditMode(false);
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

//==============================================================================
TEST_F(CurveViewDisplay, LayersFollowThePixelScaleAndReuseTheirImages)
{
    view.refreshFromProcessor();
    render(1.0f);
    ASSERT_FLOAT_EQ(view.getGridLayerScale(), 1.0f);
    // At scale 1 the grid layer is 620 pixels wide.
    ASSERT_EQ(view.getGridLayer().getWidth(), 620);
    const auto gridPixels = view.getGridLayer().getPixelData();

    // A scale change of 0.01 or less keeps both pictures as they are while their pixel size
    // stays the same (620.5 and 222.2 pixels still round to 620 x 222)...
    render(1.0008f);
    EXPECT_FLOAT_EQ(view.getGridLayerScale(), 1.0f);
    EXPECT_FLOAT_EQ(view.getOverlayLayerScale(), 1.0f);
    EXPECT_EQ(view.getGridLayer().getPixelData(), gridPixels);

    // ...and re-renders them when it does not, so they are never drawn resampled (626 x 224).
    render(1.01f);
    EXPECT_FLOAT_EQ(view.getGridLayerScale(), 1.01f);
    EXPECT_FLOAT_EQ(view.getOverlayLayerScale(), 1.01f);
    EXPECT_EQ(view.getGridLayer().getBounds(), juce::Rectangle<int>(626, 224));
    EXPECT_EQ(view.getOverlayLayer().getBounds(), juce::Rectangle<int>(626, 224));

    // A larger one re-renders both at the new scale.
    render(1.5f);
    EXPECT_FLOAT_EQ(view.getGridLayerScale(), 1.5f);
    EXPECT_FLOAT_EQ(view.getOverlayLayerScale(), 1.5f);
    // 620 x 1.5 = 930 and 222 x 1.5 = 333.
    EXPECT_EQ(view.getGridLayer().getWidth(), 930);
    EXPECT_EQ(view.getGridLayer().getHeight(), 333);

    // Re-rendering at an unchanged size clears and reuses the same image.
    render(1.0f);
    // Same pixel data before and after a new overlay text: at an unchanged size the layer is
    // cleared and redrawn into the image it already has.
    const auto reused = view.getOverlayLayer().getPixelData();
    view.setOverlayText("AIGUS");
    render(1.0f);
    EXPECT_EQ(view.getOverlayLayer().getPixelData(), reused);
    EXPECT_FALSE(view.isOverlayLayerDirty());
}

TEST_F(CurveViewDisplay, DegenerateSizesHandNoNaNToAnything)
{
    play(2400, true);
    // The sizes run from nothing and a single pixel, through pairs one pixel apart, to very wide
    // and very tall. Every case must give finite display values, playhead points and fromScreen
    // results, in both modes.
    for (const auto size : { juce::Point<int>(0, 0),
                             { 1, 1 },
                             { 27, 37 },
                             { 28, 38 },
                             { 620, 22 },
                             { 620, 23 },
                             { 620, 10 },
                             { 40, 300 },
                             { 2000, 900 } })
    {
        SCOPED_TRACE(juce::String(size.x) + " x " + juce::String(size.y));
        view.setSize(size.x, size.y);
        for (const bool edit : { false, true })
        {
            view.setEditMode(edit);
            view.refreshFromProcessor();
            render();
            for (const float y : view.getDisplayValues())
                ASSERT_TRUE(std::isfinite(y));
            for (const float p : { 0.0f, 0.5f, 1.0f })
            {
                const auto head = view.playheadPoint(p);
                ASSERT_TRUE(std::isfinite(head.x) && std::isfinite(head.y));
            }
            // (14, 22) is the plot's corner: on a plot of no width or height, 0 / 0.
            for (const auto position : { juce::Point<float>(5.0f, 5.0f), juce::Point<float>(14.0f, 22.0f) })
            {
                const auto at = view.fromScreen(position);
                ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << position.toString();
            }
        }
    }
}

TEST_F(CurveViewDisplay, SteadyPaintingReusesLayersFontsAndGradients)
{
    // Free-running with smoothing and an overlay, so the phase moves on every block while the
    // layers stay unchanged.
    setRaw("trigger", 0.0f); // free-running: the playhead moves on every block
    setRaw("smooth", 20.0f);
    view.setOverlayText("SEULS LES AIGUS POMPENT");
    play(512, false);
    view.refreshFromProcessor();
    // The process-wide count of gradients built, taken before the first paint so that its builds
    // are counted.
    const int gradientsBefore = ReusableGradient::builtInProcess();
    render();

    const auto grid = view.getGridLayer().getPixelData();
    const auto overlay = view.getOverlayLayer().getPixelData();
    const auto fonts = fontCache().size();
    const int gradients = ReusableGradient::builtInProcess();
    EXPECT_GE(gradients - gradientsBefore, 3); // grid, curve area, droplet

    // Each tick moves the phase but dirties no layer, so repainting must reuse the images, the
    // fonts and the gradients.
    for (int tick = 0; tick < 8; ++tick)
    {
        const float before = view.getLastPhase();
        play(512, false);
        EXPECT_TRUE(view.refreshFromProcessor());
        EXPECT_NE(view.getLastPhase(), before);
        EXPECT_FALSE(view.arePathsDirty() || view.isGridLayerDirty() || view.isOverlayLayerDirty());
        render();
    }

    EXPECT_EQ(view.getGridLayer().getPixelData(), grid);
    EXPECT_EQ(view.getOverlayLayer().getPixelData(), overlay);
    EXPECT_EQ(fontCache().size(), fonts);
    EXPECT_EQ(ReusableGradient::builtInProcess(), gradients);
}

namespace
{
// Stands in for the view's cached image to count the repaints asked of it.
struct RepaintCounter : juce::CachedComponentImage
{
    // A reference to the test's counter, so the count can still be read once the view holds the
    // image.
    int& count;
    explicit RepaintCounter(int& c) : count(c) {}
    void paint(juce::Graphics&) override {}
    // Each call adds one to the count, and the result is true while the count is positive.
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
};
} // namespace

TEST_F(CurveViewDisplay, RepaintsOnlyWhatNeedsIt)
{
    int repaints = 0;
    view.setVisible(true);
    // The view takes ownership of the counter. Removing it at the end of the test keeps later
    // repaints from writing to the local counter after it is gone.
    view.setCachedComponentImage(new RepaintCounter(repaints));
    repaints = 0; // installing it repaints once
    const auto paintNow = [this]
    {
        // Calls paint directly into an offscreen image, which clears the dirty flags just as a
        // real paint would.
        juce::Image image(juce::Image::ARGB, designWidth, designHeight, true);
        juce::Graphics g(image);
        view.paint(g);
    };

    // The first refresh, which has everything to draw, asks for exactly one repaint.
    EXPECT_TRUE(view.refreshFromProcessor()); // first refresh: everything to draw
    EXPECT_EQ(repaints, 1);
    paintNow();

    // Nothing moves and the mouse is elsewhere: no repaint at all.
    repaints = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(view.refreshFromProcessor());
    EXPECT_EQ(repaints, 0);

    // Equal overlay text and equal mode: nothing; a new text or mode: one repaint each.
    view.setOverlayText({});
    view.setEditMode(false);
    EXPECT_EQ(repaints, 0);
    view.setOverlayText("AIGUS");
    EXPECT_EQ(repaints, 1);
    view.setEditMode(true);
    EXPECT_EQ(repaints, 2);

    // resized marks the layers dirty but leaves the repaint to the caller.
    paintNow();
    view.refreshFromProcessor();
    repaints = 0;
    // resized only marks the layers dirty; it is the next refresh that asks for the single
    // repaint.
    view.resized();
    EXPECT_EQ(repaints, 0);
    EXPECT_TRUE(view.arePathsDirty());
    EXPECT_TRUE(view.refreshFromProcessor());
    EXPECT_EQ(repaints, 1);

    view.setCachedComponentImage(nullptr);
}
