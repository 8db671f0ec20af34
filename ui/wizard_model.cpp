// wizard_model.cpp -- the wizard as data: its pages, their button states, the layout and the frame's decisions
#include "ui/wizard_model.h"

#include "ui/resources/resource_ids.h"

namespace {

// Caption keys of the wizard buttons.
constexpr int kCancelText = 2;
constexpr int kCloseText = 8;
constexpr int kNextText = 101;
constexpr int kAgreeText = 102;
constexpr int kInstallText = 103;
constexpr int kFinishText = 104;
constexpr int kUninstallText = 105;
constexpr int kBackText = 1007;

// Heights in pixels of the header panel, the line under it and the band of
// the wizard buttons at the bottom.
constexpr int kHeaderHeight = 58;
constexpr int kSeparatorHeight = 2;
constexpr int kButtonBand = 48;
constexpr int kPageTop = kHeaderHeight + kSeparatorHeight;

constexpr ButtonState kHidden{false, false, 0};

constexpr PageKind kInstallPages[] = {PageKind::Start, PageKind::License, PageKind::Components,
                                      PageKind::Installing, PageKind::Finish};
constexpr PageKind kUninstallPages[] = {PageKind::Start, PageKind::Uninstall, PageKind::Installing,
                                        PageKind::Finish};

PageSpec FramedPage(unsigned templateId, const char* key, int nextText, int focusControl) {
    PageSpec page;
    page.templateId = templateId;
    page.key = key;
    page.framed = true;
    page.back = ButtonState{true, true, kBackText};
    page.next = ButtonState{true, true, nextText};
    page.cancel = ButtonState{true, true, kCancelText};
    page.focusControl = focusControl;
    return page;
}

UI::Rect Place(int x, int y, int width, int height) {
    return UI::Rect{x, y, x + width, y + height};
}

}  // namespace

PageSpec GetPageSpec(PageKind kind, bool uninstallMode) {
    PageSpec page;
    switch (kind) {
        case PageKind::Start:
            page.templateId = IDD_WELCOME;
            page.key = "PS";
            page.back = kHidden;
            page.next = ButtonState{true, true, kNextText};
            page.cancel = ButtonState{true, true, kCancelText};
            return page;
        case PageKind::License:
            return FramedPage(IDD_LICENSE, "PL", kAgreeText, IDC_LICENSE_TEXT);
        case PageKind::Components:
            return FramedPage(IDD_COMPONENTS, "PC", kInstallText, IDC_COMPONENTS_TREE);
        case PageKind::Uninstall:
            return FramedPage(IDD_UNINSTALL, "PU", kUninstallText, 0);
        case PageKind::Installing:
            // The run cannot be interrupted: every button stays greyed.
            page = FramedPage(IDD_INSTALLING, "PI", kNextText, 0);
            page.back.enabled = page.next.enabled = page.cancel.enabled = false;
            return page;
        case PageKind::Finish:
            // Next stays enabled though hidden: an IDOK command still closes
            // the wizard with OK.
            page.templateId = IDD_WELCOME;
            page.key = "PF";
            page.back = kHidden;
            page.next = ButtonState{false, true, kNextText};
            page.cancel = ButtonState{true, true, uninstallMode ? kCloseText : kFinishText};
            return page;
    }
    return page;
}

const PageKind* PageSequence(bool uninstallMode, size_t& count) {
    if (uninstallMode) {
        count = sizeof(kUninstallPages) / sizeof(kUninstallPages[0]);
        return kUninstallPages;
    }
    count = sizeof(kInstallPages) / sizeof(kInstallPages[0]);
    return kInstallPages;
}

std::string PageTextKey(const char* key, bool uninstallMode) {
    std::string text = key;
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
    decision.exitCode = 1;
    return decision;
}

FrameDecision DecideCancel(const FrameState& state) {
    FrameDecision decision;
    if (state.updateMode || state.running) return decision;
    decision.exitCode = 2;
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
