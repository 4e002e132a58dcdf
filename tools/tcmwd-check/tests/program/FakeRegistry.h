#pragma once

// Registry keys made for one test in the 32-bit view, where the installers of the game, Steam and
// GOG write theirs.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace tcmwd::check::test
{
	struct FakeValue
	{
		HKEY hive;
		std::wstring key;
		std::wstring value;
		std::wstring data;
	};

	// Registry keys made for one test in the 32-bit view, removed afterwards; a key that existed
	// before is never touched.
	class FakeRegistry
	{
	public:
		~FakeRegistry()
		{
			for (auto it = _created.rbegin(); it != _created.rend(); ++it) {
				RegDeleteKeyExW(it->first, it->second.c_str(), KEY_WOW64_32KEY, 0);
			}
		}

		// The topmost key of the path that does not exist yet is the one to remove.
		bool set(const FakeValue& a_value, const std::wstring& a_owned)
		{
			HKEY probe = nullptr;
			if (RegOpenKeyExW(a_value.hive, a_owned.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &probe) == ERROR_SUCCESS) {
				RegCloseKey(probe);
				return false;
			}
			HKEY key = nullptr;
			if (RegCreateKeyExW(a_value.hive, a_value.key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
			                    &key, nullptr) != ERROR_SUCCESS) {
				return false;
			}
			// Deepest first at removal: the value's own key, then each parent up to the owned one.
			for (auto path = a_value.key; path.size() >= a_owned.size(); path = path.substr(0, path.rfind(L'\\'))) {
				_created.insert(_created.begin() + static_cast<std::ptrdiff_t>(_owned_count), {a_value.hive, path});
				if (path == a_owned) {
					break;
				}
			}
			_owned_count = _created.size();
			const auto bytes = static_cast<DWORD>((a_value.data.size() + 1) * sizeof(wchar_t));
			const auto result = RegSetValueExW(key, a_value.value.c_str(), 0, REG_SZ,
			                                   reinterpret_cast<const BYTE*>(a_value.data.c_str()), bytes);
			RegCloseKey(key);
			return result == ERROR_SUCCESS;
		}

	private:
		std::vector<std::pair<HKEY, std::wstring>> _created;
		std::size_t _owned_count{0};
	};
} // namespace tcmwd::check::test
