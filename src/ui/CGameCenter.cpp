#include "ui/CGameCenter.h"

#include "platform/ascii_case.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/image_store.h"

#include <optional>
#include <utility>

CGameCenter::CGameCenter() = default;

CGameCenter::~CGameCenter() = default;

void CGameCenter::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameCenter::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameCenter> map[] = {{"click", "", &CGameCenter::OnCenterClick}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

CListUI* CGameCenter::GameList() const {
    return manager_ != nullptr ? dynamic_cast<CListUI*>(manager_->FindControl("GameList")) : nullptr;
}

void CGameCenter::FillCatalogue() {
    CListUI* list = GameList();
    if (list == nullptr) {
        return;
    }
    // Every tile is built from the same layout: it is read from the skin once.
    if (tileLayout_.empty()) {
        const std::optional<std::string> layout = CPaintManagerUI::LoadResource("GameItem.xml");
        if (!layout || layout->empty()) {
            return;
        }
        tileLayout_ = *layout;
    }
    tiles_.clear();
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.visible) {
            tiles_.push_back({item.id, item.product, item.logo});
        }
    }
    CListUI::TileSource source;
    source.make = [this]() -> CControlUI* {
        CDialogBuilder builder;
        return builder.CreateFromText(tileLayout_, builderCallback_, manager_);
    };
    source.show = [this](CControlUI& tile, int index) {
        const Tile& game = tiles_[static_cast<std::size_t>(index)];
        if (CControlUI* icon = tile.FindControl("Icon")) {
            icon->SetBkImage(game.logo);
            icon->SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(game.id)));
        }
        if (CControlUI* product = tile.FindControl("Product")) {
            product->SetText(game.product);
        }
    };
    source.hide = [this](CControlUI&, int index) {
        // A logo still on its way for a tile scrolled out of reach is not fetched for nothing.
        ImageStore::Instance().Unwanted(tiles_[static_cast<std::size_t>(index)].logo);
    };
    list->SetTileSource(static_cast<int>(tiles_.size()), std::move(source));
}

void CGameCenter::OnCenterClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    const HWND mainWindow = MainWindowHandle();
    if (equalsIgnoringCase(name, "PayVip")) {
        ::PostMessage(mainWindow, frame_msg::kShowMembership);
        return;
    }
    if (!equalsIgnoringCase(name, "Icon")) {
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
