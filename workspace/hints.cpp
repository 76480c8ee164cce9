#include "workspace/hints.h"

void OnMainWindowHover(int, int, int) {}
void OnMainWindowMouseUp(int, int, int) {}
void OnToolbarHover(int, int, int) {}
void OnHeadshotGroupHover(int, int, int) {}
void OnWidthLabelHover(int, int, int) {}
void OnWidthBoxHover(int, int, int) {}
void OnHeightLabelHover(int, int, int) {}
void OnHeightBoxHover(int, int, int) {}
void OnJpgSizeLabelHover(int, int, int) {}
void OnLessEqualBoxHover(int, int, int) {}
void OnJpgKbBoxHover(int, int, int) {}
void OnFrameColourLabelHover(int, int, int) {}
void OnFrameColourPickerHover(int, int, int) {}
void OnFrameUpButtonHover(int, int, int) {}
void OnFrameDownButtonHover(int, int, int) {}
void OnFrameLeftButtonHover(int, int, int) {}
void OnFrameRightButtonHover(int, int, int) {}
void OnSaveButtonHover(int, int, int) {}
void OnHScrollHover(int, int, int) {}
void OnVScrollHover(int, int, int) {}
void OnMainStatusBarHover(int, int, int) {}
