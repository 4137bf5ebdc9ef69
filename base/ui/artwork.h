#pragma once
// The product pictures of the splash and information windows, drawn by the program.

#include <QPixmap>

namespace kvr::artwork {

// A picture of the unit, `size` pixels high.
QPixmap unitPicture(int size);
// The splash picture.
QPixmap splashPicture();

}  // namespace kvr::artwork
