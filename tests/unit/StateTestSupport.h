#pragma once

// Saving, restoring and framing state blocks the way a host does.

#include "engine/UvoAudioProcessor.h"

#include <string>

namespace stateTest
{
inline juce::MemoryBlock save(UvoAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline void restore(UvoAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), (int) block.getSize());
}

// The XML text inside a framed block ("VC2!", 32-bit length, text, zero byte).
inline juce::String xmlTextOf(const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, (int) block.getSize() - 9);
}

// Frames raw bytes, which need not be valid UTF-8.
inline juce::MemoryBlock frameBytes(const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt((int) bytes.size());
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    out.flush();
    return block;
}

inline juce::MemoryBlock frame(const juce::String& xmlText)
{
    return frameBytes(std::string(xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()));
}
} // namespace stateTest
