#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"
#include "unit/StateTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

// Thousands of damaged or made-up states. None may crash, and each must either
// restore (leaving a consistent state that saves and restores to itself) or
// leave every part of the plug-in exactly as it was.

namespace
{
using stateTest::frame;
using stateTest::save;
using stateTest::xmlTextOf;

struct Fuzzer
{
    std::mt19937 rng { 20261217 };

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return below(100) < percent; }

    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below((int) N)]; }

    juce::String number()
    {
        static const char* const specials[] = { "nan", "-inf", "inf", "1e40", "-1e40",       "1e-40", "",  "abc",
                                                "0",   "1",    "-1",  "0.5",  "99999999999", "  7",   "3x" };
        if (chance(30))
            return pick(specials);
        return juce::String(std::uniform_real_distribution<double>(-3000.0, 3000.0)(rng), below(4));
    }

    juce::String points()
    {
        juce::String s;
        const int n = below(70);
        for (int i = 0; i < n; ++i)
        {
            if (i > 0)
                s << (chance(95) ? ";" : ",");
            s << number() << "," << number();
            if (chance(70))
                s << "," << number();
        }
        return s;
    }

    juce::String attribute(const juce::String& name, const juce::String& value)
    {
        auto escaped = value.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
        if (chance(5)) // a reference as it stands, well-formed or not
            escaped =
                escaped.substring(0, escaped.length() / 2) + reference() + escaped.substring(escaped.length() / 2);
        return " " + name + "=\"" + escaped + "\"";
    }

    juce::String reference()
    {
        static const char* const refs[] = { "&amp;", "&lt;",       "&#10;",    "&#xE9;", "&#x1F600;", "&#233;",
                                            "&#x",   "&#x;",       "&#",       "&#12",   "&unknown;", "&",
                                            "&AMP;", "&#1114112;", "&#xD800;", "&#0;",   "&e;",       "&#x1F" };
        return pick(refs);
    }

    // Markup the reader skips or reads on its own terms, placed between
    // children: comments, CDATA, text with references, elements nested deep.
    juce::String interlude()
    {
        switch (below(5))
        {
        case 0:
            return chance(50) ? "<!-- </a></a> -->" : "<!-- <a><a> " + reference() + " -->";
        case 1:
            return chance(50) ? "<![CDATA[</a></a>]]>" : "<![CDATA[<a>]]>";
        case 2:
            return "text " + reference() + " more";
        default:
        {
            static const int depths[] = { 2, 40, 300, 3000 };
            const int depth = pick(depths);
            juce::String nested;
            for (int i = 0; i < depth; ++i)
                nested << "<a>";
            if (chance(80))
                for (int i = 0; i < depth; ++i)
                    nested << (chance(98) ? "</a>" : "</a \">");
            return nested;
        }
        }
    }

    juce::String randomXml()
    {
        static const char* const roots[] = { "UVO", "uvo", "Uvo", "UVOX", "PARAM", "x" };
        static const char* const ids[] = { "amount", "curve",   "rate",   "trigger", "nudge",     "threshold",
                                           "custom", "tension", "smooth", "band",    "crossover", "bogus" };
        static const char* const childNames[] = { "PARAM", "PARAM", "PARAM", "SHAPE", "EDITOR", "shape", "OTHER" };

        const juce::String root = chance(85) ? "UVO" : pick(roots);
        juce::String text;
        if (chance(80))
            text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        if (chance(10))
        {
            static const char* const doctypes[] = { "<!DOCTYPE UVO>", "<!DOCTYPE UVO [<!ENTITY e \"x\">]>",
                                                    "<!DOCTYPE UVO [</a></a></a>]>" };
            text << pick(doctypes);
        }
        text << "<" << root << ">";
        const int children = below(20);
        for (int i = 0; i < children; ++i)
        {
            if (chance(8))
                text << interlude();
            const juce::String name = pick(childNames);
            text << "<" << name;
            if (name == "PARAM")
            {
                if (chance(90))
                    text << attribute("id", pick(ids));
                if (chance(90))
                    text << attribute("value", number());
            }
            else if (name.equalsIgnoreCase("SHAPE"))
            {
                if (chance(90))
                    text << attribute("points", points());
            }
            else if (name == "EDITOR")
            {
                if (chance(85))
                    text << attribute("grid", number());
            }
            else
            {
                text << attribute("a", number());
            }
            if (chance(10))
                text << "><INNER b=\"1\"/></" << name << (chance(30) ? " \">" : ">");
            else
                text << "/>";
        }
        text << "</" << root << ">";
        return text;
    }

    juce::MemoryBlock mutate(const juce::MemoryBlock& valid)
    {
        auto block = valid;
        auto* bytes = static_cast<juce::uint8*>(block.getData());
        const int size = (int) block.getSize();

        switch (below(6))
        {
        case 0: // bit flips anywhere
        {
            const int flips = 1 + below(8);
            for (int i = 0; i < flips; ++i)
                bytes[below(size)] ^= (juce::uint8)(1u << below(8));
            return block;
        }
        case 1: // truncation
            block.setSize((size_t) below(size), false);
            return block;
        case 2: // length field
        {
            static const int lengths[] = {
                0, -1, 1, 8, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()
            };
            const int length = chance(50) ? pick(lengths) : size - 9 + below(41) - 20;
            static_cast<juce::uint32*>(block.getData())[1] = juce::ByteOrder::swapIfBigEndian((juce::uint32) length);
            return block;
        }
        case 3: // bytes of the XML text replaced by random ones
        {
            const int changes = 1 + below(6);
            for (int i = 0; i < changes; ++i)
                bytes[8 + below(size - 9)] = (juce::uint8) below(256);
            return block;
        }
        case 4: // a span of the XML text cut out, length field kept honest
        {
            auto text = juce::String::fromUTF8(static_cast<const char*>(valid.getData()) + 8, size - 9);
            const int from = below(text.length());
            const int to = juce::jmin(text.length(), from + 1 + below(40));
            return frame(text.substring(0, from) + text.substring(to));
        }
        default:
            return frame(randomXml());
        }
    }
};

