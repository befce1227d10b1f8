#include "ui/CGameCenter.h"

#include "app/CGlobal.h"
#include "service/store_texts.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CPaintManagerUI.h"

#include <cstdint>
#include <optional>
#include <string>

void CGameCenter::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameCenter::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameCenter> map[] = {{"click", "", &CGameCenter::OnCenterClick}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

void CGameCenter::FillCatalogue() {
    auto* list =
        manager_ != nullptr ? dynamic_cast<CContainerUI*>(manager_->FindControl("GameList")) : nullptr;
    if (list == nullptr) {
        return;
    }
    // Every tile is built from the same layout: it is read from the skin once.
    const std::optional<std::string> layout = CPaintManagerUI::LoadResource("GameItem.xml");
    if (!layout) {
        return;
    }
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (!item.visible) {
            continue;
        }
        CDialogBuilder builder;
        CControlUI* tile = builder.CreateFromText(*layout, builderCallback_, manager_);
        if (tile == nullptr) {
            continue;
        }
        if (CControlUI* icon = tile->FindControl("Icon")) {
            icon->SetBkImage(item.logo);
            icon->SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(item.id)));
        }
        if (CControlUI* product = tile->FindControl("Product")) {
            product->SetText(item.product);
        }
        if (!list->Add(tile)) {
            delete tile;
        }
    }
}

void CGameCenter::OnCenterClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    const HWND mainWindow = MainWindowHandle();
    if (ui_attr::IEquals(name, "PayVip")) {
        ::PostMessage(mainWindow, frame_msg::kShowMembership);
        return;
    }
    if (!ui_attr::IEquals(name, "Icon")) {
        return;
    }
    const auto gameId = static_cast<int32_t>(static_cast<std::intptr_t>(msg.pSender->GetTag()));
    if (gameId < 1) {
        return;
    }
    CGlobal::Instance()->currentGameId = gameId;
    if (RunLoading(LoadingArgument(loading_method::kGameDetails), mainWindow) == 1) {
        ::PostMessage(mainWindow, frame_msg::kShowDetails);
    } else {
        ShowMessage(store_text::kNetworkFailed, mainWindow);
    }
}
