/*
 * Checks the built plugin DLL from the outside: its exported version record, machine type, export
 * and import tables, and version resource. The plugin_image scene loads the library, walks the
 * headers of the mapped image and says what it finds as text. Two tests start that scene through
 * run and compare the said texts with values of their own. The resource test needs no scene, as it
 * reads the file on disk.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "Host.h"
#include "Scene.h"

using tcmwd::game::PluginLibrary;
using tcmwd::game::run;
using tcmwd::game::say;

namespace
{
	constexpr std::size_t record_size = 0x350;

	// An RVA counts bytes from the image base, so the base is cast to a byte pointer before the
	// addition. This holds for an image the loader has mapped; in the raw file, sections lie at
	// other offsets.
	template <class T> const T* at_rva(HMODULE a_module, DWORD a_rva)
	{
		return reinterpret_cast<const T*>(reinterpret_cast<const std::byte*>(a_module) + a_rva);
	}

	// A module handle is the address of the image's first byte, where the DOS header lies; its
	// e_lfanew gives the offset of the NT headers.
	const IMAGE_NT_HEADERS64& headers(HMODULE a_module)
	{
		const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(a_module);
		return *at_rva<IMAGE_NT_HEADERS64>(a_module, static_cast<DWORD>(dos->e_lfanew));
	}

	const IMAGE_DATA_DIRECTORY& directory(HMODULE a_module, int a_index)
	{
		return headers(a_module).OptionalHeader.DataDirectory[a_index];
	}

	// The set sorts the names and drops duplicates, so the text does not depend on table order: B
	// and A give "A,B", and an empty set gives "".
	std::string join(const std::set<std::string>& a_names)
	{
		std::string text;
		for (const auto& name : a_names) {
			text += (text.empty() ? "" : ",") + name;
		}
		return text;
	}

	// The record as the host reads it, written out byte by byte.
	std::array<std::uint8_t, record_size> expected_record()
	{
		// Zeroed at the start, so every byte not written below is expected to be zero in the
		// plugin's record too.
		std::array<std::uint8_t, record_size> bytes{};
		// Lowest byte first: 0x01062A60 at 0x30C becomes 60 2a 06 01.
		const auto u32 = [&](std::size_t a_at, std::uint32_t a_value) {
			for (int i = 0; i < 4; ++i) {
				bytes[a_at + i] = static_cast<std::uint8_t>(a_value >> (8 * i));
			}
		};
		// Copies no terminator; the zeroed array supplies it. The 28 characters put at 0x008 end
		// at 0x023, and 0x024 stays zero.
		const auto text = [&](std::size_t a_at, std::string_view a_text) {
			std::memcpy(&bytes[a_at], a_text.data(), a_text.size());
		};
		u32(0x000, 1);
		u32(0x004, PluginLibrary::version().pack());
		text(0x008, "TandemCueMenderWrightlyDoven");
		text(0x108, "TandemCueMenderWrightlyDoven maintainers");
		u32(0x304, 1);
		u32(0x308, 1);
		u32(0x30C, 0x01062A60);
		return bytes;
	}
} // namespace

// Under VR the library loads without any address library file.
TCMWD_SCENE(plugin_image)
{
	const PluginLibrary plugin;
	if (!plugin.module()) {
		say("error", fmt::format("LoadLibraryW failed: {}", ::GetLastError()));
		return 3;
	}

	const auto* record = reinterpret_cast<const std::uint8_t*>(plugin.version_data());
	std::string hex;
	// A null record leaves the text empty, so the comparison in the test fails instead of the
	// scene crashing here.
	for (std::size_t i = 0; record && i < record_size; ++i) {
		hex += fmt::format("{:02x}", record[i]);
	}
	say("record", hex);
	say("machine", headers(plugin.module()).FileHeader.Machine);

	const auto& exports = directory(plugin.module(), IMAGE_DIRECTORY_ENTRY_EXPORT);
	const auto* table = at_rva<IMAGE_EXPORT_DIRECTORY>(plugin.module(), exports.VirtualAddress);
	const auto* names = at_rva<DWORD>(plugin.module(), table->AddressOfNames);
	std::set<std::string> exported;
	// The name table holds RVAs of strings, not the strings themselves, so each entry goes through
	// at_rva once more.
	for (DWORD i = 0; i < table->NumberOfNames; ++i) {
		exported.insert(at_rva<char>(plugin.module(), names[i]));
	}
	say("exports", join(exported));
	// Counts the address slots, which include exports that have an ordinal but no name and so are
	// absent from the name list.
	say("functions", table->NumberOfFunctions);

	const auto& imports = directory(plugin.module(), IMAGE_DIRECTORY_ENTRY_IMPORT);
	std::set<std::string> imported;
	// The import table carries no count; a zeroed descriptor ends it.
	for (auto* entry = at_rva<IMAGE_IMPORT_DESCRIPTOR>(plugin.module(), imports.VirtualAddress); entry->Name; ++entry) {
		std::string name = at_rva<char>(plugin.module(), entry->Name);
		// Windows ignores case in library names, so they are brought to one form for the set
		// lookup. The cast keeps a negative char out of toupper, where it would be undefined.
		for (auto& c : name) {
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		}
		imported.insert(name);
	}
	say("imports", join(imported));
	return 0;
}

TEST(PluginImage, ExportsByteExactVersionRecordAndOnlyTheThreeEntryPoints)
{
	const auto result = run({.scene = "plugin_image", .variant = "vr-1.4.15.0"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;

	std::string expected;
	for (const auto byte : expected_record()) {
		expected += fmt::format("{:02x}", byte);
	}
	EXPECT_EQ(result.said_once("machine"), fmt::format("{:#x}", IMAGE_FILE_MACHINE_AMD64));
	EXPECT_EQ(result.said_once("record"), expected);
	EXPECT_EQ(result.said_once("exports"), "SKSEPlugin_Load,SKSEPlugin_Query,SKSEPlugin_Version");
	// Three slots for three names leave no room for an export by ordinal alone.
	EXPECT_EQ(result.said_once("functions"), "0x3");
}

TEST(PluginImage, ImportsOnlyLibrariesEveryWindowsHas)
{
	const auto result = run({.scene = "plugin_image", .variant = "vr-1.4.15.0"});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	const std::set<std::string> system{"KERNEL32.DLL", "USER32.DLL",   "SHELL32.DLL", "OLE32.DLL",
	                                   "VERSION.DLL",  "ADVAPI32.DLL", "MSVCRT.DLL"};
	const auto imports = result.said_once("imports");
	std::size_t start = 0;
	while (start <= imports.size()) {
		// At the last name find gives npos, which min cuts to the size. For "A.DLL,B.DLL" (11
		// characters) end is 5, then 11; start becomes 12 and the loop stops. An empty list still
		// makes one pass and fails on the empty name.
		const auto end = std::min(imports.find(',', start), imports.size());
		const auto name = imports.substr(start, end - start);
		EXPECT_TRUE(system.contains(name)) << name << " is not a system library (imports: " << imports << ")";
		start = end + 1;
	}
	EXPECT_NE(imports.find("KERNEL32.DLL"), std::string::npos);
}

TEST(PluginImage, VersionResourceNamesThePluginAndItsVersion)
{
	const auto file = PluginLibrary::path();
	DWORD ignored = 0;
	const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
	ASSERT_NE(size, 0u) << file.string();
	std::vector<std::byte> info(size);
	ASSERT_TRUE(::GetFileVersionInfoW(file.c_str(), 0, size, info.data()));

	VS_FIXEDFILEINFO* fixed = nullptr;
	UINT length = 0;
	ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
	ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
	const auto version = PluginLibrary::version();
	const auto high = static_cast<DWORD>(version.major()) << 16 | version.minor();
	const auto low = static_cast<DWORD>(version.patch()) << 16 | version.build();
	EXPECT_EQ(fixed->dwFileVersionMS, high);
	EXPECT_EQ(fixed->dwFileVersionLS, low);
	EXPECT_EQ(fixed->dwProductVersionMS, high);
	EXPECT_EQ(fixed->dwProductVersionLS, low);
	EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

	WORD* translation = nullptr;
	ASSERT_TRUE(
	    ::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
	// The length is in bytes, so this allows exactly one language and code page pair. The two
	// values checked next also form the 040904b0 in the string keys below.
	ASSERT_EQ(length, 2 * sizeof(WORD));
	EXPECT_EQ(translation[0], 0x0409);
	EXPECT_EQ(translation[1], 0x04b0);

	const std::pair<const wchar_t*, const wchar_t*> strings[] = {
	    {L"FileDescription", L"TandemCueMenderWrightlyDoven"}, {L"InternalName", L"TandemCueMenderWrightlyDoven"},
	    {L"ProductName", L"TandemCueMenderWrightlyDoven"},     {L"FileVersion", L"" TCMWD_PLUGIN_VERSION},
	    {L"ProductVersion", L"" TCMWD_PLUGIN_VERSION},
	};
	for (const auto& [name, value] : strings) {
		wchar_t* text = nullptr;
		const auto key = std::wstring{L"\\StringFileInfo\\040904b0\\"} + name;
		ASSERT_TRUE(::VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
		    << tcmwd::game::narrow(name);
		EXPECT_EQ(std::wstring(text), value) << tcmwd::game::narrow(name);
	}
}
