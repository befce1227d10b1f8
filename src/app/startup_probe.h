#pragma once

class CFrameWnd;

// Measuring and picturing start-up from outside (bench/startup, bench/catalogue_scale, scripts/demo
// --screenshot). Each is off unless its variable names a file:
// - TAVRINEL_FIRST_PAINT: once the main window has been painted for the first time, the client writes
//   "first_paint unix_ns=T rss_kb=R" to the file and quits.
// - TAVRINEL_CATALOGUE_PROBE: from the first paint until the whole catalogue is usable (every visible game
//   in the catalogue's list, and the list scrolled to its end shows the last one), the client notes the
//   largest lateness of a 10 ms timer on the UI thread; then it writes
//   "catalogue games=N fill_ms=F max_stall_ms=S rss_kb=R" to the file (F from the first paint, -1 when the
//   catalogue was not usable within ten minutes) and quits.
// - TAVRINEL_SCREENSHOT: once the pictures of the catalogue's tiles have arrived (or failed, or after
//   15 seconds), the client saves the main window as a PNG picture there and quits.
void InstallStartupProbes(CFrameWnd& frame);
