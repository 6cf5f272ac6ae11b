// An engine/ file that reaches up into the editor: must not compile.
#include "editor/look/Palette.h"
#include "engine/EditorModel.h"
