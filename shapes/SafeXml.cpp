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

// Walks the text the way JUCE's XML reader does, as far as the reader would
// read it, and checks every name that the reader would make an element or an
// attribute of. The reader carries on after most of its errors (the result is
// then thrown away, but every name it met on the way was built and checked by
// JUCE's debug assertions), so wherever the reader would report an error the
// text is refused here: it would not parse anyway. A name here is the run of
// characters up to white space or one of / > = < " ', and every character of
// it must be one that the reader takes for a name character: then the
// reader's name is exactly this run.
class NameScanner
{
public:
    explicit NameScanner(const juce::String& source) : p(source.getCharPointer()) {}

    bool namesValid()
    {
        for (;;)
        {
            if (!skipSpace())
                return !damaged;

            if (*p != '<')
            {
                // Text before the root makes the reader return nothing;
                // inside an element it is content, up to the next markup.
                if (depth == 0)
                    return true;
                while (!p.isEmpty() && *p != '<')
                    ++p;
                continue;
            }

            if (depth > 0 && p[1] == '/')
            {
                // A closing tag ends the element it stands in, whatever it
                // names. Without its '>' every open element ends there.
                const int end = p.indexOf((juce::juce_wchar) '>');
                if (end < 0)
                    return true;
                p += end + 1;
                if (--depth == 0)
                    return true; // nothing after the root is read
                continue;
            }

            if (depth > 0 && startsWith("<![CDATA["))
            {
                const int end = p.indexOf(juce::CharPointer_ASCII("]]>"));
                if (end < 0)
                    return false;
                p += end + 3;
                continue;
            }

            if (depth == 0 && startsWith("<!DOCTYPE"))
            {
                // Skipped by counting angle brackets, as the reader does.
                p += 9;
                for (int open = 1; open > 0; ++p)
                {
                    if (p.isEmpty())
                        return false;
                    if (*p == '<')
                        ++open;
                    else if (*p == '>')
                        --open;
                }
                continue;
            }

            ++p;
            switch (readTag())
            {
            case Tag::refused:
                return false;
            case Tag::textEnds:
                return !damaged;
            case Tag::closed:
                if (depth == 0)
                    return true;
                break;
            case Tag::opened:
                ++depth;
                break;
            }
        }
    }

private:
    enum class Tag
    {
        opened,  // '>': its content follows
        closed,  // "/>", or an attribute value without quotes, after which
                 // the reader carries on in the parent's content
        refused, // a bad name, or an error of the reader
        textEnds // the text ends inside the tag: nothing more is read
    };

    // After the '<' of an element.
    Tag readTag()
    {
        if (!skipSpace())
            return Tag::refused; // no tag name
        if (!readName())
            return Tag::refused;

        for (;;)
        {
            if (!skipSpace())
                return Tag::textEnds;
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::closed;
            }
            if (*p == '>')
            {
                ++p;
                return Tag::opened;
            }

            if (!readName())
                return Tag::refused;
            if (!skipSpace() || *p != '=')
                return Tag::refused;
            ++p;
            if (!skipSpace())
                return Tag::textEnds;

            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return Tag::closed;
            ++p;
            const int end = p.indexOf(quote);
            if (end < 0)
                return Tag::refused;
            p += end + 1;
        }
    }

    // Reads a name; false when it is empty, holds a character that the
    // reader does not take into a name, or is not a valid XML name.
    bool readName()
    {
        const auto start = p;
        while (!isNameEnd(*p))
        {
            if (!isReaderNameCharacter(*p))
                return false;
            ++p;
        }
        return p != start && juce::XmlElement::isValidXmlName(juce::String(start, p));
    }

    static bool isNameEnd(juce::juce_wchar c) noexcept
    {
        return c == 0 || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\''
               || juce::CharacterFunctions::isWhitespace(c);
    }

    // The reader's own rule: ASCII letters and digits, '_', '-', ':' and '.';
    // beyond U+009F whatever the C library calls a letter or a digit.
    static bool isReaderNameCharacter(juce::juce_wchar c) noexcept
    {
        if (c < 0xa0)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == ':' || c == '.';
        return juce::CharacterFunctions::isLetterOrDigit(c);
    }

    // White space, comments and processing instructions, skipped wherever the
    // reader skips white space. False when the text ends; a comment or
    // processing instruction that never ends also marks the text damaged.
    bool skipSpace()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();
            const bool comment = startsWith("<!--");
            if (!comment && !startsWith("<?"))
                return !p.isEmpty();

            p += comment ? 4 : 2;
            const int end = p.indexOf(juce::CharPointer_ASCII(comment ? "-->" : "?>"));
            if (end < 0)
            {
                damaged = true;
                return false;
            }
            p += end + (comment ? 3 : 2);
        }
    }

    bool startsWith(const char* ascii) const noexcept
    {
        return juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII(ascii), (int) std::strlen(ascii)) == 0;
    }

    juce::String::CharPointerType p;
    int depth = 0;
    bool damaged = false;
};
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

bool xmlNamesWellFormed(const char* text, int numBytes)
{
    const int length = textLength(text, numBytes);
    if (length == 0)
        return true;
    const auto source = juce::String::fromUTF8(text, length);
    return NameScanner(source).namesValid();
}

bool isSafeXmlText(const char* text, int numBytes, int maxElements)
{
    return text != nullptr && numBytes > 0 && isValidUtf8(text, numBytes)
           && xmlElementCountWithinLimit(text, numBytes, maxElements) && xmlReferencesWellFormed(text, numBytes)
           && xmlNamesWellFormed(text, numBytes);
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
