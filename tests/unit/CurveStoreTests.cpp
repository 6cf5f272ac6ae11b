// The processor's custom-curve store: rendering, versions, undo and redo,
// drag gestures and the parameter writes that go with them.

#include "engine/UvoAudioProcessor.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/ShapeData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
Uvo::ShapeData shapeOf(std::initializer_list<Uvo::ShapePoint> points)
{
    Uvo::ShapeData s;
    for (const auto& p : points)
        s.points[(size_t) s.numPoints++] = p;
    return s;
}

// A curve that differs from every other one made with a different i.
Uvo::ShapeData numbered(int i)
{
    return shapeOf({ { 0.0f, 0.0f, 0.0f }, { 0.001f * (float) (i + 1), 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}

struct HostWatcher final : juce::AudioProcessorListener
{
    int changes = 0, gestures = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++gestures; }
};

Uvo::ShapeData currentShape(const UvoAudioProcessor& proc) { return proc.readCustomShape().shape; }

std::unique_ptr<VersionedTable> renderedTable(const UvoAudioProcessor& proc)
{
    auto table = std::make_unique<VersionedTable>();
    proc.readCustomTable(*table);
    return table;
}

// The curves undo brings back, newest first, read by undoing every step and
// redoing them all again. Each of these renders the curve once more, so the
// version moves on.
std::vector<Uvo::ShapeData> undoHistory(UvoAudioProcessor& proc)
{
    std::vector<Uvo::ShapeData> history;
    while (proc.undoShape())
        history.push_back(currentShape(proc));
    for (size_t i = 0; i < history.size(); ++i)
        proc.redoShape();
    return history;
}

size_t undoDepth(UvoAudioProcessor& proc) { return undoHistory(proc).size(); }

class CurveStore : public ::testing::Test
{
protected:
    std::unique_ptr<UvoAudioProcessor> proc = std::make_unique<UvoAudioProcessor>();

    bool customOn() const { return proc->getParams().custom; }
};
} // namespace

TEST_F(CurveStore, ConstructionRendersTheDefaultCurve)
{
    const auto copy = proc->readCustomShape();
    EXPECT_TRUE(copy.shape == Uvo::defaultShape());
    EXPECT_EQ(copy.version, 2);
    EXPECT_EQ(proc->readShapeVersion(), 2);
    EXPECT_FALSE(proc->canUndoShape());
    EXPECT_FALSE(proc->canRedoShape());
    EXPECT_FALSE(proc->isShapeGestureOpen());
    EXPECT_FALSE(customOn()); // constructing does not switch the custom curve on

    const auto table = renderedTable(*proc);
    EXPECT_EQ(table->version, 2);
    const auto& t = table->table;
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_NEAR(t[1024], 0.4527f, 1e-4f);
    EXPECT_NEAR(t[2048], 0.2335f, 1e-4f);
    EXPECT_NEAR(t[4096], 0.0417f, 1e-4f);
    for (int j = 4916; j <= 8192; ++j)
        ASSERT_EQ(t[(size_t) j], 0.0f) << j;
}

struct RenderCase
{
    const char* name;
    Uvo::ShapeData shape;
    std::vector<std::pair<int, float>> entries;
};

class CurveStoreRender : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P(CurveStoreRender, EntriesAreDepths)
{
    auto proc = std::make_unique<UvoAudioProcessor>();
    proc->setCustomShape(GetParam().shape);
    const auto table = renderedTable(*proc);
    EXPECT_EQ(table->version, proc->readShapeVersion());
    for (const auto& [j, depth] : GetParam().entries)
        EXPECT_FLOAT_EQ(table->table[(size_t) j], depth) << GetParam().name << " entry " << j;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveStoreRender,
    ::testing::Values(
        RenderCase {
            "flatTop", shapeOf({ { 0, 1, 0 }, { 1, 1, 0 } }), { { 0, 0.0f }, { 4096, 0.0f }, { 8192, 0.0f } } },
        RenderCase {
            "flatBottom", shapeOf({ { 0, 0, 0 }, { 1, 0, 0 } }), { { 0, 1.0f }, { 4096, 1.0f }, { 8192, 1.0f } } },
        // A vertical step at 0.5: the entry on the step belongs to the later point.
        RenderCase { "verticalStep",
                     shapeOf({ { 0, 0, 0 }, { 0.5f, 0, 0 }, { 0.5f, 1, 0 }, { 1, 1, 0 } }),
                     { { 0, 1.0f }, { 4095, 1.0f }, { 4096, 0.0f }, { 8192, 0.0f } } },
        RenderCase { "ramp", shapeOf({ { 0, 0, 0 }, { 1, 1, 0 } }), { { 0, 1.0f }, { 2048, 0.75f }, { 8192, 0.0f } } },
        // Out-of-range input is sanitised before rendering.
        RenderCase { "unsanitised", shapeOf({ { 0.3f, -2, 5 }, { 0.9f, 3, 0 } }), { { 0, 1.0f }, { 8192, 0.0f } } }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CurveStore, EveryChangeRendersAndSwitchesTheCustomCurveOn)
{
    const auto s = numbered(1);
    proc->setCustomShape(s);
    proc->setCustomShape(s);
    EXPECT_EQ(proc->readShapeVersion(), 4); // the repeat renders again
    EXPECT_TRUE(customOn());
    EXPECT_TRUE(currentShape(*proc) == s);
    EXPECT_EQ(undoDepth(*proc), 1u); // but is no undo step
}

TEST_F(CurveStore, UndoKeepsTheLastHundredPredecessors)
{
    for (int i = 0; i < 101; ++i)
        proc->setCustomShape(numbered(i));

    const auto history = undoHistory(*proc);
    ASSERT_EQ(history.size(), 100u);
    EXPECT_TRUE(history.front() == numbered(99));
    EXPECT_TRUE(history.back() == numbered(0)); // the default curve was dropped
    EXPECT_TRUE(currentShape(*proc) == numbered(100));
}

TEST_F(CurveStore, AGestureWithoutNetChangeLeavesNoStep)
{
    proc->setCustomShape(numbered(1));
    proc->undoShape();
    ASSERT_TRUE(proc->canRedoShape());
    const auto undoBefore = undoHistory(*proc);
    const auto start = currentShape(*proc);

    const int gesture = proc->beginShapeEdit();
    EXPECT_TRUE(proc->updateShapeEdit(gesture, numbered(5)));
    EXPECT_TRUE(proc->updateShapeEdit(gesture, numbered(6)));
    EXPECT_TRUE(proc->updateShapeEdit(gesture, start));
    proc->endShapeEdit(gesture);

    EXPECT_FALSE(proc->canRedoShape());
    EXPECT_FALSE(proc->isShapeGestureOpen());
    EXPECT_EQ(undoHistory(*proc), undoBefore);
}

TEST_F(CurveStore, AGestureMakesOneStep)
{
    proc->beginShapeEdit();
    const int gesture = proc->beginShapeEdit(); // closes the first, which changed nothing
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(proc->updateShapeEdit(gesture, numbered(i)));
    proc->endShapeEdit(gesture);

    ASSERT_EQ(undoDepth(*proc), 1u);
    EXPECT_TRUE(proc->undoShape());
    EXPECT_TRUE(currentShape(*proc) == Uvo::defaultShape());
}

// A click that opens and closes a gesture without moving anything must not
// cost the oldest step of a full stack; a gesture that changes the curve does.
TEST_F(CurveStore, FullStackKeepsItsOldestStepOnAnEmptyGesture)
{
    for (int i = 0; i < 101; ++i)
        proc->setCustomShape(numbered(i));
    const auto full = undoHistory(*proc);
    ASSERT_EQ(full.size(), 100u);

    proc->beginShapeEdit();
    proc->endShapeEdit();
    EXPECT_EQ(undoHistory(*proc), full);

    const int gesture = proc->beginShapeEdit();
    proc->updateShapeEdit(gesture, numbered(500));
    proc->endShapeEdit(gesture);
    const auto after = undoHistory(*proc);
    ASSERT_EQ(after.size(), 100u);
    EXPECT_TRUE(after.back() == numbered(1));
    EXPECT_TRUE(after.front() == numbered(100));
}

// Undo and redo inside an open gesture, from a full stack: undo never reaches
// back more than 100 steps. (Counting the steps undoes them, which closes an
// open gesture, so the count is taken only between gestures.)
TEST_F(CurveStore, UndoAndRedoInsideAGestureKeepTheCap)
{
    // b begin, e end, s a new curve (a drag step while a gesture is open), u undo, r redo.
    const char* sequences[] = {
        "bsuerb",   "bsuerbse",          "bsuuerrrb", "buuerrrbe", "bsuusrrrebe",
        "bsueurrb", "bbsuueerrbsuerrbe", "bsurueb",   "usbuerrbe",
    };

    int next = 0;
    int gesture = 0;
    const auto check = [&](const std::string& where)
    {
        if (!proc->isShapeGestureOpen())
            ASSERT_LE(undoDepth(*proc), 100u) << where;
    };
    const auto apply = [&](char op)
    {
        switch (op)
        {
        case 'b':
            gesture = proc->beginShapeEdit();
            break;
        case 'e':
            proc->endShapeEdit(gesture);
            break;
        case 's':
            if (proc->isShapeGestureOpen())
                proc->updateShapeEdit(gesture, numbered(next++ % 900));
            else
                proc->setCustomShape(numbered(next++ % 900));
            break;
        case 'u':
            proc->undoShape();
            break;
        default:
            proc->redoShape();
            break;
        }
    };

    for (const std::string seq : sequences)
    {
        proc->endShapeEdit();
        for (int i = 0; i < 101; ++i)
            proc->setCustomShape(numbered(next++ % 900));
        ASSERT_EQ(undoDepth(*proc), 100u);

        for (size_t k = 0; k < seq.size(); ++k)
        {
            apply(seq[k]);
            check(seq + " after " + seq.substr(0, k + 1));
        }
        proc->endShapeEdit();
        check(seq + " at the end");
    }

    // The same over a long random run of edits, gestures, undos and redos
    // (counting the steps costs up to 200 renders: every 25th step).
    juce::Random rng(11);
    proc->endShapeEdit();
    for (int i = 0; i < 101; ++i)
        proc->setCustomShape(numbered(next++ % 900));
    for (int k = 0; k < 5000; ++k)
    {
        const char op = "beesuuurrr"[rng.nextInt(10)];
        apply(op);
        if (k % 25 == 0)
            check("random step " + std::to_string(k));
    }
}

// The reported case: a redo after a gesture that was undone inside leaves 100
// entries, and the next gesture, empty, costs none of them.
TEST_F(CurveStore, RedoAfterAnUndoneGestureDropsTheOldestStep)
{
    for (int i = 0; i < 101; ++i)
        proc->setCustomShape(numbered(i));

    const int gesture = proc->beginShapeEdit();
    proc->updateShapeEdit(gesture, numbered(500));
    ASSERT_TRUE(proc->undoShape());
    proc->endShapeEdit(gesture);
    ASSERT_TRUE(proc->redoShape());

    EXPECT_TRUE(currentShape(*proc) == numbered(500));
    const auto history = undoHistory(*proc);
    ASSERT_EQ(history.size(), 100u);
    EXPECT_TRUE(history.back() == numbered(1)); // numbered(0) dropped
    EXPECT_TRUE(history.front() == numbered(100));

    proc->endShapeEdit(proc->beginShapeEdit());
    EXPECT_EQ(undoHistory(*proc), history);
}

TEST_F(CurveStore, UndoRedoRoundTrip)
{
    proc->setCustomShape(numbered(1));
    proc->setCustomShape(numbered(2));
    const int versionBefore = proc->readShapeVersion();

    ASSERT_TRUE(proc->undoShape());
    EXPECT_TRUE(currentShape(*proc) == numbered(1));
    EXPECT_EQ(proc->readShapeVersion(), versionBefore + 1);
    EXPECT_TRUE(proc->canRedoShape());
    ASSERT_TRUE(proc->redoShape());
    EXPECT_TRUE(currentShape(*proc) == numbered(2));
    EXPECT_FALSE(proc->canRedoShape());
    const std::vector<Uvo::ShapeData> expected { numbered(1), Uvo::defaultShape() };
    EXPECT_EQ(undoHistory(*proc), expected);

    proc->undoShape();
    proc->setCustomShape(numbered(3));
    EXPECT_FALSE(proc->canRedoShape());
}

TEST_F(CurveStore, EmptyStacksChangeNothing)
{
    const int version = proc->readShapeVersion();
    EXPECT_FALSE(proc->undoShape());
    EXPECT_FALSE(proc->redoShape());
    EXPECT_EQ(proc->readShapeVersion(), version);
    EXPECT_FALSE(customOn());
}

TEST_F(CurveStore, ParameterWritesReachTheHostOnlyOnChange)
{
    HostWatcher watcher;
    proc->addListener(&watcher);

    proc->setParameterByName("custom", 1.0f);
    EXPECT_EQ(watcher.changes, 1);
    EXPECT_EQ(watcher.gestures, 1);

    proc->setParameterByName("custom", 1.0f);
    proc->setParameterByName("nothing", 1.0f);
    proc->setParameterByName("amount", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(watcher.changes, 1);

    proc->setParameterByName("curve", 7.0f);
    EXPECT_EQ(proc->getParams().curve, 7);
    proc->setParameterByName("amount", 250.0f); // snapped into the range
    EXPECT_FLOAT_EQ(proc->getParams().amount, 1.0f);

    proc->removeListener(&watcher);
}

TEST_F(CurveStore, FactoryCopyFallsBackToRipple)
{
    const auto ripple = Uvo::fitPointsToTable(Uvo::factoryTable(2), 8192, 0.006f);
    for (int index : { -1, 12, 2 })
    {
        proc->copyFactoryToCustom(index);
        EXPECT_TRUE(currentShape(*proc) == ripple) << index;
    }
    proc->copyFactoryToCustom(10); // Surge: a straight ramp
    EXPECT_EQ(currentShape(*proc).numPoints, 2);
    EXPECT_TRUE(customOn());
}

TEST_F(CurveStore, TheNextBlockPlaysTheNewestTable)
{
    proc->setCustomShape(numbered(1));
    proc->setCustomShape(shapeOf({ { 0, 0.25f, 0 }, { 1, 0.25f, 0 } }));

    juce::AudioBuffer<float> buffer(2, 2048);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 2048);
    proc->processBlock(buffer, midi);

    // Depth 0.75 at amount 80 %: gain 0.4.
    EXPECT_NEAR(buffer.getSample(0, 2047), 1.0f - 0.75f * 0.8f, 1e-5f);
}

// Another change of the curve arriving while a drag is open (a button reached by the keyboard,
// a menu, a host restoring a project): the drag so far becomes one undo step, the change is
// kept, and the drag's next step is refused instead of writing over it. Undo then walks back
// through exactly the curves that were shown, in order.
namespace
{
struct OrderCase
{
    const char* name;
    std::function<void(UvoAudioProcessor&)> interrupt;
    // What the curve is after the interruption, and the curves undo brings back then, newest
    // first. D is the curve the drag had reached, C the one before the drag, S a third curve.
    std::function<Uvo::ShapeData()> current;
    std::vector<const char*> history;
};
} // namespace

TEST(CurveStoreOrders, AChangeDuringADragClosesItAsOneStep)
{
    const auto before = numbered(1), dragged = numbered(2), other = numbered(3);
    const auto factory = Uvo::fitPointsToTable(Uvo::factoryTable(0), 8192, 0.006f);
    juce::MemoryBlock otherState;
    {
        UvoAudioProcessor source;
        source.setCustomShape(other);
        source.getStateInformation(otherState);
    }

    const OrderCase cases[] = {
        { "undo", [](UvoAudioProcessor& p) { EXPECT_TRUE(p.undoShape()); }, [&] { return before; }, { "default" } },
        { "redo with nothing to redo",
          [](UvoAudioProcessor& p) { EXPECT_FALSE(p.redoShape()); },
          [&] { return dragged; },
          { "C", "default" } },
        { "a new curve (mirror, invert, clear, a loaded file)",
          [&](UvoAudioProcessor& p) { p.setCustomShape(other); },
          [&] { return other; },
          { "D", "C", "default" } },
        { "a factory curve copied",
          [](UvoAudioProcessor& p) { p.copyFactoryToCustom(0); },
          [&] { return factory; },
          { "D", "C", "default" } },
        { "another gesture",
          [](UvoAudioProcessor& p) { p.endShapeEdit(p.beginShapeEdit()); },
          [&] { return dragged; },
          { "C", "default" } },
        { "a restored state",
          [&](UvoAudioProcessor& p) { p.setStateInformation(otherState.getData(), (int) otherState.getSize()); },
          [&] { return other; },
          {} },
    };

    const auto named = [&](const char* name)
    {
        const juce::String n(name);
        return n == "C" ? before : n == "D" ? dragged : Uvo::defaultShape();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UvoAudioProcessor proc;
        proc.setCustomShape(before);

        const int gesture = proc.beginShapeEdit();
        ASSERT_TRUE(proc.updateShapeEdit(gesture, dragged));
        c.interrupt(proc);

        EXPECT_FALSE(proc.isShapeGestureOpen(gesture));
        const int version = proc.readShapeVersion();
        EXPECT_FALSE(proc.updateShapeEdit(gesture, numbered(9))); // the drag's next step
        EXPECT_EQ(proc.readShapeVersion(), version);
        proc.endShapeEdit(gesture); // its release
        EXPECT_TRUE(currentShape(proc) == c.current());

        std::vector<Uvo::ShapeData> expected;
        for (const auto* name : c.history)
            expected.push_back(named(name));
        EXPECT_EQ(undoHistory(proc), expected);
    }
}

// A stale release never closes a gesture that someone else opened since.
TEST_F(CurveStore, AReleaseClosesOnlyItsOwnGesture)
{
    const int first = proc->beginShapeEdit();
    ASSERT_TRUE(proc->updateShapeEdit(first, numbered(1)));
    const int second = proc->beginShapeEdit();
    EXPECT_NE(first, second);
    EXPECT_FALSE(proc->updateShapeEdit(first, numbered(7)));
    ASSERT_TRUE(proc->updateShapeEdit(second, numbered(2)));
    proc->endShapeEdit(first);
    EXPECT_TRUE(proc->isShapeGestureOpen(second));
    ASSERT_TRUE(proc->updateShapeEdit(second, numbered(3)));
    proc->endShapeEdit(second);
    EXPECT_FALSE(proc->isShapeGestureOpen());

    const std::vector<Uvo::ShapeData> expected { numbered(1), Uvo::defaultShape() };
    EXPECT_EQ(undoHistory(*proc), expected);
    EXPECT_TRUE(currentShape(*proc) == numbered(3));
}
