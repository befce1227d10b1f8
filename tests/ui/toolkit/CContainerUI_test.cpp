/*
 * Checks where a stack layout puts its children by turning a table row into skin XML, opening a
 * real window on it and comparing each child widget's geometry with an expected rectangle. Rows
 * speak only of along and across; the helpers that build the XML and the rectangles take a
 * vertical flag and do the swap to x and y, so one row serves both layouts. The first test walks
 * the whole table once per direction, with a new window for each row. The second keeps one window
 * open per direction and changes a child or the gap, so its checks build on one another and their
 * order matters.
 */
#include "ui/toolkit/CContainerUI.h"

#include "ui_fixture.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ui_testing;

// Each case is written once along the stack ("main": down a vertical layout, across a horizontal one)
// and across it ("cross"), and runs through both layouts: the horizontal one must place every child
// where the vertical one does, with x and y swapped.
struct Edges {
    // The order start, across, end, across matters: some rows fill these by position, and for a
    // horizontal layout it is already left, top, right, bottom.
    int mainBefore = 0;
    int crossBefore = 0;
    int mainAfter = 0;
    int crossAfter = 0;
};

// An offset followed by a size, not two corners: Place{30, 0, 50, 100} covers 30 up to 80 along
// the stack.
struct Place {
    int main;
    int cross;
    int mainSize;
    int crossSize;
};

// The values index alignNames in layoutXml, so both must keep the same order.
enum class Align { Start, Centre, End };

struct Child {
    // A size or bound of 0 is left out of the XML, so a child with neither size nor float takes a
    // share of the free space and fills the band across.
    int fixedMain = 0;
    int fixedCross = 0;
    int minMain = 0;
    int maxMain = 0;  // 0: not set
    Edges padding{};
    bool visible = true;
    // Becomes the child's pos rectangle. A fixed size given as well wins over the size in here: 50
    // replaces 20 in the floating row of the table.
    std::optional<Place> floatAt{};
};

struct Case {
    const char* name;
    std::vector<Child> children;
    // Where each child lands inside the layout; nothing for a child that is not shown.
    std::vector<std::optional<Place>> expected;
    int childPadding = 0;
    Edges inset{};
    Align align = Align::Start;
    // The table's rows all keep this 200 by 100 area, and their expected numbers are worked out
    // from it; changing a default invalidates them.
    int mainSize = 200;
    int crossSize = 100;
};

