// The P key's picture: the frame just drawn, read back from the window's back
// buffer and saved as relief-YYYYMMDD-HHMMSS.png in the working folder.
#pragma once

// Reads `width` x `height` framebuffer pixels and saves them `count` times,
// each under the first unused name of this second; says each file's name on
// standard output, or why it could not be written on standard error, and the
// viewer goes on.
void saveFramePictures(int width, int height, int count);
