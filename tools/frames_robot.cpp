// The robot: one character in three loops (searching, pointing, typing),
// drawn in front view with anti-aliased edges. Shapes are signed distance
// functions sampled 4 x 4 times per pixel; every sample is either empty or
// opaque, so a pixel's alpha is its coverage and only edge pixels are partly
// transparent. Surfaces get a rounded bevel lit from the upper left.
#include "frames_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace frames {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr int SS = 4;  // samples per pixel along each axis

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Vec Normal(Vec a) {
    const double l = Length(a);
    return l > 0 ? a * (1 / l) : Vec{0, 0};
}
Vec Rotate(Vec a, double degrees) {
    const double r = degrees * Pi / 180, c = std::cos(r), s = std::sin(r);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Direction from a shoulder for an arm swung `degrees` away from hanging
// straight down; `side` is -1 for the arm on the picture's left, +1 right.
Vec ArmDir(double degrees, double side) {
    const double r = degrees * Pi / 180;
    return {std::sin(r) * side, std::cos(r)};
}
double Smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
double Mix(double a, double b, double t) { return a + (b - a) * t; }

struct Col {
    double r = 0, g = 0, b = 0;
};
Col operator*(Col c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col Mix(Col a, Col b, double t) { return a * (1 - t) + b * t; }

// ---- Shapes ----
struct Box {
    double x0, y0, x1, y1;
};
struct Shape {
    std::function<double(Vec)> sdf;
    Box box;
};

Shape Circle(Vec c, double r) {
    return {[=](Vec p) { return Length(p - c) - r; }, {c.x - r, c.y - r, c.x + r, c.y + r}};
}
Shape Capsule(Vec a, Vec b, double r) {
    const Vec ab = b - a;
    const double len2 = std::max(1e-9, Dot(ab, ab));
    return {[=](Vec p) {
                const Vec ap = p - a;
                const double t = std::clamp(Dot(ap, ab) / len2, 0.0, 1.0);
                return Length(ap - ab * t) - r;
            },
            {std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}};
}
// A box of half size (hx, hy) with corners rounded by r, turned by `degrees`.
Shape RoundBox(Vec c, double hx, double hy, double r, double degrees = 0) {
    r = std::min({r, hx, hy});
    const double reach = std::sqrt(hx * hx + hy * hy);
    const double cs = std::cos(degrees * Pi / 180), sn = std::sin(degrees * Pi / 180);
    return {[=](Vec p) {
                const Vec d = p - c;
                const double ux = d.x * cs + d.y * sn, uy = -d.x * sn + d.y * cs;  // turned back by `degrees`
                const double qx = std::fabs(ux) - hx + r, qy = std::fabs(uy) - hy + r;
                const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
            },
            {c.x - reach, c.y - reach, c.x + reach, c.y + reach}};
}
Shape Ellipse(Vec c, double rx, double ry) {
    const double m = std::min(rx, ry);
    return {[=](Vec p) {
                const double kx = (p.x - c.x) / rx, ky = (p.y - c.y) / ry;
                const double k = std::sqrt(kx * kx + ky * ky);
                return (k - 1) * m;
            },
            {c.x - rx, c.y - ry, c.x + rx, c.y + ry}};
}
Shape Polygon(std::vector<Vec> v) {
    Box box{1e9, 1e9, -1e9, -1e9};
    for (Vec p : v)
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    return {[v](Vec p) {
                double d = Dot(p - v[0], p - v[0]);
                double s = 1;
                for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
                    const Vec e = v[j] - v[i], w = p - v[i];
                    const Vec b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0, 1.0);
                    d = std::min(d, Dot(b, b));
                    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            box};
}
Shape Intersect(const Shape& a, const Shape& b) {
    return {[a, b](Vec p) { return std::max(a.sdf(p), b.sdf(p)); },
            {std::max(a.box.x0, b.box.x0), std::max(a.box.y0, b.box.y0), std::min(a.box.x1, b.box.x1),
             std::min(a.box.y1, b.box.y1)}};
}
// ---- Surfaces ----
const Col Ink{26, 30, 42};

struct Surface {
    Surface(Col base_, double bevel_ = 6, double shine_ = 0.35, std::function<Col(Vec)> pattern_ = nullptr)
        : base(base_), bevel(bevel_), shine(shine_), pattern(std::move(pattern_)) {}
    Col base;
    double bevel;  // width of the rounded rim, pixels; 0 for flat
    double shine;
    std::function<Col(Vec)> pattern;  // replaces `base` where set
};

Surface Flat(Col c) { return {c, 0, 0, nullptr}; }

class Raster {
public:
    Raster(int width, int height) : w_(width), h_(height), samples_(size_t(width) * SS * height * SS, 0) {}

    // Fills the shape with the surface and rings it with an outline of
    // `outline` pixels, both covering whatever was drawn before. Coverage is
    // taken per sample, the lit colour once per pixel.
    void Draw(const Shape& s, const Surface& surface, double outline = 2.0) {
        const int x0 = std::max(0, static_cast<int>(std::floor(s.box.x0 - outline - 1)));
        const int y0 = std::max(0, static_cast<int>(std::floor(s.box.y0 - outline - 1)));
        const int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(s.box.x1 + outline + 1)));
        const int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(s.box.y1 + outline + 1)));
        const uint32_t ink = Pack(Ink);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const Vec c{x + 0.5, y + 0.5};
                const double d = s.sdf(c);
                if (d > outline + 1.0) continue;  // no sample of this pixel is near
                const uint32_t fill = Pack(Light(s, surface, c, std::min(d, -0.01)));
                for (int j = 0; j < SS; ++j)
                    for (int k = 0; k < SS; ++k) {
                        double ds = d;
                        if (d > -1.0) ds = s.sdf({x + (k + 0.5) / SS, y + (j + 0.5) / SS});
                        if (ds > outline) continue;
                        samples_[size_t(y * SS + j) * w_ * SS + x * SS + k] = ds > 0 ? ink : fill;
                    }
            }
    }

    RgbaImage Resolve() const {
        RgbaImage out{w_, h_, std::vector<uint8_t>(size_t(w_) * h_ * 4, 0)};
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                Col sum;
                int n = 0;
                for (int j = 0; j < SS; ++j)
                    for (int k = 0; k < SS; ++k) {
                        const uint32_t v = samples_[size_t(y * SS + j) * w_ * SS + x * SS + k];
                        if (!(v & Covered)) continue;
                        sum = sum + Col{double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
                        ++n;
                    }
                if (n == 0) continue;
                uint8_t* px = &out.rgba[(size_t(y) * w_ + x) * 4];
                px[0] = Channel(sum.r / n);
                px[1] = Channel(sum.g / n);
                px[2] = Channel(sum.b / n);
                px[3] = static_cast<uint8_t>(RoundHalfEven(255.0 * n / (SS * SS)));
            }
        // A partly covered pixel that touches no empty pixel lies in a gap
        // narrower than a pixel inside the figure: make it opaque, so partial
        // alpha stays at the outer edge.
        std::vector<uint8_t> alpha(size_t(w_) * h_);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = out.rgba[i * 4 + 3];
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const uint8_t a = alpha[size_t(y) * w_ + x];
                if (a == 0 || a == 255) continue;
                bool touchesEmpty = false;
                for (int dy = -1; dy <= 1 && !touchesEmpty; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_ || alpha[size_t(ny) * w_ + nx] == 0) {
                            touchesEmpty = true;
                            break;
                        }
                    }
                if (!touchesEmpty) out.rgba[(size_t(y) * w_ + x) * 4 + 3] = 255;
            }
        return out;
    }

