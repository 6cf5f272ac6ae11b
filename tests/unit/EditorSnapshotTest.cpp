// Renders the whole editor window at its three typical sizes into PNGs next to the test
// binary, to be looked at: a factory curve with the playhead half way through its cycle, and
// the custom curve in edit mode with a status message. The pixel checks only catch what must
// never happen: a window pixel left unpainted.

#include "editor/UvoAudioProcessorEditor.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::File outputFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
}

// Free-running playback (no host transport: 120 BPM, a quarter note per cycle) for `seconds`.
void play(UvoAudioProcessor& processor, double seconds)
{
    constexpr int block = 480;
    processor.prepareToPlay(48000.0, block);
    const int channels = juce::jmax(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    for (int done = 0; done < juce::roundToInt(seconds * 48000.0); done += block)
    {
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.5f, block);
        processor.processBlock(buffer, midi);
    }
}

// Every pixel of the window is opaque: the panel and the editor's own background cover it.
int countUnpaintedPixels(const juce::Image& image)
{
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    int unpainted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 255)
            {
                if (unpainted < 3)
                    ADD_FAILURE() << "unpainted at " << x << ", " << y << " alpha "
                                  << (int) pixels.getPixelColour(x, y).getAlpha();
                ++unpainted;
            }
    return unpainted;
}

juce::Image snapshot(UvoAudioProcessorEditor& editor)
{
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g(image);
    editor.paintEntireComponent(g, true);
    return image;
}

void writePng(const juce::Image& image, const juce::String& name)
{
    const auto file = outputFolder().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

struct Size
{
    int width, height;
};
constexpr Size windowSizes[] = { { 920, 400 }, { 1380, 600 }, { 1840, 800 } };
} // namespace

TEST(EditorSnapshot, FactoryCurveWithThePlayheadMidCycle)
{
    UvoAudioProcessor processor;
    processor.setParameterByName("curve", 0.0f);
    play(processor, 0.25);
    ASSERT_NEAR(processor.readDisplayPhase(), 0.5f, 0.02f);

    const ScopedAnimationClockOverride frozen(12.5);
    UvoAudioProcessorEditor editor(processor);
    editor.content.tick();

    for (const auto size : windowSizes)
    {
        editor.setSize(size.width, size.height);
        const auto image = snapshot(editor);
        EXPECT_EQ(countUnpaintedPixels(image), 0) << size.width;
        writePng(image, "editor_factory_" + juce::String(size.width) + "x" + juce::String(size.height) + ".png");
    }
}

TEST(EditorSnapshot, CustomCurveInEditModeWithAStatus)
{
    UvoAudioProcessor processor;
    processor.setParameterByName("band", 1.0f);
    processor.setParameterByName("crossover", 250.0f);

    const ScopedAnimationClockOverride frozen(40.0);
    UvoAudioProcessorEditor editor(processor);
    editor.content.setEditMode(true);
    editor.content.handleCurveSelect(0); // copies Splash into the custom curve, with a status
    editor.content.tick();

    for (const auto size : windowSizes)
    {
        editor.setSize(size.width, size.height);
        const auto image = snapshot(editor);
        EXPECT_EQ(countUnpaintedPixels(image), 0) << size.width;
        writePng(image, "editor_custom_" + juce::String(size.width) + "x" + juce::String(size.height) + ".png");
    }
}

TEST(EditorSnapshot, NoPixelLeftUnpaintedAtAnyAllowedSize)
{
    UvoAudioProcessor processor;
    const ScopedAnimationClockOverride frozen(7.0);
    UvoAudioProcessorEditor editor(processor);
    editor.content.tick();

    // The sizes the constrainer gives, and two shapes a host might force on the window.
    const Size sizes[] = { { 644, 280 }, { 701, 305 }, { 1001, 435 }, { 1839, 800 }, { 900, 500 }, { 1300, 400 } };
    for (const auto size : sizes)
    {
        editor.setSize(size.width, size.height);
        EXPECT_EQ(countUnpaintedPixels(snapshot(editor)), 0) << size.width << " x " << size.height;
    }
}
