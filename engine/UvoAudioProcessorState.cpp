#include "engine/UvoAudioProcessor.h"

void UvoAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void UvoAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        if (xml->getTagName().equalsIgnoreCase(apvts.state.getType().toString()))
            apvts.replaceState(juce::ValueTree::fromXml(*xml));
}
