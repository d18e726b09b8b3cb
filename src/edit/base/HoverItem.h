// The item an editor highlights under the cursor. The flag records whether
// the highlight was applied, so that it is applied once and undone once.
#pragma once

#include "edit/base/PickIdentity.h"

struct HoverItem {
    PickIdentity identity;
    bool highlighted = false;

    void Clear()
    {
        identity.Clear();
        highlighted = false;
    }
};
