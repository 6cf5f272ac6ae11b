// A shapes/ file that reaches up into the engine: must not compile.
#include "shapes/ShapeData.h"
#include "engine/ParamSnapshot.h"
