// components_page.cpp -- the installable components, chosen in a check-box list, with the space they need
#include "ui/components_page.h"

#include <cstring>

#include "engine/running_check.h"
#include "engine/setup_state.h"
#include "texts/skin.h"
#include "texts/text_lookup.h"
#include "tree/system_library.h"
#include "ui/format_size.h"
#include "ui/resources/resource_ids.h"
#include "ui/window/window_helpers.h"

namespace {

enum CheckPicture { kUnchecked = 0, kChecked = 1, kCheckedGreyed = 3 };

constexpr int kPictureSize = 16;
constexpr RECT kPictureRect = {0, 0, kPictureSize, kPictureSize};
constexpr RECT kBoxRect = {2, 2, 15, 15};
// the picture of a click that toggles: icon, label or state icon
constexpr UINT kToggleHits = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

// uxtheme is not among the system's known DLLs: a copy planted beside the
// setup would be loaded by a static import, so it comes from System32 only.
class ThemeLibrary {
public:
    using OpenFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
    using DrawFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    using CloseFn = HRESULT(WINAPI*)(HANDLE);

    ThemeLibrary() : module_(LoadSystemLibrary(L"uxtheme.dll")) {
        if (!module_) return;
        open_ = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(module_, "OpenThemeData")));
        draw_ = reinterpret_cast<DrawFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DrawThemeBackground")));
        close_ = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(module_, "CloseThemeData")));
    }
    ~ThemeLibrary() {
        if (module_) FreeLibrary(module_);
    }
    ThemeLibrary(const ThemeLibrary&) = delete;
    ThemeLibrary& operator=(const ThemeLibrary&) = delete;

    // Null when no visual style is active (or the library is missing).
    HANDLE OpenButtonTheme(HWND window) const {
        return open_ && draw_ && close_ ? open_(window, L"Button") : nullptr;
    }
    void DrawCheckBox(HANDLE theme, HDC dc, int state) const {
        const int kCheckBoxPart = 3;
        draw_(theme, dc, kCheckBoxPart, state, &kBoxRect, nullptr);
    }
    void Close(HANDLE theme) const { close_(theme); }

private:
    HMODULE module_;
    OpenFn open_ = nullptr;
    DrawFn draw_ = nullptr;
    CloseFn close_ = nullptr;
};

// The skin's white; without a skin brush the tree keeps the system's window
// colour, and so do the pictures.
HBRUSH PictureBackground() {
    HBRUSH brush = GetSkinBrush();
    return brush ? brush : reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
}

HIMAGELIST BuildCheckPictures(HWND window) {
    HIMAGELIST list = ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR24, 4, 4);
    if (!list) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kPictureSize;
    info.bmiHeader.biHeight = kPictureSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc && canvas) {
        ThemeLibrary library;
        HANDLE theme = library.OpenButtonTheme(window);
        // unchecked, checked, unchecked disabled, checked disabled
        static constexpr int kThemedStates[] = {1, 5, 4, 8};
        static constexpr UINT kClassicStates[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                                                  DFCS_BUTTONCHECK | DFCS_INACTIVE,
                                                  DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE};
        for (int i = 0; i < 4; ++i) {
            HGDIOBJ previous = SelectObject(dc, canvas);
            FillRect(dc, &kPictureRect, PictureBackground());
            if (theme) {
                library.DrawCheckBox(theme, dc, kThemedStates[i]);
            } else {
                // copied from the constant: an initialised local would
                // keep its own image in the writable .data section
                RECT box;
                std::memcpy(&box, &kBoxRect, sizeof box);
                DrawFrameControl(dc, &box, DFC_BUTTON, kClassicStates[i]);
            }
            // the list copies the bitmap, which must not be selected meanwhile
            SelectObject(dc, previous);
            ImageList_Add(list, canvas, nullptr);
        }
        if (theme) library.Close(theme);
    }
    if (canvas) DeleteObject(canvas);
    if (dc) DeleteDC(dc);
    return list;
}

void SetItemPicture(HWND tree, HTREEITEM item, int picture) {
    TVITEMW change = {};
    change.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = item;
    change.iImage = picture;
    change.iSelectedImage = picture;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&change));
}

}  // namespace

uint64_t SelectedSize(const ComponentList& components) {
    // Summed in 64 bits: a 32-bit sum would wrap and show a few bytes for
    // components that together need 4 GiB or more.
    uint64_t total = 0;
    for (const auto& component : components)
        if (component->IsSelected()) total += component->GetSize();
    return total;
}

bool ApplicationIsClosed(HWND owner) {
    if (!IsApplicationRunning()) return true;
    ShowTextMessage(owner, "msgRunning", "error", MB_ICONERROR | MB_OK);
    return false;
}

