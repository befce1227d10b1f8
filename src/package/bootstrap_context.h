#pragma once

#include "platform/user_texts.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the component bootstrap needs from the application. The caller creates the application state
// first (that parses the command line), so `fix` already holds the "/fix" switch.
struct BootstrapContext {
    // The channel start-up has so far: in from the executable's name, out possibly from Config.dat.
    std::string channel;
    // This process is the installed copy.
    bool fix = false;
    std::filesystem::path installDir;
    std::filesystem::path runningExecutable;
    // The file this process was started from, as the system names it (empty when that name is gone):
    // what a start that installs the copy records, so that the copy can later see it has been upgraded.
    std::filesystem::path origin;
    // The arguments this process was started with, program name first.
    std::vector<std::string> arguments;
    // Shows a start-up error to the user, in a box captioned "错误".
    std::function<void(std::string_view text)> showError;
    // Starts a program nobody waits for; true when it was started.
    std::function<bool(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workDir)>
        launch;
    // Ends the process at once with a code; does not return.
    std::function<void(int code)> endProcess;
    // Runs `program` with `args` (program name first) in place of this process, which keeps its id;
    // returns only when that could not be done.
    std::function<void(const std::filesystem::path& program, const std::vector<std::string>& args)> exec;
};

// The context of this process: its installation folder, executable and command line, errors on
// standard error, the real process start, end and replacement. The caller sets `channel`, `fix` and, once the
// window toolkit exists, `showError`.
BootstrapContext defaultBootstrapContext();

// The start-up error texts.
inline constexpr std::string_view kMessageDamaged =
    TAV_TEXT("Startup", "无法获取资源文件，文件已损坏，请重新下载使用！");
inline constexpr std::string_view kMessageEngineFailed =
    TAV_TEXT("Startup", "迅雷组件安装失败，请重新下载安装！");

// Writes "错误: <text>" to standard error: the error box until there is a window toolkit.
void showErrorOnStandardError(std::string_view text);
