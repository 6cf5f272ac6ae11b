#pragma once

// Points the user's home folder at a fresh empty folder for as long as it lives, so user-curve
// tests never touch the real curve folder. Where JUCE reads $HOME on every call (Linux, macOS),
// $HOME itself is moved, so the tests also go through JUCE's own lookup. On Windows JUCE asks
// the shell for the user's profile folder, which no environment variable moves (USERPROFILE
// included): the curve code is handed the folder through its test hook instead.

#include "shapes/UserShapes.h"

#include <cstdlib>
#include <optional>
#include <string>

class TempHome
{
public:
    TempHome()
    {
        // A name no other test process can pick at the same moment: ctest runs many side by side,
        // and two of them sharing one home would delete it under each other.
        home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("uvo-home-" + juce::Uuid().toString());
        if (home.createDirectory().wasOk())
            point(home.getFullPathName());
        else
            home = juce::File();

        Uvo::detail::resetUserShapeFolderMoveOver();
    }

    ~TempHome()
    {
        restore();
        if (home != juce::File())
            home.deleteRecursively();

        Uvo::detail::resetUserShapeFolderMoveOver();
    }

    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool available() const { return home != juce::File(); }

    // Makes `path` the home folder the curve code sees until this object ends or points
    // elsewhere (an empty or missing path: a home that cannot be found).
    void point(const juce::String& path)
    {
#if JUCE_WINDOWS
        Uvo::detail::overrideHomeFolder(path);
#else
        if (!moved)
        {
            if (const auto* previous = std::getenv("HOME"))
                savedHome = std::string(previous);
            moved = true;
        }
        setenv("HOME", path.toRawUTF8(), 1);
#endif
    }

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
    void restore()
    {
#if JUCE_WINDOWS
        Uvo::detail::overrideHomeFolder(std::nullopt);
#else
        if (!moved)
            return;
        if (savedHome.has_value())
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
#endif
    }

    juce::File home;
    bool moved = false;
    std::optional<std::string> savedHome;
};
