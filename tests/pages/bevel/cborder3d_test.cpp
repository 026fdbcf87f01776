// The bevel drawer, checked by the exact lines it hands its canvas, and a dialog's frame as it
// appears on the screen.
#include "pages/bevel/bevelleddialog.h"
#include "pages/bevel/cborder3d.h"
#include <QImage>
#include <QPalette>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using core::BevelCanvas;
using core::BevelClient;
using core::BevelError;
using core::CBorder3D;

namespace {

constexpr int P = 15; // twips per pixel
constexpr long Hi = core::vb3DHighlight;
constexpr long Sh = core::vbButtonShadow;

// A line as the canvas received it, in pixels.
struct Drawn {
    int x1, y1, x2, y2;
    long colour;
    bool box = false;
    bool operator==(const Drawn&) const = default;
};
void PrintTo(const Drawn& d, std::ostream* os) {
    *os << (d.box ? "box " : "line ") << "(" << d.x1 << "," << d.y1 << ")-(" << d.x2 << "," << d.y2 << ") "
        << std::hex << d.colour;
}

// Records lines in pixels (the class draws in twips) with the scale mode in force.
class FakeCanvas : public BevelCanvas {
  public:
    int mode = core::vbPixels;
    std::vector<Drawn> lines;
    std::vector<int> modes;
    int ScaleMode() const override { return mode; }
    void setScaleMode(int m) override { mode = m; }
    void Line(int x1, int y1, int x2, int y2, long colour, bool box) override {
        modes.push_back(mode);
        EXPECT_EQ(x1 % P, 0);
        EXPECT_EQ(y2 % P, 0);
        lines.push_back({x1 / P, y1 / P, x2 / P, y2 / P, colour, box});
    }
};

// A control of the given pixel geometry inside a container canvas; it reports its position in
// the container's units and its inner size in its own, as controls do.
class FakeClient : public BevelClient {
  public:
    FakeClient(FakeCanvas* container, int x, int y, int w, int h)
        : container_(container), x_(x), y_(y), w_(w), h_(h) {}
    FakeCanvas self;
    int Left() const override { return outer(x_); }
    int Top() const override { return outer(y_); }
    int Width() const override { return outer(w_); }
    int Height() const override { return outer(h_); }
    int ScaleWidth() const override { return self.mode == core::vbTwips ? w_ * P : w_; }
    int ScaleHeight() const override { return self.mode == core::vbTwips ? h_ * P : h_; }
    BevelCanvas* Parent() override { return container_; }
    BevelCanvas* Surface() override { return &self; }

