// Shared set-up of the curve view tests: a processor playing in MIDI mode, a view at its
// design size, parameter writes, playing blocks, painting, synthetic mouse events and the
// depth of the store's undo stack.
#pragma once

#include "editor/curve/CurveView.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace CurveViewTesting
{
inline Uvo::ShapeData makeShape(std::initializer_list<Uvo::ShapePoint> points)
{
    Uvo::ShapeData shape;
    for (const auto& p : points)
        shape.points[(size_t) shape.numPoints++] = p;
    return shape;
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys leftWithCtrl { juce::ModifierKeys::leftButtonModifier
                                               | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys leftWithAlt { juce::ModifierKeys::leftButtonModifier
                                              | juce::ModifierKeys::altModifier };

// A mouse event of the main mouse source on `component`, at `p` in its coordinates.
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> p,
                                     juce::ModifierKeys mods = leftButton, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, now, p, now, clicks, false);
}

// Members are public: table-driven cases reach them through lambdas taking the fixture.
class CurveViewTest : public ::testing::Test
{
public:
    static constexpr int designWidth = 620;
    static constexpr int designHeight = 222;

    // Painting fills the shared caches: held for the whole test, like an editor window does.
    const UiCacheGuard uiCaches;
    const ScopedAnimationClockOverride frozenClock { 12.5 };
    UvoAudioProcessor processor;
    CurveView view { processor };

    CurveViewTest()
    {
        processor.prepareToPlay(48000.0, 1024);
        setRaw("trigger", 1.0f); // MIDI: the curve runs once per note
        view.setSize(designWidth, designHeight);
    }

    // Writes a parameter's value in its own units (percent for amount, tension and smooth).
    void setRaw(const char* id, float value) { processor.apvts.getRawParameterValue(id)->store(value); }

    // Plays a block of silence, with a note at its first sample when asked.
    void play(int numSamples, bool noteAtStart)
    {
        juce::AudioBuffer<float> buffer(2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        if (noteAtStart)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, (juce::uint8) 100), 0);
        processor.processBlock(buffer, midi);
    }

    // Paints the view into an image at a pixel scale, running its whole paint.
    juce::Image render(float scale = 1.0f)
    {
        juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt((float) view.getWidth() * scale)),
                          juce::jmax(1, juce::roundToInt((float) view.getHeight() * scale)), true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        view.paintEntireComponent(g, false);
        return image;
    }

    juce::MouseEvent mouseAt(juce::Point<float> p, juce::ModifierKeys mods = leftButton, int clicks = 1)
    {
        return mouseEventOn(view, p, mods, clicks);
    }

    void press(juce::Point<float> p, juce::ModifierKeys mods = leftButton) { view.mouseDown(mouseAt(p, mods)); }
    void dragTo(juce::Point<float> p, juce::ModifierKeys mods = leftButton) { view.mouseDrag(mouseAt(p, mods)); }
    void release(juce::Point<float> p, juce::ModifierKeys mods = leftButton) { view.mouseUp(mouseAt(p, mods)); }
    void doubleClick(juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        view.mouseDoubleClick(mouseAt(p, mods, 2));
    }

    // Number of steps on the store's undo stack (undone and redone again, so nothing changes).
    int undoDepth()
    {
        int depth = 0;
        while (processor.undoShape())
            ++depth;
        for (int i = 0; i < depth; ++i)
            processor.redoShape();
        return depth;
    }

    Uvo::ShapeData currentShape() const { return processor.readCustomShape().shape; }

    juce::Point<float> screenOf(const Uvo::ShapeData& shape, int i) const
    {
        return view.toScreen(shape.points[(size_t) i].x, shape.points[(size_t) i].y);
    }
};
} // namespace CurveViewTesting
