#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tcmwd::test
{
	// The folder of the real address library files, from TCMWD_ADDRLIB_DIR (a Unix path is
	// reached through wine's Z: drive on Windows). Absent when the variable is not set.
	[[nodiscard]] std::optional<std::filesystem::path> addrlib_dir();

	// A file of that folder, or absent (with the reason in a_why) when the folder or file is missing.
	[[nodiscard]] std::optional<std::filesystem::path> addrlib_file(const std::string& a_name, std::string& a_why);

	[[nodiscard]] std::vector<std::byte> read_file(const std::filesystem::path& a_path);
	[[nodiscard]] std::string read_text(const std::filesystem::path& a_path);
	void write_file(const std::filesystem::path& a_path, const void* a_data, std::size_t a_size);
} // namespace tcmwd::test

// Skips the current test, saying why, when a real address library file is not reachable.
#define TCMWD_REQUIRE_ADDRLIB(a_var, a_name)                                                                           \
	std::filesystem::path a_var;                                                                                       \
	{                                                                                                                  \
		std::string why_;                                                                                              \
		auto found_ = ::tcmwd::test::addrlib_file(a_name, why_);                                                       \
		if (!found_) {                                                                                                 \
			GTEST_SKIP() << why_;                                                                                      \
		}                                                                                                              \
		a_var = *found_;                                                                                               \
	}
