/*
 * Tests the user curve library: where its folder sits under the home folder and how typed names
 * become file names. It also covers saving each curve as a small XML document, listing the folder,
 * reading curves back, and refusing malformed, oversized or non-plain files. Finally it checks the
 * once-per-run copy of an older curve folder. The fixture gives each test an empty temporary home
 * from which every expected path is built. A loaded curve is compared bit for bit with the one
 * saved, and every refused load must leave its target record untouched.
 */
#include "common/TempHome.h"
#include "shapes/UserShapes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace
{
using Uvo::ShapeData;

// Runs each test with the home folder pointing at a fresh empty folder (see
// TempHome) and with the once-per-run move-over not yet attempted.
class UserShapes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT inside SetUp stops the test before its body runs; home keeps the temporary
        // root, so expected paths stay fixed even after setHome points elsewhere.
        temporaryHome = std::make_unique<TempHome>();
        ASSERT_TRUE(temporaryHome->available());
        home = temporaryHome->root();
    }

    void TearDown() override { temporaryHome.reset(); }

    // Changes only where the code under test looks for the home folder; the home member keeps the
    // original root, which the last test uses to point back.
    void setHome(const juce::String& path) { temporaryHome->point(path); }

    juce::File presets() const { return home.getChildFile("Library/Audio/Presets"); }
    // Built independently of userShapeFolder, so the tests check its result instead of reusing it.
    juce::File expectedFolder() const { return presets().getChildFile("BRESK Darariv/Uvo/Courbes"); }
    juce::File olderFolder() const { return presets().getChildFile("Dorvane/Uvo/Courbes"); }

    // A four-point record already in sanitised form, so saving and loading should not change it.
    // seed varies only the first y so that two curves can be told apart, and 1/3 exercises exact
    // float storage.
    static ShapeData someShape(float seed)
    {
        ShapeData shape;
        shape.numPoints = 4;
        shape.points[0] = { 0.0f, seed, 0.3f };
        shape.points[1] = { 0.2f, 1.0f / 3.0f, -0.7f };
        shape.points[2] = { 0.65f, 0.1f, 1.0f };
        shape.points[3] = { 1.0f, 0.9f, 0.0f };
        return shape;
    }

    // memcmp over the whole record, entries past the count included; meaningful because the record
    // is plain floats and an int with no padding.
    static bool identical(const ShapeData& a, const ShapeData& b)
    {
        return std::memcmp(&a, &b, sizeof(ShapeData)) == 0;
    }

    // Creates the parent folder first; EXPECT rather than ASSERT reports a failed write but lets
    // the test go on.
    static juce::File writeFile(const juce::File& file, const juce::String& text)
    {
        EXPECT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }

    std::unique_ptr<TempHome> temporaryHome;
    juce::File home;
};

TEST_F(UserShapes, FolderLivesUnderTheHomeFolderAndIsNotCreatedByLooking)
{
    EXPECT_EQ(Uvo::userShapeFolder(), expectedFolder());
    EXPECT_EQ(Uvo::shapeFileFor("x"), expectedFolder().getChildFile("x.uvoshape"));
    EXPECT_TRUE(Uvo::listUserShapes().isEmpty());
    // Computing the folder and a file name, and listing an absent folder, must not create anything
    // in the home.
    EXPECT_FALSE(home.getChildFile("Library").exists());
}

TEST_F(UserShapes, SaveListAndReadBack)
{
    const auto shape = someShape(0.25f);
    // The blanks around the name are trimmed, so the file becomes "Pompe lente.uvoshape".
    ASSERT_TRUE(Uvo::saveUserShape("  Pompe lente  ", shape));

    const auto file = expectedFolder().getChildFile("Pompe lente.uvoshape");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(Uvo::shapeFileFor("Pompe lente"), file);

    const auto listed = Uvo::listUserShapes();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0], file);

    // The document: root UVOSHAPE, version then points, nothing else.
    const auto xml = juce::XmlDocument::parse(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "UVOSHAPE");
    // Exactly two attributes in this order and no child elements.
    ASSERT_EQ(xml->getNumAttributes(), 2);
    EXPECT_EQ(xml->getAttributeName(0), "version");
    EXPECT_EQ(xml->getAttributeValue(0), "1");
    EXPECT_EQ(xml->getAttributeName(1), "points");
    EXPECT_EQ(xml->getAttributeValue(1), Uvo::shapeToString(shape));
    EXPECT_EQ(xml->getNumChildElements(), 0);

    // back is default-constructed, so identical also requires the loader to leave unused entries
    // at their defaults.
    ShapeData back;
    ASSERT_TRUE(Uvo::loadUserShape(file, back));
    EXPECT_TRUE(identical(back, shape)); // bit-exact, nothing left beyond the count
}

