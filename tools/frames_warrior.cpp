// The walking warrior: a 19-frame walk cycle in side view, facing right,
// drawn as pixel art on a 128 x 112 palette picture. Every body part is a mask
// of simple shapes, painted with a one-pixel outline and three tones lit from
// the upper left; parts are painted back to front, so the outline of a nearer
// part separates it from what lies behind.
#include "frames_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace frames {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr int W = WarriorWidth;
constexpr int H = WarriorHeight;

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double Length(Vec a) { return std::hypot(a.x, a.y); }
// Screen coordinates (y down): a positive angle turns clockwise on screen.
Vec Rotate(Vec a, double degrees) {
    const double r = degrees * Pi / 180, c = std::cos(r), s = std::sin(r);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Direction of a limb hanging down, swung forward (towards +x) by `degrees`.
Vec Hanging(double degrees) {
    const double r = degrees * Pi / 180;
    return {std::sin(r), std::cos(r)};
}
Vec Lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Palette: entry 0 is the background, then four tones per material.
enum Material { Skin, Steel, Tunic, Leather, Shield, Gold, Cape, Cloth, MaterialCount };
enum Tone { Outline, Dark, Mid, Light };
constexpr int Eye = 1 + MaterialCount * 4;
constexpr int Gleam = Eye + 1;

const std::vector<Rgb8>& BasePalette() {
    static const std::vector<Rgb8> palette = [] {
        // outline, dark, mid, light of each material
        // The base colours are chosen so that the 30-degree set looks natural
        // (skin, red tunic, blue shield); the 152-degree set is its pale twin.
        auto hsv = [](double h, double s, double v) { return HsvToRgb({h, s, v}); };
        auto material = [&](double h, double s, double v) {
            return std::array<Rgb8, 4>{hsv(h + 8, std::min(1.0, s + 0.15), v * 0.36),
                                       hsv(h + 4, s + 0.06, v * 0.72), hsv(h, s, v * 0.9),
                                       hsv(h - 4, s * 0.72, std::min(1.0, v * 1.06))};
        };
        const std::array<Rgb8, 4> tones[MaterialCount] = {
            material(352, 0.42, 1.0),   // skin
            material(196, 0.14, 0.86),  // steel
            material(330, 0.80, 0.84),  // tunic
            material(2, 0.62, 0.56),    // leather
            material(192, 0.76, 0.86),  // shield
            material(14, 0.80, 1.0),    // gold
            material(200, 0.62, 0.62),  // cape
            material(62, 0.40, 0.50),   // trousers
        };
        std::vector<Rgb8> p{{0, 0, 0}};
        for (const auto& m : tones)
            for (const Rgb8& c : m) p.push_back(c);
        p.push_back({18, 16, 24});     // eye
        p.push_back({255, 255, 255});  // gleam on steel
        return p;
    }();
    return palette;
}

int Index(Material m, Tone t) { return 1 + m * 4 + t; }

// A part's shape on the drawing grid, sampled at pixel centres.
struct Mask {
    std::array<bool, W * H> on{};
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && on[y * W + x]; }

    template <typename Inside>
    void Add(double x0, double y0, double x1, double y1, Inside inside) {
        const int xa = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        const int xb = std::min(W - 1, static_cast<int>(std::ceil(x1)) + 1);
        const int ya = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int yb = std::min(H - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x)
                if (inside(Vec{x + 0.5, y + 0.5})) on[y * W + x] = true;
    }
    void Disc(Vec c, double r) {
        Add(c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec p) { return Length(p - c) <= r; });
    }
    void Ellipse(Vec c, double rx, double ry) {
        Add(c.x - rx, c.y - ry, c.x + rx, c.y + ry, [&](Vec p) {
            const double dx = (p.x - c.x) / rx, dy = (p.y - c.y) / ry;
            return dx * dx + dy * dy <= 1;
        });
    }
    // A segment thickened to radius r.
    void Capsule(Vec a, Vec b, double r) {
        const Vec ab = b - a;
        const double len2 = ab.x * ab.x + ab.y * ab.y;
        Add(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
            [&](Vec p) {
                const Vec ap = p - a;
                const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0;
                return Length(ap - ab * t) <= r;
            });
    }
    // Even-odd fill.
    void Polygon(const std::vector<Vec>& pts) {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (Vec p : pts)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        Add(x0, y0, x1, y1, [&](Vec p) {
            bool in = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                const Vec a = pts[i], b = pts[j];
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            return in;
        });
    }
};

