// wizard_model.cpp -- the wizard's arithmetic: button states, text keys, the layout and the frame's decisions
#include "ui/wizard_model.h"

namespace {

// Heights in pixels of the header panel, the line under it and the band of
// the wizard buttons at the bottom.
constexpr int kHeaderHeight = 58;
constexpr int kSeparatorHeight = 2;
constexpr int kButtonBand = 48;
constexpr int kPageTop = kHeaderHeight + kSeparatorHeight;

UI::Rect Place(int x, int y, int width, int height) {
    return UI::Rect{x, y, x + width, y + height};
}

}  // namespace

VN::String PageTextKey(const char* key, bool uninstallMode) {
    VN::String text = key;
    if (uninstallMode) text += 'U';
    return text;
}

FrameLayout LayoutFrame(int width, int height) {
    FrameLayout layout;
    layout.header = Place(0, 0, width, kHeaderHeight);
    layout.headerSeparator = Place(0, kHeaderHeight, width, kSeparatorHeight);
    layout.fullPage = Place(0, 0, width, height - kButtonBand);
    layout.buttonSeparator = Place(0, height - kButtonBand, width, kSeparatorHeight);
    return layout;
}

UI::Point FramedPagePosition(int width, int height, int pageWidth, int pageHeight) {
    int band = height - kPageTop - kButtonBand;
    return UI::Point{(width - pageWidth) / 2, (band - pageHeight) / 2 + kPageTop};
}

WelcomeLayout LayoutWelcomePage(int height, bool finishPage) {
    // The text column starts right of the 164-pixel artwork band.
    constexpr int kTextLeft = 180;
    constexpr int kTextWidth = 293;
    WelcomeLayout layout;
    layout.picture = Place(0, 0, 164, height);
    layout.title = Place(kTextLeft, 57, kTextWidth, 46);
    // The finish page's body leaves room for the launch box under its first
    // lines.
    layout.body = Place(kTextLeft, 119, kTextWidth, finishPage ? 65 : height - 78);
    if (finishPage) layout.launch = Place(kTextLeft, 145, kTextWidth, 65);
    return layout;
}

FrameDecision DecideNext(const FrameState& state) {
    FrameDecision decision;
    if (state.updateMode) return decision;
    if (!state.onLastPage) {
        decision.next = NextAction::GoNext;
        return decision;
    }
    decision.next = NextAction::Close;
    decision.openUninstallPage = state.uninstallMode;
    decision.exitCode = ExitCode::WizardOk;
    return decision;
}

FrameDecision DecideCancel(const FrameState& state) {
    FrameDecision decision;
    if (state.updateMode || state.running) return decision;
    decision.exitCode = ExitCode::WizardCancelled;
    // Nothing is installed yet: make sure the user means it. An
    // uninstallation never asks.
    if (!state.onLastPage && !state.uninstallMode) {
        decision.cancel = CancelAction::Ask;
        return decision;
    }
    decision.cancel = CancelAction::Close;
    decision.openUninstallPage = state.onLastPage && state.uninstallMode;
    return decision;
}
