#pragma once
// The product pictures: artwork/*.svg, drawn by the build into PNG resources under
// :/kvr/artwork/ (docs/developing.md, "Pictures"). A high-density screen gets the "@2x" files by itself.

#include <QIcon>
#include <QPixmap>

namespace kvr::artwork {

// The unit, `height` pixels high: 96 (the detection form) and 240 (the information window) are
// drawn at that size; any other height is scaled from the larger picture.
QPixmap unitPicture(int height);
// The splash picture, 480 x 300.
QPixmap splashPicture();
// The program's icon, in every size drawn.
QIcon programIcon();

}  // namespace kvr::artwork
