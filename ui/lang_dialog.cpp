// lang_dialog.cpp -- the dialog in which the user picks the language of the setup
#include "ui/lang_dialog.h"

#include "texts/language_pack.h"
#include "texts/text_lookup.h"
#include "ui/resources/resource_ids.h"

CLangDlg::CLangDlg() : CDialogWindow(IDD_LANGUAGE) {}

bool CLangDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    EndDialog(LOWORD(wParam));
                    return true;
                case IDC_LANGUAGE_LIST:
                    if (HIWORD(wParam) != CBN_SELCHANGE) return false;
                    ApplySelection();
                    return true;
            }
            return false;
    }
    return false;
}

void CLangDlg::Initialize() {
    CenterWindow();
    list_ = GetItem(IDC_LANGUAGE_LIST);
    for (const auto& language : GetLanguages()) {
        SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(VN::WidePtr(language->Name())));
    }
    SendMessageW(list_, CB_SETCURSEL, static_cast<WPARAM>(PreselectedIndex()), 0);
    ApplySelection();
}

// The user's Windows language, else "en"; when the pack has neither, its
// first language, so that some language is current and the dialog speaks it.
int CLangDlg::PreselectedIndex() const {
    int index = SelectLanguage(DefaultLanguageCode());
    if (index < 0 && !GetLanguages().empty()) index = 0;
    return index;
}

// With an empty pack nothing is selected: no language becomes current and
// the texts read empty, but OK and Cancel still work.
void CLangDlg::ApplySelection() {
    int index = static_cast<int>(SendMessageW(list_, CB_GETCURSEL, 0, 0));
    if (index >= 0) SelectLanguageByIndex(index);
    SetCaption(GetText("DL"));
    SetItemText(IDC_LANGUAGE_PROMPT, GetDesc("DL"));
    SetItemText(IDCANCEL, GetTextById(IDCANCEL));
}
