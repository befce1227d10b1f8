// Draws the skin's pictures, the loading animation and the completion sound into a skin folder, or the
// desktop's icons of the client into an icon theme's folder:
//   skin_art <src/skin>
//   skin_art --app-icons <folder> <name> <size>...
// Everything is drawn here from shapes and text; nothing is copied from elsewhere. Each picture is drawn
// twice: at its size, and at twice the pixels as "name@2x.png" for screens that have them.

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shared palette. The hot and pushed backs, the version rows, the tick box and the empty-state
// discs all take their shades from here, and loadingGif blends its colour table from kPanel to
// kAccent, so changing one of these alters many pictures at once.
const QColor kPanel(0x20, 0x21, 0x26);
const QColor kRaised(0x2A, 0x2B, 0x31);
const QColor kHairline(0x33, 0x34, 0x3A);
const QColor kText(0xE8, 0xE8, 0xEA);
const QColor kSecondary(0x9A, 0x9C, 0xA3);
const QColor kAccent(0x3D, 0x7B, 0xF7);
const QColor kGold(0xFF, 0xCE, 0x47);
const QColor kDanger(0xE5, 0x48, 0x4D);
// Used for the characters of payMark. Where this family is not installed Qt picks a substitute, so
// those two pictures can differ between machines.
const char* kFamily = "Noto Sans CJK SC";

// The skin folder. main sets it before the first picture is drawn; the --app-icons mode never sets
// it and builds its paths from its own folder argument.
fs::path root;
// Pixels per unit of the pictures being drawn: 1, then 2.
int scale = 1;

fs::path scaledName(const std::string& name) {
    fs::path file = root / name;
    if (scale != 1) {
        file.replace_filename(file.stem().string() + "@" + std::to_string(scale) + "x" +
                              file.extension().string());
    }
    return file;
}