class Painter {
public:
    explicit Painter(IndexedImage& image) : image_(image) {}

    void Set(int x, int y, int index) {
        if (x >= 0 && y >= 0 && x < W && y < H) image_.pixels[y * W + x] = static_cast<uint8_t>(index);
    }
    void Set(Vec p, int index) { Set(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), index); }

    // Outline round the mask, then its pixels in three tones: light where the
    // edge faces up or left, dark where it faces down or right. A far part is
    // painted one tone darker.
    void Paint(const Mask& m, Material material, bool far = false) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!m.At(x, y) && (m.At(x - 1, y) || m.At(x + 1, y) || m.At(x, y - 1) || m.At(x, y + 1)))
                    Set(x, y, Index(material, Outline));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!m.At(x, y)) continue;
                Tone tone = Mid;
                if (!m.At(x, y - 1) || !m.At(x - 1, y)) tone = Light;
                if (!m.At(x + 1, y) || !m.At(x, y + 1) || !m.At(x + 1, y + 1)) tone = Dark;
                if (far) tone = tone == Light ? Mid : Dark;
                Set(x, y, Index(material, tone));
            }
    }

private:
    IndexedImage& image_;
};

// Two-bone reach from `root` to `end`, the joint bending towards `bendSide`
// (+1 forward, -1 backward).
Vec Joint(Vec root, Vec end, double upper, double lower, double bendSide) {
    Vec d = end - root;
    double dist = Length(d);
    const double reach = upper + lower - 0.01;
    if (dist > reach) dist = reach;
    const Vec u = d * (1 / Length(d));
    const double a = (upper * upper - lower * lower + dist * dist) / (2 * dist);
    const double h = std::sqrt(std::max(0.0, upper * upper - a * a));
    const Vec n{u.y * bendSide, -u.x * bendSide};
    return root + u * a + n * h;
}

// Walk-cycle geometry. The stance foot moves back 2 pixels per frame, which at
// 3x scale matches the showcase's 6-pixel step, so planted feet don't slide.
constexpr double Ground = 104.5;  // sole line
constexpr double SoleDrop = 3.5;  // ankle to sole
constexpr double StanceShare = 0.6;
constexpr double Stride = 2.0 * WarriorFrames * StanceShare;  // foot travel in stance
constexpr double ToeReach = 6.5;
constexpr double HeelReach = -3.0;
constexpr double HeelOff = 0.42;  // phase where the heel leaves the ground
constexpr double ToeOffAngle = 38;
constexpr double HeelStrikeAngle = -16;
constexpr double HeelRoll = 0.08;

struct FootPose {
    Vec ankle;
    double angle;  // positive: toe down
};

FootPose StanceFoot(double hipX, double q) {
    const double flatX = hipX + Stride / 2 - Stride * q / StanceShare;
    const Vec flatAnkle{flatX, Ground - SoleDrop};
    if (q < HeelRoll) {  // rolling onto the sole round the heel
        const double angle = HeelStrikeAngle * (1 - q / HeelRoll);
        const Vec heel = flatAnkle + Vec{HeelReach, SoleDrop};
        return {heel - Rotate({HeelReach, SoleDrop}, angle), angle};
    }
    if (q > HeelOff) {  // rising onto the toe
        const double angle = ToeOffAngle * (q - HeelOff) / (StanceShare - HeelOff);
        const Vec toe = flatAnkle + Vec{ToeReach, SoleDrop};
        return {toe - Rotate({ToeReach, SoleDrop}, angle), angle};
    }
    return {flatAnkle, 0};
}

