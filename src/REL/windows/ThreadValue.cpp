/*
 * Reads the calling thread's own value from a TLS slot.
 */
#include "REL/ThreadValue.h"

#include <windows.h>

namespace REL
{
	void* thread_value(std::uint32_t a_slot)
	{
		return ::TlsGetValue(a_slot);
	}
} // namespace REL
