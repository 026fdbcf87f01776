#pragma once
// CBorder3D: three-dimensional frames and bevels drawn with plain lines.
//
// The client is the control the frame is about, the canvas the surface the lines go on. The
// class switches the canvas to twips while it draws, reads the client's position and size in
// that unit, and puts the canvas's scale mode back afterwards. Besides bevels inside a whole
// surface it frames a single control (one-pixel inset or raised line, etched groove, bevel
// pair) or a rectangle given by coordinates.
#include "platform/filesystem/errors.h"
#include <QString>

namespace core {

// Scale modes of a canvas.
constexpr int vbUser = 0;
constexpr int vbTwips = 1;
constexpr int vbPixels = 3;

// System colours as the runtime wrote them: the high bit set, the colour's number below.
constexpr long vbButtonFace = 0x8000000FL;   // 15
constexpr long vbButtonShadow = 0x80000010L; // 16
constexpr long vb3DHighlight = 0x80000014L;  // 20

// The runtime's base of object errors.
constexpr int vbObjectError = -2147221504;

// The surface the lines go on.
class BevelCanvas {
  public:
    virtual ~BevelCanvas() = default;
    virtual int ScaleMode() const = 0;
    virtual void setScaleMode(int mode) = 0;
    // A line from (x1, y1) towards (x2, y2), or with box an unfilled rectangle with these
    // corners, in the given colour; coordinates in the canvas's scale mode.
    virtual void Line(int x1, int y1, int x2, int y2, long colour, bool box) = 0;
};

// The control or window the frame is about.
class BevelClient {
  public:
    virtual ~BevelClient() = default;
    // Position and size in the units of the container's current scale mode.
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Inner size in the client's own scale mode.
    virtual int ScaleWidth() const = 0;
    virtual int ScaleHeight() const = 0;
    // The container as a canvas; nullptr when it has none that can be drawn on.
    virtual BevelCanvas* Parent() = 0;
    // The client itself as a canvas; nullptr when it cannot be drawn on.
    virtual BevelCanvas* Surface() = 0;
};

// The error Refresh raises: a number, the source "CBorder3D" and a description.
class BevelError : public plat::RuntimeError {
  public:
    using plat::RuntimeError::RuntimeError;
    QString source() const { return QStringLiteral("CBorder3D"); }
    QString description() const { return text(); }
};

class CBorder3D {
  public:
    CBorder3D();

    // Bevel kinds.
    static constexpr int BevelNone = 0;
    static constexpr int BevelInset = 1;
    static constexpr int BevelRaised = 2;

    // Error numbers of Refresh.
    static constexpr int ErrNotSet = vbObjectError + 1024;    // neither canvas nor client
    static constexpr int ErrAmbiguous = vbObjectError + 1025; // no canvas to be found

    void setClient(BevelClient* client) { client_ = client; }
    BevelClient* Client() const { return client_; }
    void setCanvas(BevelCanvas* canvas) { canvas_ = canvas; }
    BevelCanvas* Canvas() const { return canvas_; }

    // Out-of-range assignments are ignored: the old value stays.
    void setStyle3D(int v); // 0 to 8
    int Style3D() const { return style3D_; }
    void setBevelInner(int v); // 0 to 2
    int BevelInner() const { return bevelInner_; }
    void setBevelOuter(int v); // 0 to 2
    int BevelOuter() const { return bevelOuter_; }
    void setBevelWidth(int v); // pixels, more than 0
    int BevelWidth() const { return bevelWidth_; }
    void setBorderWidth(int v); // pixels, 0 or more
    int BorderWidth() const { return borderWidth_; }

    // The rectangle of styles 6 to 8, in twips.
    void setLeft(int v) { left_ = v; }
    int Left() const { return left_; }
    void setTop(int v) { top_ = v; }
    int Top() const { return top_; }
    void setWidth(int v) { width_ = v; }
    int Width() const { return width_; }
    void setHeight(int v) { height_ = v; }
    int Height() const { return height_; }

    void setHighlight(long c) { highlight_ = c; }
    long Highlight() const { return highlight_; }
    void setShadow(long c) { shadow_ = c; }
    long Shadow() const { return shadow_; }
    void setBackground(long c) { background_ = c; }
    long Background() const { return background_; }
    void setActOnNone(int v) { actOnNone_ = v; }
    int ActOnNone() const { return actOnNone_; }

    // Draws the frame chosen by Style3D. Throws BevelError, before anything is drawn, when no
    // canvas can be found or a frame about the client has none; a canvas found through the
    // client stays set.
    void Refresh();

  private:
    void draw();
    void frameClient(long boxColour);
    void bevelPair();
    void bevel(int kind);

    BevelClient* client_ = nullptr;
    BevelCanvas* canvas_ = nullptr;
    int style3D_ = 0;
    int bevelInner_ = BevelNone;
    int bevelOuter_ = BevelRaised;
    int bevelWidth_ = 3;
    int borderWidth_ = 2;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    long highlight_ = vb3DHighlight;
    long shadow_ = vbButtonShadow;
    long background_ = vbButtonFace;
    int actOnNone_ = 0;

    int tppX_, tppY_;                       // twips per pixel of the screen
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0; // working rectangle, twips
};

} // namespace core