private:
    static constexpr uint32_t Covered = 0xFF000000u;
    static uint8_t Channel(double v) { return static_cast<uint8_t>(std::clamp(RoundHalfEven(v), 0, 255)); }
    static uint32_t Pack(Col c) {
        return Covered | uint32_t(Channel(c.r)) << 16 | uint32_t(Channel(c.g)) << 8 | Channel(c.b);
    }

    static Col Light(const Shape& s, const Surface& surface, Vec p, double d) {
        const Col base = surface.pattern ? surface.pattern(p) : surface.base;
        if (surface.bevel <= 0) return base;
        // Rounded rim: the surface tilts towards the outline over `bevel` pixels.
        const double depth = -d;
        double nx = 0, ny = 0, nz = 1;
        if (depth < surface.bevel) {
            const double e = 0.25;
            const Vec g = Normal(
                {s.sdf({p.x + e, p.y}) - s.sdf({p.x - e, p.y}), s.sdf({p.x, p.y + e}) - s.sdf({p.x, p.y - e})});
            const double tilt = 1 - depth / surface.bevel;
            nx = g.x * tilt;
            ny = g.y * tilt;
            nz = std::sqrt(std::max(0.0, 1 - tilt * tilt));
        }
        const double lx = -0.45, ly = -0.6, lz = 0.66;  // towards the light, unit length
        const double diffuse = std::max(0.0, nx * lx + ny * ly + nz * lz);
        const double hx = lx, hy = ly, hz = lz + 1, hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        const double spec = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / hl), 28) * surface.shine;
        return base * (0.42 + 0.68 * diffuse) + Col{255, 255, 255} * (spec * 0.8);
    }

    int w_, h_;
    std::vector<uint32_t> samples_;  // 0 where empty
};

