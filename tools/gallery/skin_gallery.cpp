// Renders every window and row layout of the skin offscreen to PNG files, with sample content, so
// the look can be reviewed in one place:
//   skin_gallery <skin folder> <output folder>

#include "download/download_row.h"
#include "i18n/language.h"
#include "schedule/schedule_text.h"
#include "service/order_records.h"
#include "state/desktop_shortcut.h"
#include "support/ui_test_support.h"
#include "ui/CCountdownDlg.h"
#include "ui/CCreateOrder.h"
#include "ui/CFrameWnd.h"
#include "ui/CGameDetails.h"
#include "ui/CGameOrders.h"
#include "ui/COrderFiles.h"
#include "ui/CPayMember.h"
#include "ui/CQrcodeDlg.h"
#include "ui/documents.h"
#include "ui/download_row_controls.h"
#include "ui/frame_messages.h"
#include "ui/price_text.h"
#include "ui/proxy_section.h"
#include "ui/skin_palette.h"
#include "ui/slide_show.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/ui_text.h"
#include "ui/translated_texts.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::grabToPng;
using testing_support::processEvents;

namespace {

// main sets both folders from the command line before anything is drawn. shoot writes below
// outDir, and the rich-text documents are read straight from skinDir on disk, while the windows'
// own skin files come from the zip that main packs.
fs::path skinDir;
fs::path outDir;
// Raised by shoot after each picture that was written, and printed by main as the closing count.
int written = 0;

// One window class stands in for every dialog: the skin file given to the constructor decides what
// it looks like. It has none of the behaviour of the real windows, so whatever a picture should
// show, from list rows to button states, has to be set from outside through these lookups.
class GalleryWindow : public WindowImplBase {
public:
    explicit GalleryWindow(std::string file) : file_(std::move(file)) {}
    // Many callers use the result without a check, so a control renamed in the skin has to be
    // renamed here as well.
    CControlUI* Find(const char* name) { return paintManager_.FindControl(name); }
    template <class T>
    T* As(const char* name) {
        // A cast of a null pointer gives null, so a missing control and a control of another type
        // look the same to the caller.
        return dynamic_cast<T*>(Find(name));
    }
    // A missing control is passed over, so the picture is still made, just without that text.
    void SetText(const char* name, const std::string& text) {
        if (CControlUI* control = Find(name)) {
            control->SetText(text);
        }
    }

protected:
    std::string_view GetWindowClassName() const override { return "GalleryWindow"; }
    // The file is handed over by value and kept, because the skin is asked for when the window is
    // created, after the constructor has run.
    std::string GetSkinFile() override { return file_; }

private:
    std::string file_;
};

// Every picture goes through here. The name becomes the file name, so two calls with the same name
// would leave only the later picture. A failure ends the whole run with exit code 1, so a run that
// reaches its last line has written every picture.
void shoot(CWindowWnd& window, const std::string& name) {
    // Events run for a moment first, so that changes made just before the call are laid out and
    // painted before the window is grabbed.
    processEvents(std::chrono::milliseconds(30));
    const fs::path file = outDir / (name + ".png");
    if (!grabToPng(&window, file)) {
        // Tells a window that has closed itself from one that is still open but could not be drawn
        // or saved.
        std::fprintf(stderr, "gallery: could not render %s (window %s)\n", name.c_str(),
                     window.IsWindow() ? "open" : "gone");
        std::exit(1);
    }
    std::printf("%s\n", file.c_str());
    ++written;
}

// Gives the control the keyboard as the Tab key would, once its window has been shown and activated
// (which gives the keyboard to the window's first control).
void focus(CControlUI* control) {
    // Without this wait the window's own activation could come later and move the keyboard back to
    // its first control.
    processEvents(std::chrono::milliseconds(30));
    if (control != nullptr && control->GetWidget() != nullptr) {
        control->GetWidget()->activateWindow();
        // Qt hands the reason on with the focus event, which lets a control tell the Tab key from
        // a mouse click. A control without a widget of its own is left alone.
        control->GetWidget()->setFocus(Qt::TabFocusReason);
    }
}

// Sample art for the catalogue and the slide show: a colour field, soft shapes and a title. Made at twice
// the pixels of the place it is shown in, as a store's covers are, so that it is sharp at 200 % too.
QImage sampleArt(int width, int height, int seed, const QString& title, bool big) {
    // The generator is seeded from the argument alone (seed 0 gives 17, seed 1 gives 7936), so
    // each sample keeps its look from run to run and pictures of two runs can be compared.
    QRandomGenerator random(static_cast<quint32>(seed * 7919 + 17));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Hues are degrees and must stay below 360, so both ends of the gradient wrap: seed 7 gives
    // 329 for the top, and 329 + 50 = 379 becomes 19 for the bottom.
    const int hue = (seed * 47) % 360;
    QLinearGradient field(0, 0, width, height);
    field.setColorAt(0, QColor::fromHsv(hue, 150, 120));
    field.setColorAt(1, QColor::fromHsv((hue + 50) % 360, 170, 45));
    p.fillRect(image.rect(), field);
    for (int i = 0; i < 7; ++i) {
        // The alpha lies between 40 and 99 of 255, so overlapping circles stay see-through and the
        // gradient shows between them.
        const QColor c = QColor::fromHsv((hue + random.bounded(80)) % 360, 120, 230, 40 + random.bounded(60));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The radius runs from a tenth to just under 45 % of the width, 40 to 180 pixels for a
        // cover 400 wide. Centres lie inside the image, but the circles may run over its edge,
        // where they are cut off.
        const double r = (0.1 + random.bounded(0.35)) * width;
        p.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), r, r);
    }
    QPainterPath ridge;
    ridge.moveTo(0, height);
    // The step is a whole-number division: 400 gives 50 and so nine points. A width below 8 would
    // give a step of 0 and a loop that never ends. The sine keeps the ridge between 44 % and 80 %
    // of the height, measured from the top.
    for (int x = 0; x <= width; x += width / 8) {
        ridge.lineTo(x, height * (0.62 + 0.18 * std::sin(x * 0.02 + seed)));
    }
    // Going down to the lower right corner lets the fill close along the bottom edge. The pen is
    // still off from the circles, so the ridge has no outline.
    ridge.lineTo(width, height);
    p.setBrush(QColor(10, 12, 20, 150));
    p.drawPath(ridge);
    QFont font("Noto Sans CJK SC");
    font.setBold(true);
    // The wide slides take the size from their height (648 / 7 = 92 pixels), the square covers
    // from their width (400 / 8 = 50), so that titles fit the shape. The download icons pass an
    // empty title and get no text.
    font.setPixelSize(big ? height / 7 : width / 8);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 235));
    p.drawText(QRect(0, big ? height / 2 : height / 3, width, height / 3), Qt::AlignCenter, title);
    return image;
}

