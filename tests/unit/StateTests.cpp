/*
 * Checks the processor's saved state: the exact frame a host stores ("VC2!", a little-endian text
 * length, the XML text, a zero byte), byte-identical round trips, blocks that must change nothing,
 * blocks that restore despite missing or odd parts, how the saved grid is clamped, and threads
 * that save, restore, edit and play at once. The helpers at the top set parameters in plain units,
 * build shapes and snapshot everything a restore may touch into a Fingerprint. Most tests first
 * call dirty so every part differs from its default, which makes a reset easy to tell from an
 * untouched state.
 */
#include "engine/UvoAudioProcessor.h"
#include "shapes/ShapeData.h"
#include "unit/StateTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using stateTest::frame;
using stateTest::frameBytes;
using stateTest::restore;
using stateTest::save;
using stateTest::xmlTextOf;

// The raw parameter value is in plain units (for example 80 for amount), the same numbers the
// saved XML shows.
float plainValue(UvoAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue(id)->load(); }

// Callers pass plain units. convertTo0to1 maps them through the parameter's own range because
// setValueNotifyingHost takes a normalised 0..1 value.
void setPlain(UvoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(value));
}

Uvo::ShapeData shapeOf(const juce::String& points)
{
    Uvo::ShapeData s;
    // EXPECT rather than ASSERT, since this helper returns a value: a string that does not parse
    // is reported, and the test goes on with whatever s holds.
    EXPECT_TRUE(Uvo::shapeFromString(points, s)) << points;
    return s;
}

// Everything a restore may change, for before/after comparisons.
struct Fingerprint
{
    // The saved bytes cover parameters, SHAPE and EDITOR. The other fields add the shape version
    // and undo/redo availability, which the saved XML does not show.
    juce::MemoryBlock saved;
    int shapeVersion;
    bool canUndo;
    bool canRedo;
    int grid;

    // Every field must match. Tests compare with EXPECT_TRUE(a == b) because there is no printer
    // for this struct.
    bool operator==(const Fingerprint& o) const
    {
        return saved == o.saved && shapeVersion == o.shapeVersion && canUndo == o.canUndo && canRedo == o.canRedo
               && grid == o.grid;
    }
};

Fingerprint fingerprint(UvoAudioProcessor& p)
{
    return { save(p), p.readShapeVersion(), p.canUndoShape(), p.canRedoShape(), p.gridDivisions.load() };
}

// A processor with something in every part of its state.
void dirty(UvoAudioProcessor& p)
{
    // Values chosen away from the defaults (amount defaults to 80, crossover to 150), so a restore
    // that falls back to a default shows up.
    setPlain(p, "amount", 42.5f);
    setPlain(p, "trigger", 2.0f);
    setPlain(p, "band", 1.0f);
    setPlain(p, "crossover", 640.0f);
    // Two edits and then an undo leave one undo step and one redo step, so tests can check that a
    // restore clears both or keeps both.
    p.setCustomShape(shapeOf("0,0.2,0.5;0.3,0.9,-0.25;1,0.4,0"));
    p.setCustomShape(shapeOf("0,0.1;0.5,0.7,0.3;1,1"));
    p.undoShape();
    // 16 differs from the default grid of 8, and GridRules expects it to survive a block without
    // an EDITOR.
    p.gridDivisions.store(16);
}
} // namespace

