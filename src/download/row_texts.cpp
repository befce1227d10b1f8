/*
 * Formats byte counts, speeds, times and disk space for the download list. Numbers are written by
 * `texts` and then placed in a translated pattern, so both follow the language. The larger texts
 * are built from the smaller: SpeedText from FormatSpeed and FormatRemaining, DiskFullText from
 * FormatSpace.
 */
#include "download/row_texts.h"

#include "download/download_row.h"

#include <cstdio>

namespace {

constexpr const char* kRow = "DownloadRow";

// The cast to float is the step that rounds, from 16777216 bytes up; the factors are powers of
// two.
double singlePrecisionMegabytes(double value) {
    return static_cast<double>(static_cast<float>(value) * (1.0f / 1024) * (1.0f / 1024));
}

}  // namespace

std::string FormatMegabytes(std::int64_t bytes, const UserTexts& texts) {
    return texts.say(kRow, TAV_TEXT("DownloadRow", "%1MB"),
                     {texts.decimal(singlePrecisionMegabytes(static_cast<double>(bytes)))});
}

std::string FormatSpeed(std::int32_t bytesPerSecond, const UserTexts& texts) {
    return texts.say(kRow, TAV_TEXT("DownloadRow", "%1MB/s"),
                     {texts.decimal(singlePrecisionMegabytes(bytesPerSecond))});
}

std::string FormatDoneOfTotal(std::int64_t done, std::int64_t total, const UserTexts& texts) {
    // One size is shown when the pair makes no sense: done 1048576 of 0 gives "1.00MB", and done
    // -1 of 2097152 gives "2.00MB".
    if (done < 0 || total <= done) {
        return FormatMegabytes(total > done ? total : done, texts);
    }
    return FormatMegabytes(done, texts) + "/" + FormatMegabytes(total, texts);
}

std::string FormatRemaining(std::int64_t seconds) {
    constexpr std::int64_t kHour = 3600;
    // The limit also keeps the hours to two digits: 359999 seconds is "99:59:59", the longest
    // text.
    if (seconds < 0 || seconds >= 100 * kHour) {
        return {};
    }
    char text[32];
    if (seconds < kHour) {
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / kHour),
                      static_cast<int>(seconds % kHour / 60), static_cast<int>(seconds % 60));
    }
    return text;
}

std::string SpeedText(std::int64_t done, std::int64_t total, std::int32_t bytesPerSecond,
                      const UserTexts& texts) {
    const std::int32_t speed = bytesPerSecond > 0 ? bytesPerSecond : 0;
    const std::string shown = FormatSpeed(speed, texts);
    // A speed above 0 keeps the division valid. With 1000 bytes left at 300 a second, (1000 + 299)
    // / 300 gives 4 seconds.
    if (speed > 0 && done >= 0 && total > done) {
        // Rounded up: a download with a second's worth left is not "00:00" away.
        const std::string left = FormatRemaining((total - done + speed - 1) / speed);
        // Empty from 100 hours on: the speed then stands alone.
        if (!left.empty()) {
            return texts.say(kRow, TAV_TEXT("DownloadRow", "%1 剩余 %2"), {shown, left});
        }
    }
    return shown;
}

std::string FormatSpace(std::uint64_t bytes, const UserTexts& texts) {
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    // Exactly 1073741824 bytes is "1.00 GB"; one byte less still counts in MB.
    if (static_cast<double>(bytes) >= kGiB) {
        return texts.say(kRow, TAV_TEXT("DownloadRow", "%1 GB"),
                         {texts.decimal(static_cast<double>(bytes) / kGiB)});
    }
    return texts.say(kRow, TAV_TEXT("DownloadRow", "%1 MB"),
                     {texts.decimal(static_cast<double>(bytes) / (1024.0 * 1024))});
}

// The command named in the message comes from TaskCommandText, so it matches the menu's own words
// in every language.
std::string DiskFullText(const std::string& fileName, const std::string& folder, std::uint64_t needed,
                         std::uint64_t available, const UserTexts& texts) {
    return texts.say(kRow,
                     TAV_TEXT("DownloadRow",
                              "%1 已暂停：磁盘空间不足！\r\n保存目录：%2\r\n还需 %3，可用 %4。"
                              "请释放空间后在任务菜单中点击“%5”继续下载。"),
                     {fileName, folder, FormatSpace(needed, texts), FormatSpace(available, texts),
                      TaskCommandText(TaskCommand::Start, texts)});
}
