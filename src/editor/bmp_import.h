#pragma once
// BMP import into a slot: the three header checks in their order, each with its message, then
// the picture itself. A file that passes the checks but cannot be loaded is refused too, and the
// slot stays as it was.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

#include "common/result.h"

namespace kao::editor {

// The open-file dialog's filters: BMP first, then JPG, PNG, TIF and all files.
QString PictureFileFilter();

// The first failing header check of the first 54 bytes (bytes past a short file read as 0):
// not "BM", not the slot's width and height, not 24 bits per pixel.
std::optional<QString> CheckBmpHeader(const QByteArray& header, int slot);

// The checks, then the whole file loaded as a BMP of the slot's size through the picture loader
// (regular files only, complete files only). The error's message is what the user is shown.
Result<QImage> LoadSlotBmp(const QString& path, int slot);

}  // namespace kao::editor
