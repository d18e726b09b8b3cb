/*
 * Holds the program-wide status line through which lower layers report.
 */
#include "foundation/StatusLine.h"

Installed<StatusLine> theStatusLine;