// A stand-in picture shaped like a QR code (not a readable code).
QImage sampleQr() {
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // A fixed seed again, so the pattern is the same in each dialog and each run.
    QRandomGenerator random(42);
    const int modules = 29;
    // 240 / 29 is about 8.28 pixels, so the squares do not fall on whole pixels. That is why the
    // positions are kept as floating-point numbers.
    const double cell = 240.0 / modules;
    // Draws a corner mark as three squares of 7, 5 and 3 modules, black, white, black. Each covers
    // the middle of the one before, so their order matters.
    auto finder = [&](int mx, int my) {
        p.fillRect(QRectF(mx * cell, my * cell, 7 * cell, 7 * cell), Qt::black);
        p.fillRect(QRectF((mx + 1) * cell, (my + 1) * cell, 5 * cell, 5 * cell), Qt::white);
        p.fillRect(QRectF((mx + 2) * cell, (my + 2) * cell, 3 * cell, 3 * cell), Qt::black);
    };
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Keeps 8 by 8 modules free in three corners: 7 for the mark and one for a white
            // border around it. On the right this means columns 21 to 28, with the mark itself
            // starting at 29 - 7 = 22.
            const bool inFinder =
                (x < 8 && y < 8) || (x > modules - 9 && y < 8) || (x < 8 && y > modules - 9);
            if (!inFinder && random.bounded(2) == 1) {
                // The extra half pixel makes neighbouring dark squares overlap, so rounding leaves
                // no light seams between them.
                p.fillRect(QRectF(x * cell, y * cell, cell + 0.5, cell + 0.5), Qt::black);
            }
        }
    }
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    return image;
}

// fillMain makes one tile for each of these and counts to ten itself, so a change in their number
// has to be made there too. Two of the names hold the text the search picture looks for, the first
// and the sixth.
const char* kGames[] = {"星海远征", "雾都侦探", "像素农场物语", "赛博漂移", "龙脊山传说",
                        "深海回响", "机甲黎明", "古城谜踪",     "极光之境", "荒野求生日记"};

// The membership's price and the store's discount on it, in tenths.
constexpr float kMembershipPrice = 99.0f;
constexpr int16_t kMembershipDiscount = 5;

// The order page's total: the standard edition and the map pack.
constexpr float kOrderTotal = 39.9f;

// A download as the engine reports it, and how the list tells it.
enum class SampleState { Reported, Waiting, Finished };
// The numbers are what engineInfo copies for a reported or waiting task; a finished one is shown
// without them. The progress is written by hand as a fraction and not worked out, so it has to be
// kept in step with done and size: 740.65 of 1608.724 million bytes is 0.46.
struct SampleTask {
    const char* name;
    const char* file;
    SampleState state;
    std::int32_t status;
    std::int32_t pauseReason;
    std::int64_t done;
    std::int64_t size;
    std::int32_t speed;
    float progress;
};
// The 64-bit type matters: 3072 * kMiB is 3,221,225,472, more than a 32-bit int can hold.
constexpr std::int64_t kMiB = 1024 * 1024;
// The order counts. renderMain takes the first two, the running and the waiting one, for the
// schedule's pause, and the single row picture uses the first. The fourth has no name, which
// covers a row that has only its file name to show.
const SampleTask kTasks[] = {
    {"星海远征 本体（1/3）", "StarExpedition_v1.2.zip", SampleState::Reported, kXlDownloading, 0, 740'650'000,
     1'608'724'000, 3'694'000, 0.46f},
    {"龙脊传说 本体", "DragonSpine_Legends.zip", SampleState::Waiting, 0, 0, 0, 0, 0, 0},
    {"雾城侦探 补丁", "FogCityDetective.7z", SampleState::Reported, kXlPaused, 0, 327'680'000, 1'820'439'000,
     0, 0.18f},
    {"", "MoonHarbor_Complete.zip", SampleState::Reported, kXlPaused, kXlPausedDiskFull, 1024 * kMiB,
     3072 * kMiB, 0, 0.33f},
    {"像素农场 豪华版", "PixelFarm_Deluxe.zip", SampleState::Finished, 0, 0, 0, 0, 0, 1},
};

// The braces set every field to zero first, so a field the sample does not mention has a defined
// value.
DownEngine::EngineTaskInfo engineInfo(const SampleTask& task) {
    DownEngine::EngineTaskInfo info{};
    info.status = task.status;
    info.pauseReason = task.pauseReason;
    info.doneBytes = task.done;
    info.fileSize = task.size;
    info.speed = task.speed;
    info.progress = task.progress;
    return info;
}

// The row the download list keeps for the task, in the words the windows speak.
DownloadRowView sampleRow(const SampleTask& task, const std::string& startedAt) {
    const UserTexts& texts = translatedTexts();
    DownloadRowView row = NewRowView(task.name, task.file, startedAt, texts);
    // The row begins as a new one and is then brought into its state by the function for that
    // state. Only the first two cases need the engine's numbers.
    switch (task.state) {
        case SampleState::Reported:
            ShowTaskState(row, engineInfo(task), texts);
            break;
        case SampleState::Waiting:
            ShowWaitingRow(row, engineInfo(task), texts);
            break;
        case SampleState::Finished:
            ShowFinishedRow(row, texts);
            break;
    }
    return row;
}

// A local time as the clock of this machine reads it.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute) {
    // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11. With
    // tm_isdst at -1, mktime works out for itself whether summer time applies on that date.
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&when));
}

