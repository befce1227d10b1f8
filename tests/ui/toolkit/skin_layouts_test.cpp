// Builds every layout of the packed skin and checks the controls that the windows look up by name.

#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/rtf_reader.h"
#include "ui/toolkit/skin_archive.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QMovie>

#include <map>
#include <memory>
#include <regex>
#include <set>

namespace {

using namespace ui_testing;

// One control that has to be found: where to look, its name there, and the kind that IsKindOf must
// confirm. The layout is a file of the skin or, without ".xml", the virtual window of a page.
struct Required {
    const char* layout;
    const char* name;
    const char* kind;
};

// Kinds: Control (anything), Container, TabLayout, List, Label, Button, Option, Progress, RichEdit, Edit,
// GifAnim, MenuElement.
const Required kRequired[] = {
    // The main window.
    {"ReleaseDlg.xml", "closebtn", "Button"},
    {"ReleaseDlg.xml", "minbtn", "Button"},
    {"ReleaseDlg.xml", "menubtn", "Button"},
    {"ReleaseDlg.xml", "servicebtn", "Control"},
    {"ReleaseDlg.xml", "Service", "Button"},
    {"ReleaseDlg.xml", "ClientVer", "Button"},
    {"ReleaseDlg.xml", "ToOpenDir", "Button"},
    {"ReleaseDlg.xml", "PreviousUI", "Button"},
    {"ReleaseDlg.xml", "RightTablayout", "TabLayout"},
    {"ReleaseDlg.xml", "Loading", "GifAnim"},
    {"ReleaseDlg.xml", "HelpDoc", "RichEdit"},
    {"ReleaseDlg.xml", "GraphUI", "TabLayout"},
    {"ReleaseDlg.xml", "PayVip1", "Button"},
    {"ReleaseDlg.xml", "PayVip2", "Button"},
    {"ReleaseDlg.xml", "PayVip3", "Button"},
    {"ReleaseDlg.xml", "VipAdText", "Label"},
    {"ReleaseDlg.xml", "VIPSale", "Control"},
    {"ReleaseDlg.xml", "Alipay1", "Option"},
    {"ReleaseDlg.xml", "Wepay1", "Option"},
    {"ReleaseDlg.xml", "Alipay2", "Option"},
    {"ReleaseDlg.xml", "Wepay2", "Option"},
    // Its pages, each under its virtual window.
    {"CenterFrame", "GameList", "List"},
    {"CenterFrame", "GameFrame", "TabLayout"},
    {"CenterFrame", "SearchGame", "Edit"},
    {"DownloadFrame", "DownloadList", "List"},
    {"DownloadFrame", "TaskFrame", "TabLayout"},
    {"DownloadFrame", "DownMore", "Button"},
    {"DownloadFrame", "ScheduleState", "Label"},
    {"DownloadFrame", "ToOpenDir", "Button"},
    {"OrdersFrame", "OrderList", "List"},
    {"OrdersFrame", "SellFrame", "TabLayout"},
    {"DetailFrame", "GraphUI", "TabLayout"},
    {"DetailFrame", "Title", "Label"},
    {"DetailFrame", "Score", "Label"},
    {"DetailFrame", "Category", "Label"},
    {"DetailFrame", "Publisher", "Label"},
    {"DetailFrame", "Release", "Label"},
    {"DetailFrame", "Language", "Label"},
    {"DetailFrame", "VersionList", "List"},
    {"CreateOrder", "Caption", "Label"},
    {"CreateOrder", "Memo", "Label"},
    {"CreateOrder", "FreeList", "List"},
    {"CreateOrder", "PluginList", "List"},
    {"CreateOrder", "Total", "Label"},
    {"CreateOrder", "PayMoney", "Label"},
    {"CreateOrder", "Alipay1", "Option"},
    {"CreateOrder", "Wepay1", "Option"},
    {"CreateOrder", "PostOrder", "Button"},
    {"PayMember", "VIPTotal", "Label"},
    {"PayMember", "VIPDiscount", "Label"},
    {"PayMember", "VIPPrice", "Label"},
    {"PayMember", "Alipay2", "Option"},
    {"PayMember", "Wepay2", "Option"},
    {"PayMember", "PostOrder", "Button"},
    // Rows.
    {"GameItem.xml", "Icon", "Button"},
    {"GameItem.xml", "Product", "Label"},
    {"DownloadItem.xml", "Icon", "Control"},
    {"DownloadItem.xml", "Title", "Label"},
    {"DownloadItem.xml", "Filename", "Label"},
    {"DownloadItem.xml", "Start", "Label"},
    {"DownloadItem.xml", "Size", "Label"},
    {"DownloadItem.xml", "Speed", "Label"},
    {"DownloadItem.xml", "Progress", "Progress"},
    {"DownloadItem.xml", "Control", "Button"},
    {"VersionItem.xml", "BuyGame", "Button"},
    {"VersionItem.xml", "Product", "Label"},
    {"VersionItem.xml", "Desc", "Label"},
    {"VersionItem.xml", "Discount", "Label"},
    {"VersionItem.xml", "Price", "Label"},
    {"GiftItem.xml", "Gift", "Label"},
    {"PluginItem.xml", "Plugin", "Option"},
    {"PluginItem.xml", "Price", "Label"},
    {"OrderItem.xml", "Background", "Control"},
    {"OrderItem.xml", "Title", "Label"},
    {"OrderItem.xml", "CreateAt", "Label"},
    {"OrderItem.xml", "Status", "Label"},
    {"OrderItem.xml", "Handle", "Button"},
    {"FileItem.xml", "Name", "Label"},
    {"FileItem.xml", "IsDown", "Option"},
    // Windows and dialogs.
    {"LoadingDlg.xml", "Loading", "GifAnim"},
    {"QrcodeDlg.xml", "QrLayout", "TabLayout"},
    {"QrcodeDlg.xml", "Loading", "GifAnim"},
    {"QrcodeDlg.xml", "QRcode", "Control"},
    {"QrcodeDlg.xml", "PayLogo", "Control"},
    {"QrcodeDlg.xml", "PayText", "Label"},
    {"QrcodeDlg.xml", "QrScaned", "Label"},
    {"QrcodeDlg.xml", "closebtn", "Button"},
    {"QrcodeDlg.xml", "License", "Button"},
    {"OrderFiles.xml", "closebtn", "Button"},
    {"OrderFiles.xml", "FileList", "List"},
    {"OrderFiles.xml", "CreateTask", "Button"},
    {"OrderFiles.xml", "Loading", "GifAnim"},
    {"OrderFiles.xml", "FilesBar", "TabLayout"},
    {"OrderFiles.xml", "FileCount", "Label"},
    {"OrderFiles.xml", "Failed", "Control"},
    {"MessageDlg.xml", "Output", "Label"},
    {"MessageDlg.xml", "closebtn", "Button"},
    {"MessageDlg.xml", "confirm_btn", "Button"},
    {"PromptDlg.xml", "Output", "Label"},
    {"PromptDlg.xml", "closebtn", "Button"},
    {"PromptDlg.xml", "confirm_btn", "Button"},
    {"PromptDlg.xml", "cancel_btn", "Button"},
    {"Menu.xml", "OpenOption", "Button"},
    {"Menu.xml", "OpenLicense", "Button"},
    {"Menu.xml", "MenuClose", "Button"},
    {"DownMenu.xml", "PauseAll", "MenuElement"},
    {"DownMenu.xml", "StartAll", "MenuElement"},
    {"DownMenu.xml", "RemoveAll", "MenuElement"},
    {"DownMenu.xml", "ToOpenDir", "MenuElement"},
    {"OptionDlg.xml", "closebtn", "Button"},
    {"OptionDlg.xml", "SaveDir", "Label"},
    {"OptionDlg.xml", "ChoiceDir", "Button"},
    {"OptionDlg.xml", "OpenSpace", "Button"},
    {"OptionDlg.xml", "DiskSpace", "Label"},
    {"OptionDlg.xml", "ToClose", "Option"},
    {"OptionDlg.xml", "NoClose", "Option"},
    {"OptionDlg.xml", "CreateIco", "Option"},
    {"OptionDlg.xml", "AutoRun", "Option"},
    {"OptionDlg.xml", "KeepDownloads", "Option"},
    {"OptionDlg.xml", "SpeedLimit", "Edit"},
    {"OptionDlg.xml", "SpeedSchedule", "Button"},
    {"OptionDlg.xml", "MaxDownloads", "Edit"},
    {"OptionDlg.xml", "Apply", "Button"},
    {"OptionDlg.xml", "Cancal", "Button"},
    // The bandwidth schedule's dialog and its rows.
    {"ScheduleDlg.xml", "closebtn", "Button"},
    {"ScheduleDlg.xml", "WindowList", "List"},
    {"ScheduleDlg.xml", "NoWindows", "Control"},
    {"ScheduleDlg.xml", "AddWindow", "Button"},
    {"ScheduleDlg.xml", "Cancel", "Button"},
    {"ScheduleDlg.xml", "Confirm", "Button"},
    {"ScheduleItem.xml", "Day1", "Option"},
    {"ScheduleItem.xml", "Day7", "Option"},
    {"ScheduleItem.xml", "Start", "Edit"},
    {"ScheduleItem.xml", "End", "Edit"},
    {"ScheduleItem.xml", "Full", "Option"},
    {"ScheduleItem.xml", "Limit", "Option"},
    {"ScheduleItem.xml", "Pause", "Option"},
    {"ScheduleItem.xml", "Kbps", "Edit"},
    {"ScheduleItem.xml", "KbpsUnit", "Label"},
    {"ScheduleItem.xml", "Remove", "Button"},
    {"LicenseDlg.xml", "closebtn", "Button"},
    {"LicenseDlg.xml", "HelpDoc", "RichEdit"},
};

// The pages of the main window's tab layout, by index, and the virtual window of each.
const std::pair<int, const char*> kPages[] = {{0, "CenterFrame"}, {1, "DownloadFrame"}, {2, "OrdersFrame"},
                                              {4, "DetailFrame"}, {5, "CreateOrder"},   {6, "PayMember"}};

// These layouts are built as bare controls by the dialog builder, without a window around them. A
// new row layout in the table above has to be added here too, or it would be opened as a window.
const std::set<std::string> kRows = {"GameItem.xml", "DownloadItem.xml", "VersionItem.xml",
                                     "GiftItem.xml", "PluginItem.xml",   "OrderItem.xml",
                                     "FileItem.xml", "ScheduleItem.xml"};

// Gives each test the packed skin as its resources. The bytes are made once for the suite and kept
// in a static member, while the resources are set again before every test.
class SkinLayoutTest : public UiTest {
protected:
    // Runs once, before the first test's SetUp, so the application exists before any window or
    // picture is made.
    static void SetUpTestSuite() {
        testing_support::uiApp();
        packed = testing_support::packedSkin();
    }
    void SetUp() override {
        UiTest::SetUp();
        // Comes after the base class's SetUp, so the skin is the last resource set before the
        // test. If it fails, the test body does not run.
        ASSERT_TRUE(CPaintManagerUI::SetResourceZip(packed.data(), packed.size()));
    }
    static std::string packed;
};

std::string SkinLayoutTest::packed;

// Walks the table and finds each control below the root that its layout name leads to. Layouts are
// built on first use and kept, so the many entries for one window share a single build.
TEST_F(SkinLayoutTest, EveryRequiredControlIsThereWithItsKind) {
    std::map<std::string, std::unique_ptr<LayoutWindow>> windows;
    std::map<std::string, std::unique_ptr<CControlUI>> rows;
    std::unique_ptr<CMenuWnd> menu;
    CPaintManagerUI rowManager;
    // Borrowed pointers into the main window, which the windows map owns. They hold only while
    // that window lives, here to the end of the test.
    std::map<std::string, CControlUI*> pages;

    // Turns a layout name into the control to search from. The order of the tests matters: rows
    // and the menu also end in ".xml" and have to be picked out before the general window case at
    // the end.
    auto scope = [&](const std::string& layout) -> CControlUI* {
        if (kRows.count(layout) != 0) {
            // A reference to the slot in the map, so building the row fills the map itself. A row
            // that does not build leaves the slot null, and the null is reported by the assertion
            // in the loop below.
            auto& row = rows[layout];
            if (!row) {
                row.reset(CDialogBuilder().Create(layout, nullptr, &rowManager));
            }
            return row.get();
        }
        // The menu is made by its own factory and kept apart, since its type is not that of the
        // other windows.
        if (layout == "DownMenu.xml") {
            if (!menu) {
                menu.reset(CMenuWnd::CreateMenu(layout, QPoint(0, 0), {}));
            }
            return menu->GetManager().GetRoot();
        }
        // A name without ".xml" is a page. The pages have to be filled in before the table is
        // walked; a name that is not among them gives null and fails in the loop as a root that
        // does not build.
        if (layout.find(".xml") == std::string::npos) {
            return pages[layout];
        }
        auto& window = windows[layout];
        if (!window) {
            window = std::make_unique<LayoutWindow>(layout);
            // Created without WS_VISIBLE, since looking up controls does not need the window on
            // the screen.
            window->Create(0, layout, WS_POPUP, 0);
        }
        return window->GetManager().GetRoot();
    };

    auto* tabs = dynamic_cast<CTabLayoutUI*>(scope("ReleaseDlg.xml")->FindControl("RightTablayout"));
    ASSERT_NE(tabs, nullptr);
    // There are seven tabs but six entries in kPages: index 3 is not listed, so nothing is checked
    // about that page except that it counts.
    ASSERT_EQ(tabs->GetCount(), 7);
    for (const auto& [index, virtualWnd] : kPages) {
        CControlUI* page = tabs->GetItemAt(index);
        EXPECT_EQ(page->GetVirtualWnd(), virtualWnd) << "page " << index;
        // Searching from the page and not from the window shows that the page itself holds the
        // control. "GraphUI", for example, is required both in the main window and in
        // "DetailFrame", and a search of the whole window could not tell the two apart.
        pages[virtualWnd] = page;
    }

    for (const Required& required : kRequired) {
        // Adds the layout and the control's name to any failure in this round, since the
        // assertions below do not name them.
        SCOPED_TRACE(std::string(required.layout) + " / " + required.name);
        CControlUI* root = scope(required.layout);
        ASSERT_NE(root, nullptr) << "does not build";
        CControlUI* control = root->FindControl(required.name);
        ASSERT_NE(control, nullptr) << "missing";
        // A wrong kind is noted and the walk goes on, so one run lists all of them. A null root or
        // control ends the test, because the next step would use it.
        EXPECT_TRUE(control->IsKindOf(required.kind)) << "is a " << control->GetClass();
    }
}

// Checks what a lookup by name does not show: that rows are containers with a height of their own,
// that the list pages have a second page for the empty state, and how the main window starts.
TEST_F(SkinLayoutTest, RowsAndPagesHaveTheStructureTheViewsUse) {
    CPaintManagerUI manager;
    // Rows that the views tag or give a background are containers themselves.
    for (const char* row :
         {"VersionItem.xml", "PluginItem.xml", "GameItem.xml", "DownloadItem.xml", "OrderItem.xml"}) {
        std::unique_ptr<CControlUI> built(CDialogBuilder().Create(row, nullptr, &manager));
        ASSERT_NE(built, nullptr) << row;
        EXPECT_TRUE(built->IsKindOf("Container")) << row;
        EXPECT_GT(built->GetFixedHeight(), 0) << row << " needs a height to stack in a list";
    }
    LayoutWindow main("ReleaseDlg.xml");
    ASSERT_NE(main.Create(0, "main", WS_POPUP, 0), 0u);
    // Each tab layout is paired with the list it shows. The search starts at one page at a time,
    // so a list on the wrong page fails even though the window has it.
    for (const auto& [tab, list] :
         {std::pair{"TaskFrame", "DownloadList"}, std::pair{"SellFrame", "OrderList"},
          std::pair{"GameFrame", "GameList"}}) {
        auto* pages = dynamic_cast<CTabLayoutUI*>(main.GetManager().FindControl(tab));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->GetCount(), 2) << tab;
        EXPECT_NE(pages->GetItemAt(0)->FindControl(list), nullptr) << tab << " page 0 holds the list";
        EXPECT_EQ(pages->GetItemAt(1)->FindControl(list), nullptr) << tab << " page 1 is the empty state";
    }
    EXPECT_FALSE(main.GetManager().FindControl("PreviousUI")->IsVisible());
    // No size is passed to Create, so this one comes from the layout.
    EXPECT_EQ(main.GetWidget()->size(), QSize(1120, 720));
}

