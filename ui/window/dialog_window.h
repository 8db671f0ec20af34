// dialog_window.h -- the base of every dialog and page: created from a template, bound to one object
#pragma once

#include <windows.h>

#include "tree/text_convert.h"

// A dialog from a resource template of the window module. All dialogs share
// one dialog procedure: it binds the object to its window at WM_INITDIALOG
// and hands every later message to the object's HandleMessage, a plain
// switch in each class.
class CDialogWindow {
public:
    explicit CDialogWindow(UINT templateId) : templateId_(templateId) {}
    virtual ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    // Modal: the EndDialog result, or -1 when the dialog cannot be created.
    INT_PTR DoModal(HWND owner, LPARAM param = 0);
    // Modeless, or a child dialog (a page) when the template has WS_CHILD:
    // the window, or null when it cannot be created or destroyed itself
    // while it initialised.
    HWND Create(HWND ownerOrParent, LPARAM param = 0);

    bool EndDialog(INT_PTR result);
    bool DestroyWindow();

    HWND Handle() const { return hwnd_; }
    UINT TemplateId() const { return templateId_; }

    HWND GetItem(int id) const;
    void SetItemText(int id, const VN::WString& text);
    VN::WString GetItemText(int id) const;
    void SetCaption(const VN::WString& text);
    void CenterWindow();

protected:
    // true when the message was handled; `result` is then the message's
    // result (for WM_INITDIALOG: TRUE to let the dialog manager set the
    // focus; for WM_CTLCOLOR*: the brush). WM_INITDIALOG brings the caller's
    // param in lParam.
    virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // After the window's last message (WM_NCDESTROY); the object is then
    // unbound and may delete itself.
    virtual void OnFinalMessage() {}

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    UINT templateId_;
    LPARAM initParam_ = 0;
};
