#include "ui/shell_open.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "platform/shell.h"
#include "ui/CMessage.h"
#include "ui/main_window.h"
#include "ui/ui_thread.h"

#include <filesystem>
#include <string_view>
#include <thread>

namespace {

// Where nothing takes a folder or an address, the user gets it to copy instead of silence.
void tellToOpenByHand(const std::string& target) {
    ShowMessage(UiText(kMessageContext, IsWebAddress(target) ? kNoBrowserText : kNoFileManagerText) + target,
                MainWindowHandle());
}

bool openOrTell(const std::string& target) {
    // Starting the opener is quick; what it then does is its own affair.
    if (shellOpen(target)) {
        return true;
    }
    if (isShellOpenable(target)) {
        tellToOpenByHand(target);
    }
    return false;
}

std::function<bool(const std::string&)>& opener() {
    static std::function<bool(const std::string&)> current = openOrTell;
    return current;
}

bool revealFile(const std::string& file) {
    // The file manager is asked over the session bus, which may first have to start it: off the UI
    // thread, with the answer (only a failure matters) back on it.
    std::thread([file] {
        if (!revealInFileManager(file)) {
            RunOnUiThread([file] { tellToOpenByHand(std::filesystem::path(file).parent_path().string()); });
        }
    }).detach();
    return true;
}

std::function<bool(const std::string&)>& revealer() {
    static std::function<bool(const std::string&)> current = revealFile;
    return current;
}

}  // namespace

bool ShellOpen(const std::string& target) {
    return opener()(target);
}

void SetShellOpener(std::function<bool(const std::string&)> replacement) {
    opener() = replacement ? std::move(replacement) : std::function<bool(const std::string&)>(openOrTell);
}

bool ShellReveal(const std::string& file) {
    return revealer()(file);
}

void SetShellRevealer(std::function<bool(const std::string&)> replacement) {
    revealer() = replacement ? std::move(replacement) : std::function<bool(const std::string&)>(revealFile);
}

bool IsWebAddress(const std::string& target) {
    return startsWithIgnoringCase(target, "http://") || startsWithIgnoringCase(target, "https://");
}