// Picks the file name from the current scale, so it must run under the same scale that canvas used
// for the image. Missing folders are created, and a failed write ends the whole program with
// status 1, leaving the pictures already written in place.
void save(const QImage& image, const std::string& name) {
    const fs::path file = scaledName(name);
    fs::create_directories(file.parent_path());
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// A transparent picture of w x h units; painters draw on it in units.
QImage canvas(int w, int h) {
    QImage image(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    // With this ratio a painter works in units while the image holds scale times as many pixels:
    // canvas(96, 32) at scale 2 has 192 x 64 pixels, yet x still runs from 0 to 96. The drawing
    // functions therefore need no scale of their own.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Round caps matter beyond looks: the strokes of an icon meet without notches, and the single
// point in warning comes out as a round dot.
QPen stroke(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// An icon drawn into a square of `size` whose origin is `origin`, in a 16-unit design grid.
using IconPainter = std::function<void(QPainter&, const QColor&)>;

void drawIcon(QPainter& p, QPointF origin, qreal size, const QColor& color, const IconPainter& icon) {
    p.save();
    p.translate(origin);
    p.scale(size / 16.0, size / 16.0);
    p.setRenderHint(QPainter::Antialiasing);
    icon(p, color);
    p.restore();
}

// Icons of the design grid (16 x 16).
void iconClose(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.4));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
}
void iconMin(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.4));
    p.drawLine(QPointF(4, 8.5), QPointF(12, 8.5));
}
void iconMenu(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.4));
    for (qreal y : {4.5, 8.0, 11.5}) {
        p.drawLine(QPointF(3.5, y), QPointF(12.5, y));
    }
}
void iconBack(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.6));
    p.drawLine(QPointF(10, 3.5), QPointF(5.5, 8));
    p.drawLine(QPointF(5.5, 8), QPointF(10, 12.5));
}
void iconForward(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.6));
    p.drawLine(QPointF(6, 3.5), QPointF(10.5, 8));
    p.drawLine(QPointF(10.5, 8), QPointF(6, 12.5));
}
void iconFolder(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    QPainterPath path;
    path.moveTo(2, 4);
    path.lineTo(6.5, 4);
    path.lineTo(8, 5.5);
    path.lineTo(14, 5.5);
    path.lineTo(14, 12.5);
    path.lineTo(2, 12.5);
    path.closeSubpath();
    p.drawPath(path);
}
void iconService(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this is
    // the upper half of the circle.
    p.drawArc(QRectF(3, 3, 10, 10), 0, 180 * 16);
    p.drawRoundedRect(QRectF(2.5, 8, 2.5, 4), 1, 1);
    p.drawRoundedRect(QRectF(11, 8, 2.5, 4), 1, 1);
    p.drawLine(QPointF(12.2, 12), QPointF(9.5, 13.5));
}
void iconMore(QPainter& p, const QColor& c) {
    // Filled shapes need the pen off, or an outline would make the dots larger than their radius.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (qreal x : {4.0, 8.0, 12.0}) {
        p.drawEllipse(QPointF(x, 8), 1.3, 1.3);
    }
}
void iconGames(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 3.5, 3.5);
    p.drawLine(QPointF(5, 7), QPointF(5, 10));
    p.drawLine(QPointF(3.5, 8.5), QPointF(6.5, 8.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(10.5, 7.5), 0.9, 0.9);
    p.drawEllipse(QPointF(12, 9.5), 0.9, 0.9);
}
void iconDownload(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.4));
    p.drawLine(QPointF(8, 2.5), QPointF(8, 10));
    p.drawLine(QPointF(4.5, 6.8), QPointF(8, 10.2));
    p.drawLine(QPointF(11.5, 6.8), QPointF(8, 10.2));
    p.drawLine(QPointF(3, 13.5), QPointF(13, 13.5));
}
void iconOrders(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    p.drawRoundedRect(QRectF(3, 2, 10, 12), 2, 2);
    for (qreal y : {5.5, 8.0, 10.5}) {
        p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    }
}
void iconHelp(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    // Two curves make the hook: the first arches from the left side to the right, the second turns
    // back to the middle at y 9.3. The filled dot at 11.3 follows separately.
    QPainterPath path;
    path.moveTo(6.3, 6.5);
    path.cubicTo(6.3, 4.6, 9.7, 4.6, 9.7, 6.5);
    path.cubicTo(9.7, 7.8, 8, 7.8, 8, 9.3);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 11.3), 0.85, 0.85);
}
void iconSettings(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    for (int i = 0; i < 8; ++i) {
        // Eight spokes, 45 degrees apart, each running from radius 4.2, where the ring below lies,
        // out to 5.8.
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(8 + 4.2 * std::cos(a), 8 + 4.2 * std::sin(a)),
                   QPointF(8 + 5.8 * std::cos(a), 8 + 5.8 * std::sin(a)));
    }
    // This larger circle comes after the inner one, so a brush set by the caller would paint over
    // the centre. plainIcon sets no brush, which keeps both rings visible; using this icon in a
    // sprite with a filled backing would hide the inner ring.
    p.drawEllipse(QPointF(8, 8), 4.2, 4.2);
}
void iconDocument(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    p.drawLine(QPointF(5.5, 11), QPointF(10.5, 11));
}
void iconExit(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    // Starts at 120 degrees and sweeps 300, ending at 60, which leaves a gap of 60 degrees centred
    // on the top. The upright line passes through that gap.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
}
void iconPause(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.8));
    p.drawLine(QPointF(5.5, 4), QPointF(5.5, 12));
    p.drawLine(QPointF(10.5, 4), QPointF(10.5, 12));
}
void iconPlay(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.2));
    p.setBrush(c);
    QPainterPath path;
    path.moveTo(5, 3.5);
    path.lineTo(12.5, 8);
    path.lineTo(5, 12.5);
    path.closeSubpath();
    p.drawPath(path);
}
void iconDelete(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.3));
    p.drawLine(QPointF(2.5, 4.5), QPointF(13.5, 4.5));
    p.drawLine(QPointF(6, 4.5), QPointF(6.5, 2.5));
    p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
    p.drawLine(QPointF(9.5, 2.5), QPointF(10, 4.5));
    QPainterPath path;
    path.moveTo(4, 4.5);
    path.lineTo(4.8, 14);
    path.lineTo(11.2, 14);
    path.lineTo(12, 4.5);
    p.drawPath(path);
}
void iconLocate(QPainter& p, const QColor& c) {
    // Leaves the folder outline in place and adds an arrow inside it; iconFolder sets its own pen,
    // so the pen is set again here rather than relied upon.
    iconFolder(p, c);
    p.setPen(stroke(c, 1.3));
    p.drawLine(QPointF(6, 9), QPointF(10, 9));
    p.drawLine(QPointF(8.5, 7.5), QPointF(10, 9));
    p.drawLine(QPointF(8.5, 10.5), QPointF(10, 9));
}
void iconSearch(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.4));
    p.drawEllipse(QPointF(7, 7), 4.3, 4.3);
    p.drawLine(QPointF(10.2, 10.2), QPointF(13.5, 13.5));
}
void iconCheck(QPainter& p, const QColor& c) {
    p.setPen(stroke(c, 1.8));
    p.drawLine(QPointF(3.8, 8.3), QPointF(6.8, 11.2));
    p.drawLine(QPointF(6.8, 11.2), QPointF(12.3, 5));
}

