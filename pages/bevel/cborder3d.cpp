/*
 * Keeps frame settings, checked on assignment, and turns them into Line calls on a canvas. Refresh
 * finds a canvas through the client when none is set, and checks that a client is there when the
 * style needs one. It switches the canvas to twips and lets draw pick the style. frameClient,
 * bevelPair and bevel share the working rectangle x1_ to y2_, and the scale mode is restored even
 * if drawing throws.
 */
#include "cborder3d.h"
#include "platform/desktop/screen.h"

namespace core {

// Twips per pixel are read once here and used for every one-pixel step.
CBorder3D::CBorder3D() : tppX_(plat::TwipsPerPixelX), tppY_(plat::TwipsPerPixelY) {}

void CBorder3D::setStyle3D(int v) {
    if (v >= 0 && v <= 8) style3D_ = v;
}
void CBorder3D::setBevelInner(int v) {
    if (v >= BevelNone && v <= BevelRaised) bevelInner_ = v;
}
void CBorder3D::setBevelOuter(int v) {
    if (v >= BevelNone && v <= BevelRaised) bevelOuter_ = v;
}
void CBorder3D::setBevelWidth(int v) {
    if (v > 0) bevelWidth_ = v;
}
void CBorder3D::setBorderWidth(int v) {
    if (v >= 0) borderWidth_ = v;
}

void CBorder3D::Refresh() {
    if (!canvas_) {
        if (!client_)
            throw BevelError(ErrNotSet, QStringLiteral(" Canvas and/or Client Properties not set."));
        BevelCanvas* found = nullptr;
        // Styles 0 to 3 draw on the client's container and 5 on the client itself. 4 and 6 to 8
        // find nothing and raise ErrAmbiguous.
        if (style3D_ <= 3)
            found = client_->Parent();
        else if (style3D_ == 5)
            found = client_->Surface();
        if (!found) throw BevelError(ErrAmbiguous, QStringLiteral("Canvas Property ambiguous."));
        canvas_ = found;
    }
    // A frame about the client needs one, also when the canvas was given.
    const bool needsClient = (style3D_ >= 1 && style3D_ <= 5) || (style3D_ == 0 && actOnNone_);
    if (needsClient && !client_)
        throw BevelError(ErrNotSet, QStringLiteral(" Canvas and/or Client Properties not set."));
    // A pixel canvas (3) draws in twips (1) and is set back to 3, also when draw throws.
    const int mode = canvas_->ScaleMode();
    canvas_->setScaleMode(vbTwips);
    try {
        draw();
    } catch (...) {
        canvas_->setScaleMode(mode);
        throw;
    }
    canvas_->setScaleMode(mode);
}

// The rectangle one pixel around the client, boxed in the colour.
void CBorder3D::frameClient(long boxColour) {
    const int p = tppX_, q = tppY_;
    // With Left 300, Width 1500 and 15 twips per pixel, x1_ is 285 and x2_ is 1800, one pixel
    // outside each side.
    x1_ = client_->Left() - p;
    x2_ = x1_ + client_->Width() + p;
    y1_ = client_->Top() - q;
    y2_ = y1_ + client_->Height() + q;
    canvas_->Line(x1_, y1_, x2_, y2_, boxColour, true);
}

void CBorder3D::draw() {
    const int p = tppX_, q = tppY_;
    switch (style3D_) {
    case 0:
        if (actOnNone_) frameClient(background_);
        break;
    case 1:
        frameClient(shadow_);
        // Light goes over the shadow box's right and bottom edges. The extra pixel covers the end
        // point that a line leaves out.
        canvas_->Line(x2_, y1_, x2_, y2_ + q, highlight_, false);
        canvas_->Line(x1_, y2_, x2_ + p, y2_, highlight_, false);
        break;
    case 2:
        frameClient(shadow_);
        canvas_->Line(x1_, y1_, x2_ + p, y1_, highlight_, false);
        canvas_->Line(x1_, y1_, x1_, y2_ + q, highlight_, false);
        break;
    case 3:
    case 6: {
        const bool c = style3D_ == 3;
        const int L = c ? client_->Left() : left_, T = c ? client_->Top() : top_;
        const int W = c ? client_->Width() : width_, H = c ? client_->Height() : height_;
        x1_ = L - 2 * p;
        y1_ = T - 2 * q;
        x2_ = x1_ + W + 2 * p;
        y2_ = y1_ + H + 2 * q;
        // An etched groove: a shadow box two pixels outside, then a light box one pixel down and
        // right of it.
        canvas_->Line(x1_, y1_, x2_, y2_, shadow_, true);
        canvas_->Line(x1_ + p, y1_ + q, x2_ + p, y2_ + q, highlight_, true);
        break;
    }
    case 4:
    case 7: {
        const bool c = style3D_ == 4;
        const int L = c ? client_->Left() : left_, T = c ? client_->Top() : top_;
        const int W = c ? client_->Width() : width_, H = c ? client_->Height() : height_;
        // With both bevels the width is border plus two bevels, 2 + 2×3 = 8 pixels by default.
        // With L 1500, W 3000 and 15 twips, x1_ is 1380 and x2_ is 4605, which adds 16 pixels to
        // the width.
        const int d = bevelInner_ && bevelOuter_ ? borderWidth_ + 2 * bevelWidth_ : bevelWidth_;
        x1_ = L - d * p;
        y1_ = T - d * q;
        x2_ = W + 2 * d * p + x1_ - p;
        y2_ = H + 2 * d * q + y1_ - q;
        bevelPair();
        break;
    }
    case 5:
        x1_ = 0;
        y1_ = 0;
        x2_ = client_->ScaleWidth() - p;
        y2_ = client_->ScaleHeight() - q;
        bevelPair();
        break;
    case 8:
        x1_ = left_;
        y1_ = top_;
        x2_ = x1_ + width_ - p;
        y2_ = y1_ + height_ - q;
        bevelPair();
        break;
    }
}

void CBorder3D::bevelPair() {
    if (bevelOuter_ == BevelNone) {
        bevel(bevelInner_);
        return;
    }
    bevel(bevelOuter_);
    // The defaults move the inner bevel 3 + 2 = 5 pixels, or 75 twips, in on each side.
    const int n = bevelWidth_ + borderWidth_;
    x1_ += n * tppX_;
    y1_ += n * tppY_;
    x2_ -= n * tppX_;
    y2_ -= n * tppY_;
    bevel(bevelInner_);
}

// Four lines per step inwards; the right edge runs one pixel further down than the left one.
void CBorder3D::bevel(int kind) {
    if (kind != BevelRaised && kind != BevelInset) return;
    const int q = tppY_;
    // Each step draws one rectangle a pixel further in, so a width of 3 gives three. Raised puts
    // light on the top and left, and inset swaps the colours.
    for (int i = 0; i < bevelWidth_; ++i) {
        const int a = i * tppX_, b = i * tppY_;
        const int l = x1_ + a, t = y1_ + b, r = x2_ - a, btm = y2_ - b;
        if (kind == BevelRaised) {
            canvas_->Line(l, t, r, t, highlight_, false);    // top
            canvas_->Line(l, t, l, btm, highlight_, false);  // left
            canvas_->Line(l, btm, r, btm, shadow_, false);   // bottom
            canvas_->Line(r, t, r, btm + q, shadow_, false); // right
        } else {
            canvas_->Line(l, btm, r, btm, highlight_, false);   // bottom
            canvas_->Line(r, t, r, btm + q, highlight_, false); // right
            canvas_->Line(l, t, r, t, shadow_, false);          // top
            canvas_->Line(l, t, l, btm, shadow_, false);        // left
        }
    }
}

} // namespace core