TEST_F(UserShapes, SavingTwiceKeepsOneFileWithTheSecondCurve)
{
    ASSERT_TRUE(Uvo::saveUserShape("Twice", someShape(0.1f)));
    // " Twice" trims to the same name, so the second save replaces the first file.
    ASSERT_TRUE(Uvo::saveUserShape(" Twice", someShape(0.8f)));

    const auto listed = Uvo::listUserShapes();
    ASSERT_EQ(listed.size(), 1);

    ShapeData back;
    ASSERT_TRUE(Uvo::loadUserShape(listed[0], back));
    EXPECT_TRUE(back == someShape(0.8f));
    // Counting files and folders together shows that no temporary or backup file is left beside
    // the curve.
    EXPECT_EQ(expectedFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(UserShapes, NamesAreTrimmedAndLegalised)
{
    struct Case
    {
        juce::String name, fileName;
    };

    // "a #" loses the '#' to become "a ", and the blank is then trimmed. 127 a's plus " b" is 129
    // characters; cutting to 128 ends on the blank, which is trimmed too. A leading '~' is kept as
    // a plain character, and only the '/' of "~/x" goes.
    const Case cases[] = {
        { "  a b  ", "a b" },
        { "a #", "a" }, // legalising leaves a trailing blank: trimmed too
        { "# a", "a" },
        { "x/y\\z:w?", "xyzw" },
        { juce::String::fromUTF8("Dans l\xe2\x80\x99ombre"), juce::String::fromUTF8("Dans l\xe2\x80\x99ombre") },
        { juce::String::fromUTF8("Été"), juce::String::fromUTF8("Été") },
        { juce::String::repeatedString("a", 127) + " b", juce::String::repeatedString("a", 127) }, // cut at 128
        { "~test", "~test" }, // not a path from the home folder
        { "~", "~" },
        { "~/x", "~x" },
    };

    for (const auto& c : cases)
    {
        const auto file = Uvo::shapeFileFor(c.name);
        EXPECT_EQ(file.getParentDirectory(), expectedFolder()) << c.name;
        EXPECT_EQ(file.getFileName(), c.fileName + ".uvoshape") << c.name;
    }

    // Names that come out empty are refused and write nothing.
    for (const auto* name : { "", "   ", "#@:", "# #", " / \\ ", "\t", ".", "..", "../..", " . \x01" })
    {
        // These names come out empty once illegal characters, control characters and leading dots
        // are removed and blanks trimmed. For example, " . \x01" loses the control byte, then the
        // dot, then the blanks. Refusing them also leaves the Library folder uncreated.
        EXPECT_FALSE(Uvo::saveUserShape(name, someShape(0.5f))) << '"' << name << '"';
        EXPECT_FALSE(home.getChildFile("Library").exists()) << '"' << name << '"';
    }
}

TEST_F(UserShapes, NamesThatLookLikePathsStayInTheFolder)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory().getFullPathName();
    juce::StringArray names { "~test", "~", "../x", "..", "~root" };
    // "../x" loses its slash and its leading dots, leaving "x".
    juce::StringArray fileNames { "~test", "~", "x", {}, "~root" }; // ".." is no name at all

    for (int i = 0; i < names.size(); ++i)
    {
        const auto shape = someShape(0.1f * static_cast<float>(i));

        if (fileNames[i].isEmpty())
        {
            EXPECT_FALSE(Uvo::saveUserShape(names[i], shape)) << names[i];
            // The path is joined as a string so that no File parsing resolves ".."; the check is
            // that no file appeared at that spot.
            EXPECT_FALSE(juce::File(expectedFolder().getFullPathName() + juce::File::getSeparatorString() + names[i]
                                    + ".uvoshape")
                             .exists())
                << names[i];
            continue;
        }

        ASSERT_TRUE(Uvo::saveUserShape(names[i], shape)) << names[i];

        // Outside any path parsing: where the file must be, and where a
        // leading "~" or dots used to send it.
        const juce::File file(expectedFolder().getFullPathName() + juce::File::getSeparatorString() + fileNames[i]
                              + ".uvoshape");
        EXPECT_TRUE(file.existsAsFile()) << names[i];
        EXPECT_EQ(Uvo::shapeFileFor(names[i]), file) << names[i];
        // A name starting with '~' or dots must not be taken relative to the current working
        // directory either.
        EXPECT_FALSE(juce::File(cwd + juce::File::getSeparatorString() + names[i] + ".uvoshape").exists()) << names[i];

        const auto listed = Uvo::listUserShapes();
        ASSERT_TRUE(listed.contains(file)) << names[i];

        ShapeData back;
        ASSERT_TRUE(Uvo::loadUserShape(listed[listed.indexOf(file)], back)) << names[i];
        EXPECT_TRUE(identical(back, shape)) << names[i];
    }

    // Four of the five names are saved, and a recursive search of the whole temporary home finds
    // just those four files.
    EXPECT_EQ(Uvo::listUserShapes().size(), names.size() - 1);
    EXPECT_EQ(home.findChildFiles(juce::File::findFiles, true).size(), names.size() - 1); // nothing elsewhere
}

// What a pasted or typed name becomes: no control character reaches the file name, no name
// makes a hidden file, and every name leaves room within the file system's 255 bytes for
// ".uvoshape" and for the temporary file written beside the curve while saving.
TEST_F(UserShapes, NamesLoseControlCharactersLeadingDotsAndExcessBytes)
{
    const auto utf8 = [](const char* text) { return juce::String::fromUTF8(text); };
    const auto repeated = [](const juce::String& text, int times) { return juce::String::repeatedString(text, times); };
    const auto emoji = utf8("\xf0\x9f\x98\x80"); // 4 bytes
    const auto e = utf8("\xc3\xa9");             // 2 bytes
    const auto euro = utf8("\xe2\x82\xac");      // 3 bytes

    struct Case
    {
        // Against the 222-byte limit: 112 two-byte é make 224 bytes, cut to 111 (222 bytes). 60
        // four-byte emoji make 240, cut to 55 (220), since 56 would be 224. "a" plus 74 three-byte
        // euro signs is 223, cut to 73 (220). 110 é plus "  x" is 223, and the cut ends on the two
        // blanks, which are trimmed. Control characters, C1 ones included, are dropped anywhere,
        // but dots only at the start.
        juce::String name, legal;
    };

    // 222 bytes are left for the name: 255 less ".uvoshape" and the temporary file's suffix.
    const Case cases[] = {
        { "a\tb", "ab" },
        { "\x01x", "x" },
        { "line\r\nbreak", "linebreak" },
        { "x\x7f", "x" },
        { utf8("a\xc2\x85z"), "az" }, // U+0085, a C1 control
        { "\tnom\t", "nom" },
        { "../../x", "x" },
        { ".hidden", "hidden" },
        { ". . a", "a" },
        { "\t.x", "x" },
        { "a.b", "a.b" },
        { "a..", "a.." },
        { utf8("\xe2\x80\xa6suite"), utf8("\xe2\x80\xa6suite") }, // an ellipsis is no dot
        { repeated(emoji, 60), repeated(emoji, 55) },
        { repeated(e, 111), repeated(e, 111) },
        { repeated(e, 112), repeated(e, 111) },
        { "a" + repeated(euro, 74), "a" + repeated(euro, 73) }, // cut before a character, not inside it
        { repeated(e, 110) + "  x", repeated(e, 110) },         // and no blank left at the end
    };

    for (const auto& c : cases)
    {
        const auto legal = Uvo::legalShapeName(c.name);
        EXPECT_EQ(legal, c.legal) << c.name;
        // Checks the byte budget directly: the name plus ".uvoshape" plus a temporary suffix of
        // the length shown must fit in 255.
        EXPECT_LE(legal.getNumBytesAsUTF8() + std::strlen(".uvoshape") + std::strlen("_temp12345678 (99)"), 255u)
            << c.name;
        EXPECT_EQ(Uvo::shapeFileFor(c.name).getFileName(), c.legal + ".uvoshape") << c.name;
    }
}

// The longest names the save panel lets through are saved and read back like any other.
TEST_F(UserShapes, LongNamesAreSaved)
{
    const auto emoji = juce::String::fromUTF8("\xf0\x9f\x98\x80");
    // 60 emoji exceed the byte limit, so the stored name is cut to 55 emoji.
    const auto name = juce::String::repeatedString(emoji, 60);

    for (int i = 0; i < 2; ++i) // the second save replaces the first through a temporary file
    {
        const auto shape = someShape(0.2f + 0.5f * (float) i);
        ASSERT_TRUE(Uvo::saveUserShape(name, shape)) << i;

        const auto listed = Uvo::listUserShapes();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0], Uvo::shapeFileFor(name));
        EXPECT_TRUE(listed[0].getFileName().startsWith(juce::String::repeatedString(emoji, 55)));

        ShapeData back;
        ASSERT_TRUE(Uvo::loadUserShape(listed[0], back));
        EXPECT_TRUE(identical(back, shape)) << i;
    }
}