// A sprite of three states side by side: normal, hot, pushed.
void titleButton(const std::string& name, const IconPainter& icon, const QColor& hotBack) {
    QImage image = canvas(96, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor backs[3] = {Qt::transparent, hotBack, hotBack.darker(115)};
    const QColor fores[3] = {kSecondary, kText, kText};
    for (int i = 0; i < 3; ++i) {
        // The normal state has a fully transparent backing and is skipped, which also leaves the
        // painter without a brush for its icon.
        if (backs[i].alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(backs[i]);
            p.drawRoundedRect(QRectF(i * 32 + 2, 2, 28, 28), 6, 6);
        }
        drawIcon(p, QPointF(i * 32 + 8, 8), 16, fores[i], icon);
    }
    save(image, name);
}

// A round button over a picture (the slide show's previous and next): a dark disc that lets the picture
// show through, darker when hot and pushed, with a white mark. Three states of 36 x 36 side by side.
void overlayButton(const std::string& name, const IconPainter& icon) {
    QImage image = canvas(108, 36);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int alphas[3] = {110, 170, 200};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, i == 0 ? 40 : 70), 1));
        p.setBrush(QColor(0x10, 0x11, 0x15, alphas[i]));
        // The inset of 2.5 and the pen of width 1 put the ring's outer edge exactly 2 units inside
        // the cell: 2.5 - 0.5 = 2 on the left and 33.5 + 0.5 = 34 on the right.
        p.drawEllipse(QRectF(i * 36 + 2.5, 2.5, 31, 31));
        drawIcon(p, QPointF(i * 36 + 8, 8), 20, i == 0 ? kText : Qt::white, icon);
    }
    save(image, name);
}

// A 16 x 16 sprite of two states (normal, hot).
void smallSprite(const std::string& name, const IconPainter& icon, const QColor& normal, const QColor& hot) {
    QImage image = canvas(32, 16);
    QPainter p(&image);
    drawIcon(p, QPointF(0, 0), 16, normal, icon);
    drawIcon(p, QPointF(16, 0), 16, hot, icon);
    save(image, name);
}

// One state only, for pictures that do not react to the mouse. The size sets both the canvas and
// the icon's scale, so a size of 20 enlarges the 16-unit design by 1.25, strokes included.
void plainIcon(const std::string& name, const IconPainter& icon, const QColor& color, int size = 16) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    drawIcon(p, QPointF(0, 0), size, color, icon);
    save(image, name);
}

// Tick box: normal, hot, ticked, ticked hot.
void tickBox() {
    QImage image = canvas(64, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        // The cell number encodes both properties: the upper half is ticked and odd cells are hot,
        // so cell 3 is ticked and hot. Reordering the cells means changing both tests.
        const bool ticked = i >= 2;
        const bool hot = i % 2 == 1;
        const QRectF box(i * 16 + 1.5, 1.5, 13, 13);
        if (ticked) {
            p.setPen(Qt::NoPen);
            p.setBrush(hot ? kAccent.lighter(115) : kAccent);
            p.drawRoundedRect(box, 3, 3);
            drawIcon(p, QPointF(i * 16, 0), 16, Qt::white, iconCheck);
        } else {
            p.setPen(QPen(hot ? kAccent : QColor(0x5C, 0x5E, 0x66), 1.2));
            p.setBrush(kRaised);
            p.drawRoundedRect(box, 3, 3);
        }
    }
    save(image, "Common/Check.png");
}

