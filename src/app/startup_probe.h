#pragma once

class CFrameWnd;

// Measuring and picturing start-up from outside (bench/startup, scripts/demo --screenshot). Both are
// off unless their variable names a file:
// - TAVRINEL_FIRST_PAINT: once the main window has been painted for the first time, the client writes
//   "first_paint unix_ns=T rss_kb=R" to the file and quits.
// - TAVRINEL_SCREENSHOT: once the pictures of the catalogue's tiles have arrived (or failed, or after
//   15 seconds), the client saves the main window as a PNG picture there and quits.
void InstallStartupProbes(CFrameWnd& frame);
