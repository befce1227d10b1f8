// Searching a catalogue of GAMES games against showing it: the client's own catalogue page in its main
// window's layout, offscreen. One side fills the list with every game afresh, as start-up does; the other
// types a search over the same games into the page's search box (a different text each time, one that
// keeps about one game in ninety). Each side is timed until the window is drawn again, ROUNDS times in
// a turn, and the sides take turns PAIRS times, each first in every other pair. The figure is the median
// over the pairs of the search's time over the fill's: a search that costs about what showing the
// catalogue costs keeps up with typing however long the catalogue is.
//
//   build/bench/catalogue_scale/catalogue_search [--pairs N (200)] [--rounds N (5)] [--games N (10000)]
//
// Last line: catalogue_search ratio=X ratio_iqr=Q1..Q3 search_ms=S show_ms=A games=N pairs=N
//   S, A: the median times of one search and of one fill, in milliseconds

#include "state/CGlobal.h"
#include "support/pair_stats.h"
#include "support/ui_test_support.h"
#include "ui/CGameCenter.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/WindowImplBase.h"

#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The main window's layout with the catalogue page's controller behind it, as the client has it.
class CatalogueWindow : public WindowImplBase {
public:
    CatalogueWindow() {
        center.SetManager(&paintManager_, this);
        AddVirtualWnd("CenterFrame", &center);
    }
    ~CatalogueWindow() override { RemoveVirtualWnd("CenterFrame"); }

    CGameCenter center;

protected:
    std::string_view GetWindowClassName() const override { return "CatalogueWindow"; }
    std::string GetSkinFile() override { return "ReleaseDlg.xml"; }
};

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& work, int rounds) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        work();
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 200;
    int rounds = 5;
    int games = 10000;
    bool understood = true;
    for (int i = 1; understood && i < argc; i += 2) {
        const std::string arg = argv[i];
        const int value = i + 1 < argc ? std::atoi(argv[i + 1]) : 0;
        if (arg == "--pairs" && value >= 2) {
            pairs = value;
        } else if (arg == "--rounds" && value >= 1) {
            rounds = value;
        } else if (arg == "--games" && value >= 100) {
            games = value;
        } else {
            understood = false;
        }
    }
    if (!understood) {
        std::cerr << "usage: catalogue_search [--pairs N] [--rounds N] [--games N]\n";
        return 2;
    }

    testing_support::uiApp();
    if (!testing_support::installSkin()) {
        std::cerr << "catalogue_search: the skin does not load\n";
        return 1;
    }
    // Every game visible, named as a generated store names them.
    auto& items = CGlobal::Instance()->homeReply.data.items;
    for (int id = 1; id <= games; ++id) {
        GameItem item;
        item.id = id;
        item.product = "Game 游戏" + std::to_string(id);
        item.visible = true;
        items.push_back(std::move(item));
    }
    CatalogueWindow window;
    if (window.Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE) == 0) {
        std::cerr << "catalogue_search: the window does not open\n";
        return 1;
    }
    CPaintManagerUI& manager = window.GetManager();
    auto* list = dynamic_cast<CListUI*>(manager.FindControl("GameList"));
    CControlUI* box = manager.FindControl("SearchGame");
    if (list == nullptr || box == nullptr) {
        std::cerr << "catalogue_search: the page has no list or no search box\n";
        return 1;
    }
    testing_support::processEvents();

    int searches = 0;
    const auto show = [&] {
        box->SetText("");
        window.center.FillCatalogue();
        window.GetWidget()->repaint();
    };
    const auto search = [&] {
        // "Game 游戏10" to "Game 游戏99" in turn: each keeps about one game in ninety.
        box->SetText("游戏" + std::to_string(10 + searches++ % 90));
        manager.SendNotify(box, "textchanged");
        window.GetWidget()->repaint();
    };
    show();
    search();
    if (list->GetTileCount() <= 0 || list->GetTileCount() >= games) {
        std::cerr << "catalogue_search: the search kept " << list->GetTileCount() << " games\n";
        return 1;
    }

    std::vector<double> showMs, searchMs;
    for (int i = 0; i < pairs; ++i) {
        double a = 0;
        double b = 0;
        if (i % 2 == 0) {
            a = millisecondsOf(show, rounds);
            b = millisecondsOf(search, rounds);
        } else {
            b = millisecondsOf(search, rounds);
            a = millisecondsOf(show, rounds);
        }
        showMs.push_back(a);
        searchMs.push_back(b);
    }
    const bench::Spread ratio = bench::spreadOf(bench::pairRatios(searchMs, showMs));
    std::printf("showing %d games: %s ms\n", games, bench::describe(bench::spreadOf(showMs), 3).c_str());
    std::printf("searching %d games: %s ms\n", games, bench::describe(bench::spreadOf(searchMs), 3).c_str());
    std::printf("search / show, pair by pair: %s\n", bench::describe(ratio).c_str());
    std::printf("catalogue_search %s search_ms=%.3f show_ms=%.3f games=%d pairs=%d\n",
                bench::keyValues("ratio", ratio).c_str(), bench::median(searchMs), bench::median(showMs),
                games, pairs);
    window.DestroyWindow();
    return 0;
}
