// The main panel: its controls and layout, the curve actions, the refresh tick (driven here
// by calling tick() with a test clock and pointer) and the painting's cache rules.

#include "editor/ShapeEdits.h"
#include "editor/UvoAudioProcessorEditor.h"
#include "editor/UvoContent.h"
#include "editor/look/Palette.h"
#include "editor/look/Resample.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"

#include "common/GestureLog.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

Uvo::ShapeData shapeOf(std::initializer_list<Uvo::ShapePoint> points)
{
    Uvo::ShapeData shape;
    for (const auto& p : points)
        shape.points[(size_t) shape.numPoints++] = p;
    return shape;
}

void expectShape(const Uvo::ShapeData& actual, std::initializer_list<Uvo::ShapePoint> expected)
{
    ASSERT_EQ(actual.numPoints, (int) expected.size());
    int i = 0;
    for (const auto& p : expected)
    {
        const auto& a = actual.points[(size_t) i];
        EXPECT_FLOAT_EQ(a.x, p.x) << "point " << i;
        EXPECT_FLOAT_EQ(a.y, p.y) << "point " << i;
        EXPECT_FLOAT_EQ(a.curvature, p.curvature) << "point " << i;
        ++i;
    }
}

Uvo::ShapeData fittedFactory(int index)
{
    return Uvo::fitPointsToTable(Uvo::factoryTable(index), Uvo::curveTableLast, 0.006f);
}

// A panel driven by hand: the clock steps 16 ms per tick unless a test moves it, and the
// pointer is wherever the test puts it.
class MainPanel : public ::testing::Test
{
protected:
    // The clock and pointer of this fixture, for any panel the test makes.
    UvoContent::Environment handInClockAndPointer()
    {
        return { [this] { return clock; }, [this](juce::Component&) { return pointer; } };
    }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            content.tick();
            clock += 0.016;
        }
    }

    void pointTo(juce::Component* c) { pointer = { c != nullptr, c }; }

    // What the tick asked to repaint since `before`.
    UvoContent::RepaintCounts repaintsSince(const UvoContent::RepaintCounts& before) const
    {
        const auto& now = content.repaintCounts();
        return { now.full - before.full, now.wave - before.wave, now.knob - before.knob };
    }

    // How often each cached layer has been drawn.
    std::pair<juce::uint32, juce::uint32> layerRenders() const
    {
        const auto layers = content.layerState();
        return { layers.animatedRenders, layers.staticRenders };
    }

    // What a window would do with the repaints asked for.
    void paintAll()
    {
        const ScopedAnimationClockOverride frozen(5.0);
        juce::Image image(juce::Image::RGB, 920, 400, false);
        juce::Graphics g(image);
        content.paintEntireComponent(g, true);
    }

    const UiCacheGuard uiCaches;
    UvoAudioProcessor processor;
    double clock = 1000.0;
    UvoContent::PointerState pointer;
    UvoContent content { processor, handInClockAndPointer() };
};
} // namespace

//==============================================================================
// The three shape edits

TEST(ShapeEdits, MirrorReversesTimeAndCarriesEachBendToTheSegmentsOtherEnd)
{
    auto two = shapeOf({ { 0.0f, 0.2f, 0.5f }, { 1.0f, 0.9f, -0.7f } });
    mirrorShape(two);
    expectShape(two, { { 0.0f, 0.9f, -0.5f }, { 1.0f, 0.2f, 0.0f } });

    auto three = Uvo::defaultShape();
    mirrorShape(three);
    expectShape(three, { { 0.0f, 1.0f, -0.0f }, { 0.4f, 1.0f, -0.55f }, { 1.0f, 0.0f, 0.0f } });
}

TEST(ShapeEdits, MirrorTwiceRestoresTheCurveButTheLastCurvature)
{
    const auto original =
        shapeOf({ { 0.0f, 0.1f, 0.3f }, { 0.25f, 0.6f, -0.4f }, { 0.7f, 0.8f, 0.9f }, { 1.0f, 1.0f, 0.6f } });
    auto shape = original;
    mirrorShape(shape);
    EXPECT_FLOAT_EQ(shape.points[3].curvature, 0.0f);
    mirrorShape(shape);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(shape.points[(size_t) i].x, original.points[(size_t) i].x);
        EXPECT_FLOAT_EQ(shape.points[(size_t) i].y, original.points[(size_t) i].y);
        EXPECT_FLOAT_EQ(shape.points[(size_t) i].curvature, original.points[(size_t) i].curvature);
    }
    EXPECT_FLOAT_EQ(shape.points[3].curvature, 0.0f);
}

TEST(ShapeEdits, InvertAndClear)
{
    auto shape = Uvo::defaultShape();
    invertShape(shape);
    expectShape(shape, { { 0.0f, 1.0f, 0.55f }, { 0.6f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });

    auto busy = shapeOf({ { 0.0f, 0.3f, 0.1f }, { 0.5f, 0.2f, 0.0f }, { 0.9f, 0.1f, 0.0f }, { 1.0f, 0.5f, 0.0f } });
    clearShape(busy);
    EXPECT_EQ(busy, Uvo::defaultShape());
}

TEST(ShapeEdits, ACountOutOfRangeTouchesNoPointPastTheArray)
{
    auto shape = Uvo::defaultShape();
    shape.numPoints = 1000;
    mirrorShape(shape);
    EXPECT_EQ(shape.numPoints, Uvo::maxShapePoints);
    shape.numPoints = -5;
    invertShape(shape);
    mirrorShape(shape);
    EXPECT_EQ(shape.numPoints, 0);
}

//==============================================================================
// Construction and layout

TEST_F(MainPanel, EveryControlSitsAtItsDesignBounds)
{
    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { &content.curveView, { 10, 40, 620, 222 } },       { &content.editButton, { 10, 266, 84, 22 } },
        { &content.gridChooser, { 142, 267, 150, 20 } },    { &content.undoButton, { 302, 266, 30, 22 } },
        { &content.redoButton, { 336, 266, 30, 22 } },      { &content.mirrorButton, { 376, 266, 78, 22 } },
        { &content.invertButton, { 458, 266, 86, 22 } },    { &content.clearButton, { 548, 266, 82, 22 } },
        { &content.amountKnob, { 676, 44, 196, 158 } },     { &content.tensionKnob, { 664, 212, 96, 74 } },
        { &content.smoothKnob, { 788, 212, 96, 74 } },      { &content.curveStrip, { 18, 314, 396, 26 } },
        { &content.myCurvesButton, { 286, 344, 128, 20 } }, { &content.saveButton, { 286, 368, 128, 20 } },
        { &content.rateGroup, { 430, 314, 224, 20 } },      { &content.triggerGroup, { 430, 356, 180, 20 } },
        { &content.nudgeKnob, { 668, 300, 56, 86 } },       { &content.thresholdKnob, { 726, 300, 56, 86 } },
        { &content.bandGroup, { 796, 314, 56, 70 } },       { &content.crossoverKnob, { 852, 300, 56, 86 } },
        { &content.infoButton, { 890, 9, 20, 20 } },
    };
    EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 920, 400));
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.component->getBounds(), c.bounds) << c.component->getName() << " at " << c.bounds.toString();
        EXPECT_EQ(c.component->getParentComponent(), &content);
        EXPECT_TRUE(c.component->isVisible());
    }
    // The curve view and the info button draw themselves live; the rest come from images.
    EXPECT_EQ(content.curveView.getCachedComponentImage(), nullptr);
    EXPECT_EQ(content.infoButton.getCachedComponentImage(), nullptr);
    EXPECT_NE(content.crossoverKnob.getCachedComponentImage(), nullptr);
    EXPECT_EQ(content.getChildComponent(content.getNumChildComponents() - 1), &content.infoButton);
    EXPECT_TRUE(content.isOpaque());
}

