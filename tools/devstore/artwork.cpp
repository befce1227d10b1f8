/*
 * Draws square tiles and wide slides in code from an ArtStyle's colours and shape name. Both fill
 * the picture with a gradient and place the same emblem, scaled to fit; a tile then gets rounded
 * corners, a slide gets stars and ground beneath its emblem. Canvas turns shapes into distances
 * from an edge and blends them in call order, so later shapes cover earlier ones. Nothing depends
 * on time or global state, so equal arguments give equal pictures.
 */
#include "devstore/artwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace devstore {

namespace {

struct Point {
    double x, y;
};

// Blends all four channels, alpha included: t = 0 gives a, 1 gives b, and 100 to 200 at 0.25 gives
// 125. Keep t within 0 to 1, or a channel may leave the range of a byte.
Rgba mix(Rgba a, Rgba b, double t) {
    auto channel = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(std::lround(from + (to - from) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Draws with anti-aliased edges: each shape gives every pixel a coverage from its distance to the edge.
class Canvas {
public:
    explicit Canvas(Picture& picture) : p_(picture) {}

    void gradient(Rgba top, Rgba bottom) {
        for (int y = 0; y < p_.height; ++y) {
            // Dividing by height - 1 makes the last row exactly `bottom`; a picture one row high
            // would divide by zero and takes `top`.
            const Rgba row = mix(top, bottom, p_.height > 1 ? double(y) / (p_.height - 1) : 0.0);
            for (int x = 0; x < p_.width; ++x) {
                p_.at(x, y) = row;
            }
        }
    }

    void circle(Point c, double r, Rgba colour) {
        paint(c.x - r, c.y - r, c.x + r, c.y + r, colour,
              [&](double x, double y) { return r - std::hypot(x - c.x, y - c.y); });
    }

    // `r` is the middle of the band, which reaches width / 2 to either side of it.
    void ring(Point c, double r, double width, Rgba colour) {
        paint(c.x - r - width, c.y - r - width, c.x + r + width, c.y + r + width, colour,
              [&](double x, double y) { return width / 2 - std::abs(std::hypot(x - c.x, y - c.y) - r); });
    }

    // Points in either winding order; the polygon must be convex.
    void polygon(const std::vector<Point>& points, Rgba colour) {
        double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        double area = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            // Sums to twice the signed area. Its sign tells the winding order, and `orientation`
            // uses it to make distances positive inside for both orders. The list must not be
            // empty.
            area += a.x * b.y - b.x * a.y;
            minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
        }
        const double orientation = area > 0 ? 1.0 : -1.0;
        paint(minX, minY, maxX, maxY, colour, [&](double x, double y) {
            double inside = 1e9;
            for (size_t i = 0; i < points.size(); ++i) {
                const Point& a = points[i];
                const Point& b = points[(i + 1) % points.size()];
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                // Two equal neighbouring points form no edge and would divide by zero.
                if (length == 0)
                    continue;
                // The cross product over the edge length is the distance to the edge's line: for
                // (0,0) to (4,0) and the point (1,2) it is 8 / 4 = 2. The smallest such distance
                // decides, which is why a dent in the outline would be cut wrongly.
                const double d = orientation * ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / length;
                inside = std::min(inside, d);
            }
            return inside;
        });
    }

    // Makes everything outside a rounded rectangle over the whole picture transparent.
    void roundCorners(double radius) {
        const double w = p_.width, h = p_.height;
        for (int y = 0; y < p_.height; ++y) {
            for (int x = 0; x < p_.width; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // The nearest point of the rectangle inset by the radius. Along straight sides the
                // distance never exceeds the radius, so only corners fade. The radius must not
                // exceed half of either side, as clamp needs its bounds in order.
                const double cx = std::clamp(px, radius, w - radius);
                const double cy = std::clamp(py, radius, h - radius);
                const double coverage = std::clamp(radius - std::hypot(px - cx, py - cy) + 0.5, 0.0, 1.0);
                Rgba& pixel = p_.at(x, y);
                pixel.a = static_cast<uint8_t>(std::lround(pixel.a * coverage));
            }
        }
    }

private:
    // `inside(x, y)`: signed distance from the edge, positive inside.
    template <typename Inside>
    void paint(double x0, double y0, double x1, double y1, Rgba colour, Inside inside) {
        // One extra pixel on each side leaves room for the soft edge. Clipping to the picture lets
        // shapes hang over its border; one wholly outside gives an empty loop.
        const int fromX = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        const int toX = std::min(p_.width - 1, static_cast<int>(std::ceil(x1)) + 1);
        const int fromY = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int toY = std::min(p_.height - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = fromY; y <= toY; ++y) {
            for (int x = fromX; x <= toX; ++x) {
                // Sampled at the pixel's centre: a centre on the edge gets 0.5, half a pixel
                // inside gets 1 and half a pixel outside gets 0.
                const double coverage = std::clamp(inside(x + 0.5, y + 0.5) + 0.5, 0.0, 1.0);
                if (coverage > 0) {
                    Rgba& pixel = p_.at(x, y);
                    // mix would pull the alpha towards the colour's. Putting it back means a
                    // translucent shape tints the picture without making holes in it.
                    const uint8_t alpha = pixel.a;
                    pixel = mix(pixel, colour, coverage * colour.a / 255.0);
                    pixel.a = alpha;
                }
            }
        }
    }

    Picture& p_;
};

// The emblem in a square of side `s` whose top left corner is `o`.
void drawEmblem(Canvas& canvas, const ArtStyle& style, Point o, double s) {
    // Maps the unit square to pixels: with o = (10, 10) and s = 80, (0.5, 0.5) becomes (50, 50).
    auto at = [&](double x, double y) { return Point{o.x + x * s, o.y + y * s}; };
    const Rgba accent = style.accent;
    const Rgba light = mix(accent, kWhite, 0.45);
    const Rgba deep = mix(accent, kBlack, 0.35);
    if (style.shape == "peak") {
        canvas.circle(at(0.30, 0.30), 0.09 * s, light);
        canvas.polygon({at(0.05, 0.85), at(0.42, 0.32), at(0.78, 0.85)}, deep);
        canvas.polygon({at(0.32, 0.85), at(0.64, 0.42), at(0.96, 0.85)}, accent);
        canvas.polygon({at(0.56, 0.52), at(0.64, 0.42), at(0.72, 0.52)}, light);
    } else if (style.shape == "gem") {
        canvas.polygon({at(0.5, 0.12), at(0.84, 0.42), at(0.5, 0.90), at(0.16, 0.42)}, accent);
        canvas.polygon({at(0.5, 0.12), at(0.84, 0.42), at(0.5, 0.42)}, light);
        canvas.polygon({at(0.16, 0.42), at(0.5, 0.42), at(0.5, 0.90)}, deep);
    } else if (style.shape == "blade") {
        canvas.circle(at(0.70, 0.70), 0.12 * s, deep);
        canvas.polygon({at(0.304, 0.58), at(0.754, 0.18), at(0.84, 0.16), at(0.806, 0.24), at(0.356, 0.64)},
                       light);
        canvas.polygon({at(0.323, 0.645), at(0.297, 0.615), at(0.1845, 0.714), at(0.2105, 0.744)}, deep);
        canvas.polygon({at(0.415, 0.711), at(0.377, 0.744), at(0.205, 0.549), at(0.243, 0.516)}, accent);
        canvas.circle(at(0.18, 0.745), 0.035 * s, accent);
    } else if (style.shape == "rings") {
        canvas.ring(at(0.5, 0.5), 0.34 * s, 0.05 * s, deep);
        canvas.ring(at(0.5, 0.5), 0.22 * s, 0.06 * s, accent);
        canvas.circle(at(0.5, 0.5), 0.09 * s, light);
    } else if (style.shape == "tri") {
        canvas.polygon({at(0.50, 0.12), at(0.70, 0.48), at(0.30, 0.48)}, light);
        canvas.polygon({at(0.28, 0.52), at(0.48, 0.88), at(0.08, 0.88)}, accent);
        canvas.polygon({at(0.72, 0.52), at(0.92, 0.88), at(0.52, 0.88)}, deep);
    } else {  // orb
        // Any shape name not tested above ends up here too, so an unknown name draws an orb and
        // raises no error.
        canvas.ring(at(0.5, 0.55), 0.38 * s, 0.03 * s, light);
        canvas.circle(at(0.5, 0.55), 0.28 * s, accent);
        canvas.circle(at(0.42, 0.47), 0.10 * s, mix(accent, kWhite, 0.25));
        canvas.circle(at(0.78, 0.24), 0.07 * s, light);
    }
}

// A small deterministic generator for the scenery of the slides.
uint32_t nextRandom(uint32_t& state) {
    // An xorshift step. A state of zero would stay zero for good, so the caller must start from
    // another value.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

bool isKnownShape(const std::string& shape) {
    // Keep in step with the branches of drawEmblem, which does not consult this list.
    static const std::array<const char*, 6> kShapes{"orb", "peak", "gem", "blade", "rings", "tri"};
    return std::any_of(kShapes.begin(), kShapes.end(), [&](const char* s) { return shape == s; });
}

Picture drawTile(const ArtStyle& style, int size) {
    Picture picture(size, size);
    Canvas canvas(picture);
    canvas.gradient(style.top, style.bottom);
    drawEmblem(canvas, style, {size * 0.1, size * 0.1}, size * 0.8);
    // Comes after the gradient, which overwrites alpha. At size 100 the emblem fills 10 to 90 and
    // the radius is 12.
    canvas.roundCorners(size * 0.12);
    return picture;
}

Picture drawSlide(const ArtStyle& style, int index, uint32_t seed, int width, int height) {
    Picture picture(width, height);
    Canvas canvas(picture);
    canvas.gradient(mix(style.top, style.accent, 0.12 * (index % 3)), style.bottom);

    // Unsigned arithmetic wraps, so large seeds are fine. The final 1 keeps seed 0 with index 0
    // from giving the generator a zero state.
    uint32_t state = seed * 2654435761u + static_cast<uint32_t>(index) * 40503u + 1u;
    const Rgba star = mix(style.accent, kWhite, 0.7);
    for (int i = 0; i < 40; ++i) {
        // Four numbers are drawn per star, in the order x, y, radius, alpha; changing that order
        // changes the slides. Width and height must not be zero. Radii run from 0.8 to 2.7 and
        // alphas from 90 to 209.
        const double x = nextRandom(state) % static_cast<uint32_t>(width);
        const double y = nextRandom(state) % static_cast<uint32_t>(height);
        const double r = 0.8 + (nextRandom(state) % 20) / 10.0;
        canvas.circle({x, y}, r,
                      Rgba{star.r, star.g, star.b, static_cast<uint8_t>(90 + nextRandom(state) % 120)});
    }
    canvas.polygon({{0, height * 0.78},
                    {double(width), height * 0.70},
                    {double(width), double(height)},
                    {0, double(height)}},
                   mix(style.bottom, kBlack, 0.3));

    const double s = height * 0.8;
    const double slot = (index % 3) / 2.0;  // left, middle, right
    // Shares out the width the emblem leaves free. At 1600 by 900 the side is 720 and 880 remain,
    // so x is 88, 440 or 792 for index 0, 1 or 2.
    drawEmblem(canvas, style, {(width - s) * (0.1 + 0.8 * slot), height * 0.08}, s);
    return picture;
}

}  // namespace devstore
