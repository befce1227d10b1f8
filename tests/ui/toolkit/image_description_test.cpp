#include "ui/toolkit/image_description.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/image_painter.h"
#include "ui/toolkit/image_store.h"
#include "ui_fixture.h"

#include <QBuffer>
#include <QPainter>

namespace {

using namespace ui_testing;

TEST(ImageDescriptionTest, ParsesTheFormsTheSkinAndTheServiceUse) {
    struct Case {
        const char* text;
        bool valid;
        const char* file;
        QRect source;
        QRect dest;
        QMargins corner;
        int fade;
    };
    const QRect none;
    const Case cases[] = {
        {"file='Images/Blue.png' source='0,0,720,66' fade='180'",
         true,
         "Images/Blue.png",
         QRect(0, 0, 720, 66),
         none,
         {},
         180},
        {"file='Common/Pause.png' source='16,0,32,16' dest='0,0,16,16'",
         true,
         "Common/Pause.png",
         QRect(16, 0, 16, 16),
         QRect(0, 0, 16, 16),
         {},
         255},
        {"file='x.png' corner='4,5,6,7'", true, "x.png", none, none, QMargins(4, 5, 6, 7), 255},
        {"QrcodeGraph.png", true, "QrcodeGraph.png", none, none, {}, 255},
        {"https://img.example/a.png?x=1&y=2", true, "https://img.example/a.png?x=1&y=2", none, none, {}, 255},
        {"file='https://img.example/a.png' dest='0,0,32,32' source='0,0,128,128'",
         true,
         "https://img.example/a.png",
         QRect(0, 0, 128, 128),
         QRect(0, 0, 32, 32),
         {},
         255},
        {"file=\"d.png\" fade='999'", true, "d.png", none, none, {}, 255},
        {"file='e.png' fade='-3'", true, "e.png", none, none, {}, 0},
        {"file='f.png' source='5,5,5,9'", true, "f.png", none, none, {}, 255},  // empty area: ignored
        {"file='g.png' source='a,b,c,d'", true, "g.png", none, none, {}, 255},
        // Edges so far apart that no int holds the width or height: ignored like an empty area.
        {"file='h.png' source='-2147483648,0,2147483647,1' dest='0,-2000000000,1,2000000000'",
         true,
         "h.png",
         none,
         none,
         {},
         255},
        {"", false, "", none, none, {}, 255},
        {"source='0,0,1,1'", false, "", none, none, {}, 255},
        {"file='unterminated", false, "", none, none, {}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = ParseImageDescription(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(parsed->file, c.file);
        EXPECT_EQ(parsed->source.value_or(QRect()), c.source);
        EXPECT_EQ(parsed->dest.value_or(QRect()), c.dest);
        EXPECT_EQ(parsed->corner, c.corner);
        EXPECT_EQ(parsed->fade, c.fade);
    }
}

class ImageDrawTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Left half red, right half green.
        QImage halves(20, 10, QImage::Format_ARGB32);
        halves.fill(Qt::red);
        QPainter(&halves).fillRect(10, 0, 10, 10, Qt::green);
        manager.AddImage("halves", halves);
        // Blue 2-pixel frame around white.
        QImage framed(10, 10, QImage::Format_ARGB32);
        framed.fill(Qt::blue);
        QPainter(&framed).fillRect(2, 2, 6, 6, Qt::white);
        manager.AddImage("framed", framed);
    }
    // `size` in units; the canvas has `ratio` pixels per unit, as a screen scaled by it would.
    QImage draw(const char* description, QSize size = QSize(10, 10), bool* drawn = nullptr, qreal ratio = 1) {
        QImage canvas(size * ratio, QImage::Format_ARGB32);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        const bool result = DrawImageDescription(painter, QRect(QPoint(0, 0), size), description, &manager);
        if (drawn != nullptr) {
            *drawn = result;
        }
        return canvas;
    }

    CPaintManagerUI manager;
};

TEST_F(ImageDrawTest, SourcePicksAPartOfThePicture) {
    const QImage out = draw("file='halves' source='10,0,20,10'");
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(9, 9), QColor(Qt::green));
}

