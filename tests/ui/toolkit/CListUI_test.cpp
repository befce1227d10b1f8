#include "ui/toolkit/CListUI.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ui_testing;
using testing_support::findControlAs;

constexpr const char* kLists = R"(<Window size="440,300">
  <HorizontalLayout>
    <List name="Rows" width="200" childpadding="4"/>
    <List name="Tiles" itemsize="100,120" childpadding="10" inset="0,0,0,0"/>
  </HorizontalLayout>
</Window>)";

constexpr const char* kRow =
    R"(<HorizontalLayout height="40"><Label name="Title"/><Button name="Handle" width="40"/></HorizontalLayout>)";

class ListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Lists.xml", kLists}, {"Row.xml", kRow}});
        window = std::make_unique<LayoutWindow>("Lists.xml");
        ASSERT_NE(window->Create(0, "lists", WS_POPUP | WS_VISIBLE, 0), 0u);
        rows = findControlAs<CListUI>(window.get(), "Rows");
        tiles = findControlAs<CListUI>(window.get(), "Tiles");
        ASSERT_NE(rows, nullptr);
        ASSERT_NE(tiles, nullptr);
    }
    CControlUI* row() { return CDialogBuilder().Create("Row.xml", nullptr, &window->GetManager()); }

    std::unique_ptr<LayoutWindow> window;
    CListUI* rows = nullptr;
    CListUI* tiles = nullptr;
};

TEST_F(ListTest, RowsStackAndScrollPastTheVisibleHeight) {
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(rows->Add(row()));
    }
    EXPECT_EQ(rows->GetItemAt(1)->GetWidget()->geometry().top(), 44);
    EXPECT_EQ(rows->GetContentHeight(), 10 * 40 + 9 * 4);
    EXPECT_EQ(rows->GetItemAt(9)->FindControl("Handle")->GetManager(), &window->GetManager());

    rows->RemoveAt(0);
    EXPECT_EQ(rows->GetCount(), 9);
    EXPECT_EQ(rows->GetItemAt(0)->GetWidget()->geometry().top(), 0);
    rows->RemoveAll();
    EXPECT_EQ(rows->GetCount(), 0);
    EXPECT_EQ(rows->GetContentHeight(), 0);
}

TEST_F(ListTest, TilesFillRowsOfTheWidthThatFits) {
    // 240 wide: two columns of 100 with 10 between.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(tiles->Add(row()));
    }
    const QRect third = tiles->GetItemAt(2)->GetWidget()->geometry();
    EXPECT_EQ(third, QRect(0, 130, 100, 120));
    EXPECT_EQ(tiles->GetItemAt(1)->GetWidget()->geometry().left(), 110);
    EXPECT_EQ(tiles->GetContentHeight(), 3 * 120 + 2 * 10);
}

TEST_F(ListTest, TilesAddedUnderAHoldArePlacedWhenTheLastHoldEnds) {
    {
        CContainerUI::LayoutHold outer(*tiles);
        {
            CContainerUI::LayoutHold inner(*tiles);
            for (int i = 0; i < 5; ++i) {
                ASSERT_TRUE(tiles->Add(row()));
            }
        }
        EXPECT_EQ(tiles->GetContentHeight(), 0);
    }
    EXPECT_EQ(tiles->GetItemAt(2)->GetWidget()->geometry(), QRect(0, 130, 100, 120));
    EXPECT_EQ(tiles->GetItemAt(4)->GetWidget()->geometry(), QRect(0, 260, 100, 120));
    EXPECT_EQ(tiles->GetContentHeight(), 3 * 120 + 2 * 10);
}

TEST_F(ListTest, ShownTileCountIncludesARowCutByTheBottomEdge) {
    // 240 by 300: two columns, and rows at 0, 130 and 260, the last one cut.
    EXPECT_EQ(tiles->GetShownTileCount(), 6);
    EXPECT_EQ(rows->GetShownTileCount(), 0);
}

