#include "model/RenderImageSize.h"

#include <algorithm>
#include <cmath>

namespace {

struct Ratio {
    float x, y;
};
constexpr Ratio kListedRatios[] = {{4.0f, 3.0f}, {16.0f, 9.0f}, {1.85f, 1.0f}, {2.35f, 1.0f}};

int32_t Rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

} // namespace

void RenderImageSize::ApplyAspect()
{
    if (aspectSet) {
        if (aspectX > 0.0f && aspectY > 0.0f) height = std::max<int32_t>(1, Rounded(width * double(aspectY) / aspectX));
    } else if (height > 0) {
        aspectX = static_cast<float>(double(width) / height);
        aspectY = 1.0f;
    }
}

void RenderImageSize::SetAspect(float x, float y)
{
    x = std::max(x, 0.01f);
    y = std::max(y, 0.01f);
    const double ratio = double(x) / y;
    aspectX = static_cast<float>(ratio);
    aspectY = 1.0f;
    for (const Ratio& listed : kListedRatios) {
        const double wanted = double(listed.x) / listed.y;
        if (std::fabs(ratio - wanted) <= wanted * 0.001) {
            aspectX = listed.x;
            aspectY = listed.y;
            break;
        }
    }
    if (aspectSet) ApplyAspect();
}

void RenderImageSize::SetSize(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    if (std::abs(width - height * 4.0 / 3.0) <= 1.0) {
        aspectX = 4.0f;
        aspectY = 3.0f;
    } else if (std::abs(width - height * 16.0 / 9.0) <= 1.0) {
        aspectX = 16.0f;
        aspectY = 9.0f;
    } else if (height > 0) {
        aspectX = static_cast<float>(double(width) / height);
        aspectY = 1.0f;
    }
}

void RenderImageSize::SetWidth(int32_t newWidth)
{
    width = newWidth;
    ApplyAspect();
}

void RenderImageSize::SetHeight(int32_t newHeight)
{
    height = newHeight;
    if (aspectSet && aspectX > 0.0f && aspectY > 0.0f)
        width = std::max<int32_t>(1, Rounded(height * double(aspectX) / aspectY));
    else
        ApplyAspect();
}
