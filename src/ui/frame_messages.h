#pragma once

#include "platform/user_texts.h"

#include "ui/toolkit/ui_types.h"

// The main window's own messages. Views and dialogs post them (never send them) to its handle, with
// wParam and lParam 0 unless a message says otherwise.
namespace frame_msg {
inline constexpr UINT kOpenSettings = 1381;
inline constexpr UINT kQuit = 1382;  // asks first
inline constexpr UINT kShowLicense = 1383;
inline constexpr UINT kShowDetails = 1384;      // of currentGameId
inline constexpr UINT kShowCreateOrder = 1385;  // wParam: the version id, already in currentVersionId
inline constexpr UINT kShowMembership = 1392;
inline constexpr UINT kShowOrders = 1393;
inline constexpr UINT kShowDownloads = 1395;
// Quits without asking: the countdown after the end of the downloads was the question.
inline constexpr UINT kQuitNow = 1410;
}  // namespace frame_msg

// Asked before the client quits.
inline constexpr const char* kQuitQuestion = TAV_TEXT("Message", "您确定退出程序吗 ？");