std::string attribute(const char* name, int value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

// Writes left, top, right, bottom. With 10 and 20 along and 5 and 15 across, the result is
// "5,10,15,20" for vertical and "10,5,20,15" for horizontal.
std::string edges(const char* name, const Edges& e, bool vertical) {
    const int left = vertical ? e.crossBefore : e.mainBefore;
    const int top = vertical ? e.mainBefore : e.crossBefore;
    const int right = vertical ? e.crossAfter : e.mainAfter;
    const int bottom = vertical ? e.mainAfter : e.crossAfter;
    return std::string(" ") + name + "=\"" + std::to_string(left) + "," + std::to_string(top) + "," +
           std::to_string(right) + "," + std::to_string(bottom) + "\"";
}

// Place{30, 0, 50, 100} becomes x 0, y 30, 100 wide and 50 high when vertical, and x 30, y 0, 50
// wide and 100 high when horizontal.
QRect toRect(const Place& p, bool vertical) {
    return vertical ? QRect(p.cross, p.main, p.crossSize, p.mainSize)
                    : QRect(p.main, p.cross, p.mainSize, p.crossSize);
}

std::string layoutXml(const Case& c, bool vertical) {
    const char* mainName = vertical ? "height" : "width";
    const char* crossName = vertical ? "width" : "height";
    const char* alignNames[] = {vertical ? "left" : "top", vertical ? "center" : "vcenter",
                                vertical ? "right" : "bottom"};
    // Only the size is used. The layout is the window's sole child, and the first test checks that
    // it fills this size.
    const QRect window = toRect({0, 0, c.mainSize, c.crossSize}, vertical);
    std::string xml =
        "<Window size=\"" + std::to_string(window.width()) + "," + std::to_string(window.height()) + "\"><" +
        (vertical ? "VerticalLayout" : "HorizontalLayout") + " name=\"Stack\"" +
        attribute("childpadding", c.childPadding) + edges("inset", c.inset, vertical) + " " +
        (vertical ? "childalign" : "childvalign") + "=\"" + alignNames[static_cast<int>(c.align)] + "\">";
    for (const Child& child : c.children) {
        xml += "<Control";
        if (child.fixedMain > 0) {
            xml += attribute(mainName, child.fixedMain);
        }
        if (child.fixedCross > 0) {
            xml += attribute(crossName, child.fixedCross);
        }
        if (child.minMain > 0) {
            xml += attribute(vertical ? "minheight" : "minwidth", child.minMain);
        }
        if (child.maxMain > 0) {
            xml += attribute(vertical ? "maxheight" : "maxwidth", child.maxMain);
        }
        xml += edges("padding", child.padding, vertical);
        if (!child.visible) {
            xml += " visible=\"false\"";
        }
        if (child.floatAt) {
            const QRect pos = toRect(*child.floatAt, vertical);
            // QRect's right() and bottom() name the last pixel inside, one less than left plus
            // width, while pos takes the edge past it. Place{5, 6, 20, 10} in a horizontal layout
            // is written as "5,6,25,16".
            xml += " float=\"true\" pos=\"" + std::to_string(pos.left()) + "," + std::to_string(pos.top()) +
                   "," + std::to_string(pos.right() + 1) + "," + std::to_string(pos.bottom() + 1) + "\"";
        }
        xml += "/>";
    }
    return xml + (vertical ? "</VerticalLayout>" : "</HorizontalLayout>") + "</Window>";
}

class StackLayoutTest : public UiTest {};

TEST_F(StackLayoutTest, PlacesChildrenAlongEitherAxisByTheSameRules) {
    // Has a size of its own so that counting it by mistake would show: the row using it expects
    // 200 - 30 - 30 - 2 * 10 = 120 for the sharing child, with just two gaps among the three
    // placed ones.
    const Child hidden{.fixedMain = 40, .visible = false};
    // Takes 30 along and 20 across, leaving a band of 80. A child 40 across then sits at 5 + (80 -
    // 40) / 2 = 25 when centred and at 5 + 40 = 45 at the end.
    const Edges padded{.mainBefore = 10, .crossBefore = 5, .mainAfter = 20, .crossAfter = 15};
    const Case cases[] = {
        {"fixed sizes stack from the start and fill the band across",
         {{.fixedMain = 30}, {.fixedMain = 50}},
         {Place{0, 0, 30, 100}, Place{30, 0, 50, 100}}},
        {"children without a size share what the fixed ones leave",
         {{.fixedMain = 40}, {}, {}},
         {Place{0, 0, 40, 100}, Place{40, 0, 80, 100}, Place{120, 0, 80, 100}}},
        {"the share is rounded down",
         {{}, {}, {}},
         {Place{0, 0, 66, 100}, Place{66, 0, 66, 100}, Place{132, 0, 66, 100}}},
        {"min and max bound a share, and what they take or give back is not shared again",
         {{.minMain = 100}, {.maxMain = 20}, {}},
         {Place{0, 0, 100, 100}, Place{100, 0, 20, 100}, Place{120, 0, 66, 100}}},
        {"min and max bound a fixed size, and the bounded size is what the others do not share",
         {{.fixedMain = 300, .maxMain = 150}, {.fixedMain = 10, .minMain = 30}, {}},
         {Place{0, 0, 150, 100}, Place{150, 0, 30, 100}, Place{180, 0, 20, 100}}},
        {"fixed sizes past the end leave nothing to share and run on",
         {{.fixedMain = 150}, {}, {.fixedMain = 100}},
         {Place{0, 0, 150, 100}, Place{150, 0, 0, 100}, Place{150, 0, 100, 100}}},
        {"a child's padding keeps space around it and out of the share",
         {{.fixedMain = 30, .padding = padded}, {}},
         {Place{10, 5, 30, 80}, Place{60, 0, 140, 100}}},
        {"child padding goes between placed children; hidden and floating ones take no place",
         {{.fixedMain = 30}, hidden, {}, {.floatAt = Place{5, 6, 20, 10}}, {.fixedMain = 30}},
         {Place{0, 0, 30, 100}, std::nullopt, Place{40, 0, 120, 100}, Place{5, 6, 20, 10},
          Place{170, 0, 30, 100}},
         10},
        {"the inset shrinks the area from each side",
         {{}, {.fixedMain = 60}},
         {Place{10, 20, 100, 40}, Place{110, 20, 60, 40}},
         0,
         {.mainBefore = 10, .crossBefore = 20, .mainAfter = 30, .crossAfter = 40}},
        {"a floating child goes to its position from the layout's corner, inset or not, in its fixed size",
         {{.fixedMain = 50, .floatAt = Place{5, 6, 20, 10}}, {}},
         {Place{5, 6, 50, 10}, Place{10, 10, 180, 80}},
         0,
         {10, 10, 10, 10}},
        {"a narrower child sits at the start of the band",
         {{.fixedCross = 40}},
         {Place{0, 0, 200, 40}},
         0,
         {},
         Align::Start},
        {"a narrower child sits in the middle of the band",
         {{.fixedMain = 100, .fixedCross = 40}, {.fixedMain = 70, .fixedCross = 40, .padding = padded}},
         {Place{0, 30, 100, 40}, Place{110, 25, 70, 40}},
         0,
         {},
         Align::Centre},
        {"a narrower child sits at the end of the band",
         {{.fixedMain = 100, .fixedCross = 40}, {.fixedMain = 70, .fixedCross = 40, .padding = padded}},
         {Place{0, 60, 100, 40}, Place{110, 45, 70, 40}},
         0,
         {},
         Align::End},
        {"a child wider than the band is cut to it",
         {{.fixedCross = 150}},
         {Place{0, 0, 200, 100}},
         0,
         {},
         Align::End},
        {"padding wider than the band leaves nothing across",
         {{.padding = {.crossBefore = 60, .crossAfter = 60}}},
         {Place{0, 60, 200, 0}}},
    };
    for (const bool vertical : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(vertical ? "vertical: " : "horizontal: ") + c.name);
            // The loop below indexes expected by child number, so the lengths must match first.
            ASSERT_EQ(c.children.size(), c.expected.size());
            installFiles({{"Stack.xml", layoutXml(c, vertical)}});
            LayoutWindow window("Stack.xml");
            ASSERT_NE(window.Create(0, "stack", WS_POPUP | WS_VISIBLE, 0), 0u);
            auto* stack = dynamic_cast<CContainerUI*>(window.GetManager().FindControl("Stack"));
            ASSERT_NE(stack, nullptr);
            EXPECT_TRUE(stack->IsKindOf(vertical ? "VerticalLayout" : "HorizontalLayout"));
            EXPECT_EQ(stack->GetWidget()->size(), toRect({0, 0, c.mainSize, c.crossSize}, vertical).size());
            ASSERT_EQ(stack->GetCount(), static_cast<int>(c.children.size()));
            for (int i = 0; i < stack->GetCount(); ++i) {
                CControlUI* child = stack->GetItemAt(i);
                // A child that is not shown may have no widget at all or a hidden one; both pass,
                // and the geometry check, which needs a widget, is skipped.
                if (!c.expected[static_cast<std::size_t>(i)]) {
                    EXPECT_FALSE(child->HasWidget() && !child->GetWidget()->isHidden()) << "child " << i;
                    continue;
                }
                // Qt gives geometry relative to the parent widget, which is why the expected
                // places count from the layout's corner.
                EXPECT_EQ(child->GetWidget()->geometry(),
                          toRect(*c.expected[static_cast<std::size_t>(i)], vertical))
                    << "child " << i;
            }
            window.DestroyWindow();
            // Lets events queued by the closing window run before the next row opens its own.
            testing_support::processEvents();
        }
    }
}

