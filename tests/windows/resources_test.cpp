// The program's icon and version as the cross toolchain's resource compiler builds them into a
// Windows program, read back from this program's own resources the way Explorer reads them.

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The layout of an icon group resource: a header, then one entry per image.
#pragma pack(push, 2)
struct IconGroupHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::vector<BYTE> ownVersionInfo()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self, &ignored);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetFileVersionInfoW(self, 0, size, info.data()))
        info.clear();
    return info;
}

std::wstring text(std::vector<BYTE>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
        return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

std::wstring wide(const char* narrow)
{
    return std::wstring(narrow, narrow + std::char_traits<char>::length(narrow));
}

TEST(WindowsResources, TheVersionReadsAsTheGameWritesIt)
{
    std::vector<BYTE> info = ownVersionInfo();
    ASSERT_FALSE(info.empty()) << "no version resource";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), QLMR_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), QLMR_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), QLMR_VERSION_PATCH);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), QLMR_VERSION_TWEAK);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));

    // Major, minor in two digits and the build in four, as the game shows its version.
    const std::wstring version = wide(QLMR_VERSION_TEXT);
    EXPECT_EQ(version.size(), 9u);
    EXPECT_EQ(text(info, L"FileVersion"), version);
    EXPECT_EQ(text(info, L"ProductVersion"), version);
    EXPECT_EQ(text(info, L"ProductName"), L"Quillmoor");
    EXPECT_EQ(text(info, L"FileDescription"), L"Quillmoor");
    EXPECT_EQ(text(info, L"CompanyName"), L"Orvanta Games");
    EXPECT_EQ(text(info, L"OriginalFilename"), L"quillmoor.exe");
}

TEST(WindowsResources, TheIconHoldsElevenImagesAndLoadsAtEverySize)
{
    const HRSRC found = FindResourceW(nullptr, L"IDI_ICON1", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    ASSERT_NE(found, nullptr) << "no icon group";
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(group, nullptr);
    IconGroupHeader header{};
    std::memcpy(&header, group, sizeof header);
    EXPECT_EQ(header.type, 1) << "an icon, not a cursor";
    ASSERT_EQ(header.count, 11);

    std::vector<std::pair<int, int>> images; // size, bits per pixel
    for (int i = 0; i < header.count; ++i) {
        IconGroupEntry entry{};
        std::memcpy(&entry, group + sizeof header + i * sizeof entry, sizeof entry);
        images.emplace_back(entry.width == 0 ? 256 : entry.width, entry.bitCount);
        EXPECT_EQ(entry.width, entry.height);
        EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3)), nullptr)
            << "image " << entry.id << " of the group is missing"; // RT_ICON
    }
    std::sort(images.begin(), images.end());
    const std::vector<std::pair<int, int>> expected{
        {16, 8},  {16, 32},  {24, 32},  {32, 8},   {32, 32},  {48, 8},
        {48, 32}, {128, 24}, {128, 32}, {256, 24}, {256, 32},
    };
    EXPECT_EQ(images, expected);

    for (const int size : {16, 24, 32, 48, 128, 256}) {
        SCOPED_TRACE(size);
        const HANDLE icon =
            LoadImageW(GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, 0);
        ASSERT_NE(icon, nullptr);
        ICONINFO iconInfo{};
        ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &iconInfo));
        BITMAP bitmap{};
        GetObjectW(iconInfo.hbmColor ? iconInfo.hbmColor : iconInfo.hbmMask, sizeof bitmap,
                   &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
        DeleteObject(iconInfo.hbmMask);
        DestroyIcon(static_cast<HICON>(icon));
    }
}

} // namespace
