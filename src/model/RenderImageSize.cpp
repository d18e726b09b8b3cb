/*
 * Keeps a width, a height and an aspect ratio in step by deriving one from the others. While
 * locked, the aspect holds and one side follows the other; otherwise the aspect follows the sides.
 * SetSize ends in SetAspect, which may change the height just given when locked.
 */
#include "model/RenderImageSize.h"

#include <algorithm>
#include <cstdint>

namespace {

// The integer part of v + 0.5 in single precision: the rounding the stored
// sizes were made with. Kept within the 32-bit range (a file may hold any size).
int32_t Rounded(float v)
{
    const float r = v + 0.5f;
    // The negated test also catches NaN, which becomes 0. The limits are the largest floats inside
    // the 32-bit range, so the cast cannot overflow.
    if (!(r > -2147483520.0f)) return r != r ? 0 : INT32_MIN;
    if (r > 2147483520.0f) return INT32_MAX;
    return static_cast<int32_t>(r);
}

} // namespace

void RenderImageSize::Update()
{
    if (locked) {
        if (aspectX > 0.0f) height = Rounded(static_cast<float>(width) * aspectY / aspectX);
    } else if (height != 0) {
        aspectX = static_cast<float>(width) / static_cast<float>(height);
        aspectY = 1.0f;
    }
}

void RenderImageSize::SetAspect(float x, float y)
{
    x = std::max(x, 0.01f);
    y = std::max(y, 0.01f);
    const float r = x / y;
    struct Named {
        float value, x, y;
    };
    static constexpr Named kNamed[] = {
        {4.0f / 3.0f, 4.0f, 3.0f}, {16.0f / 9.0f, 16.0f, 9.0f}, {1.85f, 1.85f, 1.0f}, {2.35f, 2.35f, 1.0f}};
    aspectX = r;
    aspectY = 1.0f;
    for (const Named& named : kNamed) {
        const double c = named.value;
        // The tolerance works both ways: 1.3325 * 1.001 = 1.3338 reaches 4:3, so the pair becomes
        // 4 and 3.
        if (double(r) * 1.001 >= c && double(r) < c * 1.001) {
            aspectX = named.x;
            aspectY = named.y;
            break;
        }
    }
    if (locked) height = Rounded(static_cast<float>(width) * aspectY / aspectX);
}

void RenderImageSize::SetSize(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    if (height <= 0) {
        SetAspect(static_cast<float>(width), static_cast<float>(height));
        return;
    }
    // Allows for a width that was rounded down: 853 / 480 = 1.7771 is below 16:9 and 854 / 480 =
    // 1.7792 above, so 853 x 480 counts as 16:9.
    const double r = double(width) / height, wider = (double(width) + 1.0) / height;
    if (r <= 4.0 / 3.0 && wider >= 4.0 / 3.0) SetAspect(4.0f, 3.0f);
    else if (r <= 16.0 / 9.0 && wider >= 16.0 / 9.0) SetAspect(16.0f, 9.0f);
    else SetAspect(static_cast<float>(width), static_cast<float>(height));
}

void RenderImageSize::SetWidth(int32_t newWidth)
{
    width = newWidth;
    Update();
}

void RenderImageSize::SetHeight(int32_t newHeight)
{
    height = newHeight;
    if (locked && aspectY > 0.0f) width = Rounded(static_cast<float>(height) * aspectX / aspectY);
    else Update();
}
