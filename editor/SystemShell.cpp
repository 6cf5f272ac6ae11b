#include "editor/SystemShell.h"

#include <utility>

namespace SystemShell
{
FolderOpener& folderOpener()
{
    static FolderOpener opener = [](const juce::File& folder) { return folder.startAsProcess(); };
    return opener;
}

PageOpener& pageOpener()
{
    static PageOpener opener = [](const juce::URL& page) { return page.launchInDefaultBrowser(); };
    return opener;
}

bool openFolder(const juce::File& folder)
{
    const auto& opener = folderOpener();
    return opener != nullptr && opener(folder);
}

bool openWebPage(const juce::URL& page)
{
    const auto& opener = pageOpener();
    return opener != nullptr && opener(page);
}

ScopedOverride::ScopedOverride(FolderOpener folder, PageOpener page)
    : previousFolder(std::exchange(folderOpener(), std::move(folder))),
      previousPage(std::exchange(pageOpener(), std::move(page)))
{
}

ScopedOverride::~ScopedOverride()
{
    folderOpener() = std::move(previousFolder);
    pageOpener() = std::move(previousPage);
}
} // namespace SystemShell
