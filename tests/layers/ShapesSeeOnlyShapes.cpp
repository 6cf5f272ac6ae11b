// A shapes/ file that reaches up into the engine: must not compile.
#include "engine/ParamSnapshot.h"
#include "shapes/ShapeData.h"
