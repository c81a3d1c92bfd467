#include "library/portrait_grid.h"

#include <string>

#include "library/corner_mask.h"
#include "library/format.h"

namespace kao::library {

Status CheckPictureSize(PortraitSize size, const Picture& picture)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    if (picture.width != d.width || picture.height != d.height ||
        picture.pixels.size() != static_cast<std::size_t>(d.width) * d.height * 4)
        return MakeError("picture-size", std::string(SizeLetter(size)) + " 图片尺寸为 " +
                                             std::to_string(picture.width) + "×" + std::to_string(picture.height) +
                                             "，应为 " + std::to_string(d.width) + "×" + std::to_string(d.height));
    return Ok();
}

std::vector<uint8_t> MakePayloadGrid(PortraitSize size, const Picture& picture)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    std::vector<uint8_t> grid(static_cast<std::size_t>(RawPayloadBytes(d.side)), 0);
    const bool masked = size == PortraitSize::S;
    for (int y = 0; y < d.height; ++y) {
        const uint8_t* src = picture.pixels.data() + static_cast<std::size_t>(y) * d.width * 4;
        uint8_t* dst = grid.data() + static_cast<std::size_t>(y) * d.side * 4;
        for (int x = 0; x < d.width; ++x, src += 4, dst += 4) {
            if (masked && IsTotalZero(x, y) == 0) {
                dst[0] = dst[1] = dst[2] = 255;
                dst[3] = 0;
            } else {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
    }
    return grid;
}

}  // namespace kao::library