// Each control, used as a user uses it (a press where it is drawn, a drag, a release, through
// the component that the panel finds at that point), changes its own parameter and nothing else,
// to the value the gesture means, inside one host gesture.
TEST_F(MainPanel, EachControlDrivesItsOwnParameter)
{
    const auto& crossoverRange = processor.apvts.getParameter("crossover")->getNormalisableRange();
    struct Case
    {
        const char* control;
        juce::Point<float> at; // where the control is drawn, in panel units
        float dragUp;          // pixels; 200 cover a knob's whole travel
        const char* id;        // the parameter that must change (none: the grid chooser)
        float value;           // its new value in its own units, or the grid
    };
    const Case cases[] = {
        { "AMOUNT knob (80 %)", { 774.0f, 120.0f }, -40.0f, "amount", 60.0f },
        { "TENSION knob (0 %)", { 712.0f, 243.0f }, 40.0f, "tension", 40.0f },
        { "LISSAGE knob (0 %)", { 836.0f, 243.0f }, 40.0f, "smooth", 20.0f },
        { "NUDGE knob (0 ms)", { 696.0f, 342.0f }, 40.0f, "nudge", 8.0f },
        { "SEUIL knob (-20 dB)", { 754.0f, 342.0f }, 40.0f, "threshold", -8.0f },
        { "FREQ knob (150 Hz)",
          { 880.0f, 342.0f },
          40.0f,
          "crossover",
          crossoverRange.convertFrom0to1(crossoverRange.convertTo0to1(150.0f) + 0.2f) },
        { "rate 1/16", { 444.0f, 324.0f }, 0.0f, "rate", 0.0f },
        { "trigger AUDIO", { 581.0f, 366.0f }, 0.0f, "trigger", 2.0f },
        { "band AIGUS", { 824.0f, 373.0f }, 0.0f, "band", 2.0f },
        { "grid 16", { 247.0f, 277.0f }, 0.0f, nullptr, 16.0f },
    };

    content.setVisible(true); // as in a window: hit tests find visible components only
    GestureLog log;
    processor.addListener(&log);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.control);
        float before[ParamIds::count];
        for (int i = 0; i < ParamIds::count; ++i)
            before[i] = processor.apvts.getRawParameterValue(ParamIds::all[i])->load();
        const int gridBefore = processor.gridDivisions.load();
        log.begun.clear();
        log.ended.clear();

        auto* target = content.getComponentAt(c.at);
        ASSERT_NE(target, nullptr);
        const auto down = target->getLocalPoint(&content, c.at);
        const auto event = [&](juce::Point<float> p, juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, target, target,
                                    now, down, now, 1, p != down);
        };
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        target->mouseDown(event(down, left));
        for (int step = 1; step <= 4 && c.dragUp != 0.0f; ++step)
            target->mouseDrag(event(down - juce::Point<float>(0.0f, c.dragUp * (float) step / 4.0f), left));
        target->mouseUp(event(down - juce::Point<float>(0.0f, c.dragUp), {}));

        juce::StringArray changed;
        for (int i = 0; i < ParamIds::count; ++i)
            if (processor.apvts.getRawParameterValue(ParamIds::all[i])->load() != before[i])
                changed.add(ParamIds::all[i]);

        if (c.id == nullptr)
        {
            EXPECT_EQ(changed.joinIntoString(","), "");
            EXPECT_EQ(processor.gridDivisions.load(), (int) c.value);
            EXPECT_EQ(log.begun.size(), 0);
            continue;
        }
        EXPECT_EQ(processor.gridDivisions.load(), gridBefore);
        EXPECT_EQ(changed.joinIntoString(","), c.id);
        const float step = processor.apvts.getParameter(c.id)->getNormalisableRange().interval;
        EXPECT_NEAR(processor.apvts.getRawParameterValue(c.id)->load(), c.value, step * 0.5f + 1e-3f);
        const auto name = processor.apvts.getParameter(c.id)->getName(100);
        EXPECT_EQ(log.begun.joinIntoString(","), name); // one gesture, begun and ended
        EXPECT_EQ(log.ended.joinIntoString(","), name);
    }
    processor.removeListener(&log);
}

TEST_F(MainPanel, ControlsCarryTheirTextsStylesAndTooltips)
{
    EXPECT_EQ(content.editButton.getButtonText(), utf8("\xc3\x89"
                                                       "DITER"));
    EXPECT_EQ(content.undoButton.getButtonText(), juce::String());
    EXPECT_FLOAT_EQ(content.undoButton.fontHeight, 9.0f);
    EXPECT_FLOAT_EQ(content.mirrorButton.fontHeight, 8.6f);
    EXPECT_EQ(content.saveButton.colour, Palette::warm);
    EXPECT_EQ(content.myCurvesButton.colour, Palette::warm);
    EXPECT_EQ(content.clearButton.colour, PillButton("x", 0).colour);
    EXPECT_EQ(content.myCurvesButton.kind, 9);
    EXPECT_EQ((double) content.amountKnob.slider.getProperties()["maxSize"], 136.0);
    EXPECT_EQ(content.amountKnob.textBoxHeight, 18);
    EXPECT_TRUE((bool) content.tensionKnob.slider.getProperties()["bipolar"]);
    EXPECT_EQ(content.crossoverKnob.label.getText(), utf8("FR\xc3\x89Q"));
    EXPECT_EQ(content.gridChooser.choices[0], utf8("\xe2\x80\x94"));
    EXPECT_EQ(content.tensionKnob.slider.getTooltip(),
              utf8("+ : plus s\xc3\xa8"
                   "che (le son revient plus vite)   \xe2\x80\x93 : plus molle (il reste bas plus "
                   "longtemps)"));
    EXPECT_EQ(content.saveButton.getTooltip(),
              "Enregistrer ta courbe dans Library / Audio / Presets / BRESK Darariv / Uvo / Courbes");
    EXPECT_EQ(content.versionLabel(), "v" JucePlugin_VersionString);
    EXPECT_EQ(&content.getLookAndFeel(), &content.getLook());
    EXPECT_EQ(&content.amountKnob.getLookAndFeel(), &content.getLook());
}

//==============================================================================
// The tick

