// Every window of the skin in English: a text too long for its control is cut where the user reads it,
// so each label's, button's and option's text must fit the room its control leaves it, and each field's
// prompt the field.
#include "i18n/language.h"
#include "schedule/schedule_text.h"
#include "ui/CCountdownDlg.h"
#include "ui/COrderFiles.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/ui_text.h"
#include "ui/translated_texts.h"

#include "support/ui_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::processEvents;

// Opens any layout file of the skin without the code of its real dialog, so it shows just what the
// layout says until the test fills in rows and texts.
class LayoutWindow : public WindowImplBase {
public:
    explicit LayoutWindow(std::string file) : file_(std::move(file)) {}

protected:
    std::string_view GetWindowClassName() const override { return "LayoutWindow"; }
    std::string GetSkinFile() override { return file_; }

private:
    std::string file_;
};

// How much room the text needs, against the room it has: empty when it fits.
std::string misfit(CLabelUI& label, const QFont& font, const QRect& room) {
    const std::string text = label.GetText();
    // Only the horizontal part of the style is kept, as the vertical alignment does not change how
    // much room a text needs.
    const int align = label.GetTextStyle() & Qt::AlignHorizontal_Mask;
    QSize needed;
    if (label.IsShowHtml()) {
        QTextDocument document;
        document.setDefaultFont(font);
        // A QTextDocument has a margin of its own by default, which would be counted as part of
        // the text.
        document.setDocumentMargin(0);
        document.setHtml(QStringLiteral("<body>") + MarkupToHtml(text) + QStringLiteral("</body>"));
        // Taken before a text width is set, so this is the width without wrapping. It is rounded
        // up: a text 100.3 wide needs 101 pixels, and cutting that to 100 would let it pass in a
        // room of 100.
        const int ideal = static_cast<int>(std::ceil(document.idealWidth()));
        if (label.IsWordBreak()) {
            QTextOption option(Qt::Alignment(static_cast<Qt::AlignmentFlag>(align)));
            option.setWrapMode(QTextOption::WordWrap);
            document.setDefaultTextOption(option);
            document.setTextWidth(room.width());
        }
        // A wrapped text is never counted wider than its room, so its height decides. One with an
        // ideal width of 500 in a room of 200 counts as 200 wide and as tall as its wrapped lines.
        needed = QSize(label.IsWordBreak() ? std::min(ideal, room.width()) : ideal,
                       static_cast<int>(std::ceil(document.size().height())));
    } else {
        const int flags = align | (label.IsWordBreak() ? Qt::TextWordWrap : 0);
        // The rectangle is 65536 high, so the height does not limit the measurement. Without
        // TextWordWrap the result may be wider than the rectangle passed in, and that is how a
        // text that is too long shows up.
        needed = QFontMetrics(font)
                     .boundingRect(QRect(0, 0, room.width(), 1 << 16), flags, QString::fromStdString(text))
                     .size();
    }
    // A line is as tall as the font whatever its language; what grows in English is its width, and the
    // lines of a wrapped text.
    const bool fits =
        needed.width() <= room.width() && (!label.IsWordBreak() || needed.height() <= room.height());
    if (fits) {
        return {};
    }
    // Gives both sizes, as in "needs 120x16, has 100x20", even for a label on one line, where only
    // the width was judged.
    return "needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
           std::to_string(room.width()) + "x" + std::to_string(room.height());
}

// A local time on this machine's clock.
std::chrono::system_clock::time_point localTime(int day, int hour, int minute) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so these are 126 and December.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    // Lets mktime find out whether summer time holds on that day. The 0 left by the initialiser
    // would state that it does not.
    when.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&when));
}

// Of what the download page may say of the schedule, the text with the most characters: the pause until
// later today, tomorrow and another day, at full speed and at the highest limit.
std::string longestScheduleState() {
    // 14 December 2026 is a Monday. Seen from 20:30 that evening, the ends below fall later the
    // same day, on the next day, and on the Wednesday.
    const auto monday = localTime(14, 20, 30);
    const ScheduleState states[] = {
        {{true, ScheduleMode::Pause, 0}, localTime(14, 23, 0)},
        {{true, ScheduleMode::Pause, 0}, localTime(15, 8, 0)},
        {{true, ScheduleMode::Pause, 0}, localTime(16, 8, 0)},
        {{true, ScheduleMode::Full, 0}, localTime(15, 8, 0)},
        {{true, ScheduleMode::Limit, kMostScheduleKibPerSecond}, localTime(15, 8, 0)},
    };
    std::string longest;
    for (const ScheduleState& state : states) {
        const std::string text = ScheduleStateText(state, monday, translatedTexts());
        // Compares lengths as QString, because std::string counts UTF-8 bytes and a character
        // outside ASCII would count two to four times. Of equally long texts the first is kept.
        if (QString::fromStdString(text).size() > QString::fromStdString(longest).size()) {
            longest = text;
        }
    }
    return longest;
}

