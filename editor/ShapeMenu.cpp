/*
 * Builds the MES COURBES popup from a list of curve files, maps a chosen id back to an entry of
 * that same list, and opens the curve folder. The list given to shapeFileForMenuId must be the one
 * the menu was built from, or ids point at other files.
 */
#include "editor/ShapeMenu.h"

#include "editor/SystemShell.h"
#include "shapes/CurveTables.h"
#include "shapes/UserShapes.h"

juce::String shapeDisplayName(const juce::File& file)
{
    const auto& path = file.getFullPathName();
    const auto name = path.fromLastOccurrenceOf(juce::File::getSeparatorString(), false, false);
    // "kick.v2.uvoshape" gives "kick.v2"; ".uvoshape" gives an empty part, so the whole name is
    // shown instead.
    const auto shown = name.containsChar('.') ? name.upToLastOccurrenceOf(".", false, false) : name;

    return shown.isNotEmpty() ? shown : name;
}

juce::PopupMenu buildShapeMenu(const juce::Array<juce::File>& files, juce::LookAndFeel* look)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(look);
    menu.addSectionHeader("MES COURBES");

    if (files.isEmpty())
        menu.addItem(menuIdPlaceholder, juce::String::fromUTF8("(aucune pour l'instant : dessine, puis ENREGISTRER)"),
                     false);

    // Capped at 899 so the last user id, 100 + 898 = 998, stays below the first factory id.
    const auto listed = juce::jmin(files.size(), maxListedUserShapes);

    for (int i = 0; i < listed; ++i)
        menu.addItem(menuIdUserShapeBase + i, shapeDisplayName(files.getReference(i)));

    if (files.size() > listed)
        menu.addItem(menuIdMoreShapes, juce::String::fromUTF8("\xe2\x80\xa6"), false);

    menu.addSeparator();

    juce::PopupMenu factory;
    for (int i = 0; i < Uvo::numFactoryCurves; ++i)
        factory.addItem(menuIdFactoryBase + i, Uvo::factoryCurveNames[i]);

    menu.addSubMenu("Copier une courbe d'usine pour la retoucher", factory);
    menu.addItem(menuIdSimplePump, "Repartir d'une pompe simple");
    menu.addItem(menuIdOpenFolder, "Ouvrir le dossier de mes courbes");
    return menu;
}

juce::File shapeFileForMenuId(int id, const juce::Array<juce::File>& files)
{
    // The fixed items (-1, -2, 2, 3) and the factory ids fall outside this range and give an empty
    // File.
    if (id < menuIdUserShapeBase || id >= menuIdFactoryBase)
        return {};

    const auto index = id - menuIdUserShapeBase;
    return juce::isPositiveAndBelow(index, files.size()) ? files.getReference(index) : juce::File();
}

juce::String userShapeFolderText() { return Uvo::userShapeFolderFromHome().joinIntoString(" / "); }

bool openUserShapeFolder()
{
    const auto folder = Uvo::userShapeFolder();

    // No home folder: an empty File would "open" wherever the host runs.
    if (folder == juce::File() || folder.createDirectory().failed())
        return false;

    return SystemShell::openFolder(folder);
}
