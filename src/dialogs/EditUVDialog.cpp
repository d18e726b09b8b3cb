#include "dialogs/EditUVDialog.h"

#include "dialogs/DialogLauncher.h"
#include "model/TexGen.h"

int RunEditUVDialog(ViewPane*, ComRec*, TexGen* generator)
{
    if (!generator) return DIALOG_FAILED;
    // The dialog works on a copy and hands it back only on OK.
    TexGen working = *generator;
    const int result = LaunchDialog("EditUV", &working);
    if (result == DIALOG_OK) *generator = working;
    return result;
}
