// Start-up and shut-down of MainWindow.
#pragma once

/// Created handler of MainWindow: measures the frame, places the default frame, reads the
/// batch settings, makes the temporary folder, enables drops, creates EditToolWindow hidden
/// and starts the codec session, in this order.
void OnMainWindowCreated();
/// Destroy handler of MainWindow: restores the dragging setting, ends the codec session,
/// releases the picture and switches the camera preview off when CameraWindow is open.
void OnMainWindowDestroy();
