#include "ui/toolkit/image_description.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/image_painter.h"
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
    QImage draw(const char* description, QSize size = QSize(10, 10), bool* drawn = nullptr) {
        QImage canvas(size, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        const bool result = DrawImageDescription(painter, canvas.rect(), description, &manager);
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

}  // namespace
