/*
 * Fills the details page with the game last opened and answers the clicks on it. ShowGameDetails
 * looks the current game id up in the global cache, so the game's reply has to be there first, and
 * rebuilds the slides, the texts and one row per visible version from it. Each row's button
 * carries the version id in its tag, and its name decides where a click leads: to the order page
 * or, for a member, straight to the files. OnDetailsClick reads both back and leaves the chosen
 * version in the global state.
 */
#include "ui/CGameDetails.h"
#include "ui/toolkit/ui_text.h"

#include "platform/ascii_case.h"
#include "state/CGlobal.h"
#include "ui/COrderFiles.h"
#include "ui/frame_messages.h"
#include "ui/list_rows.h"
#include "ui/main_window.h"
#include "ui/price_text.h"
#include "ui/slide_show.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/CWindowWnd.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t kSlideBackground = 0xFF202126;

// The text `pattern` makes of `args`, however long (a picture's address may be).
template <class... Args>
std::string format(const char* pattern, Args... args) {
    // The first call writes nothing and only measures. "file='%s'" with "a.png" gives 12, so the
    // buffer takes 13 bytes for the terminating zero, which the resize drops again.
    const int length = std::snprintf(nullptr, 0, pattern, args...);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A version on sale as a reader hears it, in one sentence: "标准版，本体，8折，56.00 元".
std::string spokenVersion(const VersionItem& version, const std::string& discount) {
    // Starts from the name and appends one part per round, each round wrapping the sentence so far
    // as %1. An empty description or discount is left out, so no two commas meet.
    std::string sentence = version.product;
    for (const std::string* part : {&version.desc, &discount}) {
        if (!part->empty()) {
            sentence = FillIn(UiText("CGameDetails", "%1，%2"), {sentence, *part});
        }
    }
    return FillIn(UiText("CGameDetails", "%1，%2 元"), {sentence, PriceText(version.price)});
}

}  // namespace

// For 8 the arguments are "8" and "20" (100 - 10 * 8); the Chinese pattern uses only the first.
std::string DiscountText(int tenths) {
    // %2 is the share taken off, in per cent, for the English.
    return FillIn(UiText("CGameDetails", "%1折"),
                  {std::to_string(tenths), std::to_string(100 - 10 * tenths)});
}

bool CGameDetails::OnNotifyMap(TNotifyUI& msg) {
    // The click entry names no control: OnDetailsClick tells the buttons apart by name, which also
    // lets a row's button change its meaning by being renamed.
    static constexpr NotifyMapEntry<CGameDetails> map[] = {
        {"click", "", &CGameDetails::OnDetailsClick}, {"tabselect", "GraphUI", &CGameDetails::OnSlideSelect}};
    return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
}

