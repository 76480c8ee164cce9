// What the camera benchmarks share: the cameras they stand in for, a real CameraWindow on
// one, the photo a camera sees, running each camera in a process of its own.
#pragma once

#include <string>
#include <vector>

namespace benchcamera {

// Every camera here delivers 1280 x 720 at 30 frames per second, as a webcam does.
inline constexpr double kFramePeriodMs = 1000.0 / 30.0;

// A source for PELMARO_CAMERA_SOURCE and a name to print beside its figures.
struct CameraSource {
    std::string name;
    std::string source;
};

// The moving test pattern in the raw format webcams send (YUY2).
CameraSource TestPatternCamera();
// `photo` (a JPG of 1280 x 720) held still before the camera, sent raw (YUY2) or as MJPEG (the
// camera encodes every frame, so the MJPEG camera itself costs CPU time and a few ms).
CameraSource StillPhotoCamera(const std::string& photo);
CameraSource StillPhotoMjpegCamera(const std::string& photo);
// The camera PELMARO_CAMERA_SOURCE chooses (named by RunOncePerCamera when it started this
// run); an empty source when the variable is unset.
CameraSource ChosenCamera();

// A photo-like picture of 1280 x 720 (a person before a wall, soft light, sensor grain)
// written as a JPG into `folder`; its path, or "" after a message when it cannot be written.
std::string WriteCameraPhoto(const std::string& folder);

// A private folder under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Ends in "/"; empty when the folder could not be made.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The environment change that chooses `source` as the camera (PELMARO_CAMERA_SOURCE), for a
// process the bench starts.
std::string UseSource(const std::string& source);
// The subcommand (argv[0] its name) again, once per camera, each in a process of its own with
// PELMARO_CAMERA_SOURCE set to the camera's source (ChosenCamera gives its name there); 0 when
// every run ended well.
int RunOncePerCamera(int argc, char** argv, const std::vector<CameraSource>& cameras);

// Before the application exists: unless PELMARO_CAMERA_SOURCE chooses one, the test pattern
// in place of a camera.
void UseTestPatternUnlessChosen();
// MainWindow, and CameraWindow opened through 文件 → 拍摄; false (with a message) when the
// camera window did not connect the source.
bool OpenCameraOnLiveSource();

}  // namespace benchcamera
