// install_folder_test.cpp -- the rules a folder typed or picked by the user must meet, and the room its files need
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/install_folder.h"

namespace {

struct PathCase {
    const char16_t* typed;
    FolderProblem problem;
    const char16_t* recorded;  // checked when the folder is valid
};

const PathCase kPaths[] = {
    {u"", FolderProblem::Empty, nullptr},
    {u"C:\\Apps\\Lumivox", FolderProblem::None, u"C:\\Apps\\Lumivox"},
    {u"d:/Apps//Lumivox\\\\", FolderProblem::None, u"d:\\Apps\\Lumivox"},
    {u"C:\\Программы\\Lumivox", FolderProblem::None, u"C:\\Программы\\Lumivox"},
    {u"C:\\a.b\\c d\\x", FolderProblem::None, u"C:\\a.b\\c d\\x"},
    // no drive letter, or relative to the drive's current folder
    {u"Lumivox", FolderProblem::NotAbsolute, nullptr},
    {u"C:", FolderProblem::NotAbsolute, nullptr},
    {u"C:Apps", FolderProblem::NotAbsolute, nullptr},
    {u"\\Apps\\Lumivox", FolderProblem::NotAbsolute, nullptr},
    {u"1:\\Apps", FolderProblem::NotAbsolute, nullptr},
    {u" C:\\Apps", FolderProblem::NotAbsolute, nullptr},
    // network shares and the device namespaces
    {u"\\\\server\\share\\Lumivox", FolderProblem::Network, nullptr},
    {u"//server/share", FolderProblem::Network, nullptr},
    {u"\\\\?\\C:\\Apps", FolderProblem::Network, nullptr},
    {u"\\\\.\\C:\\Apps", FolderProblem::Network, nullptr},
    // the drive itself
    {u"C:\\", FolderProblem::DriveRoot, nullptr},
    {u"c:/", FolderProblem::DriveRoot, nullptr},
    {u"C:\\\\\\", FolderProblem::DriveRoot, nullptr},
    // characters Windows refuses in names, a stream name among them
    {u"C:\\Apps\\Lu<mi", FolderProblem::BadCharacter, nullptr},
    {u"C:\\Apps>", FolderProblem::BadCharacter, nullptr},
    {u"C:\\Apps:stream", FolderProblem::BadCharacter, nullptr},
    {u"C:\\\"Apps\"", FolderProblem::BadCharacter, nullptr},
    {u"C:\\Apps|x", FolderProblem::BadCharacter, nullptr},
    {u"C:\\App?", FolderProblem::BadCharacter, nullptr},
    {u"C:\\App*", FolderProblem::BadCharacter, nullptr},
    {u"C:\\Apps\tx", FolderProblem::BadCharacter, nullptr},
    // names the system would shorten, and climbing
    {u"C:\\Apps.\\Lumivox", FolderProblem::BadNameEnd, nullptr},
    {u"C:\\Apps \\Lumivox", FolderProblem::BadNameEnd, nullptr},
    {u"C:\\Apps\\..\\Windows", FolderProblem::BadNameEnd, nullptr},
    {u"C:\\Apps\\.\\Lumivox", FolderProblem::BadNameEnd, nullptr},
    // device names, with or without an extension, in any case
    {u"C:\\nul", FolderProblem::DeviceName, nullptr},
    {u"C:\\Apps\\Com1.txt", FolderProblem::DeviceName, nullptr},
    {u"C:\\con .log", FolderProblem::DeviceName, nullptr},
    {u"C:\\LPT\u00B9", FolderProblem::DeviceName, nullptr},
    {u"C:\\aux\\Lumivox", FolderProblem::DeviceName, nullptr},
    {u"C:\\Apps\\CONOUT$", FolderProblem::DeviceName, nullptr},  // the console's own names
    {u"C:\\conin$.txt", FolderProblem::DeviceName, nullptr},
    {u"C:\\console", FolderProblem::None, u"C:\\console"},
    {u"C:\\com10", FolderProblem::None, u"C:\\com10"},
    {u"C:\\LPT", FolderProblem::None, u"C:\\LPT"},
    {u"C:\\nul1", FolderProblem::None, u"C:\\nul1"},
};

TEST(InstallFolder, PathRules) {
    for (const PathCase& c : kPaths) {
        VN::WString folder;
        FolderProblem problem = CheckFolderPath(c.typed, PathRoom(), &folder);
        EXPECT_EQ(int(problem), int(c.problem)) << VN::Utf16ToUtf8(c.typed);
        if (c.recorded) {
            EXPECT_EQ(folder, c.recorded) << VN::Utf16ToUtf8(c.typed);
        }
    }
}

// A folder is made up to 247 characters long and a file up to 259: the
// folder must leave room for the deepest subfolder and the longest file.
TEST(InstallFolder, LengthLeavesRoomForTheDeepestFolderAndTheLongestFile) {
    struct Case {
        PathRoom room;
        size_t length;
        FolderProblem problem;
    } cases[] = {
        {{30, 11}, 217, FolderProblem::None},  // the subfolder binds: 247 - 30
        {{30, 11}, 218, FolderProblem::TooLong},
        {{0, 50}, 209, FolderProblem::None},  // the file binds: 259 - 50
        {{0, 50}, 210, FolderProblem::TooLong},
        {{0, 0}, 247, FolderProblem::None},  // the log alone: 259 - 11 > 247
        {{0, 0}, 248, FolderProblem::TooLong},
    };
    for (const Case& c : cases) {
        VN::WString typed = u"C:\\" + VN::WString(c.length - 3, u'a');
        VN::WString folder;
        EXPECT_EQ(int(CheckFolderPath(typed, c.room, &folder)), int(c.problem))
            << c.length << " with room " << c.room.folderTail << "/" << c.room.fileTail;
    }
    // the trailing backslash a picker may add does not count
    VN::WString typed = u"C:\\" + VN::WString(214, u'a') + u"\\";
    VN::WString folder;
    EXPECT_EQ(int(CheckFolderPath(typed, PathRoom{30, 11}, &folder)), int(FolderProblem::None));
}

TEST(InstallFolder, RoomForTheSettingsFileTree) {
    PathRoom none = RoomForFiles(nullptr, false);
    EXPECT_EQ(none.folderTail, 0u);
    EXPECT_EQ(none.fileTail, 11u);  // \uninst.dat

    DataNode files;
    files.SetWString("Lumivox.exe", u"Lumivox.exe");
    files.FindChild("data", true)->SetWString("sample.dat", u"data/sample.dat");
    files.FindChild("deep", true)->FindChild("sub", true)->SetWString("x.txt", u"deep/sub/x.txt");
    files.FindChild("deep", true)->FindChild("sub", true)->FindChild("empty", true);
    PathRoom room = RoomForFiles(&files, false);
    EXPECT_EQ(room.folderTail, std::u16string(u"\\deep\\sub\\empty").size());
    EXPECT_EQ(room.fileTail, std::u16string(u"\\data\\sample.dat").size());

    // names the settings mark as UTF-8 count in UTF-16 units, as paths do
    DataNode unicode;
    unicode.FindChild("Документы", true)->SetWString("Отчёт за год.txt", u"Документы/Отчёт за год.txt");
    room = RoomForFiles(&unicode, true);
    EXPECT_EQ(room.folderTail, std::u16string(u"\\Документы").size());
    EXPECT_EQ(room.fileTail, std::u16string(u"\\Документы\\Отчёт за год.txt").size());
}

TEST(InstallFolder, DriveOfTheNearestExistingElement) {
    struct Case {
        FolderSpace space;  // found, is a file, free bytes
        uint64_t required;
        FolderProblem problem;
    } cases[] = {
        {{true, false, 1000}, 1000, FolderProblem::None},
        {{true, false, 999}, 1000, FolderProblem::NoSpace},
        {{true, false, 0}, 0, FolderProblem::None},
        {{false, false, 0}, 0, FolderProblem::NoDrive},
        {{true, true, 1 << 30}, 1, FolderProblem::FileInTheWay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(CheckFolderSpace(c.space, c.required)), int(c.problem)) << c.space.freeBytes << " " << c.required;

    // the search walks up to the drive's root and stops there
    EXPECT_EQ(ParentFolder(u"C:\\a\\b"), u"C:\\a");
    EXPECT_EQ(ParentFolder(u"C:\\a"), u"C:\\");
    EXPECT_EQ(ParentFolder(u"C:\\"), u"");
    EXPECT_EQ(ParentFolder(u"C:"), u"");
}

TEST(InstallFolder, APickedFolderGetsTheApplicationsFolderName) {
    struct Case {
        const char16_t* picked;
        const char16_t* proposed;
    } cases[] = {
        {u"D:\\Apps", u"D:\\Apps\\Lumivox"},
        {u"D:\\", u"D:\\Lumivox"},
        {u"D:\\Apps\\Lumivox", u"D:\\Apps\\Lumivox"},
        {u"D:\\Apps\\LUMIVOX\\", u"D:\\Apps\\LUMIVOX"},
        {u"D:\\Lumivox2", u"D:\\Lumivox2\\Lumivox"},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderForPick(c.picked, u"Lumivox"), c.proposed);
    EXPECT_EQ(FolderForPick(u"D:\\Apps", u""), u"D:\\Apps");
}

TEST(InstallFolder, EveryProblemHasItsOwnReason) {
    std::set<std::string> entries;
    for (int problem = int(FolderProblem::Empty); problem <= int(FolderProblem::NoSpace); ++problem) {
        std::string entry = FolderProblemEntry(FolderProblem(problem));
        EXPECT_FALSE(entry.empty()) << problem;
        EXPECT_TRUE(entries.insert(entry).second) << entry;
    }
    EXPECT_STREQ(FolderProblemEntry(FolderProblem::None), "");
}

}  // namespace