// Every picture a layout names is in the skin, every sprite part lies inside its picture, and the
// documents, animation and sound that the client loads by name are there and usable.
TEST_F(SkinLayoutTest, EveryNamedPictureAndDocumentIsThere) {
    // Opens the packed bytes directly, so that the test can go through all the names in the skin
    // as well as read single files.
    const auto archive = SkinArchive::FromBytes(packed);
    ASSERT_NE(archive, nullptr);
    // Group 1 is the file, groups 2 to 5 the optional source rectangle: file='a.png'
    // source='0,0,20,10' gives "a.png", 0, 0, 20 and 10. The gap between the two may not contain a
    // double quote, which keeps the match from taking the source of a later attribute.
    const std::regex described(R"(file='([^']+)'(?:[^"]*?source='(\d+),(\d+),(\d+),(\d+)')?)");
    // Finds values that are nothing but a file name. Quotes and equals signs are excluded, so a
    // value of the file='...' form is not matched a second time. The raw string needs its own
    // delimiter because the pattern contains a closing bracket followed by a double quote.
    const std::regex bare(R"re((?:bkimage|foreimage|normalimage)="([^"'=]+\.(?:png|gif))")re");
    int checked = 0;
    for (const std::string& name : archive->Names()) {
        // The length is tested first: for a name shorter than four characters the subtraction
        // would wrap round and substr would throw.
        if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") {
            continue;
        }
        // Needs a name of its own, since the regex iterators point into this string and it has to
        // outlive both loops.
        const std::string xml = *archive->Read(name);
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), described); it != std::sregex_iterator();
             ++it) {
            const std::string file = (*it)[1];
            SCOPED_TRACE(name + ": " + file);
            const auto bytes = archive->Read(file);
            ASSERT_TRUE(bytes.has_value()) << "missing";
            QImage image;
            // Decoding the picture, not just finding it, catches a damaged file and gives the size
            // for the next check.
            ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(*bytes)));
            // Group 2 is matched only when the value has a source part. The third and fourth
            // numbers are held to be the right and bottom edges, which may equal the picture's
            // size: 0,0,20,10 fits a picture of 20 by 10.
            if ((*it)[2].matched) {
                EXPECT_LE(std::stoi((*it)[4]), image.width());
                EXPECT_LE(std::stoi((*it)[5]), image.height());
            }
            ++checked;
        }
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), bare); it != std::sregex_iterator();
             ++it) {
            EXPECT_TRUE(archive->Contains((*it)[1].str())) << name << ": " << (*it)[1];
            ++checked;
        }
    }
    // Guards the two patterns: if the layouts' notation changed and they matched nothing, the
    // loops would pass without checking a single picture.
    EXPECT_GT(checked, 50);

    for (const char* file : {"Images/Blue.png", "Images/Brown.png"}) {
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(*archive->Read(file))));
        EXPECT_EQ(image.size(), QSize(720, 66)) << file;
    }
    for (const char* file : {"Images/ali.png", "Images/we.png", "Common/Pause.png", "Common/Resume.png"}) {
        EXPECT_TRUE(archive->Contains(file)) << file;
    }

    QByteArray gif = QByteArray::fromStdString(*archive->Read("Images/Loading.gif"));
    // The buffer reads from the byte array and the movie from the buffer, without copies of their
    // own. Declared in this order, they are destroyed in reverse and none loses what it reads
    // from.
    QBuffer buffer(&gif);
    QMovie movie(&buffer);
    ASSERT_TRUE(movie.isValid());
    // A single frame would load as a valid movie too, but would not move.
    EXPECT_GT(movie.frameCount(), 1);

    const auto wav = archive->Read("Sounds/download-complete.wav");
    ASSERT_TRUE(wav.has_value());
    // A plain PCM WAV file has a header of 44 bytes, so a longer one has something after the
    // header.
    ASSERT_GT(wav->size(), 44u);
    EXPECT_EQ(wav->substr(0, 4), "RIFF");
    // Bytes 4 to 7 hold the file's length and are passed over. The "WAVE" mark and the name of the
    // first chunk follow, its trailing space included.
    EXPECT_EQ(wav->substr(8, 8), "WAVEfmt ");

    for (const auto& [document, title] :
         {std::pair{"Help.rtf", "使用帮助"}, std::pair{"Agreement.rtf", "用户协议"}}) {
        const auto rtf = archive->Read(document);
        ASSERT_TRUE(rtf.has_value()) << document;
        // Goes through the reader and not just the bytes: the title has to come out as readable
        // Chinese at the very start, and the length shows that the body came through as well.
        const QString text = ReadRtf(*rtf).plainText();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(title))) << document;
        EXPECT_GT(text.size(), 500) << document;
    }
}

