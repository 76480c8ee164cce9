#include "camera/batch_calls.h"

void TakeBatchShot() {}
void OnBatchModeCheckToggled() {}
void OnBatchSettingsButtonClick() {}