// False when there is no manager or the game is not in the cache; true once the game's texts are
// set, even if the skin has no "VersionList" to fill.
bool CGameDetails::ShowGameDetails() {
    if (manager_ == nullptr) {
        return false;
    }
    const CGlobal& global = *CGlobal::Instance();
    const auto entry = global.gameCache.find(global.currentGameId);
    if (entry == global.gameCache.end()) {
        // Without the game there is nothing to show, so the user is taken back to the catalogue,
        // page 0.
        if (auto* pages = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("RightTablayout"))) {
            pages->SelectItem(0);
        }
        return false;
    }
    // A copy, which the pointers in `texts` below refer to until the function returns.
    const GameProfile game = entry->second.data.game;

    if (auto* slides = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("GraphUI"))) {
        slides->RemoveAll();
        for (const std::string& name : game.slides) {
            auto* picture = new CContainerUI;
            picture->SetBkImage(format("file='%s'", name.c_str()));
            auto* page = new CHorizontalLayoutUI;
            page->SetBkColor(kSlideBackground);
            page->Add(picture);
            // A page the tab layout refuses still belongs to this function.
            if (!slides->Add(page)) {
                delete page;
            }
        }
        // The tag holds the index of the slide shown; a new game starts at 0, not where the
        // previous game's slides stood.
        slides->SetTag(0);
        slides->SelectItem(0);
    }
    // Needed for a game without slides too, to hide the buttons and the position the previous game
    // may have left visible.
    ShowSlidePosition();

    const std::pair<const char*, const std::string*> texts[] = {
        {"Title", &game.title},         {"Score", &game.score},     {"Category", &game.category},
        {"Publisher", &game.publisher}, {"Release", &game.release}, {"Language", &game.language},
    };
    for (const auto& [name, text] : texts) {
        if (CControlUI* label = manager_->FindControl(name)) {
            label->SetText(*text);
        }
    }

    auto* list = dynamic_cast<CContainerUI*>(manager_->FindControl("VersionList"));
    if (list == nullptr) {
        return true;
    }
    list->RemoveAll();
    const bool member = global.homeReply.data.advanced == 1;
    // One discount holds for the whole store, so the text is made once and shared by the rows.
    const std::string discount = DiscountText(static_cast<int>(global.homeReply.data.options.discount));
    bool blue = true;
    for (const VersionItem& version : game.items) {
        if (!version.visible) {
            continue;
        }
        // Flipped only for visible versions, so a hidden one does not break the alternation. The
        // first row shown turns `blue` to false and is brown, the second is blue.
        blue = !blue;
        CDialogBuilder builder;
        CControlUI* row = builder.Create("VersionItem.xml", builderCallback_, manager_);
        if (row == nullptr) {
            continue;
        }
        row->SetBkImage(blue ? kBlueRow : kBrownRow);
        row->SetAccessibleName(spokenVersion(version, discount));
        if (CControlUI* buy = row->FindControl("BuyGame")) {
            SetTagId(buy, version.id);
            // The new name sends the click to the "VipDown" branch of OnDetailsClick, past the
            // order page. Membership is read while the rows are built, so a change shows only
            // after ShowGameDetails runs again.
            if (member) {
                buy->SetText(UiText("CGameDetails", "下载"));
                buy->SetName("VipDown");
            }
            // Every version has one: a reader tells them apart by the version each is for.
            buy->SetAccessibleName(buy->GetText() + " " + version.product);
        }
        if (CControlUI* product = row->FindControl("Product")) {
            product->SetText(version.product);
        }
        if (CControlUI* desc = row->FindControl("Desc")) {
            desc->SetText(version.desc);
        }
        if (CControlUI* label = row->FindControl("Discount")) {
            label->SetText(discount);
        }
        if (CControlUI* price = row->FindControl("Price")) {
            price->SetText(PriceText(version.price));
        }
        if (!list->Add(row)) {
            delete row;
        }
    }
    return true;
}

// Expects a manager, which both callers have checked. With no slide show, or with one slide at
// most, there is nothing to turn and the three controls are hidden.
void CGameDetails::ShowSlidePosition() {
    auto* slides = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("GraphUI"));
    const int count = slides != nullptr ? slides->GetCount() : 0;
    for (const char* name : {"PrevSlide", "NextSlide", "SlidePos"}) {
        if (CControlUI* control = manager_->FindControl(name)) {
            control->SetVisible(count > 1);
        }
    }
    // A count above 1 also proves that `slides` is not null.
    if (CControlUI* position = manager_->FindControl("SlidePos"); position != nullptr && count > 1) {
        position->SetText(SlidePositionText(slides->GetCurSel(), count));
    }
}

void CGameDetails::OnSlideSelect(TNotifyUI& msg) {
    auto* slides = dynamic_cast<CTabLayoutUI*>(msg.pSender);
    if (slides == nullptr || manager_ == nullptr) {
        return;
    }
    // The page may have been turned by other means than StepSlide: the tag says what is shown.
    slides->SetTag(static_cast<std::uintptr_t>(slides->GetCurSel()));
    ShowSlidePosition();
}

void CGameDetails::OnDetailsClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    const HWND mainWindow = MainWindowHandle();
    if (equalsIgnoringCase(name, "PrevSlide") || equalsIgnoringCase(name, "NextSlide")) {
        if (auto* slides = dynamic_cast<CTabLayoutUI*>(manager_->FindControl("GraphUI"))) {
            StepSlide(*slides, equalsIgnoringCase(name, "PrevSlide") ? -1 : 1);
        }
    } else if (equalsIgnoringCase(name, "PayVip")) {
        ::PostMessage(mainWindow, frame_msg::kShowMembership);
    } else if (equalsIgnoringCase(name, "BuyGame")) {
        // An id of 0 stands for no version, and the click is then ignored.
        const int32_t version = TagId(msg.pSender);
        if (version != 0) {
            // Set before posting: PostMessage does not wait, and the message is handled later.
            CGlobal::Instance()->currentVersionId = version;
            ::PostMessage(mainWindow, frame_msg::kShowCreateOrder, static_cast<WPARAM>(version));
        }
    } else if (equalsIgnoringCase(name, "VipDown")) {
        const int32_t version = TagId(msg.pSender);
        if (version != 0) {
            // Set before the call, so that the global state already names this version while
            // RunOrderFiles runs.
            CGlobal::Instance()->currentVersionId = version;
            RunOrderFiles(mainWindow, 0, 1);
        }
    }
}
