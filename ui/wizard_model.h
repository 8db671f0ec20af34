// wizard_model.h -- the wizard's arithmetic: button states, text keys, the layout and the frame's decisions
#pragma once

#include <cstddef>
#include "tree/text_string.h"

#include "engine/exit_code.h"
#include "ui/window/window_geometry.h"

// How one wizard button looks while a page is current. The caption is the
// text of the language-pack key spelled with textKey in decimal.
struct ButtonState {
    bool shown = true;
    bool enabled = true;
    int textKey = 0;
};

// "PS" becomes "PSU" in uninstall mode: the uninstall wizard has texts of its own.
VN::String PageTextKey(const char* key, bool uninstallMode);

// Placement of the frame's children in its client area of width x height.
struct FrameLayout {
    UI::Rect header;           // the header panel
    UI::Rect headerSeparator;  // the line under it
    UI::Rect fullPage;         // a page that is not framed
    UI::Rect buttonSeparator;  // the line above the buttons
};

FrameLayout LayoutFrame(int width, int height);
// A framed page keeps its size and is centred between the header and the buttons.
UI::Point FramedPagePosition(int width, int height, int pageWidth, int pageHeight);

// The start and finish pages' controls for a page client height.
struct WelcomeLayout {
    UI::Rect picture;
    UI::Rect title;
    UI::Rect body;
    UI::Rect launch;  // finish page only
};

WelcomeLayout LayoutWelcomePage(int height, bool finishPage);

// What the frame does with the Next command (IDOK) and the Cancel command.
struct FrameState {
    bool updateMode = false;
    bool uninstallMode = false;
    bool running = false;  // the worker of a run is busy
    bool onLastPage = false;
};

enum class NextAction { Ignore, GoNext, Close };
enum class CancelAction { Ignore, Ask, Close };

struct FrameDecision {
    NextAction next = NextAction::Ignore;
    CancelAction cancel = CancelAction::Ignore;
    bool openUninstallPage = false;  // "url_uninst" before closing
    ExitCode exitCode = ExitCode::Success;
};

FrameDecision DecideNext(const FrameState& state);
// After Ask, the answer Yes opens the cancel page and closes with exitCode.
FrameDecision DecideCancel(const FrameState& state);