TEST_F(UserShapes, SaveFailsWhenTheFolderCannotBeCreated)
{
    // A plain file named Library blocks the folder path, so saving fails and nothing is listed.
    writeFile(home.getChildFile("Library"), "in the way");
    EXPECT_FALSE(Uvo::saveUserShape("x", someShape(0.5f)));
    EXPECT_TRUE(Uvo::listUserShapes().isEmpty());
}

TEST_F(UserShapes, ListHoldsOnlyCurveFilesSortedIgnoringCase)
{
    for (const auto* name : { "b", "A", "c" })
        ASSERT_TRUE(Uvo::saveUserShape(name, someShape(0.5f)));

    // None of these may be listed: a wrong extension, ".uvoshape" not at the end, a folder named
    // like a curve, and a curve inside a subfolder.
    writeFile(expectedFolder().getChildFile("notes.txt"), "x");
    writeFile(expectedFolder().getChildFile("old.uvoshape.bak"), "x");
    ASSERT_TRUE(expectedFolder().getChildFile("folder.uvoshape").createDirectory().wasOk());
    writeFile(expectedFolder().getChildFile("sub/inner.uvoshape"), "x");

    const auto listed = Uvo::listUserShapes();
    ASSERT_EQ(listed.size(), 3);
    // Sorting ignores case, so "A" and "b" interleave as letters rather than all upper case first.
    EXPECT_EQ(listed[0].getFileName(), "A.uvoshape");
    EXPECT_EQ(listed[1].getFileName(), "b.uvoshape");
    EXPECT_EQ(listed[2].getFileName(), "c.uvoshape");
}

