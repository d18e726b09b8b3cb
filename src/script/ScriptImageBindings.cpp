// The image struct of the language: one of the images the script's render
// statement kept, written to a BMP, JPEG or PNG file.
#include "script/ScriptImageBindings.h"

#include "model/Bitmap.h"
#include "model/BmpFile.h"
#include "model/ImageFiles.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptExpr.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <cstring>

namespace {

// Lets a script write one of its rendered images to disk. InstallImageType registers a struct with
// three writer members that share one invoke function and are told apart by the member index. A
// type hook reports an error for controller expressions, and the invoke function turns them away
// once more at run time. An image value carries a slot number rather than pixels, so it is looked
// up in the script object at each use and may then name nothing.
enum ImageMember : int32_t { IMAGE_WRITE_BMP = 1, IMAGE_WRITE_JPG, IMAGE_WRITE_PNG };

constexpr int32_t kDefaultJpegQuality = 95;
constexpr int32_t kLowestJpegQuality = 1;
constexpr int32_t kHighestJpegQuality = 100;
constexpr float kNoResolution = 0.0f;

// The writers reach files: a controller expression, whose text comes from a
// project file, may not call them.
int32_t CheckImageWriter(SCExpr*, ScriptObject* script, SCExpr**, int32_t* index)
{
    if (script->kind == SCRIPT_CONTROLLER_EXPRESSION) {
        static const char* const kNames[] = {"image.WriteBMP", "image.WriteJPG", "image.WritePNG"};
        // The index is clamped to 1..3 before the subtraction, so the lookup stays inside the
        // three names; WritePNG, 3, gives entry 2.
        const int32_t i = std::clamp(*index, int32_t(IMAGE_WRITE_BMP), int32_t(IMAGE_WRITE_PNG)) - IMAGE_WRITE_BMP;
        ScriptError(script, "cannot call '%s' in a controller expression", kNames[i]);
    }
    return ST_INT;
}

void ImageInvoke(SCExpr* object, ScriptObject* script, ScriptValue* arguments, ScriptValue* value, int32_t index,
                 int32_t argumentCount)
{
    value->type = ST_INT;
    // The result starts as 0, which is what each early return below leaves for the script.
    std::memset(value->payload, 0, sizeof value->payload);
    if (!object) return;
    ScriptValue held;
    object->Eval(script, &held);
    const TBBitmap24* image = ScriptImageOf(script, held);
    // The operand can go before the write: the bitmap belongs to the script object's slot, not to
    // the value.
    held.Release();
    const char* name = argumentCount > 0 && arguments[0].type == ST_STRING ? arguments[0].String() : nullptr;
    if (!image || !name || script->kind == SCRIPT_CONTROLLER_EXPRESSION) return;
    bool written = false;
    switch (index) {
    case IMAGE_WRITE_BMP: written = WriteFileBMP(*image, name, kNoResolution); break;
    case IMAGE_WRITE_JPG: {
        const int32_t quality = argumentCount > 1 ? arguments[1].Int() : kDefaultJpegQuality;
        // A quality outside 1..100 is pulled to the nearer end, so 0 becomes 1 and 250 becomes
        // 100.
        written = WriteFileJPEG(*image, name, std::clamp(quality, kLowestJpegQuality, kHighestJpegQuality),
                                kNoResolution);
        break;
    }
    case IMAGE_WRITE_PNG:
        written = WriteFilePNG(*image, name, argumentCount > 1 && arguments[1].Int() != 0, kNoResolution);
        break;
    default: ScriptInternalError(script, "unknown index %d in image member", index); return;
    }
    value->SetInt(written ? 1 : 0);
}

const ParamSpec kImageName[] = {{"name", ST_STRING, true, false}, {}};
const ParamSpec kImageNameAndInt[] = {{"name", ST_STRING, true, false}, {"int", ST_INT, false, false}, {}};

} // namespace

void MakeImageValue(ScriptObject* script, int32_t slot, ScriptValue* value)
{
    value->type = ST_IMAGE;
    std::memset(value->payload, 0, sizeof value->payload);
    // Slots count from 1 and the array from 0, so slot 2 looks at renderedImages[1]; the range
    // test has to come first.
    const bool held = script && slot >= SCRIPT_IMAGE_COLOR && slot <= SCRIPT_IMAGE_DEPTH &&
                      script->renderedImages[slot - SCRIPT_IMAGE_COLOR];
    value->SetInt(held ? slot : SCRIPT_IMAGE_NONE);
}

const TBBitmap24* ScriptImageOf(const ScriptObject* script, const ScriptValue& value)
{
    if (!script || value.type != ST_IMAGE) return nullptr;
    const int32_t slot = value.Int();
    if (slot < SCRIPT_IMAGE_COLOR || slot > SCRIPT_IMAGE_DEPTH) return nullptr;
    return script->renderedImages[slot - SCRIPT_IMAGE_COLOR].get();
}

void InstallImageType(SymbolTree& structs)
{
    auto* image = new SCStruct("image");
    const int32_t members[] = {
        image->AddMemberFunction("WriteBMP", ST_INT, IMAGE_WRITE_BMP, kImageName, ImageInvoke),
        image->AddMemberFunction("WriteJPG", ST_INT, IMAGE_WRITE_JPG, kImageNameAndInt, ImageInvoke),
        image->AddMemberFunction("WritePNG", ST_INT, IMAGE_WRITE_PNG, kImageNameAndInt, ImageInvoke),
    };
    // AddMemberFunction gives back the position in members, through which the hook is attached.
    for (int32_t m : members) image->members[size_t(m)]->typeFun = CheckImageWriter;
    structs.Insert(image);
}
