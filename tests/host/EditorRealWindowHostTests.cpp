// The plug-in's editor in a real desktop window, as a DAW opens it: the host embeds the
// plug-in's view, the plug-in's timer runs through the host's event loop, the host resizes the
// window through the view's size constraint, and windows open and close in any order.

#include "common/MessagePump.h"
#include "common/VirtualDisplay.h"
#include "host/HostFixture.h"
#include "host/StderrCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace
{
// One plug-in instance with its editor in a window of its own on the desktop.
struct PluginWindow
{
    explicit PluginWindow(std::unique_ptr<juce::AudioPluginInstance> instance) : plugin(std::move(instance)) {}

    ~PluginWindow()
    {
        close();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    bool open()
    {
        editor.reset(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return false;
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setTopLeftPosition(40, 40);
        editor->setVisible(true);
        return editor->getPeer() != nullptr;
    }

    void close() { editor.reset(); }

    juce::Rectangle<int> resizeTo(int width, int height)
    {
        editor->setSize(width, height);
        pumpMessages(100);
        return { editor->getWidth(), editor->getHeight() };
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<PluginWindow> loadWindow()
{
    auto instance = host::load();
    if (instance == nullptr)
        return nullptr;
    instance->prepareToPlay(48000.0, 512);
    return std::make_unique<PluginWindow>(std::move(instance));
}

UVO_REAL_WINDOW_SUITE(EditorRealWindow);

class EditorRealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UVO_REQUIRE_REAL_DISPLAY();
        ASSERT_FALSE(juce::Desktop::getInstance().getDisplays().displays.isEmpty()) << "no screen on the display";
    }

    void TearDown() override
    {
        const auto log = capture.finish();
        EXPECT_FALSE(log.contains("JUCE Assertion failure")) << log;
        EXPECT_FALSE(log.contains("Leaked objects")) << log;
    }

    host::StderrCapture capture;
};
} // namespace

TEST_F(EditorRealWindow, OpensRunsAndResizesWithinItsLimitsAtItsRatio)
{
    auto window = loadWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->open());
    pumpMessages(400); // about 25 ticks of the editor's timer, with their paints
    EXPECT_EQ(window->editor->getWidth(), 920);
    EXPECT_EQ(window->editor->getHeight(), 400);

    struct Case
    {
        int askedWidth, askedHeight, width, height;
    };
    const Case cases[] = {
        { 500, 200, 644, 280 },
        { 1380, 600, 1380, 600 },
        { 2000, 1000, 1840, 800 },
        // Shapes inside the limits that only the ratio of 2.3 corrects.
        { 1200, 400, 920, 400 },
        { 1000, 800, 1000, 435 },
        { 700, 700, 700, 305 },
    };
    for (const auto& c : cases)
    {
        const auto size = window->resizeTo(c.askedWidth, c.askedHeight);
        EXPECT_EQ(size.getWidth(), c.width) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_EQ(size.getHeight(), c.height) << c.askedWidth << " x " << c.askedHeight;
        pumpMessages(150);
    }

    window->close();
    pumpMessages(100);
}

TEST_F(EditorRealWindow, ClosingAndReopeningTwiceAndTwoWindowsAtOnce)
{
    auto first = loadWindow();
    ASSERT_NE(first, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(first->open()) << "round " << round;
        pumpMessages(200);
        first->close();
        pumpMessages(50);
    }

    auto second = loadWindow();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->open());
    ASSERT_TRUE(second->open());
    pumpMessages(250);

    // The window left open keeps drawing from the shared caches after the other closes.
    first->close();
    pumpMessages(250);
    second->resizeTo(1380, 600);
    pumpMessages(250);

    ASSERT_TRUE(first->open());
    pumpMessages(150);
    second->close();
    pumpMessages(150);
    first->close();
    pumpMessages(50);
}
