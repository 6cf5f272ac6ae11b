// "Ouvrir le dossier de mes courbes" with the system's own opener, replaced by a stand-in
// script on PATH that records the arguments it was given and exits as told.

#include "common/TempHome.h"
#include "editor/ShapeMenu.h"
#include "editor/SystemShell.h"
#include "editor/UvoContent.h"
#include "editor/look/Palette.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace
{
#if JUCE_LINUX || JUCE_BSD
constexpr bool opensThroughXdgOpen = true;
#else
constexpr bool opensThroughXdgOpen = false;
#endif

// A home folder whose name a shell would take for commands: each of them would leave a file
// named "injected..." in the current folder.
const char* const hostileHomeName = "it's \"mine\" $(touch injected1) `touch injected2`; touch injected3 & x";

class FolderOpener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!opensThroughXdgOpen)
            GTEST_SKIP() << "the folder is opened by the system's own call here, not by a program on PATH";
        if (!home.available())
            GTEST_SKIP() << "needs a home folder the test can redirect";
        if (!paneltest::canPumpMessages())
            GTEST_SKIP() << "needs to run posted messages";

#if JUCE_LINUX || JUCE_BSD
        userHome = home.root().getChildFile(hostileHomeName);
        ASSERT_TRUE(userHome.createDirectory().wasOk());
        setenv("HOME", userHome.getFullPathName().toRawUTF8(), 1);

        bin = home.root().getChildFile("bin");
        ASSERT_TRUE(bin.createDirectory().wasOk());
        // The one real program on PATH: what a shell would run from the folder's name.
        for (const auto* touch : { "/usr/bin/touch", "/bin/touch" })
            if (juce::File(touch).existsAsFile())
            {
                ASSERT_TRUE(juce::File(touch).createSymbolicLink(bin.getChildFile("touch"), true));
                break;
            }

        workFolder = home.root().getChildFile("work");
        ASSERT_TRUE(workFolder.createDirectory().wasOk());

        if (const auto* path = std::getenv("PATH"))
            savedPath = std::string(path);
        setenv("PATH", bin.getFullPathName().toRawUTF8(), 1);

        savedWorkFolder = juce::File::getCurrentWorkingDirectory();
        ASSERT_TRUE(workFolder.setAsCurrentWorkingDirectory());
#endif
        content = std::make_unique<UvoContent>(processor);
        content->setBounds(0, 0, UvoContent::designWidth, UvoContent::designHeight);
    }

    void TearDown() override
    {
        content.reset();
        paneltest::pumpMessages();

#if JUCE_LINUX || JUCE_BSD
        if (savedWorkFolder != juce::File())
            savedWorkFolder.setAsCurrentWorkingDirectory();

        if (savedPath.has_value())
            setenv("PATH", savedPath->c_str(), 1);
        else
            unsetenv("PATH");
#endif
    }

    // A stand-in "xdg-open": writes its argument count, then each argument followed by a
    // NUL byte, to the log, then runs the given tail (an exit status, a sleep ...).
    void installOpener(const juce::String& tail) const
    {
        ASSERT_FALSE(log().getFullPathName().containsAnyOf("'\\\"$`")) << "the log's path is quoted plainly";

        const auto script = bin.getChildFile("xdg-open");
        ASSERT_TRUE(script.replaceWithText(
            "#!/bin/sh\nPATH=/usr/bin:/bin\n{ printf '%s\\n' \"$#\"; printf '%s\\0' \"$@\"; } > '"
                + log().getFullPathName() + "'\n" + tail + "\n",
            false, false, "\n"));
        ASSERT_TRUE(script.setExecutePermission(true));
    }

    juce::File log() const { return bin.getChildFile("argv.log"); }

    // The arguments the opener was given, as it saw them (none when it never ran).
    std::optional<juce::StringArray> openerArguments() const
    {
        juce::MemoryBlock data;
        if (!log().loadFileAsData(data))
            return std::nullopt;

        const auto text = data.toString();
        const auto count = text.upToFirstOccurrenceOf("\n", false, false).getIntValue();
        auto rest = static_cast<const char*>(data.getData()) + text.indexOf("\n") + 1;
        const auto* const end = static_cast<const char*>(data.getData()) + data.getSize();

        juce::StringArray arguments;
        for (int i = 0; i < count && rest < end; ++i)
        {
            const auto length = std::char_traits<char>::length(rest);
            arguments.add(juce::String::fromUTF8(rest, (int) length));
            rest += length + 1;
        }
        return arguments;
    }

    void chooseOpenFolder()
    {
        content->showStatus({}, true);
        UvoContent::shapeMenuCallback(content.get(), Uvo::listUserShapes())(menuIdOpenFolder);
    }

    juce::File curveFolder() const { return userHome.getChildFile("Library/Audio/Presets/BRESK Darariv/Uvo/Courbes"); }

    const UiCacheGuard uiCaches;
    TempHome home;
    juce::File userHome, bin, workFolder, savedWorkFolder;
    std::optional<std::string> savedPath;
    UvoAudioProcessor processor;
    std::unique_ptr<UvoContent> content;
};

