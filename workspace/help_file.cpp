#include "workspace/help_file.h"

void OnMenuUsageHelp() {}
