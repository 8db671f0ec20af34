// window_geometry.h -- the arithmetic of window placement, free of Win32 so it is tested natively
#pragma once

namespace UI {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Point {
    int x = 0;
    int y = 0;
};

// Top-left corner for a window of width x height centred on `centring` and
// then pushed back inside `workArea` (right and bottom edges first, so a
// window larger than the area keeps its left and top edges visible).
Point CenteredPosition(const Rect& centring, const Rect& workArea, int width, int height);

}  // namespace UI
