#include "workspace/view_keys.h"

bool OnViewPanelKeyDown(int, int) { return true; }
