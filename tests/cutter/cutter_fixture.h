#pragma once
// Pictures for the cutter's tests, made by the test itself, and a stand-in for the editor's
// slots.

#include <QImage>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include "cutter/imaging.h"
#include "editor/slot_pictures.h"
#include "editor/slot_target.h"

namespace kao::cutter::testing {

// Every pixel says where it is: red = x mod 256, green = y mod 256, blue = 16 * (x / 256) +
// y / 256, for pictures up to 4096 pixels a side.
QImage CoordinatePicture(int width, int height);
QRgb CoordinateColour(int x, int y);

// A temporary program folder (where the slot files go) and picture files written into it.
class PictureFolder {
public:
    PictureFolder();
    QString path() const { return dir_.path(); }
    // Writes the image in the format given, else that of the name's suffix; returns the path.
    QString Write(const QString& name, const QImage& image, const QByteArray& format = {});
    // A file no image reader understands.
    QString WriteJunk(const QString& name);

private:
    QTemporaryDir dir_;
};

// Holds one start of the imaging service for the length of a test.
class ImagingSession {
public:
    ImagingSession();
    ~ImagingSession();
    ImagingSession(const ImagingSession&) = delete;
    ImagingSession& operator=(const ImagingSession&) = delete;

private:
    ImagingToken token_ = 0;
};

// The editor's slots as the cutting window sees them; counts the pictures put in.
class FakeEditor : public QObject, public editor::SlotTarget {
public:
    const editor::SlotPictures& slotPictures() const override { return pictures; }
    void SetSlotPicture(int slot, const QImage& picture) override
    {
        ++calls;
        pictures.SetSlotPicture(slot, picture);
    }

    editor::SlotPictures pictures;
    int calls = 0;
};

// The first pixel position where two images differ, as "x,y: a vs b", or empty when they are
// equal (sizes first).
std::string FirstDifference(const QImage& a, const QImage& b);

// The largest difference of one colour channel between two images of the same size.
int LargestChannelDifference(const QImage& a, const QImage& b);

}  // namespace kao::cutter::testing
