// The batch-mode switch of CameraWindow (批量速拍选择框 BatchModeCheck): batch mode on or off,
// the reuse question once per run, and the batch frame keys it writes.
#pragma once

/// Batch mode switched on (ticked) or off by the user. On: the reuse question (the first
/// time in a run, with keep-settings on), the stored frame size and JPG target on Yes, the
/// settings window on No, the batch frame keys written on later switchings-on, the frame
/// centred and the batch controls shown. Off: batch controls hidden, ExcelNamingWindow closed.
void SwitchBatchMode(bool on);
