// Private folders under Wine: fresh random names, a missing parent, and the
// descriptor an elevated process gives them.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "app/paths.h"
#include "app/private_folder.h"

namespace {

// Checks the folders on disk and the access list separately. The first test makes four folders,
// finds each again from a file path inside it, and removes them; the second takes the descriptor
// apart entry by entry.
TEST(PrivateFolder, EachFolderIsNewAndRandomlyNamed) {
    VN::WString temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    std::set<VN::WString> made;
    for (int i = 0; i < 4; ++i) {
        VN::WString folder;
        ASSERT_EQ(MakePrivateFolder(temp, folder), 0u);
        EXPECT_EQ(PrivateFolderOf(folder + u"\\Uninst.exe", temp), folder);
        EXPECT_TRUE(GetFileAttributesW(VN::WidePtr(folder)) & FILE_ATTRIBUTE_DIRECTORY);
        made.insert(folder);
    }
    // The set drops duplicates, so four entries mean four different names.
    EXPECT_EQ(made.size(), 4u);
    for (const auto& folder : made) RemoveDirectoryW(VN::WidePtr(folder));

    VN::WString folder;
    // The failure comes back as the Win32 error code, and the output path stays empty.
    EXPECT_EQ(MakePrivateFolder(JoinPath(temp, u"no such folder"), folder), uint32_t(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(folder.empty());
}

// Builds the well-known SID in a buffer large enough for any SID and compares; a failed build
// counts as no match.
bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(buffer);
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

// Wine keeps no access lists on its files, so the folder itself cannot show
// them: the descriptor it is made with must.
TEST(PrivateFolder, AnElevatedProcessLetsOnlySystemAndAdministratorsIn) {
    void* descriptor = MakeAdminsOnlyDescriptor();
    ASSERT_NE(descriptor, nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the temporary folder's entries would be inherited";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    // A missing or null access list would grant everyone full access, so both are ruled out before
    // the entries are read.
    ASSERT_TRUE(present && dacl);
    // Exactly two entries, together with both flags set at the end, leave no room for a third
    // account.
    ASSERT_EQ(dacl->AceCount, 2);
    bool system = false, administrators = false;
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        // Both flags pass the entry on to files and subfolders created inside.
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ace->Mask, DWORD(FILE_ALL_ACCESS));
        // The SID is stored inside the entry itself, starting at this field, so its address serves
        // as the SID pointer.
        PSID sid = &ace->SidStart;
        system = system || IsWellKnown(sid, WinLocalSystemSid);
        administrators = administrators || IsWellKnown(sid, WinBuiltinAdministratorsSid);
    }
    EXPECT_TRUE(system && administrators);
    LocalFree(descriptor);
}

}  // namespace