// An order of my orders as the store lists it.
OrderInfo sampleOrder(std::int32_t gameId, const char* game, const char* version,
                      std::initializer_list<const char*> plugins, const char* createdAt, bool paid) {
    // The version and the add-ons get fixed ids, the same for every sample, because the samples
    // differ by their texts. The game's id does matter: fillOrderRow knows the membership by it.
    OrderInfo order;
    order.game = {gameId, game};
    order.version = {1, version};
    for (const char* plugin : plugins) {
        order.plugins.push_back({2, plugin});
    }
    order.create_at = createdAt;
    // fillOrderRow takes 2 as paid and anything else as unpaid.
    order.status = paid ? 2 : 0;
    return order;
}

// The texts and colours my orders give the row of an order; the membership's row of a member offers nothing.
void fillOrderRow(CControlUI* row, const OrderInfo& order) {
    // The membership is recognised by its game id alone; the sample order for it has no game name,
    // and its title comes from OrderTitle.
    const bool member = order.game.id == kMembershipGameId;
    const bool paid = order.status == 2;
    auto* title = dynamic_cast<CLabelUI*>(row->FindControl("Title"));
    title->SetText(OrderTitle(order));
    if (member) {
        title->SetFont(7);
        title->SetTextColor(palette::kGold);
    }
    row->FindControl("CreateAt")->SetText(ShownDateTime(order.create_at));
    auto* status = dynamic_cast<CLabelUI*>(row->FindControl("Status"));
    status->SetText(UiText("CGameOrders", paid ? kPaidText : kUnpaidText));
    status->SetTextColor(paid ? palette::kGold : palette::kPrice);
    CControlUI* handle = row->FindControl("Handle");
    // The button offers the download for a paid order and the payment for an unpaid one. The
    // membership's row gets the text as well, but its button is hidden just below.
    handle->SetText(paid ? UiText("CGameOrders", "下载") : UiText("CGameOrders", "支付"));
    handle->SetVisible(!member);
}

// The window is passed along with its manager, so the row can find images that were added to that
// window. The new row is in no list yet: callers fill it first and then add it. Only renderRow
// checks for a row that did not build.
CControlUI* buildRow(GalleryWindow& window, const char* file) {
    return CDialogBuilder().Create(file, &window, &window.GetManager());
}