bool duplicateAttributes(const juce::XmlElement& e)
{
    for (int i = 0; i < e.getNumAttributes(); ++i)
        for (int j = i + 1; j < e.getNumAttributes(); ++j)
            if (e.getAttributeName(i) == e.getAttributeName(j))
                return true;
    for (auto* child : e.getChildIterator())
        if (duplicateAttributes(*child))
            return true;
    return false;
}

// Standard UTF-8 rules, up to the first zero byte.
bool validUtf8(const juce::uint8* s, int n)
{
    for (int i = 0; i < n && s[i] != 0;)
    {
        const int c = s[i];
        const int extra = c < 0x80                 ? 0
                          : c >= 0xc2 && c <= 0xdf ? 1
                          : c >= 0xe0 && c <= 0xef ? 2
                          : c >= 0xf0 && c <= 0xf4 ? 3
                                                   : -1;
        if (extra < 0 || i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        const int next = extra > 0 ? s[i + 1] : 0;
        if ((c == 0xe0 && next < 0xa0) || (c == 0xed && next >= 0xa0) || (c == 0xf0 && next < 0x90)
            || (c == 0xf4 && next >= 0x90))
            return false;
        i += 1 + extra;
    }
    return true;
}

// Element openings: every '<' not followed by '/', '!' or '?', up to the first
// zero byte. A state holds far fewer than 256.
bool fewElements(const juce::uint8* s, int n)
{
    const std::string text(reinterpret_cast<const char*>(s), (size_t) n);
    const auto end = std::min(text.size(), text.find('\0'));
    int count = 0;
    for (size_t i = 0; i < end; ++i)
        if (text[i] == '<' && (i + 1 >= end || std::string("/!?").find(text[i + 1]) == std::string::npos))
            ++count;
    return count <= 256;
}

// Every '&' starts one of the five named references or a numeric reference
// (up to 10 decimal or 8 hex digits) to a character UTF-8 can encode.
bool wellFormedReferences(const juce::uint8* s, int n)
{
    std::string text(reinterpret_cast<const char*>(s), (size_t) n);
    text = text.substr(0, text.find('\0'));
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1))
    {
        const auto rest = text.substr(at);
        bool named = false;
        for (const char* ref : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            named = named || rest.rfind(ref, 0) == 0;
        if (named)
            continue;

        const bool hex = rest.rfind("&#x", 0) == 0 || rest.rfind("&#X", 0) == 0;
        if (!hex && rest.rfind("&#", 0) != 0)
            return false;
        const size_t first = hex ? 3 : 2;
        const size_t semicolon = rest.find(';');
        if (semicolon == std::string::npos || semicolon == first || semicolon - first > (hex ? 8u : 10u))
            return false;
        const auto digits = rest.substr(first, semicolon - first);
        if (digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            return false;
        const long long code = std::stoll(digits, nullptr, hex ? 16 : 10);
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}

// Whether every element and attribute name that JUCE's reader would read is
// one that JUCE's own name check accepts, and the reader meets none of its
// errors on the way (it reads on after them, building whatever names follow,
// and returns nothing). Read as the reader reads: comments and processing
// instructions wherever white space may stand, CDATA in content, a DOCTYPE
// before the root, quoted values skipped, nothing after the root; after a
// value without quotes the reader goes on in the parent's content. Names are
// the runs up to white space or one of / > = < " ', made of the characters
// the reader takes into a name.
class NameCheck
{
public:
    NameCheck(const juce::uint8* s, int n) : t(reinterpret_cast<const char*>(s), (size_t) n)
    {
        t = t.substr(0, t.find('\0'));
    }

    bool ok()
    {
        if (!space())
            return !damaged;
        if (at("<!DOCTYPE"))
        {
            int open = 0;
            do
            {
                if (i >= t.size())
                    return false;
                open += t[i] == '<' ? 1 : t[i] == '>' ? -1 : 0;
                ++i;
            } while (open > 0);
            if (!space())
                return !damaged;
        }
        if (!at("<"))
            return true;
        ++i;
        const auto outcome = element();
        return outcome == goOn || (outcome == end && !damaged);
    }

private:
    enum Outcome
    {
        goOn, // the reader carries on after it
        bad,  // a bad name or an error of the reader
        end   // the text ends: nothing more is read
    };

    static bool validName(const std::string& name)
    {
        for (const char c : name)
            if (c >= 0 && !std::isalnum((unsigned char) c) && std::strchr("_-:.", c) == nullptr)
                return false;
        return juce::XmlElement::isValidXmlName(juce::String::fromUTF8(name.data(), (int) name.size()));
    }

    bool at(const char* s) const { return t.compare(i, std::strlen(s), s) == 0; }

    bool space()
    {
        for (;;)
        {
            while (i < t.size() && std::strchr(" \t\n\v\f\r", t[i]) != nullptr)
                ++i;
            const char* close = at("<!--") ? "-->" : at("<?") ? "?>" : nullptr;
            if (close == nullptr)
                return i < t.size();
            const auto found = t.find(close, i + (at("<?") ? 2 : 4));
            if (found == std::string::npos)
            {
                damaged = true;
                return false;
            }
            i = found + std::strlen(close);
        }
    }

    std::string word()
    {
        const auto start = i;
        while (i < t.size() && std::strchr(" \t\n\v\f\r/>=<\"'", t[i]) == nullptr)
            ++i;
        return t.substr(start, i - start);
    }

    // From after the '<' of an element.
    Outcome element()
    {
        if (!space())
            return bad;
        const auto name = word();
        if (name.empty() || !validName(name))
            return bad;
        for (;;)
        {
            if (!space())
                return end;
            if (at("/>"))
            {
                i += 2;
                return goOn;
            }
            if (at(">"))
            {
                ++i;
                return content();
            }
            const auto attribute = word();
            if (attribute.empty() || !validName(attribute))
                return bad;
            if (!space() || !at("="))
                return bad;
            ++i;
            if (!space())
                return end;
            const char quote = t[i];
            if (quote != '"' && quote != '\'')
                return goOn;
            const auto close = t.find(quote, i + 1);
            if (close == std::string::npos)
                return bad;
            i = close + 1;
        }
    }

    // An element's content, up to and including its closing tag.
    Outcome content()
    {
        for (;;)
        {
            if (!space())
                return end;
            if (at("</"))
            {
                const auto close = t.find('>', i);
                if (close == std::string::npos)
                    return end;
                i = close + 1;
                return goOn;
            }
            if (at("<![CDATA["))
            {
                const auto close = t.find("]]>", i);
                if (close == std::string::npos)
                    return bad;
                i = close + 3;
                continue;
            }
            if (at("<"))
            {
                ++i;
                const auto inner = element();
                if (inner != goOn)
                    return inner;
                continue;
            }
            i = t.find('<', i);
            if (i == std::string::npos)
                return end;
        }
    }

    std::string t;
    size_t i = 0;
    bool damaged = false;
};

// Every element and attribute name in the tree passes JUCE's name check.
bool xmlNamesOnly(const juce::XmlElement& e)
{
    if (!juce::XmlElement::isValidXmlName(e.getTagName()))
        return false;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        if (!juce::XmlElement::isValidXmlName(e.getAttributeName(i)))
            return false;
    for (auto* child : e.getChildIterator())
        if (!xmlNamesOnly(*child))
            return false;
    return true;
}

// Whether the frame holds a well-formed XML document with the right root:
// valid UTF-8 with few elements, sound references and names that XML allows
// (checked first: JUCE's reader must never see anything else), parsed by
// JUCE's reader, without duplicate attributes (which it lets through).
bool wellFramedUvo(const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const juce::uint8*>(block.getData());
    const int size = (int) block.getSize();
    if (size <= 8)
        return false;
    const int length = (int) juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length > 0)
    {
        const int n = juce::jmin(size - 8, length);
        if (!validUtf8(bytes + 8, n) || !fewElements(bytes + 8, n) || !wellFormedReferences(bytes + 8, n)
            || !NameCheck(bytes + 8, n).ok())
            return false;
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize());
    return xml != nullptr && xml->getTagName().equalsIgnoreCase("UVO") && !duplicateAttributes(*xml);
}

bool finiteShape(const Uvo::ShapeData& s)
{
    if (s.numPoints < 2 || s.numPoints > Uvo::maxShapePoints)
        return false;
    for (int i = 0; i < s.numPoints; ++i)
    {
        const auto& pt = s.points[(size_t) i];
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(pt.curvature))
            return false;
    }
    return true;
}
} // namespace

