#include "dialogs/ImageDialog.h"

int RunImageDialog(ImageCom* image) { return LaunchDialog("EditImage", image); }
