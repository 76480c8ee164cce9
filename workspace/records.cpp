/*
 * Gives the header's extern records their storage, one shared instance each.
 */
#include "workspace/records.h"

PictureViewRecord PictureView;
CaptureFrameRecord CaptureFrame;
HoldRepeatRecord HoldRepeat;
EditToolsRecord EditTools;
AppStateRecord AppState;
