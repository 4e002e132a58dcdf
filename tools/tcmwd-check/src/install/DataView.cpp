/*
 * Resolves a path relative to the game folder to the file or folder the game would see, asking the
 * enabled mods first, in their given order, and the real game folder last. Lookups go down a mod's
 * tree one level at a time through cached listings, and the layered folder views point into those
 * same listings. Without managed data, or for a path outside Data/, the request goes straight to
 * the game's own listings.
 */
#include "install/DataView.h"

#include <system_error>

#include <fmt/format.h>

#include "base/Files.h"

namespace tcmwd::check
{
	namespace
	{
		constexpr std::string_view data_prefix = "Data/";
		constexpr std::string_view hidden_suffix = ".mohidden";
		constexpr std::string_view plugins_prefix = "SKSE/Plugins/";

		[[nodiscard]] bool is_file(const std::filesystem::path& a_path)
		{
			// The error code overload keeps a failed status query from throwing; such a path
			// simply counts as no file.
			std::error_code error;
			return std::filesystem::is_regular_file(a_path, error);
		}
	} // namespace

	// Both arguments are kept as references, so the listings and the managed data must outlive
	// this view.
	DataView::DataView(Listings& a_listings, const std::optional<ManagedData>& a_managed)
	    : _game(a_listings), _managed(a_managed)
	{}

	const FolderListing& DataView::listing(const std::filesystem::path& a_folder)
	{
		auto it = _listings.find(a_folder);
		if (it == _listings.end()) {
			// std::map never moves its nodes, so the references given out here, and the pointers
			// folder() stores in its layers, stay valid as more folders are listed.
			it = _listings.try_emplace(a_folder, std::optional{a_folder}).first;
		}
		return it->second;
	}

	std::optional<std::filesystem::path> DataView::listed(const std::filesystem::path& a_folder,
	                                                      std::string_view a_relative, bool a_hidden)
	{
		std::filesystem::path current = a_folder;
		while (!a_relative.empty()) {
			const auto slash = a_relative.find('/');
			std::string part{a_relative.substr(0, slash)};
			a_relative = slash == std::string_view::npos ? std::string_view{} : a_relative.substr(slash + 1);
			if (part.empty()) {
				continue;
			}
			// Only the last part gets the suffix: SKSE/Plugins/a.dll is looked up as
			// a.dll.mohidden inside SKSE/Plugins.
			if (a_hidden && a_relative.empty()) {
				part += hidden_suffix;
			}
			const auto found = listing(current).find(part);
			if (!found) {
				return std::nullopt;
			}
			current = found->path;
		}
		return current;
	}

	const FolderView& DataView::folder(std::string_view a_relative)
	{
		// The size must exceed the prefix, so Data/ alone is not layered and comes from the real
		// folder.
		const bool inData = a_relative.size() > data_prefix.size() &&
		                    same_ignoring_case(a_relative.substr(0, data_prefix.size()), data_prefix);
		if (!_managed || !inData) {
			return _game.folder(a_relative);
		}
		if (const auto it = _layered.find(a_relative); it != _layered.end()) {
			return it->second;
		}
		const auto below = a_relative.substr(data_prefix.size());
		std::vector<ViewLayer> layers;
		for (const auto& layer : _managed->enabled) {
			if (const auto found = listed(layer.folder, below)) {
				layers.push_back({&listing(*found), layer.mod});
			}
		}
		layers.push_back({&_game.folder(a_relative), {}});
		return _layered.try_emplace(std::string{a_relative}, std::move(layers)).first->second;
	}

	DataLookup DataView::find(std::string_view a_relative)
	{
		DataLookup lookup;
		if (_managed && a_relative.size() > data_prefix.size() &&
		    same_ignoring_case(a_relative.substr(0, data_prefix.size()), data_prefix)) {
			const auto inData = a_relative.substr(data_prefix.size());
			for (const auto& layer : _managed->enabled) {
				if (const auto found = listed(layer.folder, inData); found && is_file(*found)) {
					// The first mod that holds the file wins: with A, B and C all holding it, the
					// file is A's and hides is B, C.
					if (!lookup.file) {
						lookup.file = DataFile{*found, layer.mod, layer.overwrite, {}};
					} else {
						lookup.file->hides.push_back(layer.mod);
					}
				} else if (const auto hidden = listed(layer.folder, inData, true); hidden && is_file(*hidden)) {
					lookup.mohidden.push_back(layer.mod);
				}
			}
			if (lookup.file) {
				// The real Data lies below every mod; a Data that already shows them (the checker started
				// from the manager) holds the winner itself, which hides nothing then.
				return lookup;
			}
			for (const auto& layer : _managed->disabled) {
				if (const auto found = listed(layer.folder, inData); found && is_file(*found)) {
					lookup.disabled.push_back(layer.mod);
				}
			}
			// The places a mod packed badly holds it: each is a few more levels of the same listings.
			std::vector<std::string> badly{fmt::format("Data/{}", inData)};
			// SKSE/Plugins/x.dll is thus sought as Data/SKSE/Plugins/x.dll and as
			// SKSE/Plugins/SKSE/Plugins/x.dll.
			if (inData.size() > plugins_prefix.size() &&
			    same_ignoring_case(inData.substr(0, plugins_prefix.size()), plugins_prefix)) {
				badly.push_back(fmt::format("{}{}", plugins_prefix, inData));
			}
			for (const auto& layer : _managed->enabled) {
				if (layer.overwrite) {
					continue;
				}
				for (const auto& place : badly) {
					if (const auto found = listed(layer.folder, place); found && is_file(*found)) {
						lookup.packed_badly.push_back({layer.mod, place});
						break;
					}
				}
			}
		}
		// Reached without managed data, outside Data/, or when no enabled mod holds the file; the
		// disabled and packed_badly lists may then be filled beside a real file.
		if (auto found = _game.find_path(a_relative)) {
			lookup.file = DataFile{std::move(*found), std::nullopt, false, {}};
		}
		return lookup;
	}

	std::string DataView::origin_words(const DataFile& a_file)
	{
		if (!a_file.mod) {
			return {};
		}
		std::string words = a_file.overwrite ? std::string{", from the overwrite folder"}
		                                     : fmt::format(", from the mod {}", *a_file.mod);
		if (!a_file.hides.empty()) {
			words += fmt::format(", which hides the copy in the mod{} {}", a_file.hides.size() == 1 ? "" : "s",
			                     fmt::join(a_file.hides, ", "));
		}
		return words;
	}
} // namespace tcmwd::check
