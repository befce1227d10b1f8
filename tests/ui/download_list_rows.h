#pragma once

#include "store_ui_fixture.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include <string>

namespace download_list_rows {

inline CListUI* downloadList(CWindowWnd* frame) {
    return dynamic_cast<CListUI*>(store_ui::findControl(frame, "DownloadList"));
}

// The row that shows download `index`. Rows exist as controls only near the shown part of the list: the
// downloads page is shown and the list scrolled to the row first. Nothing when it is not there.
inline CControlUI* shownRow(CFrameWnd* frame, int index) {
    auto* pages = dynamic_cast<CTabLayoutUI*>(store_ui::findControl(frame, "RightTablayout"));
    if (pages->GetCurSel() != CFrameWnd::kDownloadsPage) {
        frame->PostMessage(frame_msg::kShowDownloads);
        EXPECT_TRUE(store_ui::waitUntil([&] { return pages->GetCurSel() == CFrameWnd::kDownloadsPage; }));
    }
    downloadList(frame)->EnsureVisible(index);
    return downloadList(frame)->GetTile(index);
}

// The text of the control `name` in download `index`'s row, or a text that says the row is not shown.
inline std::string rowText(CFrameWnd* frame, int index, const char* name) {
    CControlUI* shown = shownRow(frame, index);
    return shown != nullptr ? store_ui::textOf(shown->FindControl(name))
                            : "(row " + std::to_string(index) + " not shown)";
}

}  // namespace download_list_rows
