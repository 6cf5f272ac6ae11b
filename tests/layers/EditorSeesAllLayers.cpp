// An editor/ file sees every layer: must compile (the other probes' control).
#include "editor/look/Palette.h"
#include "engine/EditorModel.h"
#include "shapes/ShapeData.h"
