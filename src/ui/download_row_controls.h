#pragma once

#include "download/download_row.h"

#include <string>

class CControlUI;

// Fills a row made from the download row layout ("DownloadItem.xml") with everything `view` and `icon`
// show, so that a row once made for another task shows nothing of that one. `key` is what the row's
// button reports when clicked, `tip` what its menu offers.
void FillRowControls(CControlUI& row, const DownloadRowView& view, const std::string& icon,
                     const std::string& key, const std::string& tip);
