// license_page.cpp -- the license agreement of the current language, accepted with "I Agree"
#include "ui/license_page.h"

#include <richedit.h>

#include "engine/settings.h"
#include "ui/resources/resource_ids.h"

namespace {

DWORD CALLBACK ReadRtfChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* transferred) {
    auto* stream = reinterpret_cast<VN::MemoryStream*>(cookie);
    *transferred = wanted > 0 ? static_cast<LONG>(stream->Read(buffer, static_cast<uint32_t>(wanted))) : 0;
    return 0;
}

// The blob is read from its current position, which is its start for the
// one time a page streams it.
void StreamRtf(HWND control, VN::MemoryStream& rtf) {
    EDITSTREAM edit = {};
    edit.dwCookie = reinterpret_cast<DWORD_PTR>(&rtf);
    edit.pfnCallback = ReadRtfChunk;
    SendMessageW(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&edit));
}

}  // namespace

CBasePage* NewLicensePage(const PageDefinition& page) { return new CLicensePage(page); }

bool CLicensePage::OnShow() {
    SetFocus(agreement_);
    return true;
}

bool CLicensePage::HandleMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (msg) {
        case WM_INITDIALOG:
            Initialize();
            result = TRUE;
            return true;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->idFrom != IDC_LICENSE_TEXT || header->code != EN_MSGFILTER) return false;
            OnKeyFiltered(header);
            result = 0;
            return true;
        }
    }
    return false;
}

void CLicensePage::Initialize() {
    agreement_ = GetItem(IDC_LICENSE_TEXT);
    SendMessageW(agreement_, EM_SETEVENTMASK, 0, ENM_KEYEVENTS);
    if (VN::MemoryStream* rtf = GetLicenseRtf()) StreamRtf(agreement_, *rtf);
}

// Enter in the agreement accepts it, as "I Agree" does.
void CLicensePage::OnKeyFiltered(const NMHDR* header) {
    const auto* filter = reinterpret_cast<const MSGFILTER*>(header);
    if (filter->msg == WM_KEYDOWN && filter->wParam == VK_RETURN) PressNext();
}