// The texts shown now in `window` that do not fit, one line each.
void collectMisfits(LayoutWindow& window, const std::string& where, std::set<std::string>& found) {
    // Lets work still queued after a change of page or text run before any size is read.
    processEvents();
    CPaintManagerUI& manager = window.GetManager();
    manager.GetRoot()->ForEachControl([&](CControlUI* control) {
        const QWidget* widget = control->HasWidget() ? control->GetWidget() : nullptr;
        // isVisibleTo asks whether the widget would show if the window did, so controls on pages
        // not selected are passed over. That is why collectEveryPage has to select each page in
        // turn.
        if (widget == nullptr || !widget->isVisibleTo(window.GetWidget()) || widget->width() <= 0) {
            return;
        }
        // Only controls derived from CLabelUI are measured, since the padding, font and text used
        // below come from that type.
        auto* label = dynamic_cast<CLabelUI*>(control);
        if (label == nullptr) {
            return;
        }
        // The room is what the padding leaves of the widget: 100 wide with 5 on either side leaves
        // 90.
        const QRect room = QRect(QPoint(0, 0), widget->size()).marginsRemoved(label->GetTextPadding());
        const QFont font = manager.GetFont(label->GetFont());
        std::string fault;
        std::string text;
        // Has to come before the label case, or a field would be judged by its contents. A field's
        // prompt is measured only while the field is empty, and text in the field is not measured
        // at all.
        if (auto* edit = dynamic_cast<CEditUI*>(control)) {
            text = edit->GetPromptText();
            const int width = QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
            if (!text.empty() && edit->GetText().empty() && width > room.width()) {
                fault = "prompt needs " + std::to_string(width) + ", has " + std::to_string(room.width());
            }
        } else if (!label->GetText().empty()) {
            text = label->GetText();
            fault = misfit(*label, font, room);
        }
        if (!fault.empty()) {
            // Being a set, `found` keeps one line when several controls share place, name, text
            // and sizes.
            found.insert(where + " " + control->GetName() + " \"" + text + "\": " + fault);
        }
    });
}

// Every page of every tab layout in turn, its ancestors' pages chosen so that it shows.
void collectEveryPage(LayoutWindow& window, const std::string& where, std::set<std::string>& found) {
    // Measures the window as it comes up, which is the only pass for a window without tab layouts.
    collectMisfits(window, where, found);
    // The tab layouts are gathered first, so that no page is switched while ForEachControl is
    // still walking the controls.
    std::vector<CTabLayoutUI*> tabs;
    window.GetManager().GetRoot()->ForEachControl([&](CControlUI* control) {
        if (auto* tab = dynamic_cast<CTabLayoutUI*>(control)) {
            tabs.push_back(tab);
        }
    });
    for (CTabLayoutUI* tab : tabs) {
        const int kept = tab->GetCurSel();
        // Climbs from the tab layout to the root. Wherever a parent is itself a tab layout, the
        // child just climbed from is the page that holds `tab`, so that page is selected. Without
        // this an inner layout on an unselected page would count as hidden and none of its texts
        // would be measured.
        for (CControlUI* inner = tab; inner->GetParent() != nullptr; inner = inner->GetParent()) {
            if (auto* outer = dynamic_cast<CTabLayoutUI*>(inner->GetParent())) {
                outer->SelectItem(inner, false);
            }
        }
        for (int page = 0; page < tab->GetCount(); ++page) {
            tab->SelectItem(page, false);
            collectMisfits(window, where + " " + tab->GetName() + "[" + std::to_string(page) + "]", found);
        }
        // Only this layout gets its page back. Its ancestors stay as the climb left them, which
        // does no harm to later layouts, as each selects its own ancestors again.
        tab->SelectItem(kept, false);
    }
}

class EnglishFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::uiApp();
        ASSERT_TRUE(testing_support::installSkin());
        // Has to come before the windows are built and the texts looked up, so that both are in
        // English.
        InstallUiLanguage(UiLanguage::English);
    }
    void TearDown() override { InstallUiLanguage(UiLanguage::Chinese); }
};

