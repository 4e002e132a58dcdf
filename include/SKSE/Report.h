#pragma once

// The one road for failures the plugin cannot survive: a critical log line, a message box that
// shows where it was raised, and the end of the process with exit code 1.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace SKSE
{
	[[noreturn]] void report_fatal(std::string_view a_message,
	                               std::source_location a_loc = std::source_location::current()) noexcept;

	// Ends the process like report_fatal when a_fail is true; otherwise logs and returns true.
	bool report_error(std::string_view a_message, bool a_fail,
	                  std::source_location a_loc = std::source_location::current()) noexcept;

	namespace detail
	{
		// The report's critical line: the message as it is, with the source location of the report.
		void write_report_line(std::string_view a_message, const std::source_location& a_loc) noexcept;

		// "{file}({line}): {message}", where file is the source path normalised lexically, written
		// with forward slashes and shortened after its first "include" or "src" component.
		[[nodiscard]] std::string report_body(std::string_view a_file, std::uint32_t a_line,
		                                      std::string_view a_message);

		// The last component of a module path (after the last slash or backslash).
		[[nodiscard]] std::wstring report_caption(std::wstring_view a_module_path);

#ifdef _WIN32
		// The box's text: the body in UTF-16 (invalid UTF-8 becomes the replacement character), or
		// "<character encoding error>" when the system cannot convert it at all.
		[[nodiscard]] std::wstring report_wide_body(std::string_view a_file, std::uint32_t a_line,
		                                            std::string_view a_message);

		// The box's caption for a module: the last component of its file name, however long the
		// path; empty when the system cannot give the name.
		[[nodiscard]] std::wstring module_caption(void* a_module) noexcept;
#endif
	} // namespace detail
} // namespace SKSE