TEST_F(MainPanel, KnobsDimForTheModeAndBandTheyDoNotServe)
{
    struct Case
    {
        int trigger, band;
        float nudge, threshold, crossover;
    };
    const Case cases[] = {
        { 0, 0, 1.0f, 0.35f, 0.35f }, { 1, 0, 0.35f, 0.35f, 0.35f }, { 2, 0, 0.35f, 1.0f, 0.35f },
        { 0, 1, 1.0f, 0.35f, 1.0f },  { 2, 2, 0.35f, 1.0f, 1.0f },   { 1, 1, 0.35f, 0.35f, 1.0f },
    };
    for (const auto& c : cases)
    {
        processor.setParameterByName("trigger", (float) c.trigger);
        processor.setParameterByName("band", (float) c.band);
        tick();
        SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " band " << c.band);
        EXPECT_NEAR(content.nudgeKnob.getAlpha(), c.nudge, 0.003f);
        EXPECT_NEAR(content.thresholdKnob.getAlpha(), c.threshold, 0.003f);
        EXPECT_NEAR(content.crossoverKnob.getAlpha(), c.crossover, 0.003f);
        EXPECT_TRUE(content.nudgeKnob.isEnabled());
    }
}

TEST_F(MainPanel, OverlayNamesTheBandAndItsFrequency)
{
    const auto graves = utf8("SEULS LES GRAVES POMPENT  \xc2\xb7  < ");
    const auto aigus = utf8("SEULS LES AIGUS POMPENT  \xc2\xb7  > ");
    struct Case
    {
        int band;
        float crossover;
        bool edit;
        juce::String expected;
    };
    const Case cases[] = {
        { 1, 250.0f, false, graves + "250 Hz" },
        { 1, 999.0f, false, graves + "999 Hz" },
        { 1, 1000.0f, false, graves + "1.0 kHz" },
        { 2, 1500.0f, false, aigus + "1.5 kHz" },
        { 2, 2000.0f, false, aigus + "2.0 kHz" },
        { 1, 250.0f, true, graves + "250 Hz" },
        { 0, 250.0f, false, {} },
        { 0, 250.0f, true,
          utf8("\xc3\x89"
               "DITION DE MA COURBE") },
    };
    for (const auto& c : cases)
    {
        processor.setParameterByName("band", (float) c.band);
        processor.setParameterByName("crossover", c.crossover);
        if (c.edit != content.curveView.isEditMode())
            content.setEditMode(c.edit);
        tick();
        EXPECT_EQ(content.curveView.getOverlayText(), c.expected) << c.band << " " << c.crossover << " " << c.edit;
    }
    // Halves of a hertz round to even before the kHz form is chosen.
    EXPECT_EQ(UvoContent::frequencyText(999.5f), "1.0 kHz");
    EXPECT_EQ(UvoContent::frequencyText(998.5f), "998 Hz");
}

TEST_F(MainPanel, UndoAndRedoFollowTheStoreFromTheFirstTick)
{
    // A fresh panel sets both buttons on its first tick even though nothing changed.
    EXPECT_TRUE(content.undoButton.isEnabled());
    tick();
    EXPECT_FALSE(content.undoButton.isEnabled());
    EXPECT_FALSE(content.redoButton.isEnabled());

    content.applyShapeEdit(invertShape);
    tick();
    EXPECT_TRUE(content.undoButton.isEnabled());
    EXPECT_FALSE(content.redoButton.isEnabled());

    content.undoButton.onClick();
    tick();
    EXPECT_FALSE(content.undoButton.isEnabled());
    EXPECT_TRUE(content.redoButton.isEnabled());
}

TEST_F(MainPanel, TitleAndSubtitleFollowTheCurveShown)
{
    struct Case
    {
        float curve;
        bool custom;
        juce::String title, subtitle;
    };
    const Case cases[] = {
        { 0.0f, false, "SPLASH", utf8(Uvo::factoryCurveDescriptions[0]) },
        { 11.0f, false, "BACKWASH", utf8(Uvo::factoryCurveDescriptions[11]) },
        { 11.0f, true, "MA COURBE",
          utf8("dessin\xc3\xa9"
               "e dans l'\xc3\xa9"
               "diteur (\xc3\x89"
               "DITER)") },
        { 2.0f, false, "RIPPLE", utf8(Uvo::factoryCurveDescriptions[2]) },
    };
    for (const auto& c : cases)
    {
        processor.setParameterByName("curve", c.curve);
        processor.setParameterByName("custom", c.custom ? 1.0f : 0.0f);
        paintAll();
        const auto staticBefore = layerRenders().second;
        tick();
        const auto shown = content.curveTitle();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.description, c.subtitle);
        EXPECT_EQ(shown.colour, c.custom ? Palette::warm : Palette::white) << c.title;
        paintAll();
        EXPECT_EQ(layerRenders().second, staticBefore + 1) << c.title;
    }
    EXPECT_EQ(Uvo::curveDescription(-3), utf8(Uvo::factoryCurveDescriptions[0]));
    EXPECT_EQ(Uvo::curveDescription(40), utf8(Uvo::factoryCurveDescriptions[11]));
}

