// The plug-in's editor in a real desktop window, as a DAW opens it: the host embeds the
// plug-in's view, the plug-in's timer runs through the host's event loop, the host resizes the
// window through the view's size constraint, and windows open and close in any order.

#include "common/GestureLog.h"
#include "common/MessagePump.h"
#include "common/VirtualDisplay.h"
#include "host/FakePointer.h"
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

// Moves the pointer in small steps, letting both sides handle each one.
void glide(host::FakePointer& pointer, juce::Point<int> from, juce::Point<int> to, int steps = 8)
{
    for (int i = 1; i <= steps; ++i)
    {
        pointer.moveTo(from + (to - from) * i / steps);
        pumpMessages(20);
    }
}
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

// Closing the window while a knob is held: the host gets the end of every gesture it saw begin
// (a DAW writing touch automation would otherwise keep AMOUNT touched for good), and the next
// window takes its very first click (here, 1/16 of the rate selector). Real X input throughout:
// press, drag, close, release, reopen, click.
TEST_F(EditorRealWindow, ClosingDuringAKnobDragEndsTheGestureAndTheNextWindowTakesItsFirstClick)
{
    host::FakePointer pointer;
    if (const auto reason = pointer.unavailableReason(); reason.isNotEmpty())
        GTEST_SKIP() << reason;

    auto window = loadWindow();
    ASSERT_NE(window, nullptr);
    auto* amount = host::findParameter(*window->plugin, "Amount");
    auto* rate = host::findParameter(*window->plugin, "Rate");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(rate, nullptr);
    const float amountBefore = amount->getValue();
    const float rateBefore = rate->getValue(); // 1/4 by default
    ASSERT_NE(rateBefore, 0.0f);

    GestureLog log;
    window->plugin->addListener(&log);

    ASSERT_TRUE(window->open());
    pumpMessages(300);
    // At 920 x 400 the panel's units are pixels: the AMOUNT dial's middle and the 1/16 pill.
    const auto origin = window->editor->getScreenPosition();
    const auto dial = origin + juce::Point<int>(774, 120);
    const auto sixteenth = origin + juce::Point<int>(444, 324);

    pointer.moveTo(dial);
    pumpMessages(50);
    pointer.press();
    pumpMessages(50);
    glide(pointer, dial, dial - juce::Point<int>(0, 40));
    EXPECT_NE(amount->getValue(), amountBefore) << "the drag did not reach the knob";
    EXPECT_EQ(log.begun.joinIntoString(","), "Amount");

    window->close(); // the button is still down
    pumpMessages(100);
    pointer.release();
    pumpMessages(100);
    EXPECT_EQ(log.ended.joinIntoString(","), log.begun.joinIntoString(","));

    ASSERT_TRUE(window->open());
    pumpMessages(300);
    glide(pointer, dial - juce::Point<int>(0, 40), sixteenth);
    pointer.press();
    pumpMessages(50);
    pointer.release();
    pumpMessages(150);
    EXPECT_EQ(rate->getValue(), 0.0f) << "the first click in the new window was lost";
    EXPECT_EQ(log.ended.joinIntoString(","), log.begun.joinIntoString(","));

    window->close();
    pumpMessages(50);
    window->plugin->removeListener(&log);
}
