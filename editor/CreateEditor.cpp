// The processor's editor is made here, by the editor's layer: the engine never
// sees an editor header.

#include "editor/UvoAudioProcessorEditor.h"
#include "engine/UvoAudioProcessor.h"

juce::AudioProcessorEditor* UvoAudioProcessor::createEditor() { return new UvoAudioProcessorEditor(*this, *this); }
