#include "shapes/SafeXml.h"

#include <cstring>

namespace Uvo
{
namespace
{
// End of the text: its first zero byte, or numBytes.
int textLength(const char* text, int numBytes) noexcept
{
    if (text == nullptr)
        return 0;
    int length = 0;
    while (length < numBytes && text[length] != 0)
        ++length;
    return length;
}

bool startsWith(const char* text, int length, int at, const char* word) noexcept
{
    for (int k = 0; word[k] != 0; ++k)
        if (at + k >= length || text[at + k] != word[k])
            return false;
    return true;
}

int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the reference starting at text[at] ('&'), or 0 when it is not one
// of the five named ones or a numeric reference to a Unicode scalar value.
int referenceLength(const char* text, int length, int at) noexcept
{
    for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        if (startsWith(text, length, at, named))
            return (int) std::strlen(named);

    if (!startsWith(text, length, at, "&#"))
        return 0;

    int i = at + 2;
    const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;

    const int maxDigits = hex ? 8 : 10;
    const int firstDigit = i;
    juce::int64 code = 0;
    while (i < length && i - firstDigit < maxDigits)
    {
        const int digit = hex ? hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        code = code * (hex ? 16 : 10) + digit;
        ++i;
    }

    if (i == firstDigit || i >= length || text[i] != ';')
        return 0;

    // The reader turns the number into one character: one that UTF-8 cannot
    // encode would leave bytes behind that no later reading could trust.
    if (code < 1 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return i + 1 - at;
}
} // namespace

// Counts the places where JUCE's reader could open an element: every '<' that
// is not followed by '/', '!' or '?', wherever it stands (in a comment, a
// CDATA section or a DOCTYPE too). The count never goes down, so no markup can
// hide an opening from it; counting a few that the reader would skip only
// makes the check stricter. JUCE escapes '<' in the values it writes, and
// nesting can never be deeper than the number of elements.
bool xmlElementCountWithinLimit(const char* text, int numBytes, int maxElements) noexcept
{
    const int length = textLength(text, numBytes);
    int count = 0;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        const char next = i + 1 < length ? text[i + 1] : 0;
        if (next != '/' && next != '!' && next != '?' && ++count > maxElements)
            return false;
    }
    return true;
}

// JUCE's reader trusts that a reference is complete: a hex one cut off by the
// end of the text makes it step past the terminating zero, and entities of
// its own DOCTYPE are expanded into text that it parses again. Only the five
// named references and numeric ones to a character are let through.
bool xmlReferencesWellFormed(const char* text, int numBytes) noexcept
{
    const int length = textLength(text, numBytes);
    for (int i = 0; i < length; ++i)
    {
        if (text[i] != '&')
            continue;
        const int n = referenceLength(text, length, i);
        if (n == 0)
            return false;
        i += n - 1;
    }
    return true;
}

bool isSafeXmlText(const char* text, int numBytes, int maxElements) noexcept
{
    return text != nullptr && numBytes > 0 && isValidUtf8(text, numBytes)
           && xmlElementCountWithinLimit(text, numBytes, maxElements) && xmlReferencesWellFormed(text, numBytes);
}

// Strict UTF-8 check of the text up to its first zero byte. JUCE's strings
// step through UTF-8 by the lengths that lead bytes announce, so a damaged
// sequence could make the XML reader, or anything else that walks the text,
// read past the end of its buffer. Such a block does not decode, and is refused.
bool isValidUtf8(const char* text, int numBytes) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    int i = 0;
    while (i < numBytes && s[i] != 0)
    {
        const unsigned c = s[i];
        int extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return false;

        if (extra > numBytes - 1 - i)
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;

        // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
        const unsigned next = extra > 0 ? s[i + 1] : 0;
        if ((c == 0xe0 && next < 0xa0) || (c == 0xed && next >= 0xa0) || (c == 0xf0 && next < 0x90)
            || (c == 0xf4 && next >= 0x90))
            return false;

        i += 1 + extra;
    }
    return true;
}

// Duplicate attribute names make a document that is not well-formed XML; JUCE's
// reader keeps both, and the tree built from it would save back something else
// than what the parameters read. Such a block is refused like any other that
// does not parse.
bool hasDuplicateAttributes(const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    if (count > 1)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add(element.getAttributeName(i));
        names.sort(false);
        for (int i = 1; i < count; ++i)
            if (names[i] == names[i - 1])
                return true;
    }

    for (auto* child : element.getChildIterator())
        if (hasDuplicateAttributes(*child))
            return true;
    return false;
}

void removeTextContent(juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextContent(*child);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely(const char* text, int numBytes, int maxElements)
{
    if (!isSafeXmlText(text, numBytes, maxElements))
        return nullptr;

    const int length = textLength(text, numBytes);
    auto xml = juce::XmlDocument::parse(juce::String::fromUTF8(text, length));
    if (xml == nullptr || hasDuplicateAttributes(*xml))
        return nullptr;
    return xml;
}
} // namespace Uvo
