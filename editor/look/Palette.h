#pragma once

#include <juce_graphics/juce_graphics.h>

// The seven colours of the interface. Every painter of the editor reads them from here.
namespace Palette
{
inline const juce::Colour background { 0xff04121au };
inline const juce::Colour ink { 0xffdcecf1u };
inline const juce::Colour deep { 0xff1a7f99u };
inline const juce::Colour white { 0xffffffffu };
inline const juce::Colour accent { 0xff4be3d6u };
inline const juce::Colour dim { 0xff6f8f9bu };
inline const juce::Colour warm { 0xffff8a65u };
} // namespace Palette
