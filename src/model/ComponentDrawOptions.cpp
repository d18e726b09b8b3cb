#include "model/ComponentDrawOptions.h"

ComponentDrawOptions theComponentDrawOptions;
bool PivotDragActive = false;
