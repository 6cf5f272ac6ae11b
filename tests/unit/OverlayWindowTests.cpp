// The MES COURBES menu and the overlays in a real window, on an Xvfb that the test process
// starts for itself (common/VirtualDisplay.h). Writes shape_menu_window.png.

#include "common/TempHome.h"
#include "common/VirtualDisplay.h"
#include "editor/UvoContent.h"
#include "editor/look/LiquidLook.h"
#include "editor/look/UiCaches.h"
#include "engine/UvoAudioProcessor.h"
#include "unit/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace
{
// JUCE looks up the window manager's atoms without creating them and passes a missing one on
// to X, which a bare X server (no window manager) rejects. Creating them first lets windows
// open there; a real desktop has them all.
void createWindowManagerAtoms()
{
#if JUCE_LINUX
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*)(void*, const char*, int);

    static void* const display = []() -> void*
    {
        auto* x11 = dlopen("libX11.so.6", RTLD_LAZY);
        auto* open = x11 != nullptr ? reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay")) : nullptr;
        auto* intern = x11 != nullptr ? reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom")) : nullptr;
        auto* connection = open != nullptr ? open(nullptr) : nullptr;

        if (connection != nullptr && intern != nullptr)
            for (const auto* name :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                   "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                   "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
                   "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
                intern(connection, name, 0);

        return connection; // left open: the atoms outlive it anyway, the test run is short
    }();
    juce::ignoreUnused(display);
#endif
}

UVO_REAL_WINDOW_SUITE(OverlayWindow);

class OverlayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UVO_REQUIRE_REAL_DISPLAY();
        if (!home.available())
            GTEST_SKIP() << "needs a home folder the test can redirect";

        createWindowManagerAtoms();
        content = std::make_unique<UvoContent>(processor);
        content->setBounds(100, 100, UvoContent::designWidth, UvoContent::designHeight);
        content->addToDesktop(0);
        content->setVisible(true);
        content->toFront(true);
        pumpMessages(200);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(100);
        content.reset();
        pumpMessages(100);
    }

    // Any desktop window but the panel's own that takes clicks: the open menu. (On Windows JUCE
    // draws a menu's shadow in desktop windows of its own, which take none.)
    static juce::Component* menuWindow(const juce::Component* except, const juce::Component* alsoExcept = nullptr)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* c = desktop.getComponent(i);
            bool takesClicks = false, childrenTakeClicks = false;
            c->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
            if (c != except && c != alsoExcept && c->isShowing() && takesClicks)
                return c;
        }
        return nullptr;
    }

    const UiCacheGuard uiCaches;
    TempHome home;
    UvoAudioProcessor processor;
    std::unique_ptr<UvoContent> content;
};

TEST_F(OverlayWindow, TheCurveMenuOpensInTheInterfaceLook)
{
    for (const auto* name : { "Kick.uvoshape", "Pompe lente.uvoshape", "\xc3\xa9t\xc3\xa9.uvoshape" })
        home.writeCurveFile(juce::String::fromUTF8(name), "<UVOSHAPE points=\"0,0,0;1,1,0\"/>");

    const auto before = processor.readShapeVersion();
    content->myCurvesButton.triggerClick();
    pumpMessages(300);

    auto* window = menuWindow(content.get());
    ASSERT_NE(window, nullptr) << "no menu window opened";
    EXPECT_NE(dynamic_cast<LiquidLook*>(&window->getLookAndFeel()), nullptr)
        << "the menu is drawn in JUCE's default look";
    EXPECT_GE(window->getWidth(), 220);

    // Next to the button.
    const auto button = content->myCurvesButton.getScreenBounds();
    EXPECT_LT(std::abs(window->getScreenBounds().getCentreX() - button.getCentreX()), window->getWidth());

    const auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 2.0f);
    const auto file = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                          .getParentDirectory()
                          .getChildFile("shape_menu_window.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));

    // Dismissing changes nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages(200);
    EXPECT_EQ(processor.readShapeVersion(), before);
    EXPECT_FALSE(content->topLine().isStatus);
}

// The editor window closes (host shortcut, project closed) while the menu is open: the menu
// goes with it instead of staying on screen without its look, and a later choice does nothing.
TEST_F(OverlayWindow, TheCurveMenuClosesWithTheEditor)
{
    home.writeCurveFile("Kick.uvoshape", "<UVOSHAPE points=\"0,0,0;1,1,0\"/>");
    const auto before = processor.readShapeVersion();

    content->myCurvesButton.triggerClick();
    pumpMessages(300);
    const juce::Component::SafePointer<juce::Component> window(menuWindow(content.get()));
    ASSERT_NE(window, nullptr) << "no menu window opened";

    content.reset();
    EXPECT_TRUE(window == nullptr || !window->isVisible()) << "the menu is still showing";
    pumpMessages(300);
    EXPECT_EQ(window, nullptr) << "the menu window is still there";
    EXPECT_EQ(processor.readShapeVersion(), before);
}

// Only the editor whose menu is open takes a menu with it: closing another plug-in window,
// whose own menu was answered long ago, leaves it open.
TEST_F(OverlayWindow, ClosingAnotherEditorLeavesTheMenuOpen)
{
    UvoAudioProcessor otherProcessor;
    auto other = std::make_unique<UvoContent>(otherProcessor);
    other->setBounds(100, 520, UvoContent::designWidth, UvoContent::designHeight);
    other->addToDesktop(0);
    other->setVisible(true);
    pumpMessages(200);

    other->myCurvesButton.triggerClick();
    pumpMessages(300);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages(200);

    content->myCurvesButton.triggerClick();
    pumpMessages(300);
    const juce::Component::SafePointer<juce::Component> window(menuWindow(content.get(), other.get()));
    ASSERT_NE(window, nullptr) << "no menu window opened";

    other.reset();
    pumpMessages(200);
    EXPECT_TRUE(window != nullptr && window->isVisible()) << "the other editor closed this one's menu";
}

TEST_F(OverlayWindow, OverlaysTakeTheKeyboardFocusOnceShown)
{
    content->openSavePanel();
    ASSERT_NE(content->shownSavePanel(), nullptr);
    pumpMessages(200);

    auto& editor = content->shownSavePanel()->getNameEditor();
    EXPECT_TRUE(editor.hasKeyboardFocus(false));
    EXPECT_EQ(editor.getHighlightedText(), "Ma courbe") << "typing replaces the name";

    content->shownSavePanel()->cancel();
    pumpMessages(100);
    ASSERT_EQ(content->shownSavePanel(), nullptr);

    content->showAbout();
    ASSERT_NE(content->shownAboutPanel(), nullptr);
    pumpMessages(200);
    EXPECT_TRUE(content->shownAboutPanel()->hasKeyboardFocus(false));
}

TEST_F(OverlayWindow, ClosingThePanelWithItsCurveMenuOpenClosesTheMenu)
{
    // A host may close the plug-in window while MES COURBES is open; the menu is drawn in the
    // panel's look and must not outlive it.
    content->myCurvesButton.triggerClick();
    pumpMessages(300);
    ASSERT_NE(menuWindow(content.get()), nullptr) << "no menu window opened";

    content.reset();
    pumpMessages(300);
    EXPECT_EQ(menuWindow(nullptr), nullptr) << "the menu stayed open after the panel closed";
}
} // namespace
