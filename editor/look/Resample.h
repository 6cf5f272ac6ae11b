#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Bilinear enlargement of one image into another of the same pixel format, as JUCE's
// medium resampling quality draws it (pixel centres aligned, edges clamped), done separably:
// each source row is widened once, then every destination row blends two widened rows.
// `rows` is the caller's scratch space, sized on first use and kept between calls so that a
// steady size allocates nothing. Images of different pixel formats are left untouched.
//
// A width exactly twice the source's takes a shortcut with the same result: every widened pixel
// but the two end ones is then 3/4 of its nearer source pixel and 1/4 of the other.
enum class EnlargeShortcut
{
    allowed,
    none // the general path whatever the sizes, for the tests
};
void enlargeBilinear(const juce::Image& source, juce::Image& destination, std::vector<juce::uint16>& rows,
                     EnlargeShortcut shortcut = EnlargeShortcut::allowed);
