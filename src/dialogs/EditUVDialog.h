// The texture-coordinate dialog ("EditUV"): whether a component's generator
// is on and which projection it uses; it can fit the generator to the
// component as a view sees it.
#pragma once

class ComRec;
class ViewPane;
struct TexGen;

// view may be null. On 1 the generator holds the edited one; otherwise it is
// untouched.
int RunEditUVDialog(ViewPane* view, ComRec* component, TexGen* generator);
