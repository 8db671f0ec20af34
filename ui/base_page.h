// base_page.h -- the base of the wizard pages: key, header texts, button states, control captions
#pragma once

#include "tree/text_string.h"

#include "ui/page_table.h"
#include "ui/window/dialog_window.h"

// Sets the caption of every direct child of `window` that has an id from
// the value of that id (in decimal) under `key`; an empty or missing value
// keeps the template's caption. With setCaption the window's own caption
// becomes the text of `key`.
void ApplyControlTexts(HWND window, const VN::String& key, bool setCaption);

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

    bool Framed() const { return framed_; }
    const ButtonState& Back() const { return back_; }
    const ButtonState& Next() const { return next_; }
    const ButtonState& Cancel() const { return cancel_; }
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

private:
    VN::String key_;
    VN::WString headerText_;
    VN::WString headerDescription_;
    bool framed_;
    ButtonState back_;
    ButtonState next_;
    ButtonState cancel_;
    int index_ = 0;
    int focusControl_;
};

// The skin's white brush for WM_CTLCOLOR*, as the message's result; false
// before a skin is loaded, which leaves the system colours.
bool SkinBackgroundResult(LRESULT& result);
