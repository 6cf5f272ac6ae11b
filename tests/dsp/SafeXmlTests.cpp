#include "shapes/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool referencesOk(const std::string& text) { return Uvo::xmlReferencesWellFormed(text.data(), (int) text.size()); }

bool countOk(const std::string& text, int limit)
{
    return Uvo::xmlElementCountWithinLimit(text.data(), (int) text.size(), limit);
}

std::string repeat(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}
} // namespace

TEST(SafeXml, References)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        { "<a v=\"plain\"/>", true },
        { "<a v=\"&amp;&lt;&gt;&quot;&apos;\"/>", true },
        { "<a v=\"line&#10;next&#13;&#9;\"/>", true }, // how JUCE writes line breaks and tabs
        { "<a v=\"&#233;&#xE9;&#XE9;&#x1F600;&#1114111;&#x10FFFF;\"/>", true },
        { "<a v=\"&#0000000065;&#x0000004A;\"/>", true }, // 10 decimal, 8 hex digits
        { "<a v=\"&#00000000065;\"/>", false },           // 11 decimal digits
        { "<a v=\"&#x00000004A;\"/>", false },            // 9 hex digits
        { "<a>&#x", false },
        { "<a v=\"&#x1F", false },
        { "<a v=\"&#12", false },
        { "<a v=\"&#x;\"/>", false },
        { "<a v=\"&#;\"/>", false },
        { "<a v=\"&#xG1;\"/>", false },
        { "<a v=\"&#12a;\"/>", false },
        { "<a v=\"&#0;\"/>", false },
        { "<a v=\"&#x110000;\"/>", false },
        { "<a v=\"&#xD800;\"/>", false },
        { "<a v=\"&#57343;\"/>", false }, // U+DFFF
        { "<a v=\"&#xFFFFFFFF;\"/>", false },
        { "<a v=\"&unknown;\"/>", false },
        { "<a v=\"&AMP;\"/>", false },
        { "<a v=\"&amp\"/>", false },
        { "<a v=\"&\"/>", false },
        { "<a>&</a>", false },
        { "&", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(referencesOk(c.text), c.ok) << c.text;

    const std::string withZero("<a/>\0&", 6); // nothing after the first zero byte counts
    EXPECT_TRUE(referencesOk(withZero));
    EXPECT_FALSE(Uvo::xmlReferencesWellFormed("<a>&#x1F;", 6)); // the count of bytes cuts the reference
}

TEST(SafeXml, ElementCountNeverGoesDown)
{
    // At the limit passes, one more does not, whatever stands between them.
    struct Case
    {
        const char* name;
        std::string text; // holds exactly 4 element openings
    };
    const Case cases[] = {
        { "self-closing", "<?xml version=\"1.0\"?> <r><a/><b/><c/></r>" },
        { "nested", "<r><a><b><c></c></b></a></r>" },
        { "closings in a comment", "<r><!--</a></a></a>--><a><b><c>" },
        { "closings in CDATA", "<r><![CDATA[</a></a></a>]]><a><b><c>" },
        { "closings in a DOCTYPE", "<!DOCTYPE r [</a></a></a>]><r><a><b><c>" },
        { "quote in a closing tag", "<r></r \"><a><b><c>" },
        { "openings in a comment", "<r><!--<a><b>--><c>" },
        { "opening with a gap", "<r>< a>< b>< c>" },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(countOk(c.text, 4)) << c.name;
        EXPECT_FALSE(countOk(c.text, 3)) << c.name;
        EXPECT_FALSE(countOk(c.text + "<d>", 4)) << c.name;
    }

    EXPECT_FALSE(countOk("<r><", 1)); // a '<' at the very end counts
    EXPECT_TRUE(countOk("<!-- --><?pi?></r>", 0));
    const std::string deep = repeat("<a>", 100000);
    EXPECT_FALSE(countOk(repeat("</a>", 100000) + deep, 256));
    EXPECT_TRUE(countOk(repeat("<a/>", 256), 256));
    EXPECT_FALSE(countOk(repeat("<a/>", 257), 256));
}

TEST(SafeXml, ParseRefusesWhatTheChecksRefuse)
{
    const auto parse = [](const std::string& text, int limit = 16)
    { return Uvo::parseXmlSafely(text.data(), (int) text.size(), limit); };

    const auto ok = parse("<R v=\"a&#10;b &amp; &#xE9;\"><C/></R>");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getStringAttribute("v"), juce::String::fromUTF8("a\nb & \xc3\xa9"));

    EXPECT_EQ(parse("<R v=\"&#x1F"), nullptr);
    EXPECT_EQ(parse("<R>&#x"), nullptr);
    EXPECT_EQ(parse("<R v=\"&e;\"/>"), nullptr);
    EXPECT_EQ(parse("<R><!--" + repeat("</a>", 1000) + "-->" + repeat("<a>", 1000)), nullptr);
    EXPECT_EQ(parse("<R><C/><C/></R>", 2), nullptr);
    EXPECT_NE(parse("<R><C/></R>", 2), nullptr);
    EXPECT_EQ(parse("<R v=\"\xc3\"/>"), nullptr);
    EXPECT_EQ(parse("<R v=\"1\" v=\"2\"/>"), nullptr);
    EXPECT_EQ(Uvo::parseXmlSafely(nullptr, 10, 16), nullptr);
    EXPECT_FALSE(Uvo::isSafeXmlText(nullptr, 10, 16));
    EXPECT_TRUE(Uvo::xmlElementCountWithinLimit(nullptr, 10, 0)); // nothing to count
    EXPECT_TRUE(Uvo::xmlReferencesWellFormed(nullptr, 10));
}

TEST(SafeXml, TextContentIsRemovedAtEveryLevel)
{
    auto xml = juce::XmlDocument::parse("<UVO>top<PARAM id=\"a\">inner<X>deep</X></PARAM>tail</UVO>");
    ASSERT_NE(xml, nullptr);
    Uvo::removeTextContent(*xml);
    EXPECT_EQ(xml->getNumChildElements(), 1);
    ASSERT_NE(xml->getChildByName("PARAM"), nullptr);
    EXPECT_EQ(xml->getChildByName("PARAM")->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildByName("PARAM")->getChildByName("X")->getNumChildElements(), 0);
    EXPECT_EQ(xml->getAllSubText(), "");
}
