/*
 * Tests for the editor's widgets (knob, pill group, pill chooser, pill button, info button and the
 * liquid dial) against a real processor's parameter tree or on their own. The fixtures give each
 * test a fresh processor and helpers that set or read parameters in their own units, the way host
 * automation does. Tests call the widgets' mouse handlers directly with synthetic events, then
 * check the result through parameter values, host gesture notifications counted by a listener,
 * layout rectangles or painted pixels. Tests that paint hold a cache guard, and the
 * degenerate-size test paints through a renderer that records any non-finite or negative geometry.
 */
#include "editor/look/LiquidLook.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/PillButton.h"
#include "editor/widgets/PillGroup.h"
#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Builds a mouse event at `p`, in `c`'s own coordinates, with `c` as both event and originating
// component. It uses the same timestamp for the event and the press, default pressure, zero
// orientation, rotation and tilt, and is never marked as dragged. The widgets' handlers can then
// be called directly, with no window or real input.
juce::MouseEvent mouseEventAt(juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    // The click count is the only way a double click reaches the slider; callers pass 2 for that
    // test.
    return juce::MouseEvent(source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            now, p, now, clicks, false);
}

// Listens to the processor and counts what the host would see. Tests compare begins and ends to
// check that every gesture opens and closes exactly once, and count changes to check that a click
// sends one value.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    // A required override; it does nothing because the tests only count parameter traffic.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
};

// Painting fills the shared fonts, paths and gradients; like an editor window, every test that
// paints holds a guard, so the caches are released when it ends and nothing outlives the test run.
class PaintingTest : public ::testing::Test
{
protected:
    const UiCacheGuard uiCaches;
};

using PillButtonTest = PaintingTest;
using PillChooserTest = PaintingTest;

// A fresh processor per test, so values set by one test never leak into the next.
class EditorWidgets : public PaintingTest
{
protected:
    UvoAudioProcessor processor;
    // Binds to the processor's tree, so it must be declared after `processor`. Declared first, it
    // would bind to a member that is not yet built.
    juce::AudioProcessorValueTreeState& state = processor.apvts;

    // Only ids defined by the processor's layout may be passed here; for any other id
    // `getParameter` returns null.
    juce::RangedAudioParameter& parameter(const char* id) { return *state.getParameter(id); }

    // Converts a plain value (Hz, percent, choice index) through the parameter's range to 0..1 and
    // sets it with host notification. Listeners and attachments react exactly as they would to
    // host automation.
    void setPlain(const char* id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    // Reads the normalised value and maps it back through the same range, so the tests compare in
    // the parameter's own units.
    float plain(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }
};

// Counts how often a slider's value box is built.
struct CountingLook : LiquidLook
{
    int textBoxes = 0;
    juce::Label* createSliderTextBox(juce::Slider& s) override
    {
        ++textBoxes;
        // Delegates, so the counted box is the one `LiquidLook` really builds.
        return LiquidLook::createSliderTextBox(s);
    }
};
// The software renderer, checking the geometry of every drawing call on the
// way: a NaN, an infinity or a negative size there is a fault even where the
// rasteriser happens to draw nothing for it.
class CheckingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Renders into the given image, so a test can check the geometry and the painted pixels from a
    // single paint.
    explicit CheckingRenderer(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image) {}

    // One entry per kind of fault, however many calls had it, so the failure message stays short.
    juce::StringArray faults;

    // Every override checks first and then forwards to the base renderer, so drawing happens as
    // normal and a fault is only recorded.
    void addTransform(const juce::AffineTransform& t) override
    {
        check(finite(t), "transform");
        LowLevelGraphicsSoftwareRenderer::addTransform(t);
    }
    void setFill(const juce::FillType& fill) override
    {
        // Only a gradient fill has end points to check; a colour fill checks just its transform.
        if (fill.isGradient())
            check(finite(fill.gradient->point1) && finite(fill.gradient->point2), "gradient");
        check(finite(fill.transform), "fill transform");
        LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        // Integer rectangles cannot be NaN or infinite, so only a negative width or height counts
        // here.
        check(r.getWidth() >= 0 && r.getHeight() >= 0, "integer rectangle");
        LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        check(finite(r), "rectangle");
        LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
    void fillRectList(const juce::RectangleList<float>& list) override
    {
        for (const auto& r : list)
            check(finite(r), "rectangle list");
        LowLevelGraphicsSoftwareRenderer::fillRectList(list);
    }
    void fillPath(const juce::Path& path, const juce::AffineTransform& t) override
    {
        // The path is judged by its bounding box together with the transform it is drawn through.
        check(finite(path.getBounds()) && finite(t), "path");
        LowLevelGraphicsSoftwareRenderer::fillPath(path, t);
    }
    void drawLine(const juce::Line<float>& line) override
    {
        check(finite(line.getStart()) && finite(line.getEnd()), "line");
        LowLevelGraphicsSoftwareRenderer::drawLine(line);
    }
    void drawGlyph(int glyph, const juce::AffineTransform& t) override
    {
        check(finite(t), "glyph");
        LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, t);
    }
    void setFont(const juce::Font& font) override
    {
        // A zero height is a fault for fonts, while a rectangle of size zero is allowed below.
        check(std::isfinite(font.getHeight()) && font.getHeight() > 0.0f, "font height");
        LowLevelGraphicsSoftwareRenderer::setFont(font);
    }

private:
    static bool finite(float v) { return std::isfinite(v); }
    static bool finite(juce::Point<float> p) { return finite(p.x) && finite(p.y); }
    // Also rejects negative width or height, so an empty rectangle passes and an inverted one does
    // not.
    static bool finite(const juce::Rectangle<float>& r)
    {
        return finite(r.getX()) && finite(r.getY()) && finite(r.getWidth()) && finite(r.getHeight())
               && r.getWidth() >= 0.0f && r.getHeight() >= 0.0f;
    }
    static bool finite(const juce::AffineTransform& t)
    {
        return finite(t.mat00) && finite(t.mat01) && finite(t.mat02) && finite(t.mat10) && finite(t.mat11)
               && finite(t.mat12);
    }

    // Records the fault instead of failing at once, so one paint gathers every kind of fault and
    // the test reports them together.
    void check(bool ok, const char* what)
    {
        if (!ok)
            faults.addIfNotAlreadyThere(what);
    }
};
} // namespace

