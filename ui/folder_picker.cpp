// folder_picker.cpp -- the system's folder picker, shown from a thread of its own
#include "ui/folder_picker.h"

#include <objbase.h>
#include <process.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

struct PickRequest {
    HWND owner;
    const VN::WString& title;
    const VN::WString& start;
    VN::WString picked;
    bool done = false;
};

// The common item dialog (Windows Vista and later); false when it cannot
// be made.
bool PickWithItemDialog(PickRequest& request) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return false;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(VN::WidePtr(request.title));
    IShellItem* start = nullptr;
    if (!request.start.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(VN::WidePtr(request.start), nullptr, IID_PPV_ARGS(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    IShellItem* result = nullptr;
    if (SUCCEEDED(dialog->Show(request.owner)) && SUCCEEDED(dialog->GetResult(&result))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            request.picked = VN::FromWide(path);
            request.done = true;
            CoTaskMemFree(path);
        }
        result->Release();
    }
    dialog->Release();
    return true;
}

int CALLBACK SelectStartFolder(HWND browser, UINT msg, LPARAM, LPARAM start) {
    if (msg == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

void PickWithFolderBrowser(PickRequest& request) {
    BROWSEINFOW info = {};
    info.hwndOwner = request.owner;
    info.lpszTitle = VN::WidePtr(request.title);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = SelectStartFolder;
    info.lParam = reinterpret_cast<LPARAM>(VN::WidePtr(request.start));
    PIDLIST_ABSOLUTE folder = SHBrowseForFolderW(&info);
    if (!folder) return;
    wchar_t path[MAX_PATH];
    if (SHGetPathFromIDListW(folder, path)) {
        request.picked = VN::FromWide(path);
        request.done = true;
    }
    CoTaskMemFree(folder);
}

// The shell's dialogs want a single-threaded apartment, and the wizard's
// thread is in the multithreaded one.
unsigned __stdcall PickerThread(void* parameter) {
    auto& request = *static_cast<PickRequest*>(parameter);
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (!PickWithItemDialog(request)) PickWithFolderBrowser(request);
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

}  // namespace

bool PickFolder(HWND owner, const VN::WString& title, const VN::WString& start, VN::WString* picked) {
    PickRequest request{owner, title, start, VN::WString(), false};
    uintptr_t thread = _beginthreadex(nullptr, 0, &PickerThread, &request, 0, nullptr);
    if (thread == 0) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(thread);
    // The picker disables its owner and sends it messages: this thread's
    // windows must answer until the picker is gone. A quit asked meanwhile
    // is asked again for the thread's own loop.
    bool quit = false;
    WPARAM quitCode = 0;
    while (MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The request lives here: the thread must be over, however the wait ended.
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (request.done) *picked = request.picked;
    return request.done;
}
