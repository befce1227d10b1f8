#pragma once

#include "ui/toolkit/ui_types.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

// One line of a class's message map: a notification type, a control name (empty for any control) and
// the member that handles it.
template <class T>
struct NotifyMapEntry {
    std::string_view type;
    std::string_view controlName;
    void (T::*handler)(TNotifyUI& msg);
};

// Dispatches notifications through a message map per class and through named virtual windows: a
// pump registered under a name gets the notifications of controls that carry that virtual window,
// and only what it does not handle reaches the owner's own map.
//
// A class declares its map by overriding OnNotifyMap:
//
//   bool CGameCenter::OnNotifyMap(TNotifyUI& msg) {
//       static constexpr NotifyMapEntry<CGameCenter> map[] = {{"click", "", &CGameCenter::OnCenterClick}};
//       return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
//   }
class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;

    // False when the name is empty, taken, or the pump is nullptr.
    bool AddVirtualWnd(std::string name, CNotifyPump* pump);
    bool RemoveVirtualWnd(std::string_view name);
    CNotifyPump* GetVirtualWnd(std::string_view name) const;

    // The virtual window named by the notification first, then this pump's own map.
    void NotifyPump(TNotifyUI& msg);
    // This pump's own map; true when an entry took the notification.
    bool LoopDispatch(TNotifyUI& msg) { return OnNotifyMap(msg); }

protected:
    // The plain pump's map is empty.
    virtual bool OnNotifyMap(TNotifyUI&) { return false; }

    template <class T, std::size_t N>
    static bool DispatchNotifyMap(T* self, const NotifyMapEntry<T> (&map)[N], TNotifyUI& msg) {
        for (const NotifyMapEntry<T>& entry : map) {
            if (entry.type == msg.sType &&
                (entry.controlName.empty() || ControlNameIs(msg, entry.controlName))) {
                (self->*entry.handler)(msg);
                return true;
            }
        }
        return false;
    }

private:
    static bool ControlNameIs(const TNotifyUI& msg, std::string_view name);

    std::map<std::string, CNotifyPump*, std::less<>> virtualWnds_;
};