// ---- The character ----
const Col Shell{226, 230, 236};  // body panels
const Col Metal{150, 158, 172};  // limbs
const Col Joint{76, 84, 100};    // joints and neck
const Col Accent{242, 136, 36};  // orange trim
const Col Glass{22, 32, 52};     // visor
const Col Glow{110, 240, 255};   // eyes and screen light
const Col Lamp{255, 70, 60};

enum class Hand { Open, Point, Type };

struct Arm {
    Vec shoulder, elbow, wrist;
    Hand hand = Hand::Open;
    double side = 1;  // -1 on the picture's left
};

struct Pose {
    Vec origin;            // top centre of the figure (antenna tip height)
    double headTurn = 0;   // degrees, positive looks to the picture's right
    double headTilt = 0;   // degrees, positive tips the head clockwise
    double headDrop = 0;   // pixels
    double bodyShift = 0;  // pixels
    double breathe = 0;    // pixels, torso up and down
    double scan = -2;      // scanning light along the visor, -1 to 1; off outside
    double blink = 0;      // 0 open, 1 closed
    double look = 0;       // eyes aside, -1 to 1
    double antenna = 0;    // lamp brightness 0 to 1
    int chestPattern = 0;
};

Col Glowing(Col dark, double t) { return Mix(dark, Glow, std::clamp(t, 0.0, 1.0)); }

void DrawLegs(Raster& r, const Pose& pose) {
    const Vec o = pose.origin;
    for (double side : {-1.0, 1.0}) {
        const Vec hip = o + Vec{22 * side, 192};
        const Vec ankle = o + Vec{25 * side, 232};
        r.Draw(Capsule(hip, ankle, 10), {Metal, 6, 0.3});
        r.Draw(Circle(o + Vec{23.5 * side, 212}, 10.5), {Joint, 5, 0.3});
        r.Draw(RoundBox(o + Vec{27 * side, 240}, 20, 9, 7), {Joint, 5, 0.25});
        r.Draw(RoundBox(o + Vec{27 * side, 236}, 16, 3, 3), Flat(Accent), 0);
    }
}

void DrawBody(Raster& r, const Pose& pose) {
    const Vec o = pose.origin + Vec{pose.bodyShift, pose.breathe};
    r.Draw(RoundBox(pose.origin + Vec{pose.bodyShift * 0.5, 188}, 38, 12, 8), {Joint, 5, 0.3});
    r.Draw(RoundBox(o + Vec{0, 94}, 13, 10, 4), {Joint, 4, 0.2});
    for (double y : {90.0, 97.0}) r.Draw(Capsule(o + Vec{-12, y}, o + Vec{12, y}, 1.2), Flat(Ink), 0);
    r.Draw(RoundBox(o + Vec{0, 140}, 52, 42, 20), {Shell, 12, 0.45});
    r.Draw(RoundBox(o + Vec{0, 177}, 44, 4, 4), Flat(Accent), 1.2);  // belt stripe
    // Chest panel: three lamps and a level meter.
    r.Draw(RoundBox(o + Vec{0, 134}, 28, 20, 7), {Glass, 3, 0.5}, 1.5);
    const Col lamps[3] = {{255, 80, 70}, {255, 210, 60}, {90, 235, 120}};
    for (int k = 0; k < 3; ++k) {
        const bool on = ((pose.chestPattern >> k) & 1) != 0;
        const Col dim = lamps[k] * 0.35;
        r.Draw(Circle(o + Vec{-14.0 + 14 * k, 126}, 4.5), {on ? lamps[k] : dim, 2.5, on ? 0.8 : 0.2}, 1.0);
    }
    const int level = 2 + (pose.chestPattern * 7 / 3) % 6;
    for (int k = 0; k < 8; ++k)
        r.Draw(RoundBox(o + Vec{-18.0 + 5.2 * k, 144}, 1.8, 3.5, 0.8), Flat(k < level ? Glow : Glow * 0.25), 0);
}

