// Turning the current picture by a quarter turn.
#pragma once

/// Turns the current picture by +90 (clockwise) or -90 degrees through the two scratch BMPs
/// "临时E.bmp" and "临时F.bmp" of the private temporary folder; the zoom and scroll fractions
/// stay. A turn that fails says "旋转失败！" and keeps the picture. Pending text stays pending.
void RotatePicture(float angle);
