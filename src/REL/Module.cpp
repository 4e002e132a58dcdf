#include "REL/Module.h"

#include "REL/IDDatabase.h"

// The game module as one process-wide object, discovered once and reset by the load entry point;
// what asks the system about it lies in windows/Module.cpp.

namespace REL
{
	detail::ResettableInit& detail::module_init() noexcept
	{
		static ResettableInit init;
		return init;
	}

	Module& Module::storage() noexcept
	{
		static Module module;
		return module;
	}

	Module& Module::instance()
	{
		auto& module = storage();
		detail::module_init().run_once([&] { static_cast<void>(module.init()); });
		return module;
	}

	void Module::reset()
	{
		detail::module_init().reset();
		storage().clear();
		IDDatabase::reset();
	}

	void Module::clear() noexcept
	{
		_base = 0;
		_filename.clear();
		_file_path.clear();
		_runtime = Runtime::AE;
		_version = Version{};
		_segments = Segments{};
	}
} // namespace REL