void DrawHead(Raster& r, const Pose& pose) {
    const Vec c = pose.origin + Vec{pose.bodyShift, 58 + pose.headDrop + pose.breathe};
    const double th = pose.headTurn * Pi / 180;
    const double a = 42, b = 30;  // half width and half depth of the head box
    const double cs = std::cos(th), sn = std::sin(th);
    const double tilt = pose.headTilt;
    auto at = [&](double x, double y) { return c + Rotate({x, y}, tilt); };

    // Antenna on the crown, with its lamp.
    const Vec stemTop = at(0, -50);
    r.Draw(Capsule(at(0, -28), stemTop, 2.4), {Metal, 2, 0.4}, 1.5);
    r.Draw(Circle(stemTop, 6.5), {Mix(Lamp * 0.4, Lamp, pose.antenna), 4, 0.9}, 1.8);

    // The head is a box turned about its upright axis: its outline spans the
    // front face and, when turned, one side face, which carries the ear.
    const double frontL = -a * cs + b * sn, frontR = a * cs + b * sn;
    const double outerL = std::min(frontL, -a * cs - b * sn), outerR = std::max(frontR, a * cs - b * sn);
    const Shape head = RoundBox(at((outerL + outerR) / 2, 0), (outerR - outerL) / 2, 30, 16, tilt);
    r.Draw(head, {Shell, 11, 0.45});
    if (std::fabs(sn) > 0.05) {
        const double edge = sn > 0 ? frontL : frontR;
        const double outer = sn > 0 ? outerL : outerR;
        const Shape side =
            Intersect(head, RoundBox(at((edge + outer) / 2, 0), std::fabs(edge - outer) / 2, 40, 0, tilt));
        r.Draw(side, {Shell * 0.74, 5, 0.2}, 0);
        r.Draw(Capsule(at(edge, -27), at(edge, 27), 0.7), Flat(Ink), 0);
        const double earX = sn > 0 ? -a * cs : a * cs;
        r.Draw(Ellipse(at(earX, 2), std::max(2.5, 11 * std::fabs(sn)), 12), {Accent, 4, 0.5}, 1.6);
    }

    // Visor and eyes.
    const double visorX = b * sn;
    const Shape visor = RoundBox(at(visorX, -2), 31 * cs, 11.5, 10, tilt);
    r.Draw(visor, {Glass, 4, 0.9}, 1.8);
    if (pose.scan >= -1.5) {
        // A scanning light with a short glow round it, kept inside the visor.
        const Vec spot = at(visorX + pose.scan * 20 * cs, -2);
        Surface beam{Glass, 0, 0, [=](Vec p) {
                         const double dx = (p.x - spot.x) / 26, dy = (p.y - spot.y) / 11;
                         const double k = std::max(0.0, 1 - std::sqrt(dx * dx + dy * dy));
                         return Glowing(Glass, k * 1.8);
                     }};
        r.Draw(Intersect(visor, Ellipse(spot, 26, 11)), beam, 0);
        r.Draw(RoundBox(spot, 7 * std::max(cs, 0.4), 6, 5), Flat({235, 255, 255}), 0);
    } else {
        const double open = std::max(0.0, 1 - pose.blink);
        for (double side : {-1.0, 1.0}) {
            const Vec e = at(visorX + (13 * side + 4 * pose.look) * cs, -2);
            Surface eye{Glow, 0, 0, [=](Vec p) {
                            const double k = Length({(p.x - e.x) / 7.5, (p.y - e.y) / 7.5});
                            return Glowing(Glass, 1.4 - k);
                        }};
            r.Draw(Intersect(visor, Ellipse(e, 8.5 * std::max(cs, 0.3), 8.5)), eye, 0);
            if (open > 0.05) r.Draw(Ellipse(e, 4.2 * std::max(cs, 0.3), 5.0 * open), Flat({230, 255, 255}), 0);
        }
    }
    // Mouth grille.
    for (int k = -2; k <= 2; ++k) {
        const Vec m = at(visorX + k * 6 * cs, 19);
        r.Draw(RoundBox(m, 1.4, 3.2, 1.2, tilt), Flat(Joint), 0);
    }
}