// A thousand entries from a source: only the tiles within half a screen of the shown part exist, each
// showing its own entry at its own place; scrolling hands the tiles that leave to the entries that come,
// telling the source which entry each one left.
TEST_F(ListTest, TileSourceMakesOnlyTheTilesInReachAndHandsThemOnAsTheListScrolls) {
    int made = 0;
    std::vector<int> left;
    CListUI::TileSource source;
    source.make = [&]() -> CControlUI* {
        ++made;
        return new CLabelUI();
    };
    source.show = [](CControlUI& tile, int index) { tile.SetText(std::to_string(index)); };
    source.hide = [&](CControlUI&, int index) { left.push_back(index); };
    tiles->SetTileSource(1000, std::move(source));
    testing_support::processEvents();

    // 240 by 300, two columns, a row every 130: rows 0 to 3 are within reach at the top.
    EXPECT_EQ(tiles->GetTileCount(), 1000);
    EXPECT_EQ(tiles->GetContentHeight(), 500 * 120 + 499 * 10);
    EXPECT_EQ(made, 8);
    EXPECT_EQ(tiles->GetCount(), 8);
    for (int index = 0; index < 8; ++index) {
        ASSERT_NE(tiles->GetTile(index), nullptr) << index;
        EXPECT_EQ(tiles->GetTile(index)->GetText(), std::to_string(index));
        EXPECT_EQ(tiles->GetItemAt(index), tiles->GetTile(index)) << "the items follow the entries";
    }
    EXPECT_EQ(tiles->GetTile(8), nullptr);
    EXPECT_EQ(tiles->GetTile(3)->GetWidget()->geometry(), QRect(110, 130, 100, 120));

    struct Case {
        int entry;
        QRect place;
    };
    for (const Case& c : {Case{999, QRect(110, 499 * 130, 100, 120)},
                          Case{500, QRect(0, 250 * 130, 100, 120)}, Case{0, QRect(0, 0, 100, 120)}}) {
        tiles->EnsureVisible(c.entry);
        testing_support::processEvents();
        CControlUI* tile = tiles->GetTile(c.entry);
        ASSERT_NE(tile, nullptr) << c.entry;
        EXPECT_EQ(tile->GetText(), std::to_string(c.entry));
        EXPECT_EQ(tile->GetWidget()->geometry(), c.place) << c.entry;
        EXPECT_TRUE(tile->GetWidget()->isVisible()) << c.entry;
    }
    // Far apart, the tiles were handed on rather than made anew: never more than the reach holds, two
    // screens high, six rows at most.
    EXPECT_LE(made, 12);
    EXPECT_LE(tiles->GetCount(), 12);
    ASSERT_FALSE(left.empty());
    EXPECT_NE(std::find(left.begin(), left.end(), 999), left.end());
    EXPECT_EQ(tiles->GetTile(999), nullptr);

    // A new source replaces the old one.
    CListUI::TileSource few;
    few.make = [] { return new CLabelUI(); };
    few.show = [](CControlUI& tile, int index) { tile.SetText("new " + std::to_string(index)); };
    tiles->SetTileSource(3, std::move(few));
    EXPECT_EQ(tiles->GetCount(), 3);
    EXPECT_EQ(tiles->GetTile(2)->GetText(), "new 2");
    EXPECT_EQ(tiles->GetContentHeight(), 2 * 120 + 10);
}

