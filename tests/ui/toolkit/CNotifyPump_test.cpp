/*
 * Checks how clicks and other notifications are routed between a window and the page views
 * registered with it. The fixture builds one window from an in-memory layout and registers a view
 * for "CenterFrame" but not for "OrdersFrame". Each test raises notifications on named controls,
 * then compares what the view recorded in clicks with what the window recorded in own or notes. A
 * notification goes to the view of the sender's page first and reaches the window's own map when
 * no view takes it.
 */
#include "ui/toolkit/CNotifyPump.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace ui_testing;
using testing_support::click;
using testing_support::findControl;

// PayVip sits one layout deeper than Icon and names no virtual window itself, so it exercises
// inheritance from the page. menubtn lies outside both pages.
constexpr const char* kPages = R"(<Window size="300,100">
  <HorizontalLayout>
    <VerticalLayout virtualwnd="CenterFrame">
      <Button name="Icon" height="30"/>
      <HorizontalLayout height="30"><Button name="PayVip" width="50"/></HorizontalLayout>
    </VerticalLayout>
    <VerticalLayout virtualwnd="OrdersFrame"><Button name="Handle" height="30"/></VerticalLayout>
    <Button name="menubtn" width="40"/>
  </HorizontalLayout>
</Window>)";

// A view that takes clicks on any control of its page.
class View : public CNotifyPump {
public:
    std::vector<std::string> clicks;
    void OnClick(TNotifyUI& msg) { clicks.push_back(msg.pSender->GetName()); }

protected:
    bool OnNotifyMap(TNotifyUI& msg) override {
        // The empty name matches a sender of whatever name, so this one entry takes clicks from
        // the whole page.
        static constexpr NotifyMapEntry<View> map[] = {{"click", "", &View::OnClick}};
        return DispatchNotifyMap(this, map, msg) || CNotifyPump::OnNotifyMap(msg);
    }
};

// The main window's own map: clicks on one named control, and every "tabselect".
class Frame : public LayoutWindow {
public:
    Frame() : LayoutWindow("Pages.xml") {}
    std::vector<std::string> own;
    void OnMenu(TNotifyUI& msg) { own.push_back("menu:" + msg.pSender->GetName()); }
    void OnAnyClick(TNotifyUI& msg) { own.push_back("click:" + msg.pSender->GetName()); }

protected:
    bool OnNotifyMap(TNotifyUI& msg) override {
        // Order matters: the named entry stands before the catch-all. A click on menubtn is
        // expected as "menu:menubtn" alone, so the first match ends the search.
        static constexpr NotifyMapEntry<Frame> map[] = {
            {"click", "menubtn", &Frame::OnMenu},
            {"click", "", &Frame::OnAnyClick},
        };
        return DispatchNotifyMap(this, map, msg) || LayoutWindow::OnNotifyMap(msg);
    }
};

class NotifyPumpTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Pages.xml", kPages}});
        frame = std::make_unique<Frame>();
        ASSERT_NE(frame->Create(0, "frame", WS_POPUP | WS_VISIBLE, 0), 0u);
        ASSERT_TRUE(frame->AddVirtualWnd("CenterFrame", &center));
    }

    // Declared before frame so that it is destroyed after it, since the window was given a pointer
    // to this view.
    View center;
    std::unique_ptr<Frame> frame;
};

TEST_F(NotifyPumpTest, PageNotificationsReachTheirViewAndTheRestTheWindow) {
    ASSERT_TRUE(click(findControl(frame.get(), "Icon")));
    ASSERT_TRUE(click(findControl(frame.get(), "PayVip")));  // inherits the page's virtual window
    ASSERT_TRUE(click(findControl(frame.get(), "Handle")));  // "OrdersFrame" has no view registered
    ASSERT_TRUE(click(findControl(frame.get(), "menubtn")));

    EXPECT_EQ(center.clicks, (std::vector<std::string>{"Icon", "PayVip"}));
    EXPECT_EQ(frame->own, (std::vector<std::string>{"click:Handle", "menu:menubtn"}));
}

TEST_F(NotifyPumpTest, VirtualWindowNamesAreUniqueAndRemovable) {
    View other;
    // A name already taken, an empty name and a null view are each refused, and the first
    // registration stays in force.
    EXPECT_FALSE(frame->AddVirtualWnd("CenterFrame", &other));
    EXPECT_FALSE(frame->AddVirtualWnd("", &other));
    EXPECT_FALSE(frame->AddVirtualWnd("X", nullptr));

    ASSERT_TRUE(frame->RemoveVirtualWnd("CenterFrame"));
    EXPECT_FALSE(frame->RemoveVirtualWnd("CenterFrame"));
    // With the view removed, the same click that used to reach it now lands in the window's
    // catch-all entry.
    ASSERT_TRUE(click(findControl(frame.get(), "Icon")));
    EXPECT_TRUE(center.clicks.empty());
    EXPECT_EQ(frame->own, (std::vector<std::string>{"click:Icon"}));
}

TEST_F(NotifyPumpTest, NotificationsTheViewDoesNotMapFallThroughToTheWindow) {
    auto* icon = findControl(frame.get(), "Icon");
    // The view maps "click" and nothing else, so this type falls through to the window, with
    // wParam 3 intact.
    frame->GetManager().SendNotify(icon, "itemselect", 3, 1);
    EXPECT_TRUE(center.clicks.empty());
    ASSERT_FALSE(frame->notes.empty());
    EXPECT_EQ(frame->notes.back().type, "itemselect");
    EXPECT_EQ(frame->notes.back().wParam, 3u);
}

}  // namespace
