#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading XML that comes from outside (saved states, curve files) without
// trusting it: JUCE's reader walks UTF-8 by the lengths lead bytes announce and
// recurses once per nesting level, so a damaged text could make it read past
// its buffer or exhaust the stack. These checks run before it sees the text.
namespace Uvo
{
// Strict UTF-8 up to the first zero byte (or numBytes).
bool isValidUtf8(const char* text, int numBytes) noexcept;

// False as soon as the elements nest deeper than maxDepth.
bool xmlNestingWithinLimit(const char* text, int numBytes, int maxDepth) noexcept;

// Duplicate attribute names anywhere in the tree (not well-formed XML).
bool hasDuplicateAttributes(const juce::XmlElement& element);

// Parses text that passed the three checks above; null otherwise.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const char* text, int numBytes, int maxDepth);
} // namespace Uvo
