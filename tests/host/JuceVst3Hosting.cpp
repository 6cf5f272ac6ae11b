// JUCE's VST3 hosting for the host tests and the real-window benchmark
// (UvoVst3Hosting). The JUCE modules they share with the plug-in (UvoJuce) are
// built without plug-in hosting, since the plug-in hosts nothing; this unit adds
// the VST3 format on top of them, prepared the way juce_audio_processors.cpp
// prepares it. The library and its users build with JUCE_PLUGINHOST_VST3=1.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress
#endif

namespace juce
{
// As juce_audio_processors.cpp defines it for its hosting code.
template <typename Callback> void callOnMessageThread(Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;

    MessageManager::callAsync(
        [&callback, &completionEvent]
        {
            callback();
            completionEvent.signal();
        });

    completionEvent.wait();
}
} // namespace juce

// In this order: the format's code uses the flag cache.
#include <juce_audio_processors/utilities/juce_FlagCache.h>

#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
