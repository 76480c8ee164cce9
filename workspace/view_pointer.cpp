#include "workspace/view_pointer.h"

void OnViewPanelMouseMove(int, int, int) {}
void OnViewPanelMouseDown(int, int, int) {}
void OnViewPanelMouseUp(int, int, int) {}
void CommitDisplayToPicture() {}
void EndPenStroke() {}