TEST(SavedState, FrameIsExact)
{
    UvoAudioProcessor p;
    const auto block = save(p);
    // The frame has 4 magic bytes, 4 length bytes and a zero terminator, so a size above 9 means
    // the text is not empty.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    EXPECT_EQ(juce::String((const char*) bytes, 4), "VC2!");
    // The length counts only the text: total size minus 4 + 4 + 1.
    EXPECT_EQ((size_t) juce::ByteOrder::littleEndianInt(bytes + 4), block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto text = xmlTextOf(block);
    EXPECT_FALSE(text.containsChar('\n'));
    EXPECT_FALSE(text.containsChar('\r'));
    // The declaration and root are separated by a single space on one line, which is why the
    // checks above find no newline.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <UVO")) << text;

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    // 11 PARAM children in ParamIds::all order, then SHAPE, then EDITOR.
    ASSERT_EQ(xml->getNumChildElements(), 13);
    for (int i = 0; i < 11; ++i)
    {
        const auto* param = xml->getChildElement(i);
        EXPECT_EQ(param->getTagName(), "PARAM");
        EXPECT_EQ(param->getStringAttribute("id"), ParamIds::all[i]);
        EXPECT_TRUE(param->hasAttribute("value"));
    }
    EXPECT_EQ(xml->getChildElement(11)->getTagName(), "SHAPE");
    // The default points are written at float precision, so 0.55f prints as 0.550000012.
    EXPECT_EQ(xml->getChildElement(11)->getStringAttribute("points"), "0,0,0.550000012;0.600000024,1,0;1,1,0");
    EXPECT_EQ(xml->getChildElement(12)->getTagName(), "EDITOR");
    EXPECT_EQ(xml->getChildElement(12)->getStringAttribute("grid"), "8");
}

TEST(SavedState, RepeatedSavesAndRestoreThenSaveAreByteIdentical)
{
    UvoAudioProcessor p;
    dirty(p);
    const auto first = save(p);
    // Saving twice without any change in between must give the same bytes.
    EXPECT_EQ(save(p), first);

    // Restoring our own block and saving again gives the same bytes, with one
    // SHAPE and one EDITOR, however often it is done.
    for (int round = 0; round < 3; ++round)
    {
        // Each restore of our own block must not add another SHAPE or EDITOR child. The count of
        // 13 below confirms this.
        restore(p, first);
        EXPECT_EQ(save(p), first) << round;
    }
    UvoAudioProcessor fresh;
    restore(fresh, first);
    EXPECT_EQ(save(fresh), first);
    const auto xml = juce::parseXML(xmlTextOf(save(fresh)));
    EXPECT_EQ(xml->getNumChildElements(), 13);
}

TEST(SavedState, EveryStaleShapeAndEditorChildIsReplaced)
{
    UvoAudioProcessor p;
    // Builds a block with two SHAPE and two EDITOR children to see which one a restore reads and
    // whether saving later keeps the extras.
    const auto text = xmlTextOf(save(p))
                          .replace("<SHAPE points=\"0,0,0.550000012;0.600000024,1,0;1,1,0\"/>",
                                   "<SHAPE points=\"0,0;1,1\"/><SHAPE points=\"0,1;1,0\"/>")
                          .replace("<EDITOR grid=\"8\"/>", "<EDITOR grid=\"4\"/><EDITOR grid=\"32\"/>");
    // Guards against the default text changing so that the replace above silently did nothing.
    ASSERT_TRUE(text.contains("<SHAPE points=\"0,1;1,0\"/>")) << text;
    restore(p, frame(text));
    // The first child of each kind wins: shape "0,0;1,1" and grid 4, not the later "0,1;1,0" and
    // 32.
    EXPECT_TRUE(p.readCustomShape().shape == shapeOf("0,0;1,1"));
    EXPECT_EQ(p.gridDivisions.load(), 4);

    p.setCustomShape(shapeOf("0,0.5;1,0.5"));
    p.gridDivisions.store(0);
    const auto xml = juce::parseXML(xmlTextOf(save(p)));
    ASSERT_NE(xml, nullptr);
    int shapes = 0, editors = 0;
    for (auto* child : xml->getChildIterator())
    {
        shapes += child->hasTagName("SHAPE") ? 1 : 0;
        editors += child->hasTagName("EDITOR") ? 1 : 0;
    }
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(editors, 1);
    // Saving writes a curvature for every point, so "0,0.5;1,0.5" comes back as "0,0.5,0;1,0.5,0".
    EXPECT_EQ(xml->getChildByName("SHAPE")->getStringAttribute("points"), "0,0.5,0;1,0.5,0");
    EXPECT_EQ(xml->getChildByName("EDITOR")->getStringAttribute("grid"), "0");

    // Other children a restored tree brought along are kept, before SHAPE and EDITOR.
    restore(p, frame(text.replace("<SHAPE", "<EXTRA note=\"kept\"/><SHAPE", false)));
    const auto again = juce::parseXML(xmlTextOf(save(p)));
    EXPECT_NE(again->getChildByName("EXTRA"), nullptr);
    // Whatever else the tree holds, the saved SHAPE and EDITOR are the last two children.
    EXPECT_EQ(again->getChildElement(again->getNumChildElements() - 2)->getTagName(), "SHAPE");
    EXPECT_EQ(again->getChildElement(again->getNumChildElements() - 1)->getTagName(), "EDITOR");
}

TEST(SavedState, RoundTripIntoAFreshInstance)
{
    UvoAudioProcessor p;
    dirty(p);
    const auto block = save(p);

    UvoAudioProcessor q;
    // q gets its own shape and version first, so the test can show the restore replaced the shape
    // and moved the version forward.
    q.setCustomShape(shapeOf("0,1;1,0"));
    const int versionBefore = q.readShapeVersion();
    restore(q, block);

    for (const auto* id : ParamIds::all)
        EXPECT_EQ(plainValue(q, id), plainValue(p, id)) << id;
    EXPECT_TRUE(q.readCustomShape().shape == p.readCustomShape().shape);
    // 16 comes from dirty, carried through the saved EDITOR.
    EXPECT_EQ(q.gridDivisions.load(), 16);
    // A restore clears both undo and redo, even though p still has both.
    EXPECT_FALSE(q.canUndoShape());
    EXPECT_FALSE(q.canRedoShape());
    EXPECT_GT(q.readShapeVersion(), versionBefore);
    auto restoredTable = std::make_unique<VersionedTable>();
    auto savedTable = std::make_unique<VersionedTable>();
    q.readCustomTable(*restoredTable);
    p.readCustomTable(*savedTable);
    // The table the audio side reads carries the version of the shape it was built from. Equal
    // tables show the restored shape rebuilt the same data.
    EXPECT_EQ(restoredTable->version, q.readShapeVersion());
    EXPECT_EQ(restoredTable->table, savedTable->table);
}

TEST(SavedState, CorruptBlocksChangeNothing)
{
    UvoAudioProcessor reference;
    const auto good = save(reference);
    const auto goodText = xmlTextOf(good);

    // Overwrites the second 32-bit word, the length field, in little-endian order on any host.
    auto withLength = [&](int length)
    {
        auto b = good;
        static_cast<juce::uint32*>(b.getData())[1] = juce::ByteOrder::swapIfBigEndian((juce::uint32) length);
        return b;
    };
    auto withMagic = [&](const char* magic)
    {
        auto b = good;
        memcpy(b.getData(), magic, 4);
        return b;
    };
    // Replaces only the first match. find must succeed, which the assertion that the text holds
    // "<UVO>" backs for the root cases.
    auto replaced = [&](const std::string& what, const std::string& with)
    {
        auto t = goodText.toStdString();
        t.replace(t.find(what), what.size(), with);
        return t;
    };
    auto extras = [](int count)
    {
        std::string t;
        for (int i = 0; i < count; ++i)
            t += "<EXTRA/>";
        return t;
    };
    // Deep enough to exhaust the stack of a recursive reader.
    std::string deep, deepBehindValues, opens, closes;
    // 200000 levels of nesting. In deepBehindValues each value holds "/>", so a reader that did
    // not skip quoted values would see self-closing tags instead of 200000 open elements.
    for (int i = 0; i < 200000; ++i)
    {
        deep += "<UVO>";
        deepBehindValues += "<A v=\"/>\">";
        opens += "<a>";
        closes += "</a>";
    }

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // Each case must be refused with no change: bad frame fields, broken XML, a wrong root, overly
    // deep or large trees, bad UTF-8, bad references and names XML does not allow.
    const std::vector<Case> cases {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock(good.getData(), 8) },
        { "three bytes", juce::MemoryBlock(good.getData(), 3) },
        { "other magic", withMagic("VC1!") },
        { "magic in lower case", withMagic("vc2!") },
        { "length zero", withLength(0) },
        { "negative length", withLength(-1) },
        { "most negative length", withLength(std::numeric_limits<int>::min()) },
        { "not XML", frame("this is not xml at all") },
        { "broken XML", frame(goodText.dropLastCharacters(20)) },
        { "length cuts the XML", withLength((int) goodText.length() / 2) },
        { "other root", frame(goodText.replace("<UVO>", "<UVOX>").replace("</UVO>", "</UVOX>")) },
        { "other root same letters", frame("<OVU><PARAM id=\"amount\" value=\"1\"/></OVU>") },
        { "empty document", frame(" ") },
        { "deeply nested", frameBytes(deep) },
        { "deeply nested behind attribute values", frameBytes("<UVO>" + deepBehindValues) },
        { "broken UTF-8 in the points", frameBytes(replaced("0,0,0.550000012", "0,0,0.5\xc3")) },
        { "cut UTF-8 sequence at the end", frameBytes(goodText.toStdString() + "\xe2\x82") },
        { "overlong UTF-8", frameBytes(replaced("<UVO>", "<UVO \xc0\xa0>")) },
        { "surrogate in UTF-8", frameBytes(replaced("<UVO>", "<UVO a=\"\xed\xa0\x80\">")) },
        // Closings the reader never sees, placed to cancel the openings after them.
        { "closings in a comment", frameBytes("<UVO><!--" + closes + "-->" + opens) },
        { "closings in CDATA", frameBytes("<UVO><![CDATA[" + closes + "]]>" + opens) },
        { "closings in a DOCTYPE", frameBytes("<!DOCTYPE UVO [" + closes + "]><UVO>" + opens) },
        { "quote in a closing tag", frameBytes("<UVO><x></x \">" + opens) },
        { "more elements than a state may hold", frameBytes(replaced("<SHAPE", extras(300) + "<SHAPE")) },
        // References the reader would step past the end of, or expand.
        { "hex reference cut at the end", frameBytes("<UVO>&#x") },
        { "hex reference cut in a value", frameBytes("<UVO a=\"&#x1F") },
        { "decimal reference cut at the end", frameBytes("<UVO a=\"&#12") },
        { "hex reference without digits", frameBytes(replaced("<UVO>", "<UVO a=\"&#x;\">")) },
        { "reference beyond Unicode", frameBytes(replaced("<UVO>", "<UVO a=\"&#x110000;\">")) },
        { "reference to a surrogate", frameBytes(replaced("<UVO>", "<UVO a=\"&#55296;\">")) },
        { "reference to character zero", frameBytes(replaced("<UVO>", "<UVO a=\"&#0;\">")) },
        { "unknown entity", frameBytes(replaced("<UVO>", "<UVO a=\"&unknown;\">")) },
        { "lone ampersand", frameBytes(replaced("<UVO>", "<UVO a=\"fish & chips\">")) },
        { "entity of its own DOCTYPE",
          frameBytes("<!DOCTYPE UVO [<!ENTITY e \"x\">]>" + replaced("<UVO>", "<UVO a=\"&e;\">")) },
        // Names that JUCE's reader keeps but XML does not allow; every later
        // save would write them back out.
        { "attribute name starting with a digit", frameBytes(replaced("<UVO>", "<UVO 9x=\"1\">")) },
        { "attribute name starting with '-'", frameBytes(replaced("<PARAM ", "<PARAM -y=\"1\" ")) },
        { "child name starting with a digit", frameBytes(replaced("<SHAPE", "<9A/><SHAPE")) },
        { "child name starting with '.' inside a child",
          frameBytes(replaced("<SHAPE points", "<OTHER><.b/></OTHER><SHAPE points")) },
    };
    ASSERT_TRUE(goodText.contains("<UVO>")) << goodText;

    for (const auto& c : cases)
    {
        // A fresh, dirtied processor per case, so one case cannot leave state that hides the next.
        UvoAudioProcessor p;
        dirty(p);
        ASSERT_TRUE(p.canUndoShape());
        ASSERT_TRUE(p.canRedoShape());
        const auto before = fingerprint(p);
        p.setStateInformation(c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE(fingerprint(p) == before) << c.name;
    }

    UvoAudioProcessor p;
    dirty(p);
    const auto before = fingerprint(p);
    // A null pointer with a non-zero size and a negative size must both be refused without reading
    // the data.
    p.setStateInformation(nullptr, 100);
    p.setStateInformation(good.getData(), -5);
    EXPECT_TRUE(fingerprint(p) == before);
}

TEST(SavedState, AcceptedBlocksWithMissingOrOddParts)
{
    UvoAudioProcessor reference;
    const auto goodText = xmlTextOf(save(reference));
    const juce::String defaultPoints = "0,0,0.550000012;0.600000024,1,0;1,1,0";

    struct Case
    {
        const char* name;
        juce::String text;
        juce::String expectedPoints;
    };
    const std::vector<Case> cases {
        { "no SHAPE", goodText.replace("<SHAPE points=\"" + defaultPoints + "\"/>", ""), defaultPoints },
        { "junk points", goodText.replace(defaultPoints, "junk"), defaultPoints },
        { "no points property", goodText.replace("points=\"" + defaultPoints + "\"", ""), defaultPoints },
        { "two-point curve", goodText.replace(defaultPoints, "0,0;1,1"), "0,0,0;1,1,0" },
        { "not-a-number points", goodText.replace(defaultPoints, "0,nan,nan;1,inf,-inf"), "0,0,0;1,1,-1" },
        { "lower-case root", goodText.replace("<UVO>", "<uvo>").replace("</UVO>", "</uvo>"), defaultPoints },
        { "mixed-case root", goodText.replace("<UVO>", "<Uvo>").replace("</UVO>", "</Uvo>"), defaultPoints },
        { "every kind of reference",
          goodText.replace("<SHAPE",
                           "<EXTRA note=\"a&#10;b&amp;&lt;&gt;&quot;&apos;&#xE9;&#XE9;&#233;&#x1F600;\"/><SHAPE"),
          defaultPoints },
        { "a comment and a few more elements", goodText.replace("<SHAPE", "<!-- <a> </a> --><X><Y/></X><Y/><Y/><SHAPE"),
          defaultPoints },
    };

    for (const auto& c : cases)
    {
        UvoAudioProcessor p;
        dirty(p);
        const int versionBefore = p.readShapeVersion();
        restore(p, frame(c.text));
        EXPECT_EQ(Uvo::shapeToString(p.readCustomShape().shape), c.expectedPoints) << c.name;
        EXPECT_FALSE(p.canUndoShape()) << c.name;
        EXPECT_FALSE(p.canRedoShape()) << c.name;
        EXPECT_EQ(p.readShapeVersion(), versionBefore + 1) << c.name;
        // amount comes from the block (80), not from dirty (42.5), in every case.
        EXPECT_EQ(plainValue(p, "amount"), 80.0f) << c.name;
        // The tree is always stored and saved with the root "UVO", whatever case the block used.
        EXPECT_EQ(p.apvts.state.getType().toString(), "UVO") << c.name;
        EXPECT_TRUE(xmlTextOf(save(p)).contains("<UVO>")) << c.name;
    }
}

TEST(SavedState, NonFiniteParameterValuesFallBackToTheDefault)
{
    UvoAudioProcessor reference;
    auto text = xmlTextOf(save(reference));
    // nan and inf replace the saved amount and crossover values. Both fall back to the defaults 80
    // and 150, not to dirty's 42.5 and 640.
    text = text.replace("<PARAM id=\"amount\" value=\"80.0\"/>", "<PARAM id=\"amount\" value=\"nan\"/>")
               .replace("<PARAM id=\"crossover\" value=\"150.0\"/>", "<PARAM id=\"crossover\" value=\"inf\"/>");
    ASSERT_TRUE(text.contains("value=\"nan\"")) << text;
    ASSERT_TRUE(text.contains("value=\"inf\"")) << text;

    UvoAudioProcessor p;
    dirty(p);
    restore(p, frame(text));
    EXPECT_EQ(plainValue(p, "amount"), 80.0f);
    EXPECT_EQ(plainValue(p, "crossover"), 150.0f);
    for (const auto* id : ParamIds::all)
        EXPECT_TRUE(std::isfinite(plainValue(p, id))) << id;
}

TEST(SavedState, GridRules)
{
    UvoAudioProcessor reference;
    const auto goodText = xmlTextOf(save(reference));
    ASSERT_TRUE(goodText.contains("<EDITOR grid=\"8\"/>"));

    struct Case
    {
        juce::String editor;
        int expected;
    };
    // Traced outcomes: values are clamped to 0..32, so 100 and 1e3 give 32, and -5 gives 0.
    // Fractions truncate, so 12.7 gives 12 and 1.6e1 gives 16. Text that does not parse, nan and
    // 1e400 give 0. An EDITOR without a grid gives the default 8. With no EDITOR at all, the
    // existing 16 is kept.
    const std::vector<Case> cases {
        { "<EDITOR grid=\"12\"/>", 12 },
        { "<EDITOR grid=\"-5\"/>", 0 },
        { "<EDITOR grid=\"100\"/>", 32 },
        { "<EDITOR grid=\"abc\"/>", 0 },
        { "<EDITOR/>", 8 },
        { "", 16 },
        { "<EDITOR grid=\"4\"/>", 4 },
        { "<EDITOR grid=\"0\"/>", 0 },
        { "<EDITOR grid=\"99999999999\"/>", 32 },
        { "<EDITOR grid=\"-99999999999\"/>", 0 },
        { "<EDITOR grid=\"32\"/>", 32 },
        { "<EDITOR grid=\"1e3\"/>", 32 },
        { "<EDITOR grid=\"1.6e1\"/>", 16 },
        { "<EDITOR grid=\"12.7\"/>", 12 },
        { "<EDITOR grid=\"-1e3\"/>", 0 },
        { "<EDITOR grid=\"99999999999999999999999\"/>", 32 },
        { "<EDITOR grid=\"-99999999999999999999999\"/>", 0 },
        { "<EDITOR grid=\"1e400\"/>", 0 },
        { "<EDITOR grid=\"nan\"/>", 0 },
        { "<EDITOR grid=\" 4\"/>", 4 },
    };
    for (const auto& c : cases)
    {
        UvoAudioProcessor p;
        // 16 is set first so the case without an EDITOR can show the existing value surviving.
        p.gridDivisions.store(16);
        restore(p, frame(goodText.replace("<EDITOR grid=\"8\"/>", c.editor)));
        EXPECT_EQ(p.gridDivisions.load(), c.expected) << c.editor;
    }
}

// A host may save on its own thread while the editor edits the curve. Every
// saved curve must be one that was set, never a mix of two.
TEST(SavedState, SaveOffTheMessageThreadNeverCopiesAHalfWrittenCurve)
{
    UvoAudioProcessor p;
    Uvo::ShapeData low, high;
    // The maximum number of points, every one with a different y and curvature in low and high, so
    // a copy caught mid-write would match neither string.
    low.numPoints = high.numPoints = Uvo::maxShapePoints;
    for (int i = 0; i < Uvo::maxShapePoints; ++i)
    {
        const float x = (float) i / (Uvo::maxShapePoints - 1);
        low.points[(size_t) i] = { x, 0.25f, 0.0f };
        high.points[(size_t) i] = { x, 0.75f, 0.5f };
    }
    const auto lowText = Uvo::shapeToString(low);
    const auto highText = Uvo::shapeToString(high);
    p.setCustomShape(low);

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> saves { 0 };
    std::thread saver(
        [&]
        {
            while (!stop.load())
            {
                juce::MemoryBlock block;
                p.getStateInformation(block);
                const auto xml = juce::parseXML(xmlTextOf(block));
                const auto points = xml->getChildByName("SHAPE")->getStringAttribute("points");
                if (points != lowText && points != highText)
                    ++torn;
                ++saves;
            }
        });

    // At least 400 edits, and more until the saver has finished 50 saves, so the two threads
    // overlap on slow machines too.
    for (int i = 0; i < 400 || saves.load() < 50; ++i)
        p.setCustomShape((i & 1) ? low : high);
    stop = true;
    saver.join();
    EXPECT_EQ(torn.load(), 0);
}

// A host restoring on its own thread while the editor edits: the two publish
// the table the audio thread plays through one exchange, which has a single
// writer. Every block the audio thread plays must take one whole curve.
//
// At 1 kHz the gain may move a full swing per sample, so with the amount at
// 100 % every output sample is 1 minus the depth read from the table: a block
// played from one flat curve is one value throughout, 0.25 or 0.75.
TEST(SavedState, RestoreOffTheMessageThreadAndEditsNeverPublishAtOnce)
{
    UvoAudioProcessor p;
    // At 1000 Hz the gain may move a full swing per sample, as the comment above the test needs.
    p.prepareToPlay(1000.0, 256);
    const auto flat = [](float level)
    {
        Uvo::ShapeData s;
        s.numPoints = 2;
        s.points[0] = { 0.0f, level, 0.0f };
        s.points[1] = { 1.0f, level, 0.0f };
        return s;
    };
    p.setParameterByName("amount", 100.0f);
    // Playing this curve gives 1 - 0.75 = 0.25. The edit below gives 1 - 0.25 = 0.75.
    p.setCustomShape(flat(0.25f)); // depth 0.75 everywhere
    const auto block = save(p);
    const auto edit = flat(0.75f); // depth 0.25 everywhere

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            // Keeps playing until told to stop and until at least 50 blocks have been checked.
            while (!stop.load() || blocks.load() < 50)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 1.0f, 256);
                p.processBlock(buffer, midi);
                const float first = buffer.getSample(0, 0);
                // A whole block starts at 0.25 or 0.75 and holds that value in every sample of
                // both channels.
                bool whole = first == 0.25f || first == 0.75f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        whole = whole && buffer.getSample(ch, i) == first;
                if (!whole)
                    ++torn;
                ++blocks;
            }
        });
    std::thread host(
        [&]
        {
            for (int i = 0; i < 300; ++i)
                p.setStateInformation(block.getData(), (int) block.getSize());
        });

    for (int i = 0; i < 300; ++i)
        p.setCustomShape(edit);
    // The host thread is joined before stop is set, so the audio thread plays through all 300
    // restores.
    host.join();
    stop = true;
    audio.join();

    EXPECT_EQ(torn.load(), 0);
    auto table = std::make_unique<VersionedTable>();
    p.readCustomTable(*table);
    // After all the contention, the published table still carries the current shape version.
    EXPECT_EQ(table->version, p.readShapeVersion());
}