TEST_F(FolderOpener, ThePathIsTheOpenersOneArgumentAndNeverACommand)
{
    installOpener("exit 0");
    chooseOpenFolder();

    // The opener has finished when the choice returns. Were it started in the background, as
    // through a shell, this gives it the time to show what it did.
    for (int i = 0; i < 100 && !log().exists(); ++i)
        juce::Thread::sleep(20);
    juce::Thread::sleep(50);

    EXPECT_FALSE(content->topLine().isStatus) << content->topLine().text;
    EXPECT_TRUE(curveFolder().isDirectory());

    const auto arguments = openerArguments();
    ASSERT_TRUE(arguments.has_value()) << "the opener did not run";
    ASSERT_EQ(arguments->size(), 1) << arguments->joinIntoString("|");
    EXPECT_EQ((*arguments)[0], curveFolder().getFullPathName());
    EXPECT_TRUE((*arguments)[0].contains(hostileHomeName));

    EXPECT_EQ(workFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0)
        << "a part of the path ran as a command";
    EXPECT_EQ(userHome.getParentDirectory().findChildFiles(juce::File::findFiles, true, "injected*").size(), 0);
}

TEST_F(FolderOpener, AMissingOrFailingOpenerShowsDossier)
{
    const struct
    {
        const char* tail; // nullptr: no opener on PATH
        const char* what;
    } cases[] = {
        { nullptr, "no xdg-open" },
        { "exit 1", "xdg-open fails" },
        { "exit 4", "xdg-open finds no program for folders" },
        { "kill -KILL $$", "xdg-open dies" },
    };

    for (const auto& c : cases)
    {
        bin.getChildFile("xdg-open").deleteFile();
        if (c.tail != nullptr)
            installOpener(c.tail);

        chooseOpenFolder();
        EXPECT_EQ(content->topLine().text, "DOSSIER ?") << c.what;
        EXPECT_EQ(content->topLine().colour, Palette::warm) << c.what;
    }
}

TEST_F(FolderOpener, AnOpenerStillRunningAfterTheWaitCountsAsOpened)
{
    // Some openers stay in the foreground with the file browser they started.
    installOpener("exec sleep 3 >/dev/null 2>&1"); // not holding the test's output open

    const auto start = juce::Time::getMillisecondCounterHiRes();
    chooseOpenFolder();
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_FALSE(content->topLine().isStatus) << content->topLine().text;
    EXPECT_GE(waited, SystemShell::folderOpenerWaitMs - 50.0);
    EXPECT_LT(waited, SystemShell::folderOpenerWaitMs + 1500.0) << "the message thread waits a bounded time";
}
} // namespace