// A picture at twice the pixels stands in for its plain version, whose units the layouts' source and
// corner count in: it must be exactly twice its size, or a sprite's states would be cut in the wrong
// places on a sharper screen.
TEST_F(SkinLayoutTest, EverySharpPictureIsTwiceItsPlainVersion) {
    const auto archive = SkinArchive::FromBytes(packed);
    ASSERT_NE(archive, nullptr);
    // Reads the size through the image reader without decoding the whole picture. A file that is
    // not in the archive becomes an empty buffer, whose size is invalid.
    const auto size = [&](const std::string& name) {
        QByteArray bytes = QByteArray::fromStdString(archive->Read(name).value_or(""));
        QBuffer buffer(&bytes);
        return QImageReader(&buffer).size();
    };
    int sharp = 0;
    for (const std::string& name : archive->Names()) {
        // Finds the last mark, dot included, so an "@2x" elsewhere in the name does not count.
        const std::size_t mark = name.rfind("@2x.");
        if (mark == std::string::npos) {
            continue;
        }
        const std::string plain = name.substr(0, mark) + name.substr(mark + 3);
        SCOPED_TRACE(name);
        ASSERT_TRUE(archive->Contains(plain)) << "no plain version";
        const QSize plainSize = size(plain);
        // An unreadable plain picture has the size (-1, -1). It is stopped here, before its double
        // could be taken for an expected size.
        ASSERT_TRUE(plainSize.isValid());
        // Both directions have to double: a plain picture of 720 by 66 needs one of 1440 by 132.
        EXPECT_EQ(size(name), plainSize * 2);
        ++sharp;
    }
    // Without a single sharp picture the loop would have compared nothing and still passed.
    EXPECT_GT(sharp, 0) << "skin_art draws every picture at twice the pixels too";
}

