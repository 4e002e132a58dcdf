#include "SKSE/Logger.h"

#include <fmt/format.h>

#include "REL/AddressLibrary.h"
#include "REL/ID.h"
#include "REL/Unicode.h"
#include "SKSE/LogPlace.h"

namespace SKSE::log
{
	namespace
	{
		// The name the game holds, or why it cannot be used. The table is searched without the
		// fatal lookup: one widely used library lacks this id, and a log folder is not worth the game.
		std::optional<std::filesystem::path> game_folder(const REL::RuntimeIDs& a_folderName, std::string& a_problem)
		{
			// The game keeps a pointer to its folder's name there.
			const auto id = a_folderName.id();
			const auto offset = REL::find_offset(REL::IDDatabase::instance().table(), id);
			if (!offset) {
				a_problem = fmt::format("address library id {} is missing", id);
				return std::nullopt;
			}
			const auto address = *offset == 0 ? 0 : REL::Module::instance().base() + *offset;
			const auto* slot = reinterpret_cast<const char* const*>(address);
			const auto* text = slot ? *slot : nullptr;
			if (!text) {
				a_problem = fmt::format("address library id {} holds no text", id);
				return std::nullopt;
			}
			if (*text == '\0') {
				a_problem = fmt::format("address library id {} holds an empty text", id);
				return std::nullopt;
			}
			auto wide = REL::acp_to_utf16(text);
			if (!wide) {
				a_problem = fmt::format("the text of address library id {} is not in the file-system code page", id);
				return std::nullopt;
			}
			return std::filesystem::path{std::move(*wide)};
		}
	} // namespace

	std::optional<std::filesystem::path> log_directory(const REL::RuntimeIDs& a_folderName, LogDirectoryNotes* a_notes)
	{
		const auto documents = documents_folder();
		if (!documents) {
			return std::nullopt;
		}
		const auto runtime = REL::Module::instance().runtime();
		std::optional<std::filesystem::path> named;
		// Skyrim VR names no folder of its own: its folder is fixed.
		if (runtime != REL::Runtime::VR) {
			std::string problem;
			named = game_folder(a_folderName, problem);
			if (!named && a_notes) {
				a_notes->folderNameProblem = std::move(problem);
			}
		}
		return log_folder_in(*documents, runtime, named);
	}
} // namespace SKSE::log
