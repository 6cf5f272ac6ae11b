#pragma once

#include "editor/UvoContent.h"
#include "editor/look/UiCaches.h"
#include "engine/EditorModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window: the main panel laid out in its 920 x 400 design space and scaled to the
// window's width, resizable from 644 x 280 to 1840 x 800 at the ratio 2.3, refreshed by a
// 16 ms timer.
class UvoAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    // The window belongs to `owner`; everything it shows and changes goes through `model`.
    // The panel reads the time and the pointer from `environment` (empty: the real ones).
    UvoAudioProcessorEditor(juce::AudioProcessor& owner, EditorModel& model, UvoContent::Environment environment = {});
    // For a processor that is its own model.
    template <typename Processor>
    explicit UvoAudioProcessorEditor(Processor& p, UvoContent::Environment environment = {})
        : UvoAudioProcessorEditor(p, p, std::move(environment))
    {
    }
    ~UvoAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    static constexpr int minWidth = 644, minHeight = 280;
    static constexpr int maxWidth = 1840, maxHeight = 800;

    // Counted before the panel builds anything, released after it is gone.
    UiCacheGuard cacheGuard;
    UvoContent content;
    juce::TooltipWindow tooltipWindow;

private:
    void timerCallback() override;
    // Ends a press still held on this window's controls, as its release would.
    void releaseHeldMouseButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UvoAudioProcessorEditor)
};
