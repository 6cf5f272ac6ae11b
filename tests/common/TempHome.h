#pragma once

// Points $HOME at a fresh empty folder for as long as it lives (JUCE reads $HOME on every
// call), so user-curve tests never touch the real curve folder. Not available on Windows,
// where JUCE takes the home folder from the user profile: check available() and skip.

#include "shapes/UserShapes.h"

#include <cstdlib>
#include <optional>
#include <string>

class TempHome
{
public:
    TempHome()
    {
#if !JUCE_WINDOWS
        if (const auto* previous = std::getenv("HOME"))
            savedHome = std::string(previous);

        home = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("uvo-home", "", false);
        if (home.createDirectory().wasOk())
            setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        else
            home = juce::File();

        Uvo::detail::resetUserShapeFolderMoveOver();
#endif
    }

    ~TempHome()
    {
#if !JUCE_WINDOWS
        if (savedHome.has_value())
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");

        if (home != juce::File())
            home.deleteRecursively();

        Uvo::detail::resetUserShapeFolderMoveOver();
#endif
    }

    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool available() const { return home != juce::File(); }

    juce::File curveFolder() const { return home.getChildFile("Library/Audio/Presets/BRESK Darariv/Uvo/Courbes"); }

    // A curve file in the curve folder (created when missing) holding exactly this text.
    juce::File writeCurveFile(const juce::String& fileName, const juce::String& text) const
    {
        const auto folder = curveFolder();
        folder.createDirectory();
        const auto file = folder.getChildFile(fileName);
        file.replaceWithText(text, false, false, nullptr);
        return file;
    }

    juce::File root() const { return home; }

private:
    juce::File home;
    std::optional<std::string> savedHome;
};
