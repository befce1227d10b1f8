// A change of language reaches the windows that are open: the layouts' texts and those the windows set
// from code, there and back.
#include "i18n/language.h"
#include "store/store_options.h"
#include "ui/CFrameWnd.h"
#include "ui/COptionDlg.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CPaintManagerUI.h"

#include "store_ui_fixture.h"

#include <QWidget>

#include <map>
#include <string>

namespace {

using namespace store_ui;

// What a control shows where the user sees it: its text, tooltip or accessible name.
enum class Shown { Text, ToolTip, Name, Title };

struct Seen {
    const char* window;
    const char* control;
    Shown what;
    std::string chinese;
    std::string english;
};

std::string shownBy(CWindowWnd* window, const Seen& seen) {
    if (seen.what == Shown::Title) {
        return window->GetWidget()->windowTitle().toStdString();
    }
    const CControlUI* control = findControl(window, seen.control);
    if (control == nullptr) {
        return "(no " + std::string(seen.control) + ")";
    }
    switch (seen.what) {
        case Shown::ToolTip:
            return control->GetToolTip();
        case Shown::Name:
            return control->GetAccessibleName();
        case Shown::Text:
        case Shown::Title:
            break;
    }
    return control->GetText();
}

class LanguageSwitchTest : public StoreUiTest {};

TEST_F(LanguageSwitchTest, OpenWindowsSpeakTheNewLanguageAtOnceBothWays) {
    global().homeReply = {};
    json::decode(catalogueReply({{11, "星海远征"}}, "\"pack\":1,\"price\":99.5"), global().homeReply);
    applyStoreOptions(global());
    CFrameWnd* frame = openFrame();
    const std::vector<Seen> seen = {
        // The main window: layout texts, a tooltip, and the membership card's texts set from code.
        {"main", "NavGames", Shown::Text, "游戏中心", "Games"},
        {"main", "closebtn", Shown::ToolTip, "关闭", "Close"},
        {"main", "VipAdText", Shown::Text, "99.50 元成为永久会员，所有游戏及修改器地图包，全部免费下！",
         "Become a lifetime member for ¥99.50 and download every game, trainer and map pack free!"},
        // The settings dialog over it: its title, layout texts, a prompt's name, and texts set from code.
        {"settings", "", Shown::Title, "设置", "Settings"},
        {"settings", "Apply", Shown::Text, "应用", "Apply"},
        {"settings", "ProxyHost", Shown::Name, "代理服务器地址", "Proxy server address"},
        {"settings", "SpeedSchedule", Shown::Text, "计划", "Schedule"},
        {"settings", "SpeedSchedule", Shown::Name, "限速计划", "Speed schedule"},
    };
    std::map<std::string, std::vector<std::string>> shown;  // per language, in the order of `seen`
    const auto look = [&](const char* language, CWindowWnd* settings) {
        processEvents();
        for (const Seen& each : seen) {
            CWindowWnd* window =
                std::string(each.window) == "main" ? static_cast<CWindowWnd*>(frame) : settings;
            shown[language].push_back(shownBy(window, each));
        }
    };
    watch.onWindow("optionframe", [&](CWindowWnd* settings) {
        look("before", settings);
        InstallUiLanguage(UiLanguage::English);
        look("English", settings);
        InstallUiLanguage(UiLanguage::Chinese);
        look("Chinese again", settings);
        EXPECT_TRUE(testing_support::click(findControl(settings, "Cancal")));
    });
    COptionDlg::Run(frame->GetHWND());
    ASSERT_TRUE(watch.idle());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& each = seen[i];
        const std::string where = std::string(each.window) + " " + each.control;
        EXPECT_EQ(shown["before"][i], each.chinese) << where;
        EXPECT_EQ(shown["English"][i], each.english) << where;
        EXPECT_EQ(shown["Chinese again"][i], each.chinese) << where;
    }
}

// The rows of a page are said again too, as the user left them: the order page's plugins keep their ticks,
// the version rows their discount, the store's names stay as the store wrote them.
TEST_F(LanguageSwitchTest, RowsAreSaidAgainAndKeepWhatTheUserChose) {
    global().homeReply = {};
    json::decode(
        catalogueReply({{11, "星海远征"}}, R"("alipay":1,"payment":1,"pack":1,"price":99,"discount":8)"),
        global().homeReply);
    applyStoreOptions(global());
    json::decode(
        R"({"code":200,"message":"ok","data":{"id":11,"product":"星海远征","visible":true,)"
        R"("game":{"title":"星海远征","gift":"限定头像框","items":[{"id":101,"product":"标准版",)"
        R"("desc":"本体","price":30,"visible":true}],"plugins":[{"id":7,"product":"修改器","price":5}]}}})",
        global().gameCache[11]);
    global().currentGameId = 11;
    global().currentVersionId = 101;
    CFrameWnd* frame = openFrame();
    frame->PostMessage(frame_msg::kShowCreateOrder, 101);
    ASSERT_TRUE(flushPostedEvents());
    auto* plugins = dynamic_cast<CContainerUI*>(findControl(frame, "PluginList"));
    auto* gifts = dynamic_cast<CContainerUI*>(findControl(frame, "FreeList"));
    ASSERT_TRUE(plugins != nullptr && plugins->GetCount() == 1 && gifts != nullptr && gifts->GetCount() == 2);
    auto* plugin = dynamic_cast<COptionUI*>(plugins->GetItemAt(0)->FindControl("Plugin"));
    ASSERT_TRUE(testing_support::click(plugin));
    ASSERT_TRUE(flushPostedEvents());
    ASSERT_TRUE(plugin->IsSelected());
    const auto rows = [&] {
        return std::vector<std::string>{textOf(plugin), plugins->GetItemAt(0)->GetAccessibleName(),
                                        textOf(gifts->GetItemAt(0)->FindControl("Gift")),
                                        textOf(gifts->GetItemAt(1)->FindControl("Gift"))};
    };
    InstallUiLanguage(UiLanguage::English);
    processEvents();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"+¥5.00 修改器", "修改器, ¥5.00",
                                        "Dedicated online support to answer your questions", "限定头像框"}));
    EXPECT_TRUE(plugin->IsSelected());
    InstallUiLanguage(UiLanguage::Chinese);
    processEvents();
    EXPECT_EQ(rows(), (std::vector<std::string>{"+5.00元 修改器", "修改器，5.00 元",
                                                "专属在线客服权益，替您答疑解惑", "限定头像框"}));
    EXPECT_TRUE(plugin->IsSelected());
}

// A text the code set in place of a layout's text stays when the language changes: a store's or a
// user's text is never taken for the layout's.
TEST_F(LanguageSwitchTest, TextsSetInPlaceOfTheLayoutsStayAsSet) {
    std::string before, after;
    watch.onWindow("optionframe", [&](CWindowWnd* settings) {
        CControlUI* host = findControl(settings, "ProxyHost");
        host->SetText("proxy.example");
        findControl(settings, "Apply")->SetText("甲乙");
        before = findControl(settings, "Apply")->GetText() + " " + host->GetText();
        InstallUiLanguage(UiLanguage::English);
        processEvents();
        after = findControl(settings, "Apply")->GetText() + " " + host->GetText();
        EXPECT_TRUE(testing_support::click(findControl(settings, "Cancal")));
    });
    COptionDlg::Run(0);
    EXPECT_EQ(before, "甲乙 proxy.example");
    EXPECT_EQ(after, before);
}

}  // namespace
