// The reference image's property dialog ("EditImage", "Reference Image
// Editor"): the image file, its size in the scene, its alpha and whether it
// is drawn transparent, edited in place.
#pragma once

#include "dialogs/DialogLauncher.h"

class ImageCom;

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunImageDialog(ImageCom* image);
