// The client's start-up as far as the resource package and the component bootstrap, packed like the
// client. Once Bootstrap lets start-up go on, it writes what it ended up with (also the CRC-32 of the
// image it runs and what its open descriptors lead to) to the file named by TAVRINEL_PROBE_REPORT. When
// TAVRINEL_PROBE_HOLD names a file, it first creates that file and waits until it is gone, so that a test can
// change things under a copy that has started.
#include "package/CResReader.h"
#include "package/file_crc32.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "state/CGlobal.h"
#include "state/channel.h"
#include "state/identity_values.h"
#include "state/switches.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main() {
    if (const char* hold = std::getenv("TAVRINEL_PROBE_HOLD"); hold != nullptr && *hold != '\0') {
        std::ofstream{hold};
        while (std::filesystem::exists(hold)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    g_channel = channelFromExecutable(executablePath());
    CResReader* reader = CResReader::Instance();
    const std::int64_t offset = reader->Locate();
    if (offset >= 0) {
        return 7;
    }
    reader->LoadIndex(offset);
    std::vector<std::uint8_t> skin;
    if (!reader->ReadEntry("Skin.zip", skin) || skin.empty()) {
        return 5;
    }

    // The application state parses the command line, so it exists before the switch is read.
    CGlobal::Instance();
    BootstrapContext context = defaultBootstrapContext();
    context.channel = g_channel;
    context.fix = switchGiven(g_switches, "/fix");
    if (CResReader::Instance()->Bootstrap(context) == 0) {
        return 6;
    }
    g_channel = context.channel;

    if (const char* report = std::getenv("TAVRINEL_PROBE_REPORT")) {
        std::string text = "channel=" + g_channel + "\n";
        text += "fix=" + std::string(context.fix ? "1" : "0") + "\n";
        text += "cwd=" + std::filesystem::current_path().string() + "\n";
        text += "exe=" + executablePath().string() + "\n";
        text += "image=" + std::to_string(FileCrc32("/proc/self/exe")) + "\n";
        std::string open;
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            std::error_code unreadable;
            const std::filesystem::path target = std::filesystem::read_symlink(fd.path(), unreadable);
            if (!unreadable && std::stoi(fd.path().filename()) > 2) {
                open += target.string() + ";";
            }
        }
        text += "open=" + open + "\n";
        writeFileAtomically(report, text, 0644);
    }
    return 0;
}