CBasePage* NewComponentsPage(const PageDefinition& page) { return new CComponentsPage(page); }

CComponentsPage::~CComponentsPage() {
    // The window (and the tree that shows the pictures) goes first.
    DestroyWindow();
    OnFinalMessage();
}

bool CComponentsPage::CanLeave() { return ApplicationIsClosed(Handle()); }

bool CComponentsPage::HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_MOUSEMOVE:
            // Over the page, outside the tree: normally no item, which brings
            // the greyed hint back.
            Describe(ItemAtCursor(nullptr));
            return true;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom != IDC_COMPONENTS_TREE) return false;
            return OnTreeNotify(header, result);
        }
    }
    return false;
}

// The tree is gone by now; it does not own its pictures.
void CComponentsPage::OnFinalMessage() {
    if (pictures_) ImageList_Destroy(pictures_);
    pictures_ = nullptr;
    tree_ = nullptr;
}

void CComponentsPage::Initialize() {
    pictures_ = BuildCheckPictures(Handle());
    tree_ = GetItem(IDC_COMPONENTS_TREE);
    UI::AddWindowStyle(tree_, TVS_INFOTIP);
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(pictures_));
    AddItems();
    Describe(nullptr);
    UpdateSpaceText();
}

// Everything starts selected, so a box is checked: greyed when the user
// cannot change it.
void CComponentsPage::AddItems() {
    for (const auto& component : GetSetupState().components) {
        if (!component->IsListed()) continue;
        VN::WString name = component->GetName();
        int picture = component->IsRequired() ? kCheckedGreyed : kChecked;
        TVINSERTSTRUCTW insert = {};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(VN::WidePtr(name));
        insert.item.iImage = picture;
        insert.item.iSelectedImage = picture;
        insert.item.lParam = reinterpret_cast<LPARAM>(component.get());
        SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
    }
}

bool CComponentsPage::OnTreeNotify(const NMHDR* header, LRESULT& result) {
    result = 0;
    switch (header->code) {
        case NM_CLICK:
            OnTreeClick();
            return true;
        case TVN_GETINFOTIPW:
            // only the description follows; the tip itself stays empty
            Describe(reinterpret_cast<const NMTVGETINFOTIPW*>(header)->hItem);
            return true;
        case TVN_SELCHANGEDW:
            Describe(reinterpret_cast<const NMTREEVIEWW*>(header)->itemNew.hItem);
            return true;
        case TVN_KEYDOWN:
            if (reinterpret_cast<const NMTVKEYDOWN*>(header)->wVKey != VK_SPACE) return true;
            Toggle(reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0)));
            // taken, so the space bar starts no incremental search
            result = 1;
            return true;
    }
    return false;
}

// The control goes on to select the item itself afterwards.
void CComponentsPage::OnTreeClick() {
    UINT flags = 0;
    HTREEITEM item = ItemAtCursor(&flags);
    if (item && (flags & kToggleHits)) Toggle(item);
}

HTREEITEM CComponentsPage::ItemAtCursor(UINT* flags) const {
    TVHITTESTINFO hit = {};
    GetCursorPos(&hit.pt);
    ScreenToClient(tree_, &hit.pt);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (flags) *flags = hit.flags;
    return item;
}

CComponent* CComponentsPage::ComponentOf(HTREEITEM item) const {
    if (!item) return nullptr;
    TVITEMW query = {};
    query.mask = TVIF_PARAM;
    query.hItem = item;
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query))) return nullptr;
    return reinterpret_cast<CComponent*>(query.lParam);
}

void CComponentsPage::Toggle(HTREEITEM item) {
    CComponent* component = ComponentOf(item);
    if (!component || component->IsRequired()) return;
    component->SetSelected(!component->IsSelected());
    SetItemPicture(tree_, item, component->IsSelected() ? kChecked : kUnchecked);
    UpdateSpaceText();
}

// An item's description, or with none the greyed hint; the hint is not
// set again while it shows.
void CComponentsPage::Describe(HTREEITEM item) {
    HWND description = GetItem(IDC_COMPONENTS_DESC);
    if (CComponent* component = ComponentOf(item)) {
        EnableWindow(description, TRUE);
        UI::SetWindowString(description, component->GetDescription());
        return;
    }
    // the style bit IsWindowEnabled reads, without importing it
    if (GetWindowLongPtrW(description, GWL_STYLE) & WS_DISABLED) return;
    EnableWindow(description, FALSE);
    UI::SetWindowString(description, GetText("tCompDesc"));
}

void CComponentsPage::UpdateSpaceText() {
    SetItemText(IDC_COMPONENTS_SPACE, SpaceText("tSpaceR", SelectedSize(GetSetupState().components)));
}