// The wheel turned over a grid of buttons moves the hot look with the list: the tile under the pointer
// shows it, and the one that was there before does not keep it, though the pointer never moved.
TEST_F(ListTest, HotTileFollowsTheWheelUnderAStillPointer) {
    CListUI::TileSource source;
    source.make = [] { return new CButtonUI(); };
    source.show = [](CControlUI& tile, int index) { tile.SetText(std::to_string(index)); };
    tiles->SetTileSource(1000, std::move(source));
    testing_support::processEvents();
    auto* area = static_cast<QScrollArea*>(tiles->GetWidget());
    QWidget* viewport = area->viewport();
    const QPoint pointer = tiles->GetTile(0)->GetWidget()->mapToGlobal(QPoint(50, 90));
    QCursor::setPos(pointer);
    testing_support::processEvents();
    // The entries whose tiles look hot.
    const auto hot = [&] {
        std::vector<std::string> shown;
        for (int i = 0; i < tiles->GetCount(); ++i) {
            if (tiles->GetItemAt(i)->IsVisible() && tiles->GetItemAt(i)->IsHot()) {
                shown.push_back(tiles->GetItemAt(i)->GetText());
            }
        }
        return shown;
    };
    ASSERT_EQ(hot(), std::vector<std::string>{"0"}) << "the pointer rests on the first tile";

    const auto turnWheel = [&](int notches) {
        const QPointF local = viewport->mapFromGlobal(QPointF(pointer));
        QWheelEvent wheel(local, QPointF(pointer), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        testing_support::processEvents();
    };
    // Each notch scrolls a few lines; two take the pointer into the second row, over the entry 2.
    turnWheel(2);
    ASSERT_GT(area->verticalScrollBar()->value(), 40);
    ASSERT_LT(area->verticalScrollBar()->value(), 130 + 30);
    EXPECT_EQ(hot(), std::vector<std::string>{"2"});
    turnWheel(-2);
    ASSERT_EQ(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(hot(), std::vector<std::string>{"0"});
}

// Rows from a source take their height from the row layout; a source that does not reuse its rows gets
// a new one for each entry that comes into reach, and the ones that leave are deleted.
TEST_F(ListTest, RowSourceTakesTheRowsHeightAndDeletesTheRowsThatLeave) {
    int made = 0;
    CListUI::TileSource source;
    source.make = [&] {
        ++made;
        return row();
    };
    source.show = [](CControlUI& tile, int index) {
        tile.FindControl("Title")->SetText(std::to_string(index));
    };
    source.reuse = false;
    rows->SetTileSource(1000, std::move(source));
    testing_support::processEvents();
    EXPECT_EQ(rows->GetContentHeight(), 1000 * 40 + 999 * 4);
    const int atTop = rows->GetCount();
    EXPECT_LT(atTop, 20);

    rows->EnsureVisible(999);
    testing_support::processEvents();
    CControlUI* last = rows->GetTile(999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->FindControl("Title")->GetText(), "999");
    EXPECT_EQ(last->GetWidget()->geometry().top(), 999 * 44);
    EXPECT_EQ(last->GetWidget()->geometry().height(), 40);
    EXPECT_LE(rows->GetCount(), atTop + 1);
    EXPECT_GT(made, 2 * atTop) << "rows were made afresh for the entries at the end";
}

// Entries that change under a source: the rows in reach show them again and are kept, not made anew; a
// source that started empty takes its rows' height once it has entries.
TEST_F(ListTest, ChangedTileCountShowsTheRowsInReachAgainWithoutMakingThemAnew) {
    std::vector<std::string> names;
    int made = 0;
    CListUI::TileSource source;
    source.make = [&] {
        ++made;
        return row();
    };
    source.show = [&](CControlUI& tile, int index) {
        tile.FindControl("Title")->SetText(names[static_cast<std::size_t>(index)]);
    };
    source.reuse = false;
    rows->SetTileSource(0, std::move(source));
    EXPECT_EQ(rows->GetCount(), 0);

    for (int index = 0; index < 100; ++index) {
        names.push_back("entry " + std::to_string(index));
    }
    rows->SetTileCount(100);
    testing_support::processEvents();
    EXPECT_EQ(rows->GetContentHeight(), 100 * 40 + 99 * 4);
    const int shown = rows->GetCount();
    ASSERT_GT(shown, 0);
    EXPECT_LT(shown, 20);

    // One entry gone from the top: every row in reach shows the entry that took its place.
    CControlUI* first = rows->GetTile(0);
    const int madeBefore = made;
    names.erase(names.begin());
    rows->SetTileCount(99);
    EXPECT_EQ(made, madeBefore);
    EXPECT_EQ(rows->GetTile(0), first);
    EXPECT_EQ(rows->GetCount(), shown);
    for (int index = 0; index < shown; ++index) {
        ASSERT_NE(rows->GetTile(index), nullptr) << index;
        EXPECT_EQ(rows->GetTile(index)->FindControl("Title")->GetText(),
                  names[static_cast<std::size_t>(index)]);
    }

    // Fewer entries than rows in reach: the rows past the last entry go.
    names.resize(2);
    rows->SetTileCount(2);
    EXPECT_EQ(rows->GetCount(), 2);
    EXPECT_EQ(rows->GetTile(1)->FindControl("Title")->GetText(), "entry 2");
    EXPECT_EQ(rows->GetTile(2), nullptr);
    EXPECT_EQ(rows->GetContentHeight(), 2 * 40 + 4);

    // A list without a source has no entries to count.
    tiles->SetTileCount(5);
    EXPECT_EQ(tiles->GetTileCount(), 0);
}

TEST_F(ListTest, PressingARowSelectsItButItsButtonsStayButtons) {
    for (int i = 0; i < 3; ++i) {
        rows->Add(row());
    }
    QWidget* title = rows->GetItemAt(2)->FindControl("Title")->GetWidget();
    QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, title->rect().center());
    EXPECT_EQ(rows->GetCurSel(), 2);
    ASSERT_EQ(window->notes.size(), 2u);
    EXPECT_EQ(window->notes[0].type, "itemselect");
    EXPECT_EQ(window->notes[0].wParam, 2u);
    EXPECT_EQ(window->notes[0].lParam, -1);
    // The press selects, the release on the same row clicks it.
    EXPECT_EQ(window->notes[1].type, "itemclick");
    EXPECT_EQ(window->notes[1].wParam, 2u);

    window->notes.clear();
    ASSERT_TRUE(testing_support::click(rows->GetItemAt(0)->FindControl("Handle")));
    EXPECT_EQ(rows->GetCurSel(), 2);
    ASSERT_EQ(window->notes.size(), 1u);
    EXPECT_EQ(window->notes[0].type, "click");
}

// A row is clicked every time, selected or not, and only by a press and a release on that same row.
TEST_F(ListTest, ReleaseOnThePressedRowClicksIt) {
    for (int i = 0; i < 3; ++i) {
        rows->Add(row());
    }
    const auto clicks = [&] {
        std::vector<WPARAM> rowsClicked;
        for (const auto& note : window->notes) {
            if (note.type == "itemclick") {
                rowsClicked.push_back(note.wParam);
            }
        }
        return rowsClicked;
    };
    QWidget* first = rows->GetItemAt(0)->FindControl("Title")->GetWidget();
    QWidget* third = rows->GetItemAt(2)->FindControl("Title")->GetWidget();
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
    EXPECT_EQ(clicks(), (std::vector<WPARAM>{0, 0}));

    // Pressed on one row and let go over another: no row was clicked.
    window->notes.clear();
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, first->rect().center());
    QTest::mouseRelease(third, Qt::LeftButton, Qt::NoModifier, third->rect().center());
    EXPECT_TRUE(clicks().empty());
}

}  // namespace

namespace {

using namespace ui_testing;

// Rows reuse names that pages also use ("Title" in an order row and on the details page): a lookup by
// name must keep finding the page's own control, whatever the order of the pages.
TEST_F(ListTest, LookupByNameFindsTheControlMadeFirst) {
    auto* pageTitle = new CLabelUI();
    pageTitle->SetName("Title");
    ASSERT_TRUE(tiles->Add(pageTitle));
    for (int i = 0; i < 2; ++i) {
        CControlUI* r = row();
        r->FindControl("Title")->SetName("Title");
        rows->Add(r);  // "Rows" comes before "Tiles" in the tree, but its titles are newer
    }
    EXPECT_EQ(window->GetManager().FindControl("Title"), pageTitle);
    EXPECT_NE(rows->GetItemAt(0)->FindControl("Title"), pageTitle);
}

}  // namespace
