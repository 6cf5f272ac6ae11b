#include "host/HostFixture.h"

// The licence texts travel inside the bundle, as they are shipped beside the source.
TEST(BundleContents, CarriesTheLicenceAndTheThirdPartyNotices)
{
    const auto resources = host::bundle().getChildFile("Contents").getChildFile("Resources");
    const juce::File sources(UVO_SOURCE_DIR);

    for (const auto* name : { "LICENSE", "THIRD-PARTY-NOTICES" })
    {
        const auto shipped = resources.getChildFile(name);
        ASSERT_TRUE(shipped.existsAsFile()) << name;
        EXPECT_TRUE(shipped.hasIdenticalContentTo(sources.getChildFile(name))) << name;
    }

    EXPECT_TRUE(resources.getChildFile("LICENSE").loadFileAsString().startsWith("GNU AFFERO GENERAL PUBLIC LICENSE"));
    const auto notices = resources.getChildFile("THIRD-PARTY-NOTICES").loadFileAsString();
    EXPECT_TRUE(notices.contains("JUCE 7.0.5"));
    EXPECT_TRUE(notices.contains("Steinberg VST3 License"));
}

namespace
{
juce::String shippedNotices()
{
    return host::bundle().getChildFile("Contents/Resources/THIRD-PARTY-NOTICES").loadFileAsString();
}
} // namespace

// The notices name each VST3 SDK source that JUCE's VST3 client compiles into
// the module, read from the very JUCE this build uses, and the base/ and
// public.sdk/ ones do carry the BSD text the notices reproduce.
TEST(BundleContents, NoticesNameEverySdkSourceCompiledIn)
{
    const juce::File modules(UVO_JUCE_MODULES_DIR);
    const auto sdk = modules.getChildFile("juce_audio_processors/format_types/VST3_SDK");
    const auto headers = modules.getChildFile("juce_audio_processors/format_types/juce_VST3Headers.h");
    ASSERT_TRUE(headers.existsAsFile()) << headers.getFullPathName();
    const auto notices = shippedNotices();

    // The sources come after the headers-only branch of juce_VST3Headers.h.
    juce::StringArray lines;
    lines.addLines(headers.loadFileAsString());
    bool inSources = false;
    int compiledIn = 0;
    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();
        if (line.startsWith("#if JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY"))
            continue;
        if (line.startsWith("#endif // JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY"))
            break;
        if (line == "#else" && compiledIn == 0)
            inSources = true;
        if (! inSources || ! line.startsWith("#include <") || ! line.endsWith(".cpp>"))
            continue;

        const auto path = line.fromFirstOccurrenceOf("<", false, false).upToLastOccurrenceOf(">", false, false);
        const auto file = sdk.getChildFile(path);
        if (! file.existsAsFile())
            continue; // the branch for an older SDK

        ++compiledIn;
        EXPECT_TRUE(notices.contains(file.getFileName())) << path << " is compiled in but not named";
        if (path.startsWith("base/") || path.startsWith("public.sdk/"))
        {
            EXPECT_TRUE(file.loadFileAsString().contains("Redistribution and use in source and binary forms"))
                << path << " does not carry the BSD text the notices say it does";
        }
    }
    EXPECT_GE(compiledIn, 20) << "the list of SDK sources in juce_VST3Headers.h was not found";
    EXPECT_TRUE(notices.contains("3-clause BSD licence (VST3 SDK base/ and public.sdk/ files)"));
}

// The notices name each X11 client library JUCE's X11 code opens at run time.
TEST(BundleContents, NoticesNameTheX11LibrariesLoadedAtRunTime)
{
    const auto symbols = juce::File(UVO_JUCE_MODULES_DIR).getChildFile("juce_gui_basics/native/x11/juce_linux_X11_Symbols.h");
    ASSERT_TRUE(symbols.existsAsFile()) << symbols.getFullPathName();
    const auto notices = shippedNotices();

    auto text = symbols.loadFileAsString();
    int libraries = 0;
    for (auto at = text.indexOf("\"lib"); at >= 0; at = text.indexOf(at + 1, "\"lib"))
    {
        const auto name = text.substring(at + 1).upToFirstOccurrenceOf("\"", false, false);
        if (! name.contains(".so"))
            continue;
        ++libraries;
        EXPECT_TRUE(notices.contains(name.upToFirstOccurrenceOf(".so", false, false))) << name << " is not named";
    }
    EXPECT_GE(libraries, 5);
}
