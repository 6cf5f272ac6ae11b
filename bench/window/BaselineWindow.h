#pragma once

// The floor the editor is measured against: a plain JUCE window of the editor's size whose
// 60 Hz timer repaints the area the curve view covers, by drawing one image rendered once.
// Whatever a window that redraws that area 60 times a second costs (JUCE's repaint path, the
// image put to the X server) and nothing of the editor's own.

#include <juce_gui_basics/juce_gui_basics.h>

namespace windowbench
{
class BaselineWindow : public juce::Component, private juce::Timer
{
public:
    BaselineWindow(int width, int height)
    {
        setOpaque(true);
        setSize(width, height);

        // Where the editor lays out its curve view in its 920 x 400 design space, scaled to
        // the window's width as the editor scales its panel.
        const float scale = (float) width / 920.0f;
        area = juce::Rectangle<float>(10.0f, 40.0f, 620.0f, 222.0f)
                   .transformedBy(juce::AffineTransform::scale(scale))
                   .getSmallestIntegerContainer();

        // Opaque RGB: the cheapest source JUCE draws onto a window's image.
        curve = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g(curve);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1b2a3a), 0.0f, 0.0f, juce::Colour(0xff0c1118), 0.0f,
                                               (float) area.getHeight(), false));
        g.fillAll();
        juce::Path wave;
        wave.startNewSubPath(0.0f, (float) area.getHeight() * 0.2f);
        wave.quadraticTo((float) area.getWidth() * 0.3f, (float) area.getHeight() * 0.95f, (float) area.getWidth(),
                         (float) area.getHeight() * 0.2f);
        g.setColour(juce::Colour(0xff7fd1ff));
        g.strokePath(wave, juce::PathStrokeType(2.0f * scale));

        startTimerHz(60);
    }

    ~BaselineWindow() override { stopTimer(); }

    void paint(juce::Graphics& g) override
    {
        // The rest of the window only when the window system asks for it (first show).
        if (!area.contains(g.getClipBounds()))
            g.fillAll(juce::Colour(0xff10151c));
        g.drawImageAt(curve, area.getX(), area.getY());
    }

private:
    void timerCallback() override { repaint(area); }

    juce::Rectangle<int> area;
    juce::Image curve;
};
} // namespace windowbench
