#include "install/VersionText.h"

#include "REL/Version.h"

namespace tcmwd::check
{
	std::vector<PartReadOtherwise> parts_read_otherwise(std::u16string_view a_text)
	{
		// The resource's UTF-16 units, one wide character each, as the plugin hands them over.
		const std::wstring wide{a_text.begin(), a_text.end()};
		const auto read = REL::product_version_parts(wide);
		std::vector<PartReadOtherwise> found;
		if (!read) {
			return found;
		}
		for (std::size_t i = 0; i < read->count; ++i) {
			const auto& part = read->parts[i];
			if (!part.read_otherwise) {
				continue;
			}
			// A sign and digits only: each unit is a character of its own.
			std::string written;
			for (const auto c : part.written) {
				written.push_back(static_cast<char>(c));
			}
			found.push_back({std::move(written), part.read});
		}
		return found;
	}
} // namespace tcmwd::check
