#pragma once
// A picture file into a slot, by double click or by drop: any format the picture loader reads,
// of exactly the slot's size. A BMP keeps its three header checks in their order, each with its
// message; a file that passes them but cannot be loaded is refused too, and the slot stays as it
// was.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

#include "common/result.h"

namespace kao::editor {

// The open-file dialog's filters: BMP first (chosen at the start), then JPG, PNG, TIF, every
// picture the loader reads, and all files.
QString PictureFileFilter();

// The first failing header check of the first 54 bytes (bytes past a short file read as 0):
// not "BM", not the slot's width and height, neither 24 nor 32 bits per pixel.
std::optional<QString> CheckBmpHeader(const QByteArray& header, int slot);

// The picture for the slot (regular files only, complete files only). A file that starts with
// "BM" or whose name ends in .bmp is taken as a BMP and checked first; any other file is decoded
// by its content and must have the slot's size, the refusal naming both sizes. The error's
// message is what the user is shown.
Result<QImage> LoadSlotPicture(const QString& path, int slot);

}  // namespace kao::editor