FootPose Foot(double hipX, double q) {
    q -= std::floor(q);
    if (q < StanceShare) return StanceFoot(hipX, q);
    const double u = (q - StanceShare) / (1 - StanceShare);
    const FootPose from = StanceFoot(hipX, StanceShare);
    const FootPose to = StanceFoot(hipX, 0);
    FootPose pose;
    pose.ankle = Lerp(from.ankle, to.ankle, Smooth(u));
    pose.ankle.y -= 8 * std::sin(Pi * std::pow(u, 0.8));
    pose.angle = from.angle + (to.angle - from.angle) * Smooth(u);
    return pose;
}

void DrawLeg(Painter& paint, Vec hip, double q, bool far) {
    const FootPose foot = Foot(hip.x, q);
    const Vec knee = Joint(hip, foot.ankle, 24, 23, +1);
    Mask leg;
    leg.Capsule(hip, knee, 3.4);
    leg.Capsule(knee, foot.ankle, 2.7);
    paint.Paint(leg, Cloth, far);

    Mask boot;
    const Vec shinDir = (foot.ankle - knee) * (1 / Length(foot.ankle - knee));
    boot.Capsule(foot.ankle - shinDir * 8, foot.ankle, 3.1);
    std::vector<Vec> sole;
    for (Vec p : {Vec{-3.8, -1.5}, Vec{2.5, -2.0}, Vec{ToeReach + 1.0, 0.8}, Vec{ToeReach + 1.0, SoleDrop},
                  Vec{HeelReach - 0.8, SoleDrop}})
        sole.push_back(foot.ankle + Rotate(p, foot.angle));
    boot.Polygon(sole);
    paint.Paint(boot, Leather, far);

    Mask guard;  // knee guard
    guard.Disc(knee + Vec{0.8, 0}, 1.9);
    paint.Paint(guard, Steel, far);
}

}  // namespace

