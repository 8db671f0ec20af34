// base_page.h -- the base of the wizard pages: key, header texts, button states, control captions
#pragma once

#include "tree/text_string.h"

#include "ui/page_table.h"
#include "ui/progress_steps.h"
#include "ui/window/dialog_window.h"

// Sets the caption of every direct child of `window` that has an id from
// the value of that id (in decimal) under `key`; an empty or missing value
// keeps the template's caption. With setCaption the window's own caption
// becomes the text of `key`.
void ApplyControlTexts(HWND window, std::string_view key, bool setCaption);

// A modeless child dialog inside the wizard frame. The frame creates it,
// shows it when it becomes current and asks it through the three hooks.
class CBasePage : public CDialogWindow {
public:
    explicit CBasePage(const PageDefinition& page);

    // The header texts and the control captions from the language pack.
    virtual void LoadTexts();
    // Asked when the user presses Next on this page; false keeps the page.
    virtual bool CanLeave() { return true; }
    // After the page has become current; true when it placed the focus.
    virtual bool OnShow();

    bool Framed() const { return page_.framed; }
    const ButtonState& Back() const { return page_.back; }
    const ButtonState& Next() const { return next_; }
    const ButtonState& Cancel() const { return page_.cancel; }
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    const VN::WString& HeaderText() const { return headerText_; }
    const VN::WString& HeaderDescription() const { return headerDescription_; }

protected:
    // The key with the uninstall suffix, as the texts are read.
    VN::String TextKey() const;
    // The start and finish pages' artwork: "bg" under the top band "header".
    void PaintWelcomeArtwork();
    // Enables or greys the frame's Next button for this page, at once when
    // the page is current and otherwise when it is shown next.
    void EnableNext(bool enabled);
    // The frame's Next command, as if the user had pressed the button.
    void PressNext();

private:
    // The page's row of the page table, which lasts as long as the program.
    const PageDefinition& page_;
    VN::WString headerText_;
    VN::WString headerDescription_;
    ButtonState next_;  // the row's, with the page's own enabled state
    int index_ = 0;
};

// The skin's white brush for WM_CTLCOLOR*, as the message's result; false
// before a skin is loaded, which leaves the system colours.
bool SkinBackgroundResult(LRESULT& result);
// Gives a title the skin's font `name`; without it the title keeps the
// template's font.
void SetSkinFont(HWND title, std::string_view name);

// A run's progress bar (the installing page's, the update dialog's): its
// range becomes `total` steps, and `shown` learns the bar's width.
void SetProgressRange(HWND bar, ProgressSteps& shown, uint32_t total);
