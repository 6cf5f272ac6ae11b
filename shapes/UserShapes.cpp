#include "shapes/UserShapes.h"

#include "shapes/SafeXml.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace Uvo
{

namespace
{
// Set by the first userShapeFolder() call of the run, whatever that call finds.
std::atomic<bool> moveOverTried { false };

constexpr char fileExtension[] = ".uvoshape";

// The folders below the home folder, one name each.
const char* const presetsPath[] = { "Library", "Audio", "Presets" };
const char* const curvePath[] = { "BRESK Darariv", "Uvo", "Courbes" };
const char* const olderCurvePath[] = { "Dorvane", "Uvo", "Courbes" };

template <size_t size> juce::File childPath(juce::File folder, const char* const (&names)[size])
{
    for (const auto* name : names)
        folder = folder.getChildFile(name);
    return folder;
}

// The longest file name most file systems take, in bytes (UTF-8). Windows counts UTF-16 units,
// never more than the UTF-8 bytes.
constexpr int maxFileNameBytes = 255;

// XmlElement::writeTo writes through a juce::TemporaryFile next to the target, named
// <name>_temp<up to 8 hex digits><extension>, with a number added if that name is taken. The
// curve's name leaves room for that, so the temporary file can always be made.
constexpr int temporarySuffixRoom = 24;

constexpr int maxNameBytes = maxFileNameBytes - temporarySuffixRoom - (int) (sizeof(fileExtension) - 1);

bool isControlCharacter(juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

juce::String withoutControlCharacters(const juce::String& name)
{
    juce::String kept;
    kept.preallocateBytes(name.getNumBytesAsUTF8());

    for (auto p = name.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); !isControlCharacter(c))
            kept += c;

    return kept;
}

// A name starting with "." is a hidden file, which file browsers do not show: the dots go, and
// the blanks they leave in front.
juce::String withoutLeadingDots(juce::String name)
{
    while (name.startsWithChar('.') || name.startsWithChar(' '))
        name = name.substring(1).trimStart();
    return name;
}

// At most maxBytes of UTF-8, cut between two characters.
juce::String withinBytes(const juce::String& name, int maxBytes)
{
    if ((int) name.getNumBytesAsUTF8() <= maxBytes)
        return name;

    size_t bytes = 0;
    int characters = 0;

    for (auto p = name.getCharPointer(); !p.isEmpty(); ++characters)
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor(p.getAndAdvance());
        if (bytes > (size_t) maxBytes)
            break;
    }

    return name.substring(0, characters);
}

// Set by tests only (detail::overrideHomeFolder).
std::mutex homeOverrideLock;
std::optional<juce::String> homeOverride;

juce::File overriddenOrRealHome()
{
    {
        const std::scoped_lock lock(homeOverrideLock);
        if (homeOverride.has_value())
            return juce::File::isAbsolutePath(*homeOverride) ? juce::File(*homeOverride) : juce::File();
    }
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// The user's home folder, or an empty File when it cannot be found: an empty
// or missing home would put the curves wherever the host happens to run.
juce::File homeFolder()
{
    const auto home = overriddenOrRealHome();

    if (home.getFullPathName().isEmpty() || !home.isDirectory())
        return {};

    return home;
}

// The curve file for an already legal name, always directly inside the folder.
// The path is put together by hand: File::getChildFile() would read a leading
// "~" as the home folder (and "." or ".." as folders), sending the file
// elsewhere. A legal name holds no separator, and with the extension added it
// can be neither "." nor "..". An empty File if it still is not a direct child.
juce::File curveFileIn(const juce::File& folder, const juce::String& legal)
{
    const juce::File file(juce::File::addTrailingSeparator(folder.getFullPathName()) + legal + fileExtension);

    if (file.getParentDirectory() != folder || file.getFileName() != legal + fileExtension)
        return {};

    return file;
}
} // namespace

juce::StringArray userShapeFolderFromHome()
{
    juce::StringArray names;
    for (const auto* name : presetsPath)
        names.add(name);
    for (const auto* name : curvePath)
        names.add(name);
    return names;
}

juce::String legalShapeName(const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName(withoutControlCharacters(name).trim());
    return withinBytes(withoutLeadingDots(legal.trim()), maxNameBytes).trimEnd();
}

juce::File userShapeFolder()
{
    const auto home = homeFolder();
    const auto firstCall = !moveOverTried.exchange(true);

    if (home == juce::File())
        return {};

    const auto presets = childPath(home, presetsPath);
    const auto folder = childPath(presets, curvePath);

    if (firstCall)
    {
        const auto older = childPath(presets, olderCurvePath);

        // Copied at most once per run and never over an existing folder; the
        // outcome is not checked, a failed copy simply leaves less to list.
        if (older.isDirectory() && !folder.exists())
            older.copyDirectoryTo(folder);
    }

    return folder;
}

juce::Array<juce::File> listUserShapes()
{
    const auto folder = userShapeFolder();

    if (folder == juce::File() || !folder.isDirectory())
        return {};

    auto files = folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + fileExtension);

    // Ignoring case first; names that differ only in case ("a", "A") then go
    // by the exact path, so the list comes out in the same order every time.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  const auto& pathA = a.getFullPathName();
                  const auto& pathB = b.getFullPathName();

                  if (const auto ignoringCase = pathA.compareIgnoreCase(pathB); ignoringCase != 0)
                      return ignoringCase < 0;

                  return pathA.compare(pathB) < 0;
              });

    return files;
}

