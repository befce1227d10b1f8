/*
 * Keeps a table of named pumps and routes a notification to the one its virtual window names,
 * falling back to this pump's own map.
 */
#include "ui/toolkit/CNotifyPump.h"

#include "ui/toolkit/CControlUI.h"

bool CNotifyPump::AddVirtualWnd(std::string name, CNotifyPump* pump) {
    if (name.empty() || pump == nullptr || virtualWnds_.count(name) != 0) {
        return false;
    }
    // Only the pointer is stored, so a pump must be removed before it is destroyed.
    virtualWnds_.emplace(std::move(name), pump);
    return true;
}

bool CNotifyPump::RemoveVirtualWnd(std::string_view name) {
    const auto found = virtualWnds_.find(name);
    if (found == virtualWnds_.end()) {
        return false;
    }
    virtualWnds_.erase(found);
    return true;
}

CNotifyPump* CNotifyPump::GetVirtualWnd(std::string_view name) const {
    const auto found = virtualWnds_.find(name);
    return found == virtualWnds_.end() ? nullptr : found->second;
}

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        // LoopDispatch is called rather than NotifyPump, so the named pump's own table of virtual
        // windows is not searched.
        if (CNotifyPump* pump = GetVirtualWnd(msg.sVirtualWnd); pump != nullptr && pump->LoopDispatch(msg)) {
            return;
        }
    }
    LoopDispatch(msg);
}

bool CNotifyPump::ControlNameIs(const TNotifyUI& msg, std::string_view name) {
    return msg.pSender != nullptr && msg.pSender->GetName() == name;
}
