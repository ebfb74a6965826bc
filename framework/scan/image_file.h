#pragma once

#include <QImage>
#include <string>

namespace fw {

// The image in a regular file. The file is opened without blocking and read only when it is a
// regular file, so a FIFO, a device or a folder named as an image never holds up the event loop:
// those, and files that do not hold a readable image, give a null image at once.
QImage readImageFile(const std::string& path);

}  // namespace fw
