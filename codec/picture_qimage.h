// Our pictures as Qt images.
#pragma once

#include <QImage>

#include "platform/imaging/image.h"

// The picture as a Format_RGB32 image (our pixels already have its layout); a null image
// when the picture is empty or the memory cannot be had.
QImage ToQImage(const imaging::Image& picture);

// The same, taking the picture's pixels over without a copy: the image holds the decoded
// buffer itself (freed with the last copy of the image), so a freshly decoded picture costs
// its memory once. The picture is left empty.
QImage ToQImage(imaging::Image&& picture);
