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

TEST(SafeXml, NamesAreXmlNames)
{
    // JUCE's reader takes any run of letters, digits, '_', '-', ':' and '.'
    // as a name and keeps it; JUCE's own name check refuses a name that
    // starts with a digit, '-' or '.'. Such a text is refused before the
    // reader sees it, wherever the reader would read the name, and so is a
    // text on which the reader would meet an error and read on.
    struct Case
    {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        { "a saved state",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <UVO><PARAM id=\"amount\" value=\"50.0\"/>"
          "<SHAPE points=\"0,0,0.55;0.6,1,0;1,1,0\"/><EDITOR grid=\"8\"/></UVO>",
          true },
        { "name characters after the first", "<_a:b.c-1 x_9=\"1\" y.z-2='2' :w=\"3\"/>", true },
        { "white space around '='", "<a  b = \"1\"\n\tc\r\n=\t'2' />", true },
        { "bad names where the reader reads none", "<r><!-- <9A/> --><![CDATA[<9A/>]]><?pi <9A/>?>9x=\"1\" -y</r>",
          true },
        { "bad names inside values", "<r v=\"9x='1' -y=2 &lt;9A/&gt;\" w='<9A/>'/>", true },
        { "bad names in a DOCTYPE", "<!DOCTYPE r [<!ELEMENT 9x ANY>]><r/>", true },
        { "bad names after the root", "<r/><9A/>", true },
        { "bad names after the root closes", "<r><a/></r><9A 9x=\"1\"/>", true },
        { "text ending inside the root tag", "<r a=\"1\"", true },

        { "attribute starting with a digit", "<r 9x=\"1\"/>", false },
        { "attribute starting with '-'", "<r -y=\"1\"/>", false },
        { "attribute starting with '.'", "<r a=\"1\" .y='2'/>", false },
        { "child starting with a digit", "<r><9A/></r>", false },
        { "root starting with a digit", "<9A/>", false },
        { "deeper child starting with '-'", "<r><a><b><-c x=\"1\"/></b></a></r>", false },
        { "child after a comment and text", "<r><!-- c -->text &amp; more<9A/></r>", false },
        { "child after CDATA", "<r><![CDATA[x]]><9A/></r>", false },
        { "child after a DOCTYPE", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><9A/></r>", false },
        { "root after the declaration", "<?xml version=\"1.0\"?><9A/>", false },
        { "name after a gap", "<r>< 9A/></r>", false },
        { "attribute after a comment inside the tag", "<r <!-- c --> 9x=\"1\"/>", false },
        { "child after a value without quotes", "<r><a b=c><9A/></r>", false },
        { "attribute of a later sibling", "<r><a x=\"1\"/><b y=\"2\"></b><c -z=\"3\"/></r>", false },
        { "a character the reader ends a name at",
          "<r a\xc3\x97"
          "b=\"1\"/>",
          false },
        // The reader reads on after these errors, into the bad names behind.
        { "'<' where '=' belongs", "<r><a i<=\"1\"/><9A/></r>", false },
        { "quote where an attribute belongs", "<r><a\"x=\"1\"/><b -y=\"2\"/></r>", false },
        { "'!' in a tag name", "<r><a!b/></r>", false },
        { "value without its closing quote", "<r><a x=\"1/></r>", false },
        { "comment that never ends inside the root tag", "<r a=\"1\" <!-- x", false },
        { "CDATA that never ends", "<r><![CDATA[x", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Uvo::xmlNamesWellFormed(c.text.data(), (int) c.text.size()), c.ok) << c.name;
        EXPECT_EQ(Uvo::isSafeXmlText(c.text.data(), (int) c.text.size(), 16), c.ok) << c.name;
    }

    // Letters beyond ASCII: refused exactly when the reader itself would not
    // take them into a name (that depends on the C library), so the reader
    // only ever meets names it reads whole.
    const std::string accented = "<\xc3\x89"
                                 "cran \xc3\xa9t\xc3\xa9=\"1\"/>";
    EXPECT_EQ(Uvo::xmlNamesWellFormed(accented.data(), (int) accented.size()),
              juce::XmlDocument::parse(juce::String::fromUTF8(accented.data(), (int) accented.size())) != nullptr);

    // Nothing after the first zero byte, or after the count of bytes, is read.
    EXPECT_TRUE(Uvo::xmlNamesWellFormed("<r/>\0<9A/>", 10));
    EXPECT_TRUE(Uvo::xmlNamesWellFormed("<r><a/><9A/></r>", 7));
    EXPECT_TRUE(Uvo::xmlNamesWellFormed(nullptr, 10));
}

TEST(SafeXml, ParseRefusesBadNames)
{
    const auto parse = [](const std::string& text) { return Uvo::parseXmlSafely(text.data(), (int) text.size(), 16); };
    EXPECT_EQ(parse("<UVOSHAPE 9x=\"1\" points=\"0,0;1,1\"/>"), nullptr);
    EXPECT_EQ(parse("<UVOSHAPE points=\"0,0;1,1\"><9A/></UVOSHAPE>"), nullptr);

    const auto ok = parse("<UVOSHAPE x9=\"1\" points=\"0,0;1,1\"><A9/></UVOSHAPE>");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getStringAttribute("x9"), "1");
    EXPECT_NE(ok->getChildByName("A9"), nullptr);
}