void DrawHand(Raster& r, const Arm& arm) {
    const Vec dir = Normal(arm.wrist - arm.elbow);
    const Vec across{-dir.y, dir.x};
    const Vec palm = arm.wrist + dir * 6;
    switch (arm.hand) {
    case Hand::Open:
        r.Draw(Capsule(palm - across * 5 * arm.side + dir * 2, palm - across * 7 * arm.side + dir * 11, 3.6),
               {Metal, 3, 0.4}, 1.6);
        r.Draw(RoundBox(palm + dir * 3, 9.5, 9.5, 6, std::atan2(dir.y, dir.x) * 180 / Pi), {Metal, 5, 0.4}, 1.8);
        r.Draw(Capsule(palm + across * 6 * arm.side, palm + across * 6 * arm.side + dir * 13, 3.4), {Metal, 3, 0.4},
               1.6);
        break;
    case Hand::Point:
        r.Draw(Circle(palm + dir * 1, 10), {Metal, 5, 0.4}, 1.8);
        r.Draw(Capsule(palm + dir * 4 - across * 4, palm + dir * 26 - across * 4, 3.6), {Metal, 3, 0.5}, 1.6);
        r.Draw(Capsule(palm + across * 7, palm + across * 9 + dir * 9, 3.2), {Metal, 3, 0.4}, 1.6);
        break;
    case Hand::Type:
        for (double k : {-1.0, 0.0, 1.0})
            r.Draw(Capsule(palm + across * (5.5 * k), palm + across * (6.5 * k) + dir * 14, 2.9), {Metal, 3, 0.4},
                   1.4);
        r.Draw(RoundBox(palm + dir * 1, 10, 8, 5, std::atan2(dir.y, dir.x) * 180 / Pi - 90), {Metal, 5, 0.4}, 1.8);
        break;
    }
}

void DrawArm(Raster& r, const Arm& arm) {
    r.Draw(Capsule(arm.shoulder, arm.elbow, 8.5), {Metal, 6, 0.35});
    r.Draw(Circle(arm.elbow, 9.5), {Joint, 5, 0.3});
    r.Draw(Capsule(arm.elbow, arm.wrist, 9), {Shell, 6, 0.4});
    r.Draw(RoundBox(arm.wrist - Normal(arm.wrist - arm.elbow) * 4, 8, 3.5, 2,
                    std::atan2(arm.wrist.y - arm.elbow.y, arm.wrist.x - arm.elbow.x) * 180 / Pi + 90),
           Flat(Accent), 1.2);
    DrawHand(r, arm);
    r.Draw(Circle(arm.shoulder, 13), {Accent, 7, 0.5});
}

// An arm from its shoulder, swung `up` degrees out from hanging and bent at
// the elbow by `bend` more.
Arm SwungArm(Vec shoulder, double side, double up, double bend, Hand hand) {
    Arm arm;
    arm.side = side;
    arm.shoulder = shoulder;
    arm.elbow = shoulder + ArmDir(up, side) * 36;
    arm.wrist = arm.elbow + ArmDir(up + bend, side) * 32;
    arm.hand = hand;
    return arm;
}

// An arm whose wrist reaches `target`, the elbow bending outwards.
Arm ReachingArm(Vec shoulder, double side, Vec target, Hand hand) {
    Arm arm;
    arm.side = side;
    arm.shoulder = shoulder;
    arm.hand = hand;
    const double l1 = 36, l2 = 32;
    Vec d = target - shoulder;
    double dist = std::min(Length(d), l1 + l2 - 0.01);
    const Vec u = Normal(d);
    const double along = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, l1 * l1 - along * along));
    Vec n{-u.y, u.x};
    if (n.x * side < 0) n = n * -1;
    arm.elbow = shoulder + u * along + n * h;
    arm.wrist = shoulder + u * dist;
    return arm;
}

Vec Shoulder(const Pose& pose, double side) {
    return pose.origin + Vec{pose.bodyShift + 60 * side, 110 + pose.breathe};
}

// Chest lamps counting through eight states per unit of phase in Gray code, so
// one lamp changes at a time, also where the loop starts again.
int LampPattern(double phase) {
    const int g = static_cast<int>(std::floor(phase * 8)) % 8;
    return g ^ (g >> 1);
}

// Where every robot stands in its picture.
constexpr Vec Origin{150, 44};

