// An engine/ file that reaches up into the editor: must not compile.
#include "engine/EditorModel.h"
#include "editor/look/Palette.h"
