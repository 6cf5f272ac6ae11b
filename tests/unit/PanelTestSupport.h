#pragma once

// Synthetic input for the overlay panels: mouse events at a point, key presses, and a way to
// run the messages that the panels and JUCE's text editor post to the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include "common/MessagePump.h"

namespace paneltest
{
inline juce::MouseEvent mouseAt(juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto pf = p.toFloat();
    return juce::MouseEvent(source, pf, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            now, pf, now, 1, false);
}

inline void click(juce::Component& c, juce::Point<int> p) { c.mouseDown(mouseAt(c, p)); }

inline juce::KeyPress key(int code, juce::ModifierKeys mods = {}) { return juce::KeyPress(code, mods, 0); }

inline juce::KeyPress character(juce::juce_wchar ch) { return juce::KeyPress((int) ch, {}, ch); }

// Whether this build can run posted messages from inside a test.
inline bool canPumpMessages()
{
#if JUCE_LINUX || JUCE_WINDOWS
    return true;
#else
    return false;
#endif
}

// Runs every message already posted (and those they post in turn, up to a bound).
inline void pumpMessages()
{
#if JUCE_LINUX || JUCE_WINDOWS
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
#endif
}
} // namespace paneltest
