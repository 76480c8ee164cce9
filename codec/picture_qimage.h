// Our pictures as Qt images.
#pragma once

#include <QImage>

#include "platform/imaging/image.h"

// The picture as a Format_RGB32 image (our pixels already have its layout); a null image
// when the picture is empty or the memory cannot be had.
QImage ToQImage(const imaging::Image& picture);