// Fills every page of the main window in one go, before the first picture. renderMain then mostly
// switches pages and changes single controls. A list the skin does not have is skipped together
// with its rows.
void fillMain(GalleryWindow& main) {
    CPaintManagerUI& pm = main.GetManager();
    main.SetText("ClientVer", CFrameWnd::VersionText());
    if (auto* games = main.As<CListUI>("GameList")) {
        for (int i = 0; i < 10; ++i) {
            const std::string art = "sample/game" + std::to_string(i) + ".png";
            // The name ties the two steps together: the image is registered with the window's
            // manager under it, and the tile then asks for its background by the same name.
            pm.AddImage(art, sampleArt(400, 400, i, QString::fromUtf8(kGames[i]), false));
            CControlUI* tile = buildRow(main, "GameItem.xml");
            tile->FindControl("Icon")->SetBkImage(art);
            tile->FindControl("Product")->SetText(kGames[i]);
            games->Add(tile);
        }
    }
    if (auto* help = main.As<CRichEditUI>("HelpDoc")) {
        ShowDocument(help, skinDir / "Help.rtf");
    }
    const MembershipCard card = MembershipCardTexts(kMembershipPrice);
    main.SetText("VipAdText", card.ad);
    main.SetText("PayVip2", card.member);
    main.SetText("PayVip3", card.join);

    // Downloads: one running, one waiting for a place, one paused, one paused by a full disk, one finished.
    if (auto* list = main.As<CListUI>("DownloadList")) {
        int i = 0;
        for (const SampleTask& task : kTasks) {
            const std::string art = "sample/icon" + std::to_string(i) + ".png";
            pm.AddImage(art, sampleArt(128, 128, i, QString(), false));
            // Gives each row its own time: row 0 started at 20:30:00, row 3 at 20:33:09, row 4 at
            // 20:34:12. Seconds below ten need the zero put in front; the minute is built from one
            // digit, which holds for up to ten rows.
            const int second = i * 3;
            const std::string startedAt = "2026-12-14 20:3" + std::to_string(i) + ":" +
                                          (second < 10 ? "0" : "") + std::to_string(second);
            CControlUI* row = buildRow(main, "DownloadItem.xml");
            FillRowControls(*row, sampleRow(task, startedAt), art, task.file, {});
            list->Add(row);
            ++i;
        }
        main.As<CTabLayoutUI>("TaskFrame")->SelectItem(0);
    }

    // Orders: the membership, a paid game, an unpaid one.
    if (auto* list = main.As<CListUI>("OrderList")) {
        const OrderInfo orders[] = {
            sampleOrder(kMembershipGameId, "", "", {}, "2026-12-10 21:04:11", true),
            sampleOrder(7, "星海远征", "豪华版", {"修改器", "地图包"}, "2026-12-12 19:47:30", true),
            sampleOrder(3, "赛博漂移", "标准版", {}, "2026-12-14 08:15:02", false),
        };
        // Flipped before its first use, so the rows run blue, brown, blue. The version list below
        // starts from the same value but has the images the other way round and begins with brown.
        bool alternate = true;
        for (const OrderInfo& order : orders) {
            alternate = !alternate;
            CControlUI* row = buildRow(main, "OrderItem.xml");
            row->FindControl("Background")
                ->SetBkImage(alternate ? "file='Images/Brown.png' source='0,0,720,66' fade='180'"
                                       : "file='Images/Blue.png' source='0,0,720,66' fade='180'");
            fillOrderRow(row, order);
            list->Add(row);
        }
        main.As<CTabLayoutUI>("SellFrame")->SelectItem(0);
    }

    // Details of one game.
    if (auto* slides = main.As<CTabLayoutUI>("GraphUI")) {
        // Seeds 3 to 5 give three slides that can be told apart. Each page is a dark layout with
        // the picture inside it, and the count of three is repeated wherever the position text is
        // made.
        for (int i = 0; i < 3; ++i) {
            const std::string art = "sample/slide" + std::to_string(i) + ".png";
            pm.AddImage(art, sampleArt(1152, 648, 3 + i, QString::fromUtf8("星海远征"), true));
            auto* picture = new CContainerUI();
            picture->SetBkImage("file='" + art + "'");
            auto* page = new CHorizontalLayoutUI();
            page->SetBkColor(0xFF202126);
            page->Add(picture);
            slides->Add(page);
        }
        slides->SelectItem(0);
        for (const char* name : {"PrevSlide", "NextSlide", "SlidePos"}) {
            main.Find(name)->SetVisible(true);
        }
        // The position is counted from 0, like the tab's items, so this belongs to the item 0
        // selected above.
        main.SetText("SlidePos", SlidePositionText(0, 3));
    }
    main.SetText("Title", "星海远征");
    main.SetText("Score", "9.4");
    main.SetText("Category", "策略 / 太空 / 单人");
    main.SetText("Publisher", "北辰互动");
    main.SetText("Release", "2026-03-18");
    main.SetText("Language", "简体中文、英文");
    if (auto* versions = main.As<CListUI>("VersionList")) {
        const struct {
            const char* product;
            const char* desc;
            float price;
        } names[] = {{"标准版", "游戏本体，含全部更新", 30.0f},
                     {"豪华版", "本体 + 原声音乐 + 数字画集", 48.0f},
                     {"终极版", "豪华版内容 + 全部扩展包", 68.0f}};
        // Starts true and is flipped at the top of the loop, so the first row takes the second
        // image of the choice.
        bool flag = true;
        for (const auto& v : names) {
            flag = !flag;
            CControlUI* row = buildRow(main, "VersionItem.xml");
            row->SetBkImage(flag ? "file='Images/Blue.png' source='0,0,720,66' fade='180'"
                                 : "file='Images/Brown.png' source='0,0,720,66' fade='180'");
            row->FindControl("Product")->SetText(v.product);
            row->FindControl("Desc")->SetText(v.desc);
            row->FindControl("Discount")->SetText(DiscountText(8));
            row->FindControl("Price")->SetText(PriceText(v.price));
            versions->Add(row);
        }
    }

    // The order page.
    main.SetText("Caption", "星海远征 标准版");
    main.SetText("Memo", "游戏本体，含全部更新");
    if (auto* gifts = main.As<CListUI>("FreeList")) {
        // Both elements of the braced list must have the same type for the loop to compile, hence
        // the explicit std::string around the literal.
        for (const std::string& gift :
             {UiText("CCreateOrder", kOrderFixedGift), std::string("赠送限定头像框与开局礼包")}) {
            CControlUI* row = buildRow(main, "GiftItem.xml");
            row->FindControl("Gift")->SetText(gift);
            gifts->Add(row);
        }
    }
    if (auto* plugins = main.As<CListUI>("PluginList")) {
        // The add-ons' names come from the store.
        const struct {
            const char* product;
            float price;
            bool chosen;
        } items[] = {{"修改器", 5.0f, false}, {"地图包", 9.9f, true}, {"高清材质", 3.0f, false}};
        for (const auto& item : items) {
            CControlUI* row = buildRow(main, "PluginItem.xml");
            auto* option = dynamic_cast<COptionUI*>(row->FindControl("Plugin"));
            option->SetText(PluginPriceText(item.product, item.price));
            option->Selected(item.chosen, false);
            row->FindControl("Price")->SetText(PriceText(item.price));
            plugins->Add(row);
        }
    }
    // The total is a constant and not a sum of the page's rows: 30.0 for the standard edition and
    // 9.9 for the one add-on that is chosen make 39.9. A change to either price or to the choice
    // has to be carried over to kOrderTotal.
    main.SetText("Total", PriceText(kOrderTotal));
    main.SetText("PayMoney", PriceText(kOrderTotal));
    main.As<COptionUI>("Alipay1")->Selected(true, false);
    main.As<COptionUI>("Alipay2")->Selected(true, false);
    const MembershipOffer offer = MembershipOfferTexts(kMembershipPrice, kMembershipDiscount);
    main.SetText("VIPTotal", offer.total);
    main.SetText("VIPDiscount", offer.saving);
    main.SetText("VIPPrice", offer.price);
}