// Radio mark: normal, ticked.
void radio() {
    QImage image = canvas(32, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5C, 0x5E, 0x66), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(kAccent, 1.2));
    p.drawEllipse(QRectF(17.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // The dot's centre is the centre of the second ring: 17.5 + 13 / 2 = 24 across and 1.5 + 13 /
    // 2 = 8 down.
    p.drawEllipse(QPointF(24, 8), 3.5, 3.5);
    save(image, "Common/Radio.png");
}

// The pay-method marks: a character of our own choosing in a rounded square.
void payMark(const std::string& name, const QColor& color, const QString& glyph) {
    QImage image = canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    fill.setColorAt(0, color.lighter(112));
    fill.setColorAt(1, color.darker(108));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    QFont font(kFamily);
    font.setPixelSize(36);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box is centred at y 31 while the square is centred at 32, which lifts the character
    // by one unit.
    p.drawText(QRectF(2, 0, 60, 62), Qt::AlignCenter, glyph);
    save(image, name);
}

// The client's mark: a blue rounded square with a light "T" and a spark.
QImage logo(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient fill(0, 0, 64, 64);
    fill.setColorAt(0, QColor(0x5B, 0x93, 0xFF));
    fill.setColorAt(1, QColor(0x2A, 0x5B, 0xD8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 16, 16);
    p.setPen(stroke(Qt::white, 7));
    p.drawLine(QPointF(18, 20), QPointF(46, 20));
    p.drawLine(QPointF(32, 20), QPointF(32, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawEllipse(QPointF(46, 44), 5, 5);
    return image;
}

// The centre of a line of `width` whole pixels near `at`, so that both its edges fall on pixel edges.
qreal onPixels(qreal at, int width) {
    return width % 2 == 0 ? std::round(at) : std::floor(at) + 0.5;
}

// The client's mark as the desktop shows it, drawn for `size` pixels: the mark of logo(), with its edges
// and strokes put on whole pixels at that size, so that a small icon is sharp rather than a blurred
// reduction of a large one.
QImage appIcon(int size) {
    // Made directly rather than through canvas, because here size already means pixels and the
    // global scale must not enlarge it.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 64.0;
    // The lower bounds here and below keep parts from vanishing at small sizes. At 16 pixels a
    // unit is 0.25, so the margin of 0.5 rounds to 1, the stroke of 1.75 to 2, and the spark gets
    // its smallest radius, 1.5.
    const int margin = std::max(1, static_cast<int>(std::lround(2 * unit)));
    const QRectF square(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, QColor(0x5B, 0x93, 0xFF));
    fill.setColorAt(1, QColor(0x2A, 0x5B, 0xD8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(square, std::round(16 * unit), std::round(16 * unit));

    // Flat ends at whole pixels: round ends are a blur at a few pixels wide.
    const int width = std::max(2, static_cast<int>(std::lround(7 * unit)));
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const qreal barY = onPixels(20 * unit, width);
    const qreal stemX = onPixels(32 * unit, width);
    const qreal left = std::round(16 * unit);
    // Taken from the left end rather than rounded on its own, so the bar has equal space on both
    // sides whatever the rounding did.
    const qreal right = size - left;
    p.drawLine(QPointF(left, barY), QPointF(right, barY));
    // Flat caps add no length, so the stem starts at the bar's upper edge instead of its centre
    // line. At 16 pixels it runs from 4 to 12, with the bar covering 4 to 6.
    p.drawLine(QPointF(stemX, barY - width / 2.0), QPointF(stemX, std::round(47 * unit)));

    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    // Doubling before rounding and halving after gives a radius in half-pixel steps, so the
    // diameter is a whole number: at 48 pixels 3.75 becomes 4.
    const qreal spark = std::max(1.5, std::round(5 * unit * 2) / 2);
    p.drawEllipse(QPointF(std::round(46 * unit), std::round(44 * unit)), spark, spark);
    return image;
}

// The desktop's icons of the client, each size drawn at that size: FOLDER/NxN/apps/NAME.png, as the icon
// theme's folders hold them.
int drawAppIcons(const fs::path& folder, const std::string& name, const std::vector<int>& sizes) {
    for (int size : sizes) {
        const fs::path file =
            folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (name + ".png");
        fs::create_directories(file.parent_path());
        if (!appIcon(size).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}

// The version rows: a dark band with a soft colour wash from the left and a fine top highlight.
void rowBackground(const std::string& name, const QColor& tint) {
    QImage image = canvas(720, 66);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Blends each channel on its own from the tint at 0 to kRaised at 1. For the brown row, red
    // goes from 122 towards 42 and is 66 at 0.7. The wash reaches that 0.7 at 45 percent of the
    // width, so most of the colour change happens on the left.
    auto mix = [&](double t) {
        return QColor::fromRgbF(tint.redF() + (kRaised.redF() - tint.redF()) * t,
                                tint.greenF() + (kRaised.greenF() - tint.greenF()) * t,
                                tint.blueF() + (kRaised.blueF() - tint.blueF()) * t);
    };
    QLinearGradient wash(0, 0, 720, 0);
    wash.setColorAt(0, mix(0.0));
    wash.setColorAt(0.45, mix(0.7));
    wash.setColorAt(1, mix(1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(QRectF(0, 0, 720, 66), 8, 8);
    QLinearGradient shine(0, 0, 0, 66);
    shine.setColorAt(0, QColor(255, 255, 255, 26));
    // From half the height down the highlight is fully transparent, since a gradient keeps its
    // last colour past the last stop used.
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(0, 0, 720, 66), 8, 8);
    p.setBrush(tint.lighter(150));
    p.drawRoundedRect(QRectF(0, 10, 4, 46), 2, 2);
    save(image, name);
}

void emptyState(const std::string& name, const IconPainter& icon) {
    QImage image = canvas(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kRaised);
    p.drawEllipse(QRectF(4, 4, 88, 88));
    drawIcon(p, QPointF(24, 24), 48, QColor(0x5C, 0x5E, 0x66), icon);
    save(image, name);
}

void warning() {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(24, 5);
    triangle.lineTo(45, 42);
    triangle.lineTo(3, 42);
    triangle.closeSubpath();
    p.setPen(stroke(kGold, 3));
    p.setBrush(QColor(0xFF, 0xCE, 0x47, 40));
    p.drawPath(triangle);
    p.setPen(stroke(kGold, 3.5));
    p.drawLine(QPointF(24, 18), QPointF(24, 29));
    // A point has no length, so it is the pen's width and round cap that make it a dot 3.5 units
    // across.
    p.drawPoint(QPointF(24, 35.5));
    save(image, "Images/Warning.png");
}

void crown() {
    QImage image = canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(5, 24);
    path.lineTo(3, 10);
    path.lineTo(10.5, 16);
    path.lineTo(16, 6);
    path.lineTo(21.5, 16);
    path.lineTo(29, 10);
    path.lineTo(27, 24);
    path.closeSubpath();
    // The gradient spans the points of the crown, from 6 to 24. The separate band below starts at
    // 25.5, past its end, and so takes the darker end colour throughout.
    QLinearGradient fill(0, 6, 0, 24);
    fill.setColorAt(0, kGold.lighter(115));
    fill.setColorAt(1, QColor(0xE0, 0xA8, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.drawRoundedRect(QRectF(5, 25.5, 22, 3), 1.5, 1.5);
    save(image, "Images/Crown.png");
}

// --- the loading animation, written as an animated GIF ---

void writeLzw(std::string& out, const std::vector<std::uint8_t>& pixels, int minCodeSize) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int bitCount = 0;
    // Packs codes lowest bit first. At most 7 bits wait between calls and a code has at most 12,
    // so the 32-bit buffer cannot overflow.
    auto write = [&](int code, int size) {
        bits |= static_cast<std::uint32_t>(code) << bitCount;
        bitCount += size;
        while (bitCount >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const int clear = 1 << minCodeSize;
    int codeSize = minCodeSize + 1;
    // The highest code in use: the values below clear stand for single pixels, then come the clear
    // code and the end code. With 8 bits these are 256 and 257, so the first new run gets 258.
    int maxCode = clear + 1;
    std::unordered_map<std::uint32_t, int> table;
    write(clear, codeSize);
    int current = -1;
    for (std::uint8_t value : pixels) {
        if (current < 0) {
            current = value;
            continue;
        }
        // A run is identified by the code of its beginning plus one more pixel. Codes stay within
        // 12 bits, so shifting by 8 leaves room for the pixel and two different runs never share a
        // key.
        const std::uint32_t key = (static_cast<std::uint32_t>(current) << 8) | value;
        if (const auto found = table.find(key); found != table.end()) {
            current = found->second;
            continue;
        }
        write(current, codeSize);
        table[key] = ++maxCode;
        // The width grows only once the new code no longer fits: adding 512 switches from 9 to 10
        // bits. A decoder adds its entries one code later, so growing at 511 would put the two out
        // of step.
        if (maxCode >= (1 << codeSize)) {
            ++codeSize;
        }
        // GIF codes have at most 12 bits, so the table is dropped before a code of 4096 could be
        // handed out. The clear code is still written at the old width; only after it do both
        // sides start again at the smallest.
        if (maxCode == 4095) {
            write(clear, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            maxCode = clear + 1;
        }
        current = value;
    }
    // The last run is still pending when the pixels end, because the loop writes a run only when
    // the next pixel breaks it.
    write(current, codeSize);
    write(clear, codeSize);
    write(clear + 1, minCodeSize + 1);
    if (bitCount > 0) {
        bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    }
    out += static_cast<char>(minCodeSize);
    // GIF stores image data in blocks of up to 255 bytes, each preceded by its length. The zero
    // after the loop is the empty block that ends the data.
    for (std::size_t i = 0; i < bytes.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, bytes.size() - i);
        out += static_cast<char>(n);
        out.append(reinterpret_cast<const char*>(bytes.data() + i), n);
    }
    out += '\0';
}

// Appends the low 16 bits, low byte first, as both GIF and WAV store their numbers. Higher bits
// are dropped.
void le16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// A ring of twelve dots whose brightness runs round, on the panel colour (index 0 is transparent).
void loadingGif() {
    const int size = 64 * scale;
    const int frames = 12;
    const int levels = 255;
    std::string gif = "GIF89a";
    le16(gif, size);
    le16(gif, size);
    gif += static_cast<char>(0xF7);
    gif += '\0';
    gif += '\0';
    for (int i = 0; i < 256; ++i) {
        // Entry 0 is the transparent one, so the blend covers 1 to 255: entry 1 is kPanel and
        // entry 255 is kAccent. GIF pixels are either opaque or fully transparent, so the soft
        // edges of the dots are mixed with the panel colour in advance and look right only on that
        // background.
        const double t = i == 0 ? 0 : (i - 1) / static_cast<double>(levels - 1);
        const QColor c = QColor::fromRgbF(kPanel.redF() + (kAccent.redF() - kPanel.redF()) * t,
                                          kPanel.greenF() + (kAccent.greenF() - kPanel.greenF()) * t,
                                          kPanel.blueF() + (kAccent.blueF() - kPanel.blueF()) * t);
        gif += static_cast<char>(c.red());
        gif += static_cast<char>(c.green());
        gif += static_cast<char>(c.blue());
    }
    gif += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    // A repeat count of zero makes the animation run endlessly. Zero bytes are appended one at a
    // time throughout, because appending a string literal stops at its first zero.
    le16(gif, 0);
    gif += '\0';
    for (int f = 0; f < frames; ++f) {
        QImage frame(size, size, QImage::Format_ARGB32);
        frame.setDevicePixelRatio(scale);
        frame.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the frame before the
            // pixels are read.
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            for (int d = 0; d < 12; ++d) {
                // Zero for the dot whose number equals the frame's, which is drawn brightest and
                // largest with a radius of 4.8. Adding 12 keeps the remainder from going negative:
                // dot 0 in frame 11 gives 1, not -11.
                const double age = ((d - f + 12) % 12) / 12.0;
                const double a = 2 * M_PI * d / 12 - M_PI / 2;
                // The colour is irrelevant, as only the opacity is read back below and turned into
                // a palette entry.
                p.setBrush(QColor::fromRgbF(1, 1, 1, 0.18 + 0.82 * (1 - age)));
                const double r = 3.2 + 1.6 * (1 - age);
                p.drawEllipse(QPointF(32 + 22 * std::cos(a), 32 + 22 * std::sin(a)), r, r);
            }
        }
        std::vector<std::uint8_t> pixels;
        pixels.reserve(size * size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // pixel() counts real pixels, not units, which is why these loops run to size,
                // already multiplied by scale.
                const int alpha = qAlpha(frame.pixel(x, y));
                // Nearly invisible pixels become the transparent entry; the rest spread over the
                // palette without ever reaching 0. An alpha of 128 gives 1 + 127 = 128, and 255
                // gives 255, the last entry.
                pixels.push_back(alpha < 8 ? 0 : static_cast<std::uint8_t>(1 + (alpha * (levels - 1)) / 255));
            }
        }
        gif += "\x21\xF9\x04";
        // Asks the viewer to clear each frame before the next and marks a transparent entry, the 0
        // written after the delay. Without the clearing, older dots would remain visible through
        // the transparent pixels.
        gif += static_cast<char>((2 << 2) | 1);
        // The delay is in hundredths of a second: 80 ms a frame, so the twelve frames take 0.96
        // seconds for one turn.
        le16(gif, 8);
        gif += '\0';
        gif += '\0';
        gif += '\x2C';
        le16(gif, 0);
        le16(gif, 0);
        le16(gif, size);
        le16(gif, size);
        gif += '\0';
        writeLzw(gif, pixels, 8);
    }
    gif += '\x3B';
    const fs::path file = scaledName("Images/Loading.gif");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << gif;
}

// --- the completion sound: two soft bell tones ---

void completionSound() {
    const int rate = 22050;
    const double length = 0.55;
    // Rounded down: 22050 x 0.55 = 12127.5 gives 12127 samples.
    const int count = static_cast<int>(rate * length);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    // A tone beginning at start seconds. It is silent before that and fades by itself, so tones
    // may overlap and are simply added.
    struct Note {
        double start;
        double frequency;
    };
    const Note notes[] = {{0.0, 1046.5}, {0.12, 1568.0}};
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double value = 0;
        for (const Note& note : notes) {
            const double u = t - note.start;
            if (u < 0) {
                continue;
            }
            // Rises over 4 ms so that the tone does not start with a click, then decays. At the
            // end of the sound the first tone is down to about 2 percent and the second to about
            // 4, so the cut is barely heard.
            const double envelope = std::min(1.0, u / 0.004) * std::exp(-u * 7.5);
            // The base tone with its second and third harmonics. The highest, 3 x 1568 = 4704 Hz,
            // lies well below half the sample rate, 11025 Hz; anything above that would fold back
            // as a false tone.
            value += envelope * (std::sin(2 * M_PI * note.frequency * u) +
                                 0.28 * std::sin(4 * M_PI * note.frequency * u) +
                                 0.08 * std::sin(6 * M_PI * note.frequency * u));
        }
        // One tone peaks at no more than 1.36 x 0.32 = 0.44, and both together stay below 0.62, so
        // the clamp matters only if tones are added or made louder. It then keeps the value within
        // what 16 bits can hold.
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(value * 0.32, -1.0, 1.0) * 32000);
    }
    std::string wav = "RIFF";
    auto le32 = [&](std::uint32_t v) {
        for (int b = 0; b < 4; ++b) {
            wav += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    // This size counts everything after its own field: 4 bytes for "WAVE", 24 for the format
    // chunk, 8 for the data chunk's header, then the samples. Here that is 36 + 24254 = 24290.
    le32(36 + dataBytes);
    wav += "WAVEfmt ";
    le32(16);
    le16(wav, 1);
    le16(wav, 1);
    le32(rate);
    // Bytes per second: one channel of two-byte samples. This, the frame size of 2 and the 16 bits
    // below must change together with the sample type or channel count.
    le32(rate * 2);
    le16(wav, 2);
    le16(wav, 16);
    wav += "data";
    le32(dataBytes);
    // The samples are copied as they lie in memory, which is the order WAV wants on a
    // little-endian machine.
    wav.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    const fs::path file = root / "Sounds/download-complete.wav";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << wav;
}

// Draws the complete set once at the current scale, so main calls it once per scale. A new picture
// is added here and gets its larger version without further work.
void drawPictures() {
    titleButton("Common/Close.png", iconClose, kDanger);
    titleButton("Common/Min.png", iconMin, kRaised);
    titleButton("Common/Menu.png", iconMenu, kRaised);
    titleButton("Common/Back.png", iconBack, kRaised);
    titleButton("Common/Folder.png", iconFolder, kRaised);
    titleButton("Common/Service.png", iconService, kRaised);
    titleButton("Common/More.png", iconMore, kRaised);
    overlayButton("Common/SlidePrev.png", iconBack);
    overlayButton("Common/SlideNext.png", iconForward);
    smallSprite("Common/Pause.png", iconPause, kSecondary, kText);
    smallSprite("Common/Resume.png", iconPlay, kSecondary, kText);
    tickBox();
    radio();

    plainIcon("Nav/Games.png", iconGames, kText, 20);
    plainIcon("Nav/Downloads.png", iconDownload, kText, 20);
    plainIcon("Nav/Orders.png", iconOrders, kText, 20);
    plainIcon("Nav/Help.png", iconHelp, kText, 20);
    plainIcon("Menu/Settings.png", iconSettings, kSecondary);
    plainIcon("Menu/License.png", iconDocument, kSecondary);
    plainIcon("Menu/Exit.png", iconExit, kSecondary);
    plainIcon("Menu/PauseAll.png", iconPause, kSecondary);
    plainIcon("Menu/Delete.png", iconDelete, kSecondary);
    plainIcon("Menu/Folder.png", iconFolder, kSecondary);
    plainIcon("Menu/Start.png", iconPlay, kSecondary);
    plainIcon("Menu/Locate.png", iconLocate, kSecondary);
    plainIcon("Common/Search.png", iconSearch, kSecondary);

    payMark("Images/ali.png", QColor(0x1E, 0x88, 0xF0), QStringLiteral("支"));
    payMark("Images/we.png", QColor(0x1A, 0xAD, 0x5B), QStringLiteral("微"));
    save(logo(28), "Images/Logo.png");
    save(logo(64), "Images/Icon.png");
    rowBackground("Images/Blue.png", QColor(0x2B, 0x4C, 0x8C));
    rowBackground("Images/Brown.png", QColor(0x7A, 0x55, 0x2E));
    emptyState("Images/EmptyTasks.png", iconDownload);
    emptyState("Images/EmptyOrders.png", iconOrders);
    emptyState("Images/EmptySearch.png", iconSearch);
    warning();
    crown();
    loadingGif();
}

}  // namespace

int main(int argc, char** argv) {
    // The icon mode needs the flag, a folder, a name and at least one size, which with the
    // program's name makes five arguments.
    const bool icons = argc >= 5 && std::string(argv[1]) == "--app-icons";
    if (argc != 2 && !icons) {
        std::fprintf(stderr,
                     "usage: skin_art <skin folder>\n"
                     "       skin_art --app-icons <folder> <name> <size>...\n");
        return 2;
    }
    // Created before any drawing because Qt needs the application object for fonts, which payMark
    // uses.
    QGuiApplication app(argc, argv);
    if (icons) {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) {
            sizes.push_back(std::atoi(argv[i]));
            // atoi gives 0 for text that is no number, so the lower limit rejects that too. All
            // sizes are checked before the first icon is drawn, so a bad one leaves nothing
            // written.
            if (sizes.back() < 16 || sizes.back() > 1024) {
                std::fprintf(stderr, "skin_art: %s is no icon size\n", argv[i]);
                return 2;
            }
        }
        return drawAppIcons(argv[2], argv[3], sizes);
    }
    root = argv[1];

    // The global itself is the loop variable: canvas, scaledName and loadingGif read it while the
    // pictures are drawn. It is 3 once the loop ends.
    for (scale = 1; scale <= 2; ++scale) {
        drawPictures();
    }
    // Sound has no pixel scale, so it is written once, and its path is built from root directly;
    // scaledName would now add "@3x" to the name.
    completionSound();
    return 0;
}
