#pragma once

#include <cstdint>
#include <string_view>

class QApplication;

// The application object every window needs; made on first use (with the program name only) when the
// program has not made its own. Call it on the thread that will be the UI thread. Its tooltips take the
// skin's look below, and Qt's own texts the program's language.
QApplication* EnsureUiApplication();

// Tooltips in the skin's colours (0xAARRGGBB) and body font.
namespace tooltip_look {
inline constexpr std::uint32_t kBackground = 0xFF2A2B31;
inline constexpr std::uint32_t kBorder = 0xFF33343A;
inline constexpr std::uint32_t kText = 0xFFE8E8EA;
inline constexpr const char* kFontFamily = "Noto Sans CJK SC";
inline constexpr int kFontPixels = 12;
// The room between the border and the text.
inline constexpr int kPadding = 5;
}  // namespace tooltip_look

// Reads the system's font configuration on a thread of its own. The first window's first text needs it,
// and reading it takes longer than anything else the UI thread does before then: started first thing,
// it is done by the time it is needed. The UI thread never waits for it; the program's end does.
void StartFontSetup();
void FinishFontSetup();

// The start-up failure box: caption "错误", a question-mark icon, one OK button, no owner. Blocks until
// the user answers.
void ShowStartupError(std::string_view text);
