/*
 * Builds the texts for sizes, speeds, remaining time and disk space from plain numbers, keeping no
 * state. SpeedText combines FormatSpeed and FormatRemaining, and DiskFullText uses FormatSpace for
 * both of its amounts.
 */
#include "download/row_texts.h"

#include <cstdio>

std::string FormatMegabytes(std::int64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2fMB",
                  static_cast<double>(static_cast<float>(bytes) * (1.0f / 1024) * (1.0f / 1024)));
    return text;
}

std::string FormatSpeed(std::int32_t bytesPerSecond) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2fMB/s",
                  static_cast<double>(static_cast<float>(bytesPerSecond) * (1.0f / 1024) * (1.0f / 1024)));
    return text;
}

std::string FormatDoneOfTotal(std::int64_t done, std::int64_t total) {
    // Covers an unknown total and a negative count, showing the larger of the two: 5 MB done of
    // total 0 gives "5.00MB".
    if (done < 0 || total <= done) {
        return FormatMegabytes(total > done ? total : done);
    }
    return FormatMegabytes(done) + "/" + FormatMegabytes(total);
}

std::string FormatRemaining(std::int64_t seconds) {
    constexpr std::int64_t kHour = 3600;
    // The upper bound also keeps the casts to int below within range. 360000 seconds is the first
    // value that gives an empty text.
    if (seconds < 0 || seconds >= 100 * kHour) {
        return {};
    }
    char text[32];
    if (seconds < kHour) {
        // 83 seconds give "01:23"; 3723 seconds take the other branch and give "1:02:03".
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / kHour),
                      static_cast<int>(seconds % kHour / 60), static_cast<int>(seconds % 60));
    }
    return text;
}

std::string SpeedText(std::int64_t done, std::int64_t total, std::int32_t bytesPerSecond) {
    const std::int32_t speed = bytesPerSecond > 0 ? bytesPerSecond : 0;
    std::string text = FormatSpeed(speed);
    // A speed above zero is also what makes the division below possible.
    if (speed > 0 && done >= 0 && total > done) {
        // Rounded up: a download with a second's worth left is not "00:00" away.
        const std::string left = FormatRemaining((total - done + speed - 1) / speed);
        if (!left.empty()) {
            text += " 剩余 " + left;
        }
    }
    return text;
}

std::string FormatSpace(std::uint64_t bytes) {
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    char text[64];
    // Exactly one gibibyte already counts as GB; 1342177280 bytes give "1.25 GB".
    if (static_cast<double>(bytes) >= kGiB) {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / kGiB);
    } else {
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / (1024.0 * 1024));
    }
    return text;
}

std::string DiskFullText(const std::string& fileName, const std::string& folder, std::uint64_t needed,
                         std::uint64_t available) {
    return fileName + " 已暂停：磁盘空间不足！\r\n保存目录：" + folder + "\r\n还需 " + FormatSpace(needed) +
           "，可用 " + FormatSpace(available) + "。请释放空间后在任务菜单中点击“启动任务”继续下载。";
}