  private:
    int outer(int px) const { return container_ && container_->mode == core::vbTwips ? px * P : px; }
    FakeCanvas* container_;
    int x_, y_, w_, h_;
};

// A 100 x 80 pixel surface: the outer raised bevel at its edge, three pixels wide.
const std::vector<Drawn> outerRaised = {
    {0, 0, 99, 0, Hi}, {0, 0, 0, 79, Hi}, {0, 79, 99, 79, Sh}, {99, 0, 99, 80, Sh},
    {1, 1, 98, 1, Hi}, {1, 1, 1, 78, Hi}, {1, 78, 98, 78, Sh}, {98, 1, 98, 79, Sh},
    {2, 2, 97, 2, Hi}, {2, 2, 2, 77, Hi}, {2, 77, 97, 77, Sh}, {97, 2, 97, 78, Sh},
};
// The second bevel, five pixels in: inset (bottom and right light first) or raised.
const std::vector<Drawn> innerInset = {
    {5, 74, 94, 74, Hi}, {94, 5, 94, 75, Hi}, {5, 5, 94, 5, Sh}, {5, 5, 5, 74, Sh},
    {6, 73, 93, 73, Hi}, {93, 6, 93, 74, Hi}, {6, 6, 93, 6, Sh}, {6, 6, 6, 73, Sh},
    {7, 72, 92, 72, Hi}, {92, 7, 92, 73, Hi}, {7, 7, 92, 7, Sh}, {7, 7, 7, 72, Sh},
};
const std::vector<Drawn> innerRaised = {
    {5, 5, 94, 5, Hi}, {5, 5, 5, 74, Hi}, {5, 74, 94, 74, Sh}, {94, 5, 94, 75, Sh},
    {6, 6, 93, 6, Hi}, {6, 6, 6, 73, Hi}, {6, 73, 93, 73, Sh}, {93, 6, 93, 74, Sh},
    {7, 7, 92, 7, Hi}, {7, 7, 7, 72, Hi}, {7, 72, 92, 72, Sh}, {92, 7, 92, 73, Sh},
};
// A single inset bevel at the very edge.
const std::vector<Drawn> edgeInset = {
    {0, 79, 99, 79, Hi}, {99, 0, 99, 80, Hi}, {0, 0, 99, 0, Sh}, {0, 0, 0, 79, Sh},
    {1, 78, 98, 78, Hi}, {98, 1, 98, 79, Hi}, {1, 1, 98, 1, Sh}, {1, 1, 1, 78, Sh},
    {2, 77, 97, 77, Hi}, {97, 2, 97, 78, Hi}, {2, 2, 97, 2, Sh}, {2, 2, 2, 77, Sh},
};

std::vector<Drawn> join(std::initializer_list<std::vector<Drawn>> parts) {
    std::vector<Drawn> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The set-up every bevelled dialog makes, on the given client and canvas.
void dialogSettings(CBorder3D& b, BevelClient* client, BevelCanvas* canvas, int inner) {
    b.setClient(client);
    b.setCanvas(canvas);
    b.setStyle3D(5);
    b.setBevelOuter(2);
    b.setBevelInner(inner);
    b.setBevelWidth(3);
    b.setBorderWidth(2);
}

TEST(CBorder3D, Style5DrawsTheBevelPairInsideTheSurfaceInOrder) {
    struct Case {
        const char* what;
        int outer, inner;
        std::vector<Drawn> lines;
    };
    const Case cases[] = {
        {"settings, search, attributes: raised and inset", 2, 1, join({outerRaised, innerInset})},
        {"exit, properties, swap: raised twice", 2, 2, join({outerRaised, innerRaised})},
        {"no outer bevel: the inner one at the very edge", 0, 1, edgeInset},
        {"no inner bevel: the outer one only", 2, 0, outerRaised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClient dialog(nullptr, 40, 30, 100, 80);
        CBorder3D b;
        dialogSettings(b, &dialog, &dialog.self, c.inner);
        b.setBevelOuter(c.outer);
        b.Refresh();
        EXPECT_EQ(dialog.self.lines, c.lines);
        // Drawn in twips; the canvas is back in its own mode afterwards.
        EXPECT_EQ(dialog.self.modes, std::vector<int>(c.lines.size(), core::vbTwips));
        EXPECT_EQ(dialog.self.mode, core::vbPixels);
    }
}

TEST(CBorder3D, DefaultsAndAssignmentsOutOfRangeKeepTheOldValue) {
    CBorder3D b;
    EXPECT_EQ(b.Style3D(), 0);
    EXPECT_EQ(b.BevelInner(), 0);
    EXPECT_EQ(b.BevelOuter(), 2);
    EXPECT_EQ(b.BevelWidth(), 3);
    EXPECT_EQ(b.BorderWidth(), 2);
    EXPECT_EQ(b.Highlight(), 0x80000014L);
    EXPECT_EQ(b.Shadow(), 0x80000010L);
    EXPECT_EQ(b.Background(), 0x8000000FL);
    EXPECT_EQ(b.ActOnNone(), 0);
    EXPECT_EQ(b.Client(), nullptr);
    EXPECT_EQ(b.Canvas(), nullptr);

    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        int accepted;                  // assigned first and kept
        std::vector<int> ignored;      // then each of these leaves it unchanged
        std::vector<int> alsoAccepted; // the edges of the range
    };
    const Case cases[] = {
        {"Style3D", [&](int v) { b.setStyle3D(v); }, [&] { return b.Style3D(); }, 4, {9, -1, 100}, {0, 8}},
        {"BevelInner",
         [&](int v) { b.setBevelInner(v); },
         [&] { return b.BevelInner(); },
         1,
         {3, -1},
         {0, 2}},
        {"BevelOuter",
         [&](int v) { b.setBevelOuter(v); },
         [&] { return b.BevelOuter(); },
         1,
         {3, -1},
         {0, 2}},
        {"BevelWidth",
         [&](int v) { b.setBevelWidth(v); },
         [&] { return b.BevelWidth(); },
         3,
         {0, -2},
         {1, 40}},
        {"BorderWidth",
         [&](int v) { b.setBorderWidth(v); },
         [&] { return b.BorderWidth(); },
         2,
         {-1},
         {0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(c.accepted);
        for (int v : c.ignored) {
            c.set(v);
            EXPECT_EQ(c.get(), c.accepted) << v;
        }
        for (int v : c.alsoAccepted) {
            c.set(v);
            EXPECT_EQ(c.get(), v);
        }
    }
}

TEST(CBorder3D, CanvasFoundThroughTheClientOrAnError) {
    enum Given { Nothing, ClientOnly, CanvasOnly };
    enum Drawn { OnParent, OnClient, Fails };
    struct Case {
        int style;
        Given given;
        Drawn where;
        int error;
        const char* description;
    };
    const Case cases[] = {
        {1, ClientOnly, OnParent, 0, ""},
        {3, ClientOnly, OnParent, 0, ""},
        {5, ClientOnly, OnClient, 0, ""},
        {4, ClientOnly, Fails, -2147220479, "Canvas Property ambiguous."},
        {6, ClientOnly, Fails, -2147220479, "Canvas Property ambiguous."},
        {7, ClientOnly, Fails, -2147220479, "Canvas Property ambiguous."},
        {8, ClientOnly, Fails, -2147220479, "Canvas Property ambiguous."},
        {6, Nothing, Fails, -2147220480, " Canvas and/or Client Properties not set."},
        {5, Nothing, Fails, -2147220480, " Canvas and/or Client Properties not set."},
        {3, CanvasOnly, Fails, -2147220480, " Canvas and/or Client Properties not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " given " << c.given);
        FakeCanvas container, other;
        FakeClient client(&container, 20, 30, 40, 25);
        CBorder3D b;
        b.setStyle3D(c.style);
        b.setWidth(300);
        b.setHeight(300);
        if (c.given == ClientOnly) b.setClient(&client);
        if (c.given == CanvasOnly) b.setCanvas(&other);
        if (c.where == Fails) {
            try {
                b.Refresh();
                ADD_FAILURE() << "no error";
            } catch (const BevelError& e) {
                EXPECT_EQ(e.number(), c.error);
                EXPECT_EQ(e.source(), QStringLiteral("CBorder3D"));
                EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
            }
            // Nothing was touched.
            for (FakeCanvas* f : {&container, &client.self, &other}) {
                EXPECT_TRUE(f->lines.empty());
                EXPECT_EQ(f->mode, core::vbPixels);
            }
            EXPECT_EQ(b.Canvas(), c.given == CanvasOnly ? &other : nullptr);
            continue;
        }
        b.Refresh();
        FakeCanvas* used = c.where == OnParent ? &container : &client.self;
        FakeCanvas* unused = c.where == OnParent ? &client.self : &container;
        EXPECT_FALSE(used->lines.empty());
        EXPECT_TRUE(unused->lines.empty());
        EXPECT_EQ(used->mode, core::vbPixels);
        // The canvas found stays set: later refreshes draw there without asking again.
        EXPECT_EQ(b.Canvas(), used);
    }
}

TEST(CBorder3D, FramesAboutAClientLieOutsideIt) {
    // A control at (20, 30), 40 x 25 pixels, on a canvas that counts in pixels.
    struct Case {
        const char* what;
        int style, outer, inner;
        std::vector<Drawn> first; // the first lines drawn
        size_t count;
    };
    const Case cases[] = {
        // Both bevels: border plus two bevel widths (2 + 2 x 3 = 8) outside on the left and top.
        {"style 4, both bevels", 4, 2, 1, {{12, 22, 67, 22, Hi}, {12, 22, 12, 62, Hi}}, 24},
        {"style 4, one bevel", 4, 2, 0, {{17, 27, 62, 27, Hi}, {17, 27, 17, 57, Hi}}, 12},
        {"style 1, inset line",
         1,
         2,
         0,
         {{19, 29, 60, 55, Sh, true}, {60, 29, 60, 56, Hi}, {19, 55, 61, 55, Hi}},
         3},
        {"style 2, raised line",
         2,
         2,
         0,
         {{19, 29, 60, 55, Sh, true}, {19, 29, 61, 29, Hi}, {19, 29, 19, 56, Hi}},
         3},
        {"style 3, etched groove", 3, 2, 0, {{18, 28, 60, 55, Sh, true}, {19, 29, 61, 56, Hi, true}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCanvas container;
        FakeClient client(&container, 20, 30, 40, 25);
        CBorder3D b;
        b.setClient(&client);
        b.setCanvas(&container);
        b.setStyle3D(c.style);
        b.setBevelOuter(c.outer);
        b.setBevelInner(c.inner);
        b.Refresh();
        ASSERT_EQ(container.lines.size(), c.count);
        EXPECT_EQ(std::vector<Drawn>(container.lines.begin(), container.lines.begin() + long(c.first.size())),
                  c.first);
    }
}

TEST(CBorder3D, StyleNoneErasesTheFrameOnlyWhenAskedTo) {
    FakeCanvas container;
    FakeClient client(&container, 20, 30, 40, 25);
    CBorder3D b;
    b.setClient(&client);
    b.Refresh();
    EXPECT_TRUE(container.lines.empty());
    b.setActOnNone(1);
    b.Refresh();
    EXPECT_EQ(container.lines, (std::vector<Drawn>{{19, 29, 60, 55, core::vbButtonFace, true}}));
}

TEST(CBorder3D, RectangleStylesUseTheirOwnCoordinates) {
    FakeCanvas canvas;
    CBorder3D b;
    b.setCanvas(&canvas);
    b.setLeft(10 * P);
    b.setTop(20 * P);
    b.setWidth(30 * P);
    b.setHeight(40 * P);
    b.setBevelInner(0);
    b.setStyle3D(8);
    b.Refresh();
    ASSERT_EQ(canvas.lines.size(), 12u);
    EXPECT_EQ(canvas.lines[0], (Drawn{10, 20, 39, 20, Hi}));
    EXPECT_EQ(canvas.lines[3], (Drawn{39, 20, 39, 60, Sh}));
    canvas.lines.clear();
    b.setStyle3D(7);
    b.Refresh();
    EXPECT_EQ(canvas.lines[0], (Drawn{7, 17, 42, 17, Hi}));
    canvas.lines.clear();
    b.setStyle3D(6);
    b.Refresh();
    EXPECT_EQ(canvas.lines, (std::vector<Drawn>{{8, 18, 40, 60, Sh, true}, {9, 19, 41, 61, Hi, true}}));
}

// The classic grey palette: white light, grey dark, silver face.
void greyPalette(QWidget& w) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Light, QColor(255, 255, 255));
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::Button, QColor(192, 192, 192));
    w.setPalette(pal);
}

// The frame on a real dialog: the light and dark of its palette, each line without its end
// point, so that the dark right edge reaches the bottom corner.
TEST(BevelledDialog, PaintsARaisedEdgeAndAnInsetBevelFivePixelsIn) {
    core::BevelledDialog dlg(nullptr, CBorder3D::BevelInset);
    greyPalette(dlg);
    dlg.resize(100, 80);
    const QImage img = dlg.grab().toImage();
    ASSERT_EQ(img.size(), QSize(100, 80));
    const QRgb light = qRgb(255, 255, 255), dark = qRgb(128, 128, 128), face = qRgb(192, 192, 192);
    struct Px {
        int x, y;
        QRgb colour;
    };
    const Px pixels[] = {
        {0, 0, light},   {98, 0, light},  {99, 0, dark},  {0, 78, light}, {0, 79, dark},  {99, 79, dark},
        {2, 2, light},   {3, 3, face},    {4, 4, face},   {5, 5, dark},   {7, 40, dark},  {8, 40, face},
        {94, 74, light}, {92, 40, light}, {94, 75, face}, {50, 77, dark}, {50, 50, face},
    };
    for (const Px& p : pixels)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(dlg.bevel.Style3D(), 5);
    EXPECT_EQ(dlg.bevel.BevelInner(), CBorder3D::BevelInset);
}

// On a screen of two device pixels to the pixel every line of the frame is two device pixels
// wide: the frame looks as it does at one to one, with no gaps between its lines.
TEST(BevelledDialog, AtTwiceTheDensityEachLineFillsItsWholePixel) {
    core::BevelledDialog dlg(nullptr, CBorder3D::BevelInset);
    greyPalette(dlg);
    dlg.resize(60, 40);
    QImage once(dlg.size(), QImage::Format_RGB32);
    dlg.render(&once);
    QImage twice(dlg.size() * 2, QImage::Format_RGB32);
    twice.setDevicePixelRatio(2);
    dlg.render(&twice);
    int differing = 0;
    for (int y = 0; y < once.height(); ++y)
        for (int x = 0; x < once.width(); ++x)
            for (int d = 0; d < 4; ++d)
                if (twice.pixel(2 * x + d % 2, 2 * y + d / 2) != once.pixel(x, y) && ++differing <= 5)
                    ADD_FAILURE() << "device pixel " << d << " of " << x << "," << y;
    EXPECT_EQ(differing, 0);
}

} // namespace