//==============================================================================
TEST_F(EditorWidgets, KnobSetsUpCaptionAndDial)
{
    Knob knob(state, "smooth", "Lissage", false, juce::String::fromUTF8("Arrondit la courbe"));

    // The caption is given as "Lissage" and expected in capitals.
    EXPECT_EQ(knob.label.getText(), "LISSAGE");
    EXPECT_EQ(knob.label.findColour(juce::Label::textColourId), Palette::dim);
    EXPECT_EQ(knob.label.getFont().getHeight(), 8.8f);
    EXPECT_TRUE(knob.label.getFont().isBold());
    EXPECT_EQ(knob.label.getFont().getExtraKerningFactor(), 0.12f);
    EXPECT_EQ(knob.label.getJustificationType(), juce::Justification(juce::Justification::centred));
    // Both flags start true, so the test fails if the getter does not write them.
    bool self = true, children = true;
    knob.label.getInterceptsMouseClicks(self, children);
    // The caption takes no clicks, so a press on it falls through to whatever lies behind it.
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);

    // The tooltip belongs to the dial, not to the caption.
    EXPECT_EQ(knob.slider.getTooltip(), "Arrondit la courbe");
    EXPECT_TRUE(knob.label.getTooltip().isEmpty());

    EXPECT_EQ(knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    const auto rotary = knob.slider.getRotaryParameters();
    // The dial runs from 1.25π to 2.75π, measured clockwise from twelve o'clock. That is from 225°
    // round to 135°, a sweep of 270° with the gap at the bottom.
    EXPECT_FLOAT_EQ(rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
    EXPECT_FLOAT_EQ(rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
    EXPECT_TRUE(rotary.stopAtEnd);
    // 200 pixels of drag cover the whole range; `KnobDragOfTwoHundredPixelsCoversTheRange` checks
    // this against real drags.
    EXPECT_EQ(knob.slider.getMouseDragSensitivity(), 200);
    EXPECT_EQ(knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE(knob.slider.isTextBoxEditable());
    // An unset property reads as false, so a plain knob may either leave it out or set it false.
    EXPECT_FALSE((bool) knob.slider.getProperties()["bipolar"]);
    EXPECT_FALSE(knob.slider.getProperties().contains("maxSize"));

    Knob bipolar(state, "tension", "Tension", true, {});
    EXPECT_TRUE((bool) bipolar.slider.getProperties()["bipolar"]);
    // Capitals are expected for this non-ASCII caption as well.
    EXPECT_EQ(Knob(state, "crossover", juce::String::fromUTF8("Fr\xc3\xa9q"), false, {}).label.getText(),
              juce::String::fromUTF8("FR\xc3\x89Q"));
}

// The caption is 12 high at the top, or the whole height when the knob is shorter, and the dial
// takes what is left. At 56 x 86 the dial is 0, 12, 56, 74 (86 − 12). At 40 x 10 the caption
// shrinks to 10 and the dial to height 0, never negative.
TEST_F(EditorWidgets, KnobLayout)
{
    struct Case
    {
        int w, h, textBoxHeight;
        juce::Rectangle<int> caption, dial;
    };

    const Case cases[] = {
        { 56, 86, 14, { 0, 0, 56, 12 }, { 0, 12, 56, 74 } },      { 96, 74, 14, { 0, 0, 96, 12 }, { 0, 12, 96, 62 } },
        { 196, 158, 18, { 0, 0, 196, 12 }, { 0, 12, 196, 146 } }, { 40, 12, 14, { 0, 0, 40, 12 }, { 0, 12, 40, 0 } },
        { 40, 10, 14, { 0, 0, 40, 10 }, { 0, 10, 40, 0 } },
    };

    for (const auto& c : cases)
    {
        Knob knob(state, "amount", "Amount", false, {});
        knob.textBoxHeight = c.textBoxHeight;
        knob.setSize(c.w, c.h);
        // `setSize` already laid the knob out; a second pass must give the same bounds.
        knob.resized();
        EXPECT_EQ(knob.label.getBounds(), c.caption) << c.w << "x" << c.h;
        EXPECT_EQ(knob.slider.getBounds(), c.dial) << c.w << "x" << c.h;
        // The value box spans the knob's full width whatever the height.
        EXPECT_EQ(knob.slider.getTextBoxWidth(), c.w);
        EXPECT_EQ(knob.slider.getTextBoxHeight(), c.textBoxHeight);
        EXPECT_EQ(knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE(knob.slider.isTextBoxEditable());
    }
}

TEST_F(EditorWidgets, KnobRebuildsItsValueBoxOnlyWhenTheLayoutChanges)
{
    CountingLook look;
    Knob knob(state, "amount", "Amount", false, {});
    // The look is set before the first layout, so the value boxes built then are counted.
    knob.setLookAndFeel(&look);
    knob.setSize(56, 86);
    const auto afterFirstLayout = look.textBoxes;
    // At least one box is built by the first layout, because setting the look and sizing may each
    // build one.
    EXPECT_GE(afterFirstLayout, 1);

    // A repeat layout and a `setSize` to the same size leave the text box height unchanged, so no
    // box may be built.
    knob.resized();
    knob.setSize(56, 86);
    EXPECT_EQ(look.textBoxes, afterFirstLayout);

    // A new text box height is a real layout change and rebuilds the box exactly once.
    knob.textBoxHeight = 18;
    knob.resized();
    EXPECT_EQ(look.textBoxes, afterFirstLayout + 1);
    // Clears the knob's look before the local `look` goes away, so nothing is left pointing at it.
    knob.setLookAndFeel(nullptr);
}

TEST_F(EditorWidgets, KnobFollowsItsParameter)
{
    Knob knob(state, "crossover", "Freq", false, {});
    // The dial takes its range (40 to 2000) and its default of 150 from the crossover parameter
    // through the attachment.
    EXPECT_DOUBLE_EQ(knob.slider.getMinimum(), 40.0);
    EXPECT_DOUBLE_EQ(knob.slider.getMaximum(), 2000.0);
    EXPECT_NEAR(knob.slider.getValue(), 150.0, 1.0e-3);

    // A host-side change reaches the dial without any UI action.
    setPlain("crossover", 1250.0f);
    EXPECT_NEAR(knob.slider.getValue(), 1250.0, 1.0e-3);
    // Values of 1000 Hz or more are expected to show in kHz, as 1250 does here.
    EXPECT_EQ(knob.slider.getTextFromValue(1250.0), "1.25 kHz");

    // A synchronous notification, so the attachment has written the parameter before the next line
    // reads it. The tolerance allows for the trip through 0..1.
    knob.slider.setValue(400.0, juce::sendNotificationSync);
    EXPECT_NEAR(plain("crossover"), 400.0f, 1.0e-2f);
}

TEST_F(EditorWidgets, KnobDoubleClickReturnsToTheDefault)
{
    struct Case
    {
        const char* id;
        float other;
        double defaultValue;
    };

    const Case cases[] = {
        { "amount", 12.0f, 80.0 }, { "crossover", 900.0f, 150.0 }, { "tension", -40.0f, 0.0 },
        { "smooth", 55.0f, 0.0 },  { "nudge", 7.5f, 0.0 },         { "threshold", -3.0f, -20.0 },
    };

    for (const auto& c : cases)
    {
        // The id is passed as the caption too; only the parameter matters here.
        Knob knob(state, c.id, c.id, false, {});
        // Gives the dial its size, so the point (28, 30) lies within the 56 x 74 dial.
        knob.setSize(56, 86);
        EXPECT_TRUE(knob.slider.isDoubleClickReturnEnabled()) << c.id;
        EXPECT_NEAR(knob.slider.getDoubleClickReturnValue(), c.defaultValue, 1.0e-3) << c.id;

        setPlain(c.id, c.other);
        EXPECT_NEAR(knob.slider.getValue(), c.other, 1.0e-3) << c.id;
        // A click count of 2 makes this a double click, which must return the parameter to its
        // default.
        knob.slider.mouseDoubleClick(mouseEventAt(knob.slider, { 28.0f, 30.0f }, {}, 2));
        EXPECT_NEAR(plain(c.id), c.defaultValue, 1.0e-3) << c.id;

        // Alt-click does the same.
        setPlain(c.id, c.other);
        // Alt with the left button on a plain press must reset the parameter to its default in the
        // same way.
        knob.slider.mouseDown(
            mouseEventAt(knob.slider, { 28.0f, 30.0f },
                         juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
        EXPECT_NEAR(plain(c.id), c.defaultValue, 1.0e-3) << c.id;
    }
}

TEST_F(EditorWidgets, KnobWithAnUnknownIdStaysFree)
{
    // No parameter has this id, so there is no attachment and no default for a double click to
    // return to.
    Knob knob(state, "nope", "Nope", false, {});
    EXPECT_EQ(knob.attachment, nullptr);
    EXPECT_FALSE(knob.slider.isDoubleClickReturnEnabled());
}

TEST_F(EditorWidgets, KnobDragOfTwoHundredPixelsCoversTheRange)
{
    // Dragging up 200 and dragging right 200 are both checked, because the dial takes horizontal
    // and vertical drags.
    for (const auto& delta : { juce::Point<float>(0.0f, -200.0f), juce::Point<float>(200.0f, 0.0f) })
    {
        Knob knob(state, "smooth", "Lissage", false, {});
        knob.setSize(56, 86);
        setPlain("smooth", 0.0f);

        GestureCounter gestures;
        // Added after the reset, so only the drag's own gesture is counted.
        processor.addListener(&gestures);

        const juce::Point<float> start(28.0f, 30.0f);
        const auto down = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        knob.slider.mouseDown(mouseEventAt(knob.slider, start, down));
        knob.slider.mouseDrag(mouseEventAt(knob.slider, start + delta * 0.5f, down));
        // Half the drag, 100 pixels, gives 50 of the 0..100 range. The tolerance allows for pixel
        // rounding.
        EXPECT_NEAR(plain("smooth"), 50.0f, 0.11f);
        knob.slider.mouseDrag(mouseEventAt(knob.slider, start + delta, down));
        // The release carries no button modifier, as a real mouse-up does.
        knob.slider.mouseUp(mouseEventAt(knob.slider, start + delta));
        EXPECT_NEAR(plain("smooth"), 100.0f, 1.0e-3f);

        // The two drag steps make one gesture: one begin at the press and one end at the release.
        EXPECT_EQ(gestures.begins, 1);
        EXPECT_EQ(gestures.ends, 1);
        processor.removeListener(&gestures);
    }
}

// A knob that goes away in the middle of a drag (its window closed under the pointer) never
// sees the release: it ends the host gesture itself. A finished drag is not ended twice.
TEST_F(EditorWidgets, KnobDestroyedMidDragEndsItsGesture)
{
    for (const bool released : { false, true })
    {
        SCOPED_TRACE(released ? "released first" : "destroyed mid-drag");
        GestureCounter gestures;
        processor.addListener(&gestures);
        {
            Knob knob(state, "amount", "Amount", false, {});
            knob.setSize(56, 86);
            const juce::Point<float> start(28.0f, 30.0f);
            const auto down = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
            knob.slider.mouseDown(mouseEventAt(knob.slider, start, down));
            knob.slider.mouseDrag(mouseEventAt(knob.slider, start + juce::Point<float>(0.0f, 20.0f), down));
            if (released)
                knob.slider.mouseUp(mouseEventAt(knob.slider, start + juce::Point<float>(0.0f, 20.0f)));
            // Checked while the knob still exists: the press opened the gesture.
            EXPECT_EQ(gestures.begins, 1);
        }
        // Exactly one end in both cases. The knob's destruction closes a gesture still open, and
        // does not close again one the release already ended.
        EXPECT_EQ(gestures.ends, 1);
        processor.removeListener(&gestures);
    }
}

//==============================================================================
TEST_F(EditorWidgets, PillGroupSegmentBounds)
{
    // The segments tile the group along its axis: equal in size, 3 apart,
    // the first at the start and the last ending at the far edge, each across
    // the whole of the other axis.
    struct Case
    {
        const char* id;
        juce::StringArray labels;
        bool vertical;
        int w, h;
    };
    const Case cases[] = {
        { "rate", { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, false, 224, 20 },
        { "rate", { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, true, 44, 170 },
        { "band", { "PLEIN", "GRAVES", "AIGUS" }, true, 56, 70 },
        { "trigger", { "SYNC", "MIDI", "AUDIO" }, false, 181, 23 },
    };
    for (const auto& c : cases)
    {
        PillGroup group(parameter(c.id), c.labels, c.vertical);
        group.setSize(c.w, c.h);
        const auto n = c.labels.size();
        const auto along = [&c](juce::Rectangle<float> r)
        { return c.vertical ? r.getVerticalRange() : r.getHorizontalRange(); };
        const auto across = [&c](juce::Rectangle<float> r)
        { return c.vertical ? r.getHorizontalRange() : r.getVerticalRange(); };
        // The message names the case, so a failing expectation shows which group and size it came
        // from.
        const auto where = ::testing::Message() << c.id << (c.vertical ? " vertical " : " ") << c.w << " x " << c.h;

        EXPECT_FLOAT_EQ(along(group.segmentBounds(0)).getStart(), 0.0f) << where;
        EXPECT_NEAR(along(group.segmentBounds(n - 1)).getEnd(), (float) (c.vertical ? c.h : c.w), 1.0e-3f) << where;
        for (int i = 0; i < n; ++i)
        {
            const auto r = group.segmentBounds(i);
            EXPECT_EQ(across(r), juce::Range<float>(0.0f, (float) (c.vertical ? c.w : c.h))) << where << " " << i;
            EXPECT_NEAR(along(r).getLength(), along(group.segmentBounds(0)).getLength(), 1.0e-3f) << where << " " << i;
            if (i > 0)
            {
                EXPECT_NEAR(along(r).getStart() - along(group.segmentBounds(i - 1)).getEnd(), 3.0f, 1.0e-3f)
                    << where << " " << i;
            }
        }
        // Indices outside 0..n−1 give an empty rectangle, never a wrapped or clamped segment.
        EXPECT_TRUE(group.segmentBounds(n).isEmpty()) << where;
        EXPECT_TRUE(group.segmentBounds(-1).isEmpty()) << where;
    }

    // Two positions as the main panel lays them out.
    PillGroup rate(parameter("rate"), cases[0].labels, false);
    rate.setSize(224, 20);
    // Seven segments in 224 with six gaps of 3 are each (224 − 18) / 7 ≈ 29.43 wide, so segment 1
    // starts at 29.43 + 3 = 32.43.
    EXPECT_NEAR(rate.segmentBounds(1).getX(), 32.43f, 0.01f);
    PillGroup band(parameter("band"), cases[2].labels, true);
    band.setSize(56, 70);
    // Three segments down 70 with two gaps are each (70 − 6) / 3 ≈ 21.33 high, so segment 2 starts
    // at 2 × (21.33 + 3) ≈ 48.667.
    EXPECT_NEAR(band.segmentBounds(2).getY(), 48.667f, 1.0e-3f);
}

TEST_F(EditorWidgets, PillGroupHitTesting)
{
    PillGroup rate(parameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, false);
    rate.setSize(224, 20);
    PillGroup band(parameter("band"), { "PLEIN", "GRAVES", "AIGUS" }, true);
    band.setSize(56, 70);

    struct Case
    {
        PillGroup* group;
        float x, y;
        int segment;
    };

    // In the rate group segment 0 ends at 29.43 and segment 1 starts at 32.43. The gap splits at
    // 30.93, so 30.9 hits 0 and 30.93 hits 1. The outer edges grow by 1.5, so the hit area runs
    // from −1.5 to 225.5 across and from −1.5 to 21.5 down, with the far edges excluded. In the
    // band group the first gap, 21.33 to 24.33, splits at 22.83, and x 58 lies past 56 + 1.5.
    const Case cases[] = {
        { &rate, 30.9f, 10.0f, 0 },  // left half of the gap
        { &rate, 30.93f, 10.0f, 1 }, // from the gap's middle on
        { &rate, -1.5f, 10.0f, 0 },  // grown left edge included
        { &rate, -1.6f, 10.0f, -1 }, { &rate, 225.4f, 10.0f, 6 },  { &rate, 225.6f, 10.0f, -1 },
        { &rate, 100.0f, -1.5f, 3 }, { &rate, 100.0f, 21.5f, -1 }, // grown bottom edge excluded
        { &band, 28.0f, 22.8f, 0 },  { &band, 28.0f, 22.9f, 1 },   { &band, 28.0f, 69.0f, 2 },
        { &band, 58.0f, 30.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.group->segmentAt({ c.x, c.y }), c.segment) << c.x << ", " << c.y;
}

TEST_F(EditorWidgets, PillGroupSelectionFollowsTheParameter)
{
    PillGroup trigger(parameter("trigger"), { "SYNC", "MIDI", "AUDIO" }, false);
    // With the trigger parameter at its default, a new group selects segment 0 and hovers none.
    EXPECT_EQ(trigger.selected, 0);
    EXPECT_EQ(trigger.hovered, -1);
    EXPECT_EQ(trigger.fontHeight, 8.4f);
    EXPECT_EQ(trigger.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    // Selection follows the parameter with no click, as it would under host automation.
    setPlain("trigger", 2.0f); // host automation
    EXPECT_EQ(trigger.selected, 2);

    setPlain("rate", 6.0f);
    // Built after the change, so the value shown at construction must already be the current one.
    PillGroup rate(parameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, false);
    EXPECT_EQ(rate.selected, 6); // the initial update shows the current value
}

TEST_F(EditorWidgets, PillGroupClickIsOneCompleteGesture)
{
    PillGroup trigger(parameter("trigger"), { "SYNC", "MIDI", "AUDIO" }, false);
    trigger.setSize(180, 20);
    GestureCounter gestures;
    processor.addListener(&gestures);

    auto clickSegment = [&trigger](int i)
    { trigger.mouseDown(mouseEventAt(trigger, trigger.segmentBounds(i).getCentre())); };

    // Pressing the segment already selected sends nothing to the host.
    clickSegment(0); // already selected: nothing goes to the host
    EXPECT_EQ(gestures.begins, 0);
    EXPECT_EQ(gestures.changes, 0);
    EXPECT_EQ(gestures.ends, 0);

    // A single press opens the gesture, sets the value and closes it: begin, one change, end.
    clickSegment(1);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.changes, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_EQ(trigger.selected, 1);
    EXPECT_EQ(juce::roundToInt(plain("trigger")), 1);

    // y 40 lies past the group's grown edge at 21.5, so the press hits no segment and nothing
    // changes.
    trigger.mouseDown(mouseEventAt(trigger, { 90.0f, 40.0f })); // outside every segment
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(trigger.selected, 1);

    processor.removeListener(&gestures);
}

TEST_F(EditorWidgets, PillGroupHover)
{
    PillGroup trigger(parameter("trigger"), { "SYNC", "MIDI", "AUDIO" }, false);
    trigger.setSize(180, 20);

    trigger.mouseMove(mouseEventAt(trigger, trigger.segmentBounds(2).getCentre()));
    EXPECT_EQ(trigger.hovered, 2);
    trigger.mouseMove(mouseEventAt(trigger, { 90.0f, 30.0f }));
    EXPECT_EQ(trigger.hovered, -1);
    trigger.mouseMove(mouseEventAt(trigger, trigger.segmentBounds(1).getCentre()));
    // The exit point (59, 10) hit-tests to segment 0 (segments are 58 wide in 180), yet the exit
    // must still clear the hover.
    trigger.mouseExit(mouseEventAt(trigger, { 59.0f, 10.0f }));
    EXPECT_EQ(trigger.hovered, -1);
}

TEST_F(EditorWidgets, PillGroupWithoutLabelsIgnoresEverything)
{
    // A group with no labels has no segments to hit, select or paint.
    PillGroup empty(parameter("trigger"), {}, false);
    empty.setSize(100, 20);
    GestureCounter gestures;
    processor.addListener(&gestures);

    EXPECT_EQ(empty.segmentAt({ 10.0f, 10.0f }), -1);
    empty.mouseDown(mouseEventAt(empty, { 10.0f, 10.0f }));
    EXPECT_EQ(gestures.begins, 0);

    auto image = juce::Image(juce::Image::ARGB, 100, 20, true);
    {
        juce::Graphics g(image);
        empty.paint(g);
    }
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(image.getPixelAt(x, 10).getAlpha(), 0);

    processor.removeListener(&gestures);
}

TEST_F(EditorWidgets, PillGroupTintsOnlyTheSelectedSegment)
{
    for (const bool vertical : { false, true })
    {
        PillGroup group(parameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, vertical);
        group.setSize(vertical ? 40 : 224, vertical ? 200 : 20);
        // The parameter is set after construction, so the selection of segment 3 arrives as an
        // update.
        setPlain("rate", 3.0f);
        // Hovers segment 5, so the hovered look and the selected look can be told apart.
        group.mouseMove(mouseEventAt(group, group.segmentBounds(5).getCentre())); // hovered, not selected

        // An RGB image cleared to black, so each probe reads the widget's own colour over black.
        auto image = juce::Image(juce::Image::RGB, group.getWidth(), group.getHeight(), true);
        {
            juce::Graphics g(image);
            group.paint(g);
        }

        for (int i = 0; i < 7; ++i)
        {
            // Inside the pill, clear of the outline and of the centred label.
            const auto r = group.segmentBounds(i);
            // 3.5 pixels inside the segment's top edge: clear of the outline and of the centred
            // label.
            const auto probe = vertical ? juce::Point<float>(r.getCentreX(), r.getY() + 3.5f)
                                        : juce::Point<float>(r.getCentreX(), 3.5f);
            const auto pixel = image.getPixelAt((int) probe.x, (int) probe.y);
            // Green above red marks the accent tint; grey segments have the two nearly equal.
            const auto tint = (int) pixel.getGreen() - (int) pixel.getRed();

            if (i == 3)
            {
                EXPECT_GT(tint, 30) << i << (vertical ? " vertical" : "");
            }
            else
            {
                EXPECT_LE(std::abs(tint), 2) << i << (vertical ? " vertical" : "");
            }

            // The hovered segment is lighter than its idle neighbours.
            EXPECT_EQ((int) pixel.getRed(), i == 5 ? 20 : (i == 3 ? pixel.getRed() : 10)) << i;
        }
    }
}

//==============================================================================
TEST_F(PillChooserTest, ClickMapping)
{
    // Maps a press at x to one of `choices` equal columns across `width`, clamped into range.
    struct Case
    {
        int width;
        int choices;
        float x;
        int index;
    };

    const auto inf = std::numeric_limits<float>::infinity();
    // 150 wide with 5 choices gives columns of 30, so 29 hits 0 and 30 hits 1. Points before the
    // start, −∞ and NaN give 0; points past the end and +∞ give 4. With no choices the result is
    // −1. At width 3 the columns are 0.6 wide, and 2.9 / 0.6 ≈ 4.8 gives 4.
    const Case cases[] = {
        { 150, 5, 29.0f, 0 },         { 150, 5, 30.0f, 1 },  { 150, 5, 149.0f, 4 },  { 150, 5, 0.0f, 0 },
        { 150, 5, -20.0f, 0 },        { 150, 5, 500.0f, 4 }, { 150, 5, 1.0e30f, 4 }, { 150, 5, -inf, 0 },
        { 150, 5, std::nanf(""), 0 }, { 150, 5, inf, 4 },    { 150, 1, 140.0f, 0 },  { 0, 5, 10.0f, 0 },
        { 0, 0, 10.0f, -1 },          { 150, 0, 10.0f, -1 }, { 3, 5, 2.9f, 4 },
    };

    for (const auto& c : cases)
    {
        juce::StringArray choices;
        for (int i = 0; i < c.choices; ++i)
            choices.add(juce::String(i));

        PillChooser chooser(std::move(choices));
        chooser.setSize(c.width, 20);
        // Preset to 3, so a press that left the selection alone would fail the cases that expect
        // another index.
        chooser.selected = 3;
        // Starts at −99, so every case checks that `onChange` was actually called, with −1
        // included.
        int reported = -99;
        chooser.onChange = [&reported](int i) { reported = i; };

        chooser.mouseDown(mouseEventAt(chooser, { c.x, 10.0f }));
        EXPECT_EQ(chooser.selected, c.index) << c.width << " " << c.choices << " " << c.x;
        EXPECT_EQ(reported, c.index) << c.width << " " << c.choices << " " << c.x;
    }
}

TEST_F(PillChooserTest, ReportsEveryClickAndStartsPlain)
{
    PillChooser chooser({ juce::String::fromUTF8("\xe2\x80\x94"), "4", "8", "16", "32" });
    // A new chooser selects 0 and carries no tooltip.
    EXPECT_EQ(chooser.selected, 0);
    EXPECT_EQ(chooser.fontHeight, 8.2f);
    EXPECT_TRUE(chooser.getTooltip().isEmpty());
    EXPECT_EQ(chooser.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    chooser.setSize(150, 20);
    // 75 / 30 = 2.5 falls in column 2. With no callback set, the press must still update the
    // selection.
    chooser.mouseDown(mouseEventAt(chooser, { 75.0f, 10.0f })); // without a callback
    EXPECT_EQ(chooser.selected, 2);

    int calls = 0;
    chooser.onChange = [&calls](int) { ++calls; };
    chooser.mouseDown(mouseEventAt(chooser, { 75.0f, 10.0f }));
    chooser.mouseDown(mouseEventAt(chooser, { 75.0f, 10.0f }));
    // Unlike `PillGroup`, a press on the choice already selected is still reported.
    EXPECT_EQ(calls, 2); // also when already selected
}

//==============================================================================
TEST_F(PillButtonTest, ConstructionSettings)
{
    PillButton button(juce::String::fromUTF8("\xc3\x89"
                                             "DITER"),
                      PillButton::editIcon);
    // The caption is both the button's text and its component name.
    EXPECT_EQ(button.getButtonText(), juce::String::fromUTF8("\xc3\x89"
                                                             "DITER"));
    EXPECT_EQ(button.getName(), juce::String::fromUTF8("\xc3\x89"
                                                       "DITER"));
    EXPECT_FALSE(button.active);
    EXPECT_EQ(button.colour, Palette::accent);
    EXPECT_EQ(button.fontHeight, 8.6f);
    // The icon kind is stored as passed; `editIcon` is expected to be 1.
    EXPECT_EQ(button.kind, 1);
    EXPECT_EQ(button.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    // An info button takes its name, tooltip and title from the class itself; the title takes in
    // the name passed, here "Uvo".
    InfoButton info("Uvo");
    EXPECT_EQ(info.getName(), "infos");
    EXPECT_EQ(info.getTooltip(),
              juce::String::fromUTF8("\xc3\x80 propos : licence, code source, confidentialit\xc3\xa9"));
    EXPECT_EQ(info.getTitle(), juce::String::fromUTF8("\xc3\x80 propos de Uvo"));
    EXPECT_EQ(info.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
}

TEST_F(PillButtonTest, IconsStayAroundTheirCentre)
{
    // Every icon lies within a few units of its centre: an arc joined to the path's start
    // would draw a line from the origin, far outside this box.
    for (const int kind : { 1, 2, 3, 4, 5, 6, 7, 9 })
    {
        auto image = juce::Image(juce::Image::ARGB, 80, 80, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            // Drawn at (50, 50) with size 4.2; the box checked below allows 9 pixels either way.
            drawPillIcon(g, kind, { 50.0f, 50.0f }, 4.2f);
        }

        // The bounding box of every pixel the icon touched.
        juce::Rectangle<int> drawn;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (image.getPixelAt(x, y).getAlpha() > 0)
                    drawn = drawn.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : drawn.getUnion({ x, y, 1, 1 });

        EXPECT_FALSE(drawn.isEmpty()) << kind;
        EXPECT_TRUE(juce::Rectangle<int>(41, 41, 18, 18).contains(drawn)) << kind << " " << drawn.toString();
    }

    // Kinds outside the drawn set draw nothing at all.
    for (const int kind : { 0, 8, 10, -1 })
    {
        auto image = juce::Image(juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g(image);
            g.setColour(juce::Colours::white);
            drawPillIcon(g, kind, { 20.0f, 20.0f }, 4.2f);
        }
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << kind;
    }
}

TEST(PillButtonLayout, PillIconAndCaptionBox)
{
    struct Case
    {
        int w, h;
        bool hasText;
        int kind;
        juce::Rectangle<float> pill;
        float corner;
        juce::Point<float> icon;
        juce::Rectangle<int> captionBox;
    };

    // The pill is inset by 1 on every side, and its corner is half the pill's height. With text,
    // the icon sits at x = 1 + corner + 4. The caption box starts at 7 + round(corner + 6), or at
    // 7 with no icon, and ends 7 before the right edge. Icon-only buttons centre the icon, and the
    // box spans 7 to w − 7. At 1 x 1 the corner is 0, the icon is at 1 + 0 + 4 = 5 and the box
    // starts at 7 + 6 = 13. Widths there are clamped to 0.
    const Case cases[] = {
        // MIROIR: the icon at the left end, the caption box past it
        { 78, 22, true, PillButton::mirrorIcon, { 1, 1, 76, 20 }, 10.0f, { 15, 11 }, { 23, 1, 48, 20 } },
        // icon-only undo and redo: the icon in the middle of the button
        { 34, 22, false, PillButton::undoIcon, { 1, 1, 32, 20 }, 10.0f, { 17, 11 }, { 7, 1, 20, 20 } },
        { 40, 30, false, PillButton::redoIcon, { 1, 1, 38, 28 }, 14.0f, { 20, 15 }, { 7, 1, 26, 28 } },
        // no icon: the caption box starts at x = 7
        { 78, 22, true, PillButton::noIcon, { 1, 1, 76, 20 }, 10.0f, { 0, 0 }, { 7, 1, 64, 20 } },
        // a taller pill pushes the caption further right
        { 100, 30, true, PillButton::saveIcon, { 1, 1, 98, 28 }, 14.0f, { 19, 15 }, { 27, 1, 66, 28 } },
        // corner + 6 = 16.5 rounds to even: the box starts at 23, not 24
        { 79, 23, true, PillButton::mirrorIcon, { 1, 1, 77, 21 }, 10.5f, { 15.5f, 11.5f }, { 23, 1, 49, 21 } },
        // too small for anything: sizes stay at 0, never negative
        { 1, 1, true, PillButton::mirrorIcon, { 1, 1, 0, 0 }, 0.0f, { 5, 1 }, { 13, 1, 0, 0 } },
        { 0, 0, false, PillButton::undoIcon, { 1, 1, 0, 0 }, 0.0f, { 1, 1 }, { 7, 1, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto layout = PillButton::layoutFor(c.w, c.h, c.hasText, c.kind);
        const auto where = juce::String(c.w) + "x" + juce::String(c.h) + " kind " + juce::String(c.kind);
        EXPECT_EQ(layout.pill, c.pill) << where;
        EXPECT_FLOAT_EQ(layout.corner, c.corner) << where;
        // The icon centre is checked only when there is an icon; with `noIcon` its value is not
        // part of the layout's contract.
        EXPECT_EQ(layout.hasIcon, c.kind != PillButton::noIcon) << where;
        if (layout.hasIcon)
        {
            EXPECT_FLOAT_EQ(layout.iconCentre.x, c.icon.x) << where;
            EXPECT_FLOAT_EQ(layout.iconCentre.y, c.icon.y) << where;
        }
        EXPECT_EQ(layout.captionBox, c.captionBox) << where;
    }
}

TEST(PillButtonLayout, InfoButtonDiscAndMark)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<float> disc;
        float dot;
        juce::Point<float> dotCentre;
        float stemW, stemH;
        juce::Point<float> stemCentre;
        float stemCorner;
    };

    // The disc's diameter is the smaller side minus 3, and it is centred: 20 x 20 gives 17 at 1.5.
    // At 28 wide it moves to (28 − 17) / 2 = 5.5. At 20 x 32 the disc moves down 6, and the dot
    // and stem move down 6 with it. Below 3 the size is 0 and the mark collapses to the disc's
    // corner.
    const Case cases[] = {
        { 20, 20, { 1.5f, 1.5f, 17, 17 }, 2.21f, { 10, 6.26f }, 1.87f, 6.12f, { 10, 12.04f }, 0.85f },
        // wider than high: the disc follows the height and stays centred
        { 28, 20, { 5.5f, 1.5f, 17, 17 }, 2.21f, { 14, 6.26f }, 1.87f, 6.12f, { 14, 12.04f }, 0.85f },
        { 20, 32, { 1.5f, 7.5f, 17, 17 }, 2.21f, { 10, 12.26f }, 1.87f, 6.12f, { 10, 18.04f }, 0.85f },
        // below 3 x 3 the disc has size 0
        { 2, 2, { 1.5f, 1.5f, 0, 0 }, 0.0f, { 1.5f, 1.5f }, 0.0f, 0.0f, { 1.5f, 1.5f }, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto geometry = InfoButton::geometryFor(c.w, c.h);
        const auto where = juce::String(c.w) + "x" + juce::String(c.h);
        constexpr auto tolerance = 1.0e-4f;
        EXPECT_NEAR(geometry.disc.getX(), c.disc.getX(), tolerance) << where;
        EXPECT_NEAR(geometry.disc.getY(), c.disc.getY(), tolerance) << where;
        EXPECT_NEAR(geometry.disc.getWidth(), c.disc.getWidth(), tolerance) << where;
        EXPECT_NEAR(geometry.disc.getHeight(), c.disc.getHeight(), tolerance) << where;
        EXPECT_NEAR(geometry.dotDiameter, c.dot, tolerance) << where;
        EXPECT_NEAR(geometry.dotCentre.x, c.dotCentre.x, tolerance) << where;
        EXPECT_NEAR(geometry.dotCentre.y, c.dotCentre.y, tolerance) << where;
        EXPECT_NEAR(geometry.stem.getWidth(), c.stemW, tolerance) << where;
        EXPECT_NEAR(geometry.stem.getHeight(), c.stemH, tolerance) << where;
        EXPECT_NEAR(geometry.stem.getCentreX(), c.stemCentre.x, tolerance) << where;
        EXPECT_NEAR(geometry.stem.getCentreY(), c.stemCentre.y, tolerance) << where;
        EXPECT_NEAR(geometry.stemCorner, c.stemCorner, tolerance) << where;
    }
}

TEST_F(PillButtonTest, StatesChangeOutlineAndInk)
{
    // Sample the outline at the top middle of a 78 x 22 pill on black.
    auto render = [](bool active, bool enabled, bool over, bool down)
    {
        PillButton button("MIROIR", PillButton::mirrorIcon);
        button.setSize(78, 22);
        button.active = active;
        button.setEnabled(enabled);
        auto image = juce::Image(juce::Image::RGB, 78, 22, true);
        juce::Graphics g(image);
        button.paintButton(g, over, down);
        return image;
    };

    const auto idle = render(false, true, false, false);
    const auto hovered = render(false, true, true, false);
    const auto disabled = render(false, false, false, false);
    const auto active = render(true, true, false, false);

    // The green channel at (39, 1), the top middle of the outline: hovered outshines idle, idle
    // outshines disabled, and active outshines idle.
    const auto outline = [](const juce::Image& im) { return (int) im.getPixelAt(39, 1).getGreen(); };
    EXPECT_GT(outline(hovered), outline(idle));
    EXPECT_GT(outline(idle), outline(disabled));
    EXPECT_GT(outline(active), outline(idle));

    // Inside the pill, above the caption: the active gradient is tinted, the idle veil is grey.
    const auto inside = [](const juce::Image& im)
    {
        const auto p = im.getPixelAt(39, 4);
        return (int) p.getGreen() - (int) p.getRed();
    };
    EXPECT_GT(inside(active), 20);
    EXPECT_LE(std::abs(inside(idle)), 2);
}

//==============================================================================
TEST_F(EditorWidgets, SteadyPaintingBuildsNoNewFontsOrGradients)
{
    LiquidLook look;
    juce::Component panel;
    panel.setLookAndFeel(&look);
    panel.setSize(400, 200);

    Knob knob(state, "tension", "Tension", true, {});
    PillButton edit("OK", PillButton::editIcon);
    edit.active = true;
    PillButton undo("", PillButton::undoIcon);
    InfoButton info("Uvo");
    PillGroup trigger(parameter("trigger"), { "SYNC", "MIDI", "AUDIO" }, false);
    PillChooser grid({ "-", "4", "8", "16", "32" });

    for (auto* c : std::initializer_list<juce::Component*> { &knob, &edit, &undo, &info, &trigger, &grid })
        panel.addAndMakeVisible(c);
    knob.setBounds(0, 0, 96, 74);
    edit.setBounds(100, 0, 78, 22);
    undo.setBounds(100, 30, 34, 22);
    info.setBounds(140, 30, 20, 20);
    trigger.setBounds(180, 0, 180, 20);
    grid.setBounds(180, 40, 150, 20);

    // Paints the panel and all its children into an image, as a window repaint would.
    auto paintAll = [&panel] { return panel.createComponentSnapshot(panel.getLocalBounds()); };

    // Counts every gradient the process has built, so a difference shows how many this test built.
    const int gradientsBefore = ReusableGradient::builtInProcess();
    paintAll(); // warms the caches
    const auto fonts = fontCache().size();
    const int gradients = ReusableGradient::builtInProcess();
    // The first paint builds the gradients for the knob's body and liquid, the active pill and the
    // selected segment.
    EXPECT_GE(gradients - gradientsBefore, 4); // knob body and liquid, active pill, selected segment

    // Values change between paints. A changed knob position and a changed selected segment must
    // reuse what is cached, not build anew.
    setPlain("tension", 40.0f);
    setPlain("trigger", 1.0f);
    paintAll();
    paintAll();

    // After the warm-up paint, neither fonts nor gradients may grow.
    EXPECT_EQ(fontCache().size(), fonts);
    EXPECT_EQ(ReusableGradient::builtInProcess(), gradients);

    panel.setLookAndFeel(nullptr);
}

TEST_F(EditorWidgets, DegenerateSizesPaintSafely)
{
    LiquidLook look;
    Knob knob(state, "amount", "Amount", false, {});
    knob.setLookAndFeel(&look);
    Knob bipolar(state, "tension", "Tension", true, {});
    bipolar.setLookAndFeel(&look);
    PillButton mirror("MIROIR", PillButton::mirrorIcon);
    PillButton undo("", PillButton::undoIcon);
    InfoButton info("Uvo");
    PillGroup rate(parameter("rate"), { "1/16", "1/8", "1/4T", "1/8.", "1/4", "1/2", "1 MES" }, false);
    PillGroup band(parameter("band"), { "PLEIN", "GRAVES", "AIGUS" }, true);
    PillChooser grid({ "-", "4", "8", "16", "32" });
    PillChooser empty({});

    // The empty chooser is included: with no choices it must still paint without fault at every
    // size.
    const std::pair<const char*, juce::Component*> widgets[] = { { "knob", &knob },     { "bipolar knob", &bipolar },
                                                                 { "mirror", &mirror }, { "undo", &undo },
                                                                 { "info", &info },     { "rate", &rate },
                                                                 { "band", &band },     { "grid", &grid },
                                                                 { "empty", &empty } };

    // At every size, every drawing call has finite geometry and no negative
    // size. At a generous size every widget but the empty chooser draws.
    for (const auto size :
         { juce::Point<int>(0, 0), { 1, 1 }, { 3, 2 }, { 2, 40 }, { 40, 3 }, { 12, 12 }, { 19, 40 }, { 2000, 900 } })
        for (const auto& [name, c] : widgets)
        {
            c->setSize(size.x, size.y);
            // The image is at least 1 x 1, so there is a surface even when the widget's size is 0.
            auto image = juce::Image(juce::Image::ARGB, juce::jmax(1, size.x), juce::jmax(1, size.y), true);
            CheckingRenderer renderer(image);
            {
                juce::Graphics g(renderer);
                // Paints with the renderer wrapped in a `Graphics`, so every drawing call passes
                // through its checks.
                c->paintEntireComponent(g, true);
            }

            const auto where = ::testing::Message() << name << " at " << size.x << " x " << size.y;
            EXPECT_TRUE(renderer.faults.isEmpty()) << where << ": " << renderer.faults.joinIntoString(", ");

            // Only at the large size is drawing required. Sampling every 4 pixels, more than 20
            // painted samples show the widget drew something.
            if (size.x >= 2000 && c != &empty)
            {
                int painted = 0;
                const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
                for (int y = 0; y < image.getHeight(); y += 4)
                    for (int x = 0; x < image.getWidth(); x += 4)
                        painted += pixels.getPixelColour(x, y).getAlpha() != 0 ? 1 : 0;
                EXPECT_GT(painted, 20) << where;
            }

            // Pill groups also take a press at (1, 1) at each size, so hit testing at degenerate
            // sizes is exercised too.
            if (auto* group = dynamic_cast<PillGroup*>(c))
                group->mouseDown(mouseEventAt(*group, { 1.0f, 1.0f }));
        }

    // The dial itself, through every small size: ring only, ring and a body
    // too small for its centre line, then all of it.
    for (int size = 0; size <= 40; ++size)
        for (const bool isBipolar : { false, true })
            for (const float maxSize : { 46.0f, 136.0f })
            {
                // Drives the dial drawing directly, with the same angles as `Knob`, at 80 % of its
                // travel.
                LiquidKnobLook dial;
                dial.sliderPos = 0.8f;
                dial.startAngle = juce::MathConstants<float>::pi * 1.25f;
                dial.endAngle = juce::MathConstants<float>::pi * 2.75f;
                dial.bipolar = isBipolar;
                // Both size caps are tried, because the cap changes how the ring and body shrink
                // at small sizes.
                dial.maxSize = maxSize;
                auto image = juce::Image(juce::Image::ARGB, juce::jmax(1, size), juce::jmax(1, size), true);
                CheckingRenderer renderer(image);
                {
                    juce::Graphics g(renderer);
                    drawLiquidKnob(g, 0, 0, size, size, dial);
                }
                EXPECT_TRUE(renderer.faults.isEmpty()) << "dial " << size << (isBipolar ? " bipolar" : "") << " cap "
                                                       << maxSize << ": " << renderer.faults.joinIntoString(", ");
            }

    // Detaches the local look from both knobs before it is destroyed.
    knob.setLookAndFeel(nullptr);
    bipolar.setLookAndFeel(nullptr);
}
