/*
 * Turns an upright picture into the square payload grid of its portrait size, and from that grid
 * into what is written or shown. CheckPictureSides and CheckPictureSize test a picture against
 * kPortraitDims before MakePayloadGrid reads it by those dimensions. EncodePayloadBlocks and
 * ShownAfterWrite both start from MakePayloadGrid, so a preview and a write work from the same
 * grid. For a block entry, ShownAfterWrite encodes and decodes the grid, so the preview shows
 * whatever the block coding changes.
 */
#include "library/portrait_grid.h"

#include <string>

#include "library/block_decoder.h"
#include "library/block_encoder.h"
#include "library/corner_mask.h"
#include "library/format.h"

namespace kao::library {

Status CheckPictureSides(PortraitSize size, int64_t width, int64_t height)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    // Both sides must match exactly, so a larger picture is refused as well as a smaller one;
    // nothing is cropped or scaled here.
    if (width != d.width || height != d.height)
        return MakeError("picture-size", std::string(SizeLetter(size)) + " 图片尺寸为 " + std::to_string(width) + "×" +
                                             std::to_string(height) + "，应为 " + std::to_string(d.width) + "×" +
                                             std::to_string(d.height));
    return Ok();
}

Status CheckPictureSize(PortraitSize size, const Picture& picture)
{
    // Sides are checked first, so a picture of the wrong size is reported as a size error rather
    // than as incomplete data.
    if (auto sides = CheckPictureSides(size, picture.width, picture.height); !sides) return sides;
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    // The check uses four bytes per pixel: a 10 x 8 picture needs exactly 320 bytes. Any other
    // count, shorter or longer, is refused, because MakePayloadGrid walks exactly width x height x
    // 4 bytes.
    if (picture.pixels.size() != static_cast<std::size_t>(d.width) * d.height * 4)
        return MakeError("picture-size", std::string(SizeLetter(size)) + " 图片的像素数据不完整");
    return Ok();
}

std::vector<uint8_t> MakePayloadGrid(PortraitSize size, const Picture& picture)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    // Pixels outside the picture's width x height keep this zero fill.
    std::vector<uint8_t> grid(static_cast<std::size_t>(RawPayloadBytes(d.side)), 0);
    const bool masked = size == PortraitSize::S;
    for (int y = 0; y < d.height; ++y) {
        // Source rows are packed at width*4 bytes and grid rows at side*4 bytes, so each row lands
        // in the top-left of a wider row.
        const uint8_t* src = picture.pixels.data() + static_cast<std::size_t>(y) * d.width * 4;
        uint8_t* dst = grid.data() + static_cast<std::size_t>(y) * d.side * 4;
        for (int x = 0; x < d.width; ++x, src += 4, dst += 4) {
            // On S, each pixel where IsTotalZero gives 0 becomes white with fourth byte 0 instead
            // of taking the picture's colour.
            if (masked && IsTotalZero(x, y) == 0) {
                dst[0] = dst[1] = dst[2] = 255;
                dst[3] = 0;
            } else {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                // The picture's own fourth byte is never read; every copied pixel gets 255.
                dst[3] = 255;
            }
        }
    }
    return grid;
}

void EncodePayloadBlocks(PortraitSize size, const Picture& picture, uint8_t* blocks)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    const std::vector<uint8_t> grid = MakePayloadGrid(size, picture);
    // Only the width x height area of the grid, read with row stride side, goes into the colour
    // halves of the blocks.
    EncodeColourHalves(grid.data(), d.side, d.width, d.height, blocks);
}

Picture ShownAfterWrite(PortraitSize size, const Picture& picture, PayloadKind kind)
{
    const PortraitDims& d = kPortraitDims[static_cast<int>(size)];
    std::vector<uint8_t> grid = MakePayloadGrid(size, picture);
    if (kind == PayloadKind::Block) {
        // Blocks start zero-filled here. Their alpha halves do not change what is decoded for
        // display, so only the colour halves the encoder writes matter.
        std::vector<uint8_t> blocks(static_cast<std::size_t>(BlockPayloadBytes(d.side)), 0);
        EncodePayloadBlocks(size, picture, blocks.data());
        // The decode overwrites the grid built above, so the preview shows the colours after the
        // block round trip.
        DecodeBlocks(blocks.data(), d.side, grid.data());
    }
    Picture shown{d.width, d.height, std::vector<uint8_t>(static_cast<std::size_t>(d.width) * d.height * kPixelBytes)};
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // The grid is read at stride side and written at stride width, so only the top-left
            // picture area is copied.
            const uint8_t* s = grid.data() + (static_cast<std::size_t>(y) * d.side + x) * kPixelBytes;
            uint8_t* t = shown.pixels.data() + (static_cast<std::size_t>(y) * d.width + x) * kPixelBytes;
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
            // The fourth byte is forced to 255, so the mask's fourth byte of 0 does not carry into
            // the shown picture.
            t[3] = 255;
        }
    return shown;
}

}  // namespace kao::library
