#include "shapes/SafeXml.h"

namespace Uvo
{
// Estimates how deep the elements of an XML text nest, stopping as soon as it
// passes the limit. Tags are followed with their quoted attribute values
// skipped, so that a "/>" inside a value does not count as a closing. Markup
// that starts with "<!" or "<?" is not a tag; anything in a comment that looks
// like one only makes the estimate larger.
bool xmlNestingWithinLimit(const char* text, int numBytes, int maxDepth) noexcept
{
    int depth = 0;
    bool inTag = false;
    bool closingTag = false;
    char quote = 0;
    char last = 0;

    for (int i = 0; i < numBytes && text[i] != 0; ++i)
    {
        const char c = text[i];
        if (!inTag)
        {
            if (c == '<' && i + 1 < numBytes && text[i + 1] != '!' && text[i + 1] != '?')
            {
                inTag = true;
                closingTag = text[i + 1] == '/';
                last = 0;
            }
            continue;
        }

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            inTag = false;
            if (closingTag)
                --depth;
            else if (last != '/' && ++depth > maxDepth)
                return false;
        }
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
        {
            last = c;
        }
    }
    return true;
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

std::unique_ptr<juce::XmlElement> parseXmlSafely(const char* text, int numBytes, int maxDepth)
{
    if (text == nullptr || numBytes <= 0 || !isValidUtf8(text, numBytes)
        || !xmlNestingWithinLimit(text, numBytes, maxDepth))
        return nullptr;

    int length = 0;
    while (length < numBytes && text[length] != 0)
        ++length;

    auto xml = juce::XmlDocument::parse(juce::String::fromUTF8(text, length));
    if (xml == nullptr || hasDuplicateAttributes(*xml))
        return nullptr;
    return xml;
}
} // namespace Uvo