TEST(ModeHint, TextsForEveryModeAndTempo)
{
    const auto sync = utf8("SYNC  \xc2\xb7  ");
    struct Case
    {
        int trigger;
        bool sidechain;
        double bpm;
        juce::String expected;
    };
    const Case cases[] = {
        { 0, false, 127.96, sync + "128 BPM" },
        { 0, true, 128.3, sync + "128 BPM" },
        { 0, false, 128.5, sync + "128 BPM" }, // ties to even
        { 0, false, 129.5, sync + "130 BPM" },
        { 0, false, 1.0e12, sync + "1000000000000 BPM" },
        { 0, false, std::numeric_limits<double>::infinity(), sync + "120 BPM" },
        { 0, false, std::numeric_limits<double>::quiet_NaN(), sync + "120 BPM" },
        { 0, false, 0.5, sync + "120 BPM" },
        { 1, false, 90.0, utf8("MIDI  \xc2\xb7  CHAQUE NOTE RELANCE LA COURBE") },
        { 2, true, 90.0, utf8("AUDIO  \xc2\xb7  KICK SUR LE SIDECHAIN") },
        { 2, false, 90.0, utf8("AUDIO  \xc2\xb7  CHOISIS LA PISTE DU KICK DANS SIDECHAIN") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UvoContent::modeHintTextFor(c.trigger, c.sidechain, c.bpm), c.expected) << c.bpm;
}

TEST_F(MainPanel, ModeHintIsKeyedOnTenthsAndRepaintsOnlyWhenItsTextChanges)
{
    processor.lastHostBpm.store(127.96);
    tick();
    EXPECT_EQ(content.topLine().text, utf8("SYNC  \xc2\xb7  128 BPM"));

    processor.lastHostBpm.store(128.0);
    tick();
    paintAll();
    const auto staticBefore = layerRenders().second;

    // Another tempo that shows the same whole BPM costs no redraw of the texts.
    for (const double bpm : { 128.3, 128.01, 128.04 })
    {
        processor.lastHostBpm.store(bpm);
        tick();
        paintAll();
        EXPECT_EQ(content.topLine().text, utf8("SYNC  \xc2\xb7  128 BPM")) << bpm;
        EXPECT_EQ(layerRenders().second, staticBefore) << bpm;
    }

    processor.lastHostBpm.store(1.0e12);
    tick();
    EXPECT_EQ(content.topLine().text, utf8("SYNC  \xc2\xb7  1000000000000 BPM"));
    paintAll();
    EXPECT_EQ(layerRenders().second, staticBefore + 1);

    // A tempo that lands on the key of another mode or side-chain state still updates the text.
    processor.lastHostBpm.store(6000.0);
    tick();
    processor.sidechainActive.store(true);
    processor.lastHostBpm.store(1000.0);
    tick();
    EXPECT_EQ(content.topLine().text, utf8("SYNC  \xc2\xb7  1000 BPM"));

    processor.setParameterByName("trigger", 2.0f);
    processor.sidechainActive.store(false);
    tick();
    EXPECT_EQ(content.topLine().text, utf8("AUDIO  \xc2\xb7  CHOISIS LA PISTE DU KICK DANS SIDECHAIN"));
    processor.sidechainActive.store(true);
    tick();
    EXPECT_EQ(content.topLine().text, utf8("AUDIO  \xc2\xb7  KICK SUR LE SIDECHAIN"));
}

TEST_F(MainPanel, StatusClearsOnTheHundredAndFiftyFirstTick)
{
    tick();
    content.showStatus("ERREUR", false);
    EXPECT_EQ(content.topLine().text, "ERREUR");
    EXPECT_EQ(content.topLine().colour, Palette::warm);
    tick(150);
    EXPECT_EQ(content.topLine().text, "ERREUR");
    paintAll();
    const auto staticBefore = layerRenders().second;
    tick();
    EXPECT_FALSE(content.topLine().isStatus);
    EXPECT_EQ(content.topLine().text, content.modeHintText());
    EXPECT_EQ(content.topLine().colour, Palette::dim);
    paintAll();
    EXPECT_EQ(layerRenders().second, staticBefore + 1);
    tick(200);
    EXPECT_FALSE(content.topLine().isStatus) << "cleared for good";
}

TEST_F(MainPanel, FullRepaintsFourTimesASecondAtRestAndEightWithThePointerOver)
{
    tick(100);  // activity runs out
    paintAll(); // the curve view reports itself moved until it has drawn its new state
    tick();
    struct Case
    {
        bool pointerOver;
        int full, wave;
    };
    const Case cases[] = { { false, 4, 0 }, { true, 8, 52 } };
    for (const auto& c : cases)
    {
        pointTo(c.pointerOver ? &content : nullptr);
        clock = std::ceil(clock) + 10.0; // the next tick repaints whole, whatever the pace
        const auto before = content.repaintCounts();
        tick(60);
        EXPECT_EQ(repaintsSince(before).full, c.full) << c.pointerOver;
        EXPECT_EQ(repaintsSince(before).wave, c.wave) << c.pointerOver;
    }

    // The fast pace outlives the pointer by 90 ticks: the 89th tick after it left still
    // repaints at the fast pace, the 90th no longer does.
    pointTo(nullptr);
    auto before = content.repaintCounts();
    tick(87);
    EXPECT_GT(repaintsSince(before).wave, 70);
    clock = std::ceil(clock) + 10.0;
    tick(); // the 88th, a full repaint, which starts the pace's interval
    before = content.repaintCounts();
    tick(); // the 89th: fast, so the live wave
    EXPECT_EQ(repaintsSince(before).wave, 1);
    tick(); // the 90th: at rest
    EXPECT_EQ(repaintsSince(before).wave, 1);
    before = content.repaintCounts();
    tick(30);
    EXPECT_EQ(repaintsSince(before).wave, 0);
}

TEST_F(MainPanel, TheFullRepaintFlagsOnlyTheAnimatedLayer)
{
    tick();
    paintAll();
    const auto [animatedBefore, staticBefore] = layerRenders();
    paintAll();
    EXPECT_EQ(layerRenders(), std::make_pair(animatedBefore, staticBefore)) << "nothing asked, nothing redrawn";

    clock += 1.0;
    tick();
    paintAll();
    EXPECT_EQ(layerRenders(), std::make_pair(animatedBefore + 1, staticBefore));
}

TEST_F(MainPanel, TheKnobUnderThePointerRepaintsEveryTickAndTheOneLeftOnce)
{
    tick();
    pointTo(&content.nudgeKnob.slider);
    clock = std::ceil(clock) + 10.0;
    tick(); // a full repaint; the next ticks fall between two
    const auto before = content.repaintCounts();
    tick();
    EXPECT_EQ(content.liveKnob(), &content.nudgeKnob);
    EXPECT_EQ(repaintsSince(before).knob, 1);

    pointTo(&content.thresholdKnob.label);
    tick();
    EXPECT_EQ(content.liveKnob(), &content.thresholdKnob);
    EXPECT_EQ(repaintsSince(before).knob, 3); // the new one, and the old one once

    pointTo(&content.rateGroup);
    tick();
    EXPECT_EQ(content.liveKnob(), nullptr);
    EXPECT_EQ(repaintsSince(before).knob, 4);
    tick();
    EXPECT_EQ(repaintsSince(before).knob, 4);
}

TEST_F(MainPanel, AKnobOfAnotherWindowIsNeverTaken)
{
    UvoContent other(processor);
    pointTo(&other.nudgeKnob.slider); // a drag from this panel over another window
    tick(3);
    EXPECT_EQ(content.liveKnob(), nullptr);
}

//==============================================================================
// Curve actions

TEST_F(MainPanel, EditsOfAFactoryCurveStartFromItsFittedPointsAndUndoToTheOldCustomCurve)
{
    struct Case
    {
        const char* name;
        PillButton* button;
        void (*edit)(Uvo::ShapeData&);
    };
    const Case cases[] = {
        { "mirror", &content.mirrorButton, mirrorShape },
        { "invert", &content.invertButton, invertShape },
        { "clear", &content.clearButton, clearShape },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto before = shapeOf({ { 0.0f, 0.3f, 0.2f }, { 0.5f, 0.7f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
        processor.setCustomShape(before);
        processor.setParameterByName("curve", 5.0f);
        processor.setParameterByName("custom", 0.0f);

        c.button->onClick();

        auto expected = fittedFactory(5);
        c.edit(expected);
        Uvo::sanitiseShape(expected);
        EXPECT_EQ(processor.readCustomShape().shape, expected);
        EXPECT_TRUE(processor.getParams().custom);

        content.undoButton.onClick();
        EXPECT_EQ(processor.readCustomShape().shape, before);
        EXPECT_TRUE(processor.getParams().custom);
    }
}

TEST_F(MainPanel, EditsOfTheCustomCurveUndoAndRedoThroughTheStore)
{
    const auto start = shapeOf({ { 0.0f, 0.1f, 0.4f }, { 0.3f, 0.6f, -0.2f }, { 1.0f, 0.9f, 0.0f } });
    processor.setCustomShape(start);
    auto inverted = start;
    invertShape(inverted);

    content.invertButton.onClick();
    EXPECT_EQ(processor.readCustomShape().shape, inverted);

    content.undoButton.onClick();
    EXPECT_EQ(processor.readCustomShape().shape, start);
    EXPECT_TRUE(processor.canRedoShape());

    content.redoButton.onClick();
    EXPECT_EQ(processor.readCustomShape().shape, inverted);

    // With nothing left to redo, the button changes nothing.
    const auto version = processor.readShapeVersion();
    content.redoButton.onClick();
    EXPECT_EQ(processor.readShapeVersion(), version);
}

// Keyboard focus can stay on a pill button while the pointer drags a point of the curve: Return
// then runs the button in the middle of the drag. The button's change stays, the drag stops, and
// undo walks back through every curve shown, the drag as one step.
TEST_F(MainPanel, ReturnOnAButtonDuringACurveDragKeepsEveryCurve)
{
    const auto start = shapeOf({ { 0.0f, 0.1f, 0.0f }, { 0.5f, 0.4f, 0.0f }, { 1.0f, 0.9f, 0.0f } });
    for (const bool mirror : { true, false })
    {
        SCOPED_TRACE(mirror ? "MIROIR" : "ANNULER");
        processor.setCustomShape(start);
        content.setEditMode(true);
        tick();

        auto& view = content.curveView;
        const auto point = view.toScreen(0.5f, 0.4f);
        const auto event = [&](juce::Point<float> p, juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now,
                                    point, now, 1, p != point);
        };
        const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
        view.mouseDown(event(point, left));
        view.mouseDrag(event(point + juce::Point<float>(0.0f, -46.0f), left));
        const auto dragged = processor.readCustomShape().shape;
        ASSERT_NE(dragged, start);
        tick(); // enables ANNULER

        juce::Component& button = mirror ? content.mirrorButton : content.undoButton;
        ASSERT_TRUE(button.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        pumpMessages(50); // the click is posted
        tick();
        EXPECT_FALSE(view.isDragging());

        auto mirrored = dragged;
        mirrorShape(mirrored);
        const auto afterButton = mirror ? mirrored : start;
        EXPECT_EQ(processor.readCustomShape().shape, afterButton);

        view.mouseDrag(event(point + juce::Point<float>(0.0f, 30.0f), left));
        view.mouseUp(event(point + juce::Point<float>(0.0f, 30.0f), {}));
        EXPECT_EQ(processor.readCustomShape().shape, afterButton);

        if (mirror)
        {
            ASSERT_TRUE(processor.undoShape());
            EXPECT_EQ(processor.readCustomShape().shape, dragged);
            ASSERT_TRUE(processor.undoShape());
        }
        else
        {
            ASSERT_TRUE(processor.redoShape());
            EXPECT_EQ(processor.readCustomShape().shape, dragged);
            ASSERT_TRUE(processor.undoShape());
        }
        EXPECT_EQ(processor.readCustomShape().shape, start);
        content.setEditMode(false);
    }
}

TEST_F(MainPanel, EditModeCopiesTheShownFactoryCurveFirst)
{
    processor.setParameterByName("curve", 7.0f);
    content.editButton.onClick();
    EXPECT_TRUE(content.curveView.isEditMode());
    EXPECT_TRUE(content.editButton.active);
    EXPECT_EQ(content.editButton.getButtonText(), "OK");
    EXPECT_TRUE(processor.getParams().custom);
    auto expected = fittedFactory(7);
    Uvo::sanitiseShape(expected);
    EXPECT_EQ(processor.readCustomShape().shape, expected);

    content.editButton.onClick();
    EXPECT_FALSE(content.curveView.isEditMode());
    EXPECT_FALSE(content.editButton.active);
    EXPECT_EQ(content.editButton.getButtonText(), utf8("\xc3\x89"
                                                       "DITER"));
    EXPECT_TRUE(processor.getParams().custom);
}

TEST_F(MainPanel, ThumbnailChoice)
{
    content.handleCurveSelect(4);
    EXPECT_EQ(processor.getParams().curve, 4);
    EXPECT_FALSE(processor.getParams().custom);

    content.handleCurveSelect(12);
    EXPECT_TRUE(processor.getParams().custom);
    EXPECT_EQ(processor.getParams().curve, 4);

    content.setEditMode(true);
    content.handleCurveSelect(0);
    EXPECT_EQ(content.topLine().text, utf8("COPI\xc3\x89"
                                           "E : SPLASH"));
    EXPECT_EQ(content.topLine().colour, Palette::accent);
    EXPECT_TRUE(content.curveView.isEditMode());
    EXPECT_TRUE(processor.getParams().custom);
    auto expected = fittedFactory(0);
    Uvo::sanitiseShape(expected);
    EXPECT_EQ(processor.readCustomShape().shape, expected);
}

TEST_F(MainPanel, GridChooserWritesTheGridAndFollowsARestoredOne)
{
    content.gridChooser.onChange(3);
    EXPECT_EQ(processor.gridDivisions.load(), 16);
    content.gridChooser.onChange(9);
    EXPECT_EQ(processor.gridDivisions.load(), 32);

    // A state restored while the window is open brings its own grid.
    processor.gridDivisions.store(4);
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    processor.gridDivisions.store(32);
    tick();
    EXPECT_EQ(content.gridChooser.selected, 4);
    processor.setStateInformation(saved.getData(), (int) saved.getSize());
    tick();
    EXPECT_EQ(content.gridChooser.selected, 1);

    // A grid the chooser has no segment for shows as none, and is kept.
    processor.gridDivisions.store(12);
    tick();
    EXPECT_EQ(content.gridChooser.selected, 0);
    EXPECT_EQ(processor.gridDivisions.load(), 12);

    processor.gridDivisions.store(16);
    UvoContent fresh(processor);
    EXPECT_EQ(fresh.gridChooser.selected, 3);
}

TEST_F(MainPanel, OverlayHooksCloseThroughTheMessageLoopAndNotAfterThePanelIsGone)
{
    content.openSavePanel();
    ASSERT_NE(content.shownSavePanel(), nullptr);
    content.closeSavePanelLater();
    EXPECT_NE(content.shownSavePanel(), nullptr);
    pumpMessages(50);
    EXPECT_EQ(content.shownSavePanel(), nullptr);

    {
        UvoContent doomed(processor);
        doomed.showAbout();
        ASSERT_NE(doomed.shownAboutPanel(), nullptr);
        doomed.closeAboutPanelLater();
    }
    pumpMessages(50); // must not touch the dead panel
}

//==============================================================================
// Painting

namespace
{
juce::Image paintAt(UvoContent& content, float scale)
{
    const ScopedAnimationClockOverride frozen(3.0);
    juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt(920.0f * scale)),
                      juce::jmax(1, juce::roundToInt(400.0f * scale)), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    content.paint(g);
    return image;
}

// The whole component with its children, as a window shows it, at the animation clock given.
juce::Image paintWhole(juce::Component& component, double clock, float scale = 1.0f)
{
    const ScopedAnimationClockOverride frozen(clock);
    juce::Image image(juce::Image::RGB, juce::roundToInt((float) component.getWidth() * scale),
                      juce::roundToInt((float) component.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
    return image;
}

// Pixels of `a` that differ from the pixel of `b` moved by `offset` by more than `levels` in
// some channel; where they lie goes to `area`.
int pixelsDiffering(const juce::Image& a, const juce::Image& b, int levels, juce::Rectangle<int>* area = nullptr,
                    juce::Point<int> offset = {})
{
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    const auto compared = a.getBounds().getIntersection(b.getBounds() - offset);
    int count = 0;
    juce::Rectangle<int> where;
    for (int y = compared.getY(); y < compared.getBottom(); ++y)
        for (int x = compared.getX(); x < compared.getRight(); ++x)
        {
            const auto p = pa.getPixelColour(x, y), q = pb.getPixelColour(x + offset.x, y + offset.y);
            if (std::abs(p.getRed() - q.getRed()) > levels || std::abs(p.getGreen() - q.getGreen()) > levels
                || std::abs(p.getBlue() - q.getBlue()) > levels)
            {
                ++count;
                where = where.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                        : where.getUnion(juce::Rectangle<int>(x, y, 1, 1));
            }
        }
    if (area != nullptr)
        *area = where;
    return count;
}

// The knobs of a panel, in its design units.
juce::RectangleList<float> knobAreas(UvoContent& panel)
{
    juce::RectangleList<float> areas;
    for (auto* knob : { &panel.amountKnob, &panel.tensionKnob, &panel.smoothKnob, &panel.nudgeKnob,
                        &panel.thresholdKnob, &panel.crossoverKnob })
        areas.add(knob->getBounds().toFloat());
    return areas;
}

// `expected`, a picture of another panel at `scale`, takes the pixels of the design `areas`
// from `shown`, where the panel lies at `offset`. A knob's waves start at a phase of its own
// (taken from its address), which differs from panel to panel, so the knobs are taken so.
void takeAreasFrom(const juce::Image& shown, juce::Point<int> offset, juce::Image& expected,
                   const juce::RectangleList<float>& areas, float scale)
{
    juce::Graphics g(expected);
    juce::RectangleList<int> pixels;
    for (const auto& area : areas)
        pixels.add((area * scale).getSmallestIntegerContainer().expanded(1));
    g.reduceClipRegion(pixels);
    g.drawImageAt(shown, -offset.x, -offset.y);
}
} // namespace

TEST_F(MainPanel, LayersAreSizedForTheDeviceScale)
{
    struct Case
    {
        float scale;
        int layerWidth, layerHeight, backgroundWidth, backgroundHeight;
        bool designImage;
    };
    const Case cases[] = {
        { 1.0f, 920, 400, 230, 100, false },
        { 0.7f, 920, 400, 230, 100, false },
        { 1.5f, 1380, 600, 345, 150, true },
        { 2.0f, 1840, 800, 460, 200, true },
    };
    for (const auto& c : cases)
    {
        UvoContent fresh(processor);
        paintAt(fresh, c.scale);
        SCOPED_TRACE(c.scale);
        const auto layers = fresh.layerState();
        EXPECT_EQ(layers.animated.getBounds(), juce::Rectangle<int>(c.layerWidth, c.layerHeight));
        EXPECT_EQ(layers.staticLayer.getBounds(), juce::Rectangle<int>(c.layerWidth, c.layerHeight));
        EXPECT_EQ(layers.backdrop.getBounds(), juce::Rectangle<int>(c.backgroundWidth, c.backgroundHeight));
        EXPECT_EQ(layers.hasDesignImage, c.designImage);
        EXPECT_EQ(layers.animatedRenders, 1u);
        EXPECT_EQ(layers.staticRenders, 1u);
        EXPECT_TRUE(layers.animated.getFormat() == juce::Image::RGB);
        // Painted once, nothing is left to redraw.
        paintAt(fresh, c.scale);
        EXPECT_EQ(fresh.layerState().animatedRenders, 1u);
        EXPECT_EQ(fresh.layerState().staticRenders, 1u);
    }
}

TEST_F(MainPanel, LayersAreRebuiltOnlyWhenDirtyOrForAnotherScale)
{
    paintAt(content, 1.0f);
    const auto first = content.layerState();
    const auto* animated = first.animated.getPixelData();
    const auto* staticPixels = first.staticLayer.getPixelData();

    // A scale within 0.01 reuses everything.
    paintAt(content, 1.005f);
    EXPECT_EQ(content.layerState().animated.getPixelData(), animated);
    EXPECT_EQ(content.layerState().animatedScale, 1.0f);
    EXPECT_EQ(content.layerState().animatedRenders, first.animatedRenders);
    EXPECT_EQ(content.layerState().staticRenders, first.staticRenders);

    // A new backdrop frame leaves the texts as they were drawn.
    content.repaintBackdrop();
    const auto before = paintAt(content, 1.0f);
    EXPECT_EQ(content.layerState().animatedRenders, first.animatedRenders + 1);
    EXPECT_EQ(content.layerState().staticRenders, first.staticRenders);

    content.showStatus("UN TEXTE NEUF", true);
    const auto after = paintAt(content, 1.0f);
    EXPECT_EQ(content.layerState().staticRenders, first.staticRenders + 1);
    EXPECT_EQ(content.layerState().staticLayer.getPixelData(), staticPixels); // cleared and redrawn in place

    // The status line changed pixels in its own area only.
    auto differs = [&](juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differs({ 180, 10, 460, 20 }));

    paintAt(content, 1.5f);
    EXPECT_EQ(content.layerState().animatedScale, 1.5f);
    EXPECT_EQ(content.layerState().staticScale, 1.5f);
}

TEST_F(MainPanel, EverythingTheStaticLayerDrawsReachesTheScreen)
{
    // Only parts of the static layer are composited; a text or card outside them would vanish.
    processor.setParameterByName("custom", 1.0f);
    tick();
    content.showStatus("UN STATUT ASSEZ LONG POUR REMPLIR TOUTE LA LIGNE DU HAUT JUSQU'AU BOUT DE SA PLACE", true);
    for (const float scale : { 1.0f, 1.5f })
    {
        paintAt(content, scale);
        const auto staticLayer = content.layerState().staticLayer;
        const juce::Image::BitmapData pixels(staticLayer, juce::Image::BitmapData::readOnly);
        int outside = 0;
        for (int y = 0; y < staticLayer.getHeight(); ++y)
            for (int x = 0; x < staticLayer.getWidth(); ++x)
            {
                if (pixels.getPixelColour(x, y).getAlpha() == 0)
                    continue;
                const juce::Point<float> design((float) x / scale, (float) y / scale);
                bool inside = false;
                for (const auto& area : UvoContent::staticLayerAreas)
                    inside = inside || area.expanded(2.0f).contains(design);
                outside += inside ? 0 : 1;
            }
        EXPECT_EQ(outside, 0) << scale;
    }
}

// The soft backdrop is drawn at a quarter of the design's resolution and enlarged by the
// panel itself, at the sizes the panel uses (odd widths reach the rows' last pixels), in both
// pixel formats. On a soft picture it must look as JUCE's own bilinear (medium quality) drawing;
// on noise, where JUCE's rounding drifts, it must equal the plain two-pass blend it stands for,
// whichever vector path the build takes.
TEST(BackdropEnlargement, LooksAsJucesBilinearFilteringDrawsIt)
{
    juce::Random random(20261217);
    std::vector<juce::uint16> scratch;
    const auto position = [](int i, int sourceSize, int destinationSize)
    {
        const auto p = ((2 * (juce::int64) i + 1) * sourceSize * 256) / (2 * (juce::int64) destinationSize) - 128;
        return (int) juce::jlimit((juce::int64) 0, (juce::int64)(sourceSize - 1) * 256, p);
    };
    const auto blend = [](int a, int b, int w) { return (a * (256 - w) + b * w + 128) >> 8; };

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const auto size : { juce::Point<int>(1380, 600), juce::Point<int>(1840, 800), juce::Point<int>(1001, 433) })
            for (const bool noise : { false, true })
            {
                SCOPED_TRACE(size.toString() + (format == juce::Image::RGB ? " RGB" : " ARGB") + (noise ? " noise" : " soft"));
                juce::Image source(format, 230, 100, false);
                for (int y = 0; y < source.getHeight(); ++y)
                    for (int x = 0; x < source.getWidth(); ++x)
                        source.setPixelAt(x, y, noise ? juce::Colour((juce::uint32) random.nextInt() | 0xff000000u)
                                                      : juce::Colour((juce::uint8)(40 + x / 2), (juce::uint8)(90 + y),
                                                                     (juce::uint8)(120 + (x + y) / 4)));
                juce::Image enlarged(format, size.x, size.y, true);
                enlargeBilinear(source, enlarged, scratch);

                juce::Image expected(format, size.x, size.y, true);
                if (noise)
                {
                    const juce::Image::BitmapData in(source, juce::Image::BitmapData::readOnly);
                    const juce::Image::BitmapData out(expected, juce::Image::BitmapData::writeOnly);
                    for (int y = 0; y < size.y; ++y)
                        for (int x = 0; x < size.x; ++x)
                        {
                            const int px = position(x, in.width, size.x), py = position(y, in.height, size.y);
                            const int x0 = px >> 8, x1 = juce::jmin(x0 + 1, in.width - 1);
                            const int y0 = py >> 8, y1 = juce::jmin(y0 + 1, in.height - 1);
                            for (int c = 0; c < in.pixelStride; ++c)
                            {
                                const auto at = [&](int sx, int sy) { return (int) in.getPixelPointer(sx, sy)[c]; };
                                out.getPixelPointer(x, y)[c] = (juce::uint8) blend(blend(at(x0, y0), at(x1, y0), px & 255),
                                                                                    blend(at(x0, y1), at(x1, y1), px & 255), py & 255);
                            }
                        }
                }
                else
                {
                    juce::Graphics g(expected);
                    g.setImageResamplingQuality(juce::Graphics::mediumResamplingQuality);
                    g.drawImageTransformed(source, juce::AffineTransform::scale((float) size.x / (float) source.getWidth(),
                                                                                (float) size.y / (float) source.getHeight()));
                }
                // JUCE rounds once, the enlargement once per direction: a step of one either way.
                // JUCE's own drawing darkens the last column a little (it blends in what lies past
                // the edge) where the enlargement clamps, as at every edge: that column is left
                // out of the comparison with JUCE.
                const auto compared = noise ? expected.getBounds() : expected.getBounds().withTrimmedRight(1);
                juce::Rectangle<int> where;
                EXPECT_EQ(pixelsDiffering(enlarged.getClippedImage(compared), expected.getClippedImage(compared),
                                          noise ? 0 : 1, &where),
                          0)
                    << "within " << where.toString();
            }
}

// Doubling the width takes a shortcut, which must give the general path's result to the bit:
// noise in every format the panel may hand over, at the sizes the panel doubles (quarter to
// design, design to device at scale 2) and at small and odd ones where the row's ends and the
// four-byte reads meet; heights doubled or not, and widths one short of doubling (no shortcut).
TEST(BackdropEnlargement, DoublingTheWidthGivesTheGeneralResult)
{
    juce::Random random(1217);
    std::vector<juce::uint16> scratch, generalScratch;
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB, juce::Image::SingleChannel })
        for (const auto size : { juce::Point<int>(230, 100), juce::Point<int>(460, 200), juce::Point<int>(920, 400),
                                 juce::Point<int>(1, 1), juce::Point<int>(2, 3), juce::Point<int>(3, 2),
                                 juce::Point<int>(7, 5), juce::Point<int>(461, 3) })
            for (const auto enlarged : { size * 2, juce::Point<int>(size.x * 2, size.y * 2 + 1),
                                         juce::Point<int>(size.x * 2, size.y), juce::Point<int>(size.x * 2 - 1, size.y * 2) })
            {
                if (enlarged.x < size.x)
                    continue;
                SCOPED_TRACE(juce::String((int) format) + ": " + size.toString() + " to " + enlarged.toString());
                juce::Image source(format, size.x, size.y, false);
                {
                    const juce::Image::BitmapData pixels(source, juce::Image::BitmapData::writeOnly);
                    for (int y = 0; y < size.y; ++y)
                        for (int x = 0; x < size.x * pixels.pixelStride; ++x)
                            pixels.getLinePointer(y)[x] = (juce::uint8) random.nextInt(256);
                }
                juce::Image shortcut(format, enlarged.x, enlarged.y, true), general(format, enlarged.x, enlarged.y, true);
                enlargeBilinear(source, shortcut, scratch);
                enlargeBilinear(source, general, generalScratch, EnlargeShortcut::none);

                const juce::Image::BitmapData a(shortcut, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData b(general, juce::Image::BitmapData::readOnly);
                int differing = 0;
                for (int y = 0; y < enlarged.y; ++y)
                    differing += std::memcmp(a.getLinePointer(y), b.getLinePointer(y),
                                             (size_t) (enlarged.x * a.pixelStride))
                                         != 0
                                     ? 1
                                     : 0;
                EXPECT_EQ(differing, 0) << "rows differ";
            }
}

TEST_F(MainPanel, ThePanelCoversItsWholeAreaWithOpaquePixels)
{
    for (const float scale : { 0.7f, 1.0f, 1.5f, 2.0f })
    {
        // Whole pixels of the panel's area; the window paints under a partly covered edge.
        const auto image = paintAt(content, scale);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        int unpainted = 0;
        for (int y = 0; y < (int) std::floor(400.0f * scale - 0.001f); ++y)
            for (int x = 0; x < (int) std::floor(920.0f * scale - 0.001f); ++x)
                unpainted += pixels.getPixelColour(x, y).getAlpha() != 255 ? 1 : 0;
        EXPECT_EQ(unpainted, 0) << scale;
    }
}

// The panel's layer is rebuilt at its full-repaint cadence while the window keeps showing the
// same panel: every rebuild must look as a panel painted afresh at that moment, the curve
// view (which blends itself onto that layer) included.
TEST_F(MainPanel, EachRebuildOfTheLayerShowsWhatAFreshPanelShowsAtThatMoment)
{
    tick();
    for (const float scale : { 1.0f, 1.5f })
    {
        paintWhole(content, 3.0, scale);
        for (const double moment : { 3.125, 3.25, 9.5 })
        {
            content.repaintBackdrop(); // the tick's full repaint
            const auto shown = paintWhole(content, moment, scale);

            UvoContent fresh(processor, handInClockAndPointer());
            fresh.tick();
            auto expected = paintWhole(fresh, moment, scale);
            takeAreasFrom(shown, {}, expected, knobAreas(content), scale);
            juce::Rectangle<int> where;
            EXPECT_EQ(pixelsDiffering(shown, expected, 2, &where), 0)
                << "scale " << scale << ", at " << moment << " s, within " << where.toString();
        }
    }
}

//==============================================================================
// The editor window

namespace
{
// The real clock, and a pointer that is nowhere near the window.
UvoContent::Environment pointerAway()
{
    UvoContent::Environment environment;
    environment.pointer = [](juce::Component&) { return UvoContent::PointerState {}; };
    return environment;
}
} // namespace

// Dragging the window's corner a few pixels changes the device scale by less than the layers'
// tolerance; the next full repaint makes the backdrop at the new pixel size, and the cards and
// texts must be made at that size too.
TEST(EditorWindow, ASmallResizeShowsWhatAFreshWindowOfThatSizeShows)
{
    const UiCacheGuard caches;
    UvoAudioProcessor processor;
    UvoAudioProcessorEditor editor(processor, pointerAway());
    editor.content.tick();
    paintWhole(editor, 4.0);

    editor.setSize(925, 402);
    paintWhole(editor, 4.0);
    editor.content.repaintBackdrop(); // the tick's next full repaint
    const auto shown = paintWhole(editor, 4.0);
    EXPECT_EQ(editor.content.layerState().staticLayer.getBounds(), editor.content.layerState().animated.getBounds());

    UvoAudioProcessorEditor fresh(processor, pointerAway());
    fresh.setSize(925, 402);
    fresh.content.tick();
    auto expected = paintWhole(fresh, 4.0);
    takeAreasFrom(shown, {}, expected, knobAreas(editor.content), 925.0f / 920.0f);
    juce::Rectangle<int> where;
    EXPECT_EQ(pixelsDiffering(shown, expected, 2, &where), 0) << "within " << where.toString();
}

// A host that forces a window shorter than the ratio gets the panel fitted to the height and
// centred, on whole pixels: it looks exactly as the panel painted at that scale on its own.
TEST(EditorWindow, APanelFittedToAShortWindowSitsOnWholePixels)
{
    const UiCacheGuard caches;
    UvoAudioProcessor processor;
    for (const auto size : { juce::Point<int>(1201, 401), juce::Point<int>(1801, 700), juce::Point<int>(1000, 301) })
    {
        SCOPED_TRACE(size.toString());
        UvoAudioProcessorEditor editor(processor, pointerAway());
        editor.setSize(size.x, size.y);
        const auto transform = editor.content.getTransform();
        const float scale = (float) size.y / 400.0f;
        const float centred = 0.5f * ((float) size.x - 920.0f * scale);
        EXPECT_FLOAT_EQ(transform.mat00, scale);
        EXPECT_FLOAT_EQ(transform.mat11, scale);
        EXPECT_EQ(transform.mat12, 0.0f);
        EXPECT_EQ(transform.mat02, std::round(transform.mat02));
        EXPECT_LE(std::abs(transform.mat02 - centred), 0.5f);

        editor.content.tick();
        const auto shown = paintWhole(editor, 6.0);
        UvoContent alone(processor, pointerAway());
        alone.tick();
        auto expected = paintWhole(alone, 6.0, scale);
        const juce::Point<int> left(juce::roundToInt(transform.mat02), 0);
        takeAreasFrom(shown, left, expected, knobAreas(alone), scale);
        // Whole columns of the panel; its last, partly covered one shows the window too.
        const auto panelPixels = expected.getBounds().withTrimmedRight(1);
        juce::Rectangle<int> where;
        EXPECT_EQ(pixelsDiffering(expected.getClippedImage(panelPixels), shown, 2, &where, left), 0)
            << "within " << where.toString();
    }
}

TEST(EditorWindow, OpensAtDesignSizeWithItsLimitsAndScalesThePanelByWidth)
{
    UvoAudioProcessor processor;
    UvoAudioProcessorEditor editor(processor);
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(0, 0, 920, 400));
    EXPECT_TRUE(editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 644);
    EXPECT_EQ(constrainer->getMinimumHeight(), 280);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1840);
    EXPECT_EQ(constrainer->getMaximumHeight(), 800);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 2.3);

    editor.setSize(1380, 600);
    EXPECT_EQ(editor.content.getBounds(), juce::Rectangle<int>(0, 0, 920, 400));
    EXPECT_TRUE(editor.content.getTransform() == juce::AffineTransform::scale(1.5f));

    // A host that ignores the ratio: a window too short gets the panel fitted to its height.
    editor.setSize(1200, 400);
    EXPECT_TRUE(editor.content.getTransform() == juce::AffineTransform::scale(1.0f).translated(140.0f, 0.0f));
}