RgbaImage Searching(int frame, int count) {
    const double t = static_cast<double>(frame) / count;
    Pose pose;
    pose.origin = Origin;
    pose.headTurn = 38 * std::sin(2 * Pi * t);
    pose.headTilt = 4 * std::sin(2 * Pi * t);
    pose.bodyShift = 3 * std::sin(2 * Pi * t);
    pose.breathe = 1.5 * std::sin(4 * Pi * t);
    pose.scan = std::sin(2 * Pi * 2 * t);
    pose.antenna = 0.5 + 0.5 * std::cos(2 * Pi * 3 * t);
    pose.chestPattern = LampPattern(t);
    Raster r(RobotWidth, RobotHeight);
    DrawLegs(r, pose);
    DrawBody(r, pose);
    DrawHead(r, pose);
    // The arms hang and sway a little against the turn.
    const double sway = std::sin(2 * Pi * t);
    DrawArm(r, SwungArm(Shoulder(pose, -1), -1, 10 + 4 * sway, -6, Hand::Open));
    DrawArm(r, SwungArm(Shoulder(pose, 1), 1, 10 - 4 * sway, -6, Hand::Open));
    return r.Resolve();
}

RgbaImage Pointing(int frame, int count) {
    const double t = static_cast<double>(frame) / count;
    // Raise, hold with a little jab, lower.
    double raise;
    if (t < 0.3) raise = Smooth(t / 0.3);
    else if (t < 0.7) raise = 1;
    else raise = 1 - Smooth((t - 0.7) / 0.3);
    const double jab = t >= 0.3 && t < 0.7 ? std::sin(Pi * (t - 0.3) / 0.4 * 2) : 0;
    Pose pose;
    pose.origin = Origin;
    pose.headTurn = 22 * raise;
    pose.headTilt = -3 * raise;
    pose.look = raise;
    pose.breathe = 1.2 * std::sin(2 * Pi * t);
    pose.bodyShift = 2 * raise;
    pose.blink = std::max(0.0, 1 - std::fabs(t - 0.85) * 14);
    pose.antenna = raise;
    pose.chestPattern = raise > 0.5 ? 7 : 1 + (frame % 2);
    Raster r(RobotWidth, RobotHeight);
    DrawLegs(r, pose);
    DrawBody(r, pose);
    DrawHead(r, pose);
    DrawArm(r, SwungArm(Shoulder(pose, -1), -1, 8 - 2 * raise, -4, Hand::Open));
    const double up = Mix(8, 100, raise) + 3 * jab;
    const double bend = Mix(-6, -4, raise) - 4 * jab;
    DrawArm(r, SwungArm(Shoulder(pose, 1), 1, up, bend, raise > 0.35 ? Hand::Point : Hand::Open));
    return r.Resolve();
}

