/*
 * Defines the single instance of each record that the header declares.
 */
#include "camera/records.h"

BatchSettingsRecord BatchSettings;
BatchSessionRecord BatchSession;
CameraPreviewRecord CameraPreview;
ExcelNamingRecord ExcelNaming;