TEST_F(UserShapes, NamesDifferingOnlyInCaseComeInAFixedOrder)
{
    // On a case-insensitive file system "a" and "A" are one file, so the expected order cannot
    // arise.
    if (!juce::File::areFileNamesCaseSensitive())
        GTEST_SKIP() << "\"a\" and \"A\" are one file here";

    // Saved in several orders, so that the folder hands them back differently.
    for (const auto& order : { juce::StringArray { "b", "aB", "A", "Ab", "a", "AB", "B", "ab" },
                               juce::StringArray { "ab", "B", "a", "AB", "A", "b", "Ab", "aB" } })
    {
        // Empties the folder, so each order starts with no files.
        ASSERT_TRUE(expectedFolder().deleteRecursively());

        for (const auto& name : order)
            ASSERT_TRUE(Uvo::saveUserShape(name, someShape(0.5f))) << name;

        juce::StringArray listed;
        for (const auto& file : Uvo::listUserShapes())
            listed.add(file.getFileNameWithoutExtension());

        // Ignoring case first, then upper case before lower case.
        EXPECT_EQ(listed.joinIntoString(" ").toStdString(), "A a AB Ab aB ab B b");
    }
}

TEST_F(UserShapes, ReadingRules)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool readable;
    };

    // Parsed into a default record, expected is what a successful load must give bit for bit. The
    // root name is matched ignoring case, and other versions and extra children are accepted.
    // points counts only as an attribute, and fewer than two points are refused, as
    // shapeFromString refuses them.
    const char* const points = "0,0.2,0.5;0.5,0.7,0;1,1,0";

    const Case cases[] = {
        { "lower-case root", "<uvoshape version=\"1\" points=\"0,0.2,0.5;0.5,0.7,0;1,1,0\"/>", true },
        { "mixed-case root", "<?xml version=\"1.0\"?>\n<UvoShape points=\"0,0.2,0.5;0.5,0.7,0;1,1,0\"/>", true },
        { "other version", "<UVOSHAPE version=\"7\" points=\"0,0.2,0.5;0.5,0.7,0;1,1,0\"><extra/></UVOSHAPE>", true },
        { "other root", "<UVOPRESET version=\"1\" points=\"0,0.2,0.5;0.5,0.7,0;1,1,0\"/>", false },
        { "no points", "<UVOSHAPE version=\"1\"/>", false },
        { "one point", "<UVOSHAPE version=\"1\" points=\"0,0.2\"/>", false },
        { "points as a child", "<UVOSHAPE version=\"1\"><points>0,0;1,1</points></UVOSHAPE>", false },
        { "unclosed element", "<UVOSHAPE version=\"1\" points=\"0,0;1,1\">", false },
        { "unterminated attribute", "<UVOSHAPE version=\"1\" points=\"0,0;1,1/>", false },
        { "unquoted attribute", "<UVOSHAPE points=0,0;1,1/>", false },
        { "not xml", "0,0.2,0.5;0.5,0.7,0;1,1,0", false },
        { "empty", "", false },
    };

    ShapeData expected;
    ASSERT_TRUE(Uvo::shapeFromString(points, expected));

    auto untouched = someShape(0.75f);
    // Entry 60, beyond the count, must survive every refused read and be reset by every accepted
    // one.
    untouched.points[60] = { 0.1f, 0.2f, 0.3f };

    for (const auto& c : cases)
    {
        // Each case rewrites the same file, so one case's text never carries into the next.
        const auto file = writeFile(expectedFolder().getChildFile("case.uvoshape"), c.text);
        auto target = untouched;
        EXPECT_EQ(Uvo::loadUserShape(file, target), c.readable) << c.name;
        EXPECT_TRUE(identical(target, c.readable ? expected : untouched)) << c.name;
    }

    auto target = untouched;
    EXPECT_FALSE(Uvo::loadUserShape(expectedFolder().getChildFile("missing.uvoshape"), target));
    // A folder named like a curve is refused too, and neither call touches target.
    EXPECT_FALSE(Uvo::loadUserShape(expectedFolder(), target)); // a folder
    EXPECT_TRUE(identical(target, untouched));
}