TEST_F(ImageDrawTest, DestPlacesThePictureInsideTheControl) {
    const QImage out = draw("file='halves' source='0,0,10,10' dest='2,2,6,6'");
    EXPECT_EQ(out.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(out.pixelColor(6, 6).alpha(), 0);
    // A dest reaching past the control is cut at its edge.
    const QImage cut = draw("file='halves' dest='5,5,50,50'");
    EXPECT_NE(cut.pixelColor(9, 9).alpha(), 0);
}

TEST_F(ImageDrawTest, CornerKeepsTheEdgesUnscaled) {
    const QImage stretched = draw("file='framed'", QSize(40, 20));
    const QImage cornered = draw("file='framed' corner='2,2,2,2'", QSize(40, 20));
    // Stretched four times across, the frame is 8 pixels wide; kept, it stays 2.
    EXPECT_EQ(stretched.pixelColor(5, 10), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(5, 10), QColor(Qt::white));
    EXPECT_EQ(cornered.pixelColor(1, 10), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(38, 1), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(20, 18), QColor(Qt::blue));
}

TEST_F(ImageDrawTest, FadeMakesThePictureTranslucent) {
    const int alpha = draw("file='halves' fade='128'").pixelColor(2, 2).alpha();
    EXPECT_NEAR(alpha, 128, 2);
    EXPECT_EQ(draw("file='halves' fade='0'").pixelColor(2, 2).alpha(), 0);
}

TEST_F(ImageDrawTest, MissingOrUndecodablePicturesDrawNothing) {
    QImage png(4, 4, QImage::Format_ARGB32);
    png.fill(Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    png.save(&buffer, "PNG");
    installFiles({{"Images/Blue.png", bytes.toStdString()}, {"Images/Broken.png", "not a picture"}});

    bool drawn = false;
    EXPECT_EQ(draw("file='images/BLUE.png'", QSize(10, 10), &drawn).pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_TRUE(drawn);
    for (const char* description :
         {"file='Images/Broken.png'", "file='Images/None.png'", "file='halves' source='30,0,40,10'"}) {
        const QImage out = draw(description, QSize(10, 10), &drawn);
        EXPECT_FALSE(drawn) << description;
        EXPECT_EQ(out.pixelColor(5, 5).alpha(), 0) << description;
    }
}

std::string pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A skin picture with its version at twice the pixels: a sprite of two 10 x 10 states (red, green),
// whose sharp version has a detail only it can show, a blue line one pixel wide at x = 21; and a white
// square in a blue frame of 2 units (4 pixels in the sharp version).
class SharpImageDrawTest : public ImageDrawTest {
protected:
    void SetUp() override {
        ImageDrawTest::SetUp();
        QImage sprite(20, 10, QImage::Format_ARGB32);
        sprite.fill(Qt::red);
        QPainter(&sprite).fillRect(10, 0, 10, 10, Qt::green);
        QImage sharpSprite(40, 20, QImage::Format_ARGB32);
        sharpSprite.fill(Qt::red);
        {
            QPainter painter(&sharpSprite);
            painter.fillRect(20, 0, 20, 20, Qt::green);
            painter.fillRect(21, 0, 1, 20, Qt::blue);
        }
        QImage sharpFramed(20, 20, QImage::Format_ARGB32);
        sharpFramed.fill(Qt::blue);
        QPainter(&sharpFramed).fillRect(4, 4, 12, 12, Qt::white);
        QImage framed(10, 10, QImage::Format_ARGB32);
        framed.fill(Qt::blue);
        QPainter(&framed).fillRect(2, 2, 6, 6, Qt::white);
        installFiles({{"Common/Sprite.png", pngBytes(sprite)},
                      {"Common/Sprite@2x.png", pngBytes(sharpSprite)},
                      {"Common/Framed.png", pngBytes(framed)},
                      {"Common/Framed@2x.png", pngBytes(sharpFramed)},
                      {"Common/Plain.png", pngBytes(framed)}});
    }
};

TEST_F(SharpImageDrawTest, ScreensOfMorePixelsGetTheSharpVersion) {
    struct Case {
        const char* path;
        qreal ratio;
        QSize units;
        qreal pixelsPerUnit;
        QColor detail;  // pixel (21, 0)
    };
    const Case cases[] = {
        {"Common/Sprite.png", 1, QSize(20, 10), 1, QColor()},
        {"Common/Sprite.png", 2, QSize(20, 10), 2, Qt::blue},
        {"Common/Sprite.png", 1.5, QSize(20, 10), 2, Qt::blue},
        {"common/SPRITE.png", 2, QSize(20, 10), 2, Qt::blue},
        {"Common/Plain.png", 2, QSize(10, 10), 1, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.ratio));
        const QImage* image = ImageStore::Instance().Skin(c.path, c.ratio);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->deviceIndependentSize().toSize(), c.units);
        EXPECT_EQ(image->devicePixelRatio(), c.pixelsPerUnit);
        if (c.detail.isValid()) {
            EXPECT_EQ(image->pixelColor(21, 0), c.detail);
        }
    }
    EXPECT_EQ(HighResolutionName("Images/Logo.png"), "Images/Logo@2x.png");
    EXPECT_EQ(HighResolutionName("v1.0/Logo"), "v1.0/Logo@2x");
}

// Drawn at two pixels per unit, a state of the sprite comes from the sharp version pixel for pixel:
// its one-pixel line stays one pixel wide, next to unblurred neighbours.
TEST_F(SharpImageDrawTest, SourceAndCornerCountInUnitsOfThePicture) {
    const QImage state = draw("file='Common/Sprite.png' source='10,0,20,10'", QSize(10, 10), nullptr, 2);
    ASSERT_EQ(state.size(), QSize(20, 20));
    for (int y : {0, 10, 19}) {
        EXPECT_EQ(state.pixelColor(0, y), QColor(Qt::green));
        EXPECT_EQ(state.pixelColor(1, y), QColor(Qt::blue));
        EXPECT_EQ(state.pixelColor(2, y), QColor(Qt::green));
        EXPECT_EQ(state.pixelColor(19, y), QColor(Qt::green));
    }
    // At one pixel per unit the plain picture is drawn: the same state, without the detail.
    const QImage plain = draw("file='Common/Sprite.png' source='10,0,20,10'");
    EXPECT_EQ(plain.pixelColor(0, 5), QColor(Qt::green));
    EXPECT_EQ(plain.pixelColor(1, 5), QColor(Qt::green));

    // The frame keeps its 2 units, which are 4 pixels of the sharp version.
    const QImage cornered = draw("file='Common/Framed.png' corner='2,2,2,2'", QSize(40, 20), nullptr, 2);
    EXPECT_EQ(cornered.pixelColor(3, 20), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(4, 20), QColor(Qt::white));
    EXPECT_EQ(cornered.pixelColor(75, 20), QColor(Qt::white));
    EXPECT_EQ(cornered.pixelColor(76, 20), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(40, 3), QColor(Qt::blue));
    EXPECT_EQ(cornered.pixelColor(40, 4), QColor(Qt::white));
}

// A picture without a sharp version, and one from the store, are scaled smoothly to the screen's
// pixels rather than repeated pixel by pixel.
TEST_F(SharpImageDrawTest, PlainPicturesAreScaledSmoothlyOnSharperScreens) {
    const QImage out = draw("file='halves'", QSize(20, 10), nullptr, 2);
    ASSERT_EQ(out.size(), QSize(40, 20));
    const QColor edge = out.pixelColor(19, 10);
    EXPECT_NE(edge, QColor(Qt::red)) << "the edge between the halves is blended";
    EXPECT_EQ(out.pixelColor(5, 10), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(35, 10), QColor(Qt::green));
}

}  // namespace
