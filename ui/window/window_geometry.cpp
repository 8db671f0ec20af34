// window_geometry.cpp -- the arithmetic of window placement
#include "ui/window/window_geometry.h"

namespace UI {

namespace {

// Integer division truncates toward zero, as in the platform's own dialog
// centring, so our dialogs land on the pixel other dialogs centred on the
// same rectangle do. It differs from rounding down for rectangles on
// monitors left of or above the primary one, whose coordinates are negative.
int CenteredStart(int low, int high, int size) {
    return (low + high) / 2 - size / 2;
}

int KeepInside(int start, int size, int low, int high) {
    if (start + size > high) start = high - size;
    if (start < low) start = low;
    return start;
}

}  // namespace

Point CenteredPosition(const Rect& centring, const Rect& workArea, int width, int height) {
    Point p;
    p.x = CenteredStart(centring.left, centring.right, width);
    p.y = CenteredStart(centring.top, centring.bottom, height);
    p.x = KeepInside(p.x, width, workArea.left, workArea.right);
    p.y = KeepInside(p.y, height, workArea.top, workArea.bottom);
    return p;
}

}  // namespace UI
