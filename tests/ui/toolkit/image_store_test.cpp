#include "ui/toolkit/image_store.h"

#include "support/https_test_server.h"
#include "support/scoped_env.h"
#include "ui_fixture.h"

#include <QBuffer>
#include <QImage>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace ui_testing;
using testing_support::HttpsTestServer;
using testing_support::Reply;
using testing_support::ScopedEnv;
using testing_support::waitUntil;

std::string encoded(QColor color, const char* format) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string pngOf(QColor color) {
    return encoded(color, "PNG");
}

// The signature names the decoder; a picture without a known one is still found by the toolkit, and
// bytes that only start like a picture decode to nothing.
TEST(DecodePictureTest, FormatComesFromTheBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        bool decodes;
    };
    const std::string png = encoded(Qt::red, "PNG");
    const Case cases[] = {
        {"png", png, "png", true},
        {"jpeg", encoded(Qt::red, "JPEG"), "jpeg", true},
        {"bmp", encoded(Qt::red, "BMP"), "bmp", true},
        {"ppm, no signature of ours", encoded(Qt::red, "PPM"), "", true},
        {"png cut short", png.substr(0, 20), "png", false},
        {"empty", "", "", false},
        {"text", "not a picture at all", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureFormat(c.bytes), QByteArray(c.format));
        const QImage image = DecodePicture(c.bytes);
        EXPECT_EQ(!image.isNull(), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(image.size(), QSize(8, 8));
        }
    }
    EXPECT_EQ(PictureFormat("GIF89a..."), QByteArray("gif"));
    EXPECT_EQ(PictureFormat("GIF87a..."), QByteArray("gif"));
}

constexpr const char* kTile = R"(<Window size="64,64"><Control name="Icon"/></Window>)";

class RemoteImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Tile.xml", kTile}});
        Reply logo;
        logo.body = pngOf(Qt::magenta);
        logo.contentType = "image/png";
        server.reply("/logo.png", logo);
        Reply missing;
        missing.status = 404;
        missing.body = "no";
        missing.contentType = "text/plain";
        server.reply("/missing.png", missing);
        window = std::make_unique<LayoutWindow>("Tile.xml");
        ASSERT_NE(window->Create(0, "tile", WS_POPUP | WS_VISIBLE, 0), 0u);
        icon = window->GetManager().FindControl("Icon");
    }
    QColor centre() { return testing_support::grab(window.get()).pixelColor(32, 32); }

    HttpsTestServer server;
    ScopedEnv ca{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    std::unique_ptr<LayoutWindow> window;
    CControlUI* icon = nullptr;
};

TEST_F(RemoteImageTest, HttpsPictureIsFetchedOnceAndDrawnWhenItArrives) {
    const std::string url = server.url("/logo.png");
    icon->SetBkImage("file='" + url + "' dest='0,0,64,64'");
    centre();  // the first paint starts the fetch
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_EQ(centre(), QColor(Qt::magenta));

    // Other controls and repaints reuse the picture.
    icon->SetBkImage(url);
    EXPECT_EQ(centre(), QColor(Qt::magenta));
    const auto requests = server.requestsTo("/logo.png");
    ASSERT_EQ(requests.size(), 1u);
    // A picture host is a plain web server: it is asked with GET.
    EXPECT_EQ(requests.front().method, "GET");
}

TEST_F(RemoteImageTest, FailedPictureDrawsNothingAndIsNotFetchedAgain) {
    const std::string url = server.url("/missing.png");
    icon->SetBkColor(0xFF00FF00);
    icon->SetBkImage(url);
    centre();
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_EQ(centre(), QColor(Qt::green));
    centre();
    testing_support::processEvents(20ms);
    EXPECT_EQ(server.requestsTo("/missing.png").size(), 1u);
}

TEST_F(RemoteImageTest, UntrustedServerGivesNoPicture) {
    ScopedEnv untrusted("TAVRINEL_CA_FILE", (testing_support::certsDir() / "wrong-name.pem").string());
    const std::string url = server.url("/logo.png");
    icon->SetBkImage(url);
    centre();
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_NE(centre(), QColor(Qt::magenta));
}

// Before the program ends every fetch is told to stop and waited for; a picture that was still on its
// way is fetched again when a window asks for it later.
TEST_F(RemoteImageTest, StoppedFetchIsWaitedForAndAskedForAgainLater) {
    std::atomic<int> started{0};
    ImageStore::Instance().SetFetcher([&started](const std::string&, const std::atomic<bool>& stop) {
        ++started;
        while (!stop) {
            std::this_thread::sleep_for(1ms);
        }
        return std::optional<std::string>();
    });
    const std::string url = server.url("/logo.png");
    icon->SetBkImage(url);
    centre();
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));
    ImageStore::Instance().StopFetches();
    ImageStore::Instance().SetFetcher(nullptr);
    testing_support::processEvents(20ms);
    EXPECT_FALSE(ImageStore::Instance().RemoteSettled(url));

    centre();
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_EQ(centre(), QColor(Qt::magenta));
    EXPECT_EQ(started, 1);
}

// A picture nobody shows any more (its tile scrolled away) is not fetched on: its fetch is told to stop,
// its late end settles nothing, and the next tile that shows it asks for it afresh.
TEST_F(RemoteImageTest, UnwantedFetchStopsAndIsAskedForAgainWhenShownAgain) {
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    ImageStore::Instance().SetFetcher(
        [&started, &stopped](const std::string&,
                             const std::atomic<bool>& stop) -> std::optional<std::string> {
            if (++started == 1) {
                while (!stop) {
                    std::this_thread::sleep_for(1ms);
                }
                ++stopped;
                return std::nullopt;
            }
            return pngOf(Qt::magenta);
        });
    const std::string url = server.url("/logo.png");
    icon->SetBkImage(url);
    centre();
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));

    ImageStore::Instance().Unwanted(url);
    ASSERT_TRUE(waitUntil([&] { return stopped == 1; }));
    testing_support::processEvents(20ms);
    EXPECT_FALSE(ImageStore::Instance().RemoteSettled(url)) << "a stopped fetch is no failure";

    centre();
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_EQ(centre(), QColor(Qt::magenta));
    EXPECT_EQ(started, 2);
    ImageStore::Instance().SetFetcher(nullptr);
}

}  // namespace
