#include "workspace/text_tool.h"

void CommitPendingText() {}
void OnTextInputBoxChanged() {}
void OnTextInputBoxKeyDown(int, int) {}
