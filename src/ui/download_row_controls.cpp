#include "ui/download_row_controls.h"

#include "ui/skin_palette.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/ui_text.h"
#include "ui/translated_texts.h"

#include <cstdint>

namespace {

// The row's pause or resume button, in its normal and hot looks, and the gold of a finished row.
constexpr const char* kPauseLook[] = {"file='Common/Pause.png' source='0,0,16,16' dest='0,0,16,16'",
                                      "file='Common/Pause.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr const char* kResumeLook[] = {"file='Common/Resume.png' source='0,0,16,16' dest='0,0,16,16'",
                                       "file='Common/Resume.png' source='16,0,32,16' dest='0,0,16,16'"};
constexpr std::uint32_t kFinishedColour = palette::kGold;

void setText(CControlUI& row, const char* name, const std::string& text) {
    if (CControlUI* control = row.FindControl(name)) {
        control->SetText(text);
    }
}

}  // namespace

void FillRowControls(CControlUI& row, const DownloadRowView& view, const std::string& icon,
                     const std::string& key, const std::string& tip) {
    if (CControlUI* picture = row.FindControl("Icon")) {
        picture->SetForeImage(icon.empty() ? std::string()
                                           : "file='" + icon + "' dest='0,0,32,32' source='0,0,128,128'");
    }
    setText(row, "Title", ShownRowName(view));
    setText(row, "Filename", view.fileName);
    // Without a display name the title is the file name already.
    if (CControlUI* file = row.FindControl("Filename")) {
        file->SetVisible(!view.displayName.empty());
    }
    setText(row, "Start", ShownDateTime(view.startedAt));
    setText(row, "Size", view.size);
    setText(row, "Speed", view.speed);
    if (auto* size = dynamic_cast<CLabelUI*>(row.FindControl("Size"))) {
        // The label's tag keeps the colour its layout gave it, for a row that shows another task again.
        if (size->GetTag() == 0) {
            size->SetTag(size->GetTextColor() | 0x100000000ull);
        }
        size->SetTextColor(view.finished ? kFinishedColour
                           : view.failed ? palette::kWarning
                                         : static_cast<std::uint32_t>(size->GetTag()));
    }
    if (auto* progress = dynamic_cast<CProgressUI*>(row.FindControl("Progress"))) {
        progress->SetValue(view.progress);
        progress->SetAccessibleName(FillIn(UiText("CGameDownload", "下载进度 %1"), {view.fileName}));
    }
    // Set every refresh, but a reader hears of it only when it says something new.
    row.SetAccessibleName(SpokenRowName(view, translatedTexts()));
    if (auto* button = dynamic_cast<CButtonUI*>(row.FindControl("Control"))) {
        const char* const(&look)[2] = view.pauseLook ? kPauseLook : kResumeLook;
        button->SetNormalImage(look[0]);
        button->SetHotImage(look[1]);
        button->SetPushedImage(look[1]);
        button->SetUserData(key);
        // Every row has one, as it has a bar: a reader hears which file each is for, then what the button
        // offers (its tip), and of a new tip only when it changes.
        button->SetAccessibleName(FillIn(UiText("CGameDownload", "任务操作 %1"), {view.fileName}));
        if (button->GetToolTip() != tip) {
            button->SetToolTip(tip);
        }
    }
}