// Damaged or hostile files: refused, target untouched, nothing read past its
// end and no stack exhausted.
TEST_F(UserShapes, DamagedFilesAreRefusedSafely)
{
    const auto valid = juce::String("<UVOSHAPE version=\"1\" points=\"0,0.2,0.5;0.5,0.7,0;1,1,0\"/>");
    std::string deep, closes;
    // 100000 nested elements: a parser that recursed once per level could exhaust the stack, and
    // since they are never closed the file is invalid whatever else is read.
    for (int i = 0; i < 100000; ++i)
    {
        deep += "<a>";
        closes += "</a>";
    }
    // root opens an element that is never closed; closing tags hidden in a comment, CDATA or
    // DOCTYPE must not be counted against the deep elements that follow.
    const std::string root = "<UVOSHAPE points=\"0,0;1,1\">";

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const auto raw = [](const juce::String& text)
    { return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    const auto bytes = [](const std::string& text) { return juce::MemoryBlock(text.data(), text.size()); };
    auto badUtf8 = raw(valid);
    // Offset 30 is the first byte of the points value in valid.
    static_cast<char*>(badUtf8.getData())[30] = (char) 0xf8; // no UTF-8 lead byte
    // Cut before the closing quote, then two bytes of a three-byte sequence, so the file ends
    // inside both the attribute and a character.
    auto cutSequence = raw(valid.upToLastOccurrenceOf("\"", false, false));
    cutSequence.append("\xe2\x82", 2); // a sequence cut by the end of the file
    // Two points attributes with different values; the file must be refused rather than one of
    // them picked.
    auto duplicate = raw("<UVOSHAPE points=\"0,0;1,1\" points=\"0,1;1,0\"/>");

    const Case cases[] = {
        { "invalid lead byte", badUtf8 },
        { "sequence cut at the end", cutSequence },
        { "nested 100000 deep", raw("<UVOSHAPE points=\"0,0;1,1\">" + juce::String(deep)) },
        { "duplicate attribute", duplicate },
        { "closings in a comment", bytes(root + "<!--" + closes + "-->" + deep) },
        { "closings in CDATA", bytes(root + "<![CDATA[" + closes + "]]>" + deep) },
        { "closings in a DOCTYPE", bytes("<!DOCTYPE UVOSHAPE [" + closes + "]>" + root + deep) },
        { "quote in a closing tag", bytes(root + "<x></x \">" + deep) },
        { "hex reference cut at the end", bytes(root + "&#x") },
        { "hex reference cut in a value", bytes("<UVOSHAPE points=\"0,0;1,1&#x1F") },
        { "hex reference without digits", bytes("<UVOSHAPE points=\"0,0;1,1\" a=\"&#x;\"/>") },
        { "unknown entity", bytes("<UVOSHAPE points=\"0,0;1,1\" a=\"&unknown;\"/>") },
        { "lone ampersand", bytes("<UVOSHAPE points=\"0,0;1,1\" a=\"&\"/>") },
        { "attribute name starting with a digit", bytes("<UVOSHAPE 9x=\"1\" points=\"0,0;1,1\"/>") },
        { "child name starting with '-'", bytes(root + "<-y/></UVOSHAPE>") },
    };

    auto untouched = someShape(0.75f);
    for (const auto& c : cases)
    {
        const auto file = expectedFolder().getChildFile("damaged.uvoshape");
        ASSERT_TRUE(file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        auto target = untouched;
        EXPECT_FALSE(Uvo::loadUserShape(file, target)) << c.name;
        EXPECT_TRUE(identical(target, untouched)) << c.name;
    }

    // Far larger than any curve file: not read at all.
    const auto huge = expectedFolder().getChildFile("huge.uvoshape");
    {
        // The inner scope closes the stream before reading. The file holds a valid curve followed
        // by 20 blocks of 64 KiB of spaces, so only its size can cause the refusal.
        juce::FileOutputStream out(huge);
        ASSERT_TRUE(out.openedOk());
        out << valid;
        juce::MemoryBlock padding(1 << 16, true);
        std::memset(padding.getData(), ' ', padding.getSize());
        for (int i = 0; i < 20; ++i)
            out.write(padding.getData(), padding.getSize());
    }
    auto target = untouched;
    EXPECT_FALSE(Uvo::loadUserShape(huge, target));
    EXPECT_TRUE(identical(target, untouched));
}

// Something in the curve folder that is not a plain file (a pipe here; a link to a device
// alike) is refused without being opened: reading it would wait for a writer, or never end,
// on the message thread.
TEST_F(UserShapes, APipeNamedLikeACurveIsRefusedWithoutWaiting)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "needs named pipes in the file system";
#else
    ASSERT_TRUE(expectedFolder().createDirectory().wasOk());
    const auto pipe = expectedFolder().getChildFile("pipe.uvoshape");
    // mkfifo makes a named pipe; opening it for reading blocks until something opens it for
    // writing.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE(Uvo::listUserShapes().contains(pipe)) << "listed like any curve file";

    auto target = someShape(0.75f);
    std::atomic<bool> done { false };
    // loaded starts true, so only a load that actually returned false passes.
    bool loaded = true;
    // The load runs on its own thread so that a blocking open cannot stop the test itself.
    std::thread reader(
        [&]
        {
            loaded = Uvo::loadUserShape(pipe, target);
            done = true;
        });

    // Waits at most 200 times 10 ms, about two seconds.
    for (int i = 0; i < 200 && !done; ++i)
        juce::Thread::sleep(10);
    const bool finishedAlone = done;

    // A stuck reader is let go by opening the other end, so a failure cannot hang the run.
    if (!finishedAlone)
        close(open(pipe.getFullPathName().toRawUTF8(), O_WRONLY));
    // Opening and closing the write end lets a blocked reader finish its open and see end of file,
    // so join returns.
    reader.join();

    EXPECT_TRUE(finishedAlone) << "waited on the pipe";
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(identical(target, someShape(0.75f)));
#endif
}

TEST_F(UserShapes, OlderFolderIsCopiedAcrossOnce)
{
    // The subfolder shows that the copy takes nested folders too.
    writeFile(olderFolder().getChildFile("vieille.uvoshape"), "<UVOSHAPE points=\"0,0;1,1\"/>");
    writeFile(olderFolder().getChildFile("sous/autre.uvoshape"), "<UVOSHAPE points=\"0,1;1,0\"/>");

    // The first call of the run performs the copy.
    const auto folder = Uvo::userShapeFolder();
    EXPECT_TRUE(folder.getChildFile("vieille.uvoshape").existsAsFile());
    EXPECT_TRUE(folder.getChildFile("sous/autre.uvoshape").existsAsFile());
    EXPECT_TRUE(olderFolder().getChildFile("vieille.uvoshape").existsAsFile()); // left in place

    // Not again during this run, even once the new folder is gone.
    ASSERT_TRUE(folder.deleteRecursively());
    // Later calls return the same path without copying again, and listing does not recreate the
    // folder.
    EXPECT_EQ(Uvo::userShapeFolder(), folder);
    EXPECT_TRUE(Uvo::listUserShapes().isEmpty());
    EXPECT_FALSE(folder.exists());
}

TEST_F(UserShapes, OlderFolderNeverCopiedOverAnExistingOne)
{
    writeFile(olderFolder().getChildFile("a.uvoshape"), "<UVOSHAPE points=\"0,0;1,1\"/>");
    writeFile(olderFolder().getChildFile("b.uvoshape"), "<UVOSHAPE points=\"0,0;1,1\"/>");
    // The new folder already exists, holding its own a.uvoshape.
    writeFile(expectedFolder().getChildFile("a.uvoshape"), "mine");

    const auto folder = Uvo::userShapeFolder();
    EXPECT_EQ(folder.getChildFile("a.uvoshape").loadFileAsString(), "mine");
    // With the new folder present nothing is copied at all, not even b.uvoshape, which had no
    // counterpart there.
    EXPECT_FALSE(folder.getChildFile("b.uvoshape").exists());
}

TEST_F(UserShapes, NoHomeFolderMeansNoCurveFolder)
{
    writeFile(olderFolder().getChildFile("a.uvoshape"), "<UVOSHAPE points=\"0,0;1,1\"/>");

    // An empty home and a home that does not exist are both treated as having no home.
    for (const auto* badHome : { "", "/nonexistent-uvo-home/nobody" })
    {
        setHome(badHome);
        // Every call gives an empty File and saving fails, with no fallback to a relative path.
        EXPECT_EQ(Uvo::userShapeFolder(), juce::File()) << badHome;
        EXPECT_EQ(Uvo::shapeFileFor("x"), juce::File()) << badHome;
        EXPECT_TRUE(Uvo::listUserShapes().isEmpty()) << badHome;
        EXPECT_FALSE(Uvo::saveUserShape("x", someShape(0.5f))) << badHome;
    }

    EXPECT_FALSE(juce::File("/nonexistent-uvo-home").exists());
    // A relative fallback would have created the folder under the current working directory.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("Library/Audio/Presets/BRESK Darariv").exists());

    // Points back at the real temporary home, where the older folder still holds a.uvoshape.
    setHome(home.getFullPathName());
    EXPECT_FALSE(expectedFolder().exists()); // the run's move-over was used up
}
} // namespace
