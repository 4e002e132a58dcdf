#include "GameFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <system_error>

#include <gtest/gtest.h>

#include "AddressLibraryWriter.h"
#include "Hooks/PluginIds.h"
#include "PluginLibrary.h"
#include "REL/AddressLibraryNames.h"
#include "REL/GameNames.h"
#include "TestData.h"
#include "install/Check.h"

namespace tcmwd::check::test
{
	namespace
	{
		constexpr std::uint64_t first_made_up_offset = 0x10000;
		constexpr std::uint64_t made_up_offset_step = 0x100;
	} // namespace

	std::string utf8(const std::filesystem::path& a_path)
	{
		// In C++20 this is a string of char8_t, which does not convert to std::string, so its
		// bytes are copied as char.
		const auto text = a_path.u8string();
		return {reinterpret_cast<const char*>(text.data()), text.size()};
	}

	std::string vdf_path(const std::filesystem::path& a_path)
	{
		std::string text;
		for (const char c : utf8(a_path)) {
			// Working byte by byte is enough: in UTF-8 a backslash byte never occurs inside a
			// longer character. C:\Games becomes C:\\Games.
			text += c == '\\' ? std::string{"\\\\"} : std::string{c};
		}
		return text;
	}

	GameFolder::GameFolder()
	{
		// Counts the folders of this process; the random number keeps apart processes that run at
		// the same time.
		static std::atomic_uint serial{0};
		const auto* test = testing::UnitTest::GetInstance()->current_test_info();
		std::random_device random;
		_path =
		    std::filesystem::temp_directory_path() / (std::string{"tcmwd-check-"} + (test ? test->name() : "folder") +
		                                              "-" + std::to_string(random()) + "-" + std::to_string(serial++));
		// Parameterised tests carry a slash in their names.
		auto name = _path.filename().string();
		std::replace(name.begin(), name.end(), '/', '_');
		_path.replace_filename(name);
		std::filesystem::create_directories(_path);
	}

	GameFolder::~GameFolder()
	{
		// Kept for a comparison of two builds of the checker over the folders the tests make.
		if (const char* keep = std::getenv("TCMWD_KEEP_TEST_FOLDERS"); keep && *keep) {
			// An empty value of the variable counts as unset, and the folder is then removed.
			return;
		}
		// This overload reports through the code, so a file still held open leaves remains behind
		// but throws nothing out of the destructor.
		std::error_code ignored;
		std::filesystem::remove_all(_path, ignored);
	}

	std::string GameFolder::in_folder(const std::string& a_in)
	{
		// "common/Game" gives "common/Game/", while an empty name gives no prefix, so the files
		// land in the folder itself.
		return a_in.empty() ? std::string{} : a_in + "/";
	}

	void GameFolder::write(const std::string& a_relative, std::span<const std::byte> a_bytes) const
	{
		tcmwd::test::write_file(_path / a_relative, a_bytes.data(), a_bytes.size());
	}

	void GameFolder::write(const std::string& a_relative, std::string_view a_text) const
	{
		tcmwd::test::write_file(_path / a_relative, a_text.data(), a_text.size());
	}

	void GameFolder::write_exe(const std::string& a_name, const PeOptions& a_options) const
	{
		write(a_name, write_pe(a_options));
	}

	void GameFolder::install_plugin(const std::string& a_in) const
	{
		write(in_folder(a_in) + "Data/SKSE/Plugins/" + TCMWD_PLUGIN_NAME + ".dll", write_plugin_dll());
	}

	void GameFolder::install_script_extender(REL::Runtime a_runtime, const REL::Version& a_version,
	                                         const std::string& a_in) const
	{
		const bool vr = a_runtime == REL::Runtime::VR;
		// Two bytes of text, not a whole executable: these files can be found by name, but their
		// headers cannot be parsed.
		write(in_folder(a_in) + std::string{vr ? REL::game::vr_extender_loader : REL::game::se_extender_loader},
		      std::string_view{"MZ"});
		write(in_folder(a_in) + extender_library(a_runtime, a_version), std::string_view{"MZ"});
	}

	void GameFolder::install_game(REL::Runtime a_runtime, const REL::Version& a_version) const
	{
		PeOptions options;
		options.product_version = a_version.to_string(".");
		write_exe(std::string{a_runtime == REL::Runtime::VR ? REL::game::vr_executable : REL::game::se_executable},
		          options);
		install_script_extender(a_runtime, a_version);
		install_plugin();
	}

	void GameFolder::copy_library(const std::filesystem::path& a_from, REL::Runtime a_runtime,
	                              const REL::Version& a_version, std::optional<std::string> a_as) const
	{
		// a_as replaces the whole relative path, not just the file name.
		const auto to = _path / a_as.value_or(REL::address_library_path(a_runtime, a_version));
		// copy_file does not create missing folders.
		std::filesystem::create_directories(to.parent_path());
		std::filesystem::copy_file(a_from, to, std::filesystem::copy_options::overwrite_existing);
	}

	void GameFolder::write_plugin_library(REL::Runtime a_runtime, const REL::Version& a_version,
	                                      const std::vector<std::uint64_t>& a_omit) const
	{
		tcmwd::test::write_plugin_library(_path / REL::address_library_path(a_runtime, a_version), a_runtime, a_version,
		                                  plugin_entries(a_runtime, a_omit));
	}

	std::vector<REL::AddressEntry> plugin_entries(REL::Runtime a_runtime, const std::vector<std::uint64_t>& a_omit)
	{
		// Made up: a step apart, in the order of the plugin's ids.
		return tcmwd::test::plugin_library_entries(
		    a_runtime,
		    [](const Hooks::PluginId&, std::size_t a_index) {
			    // Index 0 gives 0x10100 and index 1 gives 0x10200, so no two ids share an offset
			    // and none gets 0.
			    return first_made_up_offset + made_up_offset_step * (a_index + 1);
		    },
		    a_omit);
	}
} // namespace tcmwd::check::test