// All the pictures of the main window come from one window, and each part starts from what the
// part before it left. The order is therefore part of the result: the plain pages come first,
// because later steps remove games, replace names and turn offers into a member's texts without
// putting them back.
void renderMain() {
    GalleryWindow main("ReleaseDlg.xml");
    main.Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE);
    fillMain(main);
    auto* pages = main.As<CTabLayoutUI>("RightTablayout");
    const char* navs[] = {"NavGames", "NavDownloads", "NavOrders", "NavHelp"};
    // Pages 0 to 3 have a button in the navigation, which the array's four names match; pages 4 to
    // 6 are reached from another page and show the way back instead. The loop ends on page 6 with
    // that button visible, so the parts below set page, navigation and button again.
    for (int page = 0; page <= 6; ++page) {
        pages->SelectItem(page);
        if (page < 4) {
            main.As<COptionUI>(navs[page])->Selected(true, false);
        }
        main.Find("PreviousUI")->SetVisible(page > 3);
        shoot(main, "main-page" + std::to_string(page));
    }

    // The bandwidth schedule pauses the downloads: said beside the title and on the rows it holds.
    pages->SelectItem(1);
    main.As<COptionUI>(navs[1])->Selected(true, false);
    main.Find("PreviousUI")->SetVisible(false);
    // A fixed evening is passed in as the present, so the schedule's text does not depend on when
    // the gallery is run.
    const auto evening = localTime(2026, 12, 14, 20, 30);
    const ScheduleState paused{{true, ScheduleMode::Pause, 0}, localTime(2026, 12, 15, 8, 0)};
    main.SetText("ScheduleState", ScheduleStateText(paused, evening, translatedTexts()));
    main.Find("ScheduleState")->SetVisible(true);
    if (auto* list = main.As<CListUI>("DownloadList")) {
        // Only the running and the waiting row are changed. The view is built again from the
        // sample, and just its size and speed texts are copied to the controls; the start time can
        // be empty because it is not among them.
        for (int i = 0; i < 2; ++i) {
            DownloadRowView row = sampleRow(kTasks[i], "");
            ShowSchedulePausedRow(row, engineInfo(kTasks[i]), translatedTexts());
            list->GetItemAt(i)->FindControl("Size")->SetText(row.size);
            list->GetItemAt(i)->FindControl("Speed")->SetText(row.speed);
        }
    }
    shoot(main, "main-page1-schedule");
    const ScheduleState limited{{true, ScheduleMode::Limit, 200}, localTime(2026, 12, 14, 23, 0)};
    main.SetText("ScheduleState", ScheduleStateText(limited, evening, translatedTexts()));
    shoot(main, "main-page1-schedule-limit");
    // Hidden again, since the same window goes on to the pictures without a schedule.
    main.Find("ScheduleState")->SetVisible(false);

    // Names longer than the row has room for end in an ellipsis.
    pages->SelectItem(1);
    main.As<COptionUI>(navs[1])->Selected(true, false);
    main.Find("PreviousUI")->SetVisible(false);
    if (auto* list = main.As<CListUI>("DownloadList")) {
        // Numbers the rows from 1, and the total in the title is a fixed 5, the number of sample
        // tasks. The file name is made visible on each row, whatever state it was filled in
        // before.
        for (int i = 0; i < list->GetCount(); ++i) {
            CControlUI* row = list->GetItemAt(i);
            row->FindControl("Title")->SetText(
                "星海远征：群星之外的最后一座港口 豪华典藏版 本体与全部扩展包（" + std::to_string(i + 1) +
                "/5）");
            row->FindControl("Filename")
                ->SetText(
                    "StarExpedition_Beyond_The_Last_Harbor_Deluxe_Collectors_"
                    "Edition_v1.2.3_part" +
                    std::to_string(i + 1) + ".zip");
            row->FindControl("Filename")->SetVisible(true);
        }
    }
    shoot(main, "main-page1-long");

    // The catalogue with the search in use: the games whose name holds the text, then nothing found.
    pages->SelectItem(0);
    main.As<COptionUI>(navs[0])->Selected(true, false);
    main.Find("PreviousUI")->SetVisible(false);
    auto* games = main.As<CListUI>("GameList");
    const char* search = "海";
    // The window has no search of its own, so the rows are removed here by hand. Going from the
    // end to the start keeps the remaining indices right, since a removal only moves the rows
    // after it. Two of the ten games stay.
    for (int i = games->GetCount() - 1; i >= 0; --i) {
        if (games->GetItemAt(i)->FindControl("Product")->GetText().find(search) == std::string::npos) {
            games->RemoveAt(i);
        }
    }
    testing_support::typeText(main.Find("SearchGame"), search);
    shoot(main, "main-page0-search");
    testing_support::typeText(main.Find("SearchGame"), "赛车");
    // Switches from the tile list to the page for an empty result; it is switched back further
    // down, before the last picture.
    main.As<CTabLayoutUI>("GameFrame")->SelectItem(1);
    shoot(main, "main-page0-search-nothing");

    // A member: the membership card and the details page say what the user has, and offer nothing.
    pages->SelectItem(4);
    main.Find("PreviousUI")->SetVisible(true);
    // From here on the window shows a member's view, and nothing sets it back. Any picture with
    // the offers has to be taken before this point.
    main.SetText("VIPSale", UiText("CFrameWnd", "尊贵永久会员"));
    main.SetText("VipAdText", UiText("CFrameWnd", "您已是永久会员，全场游戏及修改器地图包免费畅玩！"));
    main.Find("PayVip1")->SetVisible(false);
    main.SetText("PayVip2", UiText("CFrameWnd", "{b}尊贵永久会员{/b}"));
    main.Find("PayVip2")->SetEnabled(false);
    if (auto* versions = main.As<CListUI>("VersionList")) {
        for (int i = 0; i < versions->GetCount(); ++i) {
            versions->GetItemAt(i)->FindControl("BuyGame")->SetText(UiText("CGameDetails", "下载"));
        }
    }
    shoot(main, "main-page4-member");
    // The slide show's arrow reached with the Tab key, on the second slide.
    main.As<CTabLayoutUI>("GraphUI")->SelectItem(1);
    // Set by hand along with the slide, because nothing in this window links the text to the tab.
    main.SetText("SlidePos", SlidePositionText(1, 3));
    focus(main.Find("NextSlide"));
    shoot(main, "main-page4-focus");
    main.Find("PreviousUI")->SetVisible(false);

    // A control reached with the Tab key shows that it has the keyboard.
    main.SetText("SearchGame", "");
    main.As<CTabLayoutUI>("GameFrame")->SelectItem(0);
    pages->SelectItem(1);
    main.As<COptionUI>(navs[1])->Selected(true, false);
    focus(main.Find("NavDownloads"));
    shoot(main, "main-page1-focus");
}

// Makes one picture from a new window, so nothing carries over from one dialog to the next and
// each fill step has to set everything its picture needs. The fill runs after Create, as the
// controls exist only once the skin has been loaded. The name serves as window title and as file
// name; without a fill the dialog appears as its skin file describes it.
void renderDialog(const char* file, const char* name, const std::function<void(GalleryWindow&)>& fill = {}) {
    GalleryWindow window(file);
    // Away from the corner where the offscreen pointer rests, so nothing is drawn hot.
    window.Create(0, name, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 400, 300);
    if (fill) {
        fill(window);
    }
    shoot(window, name);
}

// Draws a single row inside the small host window that main adds to the skin. The picture is named
// after the row's file, \"GameItem.xml\" becoming \"row-GameItem\", so each file can have only one
// picture made this way.
void renderRow(const char* file, int width, const std::function<void(CControlUI*)>& fill = {}) {
    GalleryWindow host("Gallery/RowHost.xml");
    host.Create(0, "row", WS_POPUP | WS_VISIBLE, 0);
    CControlUI* row = buildRow(host, file);
    // Stops the run with a message here, before the fill step would use the row.
    if (row == nullptr) {
        std::fprintf(stderr, "gallery: %s does not build\n", file);
        std::exit(1);
    }
    if (fill) {
        fill(row);
    }
    auto* list = host.As<CVerticalLayoutUI>("Rows");
    list->Add(row);
    // A row without a fixed height of its own gets 60. The 32 added to both sides is the host's
    // inset of 16 on each edge, so a row 860 wide needs a window of 892; the two have to change
    // together.
    const int height = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : 60;
    host.ResizeClient(width + 32, height + 32);
    shoot(host, std::string("row-") + fs::path(file).stem().string());
}

}  // namespace

