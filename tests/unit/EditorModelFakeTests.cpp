// Editor parts against FakeEditorModel: they need nothing of the processor, and what they
// read and write goes through the model.

#include "CurveViewTestSupport.h"
#include "FakeEditorModel.h"
#include "editor/UvoContent.h"
#include "editor/widgets/CurveStrip.h"
#include "engine/Parameters.h"

#include <gtest/gtest.h>

using namespace CurveViewTesting;

//==============================================================================
// The strip follows the model's curve choice and re-reads the custom table only when the
// curve's version moves on.
TEST(CurveStripOnModel, HighlightFollowsTheModelAndTheTableIsReadOncePerVersion)
{
    FakeEditorModel model;
    CurveStrip strip { &model };
    strip.setSize(396, 26);

    struct Step
    {
        const char* name;
        void (*change)(FakeEditorModel&);
        int selected;
        bool repaints;
        int tableReads; // total so far
    };
    const Step steps[] = {
        { "first refresh", [](FakeEditorModel& m) { m.params.curve = 5; }, 5, true, 1 },
        { "nothing moved", [](FakeEditorModel&) {}, 5, false, 1 },
        { "curve index past the end", [](FakeEditorModel& m) { m.params.curve = 40; }, 11, true, 1 },
        { "custom on", [](FakeEditorModel& m) { m.params.custom = true; }, CurveStrip::customCell, true, 1 },
        { "still custom", [](FakeEditorModel&) {}, CurveStrip::customCell, false, 1 },
        { "new curve version", [](FakeEditorModel& m) { m.store(Uvo::defaultShape(), 0.25f); }, CurveStrip::customCell,
          true, 2 },
        { "custom off and on", [](FakeEditorModel& m) { m.params.custom = !m.params.custom; }, 11, true, 2 },
    };
    for (const auto& step : steps)
    {
        step.change(model);
        EXPECT_EQ(strip.refreshFromProcessor(), step.repaints) << step.name;
        EXPECT_EQ(strip.getSelected(), step.selected) << step.name;
        EXPECT_EQ(model.counts.tableReads, step.tableReads) << step.name;
    }
}

//==============================================================================
// A point drag on the curve view: one gesture on the model's store, snapped to the model's
// grid, the shape written through the model.
class CurveViewOnModel : public ::testing::Test
{
public:
    const UiCacheGuard uiCaches;
    const ScopedAnimationClockOverride frozenClock { 12.5 };
    FakeEditorModel model;
    CurveView view { model };

    CurveViewOnModel()
    {
        view.setSize(620, 222);
        model.store(makeShape({ { 0.0f, 0.2f, 0.0f }, { 0.5f, 0.6f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    }

    juce::MouseEvent mouseAt(juce::Point<float> p) { return mouseEventOn(view, p); }
};

TEST_F(CurveViewOnModel, PointDragIsOneGestureSnappedToTheModelsGrid)
{
    struct Case
    {
        int grid;
        float expectedX; // the middle point dragged to x 0.3
    };
    for (const auto c : { Case { 4, 0.25f }, Case { 8, 0.25f }, Case { 16, 0.3125f }, Case { 0, 0.3f } })
    {
        model.store(makeShape({ { 0.0f, 0.2f, 0.0f }, { 0.5f, 0.6f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
        model.grid = c.grid;
        model.counts = {};
        view.setEditMode(true);
        view.refreshFromProcessor();

        view.mouseDown(mouseAt(view.toScreen(0.5f, 0.6f)));
        view.mouseDrag(mouseAt(view.toScreen(0.4f, 0.6f)));
        view.mouseDrag(mouseAt(view.toScreen(0.3f, 0.6f)));
        EXPECT_TRUE(model.gestureOpen) << c.grid;
        view.mouseUp(mouseAt(view.toScreen(0.3f, 0.6f)));

        EXPECT_EQ(model.counts.gestureBegins, 1) << c.grid;
        EXPECT_EQ(model.counts.gestureEnds, 1) << c.grid;
        EXPECT_FALSE(model.gestureOpen) << c.grid;
        EXPECT_GE(model.counts.shapeWrites, 1) << c.grid;
        ASSERT_EQ(model.shape.numPoints, 3) << c.grid;
        EXPECT_NEAR(model.shape.points[1].x, c.expectedX, 1.0e-4f) << c.grid;
    }
}

// The view shows the engine's values as the model reports them: a trigger counted by the model
// starts the ring pulse, and the playhead rests at the end while no curve runs.
TEST_F(CurveViewOnModel, DisplayValuesComeFromTheModel)
{
    model.params.custom = false;
    model.params.curve = 0;
    EXPECT_TRUE(view.refreshFromProcessor()) << "the first refresh draws the curve";
    model.displayPhase = -1.0f;
    EXPECT_EQ(CurveView::playheadPhase(model.readDisplayPhase()), 1.0f);

    // Settles once drawn: the level eases in and a first pulse fades.
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    int ticks = 0;
    for (; ticks < 200; ++ticks)
    {
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
        if (!view.refreshFromProcessor())
            break;
    }
    ASSERT_LT(ticks, 200) << "the view settles when nothing moves";

    ++model.triggerCount;
    EXPECT_TRUE(view.refreshFromProcessor()) << "a new trigger shows a pulse";
}

//==============================================================================
// The main panel on the fake model: the tempo it shows is the model's, the grid chooser
// follows and writes the model's grid, and the rate pills match the parameter's choices.
TEST(UvoContentOnModel, TempoAndGridGoThroughTheModel)
{
    const UiCacheGuard uiCaches;
    FakeEditorModel model;
    model.params.trigger = 0; // SYNC
    model.tempo = 98.0;
    model.grid = 8;

    UvoContent content(model, { [] { return 0.0; }, [](juce::Component&) { return UvoContent::PointerState {}; } });
    const auto syncHint = [](const char* bpm) { return juce::String::fromUTF8("SYNC  \xc2\xb7  ") + bpm + " BPM"; };

    content.tick();
    EXPECT_EQ(content.topLine().text, syncHint("98"));
    EXPECT_EQ(content.gridChooser.selected, 2);

    model.tempo = 140.0;
    model.grid = 16;
    content.tick();
    EXPECT_EQ(content.topLine().text, syncHint("140"));
    EXPECT_EQ(content.gridChooser.selected, 3);

    // The rate pills and the host's rate choices come from one list.
    EXPECT_EQ(content.rateGroup.labels.size(), rateChoices().size());

    ASSERT_TRUE(content.gridChooser.onChange);
    content.gridChooser.onChange(1);
    EXPECT_EQ(model.grid, 4);
}