juce::File shapeFileFor(const juce::String& name)
{
    const auto folder = userShapeFolder();

    if (folder == juce::File())
        return {};

    return curveFileIn(folder, legalShapeName(name));
}

bool saveUserShape(const juce::String& name, const ShapeData& shape)
{
    const auto legal = legalShapeName(name);

    if (legal.isEmpty())
        return false;

    const auto folder = userShapeFolder();

    if (folder == juce::File())
        return false;

    const auto file = curveFileIn(folder, legal);

    if (file == juce::File() || folder.createDirectory().failed())
        return false;

    juce::XmlElement root("UVOSHAPE");
    root.setAttribute("version", 1);
    root.setAttribute("points", shapeToString(shape));

    // Written to a temporary file first, then moved over the target: a failed
    // write leaves an existing curve of that name intact.
    return root.writeTo(file);
}

bool loadUserShape(const juce::File& file, ShapeData& target)
{
    // A curve file is a few kilobytes; anything far larger is not one, and is
    // not read into memory. The text is checked before the XML reader sees it.
    constexpr juce::int64 maxFileBytes = 1 << 20;
    constexpr int maxElements = 16; // a curve file holds one

    // A size of 0 is no curve either, and it is what a pipe or a device shows: opening one of
    // those could wait for a writer, reading it might never end.
    if (!file.existsAsFile() || file.getSize() <= 0 || file.getSize() > maxFileBytes)
        return false;

    juce::MemoryBlock data;
    if (!file.loadFileAsData(data) || data.getSize() > (size_t) maxFileBytes)
        return false;

    const auto root = parseXmlSafely(static_cast<const char*>(data.getData()), (int) data.getSize(), maxElements);

    if (root == nullptr || !root->getTagName().equalsIgnoreCase("UVOSHAPE"))
        return false;

    ShapeData parsed;

    if (!shapeFromString(root->getStringAttribute("points"), parsed))
        return false;

    target = parsed;
    return true;
}

namespace detail
{
void resetUserShapeFolderMoveOver() noexcept { moveOverTried.store(false); }

void overrideHomeFolder(std::optional<juce::String> path)
{
    const std::scoped_lock lock(homeOverrideLock);
    homeOverride = std::move(path);
}
} // namespace detail

} // namespace Uvo