// A screen reader calls every list of the skin by what it holds; a new list without a name shows here.
TEST_F(SkinLayoutTest, EveryListIsNamedForWhatItHolds) {
    // Maps the name the program uses to the name that is read out. Adding a list to either window
    // below means adding it here as well.
    const std::map<std::string, std::string> expected = {
        {"GameList", "游戏列表"},  {"VersionList", "版本列表"},  {"DownloadList", "下载列表"},
        {"OrderList", "订单列表"}, {"FreeList", "赠送内容列表"}, {"PluginList", "增值插件列表"},
        {"FileList", "文件列表"},
    };
    std::map<std::string, std::string> named;
    // Gathers the lists of both windows into one map before anything is compared, because the
    // expected names are spread over the two.
    for (const char* layout : {"ReleaseDlg.xml", "OrderFiles.xml"}) {
        LayoutWindow window(layout);
        ASSERT_NE(window.Create(0, "frame", WS_POPUP, 0), 0u) << layout;
        window.GetManager().GetRoot()->ForEachControl([&](CControlUI* control) {
            if (control->IsKindOf("List")) {
                // A list without an accessible name is stored with an empty one and does not
                // match. Two lists with the same control name would share one entry, the later
                // replacing the earlier.
                named[control->GetName()] = control->GetAccessibleName();
            }
        });
        window.DestroyWindow();
    }
    // The maps are compared whole, so an additional list fails just as a missing or wrongly named
    // one does.
    EXPECT_EQ(named, expected);
}

