#pragma once

#include <juce_core/juce_core.h>

// The plug-in's version as the build states it: CMake's project version, which JUCE hands to
// the plug-in's code as JucePlugin_VersionString and to hosts through the VST3 module. Texts
// that show the version take it from here, so they cannot drift from what hosts see.
#ifndef JucePlugin_VersionString
#error "JucePlugin_VersionString comes from the plug-in target's compile definitions"
#endif

namespace ProductInfo
{
inline juce::String version() { return JucePlugin_VersionString; }

// "v1.2.3", as the panel's top line and the About panel show it.
inline juce::String versionLabel() { return "v" + version(); }

// The source archive published with each release: the product name with its spaces made
// dashes, then the version ("Uvo-1.2.3-source.zip"). `make source-archive` writes this name.
inline juce::String sourceArchiveName(const juce::String& productName, const juce::String& productVersion)
{
    return productName.replace(" ", "-") + "-" + productVersion + "-source.zip";
}
} // namespace ProductInfo
