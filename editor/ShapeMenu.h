#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The MES COURBES menu: the user's curve files, copies of the factory curves, the simple pump
// and the curve folder. Built afresh from a list of files on every click; the main panel shows
// it and carries out the chosen id.

// Item ids. 0 is JUCE's "dismissed".
constexpr int menuIdPlaceholder = -1;    // disabled, stands in for an empty folder
constexpr int menuIdMoreShapes = -2;     // disabled "…" after the last listed file
constexpr int menuIdSimplePump = 2;      // "Repartir d'une pompe simple"
constexpr int menuIdOpenFolder = 3;      // "Ouvrir le dossier de mes courbes"
constexpr int menuIdUserShapeBase = 100; // + index into the file list
constexpr int menuIdFactoryBase = 1000;  // + factory curve index, 0..11

// The user-curve ids stop short of the factory ids: at most this many files are listed.
constexpr int maxListedUserShapes = menuIdFactoryBase - menuIdUserShapeBase - 1;

// What a curve file is called in the menu and in status texts: the part of its full path after
// the last separator and before the last "." (all of that part when it holds no "."). A file
// whose name would come out empty (".uvoshape") is shown by its whole file name.
juce::String shapeDisplayName(const juce::File& file);

// The menu for these files (already in display order). Items 100 + i for the first 899 files,
// then a disabled "…" when there are more; a disabled placeholder when there are none.
// The menu opens in a window of its own, outside the editor's components, so it is given the
// look to draw with (the sub-menu takes it from its parent window).
juce::PopupMenu buildShapeMenu(const juce::Array<juce::File>& files, juce::LookAndFeel* look);

// The file behind a user-curve id: entry id - 100 of the list the menu was built from, or an
// empty juce::File for an id outside the user-curve range or past the end of the list.
juce::File shapeFileForMenuId(int id, const juce::Array<juce::File>& files);

// The user-curve folder as texts name it to the user: its folders from the home folder, joined
// by " / " ("Library / Audio / Presets / ...").
juce::String userShapeFolderText();

// Creates the user-curve folder when missing and shows it in the system's file browser
// (through SystemShell). False when there is no folder, it cannot be created or not be shown.
bool openUserShapeFolder();
