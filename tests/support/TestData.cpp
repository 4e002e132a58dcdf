/*
 * Gives tests their files: it finds real address library files through an environment variable,
 * reads whole files and writes new ones. A missing folder or library file comes back as an absent
 * path, so that a test can skip, while a failed read or write throws.
 */
#include "TestData.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "REL/FileContents.h"

namespace tcmwd::test
{
	std::optional<std::filesystem::path> addrlib_dir()
	{
		const char* value = std::getenv("TCMWD_ADDRLIB_DIR");
		// A variable set to an empty text counts as not set, which also keeps front() below valid.
		if (!value || !*value) {
			return std::nullopt;
		}
		std::string dir{value};
#ifdef _WIN32
		// /data/lib becomes Z:/data/lib; a path that starts with a drive letter stays as it is.
		if (dir.front() == '/') {
			dir = "Z:" + dir;
		}
#endif
		return std::filesystem::path{dir};
	}

	std::optional<std::filesystem::path> addrlib_file(const std::string& a_name, std::string& a_why)
	{
		const auto dir = addrlib_dir();
		if (!dir) {
			a_why = "TCMWD_ADDRLIB_DIR is not set: the real address library files are not reachable";
			return std::nullopt;
		}
		auto file = *dir / a_name;
		// With an error_code, is_regular_file returns false instead of throwing.
		std::error_code ec;
		if (!std::filesystem::is_regular_file(file, ec)) {
			a_why = "no file " + file.string() + " in TCMWD_ADDRLIB_DIR";
			return std::nullopt;
		}
		return file;
	}

	namespace
	{
		// Through the plugin's own reader, so that tests read files as the plugin does.
		REL::FileContents read_or_throw(const std::filesystem::path& a_path)
		{
			auto contents = REL::read_whole_file(a_path);
			if (contents.status != REL::FileStatus::ok) {
				throw std::runtime_error("cannot read " + a_path.string());
			}
			return contents;
		}
	} // namespace

	std::vector<std::byte> read_file(const std::filesystem::path& a_path)
	{
		const auto contents = read_or_throw(a_path);
		const auto bytes = contents.bytes();
		// Copied, because contents ends with this call.
		return {bytes.begin(), bytes.end()};
	}

	std::string read_text(const std::filesystem::path& a_path)
	{
		return std::string{read_or_throw(a_path).text()};
	}

	void write_file(const std::filesystem::path& a_path, const void* a_data, std::size_t a_size)
	{
		if (a_path.has_parent_path()) {
			std::filesystem::create_directories(a_path.parent_path());
		}
		std::ofstream out{a_path, std::ios::binary | std::ios::trunc};
		out.write(static_cast<const char*>(a_data), static_cast<std::streamsize>(a_size));
		// A failed open leaves the stream failed too, so this also catches a path that could not
		// be opened.
		if (!out) {
			throw std::runtime_error("cannot write " + a_path.string());
		}
	}
} // namespace tcmwd::test