// The desktop's window list and screen readers call each dialog by the title it shows, not by the name
// the program finds it by.
TEST_F(SkinLayoutTest, EveryDialogHasTheTitleItShows) {
    const struct {
        const char* layout;
        const char* title;
    } cases[] = {
        {"MessageDlg.xml", "提示"},         {"PromptDlg.xml", "提示"},       {"OptionDlg.xml", "设置"},
        {"OrderFiles.xml", "选择下载文件"}, {"QrcodeDlg.xml", "扫码支付"},   {"LicenseDlg.xml", "用户协议"},
        {"LoadingDlg.xml", "正在加载"},     {"ScheduleDlg.xml", "限速计划"}, {"Menu.xml", "菜单"},
        {"DownMenu.xml", "下载管理菜单"},
    };
    for (const auto& c : cases) {
        LayoutWindow window(c.layout);
        // Every window gets the same name, "frame", which is none of the titles. A title that fell
        // back to the window's name would therefore be noticed.
        ASSERT_NE(window.Create(0, "frame", WS_POPUP, 0), 0u) << c.layout;
        EXPECT_EQ(window.GetWidget()->windowTitle().toStdString(), c.title) << c.layout;
        // Asks for what a screen reader would be told. Qt owns the interface and keeps it for the
        // widget, so it is not deleted here.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(window.GetWidget());
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), c.title) << c.layout;
        // The title must not replace the object name: the two are kept apart, one to be shown and
        // one to find the window by.
        EXPECT_EQ(window.GetWidget()->objectName().toStdString(), "frame") << "still found by its name";
        window.DestroyWindow();
    }
}

}  // namespace
