/*
 * Tests whether windows may have transparent pixels at three levels: the screen number in a
 * display name, the compositor's selection on an X server, and the pixels of a drawn window. The X
 * test starts its own server and uses one connection to ask and another to play the compositor, so
 * closing the second ends the compositor. The drawing test needs neither, because it overrides the
 * answer before it creates each window, and its fixture takes the override back afterwards.
 */
#include "ui/toolkit/see_through.h"

#include "support/test_x_server.h"
#include "ui/toolkit/CControlUI.h"
#include "ui_fixture.h"

#include <QImage>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace ui_testing;

TEST(ScreenOfDisplayNameTest, TakesTheNumberAfterTheDisplaysDot) {
    // Only a dot after the display number counts: "[::1]:3.4" is screen 4 despite the colons in
    // the host. A missing or unreadable number, an empty name and null all give screen 0.
    const struct {
        const char* display;
        int screen;
    } cases[] = {
        {":0", 0},  {":0.1", 1}, {"host:10.2", 2}, {"[::1]:3.4", 4},
        {":1.", 0}, {":1.x", 0}, {"", 0},          {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenOfDisplayName(c.display), c.screen) << (c.display ? c.display : "(none)");
    }
}

// Owns the connection for its scope. Disconnecting makes the X server destroy the client's windows
// and release the selections they own, which is how the test stops its compositor.
struct Connection {
    explicit Connection(const std::string& display) : connection(xcb_connect(display.c_str(), nullptr)) {}
    ~Connection() { xcb_disconnect(connection); }
    xcb_connection_t* connection;
};

// Takes the compositing manager's selection of screen 0, as a compositor does when it starts.
void announceCompositor(xcb_connection_t* connection) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // The window is never mapped; it exists because a selection needs a window as its owner.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char name[] = "_NET_WM_CM_S0";
    // The length leaves out the terminating zero: 13 of the array's 14 bytes are sent. The 0
    // before it asks the server to create the atom if it does not exist yet.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(connection, window, atom->atom, XCB_CURRENT_TIME);
    std::free(atom);
    // Waiting for any reply proves that the server has handled the requests sent before it.
    // Without this, a question on the other connection could overtake the change of owner.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

TEST(CompositorRunningTest, FollowsTheOwnerOfTheCompositorSelection) {
    testing_support::TestXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    Connection client(server.display());
    ASSERT_EQ(xcb_connection_has_error(client.connection), 0);

    EXPECT_FALSE(CompositorRunning(client.connection, 0)) << "a bare X server";
    {
        Connection compositor(server.display());
        announceCompositor(compositor.connection);
        EXPECT_TRUE(CompositorRunning(client.connection, 0));
        EXPECT_FALSE(CompositorRunning(client.connection, 1)) << "another screen's selection";
    }
    // The selection goes with the compositor's connection.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !CompositorRunning(client.connection, 0); }));
    EXPECT_FALSE(CompositorRunning(nullptr, 0));
}

constexpr const char* kRounded = R"(<Window size="120,80" roundcorner="14">
  <VerticalLayout name="Panel" bkcolor="#F0202126" borderround="14" bordersize="1" bordercolor="#FF33343A"/>
</Window>)";

class RoundedWindow : public LayoutWindow {
public:
    RoundedWindow() : LayoutWindow("Rounded.xml") {}
    CControlUI* panel() { return paintManager_.FindControl("Panel"); }
};

class RoundedWindowTest : public UiTest {
protected:
    void TearDown() override {
        OverrideSeeThroughWindows(std::nullopt);
        UiTest::TearDown();
    }
};

TEST_F(RoundedWindowTest, CornersAreSquareWhereTransparentPixelsWouldShowBlack) {
    installFiles({{"Rounded.xml", kRounded}});
    for (const bool seeThrough : {true, false}) {
        SCOPED_TRACE(seeThrough ? "see-through desktop" : "X without a compositor");
        // Set before the window is built, because the translucent attribute and the corner radius
        // are read as soon as it is created.
        OverrideSeeThroughWindows(seeThrough);
        RoundedWindow window;
        ASSERT_NE(window.Create(0, "rounded", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW), 0u);
        QWidget* widget = window.GetWidget();
        EXPECT_EQ(widget->testAttribute(Qt::WA_TranslucentBackground), seeThrough);
        EXPECT_EQ(window.panel()->GetBorderRound(), seeThrough ? 14 : 0);

        const QImage picture = testing_support::grab(&window);
        const QColor corner = picture.pixelColor(0, 0);
        if (seeThrough) {
            EXPECT_EQ(corner.alpha(), 0) << "the corner outside the rounded panel";
        } else {
            // The panel's border reaches the corner, over an opaque background.
            EXPECT_EQ(corner.alpha(), 255);
            // The border #33343A has lightness (51 + 58) / 2 = 54, between the two limits. Black
            // would give 0 and a light background far more than 64.
            EXPECT_LT(corner.lightness(), 64) << "the border's dark grey, not black or a light default";
            EXPECT_GT(corner.lightness(), 24);
            const QColor inside = picture.pixelColor(picture.width() / 2, picture.height() / 2);
            EXPECT_EQ(inside.alpha(), 255);
            EXPECT_LT(inside.lightness(), 48) << "the panel's dark colour, not a light default background";
        }
        window.DestroyWindow();
    }
}

}  // namespace
