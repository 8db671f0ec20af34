// components_page.h -- the installable components, chosen in a check-box list, with the space they need
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>

#include "engine/components.h"
#include "ui/base_page.h"

// The bytes the selected components need, listed or not.
uint64_t SelectedSize(const ComponentList& components);

// The running-program check before a run may replace or delete the
// application's files: while it runs, the "msgRunning" box (owned by
// `owner`) asks the user to close it and the answer is false.
bool ApplicationIsClosed(HWND owner);

// The components as a flat tree whose item pictures are check boxes:
// 0 unchecked, 1 checked, 2 and 3 the same greyed (a required component).
class CComponentsPage : public CBasePage {
public:
    explicit CComponentsPage(const PageDefinition& page) : CBasePage(page) {}
    ~CComponentsPage() override;

    bool CanLeave() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnFinalMessage() override;

private:
    void Initialize();
    void AddItems();
    bool OnTreeNotify(const NMHDR* header, LRESULT& result);
    void OnTreeClick();
    HTREEITEM ItemAtCursor(UINT* flags) const;
    CComponent* ComponentOf(HTREEITEM item) const;
    void Toggle(HTREEITEM item);
    void Describe(HTREEITEM item);
    void UpdateSpaceText();

    HWND tree_ = nullptr;
    HIMAGELIST pictures_ = nullptr;
};