// Builds each window from its layout, adds one row to each list named, sets the texts, walks all
// its pages and destroys it. Misfits are gathered over all windows and judged once at the end, so
// a single run reports every one of them.
TEST_F(EnglishFitTest, EveryTextOfEveryWindowFitsItsControl) {
    // The windows, and rows in the lists they show; then texts the windows set from code, at their longest,
    // and parts they show only at times (a code text without a text is only shown).
    struct Row {
        // The name of the list control in the window; `layout` is the file that one row of it is
        // built from.
        const char* list;
        const char* layout;
    };
    struct CodeText {
        const char* control;
        std::string text;
    };
    // Filled inside the test because UiText and the other calls look their texts up as the table
    // is built, after SetUp has chosen English. Numbers are put in at a wide value, such as 999.90
    // for a price, so that shorter ones fit as well.
    const struct {
        const char* layout;
        std::vector<Row> rows;
        std::vector<CodeText> texts;
    } windows[] = {
        {"ReleaseDlg.xml",
         {{"GameList", "GameItem.xml"},
          {"DownloadList", "DownloadItem.xml"},
          {"OrderList", "OrderItem.xml"},
          {"VersionList", "VersionItem.xml"},
          {"FreeList", "GiftItem.xml"},
          {"PluginList", "PluginItem.xml"}},
         {{"PayVip1", UiText("CFrameWnd", "点击此处")},
          {"PayVip2", FillIn(UiText("CFrameWnd", "券后%1，{b}永久会员{/b}"), {"999.90"})},
          {"PayVip3", FillIn(UiText("CFrameWnd", "券后%1，立即开通"), {"999.90"})},
          {"VipAdText", FillIn(UiText("CFrameWnd", "%1 元成为永久会员，所有游戏及修改器地图包，全部免费下！"),
                               {"{b}999.90{/b}"})},
          {"ScheduleState", longestScheduleState()}}},
        {"OptionDlg.xml",
         {},
         {{"SpeedSchedule", UiText("COptionDlg", "计划 (%n)", nullptr, 12)},
          {"DiskSpace", FillIn(UiText("COptionDlg", "剩余: %1 GB"), {"12,345"})},
          {"ProxyTestResult", UiText("ProxySection", "代理服务器需要用户名和密码")},
          {"ProxyPasswordNote", UiText("ProxySection", "未找到密钥环，密码仅在本次运行中保留")}}},
        {"ScheduleDlg.xml", {{"WindowList", "ScheduleItem.xml"}}, {}},
        {"OrderFiles.xml",
         {{"FileList", "FileItem.xml"}},
         {{"FileCount", FileCountText(100)}, {"Failed", ""}}},
        {"QrcodeDlg.xml",
         {},
         {{"PayText", UiText("CQrcodeDlg", "请使用微信扫码支付")},
          {"QrCountdown", UiText("CQrcodeDlg", "二维码将在 %n 秒后失效", nullptr, 60)},
          {"QrScaned", UiText("CQrcodeDlg", "付款完成，您可以下载游戏啦！")}}},
        {"MessageDlg.xml", {}, {}},
        {"PromptDlg.xml", {}, {}},
        {"LicenseDlg.xml", {}, {}},
        {"LoadingDlg.xml", {}, {}},
        {"CountdownDlg.xml",
         {},
         {{"Title", CCountdownDlg::TitleText(EndAction::Quit)},
          {"Seconds", CCountdownDlg::SecondsText(60)},
          {"Output", CCountdownDlg::OutputText(EndAction::Quit)}}},
        {"CountdownDlg.xml",
         {},
         {{"Title", CCountdownDlg::TitleText(EndAction::Suspend)},
          {"Output", CCountdownDlg::OutputText(EndAction::Suspend)}}},
        {"CountdownDlg.xml",
         {},
         {{"Title", CCountdownDlg::TitleText(EndAction::PowerOff)},
          {"Output", CCountdownDlg::OutputText(EndAction::PowerOff)}}},
        {"Menu.xml", {}, {}},
        {"DownMenu.xml", {}, {}},
    };
    std::set<std::string> found;
    // CountdownDlg.xml comes three times, once for each end action, as all three set the same
    // controls. Their lines in `found` begin alike and differ by the text they quote.
    for (const auto& w : windows) {
        LayoutWindow window(w.layout);
        ASSERT_NE(window.Create(0, w.layout, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 400, 300), 0u)
            << w.layout;
        for (const Row& row : w.rows) {
            // Null both when the name is missing from the layout and when the control is no
            // container, so a renamed list stops the test instead of going unmeasured.
            auto* list = dynamic_cast<CContainerUI*>(window.GetManager().FindControl(row.list));
            ASSERT_NE(list, nullptr) << w.layout << " " << row.list;
            list->Add(CDialogBuilder().Create(row.layout, &window, &window.GetManager()));
        }
        for (const CodeText& text : w.texts) {
            CControlUI* control = window.GetManager().FindControl(text.control);
            ASSERT_NE(control, nullptr) << w.layout << " " << text.control;
            if (!text.text.empty()) {
                control->SetText(text.text);
            }
            // A control the layout hides would be skipped by collectMisfits, and its text would
            // pass without being measured.
            control->SetVisible(true);
        }
        collectEveryPage(window, w.layout, found);
        window.DestroyWindow();
    }
    // Compared with an empty set, not just asked whether it is empty, so that a failure prints
    // every line gathered.
    EXPECT_EQ(found, std::set<std::string>{});
}

}  // namespace