TEST(EditorWindow, TooltipsUseThePanelsLookAndTheStripsBesideThePanelAreBackground)
{
    UvoAudioProcessor processor;
    UvoAudioProcessorEditor editor(processor);
    EXPECT_EQ(&editor.tooltipWindow.getLookAndFeel(), &editor.content.getLook());
    EXPECT_EQ(editor.tooltipWindow.getParentComponent(), &editor);
    EXPECT_EQ(editor.tooltipWindow.findColour(juce::TooltipWindow::textColourId), Palette::ink);

    editor.setSize(920, 600); // a host that forces another shape
    const ScopedAnimationClockOverride frozen(1.0);
    juce::Image image(juce::Image::ARGB, 920, 600, true);
    juce::Graphics g(image);
    editor.paintEntireComponent(g, true);
    EXPECT_EQ(image.getPixelAt(10, 590), Palette::background);
    EXPECT_EQ(image.getPixelAt(460, 420), Palette::background);
}

TEST(EditorWindow, SharedCachesLiveUntilTheLastEditorCloses)
{
    const int openBefore = openEditorWindows();
    UvoAudioProcessor processor;

    const auto paintOnce = [](UvoAudioProcessorEditor& editor)
    {
        const ScopedAnimationClockOverride frozen(2.0);
        juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g(image);
        editor.paintEntireComponent(g, true);
    };

    for (int round = 0; round < 2; ++round)
    {
        auto first = std::make_unique<UvoAudioProcessorEditor>(processor);
        paintOnce(*first);
        EXPECT_EQ(openEditorWindows(), openBefore + 1);
        EXPECT_FALSE(fontCache().empty());

        auto second = std::make_unique<UvoAudioProcessorEditor>(processor);
        EXPECT_EQ(openEditorWindows(), openBefore + 2);
        first.reset();
        EXPECT_EQ(openEditorWindows(), openBefore + 1);
        EXPECT_FALSE(fontCache().empty()); // the other window still draws from them
        paintOnce(*second);

        second.reset();
        EXPECT_EQ(openEditorWindows(), openBefore);
        if (openBefore == 0)
        {
            EXPECT_TRUE(fontCache().empty());
            EXPECT_EQ(fontCache().capacity(), 0u);
        }
    }
}
