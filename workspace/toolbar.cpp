#include "workspace/toolbar.h"

void OnToolbarClick(int) {}
void OnMenuAbout() {}
