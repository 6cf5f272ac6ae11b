// The main panel's user-curve menu and its two overlays: the save panel and the About panel.

#include "editor/UvoContent.h"

#include "editor/ProductInfo.h"
#include "editor/ShapeMenu.h"
#include "editor/look/Drawing.h"
#include "shapes/CurveSmoothing.h"
#include "shapes/CurveTables.h"
#include "shapes/UserShapes.h"

//==============================================================================
// MES COURBES

void UvoContent::showShapeMenu()
{
    auto files = Uvo::listUserShapes();
    auto menu = buildShapeMenu(files, &look);

    const juce::Component::SafePointer<UvoContent> safe(this);
    ++shapeMenusOpen;

    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&myCurvesButton).withMinimumWidth(220),
                       [safe, choose = shapeMenuCallback(safe, std::move(files))](int id)
                       {
                           if (auto* content = safe.getComponent())
                               content->shapeMenusOpen = juce::jmax(content->shapeMenusOpen - 1, 0);
                           choose(id);
                       });
}

void UvoContent::dismissShapeMenu()
{
    // The menu lives in a window of its own and would stay on screen, drawing with a look that
    // is gone, until the next mouse move noticed that its button had gone too. JUCE offers no
    // way to reach one menu, but only one can be open at a time: it is this one.
    if (shapeMenusOpen > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    shapeMenusOpen = 0;
}

std::function<void(int)> UvoContent::shapeMenuCallback(juce::Component::SafePointer<UvoContent> content,
                                                       juce::Array<juce::File> files)
{
    return [content, files = std::move(files)](int id)
    {
        if (auto* panel = content.getComponent())
            panel->handleShapeMenuResult(id, files);
    };
}

void UvoContent::handleShapeMenuResult(int id, const juce::Array<juce::File>& files)
{
    if (id <= 0)
        return;

    if (id >= menuIdFactoryBase)
    {
        model.copyFactoryToCustom(id - menuIdFactoryBase);
        setEditMode(true);
    }
    else if (id >= menuIdUserShapeBase)
    {
        loadUserShape(shapeFileForMenuId(id, files));
    }
    else if (id == menuIdSimplePump)
    {
        model.setCustomShape(Uvo::defaultShape());
    }
    else if (id == menuIdOpenFolder)
    {
        if (!openUserShapeFolder())
            showStatus("DOSSIER ?", false);
    }
}

void UvoContent::loadUserShape(const juce::File& file)
{
    // The one reader of curve files, with its checks against damaged or hostile files.
    Uvo::ShapeData shape;

    if (!Uvo::loadUserShape(file, shape))
    {
        showStatus("FICHIER ILLISIBLE", false);
        return;
    }

    model.setCustomShape(shape);
    showStatus(toUpperFrench(shapeDisplayName(file)), true);
}

//==============================================================================
// ENREGISTRER

void UvoContent::openSavePanel()
{
    if (savePanel != nullptr || aboutPanel != nullptr)
        return;

    // The custom curve when it is in use, else the shown factory curve as points.
    const auto params = model.getParams();
    const auto shape = params.custom ? model.readCustomShape().shape : Uvo::factoryCurveAsShape(params.curve);

    savePanel = std::make_unique<ShapeSavePanel>(
        shape, "Ma courbe",
        [safe = juce::Component::SafePointer<UvoContent>(this)](bool saved, juce::String name)
        {
            if (auto* content = safe.getComponent())
                content->handleSaveResult(saved, name);
        });
    placeOverlay(*savePanel);
}

void UvoContent::handleSaveResult(bool saved, const juce::String& name)
{
    if (saved)
        showStatus(juce::String::fromUTF8("ENREGISTR\xc3\x89"
                                          "E : ")
                       + toUpperFrench(name),
                   true);
    else if (name.isNotEmpty())
        showStatus("ERREUR", false);

    closeSavePanelLater();
}

//==============================================================================
// About

void UvoContent::showAbout()
{
    if (aboutPanel != nullptr || savePanel != nullptr)
        return;

    aboutPanel = std::make_unique<AboutPanel>("Uvo", ProductInfo::version(),
                                              [safe = juce::Component::SafePointer<UvoContent>(this)]
                                              {
                                                  if (auto* content = safe.getComponent())
                                                      content->closeAboutPanelLater();
                                              });
    placeOverlay(*aboutPanel);
}
