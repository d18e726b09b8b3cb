/*
 * Gives the frame link global, declared extern in the header, its single definition.
 */
#include "foundation/FrameLink.h"

Installed<FrameLink> theFrameLink;