TEST(SavedStateFuzz, DamagedStatesRestoreConsistentlyOrChangeNothing)
{
    Fuzzer fuzz;
    UvoAudioProcessor p;
    UvoAudioProcessor mirror;

    Uvo::ShapeData edit;
    ASSERT_TRUE(Uvo::shapeFromString("0,0.1,0.3;0.4,0.8,-0.6;1,0.6,0", edit));
    p.setCustomShape(edit);
    p.gridDivisions.store(32);
    const auto valid = save(p);

    int restored = 0, refused = 0;
    for (int iteration = 0; iteration < 4000; ++iteration)
    {
        if (iteration % 200 == 0)
            p.setStateInformation(valid.getData(), (int) valid.getSize());
        if (!p.canUndoShape())
            p.setCustomShape(iteration % 2 == 0 ? edit : Uvo::defaultShape());

        const auto block = fuzz.mutate(valid);
        const auto before = save(p);
        const int versionBefore = p.readShapeVersion();
        const bool undoBefore = p.canUndoShape(); // at most one step deep here
        const int gridBefore = p.gridDivisions.load();

        p.setStateInformation(block.getData(), (int) block.getSize());

        const auto after = save(p);
        const bool didRestore = p.readShapeVersion() != versionBefore;
        ASSERT_EQ(didRestore, wellFramedUvo(block)) << "iteration " << iteration;

        if (!didRestore)
        {
            ++refused;
            ASSERT_EQ(after, before) << "iteration " << iteration;
            ASSERT_EQ(p.canUndoShape(), undoBefore);
            ASSERT_EQ(p.gridDivisions.load(), gridBefore);
            continue;
        }

        ++restored;
        ASSERT_EQ(p.readShapeVersion(), versionBefore + 1);
        ASSERT_FALSE(p.canUndoShape());
        ASSERT_FALSE(p.canRedoShape());
        ASSERT_TRUE(finiteShape(p.readCustomShape().shape)) << "iteration " << iteration;
        ASSERT_GE(p.gridDivisions.load(), 0);
        ASSERT_LE(p.gridDivisions.load(), 32);
        for (const auto* id : ParamIds::all)
            ASSERT_TRUE(std::isfinite(p.apvts.getRawParameterValue(id)->load())) << id << " at " << iteration;

        // Only names that XML allows are ever written back out.
        const auto savedXml = juce::parseXML(xmlTextOf(after));
        ASSERT_NE(savedXml, nullptr) << "iteration " << iteration;
        ASSERT_TRUE(xmlNamesOnly(*savedXml)) << "iteration " << iteration << "\nblock: " << xmlTextOf(block);

        // What was restored is a fixed point: it saves and restores to itself.
        mirror.setStateInformation(after.getData(), (int) after.getSize());
        ASSERT_EQ(xmlTextOf(save(mirror)), xmlTextOf(after))
            << "iteration " << iteration << "\nblock: " << xmlTextOf(block);
    }

    // The mix of mutations reaches both outcomes often.
    EXPECT_GT(restored, 500);
    EXPECT_GT(refused, 500);
}
