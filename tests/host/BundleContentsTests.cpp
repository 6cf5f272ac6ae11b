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