// Two host threads restoring different blocks while a third saves: every save
// and the final state hold one block's parameters, curve and grid together,
// never one block's parameters beside another's curve.
TEST(SavedState, ConcurrentRestoresAndSavesNeverMixTwoBlocks)
{
    struct Variant
    {
        float amount;
        juce::String points;
        int grid;
    };
    // The two variants differ in amount, curve and grid, so any mix of two blocks matches neither.
    const Variant variants[] = { { 10.0f, "0,0.1,0;1,0.1,0", 4 }, { 90.0f, "0,0.9,0;1,0.9,0", 16 } };

    juce::MemoryBlock blocks[2];
    for (int v = 0; v < 2; ++v)
    {
        UvoAudioProcessor source;
        setPlain(source, "amount", variants[v].amount);
        source.setCustomShape(shapeOf(variants[v].points));
        source.gridDivisions.store(variants[v].grid);
        blocks[v] = save(source);
    }

    // Which variant a saved block holds; -1 for a mix.
    const auto variantOf = [&](const juce::MemoryBlock& block)
    {
        const auto xml = juce::parseXML(xmlTextOf(block));
        if (xml == nullptr)
            return -1;
        juce::String amount;
        for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
            if (param->getStringAttribute("id") == "amount")
                amount = param->getStringAttribute("value");
        const auto points = xml->getChildByName("SHAPE")->getStringAttribute("points");
        const auto grid = xml->getChildByName("EDITOR")->getIntAttribute("grid");
        for (int v = 0; v < 2; ++v)
            if (amount.getFloatValue() == variants[v].amount
                && points == Uvo::shapeToString(shapeOf(variants[v].points)) && grid == variants[v].grid)
                return v;
        return -1;
    };
    ASSERT_EQ(variantOf(blocks[0]), 0);
    ASSERT_EQ(variantOf(blocks[1]), 1);

    UvoAudioProcessor p;
    // Starting from block 0 means the saver never sees the defaults, which would match neither
    // variant and count as mixed.
    restore(p, blocks[0]);
    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 };
    std::thread saver(
        [&]
        {
            while (!stop.load())
                if (variantOf(save(p)) < 0)
                    ++mixed;
        });
    std::thread first(
        [&]
        {
            // This thread restores 0, 1, 0, ... while the main thread restores 1, 0, 1, ..., so
            // the two always restore different blocks at the same step.
            for (int i = 0; i < 1000; ++i)
                restore(p, blocks[i & 1]);
        });
    for (int i = 0; i < 1000; ++i)
        restore(p, blocks[(i + 1) & 1]);
    first.join();
    stop = true;
    saver.join();

    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GE(variantOf(save(p)), 0);
    // The parameters must agree with whichever variant the curve and grid of the final save show.
    EXPECT_EQ(plainValue(p, "amount"), variants[variantOf(save(p))].amount);
}