IndexedImage DrawWarrior(int frame) {
    IndexedImage image;
    image.width = W;
    image.height = H;
    image.pixels.assign(W * H, 0);
    image.palette = BasePalette();
    image.transparent = 0;
    Painter paint(image);

    const double p = static_cast<double>(frame) / WarriorFrames;
    const double farQ = p;  // far leg strikes the ground at p = 0
    const double nearQ = p + 0.5;
    // Lowest in double support, highest over the planted foot.
    const double bob = 1.6 * std::cos(4 * Pi * (p - 0.05));
    const Vec hip{57, 55.5 + bob};
    const Vec shoulder = hip + Vec{3, -23};
    const Vec headCentre = hip + Vec{6, -33};
    const double swing = std::cos(2 * Pi * p);  // +1: near arm forward

    // Cape, behind everything, its hem trailing and rippling.
    {
        Mask cape;
        const double ripple = std::sin(2 * Pi * (2 * p));
        cape.Polygon({shoulder + Vec{-4, -2}, shoulder + Vec{1, -1}, hip + Vec{-3, 4}, hip + Vec{-7 + ripple, 22},
                      hip + Vec{-13 - ripple, 20 + ripple}, hip + Vec{-17 + 1.5 * ripple, 15}, hip + Vec{-11, -6}});
        paint.Paint(cape, Cape);
    }

    // Far arm holding the shield in front of the chest.
    const Vec farShoulder = shoulder + Vec{-2, 1};
    const Vec farElbow = farShoulder + Hanging(30 - 4 * swing) * 13;
    const Vec farHand = farElbow + Hanging(100 - 3 * swing) * 11;
    {
        Mask arm;
        arm.Capsule(farShoulder, farElbow, 2.6);
        arm.Capsule(farElbow, farHand, 2.3);
        paint.Paint(arm, Skin, true);
        Mask shield;
        const Vec c = farHand + Vec{4, -1};
        shield.Ellipse(c, 6.5, 13.5);
        paint.Paint(shield, Shield);
        Mask rim;  // rim band on the facing edge
        rim.Ellipse(c, 6.5, 13.5);
        Mask inner;
        inner.Ellipse(c + Vec{-0.5, 0}, 5.0, 12.0);
        for (int i = 0; i < W * H; ++i) rim.on[i] = rim.on[i] && !inner.on[i];
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (rim.At(x, y)) paint.Set(x, y, Index(Gold, x + 0.5 < c.x ? Dark : Mid));
        Mask boss;
        boss.Disc(c + Vec{1, 0}, 2.4);
        paint.Paint(boss, Gold);
        // Emblem: a pale bar across the face.
        for (int dy = -9; dy <= 9; ++dy)
            if (std::abs(dy) > 3) paint.Set(c + Vec{1, static_cast<double>(dy)}, Index(Shield, Light));
    }

    DrawLeg(paint, hip + Vec{-1, 0}, farQ, true);
    DrawLeg(paint, hip + Vec{1, 0}, nearQ, false);

    // Tunic skirt over both thighs; its hem follows the legs a little.
    {
        const double lean = 1.5 * std::sin(2 * Pi * p);
        Mask skirt;
        skirt.Polygon({hip + Vec{-7, -5}, hip + Vec{6, -5}, hip + Vec{8.5 + lean, 8}, hip + Vec{-8.5 + lean, 8}});
        paint.Paint(skirt, Tunic);
        for (double dx : {-4.0, 0.0, 4.0})  // pleats
            for (int dy = 2; dy <= 7; ++dy)
                paint.Set(hip + Vec{dx + lean * dy / 8.0, static_cast<double>(dy)}, Index(Tunic, Dark));
    }

    // Torso: mail shirt with a steel breastplate, belt.
    {
        Mask torso;
        torso.Polygon({shoulder + Vec{-6, 0}, shoulder + Vec{-3, -3}, shoulder + Vec{4, -3}, shoulder + Vec{7, 1},
                       hip + Vec{7, -8}, hip + Vec{6, -3}, hip + Vec{-7, -3}, hip + Vec{-8, -12}});
        paint.Paint(torso, Tunic);
        Mask plate;
        plate.Polygon({shoulder + Vec{-1, -2}, shoulder + Vec{4, -2}, shoulder + Vec{7, 2}, hip + Vec{7, -8},
                       hip + Vec{5, -5}, hip + Vec{-3, -5}, shoulder + Vec{-2, 6}});
        paint.Paint(plate, Steel);
        paint.Set(shoulder + Vec{5, 2}, Gleam);
        Mask belt;
        belt.Polygon({hip + Vec{-8, -6}, hip + Vec{7, -6}, hip + Vec{7, -2.5}, hip + Vec{-8, -2.5}});
        paint.Paint(belt, Leather);
        Mask buckle;
        buckle.Polygon({hip + Vec{3, -6}, hip + Vec{6, -6}, hip + Vec{6, -3}, hip + Vec{3, -3}});
        paint.Paint(buckle, Gold);
    }

    // Head: neck, face, helmet with nose guard and a crest.
    {
        Mask neck;
        neck.Capsule(shoulder + Vec{1, -2}, headCentre + Vec{-1, 4}, 2.8);
        paint.Paint(neck, Skin);
        Mask head;
        head.Disc(headCentre, 7.2);
        head.Disc(headCentre + Vec{3.2, 3.8}, 3.6);  // jaw
        head.Disc(headCentre + Vec{7.0, 1.6}, 1.3);  // nose
        paint.Paint(head, Skin);
        paint.Set(headCentre + Vec{4.5, 0.5}, Eye);
        paint.Set(headCentre + Vec{4.5, 1.5}, Eye);
        paint.Set(headCentre + Vec{5.5, 5.0}, Index(Skin, Dark));  // mouth

        Mask helmet;
        helmet.Add(headCentre.x - 9, headCentre.y - 9, headCentre.x + 9, headCentre.y + 9, [&](Vec q) {
            const Vec d = q - headCentre - Vec{-0.5, -0.5};
            const bool dome = Length(d) <= 8.4 && d.y <= -0.5;
            const bool nape = Length(d) <= 8.4 && d.x <= -2.5 && d.y <= 6;  // back and neck guard
            const bool cheek = d.x >= -3 && d.x <= 1.5 && d.y <= 4 && Length(d) <= 8.4;
            return dome || nape || cheek;
        });
        helmet.Capsule(headCentre + Vec{7, -1}, headCentre + Vec{7.5, 3}, 1.0);  // nose guard
        paint.Paint(helmet, Steel);
        for (int dx = -7; dx <= 8; ++dx)  // brow band
            paint.Set(headCentre + Vec{static_cast<double>(dx), -1.0}, Index(Steel, Dark));
        paint.Set(headCentre + Vec{-2, -6}, Gleam);
        paint.Set(headCentre + Vec{-1, -6}, Gleam);

        const double sway = 1.2 * std::sin(2 * Pi * (2 * p) - 0.8);
        Mask crest;
        crest.Capsule(headCentre + Vec{4, -8}, headCentre + Vec{-2, -10.5}, 2.2);
        crest.Capsule(headCentre + Vec{-2, -10.5}, headCentre + Vec{-9, -8}, 2.4);
        crest.Capsule(headCentre + Vec{-9, -8}, headCentre + Vec{-14 + sway, -1 + sway}, 2.0);
        paint.Paint(crest, Tunic);
    }

    // Near arm with the sword, swinging against the near leg.
    {
        const double upperAngle = 20 * swing;
        const Vec elbow = shoulder + Hanging(upperAngle) * 12.5;
        const Vec hand = elbow + Hanging(upperAngle + 35 + 15 * (swing + 1) / 2) * 11;
        Mask arm;
        arm.Capsule(shoulder, elbow, 2.7);
        arm.Capsule(elbow, hand, 2.4);
        paint.Paint(arm, Skin);
        Mask bracer;
        bracer.Capsule(Lerp(elbow, hand, 0.35), Lerp(elbow, hand, 0.85), 2.6);
        paint.Paint(bracer, Leather);
        Mask pauldron;
        pauldron.Add(shoulder.x - 6, shoulder.y - 6, shoulder.x + 6, shoulder.y + 6, [&](Vec q) {
            const Vec d = q - shoulder;
            return Length(d) <= 5.0 && d.y <= 2.5;
        });
        paint.Paint(pauldron, Steel);

        // Sword: pommel below the fist, blade pointing up and forward.
        const Vec blade = Rotate({0, -1}, 38 + 10 * swing);
        const Vec across{-blade.y, blade.x};
        Mask grip;
        grip.Capsule(hand - blade * 4.5, hand + blade * 2, 1.2);
        paint.Paint(grip, Leather);
        Mask pommel;
        pommel.Disc(hand - blade * 5.5, 1.7);
        paint.Paint(pommel, Gold);
        Mask fist;
        fist.Disc(hand, 2.6);
        paint.Paint(fist, Skin);
        Mask sword;
        const Vec base = hand + blade * 3.5;
        sword.Polygon({base + across * 1.6, base + blade * 24 + across * 1.2, base + blade * 28,
                       base + blade * 24 - across * 1.2, base - across * 1.6});
        paint.Paint(sword, Steel);
        for (int k = 3; k < 23; k += 1) paint.Set(base + blade * k + across * 0.2, Index(Steel, Light));
        Mask guardBar;
        guardBar.Capsule(base - across * 4, base + across * 4, 1.1);
        paint.Paint(guardBar, Gold);
    }
    return image;
}

IndexedImage ScaleNearest(const IndexedImage& image, int factor) {
    IndexedImage out = image;
    out.width = image.width * factor;
    out.height = image.height * factor;
    out.pixels.assign(size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[size_t(y) * out.width + x] = image.pixels[size_t(y / factor) * image.width + x / factor];
    return out;
}

}  // namespace frames
