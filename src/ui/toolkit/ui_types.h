#pragma once

#include <cstdint>
#include <string>

class CControlUI;

// Message parameters keep the widths the windows of this client were written against.
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A native window's handle: a number given once per window and never reused, so a handle kept by a
// worker thread can never reach a newer window. 0 is no window.
using HWND = std::uint64_t;

// Window messages. Only the ones the toolkit delivers are listed; custom messages start at WM_USER.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

inline constexpr WPARAM SC_MINIMIZE = 0xF020;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr WPARAM SC_CLOSE = 0xF060;
inline constexpr WPARAM SC_RESTORE = 0xF120;

inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;

inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;

inline constexpr UINT IDOK = 1;
inline constexpr UINT IDCANCEL = 2;
inline constexpr UINT IDYES = 6;
inline constexpr UINT IDNO = 7;

// Window styles. Every window draws its own frame; the styles decide stacking and activation.
inline constexpr std::uint32_t WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;
inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
inline constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100u;
inline constexpr std::uint32_t WS_EX_NOACTIVATE = 0x08000000u;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Points travel in lParam as two signed 16-bit halves, x low and y high.
inline LPARAM MakePointParam(int x, int y) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                               (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
inline int PointParamX(LPARAM l) {
    return static_cast<std::int16_t>(l & 0xFFFF);
}
inline int PointParamY(LPARAM l) {
    return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}

// One notification from a control to the sinks of its paint manager.
struct TNotifyUI {
    std::string sType;        // "click", "tabselect", "itemselect", "selectchanged", ...
    std::string sVirtualWnd;  // the nearest virtual window named on the sender or its ancestors
    CControlUI* pSender = nullptr;
    std::uint64_t dwTimestamp = 0;  // steady clock, milliseconds
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The menu item a user chose, as its menu hands it to the opener.
struct MenuCmd {
    std::string szName;
    std::string szUserData;
    std::string szText;
    bool bChecked = false;
};
