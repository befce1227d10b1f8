#pragma once

#include <string_view>

class QApplication;

// The application object every window needs; made on first use (with the program name only) when the
// program has not made its own. Call it on the thread that will be the UI thread.
QApplication* EnsureUiApplication();

// The start-up failure box: caption "错误", a question-mark icon, one OK button, no owner. Blocks until
// the user answers.
void ShowStartupError(std::string_view text);
