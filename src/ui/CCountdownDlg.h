#pragma once

#include "download/downloads_end.h"
#include "ui/CDialogBase.h"

#include <functional>
#include <string>

// The countdown to what happens once every download has ended: the seconds left, what follows them, and
// 取消 (the close button and Escape too). It decides nothing: it shows what it is told, asks for the
// clock to be looked at from its timer, and says when the user cancels. It stays open beside the other
// windows, above them, without an owner: the main window may be minimised or hidden. It goes when it is
// ended or cancelled.
class CCountdownDlg : public CDialogBase {
public:
    static constexpr UINT kTickTimer = 1301;
    static constexpr UINT kTickMs = 200;

    // Opens the countdown for `action`; `tick` runs at each tick of its timer, `cancelled` once the user
    // cancels. Returns its handle, 0 when it could not be made.
    static HWND Open(EndAction action, int secondsLeft, std::function<void()> tick,
                     std::function<void()> cancelled);
    // Shows what is left.
    void Show(EndAction action, int secondsLeft);
    // Closes it without a word to whoever opened it.
    void End();

    // What the countdown says before each action.
    static std::string TitleText(EndAction action);
    static std::string SecondsText(int secondsLeft);
    static std::string OutputText(EndAction action);

protected:
    std::string_view GetWindowClassName() const override { return "UICountdownView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void RetranslateUi() override;

private:
    CCountdownDlg(EndAction action, int secondsLeft, std::function<void()> tick,
                  std::function<void()> cancelled);
    void Cancel();

    EndAction action_;
    int secondsLeft_;
    std::function<void()> tick_;
    std::function<void()> cancelled_;
};
