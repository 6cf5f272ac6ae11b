#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The two ways the editor reaches outside the plug-in: showing a folder in the system's file
// browser and showing a web page in the default browser. Each goes through one replaceable
// function object, so that tests can stand in for the desktop. Message thread only.
namespace SystemShell
{
// Returns whether the system took the request.
using FolderOpener = std::function<bool(const juce::File&)>;
using PageOpener = std::function<bool(const juce::URL&)>;

// How long showing a folder waits for the system's opener to say whether it could, before
// taking an opener that is still running as one that took the folder. The wait blocks the
// message thread, so it stays short.
constexpr int folderOpenerWaitMs = 2000;

// The current openers. By default: on Linux and the BSDs, xdg-open run directly with the
// folder's path as its one argument (no command interpreter), its exit status awaited for at
// most folderOpenerWaitMs; elsewhere juce::File::startAsProcess. Pages go through
// juce::URL::launchInDefaultBrowser.
FolderOpener& folderOpener();
PageOpener& pageOpener();

// Calls the current opener; false when there is none.
bool openFolder(const juce::File& folder);
bool openWebPage(const juce::URL& page);

// Puts other openers in place for as long as it lives, then the previous ones back.
class ScopedOverride
{
public:
    ScopedOverride(FolderOpener folder, PageOpener page);
    ~ScopedOverride();

    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    FolderOpener previousFolder;
    PageOpener previousPage;
};
} // namespace SystemShell
