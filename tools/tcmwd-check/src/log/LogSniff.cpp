#include "log/LogSniff.h"

#include <string>

#include "base/SystemFiles.h"
#include "log/LogLine.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
		constexpr std::string_view utf16le_bom = "\xFF\xFE";
		constexpr std::string_view utf16be_bom = "\xFE\xFF";
		// Stands for a UTF-16 unit outside ASCII, which no field of the line's form holds.
		constexpr char not_ascii = '\x7F';

		// The first line of UTF-16 text, its ASCII kept and everything else made not_ascii.
		[[nodiscard]] std::string first_line_of_utf16(std::string_view a_units, bool a_bigEndian)
		{
			std::string line;
			for (std::size_t at = 0; at + 1 < a_units.size(); at += 2) {
				const auto first = static_cast<unsigned char>(a_units[at]);
				const auto second = static_cast<unsigned char>(a_units[at + 1]);
				const unsigned unit = a_bigEndian ? (first << 8) | second : (second << 8) | first;
				if (unit == '\n') {
					break;
				}
				line.push_back(unit < 0x80 ? static_cast<char>(unit) : not_ascii);
			}
			return line;
		}

		[[nodiscard]] bool is_digit(char a_c) noexcept
		{
			return a_c >= '0' && a_c <= '9';
		}

		// "YYYY-MM-DD HH:MM:SS.mmm"
		[[nodiscard]] bool is_log_time(std::string_view a_time) noexcept
		{
			constexpr std::string_view form = "0000-00-00 00:00:00.000";
			if (a_time.size() != form.size()) {
				return false;
			}
			for (std::size_t i = 0; i < form.size(); ++i) {
				if (form[i] == '0' ? !is_digit(a_time[i]) : a_time[i] != form[i]) {
					return false;
				}
			}
			return true;
		}
	} // namespace

	bool starts_as_log(std::string_view a_start)
	{
		std::string decoded;
		std::string_view line;
		if (a_start.starts_with(utf16le_bom) || a_start.starts_with(utf16be_bom)) {
			decoded = first_line_of_utf16(a_start.substr(2), a_start.starts_with(utf16be_bom));
			line = decoded;
		} else {
			if (a_start.starts_with(utf8_bom)) {
				a_start.remove_prefix(utf8_bom.size());
			}
			line = a_start.substr(0, a_start.find('\n'));
		}
		if (line.ends_with('\r')) {
			line.remove_suffix(1);
		}
		const auto fields = split_log_line(line);
		return fields && is_log_time(fields->time);
	}

	bool file_starts_as_log(const std::filesystem::path& a_path)
	{
		const auto start = read_file_start(a_path, log_sniff_size);
		return start.regular && !start.error && starts_as_log(start.bytes);
	}
} // namespace tcmwd::check
