#include "ui/CGameCenter.h"

#include "app/CGlobal.h"
#include "service/store_texts.h"
#include "ui/CLoadingDlg.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/first_paint.h"

#include <QTimer>
#include <QWidget>

#include <optional>
#include <utility>

CGameCenter::CGameCenter() : batchTimer_(std::make_unique<QTimer>()) {
    batchTimer_->setSingleShot(true);
    batchTimer_->setInterval(0);
    QObject::connect(batchTimer_.get(), &QTimer::timeout, [this] { AddNextBatch(); });
}

CGameCenter::~CGameCenter() = default;

void CGameCenter::SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback) {
    manager_ = manager;
    builderCallback_ = builderCallback;
}

bool CGameCenter::OnNotifyMap(TNotifyUI& msg) {
    static constexpr NotifyMapEntry<CGameCenter> map[] = {{"click", "", &CGameCenter::OnCenterClick}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

CContainerUI* CGameCenter::GameList() const {
    return manager_ != nullptr ? dynamic_cast<CContainerUI*>(manager_->FindControl("GameList")) : nullptr;
}

void CGameCenter::FillCatalogue() {
    CContainerUI* list = GameList();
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
    const bool alreadyFilling = !waiting_.empty();
    for (const GameItem& item : CGlobal::Instance()->homeReply.data.items) {
        if (item.visible) {
            waiting_.push_back({item.id, item.product, item.logo});
        }
    }
    if (alreadyFilling) {
        return;
    }
    // A few hundred tiles take far longer to build than the window takes to show: the ones in view come
    // first, the rest once the window has been painted.
    auto* grid = dynamic_cast<CListUI*>(list);
    const int shown = grid != nullptr ? grid->GetShownTileCount() : 0;
    if (shown <= 0) {
        AddTiles(*list, waiting_.size());
        return;
    }
    batchSize_ = static_cast<std::size_t>(shown);
    AddTiles(*list, batchSize_);
    if (!waiting_.empty()) {
        new StartAfterFirstPaint(list->GetChildHost(), batchTimer_.get());
    }
}

void CGameCenter::AddNextBatch() {
    CContainerUI* list = GameList();
    if (list == nullptr) {
        waiting_.clear();
        return;
    }
    AddTiles(*list, batchSize_);
    if (!waiting_.empty()) {
        // One screenful a turn of the event loop, so that input and pictures are handled in between.
        batchTimer_->start();
    }
}

void CGameCenter::AddTiles(CContainerUI& list, std::size_t count) {
    CContainerUI::LayoutHold hold(list);
    for (; count > 0 && !waiting_.empty(); --count) {
        const WaitingTile item = std::move(waiting_.front());
        waiting_.pop_front();
        CDialogBuilder builder;
        CControlUI* tile = builder.CreateFromText(tileLayout_, builderCallback_, manager_);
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
        if (!list.Add(tile)) {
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
