#pragma once

#include "platform/user_texts.h"

// The texts the store requests show on failure.
namespace store_text {

inline constexpr const char* kNetworkFailed = TAV_TEXT("Message", "链接服务器失败，请检查您的网络！");
inline constexpr const char* kPayFailed =
    TAV_TEXT("Message", "未知原因导致支付失败！\n请关闭软件并尝试再次打开！");
inline constexpr const char* kPayMethodWrong =
    TAV_TEXT("Message", "未知原因导致支付方式错误！\n请关闭软件并尝试再次打开！");
inline constexpr const char* kQueryFailed =
    TAV_TEXT("Message", "未知原因导致查询失败！\n请关闭软件并尝试再次打开！");
inline constexpr const char* kServerError = TAV_TEXT("Message", "服务器发生错误！\n请联系客服进行处理！");
inline constexpr const char* kStartFailed = TAV_TEXT("Message", "请求服务器失败，请检查您的网络状态！");

}  // namespace store_text
