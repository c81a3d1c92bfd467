#pragma once
// The slot files TmpL.Tmp, TmpM.Tmp, TmpS.Tmp: 24-bit BMP files of a slot's exact size through
// which pictures travel between the editor, the cutting window, the colour window and the save.
// Header: "BM", file size 54 + w*h*3, pixel offset 54, info size 40, w, h (positive), 1 plane,
// 24 bits, no compression, image size w*h*3; then h rows of w pixels (blue, green, red) with no
// padding (rows of 240, 96 and 60 pixels are already multiples of 4 bytes).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

#include "common/result.h"
#include "editor/slot_pictures.h"
#include "library/portrait_grid.h"

namespace kao::editor {

inline constexpr int kBmpHeaderSize = 54;

// "TmpL.Tmp", "TmpM.Tmp", "TmpS.Tmp" in the program folder.
QString SlotFilePath(int slot);

// The BMP bytes whose stored rows are the image's rows from the bottom up (positive height):
// a viewer shows the image as it is.
QByteArray BmpBytes(const QImage& image);
// Written whole and renamed into place.
Status WriteBmpFile(const QString& path, const QImage& image);

// WriteSlotFiles: the three save buffers, so that stored row k is the portrait's row k from the
// top (a viewer shows them upside down).
Status WriteSlotFiles(const SlotPictures& pictures);
// The display pictures, upright in any viewer (the cutting window writes these).
Status WriteUprightSlotFiles(const std::array<QImage, kSlotCount>& pictures);

// A slot file as the slot readers take it: width and height from the info header, then w*h*3
// bytes from offset 54, pixel (x, y) at 54 + (y*w + x)*3, y in file order.
struct SlotGrid {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgr;  // width*height*3
};
// ReadSlotFile: no header field is checked but the sizes, which must fit the file.
Result<SlotGrid> ReadSlotFile(const QString& path);

// A slot grid in file order as a picture whose row 0 is the grid's first stored row.
library::Picture PictureFromSlotGrid(const SlotGrid& grid);
// A slot grid as an image: row y of the image is stored row y (so a save-buffer file gives the
// upright portrait).
QImage ImageFromSlotGrid(const SlotGrid& grid);

}  // namespace kao::editor
