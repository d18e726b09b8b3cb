/*
 * Provides the single shared set of flags for component drawing.
 */
#include "model/ComponentDrawContext.h"

ComponentDrawContext theComponentDrawContext;
