// The camera side's program-wide records. Each is one plain struct with one instance, reached
// by its name (BatchSettings.keepSettings). Every field starts at zero, empty or false, except
// CameraPreview.videoAspect, which holds the assumed 4:3 until the camera is measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The batch shooting settings, filled at start-up from the batch settings file.
struct BatchSettingsRecord {
    std::string saveDir;       // folder batch shots are written to, no trailing separator
    int namingMode = 0;        // 0 shot time, 1 number, 2 prefix + number, 3 ask, 4 Excel cell
    std::string format;        // ".JPG", ".BMP" or ".GIF" (an edited file may hold others)
    std::string customPrefix;  // prefix of naming mode 2, trimmed
    int shutterSound = 0;      // play the shutter sound on each batch shot
    int keepSettings = 0;      // settings and the batch frame size are kept in the file
};
extern BatchSettingsRecord BatchSettings;

// Batch mode and what it carries between shots.
struct BatchSessionRecord {
    int batchModeOn = 0;           // batch mode is on; survives the closing of CameraWindow
    int reuseAsked = 0;            // batch mode was switched on once in this run; never cleared
    std::string pendingPhotoPath;  // temporary photo waiting for a name (naming mode 3)
};
extern BatchSessionRecord BatchSession;

// The camera window and the batch frame over its live picture.
struct CameraPreviewRecord {
    int windowOpen = 0;         // CameraWindow is loaded
    double videoAspect = 0.75;  // frame height / width; 0.75 until measured
    int frameLeft = 0;          // batch frame's top-left corner, CameraGroup client pixels
    int frameTop = 0;
    int lastWindowWidth = 0;  // outer size of CameraWindow after its last layout
    int lastWindowHeight = 0;
    std::vector<uint8_t> lastSnapshot;  // BMP bytes of the last single snapshot
    int dragActive = 0;                 // the batch frame is being dragged with the mouse
    int dragStartCursorX = 0;           // screen position of the cursor when the drag began
    int dragStartCursorY = 0;
    int dragStartLeft = 0;  // frameLeft / frameTop when the drag began
    int dragStartTop = 0;
    uintptr_t mouseHook = 0;  // non-zero while the drag's mouse tracking is installed
};
extern CameraPreviewRecord CameraPreview;

// The Excel naming window and the workbook it reads names from.
struct ExcelNamingRecord {
    int windowOpen = 0;            // ExcelNamingWindow is loaded
    int fileImported = 0;          // a workbook was chosen in the import dialog
    std::string cellText;          // selected cell's text: the next photo's name; "" = none
    std::string workbookName;      // full path of the imported workbook
    std::string sheetName;         // selected sheet's name followed by "$"
    int excelVersion = 0;          // version of the workbook reader in use; 0 = none found
    std::string connectionString;  // how the last sheet was opened
    int gridColumns = 0;           // grid size set by the last fill: fields + 1
    int gridRows = 0;              // records + 1
};
extern ExcelNamingRecord ExcelNaming;