// Showing, hiding or resizing a child places its siblings again.
TEST_F(StackLayoutTest, AChangedChildMovesItsSiblings) {
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // The expected list stays empty because layoutXml does not read it; the places are checked
        // by hand below.
        const Case c{"", {{.fixedMain = 30}, {}}, {}};
        installFiles({{"Stack.xml", layoutXml(c, vertical)}});
        LayoutWindow window("Stack.xml");
        ASSERT_NE(window.Create(0, "stack", WS_POPUP | WS_VISIBLE, 0), 0u);
        auto* stack = dynamic_cast<CContainerUI*>(window.GetManager().FindControl("Stack"));
        ASSERT_NE(stack, nullptr);
        CControlUI* first = stack->GetItemAt(0);
        CControlUI* second = stack->GetItemAt(1);
        // Reads the geometry afresh on each call. No events are pumped between a change and its
        // check, so the siblings must already have been moved by then.
        auto secondAt = [&] { return second->GetWidget()->geometry(); };
        EXPECT_EQ(secondAt(), toRect({30, 0, 170, 100}, vertical));
        vertical ? first->SetFixedHeight(50) : first->SetFixedWidth(50);
        EXPECT_EQ(secondAt(), toRect({50, 0, 150, 100}, vertical));
        // The hidden child gives up its 50, so the second starts at 0 and takes all 200.
        first->SetVisible(false);
        EXPECT_EQ(secondAt(), toRect({0, 0, 200, 100}, vertical));
        first->SetVisible(true);
        // The next check covers both changes: the first child is back at its 50, and the gap of 4
        // puts the second at 54 with 200 - 54 = 146 left.
        stack->SetChildPadding(4);
        EXPECT_EQ(secondAt(), toRect({54, 0, 146, 100}, vertical));
        window.DestroyWindow();
        testing_support::processEvents();
    }
}

}  // namespace