int main(int argc, char** argv) {
    // Two folders are required, and a third argument is accepted only if it is zh or en. The
    // std::string makes == compare the letters; two plain pointers would be compared as addresses.
    if (argc != 3 && !(argc == 4 && (argv[3] == std::string("zh") || argv[3] == std::string("en")))) {
        std::fprintf(stderr, "usage: skin_gallery <skin folder> <output folder> [zh|en]\n");
        return 2;
    }
    skinDir = argv[1];
    outDir = argv[2];
    // The Qt application must exist before the first widget. The language comes next because the
    // fill steps fetch their texts once and put them into the controls as finished strings.
    testing_support::uiApp();
    InstallUiLanguage(argc == 4 && argv[3] == std::string("en") ? UiLanguage::English : UiLanguage::Chinese);
    // The row host exists only here: rows are drawn on the panel colour they sit on in the windows.
    const std::string zip = testing_support::zipEntries([&] {
        // Packs the whole skin folder in memory, so the gallery draws the files as they are on
        // disk now.
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : fs::recursive_directory_iterator(skinDir)) {
            if (entry.is_regular_file()) {
                std::FILE* f = std::fopen(entry.path().c_str(), "rb");
                std::string content;
                char buffer[65536];
                size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
                    content.append(buffer, got);
                }
                std::fclose(f);
                // Entries are named relative to the skin folder and with forward slashes, the form
                // in which the skin files and the code here refer to them, such as
                // \"Images/Blue.png\".
                entries.emplace_back(entry.path().lexically_relative(skinDir).generic_string(), content);
            }
        }
        entries.emplace_back(
            "Gallery/RowHost.xml",
            R"(<Window size="400,100"><VerticalLayout bkcolor="#FF202126" inset="16,16,16,16">)"
            R"(<VerticalLayout name="Rows"/></VerticalLayout></Window>)");
        return entries;
    }());
    if (!CPaintManagerUI::SetResourceZip(zip.data(), zip.size())) {
        std::fprintf(stderr, "gallery: the skin folder does not pack\n");
        return 1;
    }
    // Makes missing parent folders too and accepts a folder that is already there. It has to come
    // before the first picture.
    fs::create_directories(outDir);

    renderMain();
    renderDialog("LoadingDlg.xml", "LoadingDlg");
    renderDialog("QrcodeDlg.xml", "QrcodeDlg-fetching",
                 [](GalleryWindow& w) { w.SetText("PayAmount", PriceText(kOrderTotal)); });
    renderDialog("QrcodeDlg.xml", "QrcodeDlg", [](GalleryWindow& w) {
        // Each dialog is a new window with its own manager, so the sample code is added again for
        // every picture that shows it.
        w.GetManager().AddImage("QrcodeGraph.png", sampleQr());
        w.Find("QRcode")->SetBkImage("QrcodeGraph.png");
        // Moves on from the state of the picture before, in which the code is still being fetched.
        w.As<CTabLayoutUI>("QrLayout")->SelectItem(1);
        w.SetText("PayAmount", PriceText(kOrderTotal));
        w.SetText("QrScaned", UiText("CQrcodeDlg", kPayScannedText));
        // The number is filled into the text as a count, so the picture shows a countdown part of
        // the way through with no timer running.
        w.SetText("QrCountdown", UiText("CQrcodeDlg", kPayCountdownFormat, nullptr, 47));
    });
    renderDialog("QrcodeDlg.xml", "QrcodeDlg-wechat", [](GalleryWindow& w) {
        w.GetManager().AddImage("QrcodeGraph.png", sampleQr());
        w.Find("QRcode")->SetBkImage("QrcodeGraph.png");
        // Logo and hint are replaced to show the dialog for the other way of paying, here with the
        // membership's price.
        w.Find("PayLogo")->SetBkImage("file='Images/we.png'");
        w.SetText("PayText", UiText("CQrcodeDlg", kPayWechatHint));
        w.SetText("PayAmount", PriceText(kMembershipPrice));
        w.SetText("QrCountdown", UiText("CQrcodeDlg", kPayCountdownFormat, nullptr, 60));
        w.As<CTabLayoutUI>("QrLayout")->SelectItem(1);
    });
    renderDialog("OrderFiles.xml", "OrderFiles", [](GalleryWindow& w) {
        auto* list = w.As<CListUI>("FileList");
        const char* files[] = {"星海远征 本体（1/3）", "星海远征 本体（2/3）", "星海远征 本体（3/3）",
                               "修改器 v1.2"};
        int i = 0;
        for (const char* name : files) {
            CControlUI* row = buildRow(w, "FileItem.xml");
            row->FindControl("Name")->SetText(name);
            // The first three files are ticked and the fourth is not, so both looks appear in one
            // list. The count below is written out and has to match the number of names.
            dynamic_cast<COptionUI*>(row->FindControl("IsDown"))->Selected(i++ != 3, false);
            list->Add(row);
        }
        w.SetText("FileCount", FileCountText(4));
        w.As<CTabLayoutUI>("FilesBar")->SelectItem(0);
    });
    // Left as the skin file has it, with no files and no message.
    renderDialog("OrderFiles.xml", "OrderFiles-loading");
    renderDialog("OrderFiles.xml", "OrderFiles-failed",
                 [](GalleryWindow& w) { w.Find("Failed")->SetVisible(true); });
    renderDialog("MessageDlg.xml", "MessageDlg",
                 [](GalleryWindow& w) { w.SetText("Output", UiText("Message", kOrderPaidText)); });
    renderDialog("MessageDlg.xml", "MessageDlg-nodesktop", [](GalleryWindow& w) {
        w.SetText("Output", UiText("Message", kNoDesktopFolderText) + "\n/home/player/桌面");
    });
    renderDialog("PromptDlg.xml", "PromptDlg",
                 [](GalleryWindow& w) { w.SetText("Output", UiText("Message", kQuitQuestion)); });
    renderDialog("PromptDlg.xml", "PromptDlg-focus", [](GalleryWindow& w) {
        w.SetText("Output", UiText("Message", kQuitQuestion));
        focus(w.Find("cancel_btn"));
    });
    renderDialog("Menu.xml", "Menu");
    renderDialog("CountdownDlg.xml", "CountdownDlg", [](GalleryWindow& w) {
        // The texts come from static functions of the real dialog, so its wording is shown without
        // creating it, and no countdown can run out during the picture.
        w.SetText("Title", CCountdownDlg::TitleText(EndAction::PowerOff));
        w.SetText("Seconds", CCountdownDlg::SecondsText(42));
        w.SetText("Output", CCountdownDlg::OutputText(EndAction::PowerOff));
    });
    renderDialog("CountdownDlg.xml", "CountdownDlg-focus", [](GalleryWindow& w) {
        w.SetText("Title", CCountdownDlg::TitleText(EndAction::Suspend));
        w.SetText("Seconds", CCountdownDlg::SecondsText(60));
        w.SetText("Output", CCountdownDlg::OutputText(EndAction::Suspend));
        focus(w.Find("cancel_btn"));
    });
    renderDialog("OptionDlg.xml", "OptionDlg", [](GalleryWindow& w) {
        w.SetText("SaveDir", "/home/player/Tavrinel");
        w.SetText("DiskSpace", FillIn(UiText("COptionDlg", "剩余: %1 GB"), {translatedTexts().whole(412)}));
        w.As<COptionUI>("ToClose")->Selected(true, false);
        w.As<COptionUI>("LanguageSystem")->Selected(true, false);
        w.As<COptionUI>("CreateIco")->Selected(true, false);
        w.As<COptionUI>("KeepDownloads")->Selected(true, false);
        w.SetText("SpeedLimit", "2048");
        w.SetText("MaxDownloads", "3");
        // The session's proxy: the manual proxy's fields wait, not enabled.
        w.As<COptionUI>("ProxySystem")->Selected(true, false);
        w.As<COptionUI>("ProxyHttp")->Selected(true, false);
        // The fields of the manual proxy stay visible while they are disabled, and one of the two
        // kinds remains selected.
        for (const char* field :
             {"ProxyHttp", "ProxySocks5", "ProxyHost", "ProxyPort", "ProxyUser", "ProxyPassword"}) {
            w.Find(field)->SetEnabled(false);
        }
    });
    renderDialog("OptionDlg.xml", "OptionDlg-proxy", [](GalleryWindow& w) {
        w.SetText("SaveDir", "/home/player/Tavrinel");
        w.SetText("DiskSpace", FillIn(UiText("COptionDlg", "剩余: %1 GB"), {translatedTexts().whole(412)}));
        w.As<COptionUI>("ToClose")->Selected(true, false);
        w.As<COptionUI>("LanguageSystem")->Selected(true, false);
        w.SetText("SpeedLimit", "2048");
        w.SetText("MaxDownloads", "3");
        w.As<COptionUI>("ProxyManual")->Selected(true, false);
        w.As<COptionUI>("ProxySocks5")->Selected(true, false);
        w.SetText("ProxyHost", "proxy.corp.example");
        w.SetText("ProxyPort", "1080");
        w.SetText("ProxyUser", "player");
        w.SetText("ProxyPassword", "secret");
        w.Find("ProxyPasswordNote")->SetVisible(true);
        // No connection is tested: the message and its colour are set directly to show a refused
        // login.
        w.SetText("ProxyTestResult", UiText("ProxySection", kProxyNeedsLoginText));
        w.As<CLabelUI>("ProxyTestResult")->SetTextColor(0xFFFF6B4A);
    });
    renderDialog("OptionDlg.xml", "OptionDlg-focus", [](GalleryWindow& w) {
        w.SetText("SaveDir", "/home/player/Tavrinel");
        w.SetText("DiskSpace", FillIn(UiText("COptionDlg", "剩余: %1 GB"), {translatedTexts().whole(412)}));
        w.As<COptionUI>("ToClose")->Selected(true, false);
        w.As<COptionUI>("LanguageSystem")->Selected(true, false);
        w.SetText("SpeedLimit", "2048");
        w.SetText("MaxDownloads", "3");
        focus(w.Find("SpeedLimit"));
    });
    renderDialog("OptionDlg.xml", "OptionDlg-schedule", [](GalleryWindow& w) {
        w.SetText("SaveDir", "/home/player/Tavrinel");
        w.SetText("DiskSpace", FillIn(UiText("COptionDlg", "剩余: %1 GB"), {translatedTexts().whole(412)}));
        w.As<COptionUI>("ToClose")->Selected(true, false);
        w.As<COptionUI>("LanguageSystem")->Selected(true, false);
        w.SetText("SpeedLimit", "0");
        w.SetText("MaxDownloads", "3");
        // The count of 3 agrees with the number of windows in the schedule picture that follows.
        w.SetText("SpeedSchedule", UiText("COptionDlg", "计划 (%n)", nullptr, 3));
    });
    // The schedule with a window of each kind, one of them over midnight.
    renderDialog("ScheduleDlg.xml", "ScheduleDlg", [](GalleryWindow& w) {
        // Every value is kept as the text its control shows. The days are a string of digits, each
        // standing for the control Day1 to Day7, so \"67\" switches on Day6 and Day7.
        struct Window {
            const char* days;
            const char* start;
            const char* end;
            const char* mode;
            const char* kbps;
        };
        const Window windows[] = {{"12345", "08:00", "18:00", "Limit", "200"},
                                  {"1234567", "23:00", "07:00", "Full", ""},
                                  {"67", "12:00", "13:30", "Pause", ""}};
        auto* list = w.As<CListUI>("WindowList");
        int group = 0;
        for (const Window& window : windows) {
            CControlUI* row = buildRow(w, "ScheduleItem.xml");
            for (int day = 1; day <= 7; ++day) {
                // Turns the number of the day into its digit and looks for it in the string: for
                // \"12345\", days 1 to 5 are on and 6 and 7 off.
                const bool on =
                    std::string(window.days).find(static_cast<char>('0' + day)) != std::string::npos;
                dynamic_cast<COptionUI*>(row->FindControl("Day" + std::to_string(day)))->Selected(on, false);
            }
            row->FindControl("Start")->SetText(window.start);
            row->FindControl("End")->SetText(window.end);
            ++group;
            for (const char* mode : {"Full", "Limit", "Pause"}) {
                auto* option = dynamic_cast<COptionUI*>(row->FindControl(mode));
                // Each row needs a group name of its own (mode1, mode2, mode3). With a shared one,
                // choosing a mode in one row would clear the choice in the others. It is set
                // before the selection for that reason.
                option->SetGroup("mode" + std::to_string(group));
                option->Selected(std::string(mode) == window.mode, false);
            }
            // The rate and its unit belong to the limiting mode only, so the other rows hide both.
            const bool limits = std::string(window.mode) == "Limit";
            row->FindControl("Kbps")->SetText(window.kbps);
            row->FindControl("Kbps")->SetVisible(limits);
            row->FindControl("KbpsUnit")->SetVisible(limits);
            list->Add(row);
        }
        // The note for an empty schedule has to go once there are rows; the next picture leaves it
        // as the skin has it.
        w.Find("NoWindows")->SetVisible(false);
    });
    renderDialog("ScheduleDlg.xml", "ScheduleDlg-empty");
    renderDialog("LicenseDlg.xml", "LicenseDlg", [](GalleryWindow& w) {
        ShowDocument(w.As<CRichEditUI>("HelpDoc"), skinDir / "Agreement.rtf");
    });
    {
        // A menu closes when the application loses the focus: open it over an active window.
        GalleryWindow owner("Gallery/RowHost.xml");
        owner.Create(0, "owner", WS_POPUP | WS_VISIBLE, 0);
        // Lets the owner become active before the menu opens over it. The menu is declared after
        // the owner and is therefore destroyed first at the end of this block.
        processEvents(std::chrono::milliseconds(30));
        std::unique_ptr<CMenuWnd> menu(CMenuWnd::CreateMenu("DownMenu.xml", QPoint(400, 300), {}));
        shoot(*menu, "DownMenu");
        // Power off chosen, and a machine that does not let this user suspend.
        auto* nothing = dynamic_cast<CMenuElementUI*>(menu->GetManager().FindControl("EndNothing"));
        auto* powerOff = dynamic_cast<CMenuElementUI*>(menu->GetManager().FindControl("EndPowerOff"));
        // The image holds both states side by side: the left 16 pixels go to the entry that is not
        // chosen, the right 16 to the one that is.
        nothing->SetIcon("file='Common/Radio.png' source='0,0,16,16'");
        powerOff->SetIcon("file='Common/Radio.png' source='16,0,32,16'");
        menu->GetManager().FindControl("EndSuspend")->SetEnabled(false);
        shoot(*menu, "DownMenu-end");
        CMenuUI* items = menu->GetMenuUI();
        // Empties the same menu for reuse with a task's commands. The entries looked up above are
        // taken out with the rest, so their pointers are not to be used after this.
        items->RemoveAll();
        items->AddMenuItem("PauseTask", TaskCommandText(TaskCommand::Pause, translatedTexts()), "x")
            ->SetIcon("file='Menu/PauseAll.png'");
        items->AddMenuItem("DeleteTask", TaskCommandText(TaskCommand::Delete, translatedTexts()), "x")
            ->SetIcon("file='Menu/Delete.png'");
        // The menu now has two entries, so its window has to be fitted again; otherwise it would
        // keep the size of the longer menu.
        menu->ResizeMenu();
        shoot(*menu, "DownMenu-task");
    }

    renderRow("GameItem.xml", 200, [](CControlUI* row) {
        // The fill step is given only the row, so it reaches the host window's images through the
        // row's manager.
        row->GetManager()->AddImage("sample/tile.png",
                                    sampleArt(400, 400, 4, QString::fromUtf8(kGames[4]), false));
        row->FindControl("Icon")->SetBkImage("sample/tile.png");
        row->FindControl("Product")->SetText(kGames[4]);
    });
    renderRow("DownloadItem.xml", 860, [](CControlUI* row) {
        // The empty braces leave the icon out, so the picture shows the row without sample art.
        FillRowControls(*row, sampleRow(kTasks[0], "2026-12-14 20:30:00"), {}, kTasks[0].file, {});
    });
    renderRow("VersionItem.xml", 860, [](CControlUI* row) {
        row->SetBkImage("file='Images/Brown.png' source='0,0,720,66' fade='180'");
        row->FindControl("Product")->SetText("标准版");
        row->FindControl("Desc")->SetText("游戏本体，含全部更新");
        row->FindControl("Discount")->SetText(DiscountText(8));
        row->FindControl("Price")->SetText(PriceText(30.0f));
    });
    renderRow("GiftItem.xml", 500, [](CControlUI* row) {
        row->FindControl("Gift")->SetText(UiText("CCreateOrder", kOrderFixedGift));
    });
    renderRow("PluginItem.xml", 500, [](CControlUI* row) {
        row->FindControl("Plugin")->SetText(PluginPriceText("地图包", 9.9f));
        row->FindControl("Price")->SetText(PriceText(9.9f));
    });
    renderRow("OrderItem.xml", 860, [](CControlUI* row) {
        row->FindControl("Background")->SetBkImage("file='Images/Blue.png' source='0,0,720,66' fade='180'");
        fillOrderRow(row, sampleOrder(7, "星海远征", "豪华版", {"修改器"}, "2026-12-12 19:47:30", true));
    });
    renderRow("FileItem.xml", 480,
              [](CControlUI* row) { row->FindControl("Name")->SetText("星海远征 本体（1/3）"); });

    // Reached only if no picture failed, since shoot ends the program at the first failure.
    std::printf("gallery: %d pictures in %s\n", written, outDir.c_str());
    return 0;
}
