#include "model/Clipboard.h"

KeyframeClipboard* theKeyframeClipboard = nullptr;
