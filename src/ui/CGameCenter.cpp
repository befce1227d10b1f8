#include "ui/CGameCenter.h"

#include "platform/ascii_case.h"
#include "service/store_texts.h"
#include "state/CGlobal.h"
#include "store/catalogue_requests.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/image_store.h"
#include "ui/toolkit/keyboard_focus.h"

#include <QWidget>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kSearchBox = "SearchGame";
// The pages of "GameFrame": the list, and the search's empty state.
constexpr int kListPage = 0;
constexpr int kNothingFoundPage = 1;

// Latin letters in lower case, every other byte as it is (a UTF-8 character is never folded into
// another one), without the spaces around the text.
std::string foldForSearch(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    std::string folded(text);
    for (char& c : folded) {
        c = asciiLower(c);
    }
    return folded;
}

}  // namespace

CGameCenter::CGameCenter() = default;

CGameCenter::~CGameCenter() = default;

void CGameCenter::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameCenter::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameCenter> map[] = {
        {"click", "", &CGameCenter::OnCenterClick},
        {"textchanged", kSearchBox, &CGameCenter::OnSearchChanged}};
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
    openedGame_ = 0;
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.visible) {
            tiles_.push_back({item.id, item.product, item.logo, foldForSearch(item.product)});
        }
    }
    if (CControlUI* searchBox = manager_->FindControl(kSearchBox)) {
        search_ = foldForSearch(searchBox->GetText());
    }
    FindMatches();
    CListUI::TileSource source;
    source.make = [this]() -> CControlUI* {
        CDialogBuilder builder;
        return builder.CreateFromText(tileLayout_, builderCallback_, manager_, nullptr, "GameItem.xml");
    };
    source.show = [this](CControlUI& tile, int index) {
        const Tile& game = TileAt(index);
        if (CControlUI* icon = tile.FindControl("Icon")) {
            icon->SetBkImage(game.logo);
            icon->SetTag(static_cast<std::uintptr_t>(static_cast<std::intptr_t>(game.id)));
            // The logo is what takes the click and the focus: it says which game it opens.
            icon->SetAccessibleName(game.product);
        }
        if (CControlUI* product = tile.FindControl("Product")) {
            product->SetText(game.product);
        }
    };
    source.hide = [](CControlUI& tile, int) {
        // A logo still on its way for a tile scrolled out of reach is not fetched for nothing. The tile
        // tells which logo it showed: a search may have changed the games behind the entries since.
        if (CControlUI* icon = tile.FindControl("Icon")) {
            ImageStore::Instance().Unwanted(icon->GetBkImage());
        }
    };
    list->SetTileSource(static_cast<int>(matches_.size()), std::move(source));
    ShowListOrNothingFound();
}

void CGameCenter::OnSearchChanged(TNotifyUI& msg) {
    std::string search = foldForSearch(msg.pSender->GetText());
    if (search == search_) {
        return;
    }
    search_ = std::move(search);
    FindMatches();
    // The tiles in reach show the games found now; a new search starts at the first of them.
    if (CListUI* list = GameList()) {
        list->SetTileCount(static_cast<int>(matches_.size()));
        list->SetScrollPos(0);
    }
    ShowListOrNothingFound();
}

void CGameCenter::FindMatches() {
    matches_.clear();
    matches_.reserve(tiles_.size());
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (tiles_[i].folded.find(search_) != std::string::npos) {
            matches_.push_back(i);
        }
    }
}

void CGameCenter::ShowListOrNothingFound() {
    if (auto* frame = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("GameFrame"))) {
        const bool nothingFound = matches_.empty() && !tiles_.empty();
        frame->SelectItem(nothingFound ? kNothingFoundPage : kListPage, false);
    }
}

void CGameCenter::FocusOpenedTile() {
    CListUI* list = GameList();
    if (list == nullptr || openedGame_ == 0) {
        return;
    }
    const auto entry = std::find_if(matches_.begin(), matches_.end(),
                                    [this](std::size_t tile) { return tiles_[tile].id == openedGame_; });
    if (entry == matches_.end()) {
        return;
    }
    const auto index = static_cast<int>(entry - matches_.begin());
    list->EnsureVisible(index);
    CControlUI* tile = list->GetTile(index);
    CControlUI* icon = tile != nullptr ? tile->FindControl("Icon") : nullptr;
    if (icon == nullptr || !icon->HasWidget()) {
        return;
    }
    if (openedFromKeyboard_) {
        FocusFromKeyboard(icon->GetWidget());
    } else {
        // A mouse user sees no ring, but Tab goes on from the game they were at.
        NoteFocusIn(icon->GetWidget(), Qt::OtherFocusReason);
        icon->GetWidget()->setFocus(Qt::OtherFocusReason);
    }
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
    openedGame_ = gameId;
    openedFromKeyboard_ = msg.pSender->HasWidget() && ShowsFocusRing(msg.pSender->GetWidget());
    LoadingEnd how;
    if (RunLoading(requestGame, mainWindow, &how) == 1) {
        ::PostMessage(mainWindow, frame_msg::kShowDetails);
    } else if (!how.unusableReply) {
        ShowMessage(store_text::kNetworkFailed, mainWindow);
    }
}
