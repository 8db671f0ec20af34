// lang_dialog_host.cpp -- shows the language dialog over a small pack so GUI tests can drive it
//
//   lang_dialog_host.exe [--user-language ABBR] [--pack two|none|foreign] [--message TEXT]
//
// --user-language stores ABBR as the user's Windows language ("RUS" maps to
// "ru") before the dialog opens. --message first shows TEXT in a Yes/No
// message box and prints "message=N" (so the driver's reading of message
// boxes is tested too). Prints "result=N" and "language=CODE" and exits
// with the dialog's result.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

#include "texts/language_pack.h"
#include "ui/lang_dialog.h"
#include "ui/window/window_module.h"

namespace {

struct LanguageTexts {
    const char* node;
    const char16_t* name;
    const char16_t* code;
    const char16_t* caption;
    const char16_t* prompt;
    const char16_t* cancel;
};

const LanguageTexts kTwoLanguages[] = {
    {"lang_0", u"English", u"en", u"Select language", u"Please select the language of the installation:", u"Cancel"},
    {"lang_1", u"Русский", u"ru", u"Выбор языка", u"Выберите язык установки:", u"Отмена"},
};

const LanguageTexts kForeignLanguages[] = {
    {"lang_0", u"Deutsch", u"de", u"Sprache wählen", u"Bitte wählen Sie die Sprache:", u"Abbrechen"},
    {"lang_1", u"Français", u"fr", u"Choix de la langue", u"Choisissez la langue :", u"Annuler"},
};

void AddLanguage(DataNode& root, const LanguageTexts& texts) {
    DataNode* language = root.FindChild(texts.node, true);
    language->SetWString("language", texts.name);
    language->SetWString("ext", texts.code);
    DataNode* dialog = language->FindChild("DL", true);
    dialog->SetWString("text", texts.caption);
    dialog->SetWString("desc", texts.prompt);
    language->FindChild("2", true)->SetWString("text", texts.cancel);
}

DataNode BuildPack(const wchar_t* kind) {
    DataNode root("lang_doc_1.0");
    if (wcscmp(kind, L"two") == 0) {
        for (const LanguageTexts& texts : kTwoLanguages) AddLanguage(root, texts);
    } else if (wcscmp(kind, L"foreign") == 0) {
        for (const LanguageTexts& texts : kForeignLanguages) AddLanguage(root, texts);
    }
    return root;
}

bool StoreUserLanguage(const wchar_t* abbreviation) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\International", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    DWORD bytes = static_cast<DWORD>((wcslen(abbreviation) + 1) * sizeof(wchar_t));
    LSTATUS status = RegSetValueExW(key, L"sLanguage", 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(abbreviation), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone for the harness
    const wchar_t* pack = L"two";
    const wchar_t* message = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (wcscmp(argv[i], L"--user-language") == 0) {
            if (!StoreUserLanguage(argv[i + 1])) {
                std::fprintf(stderr, "cannot store the user's language\n");
                return 3;
            }
        } else if (wcscmp(argv[i], L"--pack") == 0) {
            pack = argv[i + 1];
        } else if (wcscmp(argv[i], L"--message") == 0) {
            message = argv[i + 1];
        }
    }
    if (message) {
        int answer = MessageBoxW(nullptr, message, L"Host", MB_YESNO | MB_ICONQUESTION);
        std::printf("message=%d\n", answer);
    }
    WindowModule().Init(GetModuleHandleW(nullptr));
    LoadLanguagePack(BuildPack(pack));
    GetLangsMap()[u"RUS"] = u"ru";

    CLangDlg dialog;
    INT_PTR result = dialog.DoModal(GetActiveWindow());
    std::printf("result=%d\nlanguage=%s\n", static_cast<int>(result),
                VN::Utf16ToUtf8(GetLanguageCode()).c_str());
    std::fflush(stdout);
    return static_cast<int>(result);
}
