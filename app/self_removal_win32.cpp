// self_removal_win32.cpp -- writes and starts the removal script
#include <windows.h>
#include <shellapi.h>

#include "app/paths.h"
#include "app/self_removal.h"
#include "tree/file_stream.h"

void WriteSelfRemovalScript() {
    VN::WString scriptPath = MakeTempName(u"vnu", 0, u"bat");
    std::string bytes = VN::WideToAnsi(FormatRemovalScript(GetModulePath(), scriptPath));
    VN::FileStream file;
    if (file.Open(scriptPath, false)) {
        file.Write(bytes.data(), uint32_t(bytes.size()));
        file.Close();
    }
    ShellExecuteW(nullptr, nullptr, VN::WidePtr(scriptPath), nullptr, nullptr, SW_HIDE);
}