RgbaImage Typing(int frame, int count) {
    const double t = static_cast<double>(frame) / count;
    Pose pose;
    pose.origin = Origin;
    pose.headTurn = 12 + 5 * std::sin(2 * Pi * t);
    pose.headTilt = 4;
    pose.headDrop = 3;
    pose.look = 0.6 + 0.4 * std::sin(2 * Pi * 2 * t);
    pose.breathe = 1.0 * std::sin(2 * Pi * t);
    pose.blink = std::max(0.0, 1 - std::fabs(t - 0.4) * 16);
    pose.antenna = 0.5 + 0.5 * std::sin(2 * Pi * 4 * t);
    pose.chestPattern = LampPattern(t * 3);
    Raster r(RobotWidth, RobotHeight);
    DrawLegs(r, pose);
    DrawBody(r, pose);
    DrawHead(r, pose);

    // Console: a desk with a sloping keyboard, a screen on the right.
    const Vec o = Origin;
    r.Draw(Polygon({o + Vec{-92, 176}, o + Vec{160, 176}, o + Vec{164, 184}, o + Vec{164, 244}, o + Vec{-96, 244},
                    o + Vec{-96, 184}}),
           {{92, 100, 118}, 6, 0.3});
    r.Draw(RoundBox(o + Vec{34, 212}, 114, 4, 3), Flat(Accent), 1.2);
    for (int k = 0; k < 4; ++k) {
        const bool on = ((frame / 3 + k) % 4) == 0;
        r.Draw(Circle(o + Vec{-60.0 + 12 * k, 228}, 3), Flat(on ? Col{90, 235, 120} : Col{40, 80, 50}), 1);
    }
    r.Draw(Polygon({o + Vec{-72, 160}, o + Vec{72, 160}, o + Vec{84, 180}, o + Vec{-84, 180}}),
           {{58, 64, 80}, 3, 0.3});
    // Keys: four rows; the keys under the fingers light up when pressed.
    const double pressL = std::max(0.0, std::sin(2 * Pi * 5 * t));
    const double pressR = std::max(0.0, std::sin(2 * Pi * 4 * t + 1.9));
    for (int row = 0; row < 4; ++row) {
        const double y = 163.5 + row * 4.4;
        const double half = 70 + row * 3;
        const int keys = 14;
        for (int k = 0; k < keys; ++k) {
            const double x = -half + (k + 0.5) * (2 * half / keys);
            const bool lit = (row == 2 && k == 4 && pressL > 0.6) || (row == 1 && k == 9 && pressR > 0.6);
            r.Draw(RoundBox(o + Vec{x, y}, half / keys - 1.2, 1.6, 0.8), Flat(lit ? Glow : Col{196, 202, 214}), 0);
        }
    }
    // Screen on a stand at the right end, turned towards the robot.
    r.Draw(RoundBox(o + Vec{130, 162}, 6, 12, 3), {Joint, 3, 0.3});
    r.Draw(RoundBox(o + Vec{130, 173}, 22, 4, 3), {Joint, 3, 0.3});
    const std::vector<Vec> screenQuad = {o + Vec{98, 92}, o + Vec{162, 80}, o + Vec{162, 160}, o + Vec{98, 150}};
    r.Draw(Polygon(screenQuad), {{70, 78, 96}, 5, 0.4}, 2.0);
    // Text on the screen: lines of glyph blocks; the bottom line runs on by one
    // glyph every other frame, a whole line per loop.
    auto onScreen = [&](double u, double v) {  // 0..1 across and down the glass
        const Vec top = screenQuad[0] + (screenQuad[1] - screenQuad[0]) * u;
        const Vec bottom = screenQuad[3] + (screenQuad[2] - screenQuad[3]) * u;
        return top + (bottom - top) * v;
    };
    const double inset = 0.08;
    std::vector<Vec> glass;
    for (auto [u, v] : {std::pair{inset, inset}, {1 - inset, inset}, {1 - inset, 1 - inset}, {inset, 1 - inset}})
        glass.push_back(onScreen(u, v));
    r.Draw(Polygon(glass), Flat({14, 30, 40}), 0);
    const int widths[13] = {3, 5, 2, 4, 4, 1, 5, 3, 2, 4, 3, 5, 2};
    const int shown = 13;
    const int typed = frame / 2;  // 13 glyphs per loop of 26 frames
    for (int line = 0; line < 5; ++line) {
        const double v = inset + 0.08 + line * 0.15;
        const int glyphs = line < 4 ? 6 + (line * 5) % 6 : shown;
        for (int g = 0; g < glyphs; ++g) {
            const int w = line < 4 ? widths[(g + line * 3) % 13] : widths[(g + typed) % 13];
            const double u = inset + 0.06 + g * 0.063;
            if (u > 1 - inset - 0.06) break;
            const Vec p = onScreen(u + 0.01 * w, v);
            r.Draw(RoundBox(p, 0.5 + 0.45 * w, 1.6, 0.6), Flat(line < 4 ? Glow * 0.75 : Glow), 0);
        }
    }
    if (frame % 2 == 0)
        r.Draw(RoundBox(onScreen(0.9, inset + 0.08 + 4 * 0.15), 2, 2.2, 0.5), Flat({230, 255, 255}), 0);

    // Hands on the keys, each in its own rhythm.
    DrawArm(r, ReachingArm(Shoulder(pose, -1), -1, o + Vec{-36, 158 - 5 * pressL}, Hand::Type));
    DrawArm(r, ReachingArm(Shoulder(pose, 1), 1, o + Vec{34, 156 - 5 * pressR}, Hand::Type));
    return r.Resolve();
}

}  // namespace

RgbaImage DrawRobot(RobotAction action, int frame, int frameCount) {
    switch (action) {
    case RobotAction::Searching: return Searching(frame, frameCount);
    case RobotAction::Pointing: return Pointing(frame, frameCount);
    case RobotAction::Typing: return Typing(frame, frameCount);
    }
    return {};
}

}  // namespace frames
