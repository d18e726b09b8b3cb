/*
 * Defines the one record through which component drawing steers knot drawing.
 */
#include "draw/ComponentDrawContext.h"

ComponentDrawContext theComponentDrawContext;
