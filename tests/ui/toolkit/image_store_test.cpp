#include "ui/toolkit/image_store.h"

#include "support/https_pictures.h"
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
using testing_support::ReceivedRequest;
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

// Pictures are fetched as the program has them fetched: under the HTTPS rules of its store requests.
class RemoteImageTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        testing_support::fetchPicturesOverHttps();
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
    // A fetch starts from the UI thread, and only for an address that has not settled.
    ASSERT_TRUE(testing_support::flushPostedEvents());
    EXPECT_TRUE(ImageStore::Instance().RemoteSettled(url));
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
    ImageStore::Instance().SetFetcher(
        [&started](const std::string&, const ImageStore::FetchLimits&, const std::atomic<bool>& stop) {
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
    testing_support::fetchPicturesOverHttps();
    // The stopped fetch has ended; its end, handed to the UI thread, is handled.
    ASSERT_TRUE(testing_support::flushPostedEvents());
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
        [&started, &stopped](const std::string&, const ImageStore::FetchLimits&,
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
    // Waits until the stopped fetch has handed its end to the UI thread, then has that handled.
    ImageStore::Instance().StopFetches();
    ASSERT_TRUE(testing_support::flushPostedEvents());
    EXPECT_FALSE(ImageStore::Instance().RemoteSettled(url)) << "a stopped fetch is no failure";

    centre();
    ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(url); }));
    EXPECT_EQ(centre(), QColor(Qt::magenta));
    EXPECT_EQ(started, 2);
    testing_support::fetchPicturesOverHttps();
}

// An address is drawn only when it keeps the rules of every store request: https from the first address to
// the last redirect, at most 50 redirects, and a picture no larger than 16 MiB. Nothing ever goes to a
// plain http server.
TEST_F(RemoteImageTest, OnlyAPictureThatKeepsTheHttpsRulesIsDrawn) {
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    Reply logo;
    logo.body = pngOf(Qt::magenta);
    logo.contentType = "image/png";
    plain.reply("/logo.png", logo);
    server.reply("/to-plain.png", Reply::redirect(plain.url("/logo.png")));
    server.handle("/hop/", [this](const ReceivedRequest& request) {
        const int left = std::stoi(request.path.substr(5));
        return left == 0 ? Reply::redirect(server.url("/logo.png"))
                         : Reply::redirect(server.url("/hop/" + std::to_string(left - 1)));
    });
    // A PNG reader stops at the picture's end: what follows only makes the file larger.
    constexpr std::size_t kCap = std::size_t{16} << 20;
    Reply full = logo;
    full.body.resize(kCap, '\0');
    server.reply("/full.png", full);
    Reply over = logo;
    over.body.resize(kCap + 1, '\0');
    server.reply("/over.png", over);

    struct Case {
        const char* name;
        std::string url;
        bool drawn;
    };
    const Case cases[] = {
        {"an https address", server.url("/logo.png"), true},
        {"an https address behind 50 redirects", server.url("/hop/49"), true},
        {"an https address behind 51 redirects", server.url("/hop/50"), false},
        {"an http address", plain.url("/logo.png"), false},
        {"an https address that redirects to http", server.url("/to-plain.png"), false},
        {"a picture of 16 MiB", server.url("/full.png"), true},
        {"a picture of a byte more", server.url("/over.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        icon->SetBkImage(c.url);
        centre();
        ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(c.url); }, 10s));
        EXPECT_EQ(ImageStore::Instance().Remote(c.url) != nullptr, c.drawn);
        EXPECT_EQ(centre() == QColor(Qt::magenta), c.drawn);
    }
    EXPECT_TRUE(plain.requests().empty());
}

}  // namespace
