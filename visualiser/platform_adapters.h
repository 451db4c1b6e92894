// The visualiser on the program's platform: the frame thread's keys and pointer from the
// platform's polled input, full screen through the platform's full-screen window.
#pragma once

namespace visualiser {

// Main thread, once at start-up, after the window system exists.
void ConnectVisualiserToPlatform();

}  // namespace visualiser
