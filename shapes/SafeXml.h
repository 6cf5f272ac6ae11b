#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading XML that comes from outside (saved states, curve files) without
// trusting it: JUCE's reader walks UTF-8 by the lengths lead bytes announce,
// trusts references to be complete, and recurses once per nesting level, so a
// damaged text could make it read past its buffer or exhaust the stack. These
// checks run on the raw bytes before it sees the text.
namespace Uvo
{
// Strict UTF-8 up to the first zero byte (or numBytes).
bool isValidUtf8(const char* text, int numBytes) noexcept;

// False as soon as the text could open more than maxElements elements (every
// '<' not followed by '/', '!' or '?' counts, wherever it stands). Nesting is
// never deeper than that count, so this also bounds the reader's recursion.
bool xmlElementCountWithinLimit(const char* text, int numBytes, int maxElements) noexcept;

// Every '&' starts "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#" with 1 to
// 10 decimal digits and ';', or "&#x" with 1 to 8 hex digits and ';', naming a
// character that UTF-8 can encode.
bool xmlReferencesWellFormed(const char* text, int numBytes) noexcept;

// Every element and attribute name that JUCE's reader would read from the
// text is a valid XML name (juce::XmlElement::isValidXmlName). The reader
// takes any run of letters, digits, '_', '-', ':' and '.' as a name ("9x",
// "-y", "<9A/>"), keeps it, and writes it back out as XML that a strict reader
// refuses. A text on which the reader would meet an error is refused too (it
// reads on past the error, building what follows, and then returns nothing),
// as is a comment that never ends.
// Expects valid UTF-8 (isValidUtf8).
bool xmlNamesWellFormed(const char* text, int numBytes);

// The four checks above together.
bool isSafeXmlText(const char* text, int numBytes, int maxElements);

// Duplicate attribute names anywhere in the tree (not well-formed XML).
bool hasDuplicateAttributes(const juce::XmlElement& element);

// Removes the text content of every element in the tree. A value tree has no
// text, and building one from an element with text trips JUCE's debug checks.
void removeTextContent(juce::XmlElement& element);

// Parses text that passes isSafeXmlText and has no duplicate attributes; null
// otherwise.
std::unique_ptr<juce::XmlElement> parseXmlSafely(const char* text, int numBytes, int maxElements);
} // namespace Uvo
