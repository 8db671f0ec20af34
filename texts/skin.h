// skin.h -- the wizard's pictures, title fonts and white background brush, built once from "res.vndt"
#pragma once

#include <cstdint>
#include <string>

#include "tree/data_tree.h"

#ifdef _WIN32
#include <windows.h>
#else
// Portable code (the setup start) only passes the skin's handles on.
typedef struct HBITMAP__* HBITMAP;
typedef struct HFONT__* HFONT;
typedef struct HBRUSH__* HBRUSH;
typedef struct HDC__* HDC;
#endif

// A decoded picture: a DIB section whose rows lie bottom-up in `bits`.
// 32-bit pictures hold premultiplied colour.
struct SkinImage {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int pitch = 0;
    void* bits = nullptr;
    bool hasAlpha = false;  // drawn with per-pixel alpha, else copied
};

// Creates the white brush, then reads "images", "fonts" and "colors" in that
// order, stopping at the first of them that is missing. Pictures that do not
// decode and fonts that cannot be created are left out. A null tree gives
// the brush only.
void LoadSkin(const DataNode* tree);

// Releases the pictures and fonts; the brush and the colours stay until the
// process ends. Safe to call when nothing was loaded.
void UnloadSkin();

// Names compare byte for byte; null when absent or unloaded. Fonts stay the
// skin's: a control given one with WM_SETFONT does not own it.
const SkinImage* FindSkinImage(std::string_view name);
HFONT FindSkinFont(std::string_view name);
bool FindSkinColor(std::string_view name, uint32_t& color);
HBRUSH GetSkinBrush();

// The whole picture at its own size with its top-left corner at x, y:
// blended when it has alpha, else copied. A null image draws nothing.
void DrawSkinImage(const SkinImage* image, HDC dc, int x, int y);

// Back to the process's start state, brush and colours included (tests).
void ResetSkin();
