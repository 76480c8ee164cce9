// The user manual.
#pragma once

/// 帮助 → 使用帮助: writes the manual when missing or changed and opens it.
void OnMenuUsageHelp();
