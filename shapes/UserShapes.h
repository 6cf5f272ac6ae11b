#pragma once

#include "shapes/ShapeData.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Uvo
{

/** The folder that holds the user's curve files (not created here):
    <home>/Library/Audio/Presets/BRESK Darariv/Uvo/Courbes.

    The first call of the run copies an older "Dorvane/Uvo/Courbes" folder
    across when the new one does not exist yet. When the home folder cannot be
    found, there is no such folder: an empty juce::File is returned.
*/
juce::File userShapeFolder();

/** The folders leading from the home folder to the user-curve folder, in order
    ("Library", "Audio", ...): what userShapeFolder() is built from, for texts
    that name the folder.
*/
juce::StringArray userShapeFolderFromHome();

/** The *.uvoshape files directly inside the user-curve folder, sorted by full
    path ignoring case (paths equal but for case: by exact path). Empty when the
    folder is missing.
*/
juce::Array<juce::File> listUserShapes();

/** The name a curve is saved under: without control characters (tabs, line
    breaks, U+0001 ...), trimmed, stripped of the characters a file name cannot
    hold and of leading dots (no hidden files), and trimmed again, so that no
    name ends in a space and a name of blanks or dots only comes out empty. It
    is cut between two characters to keep the file name, and the temporary file
    written beside it while saving, within the file systems' 255-byte limit.
*/
juce::String legalShapeName(const juce::String& name);

/** The file a curve of that name is saved to: the name trimmed and made legal
    as a file name, plus ".uvoshape", inside the user-curve folder. An empty
    juce::File when there is no user-curve folder.
*/
juce::File shapeFileFor(const juce::String& name);

/** Writes a curve file, creating the folder if needed; an existing file of the
    same name is replaced whole. False (nothing written) for a name that is
    empty once made legal, a folder that cannot be created or found, or a
    failed write.
*/
bool saveUserShape(const juce::String& name, const ShapeData& shape);

/** Reads a curve file. On success the target receives the sanitised curve and
    true is returned; any failure (missing or unreadable file, bad XML, another
    root element, no usable points) returns false and leaves the target as it was.
*/
bool loadUserShape(const juce::File& file, ShapeData& target);

namespace detail
{
/** Lets the next userShapeFolder() call look for the older folder again, as
    the first call of a run does. For tests.
*/
void resetUserShapeFolderMoveOver() noexcept;

/** Makes the functions above take this path for the home folder (an empty or
    relative one counts as no home folder found), or, with std::nullopt, ask
    JUCE for the real one again. For tests, which must not touch the user's
    curves: where JUCE reads the home folder from $HOME they can move that
    instead, but on Windows JUCE asks the shell for the user's profile folder,
    which no environment variable moves.
*/
void overrideHomeFolder(std::optional<juce::String> path);
} // namespace detail

} // namespace Uvo
