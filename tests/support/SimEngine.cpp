/*
 * Plays the engine's part: the constructor publishes this object and installs a resolver that maps
 * each service to a static function or a data member here. The static functions are called with
 * the engine's signatures, so they find the object through current(). Buffers, blocks, string
 * copies and pool entries are tracked by address, which lets releases be checked and counted. One
 * mutex guards the settings, tables and counters; it isn't recursive, so poolText and
 * destroyPayload expect it held, while growParserBuffer must be called without it.
 */
#include "SimEngine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tcmwd::sim
{
	namespace
	{
		std::atomic<SimEngine*> active{nullptr};

		std::uintptr_t ResolveInSim(Hooks::Service a_service) noexcept
		{
			const auto* engine = active.load(std::memory_order_acquire);
			return engine ? engine->address(a_service) : 0;
		}

		template <class F> [[nodiscard]] std::uintptr_t CodeAddress(F* a_function) noexcept
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}

		// The value indexes the 16-bit sets _unbound and _raising, whose set and test throw for a
		// position of 16 or more.
		[[nodiscard]] std::size_t Bit(Hooks::Service a_service) noexcept
		{
			return static_cast<std::size_t>(a_service);
		}

		constexpr char kPayloadSeparator = '.';
		constexpr std::int32_t kNoEvent = -1;
	} // namespace

	SimEngine::SimEngine()
	{
		using RE::ContainerHeapAllocator;
		// The class tables are filled before the engine is published, as callers reach the
		// allocators through these slots.
		_allocatorClassTable[ContainerHeapAllocator::kAllocateBufferSlot] = CodeAddress(&SimEngine::AllocateBuffer);
		_allocatorClassTable[ContainerHeapAllocator::kFreeBufferSlot] = CodeAddress(&SimEngine::FreeBuffer);
		_heapClassTable[RE::MemoryHeap::kAllocateBlockSlot] = CodeAddress(&SimEngine::AllocateBlock);
		_allocator.classTable = _allocatorClassTable;
		_heap.classTable = _heapClassTable;

		SimEngine* expected = nullptr;
		// A throw here skips the destructor, so the engine already alive keeps its place and its
		// resolver.
		if (!active.compare_exchange_strong(expected, this)) {
			throw std::logic_error("only one simulated engine may live at a time");
		}
		Hooks::SetServiceResolver(&ResolveInSim);
	}

	SimEngine::~SimEngine()
	{
		// The resolver goes first, then the pointer; storage that callers did not give back is
		// freed below without touching the counters.
		Hooks::SetServiceResolver(nullptr);
		active.store(nullptr, std::memory_order_release);
		for (const auto& [storage, bytes] : _buffers) {
			delete[] static_cast<const std::byte*>(storage);
		}
		for (const auto& [block, bytes] : _blocks) {
			delete[] static_cast<const std::byte*>(block);
		}
		for (const char* copy : _stringCopies) {
			delete[] copy;
		}
	}

	SimEngine& SimEngine::current()
	{
		auto* engine = active.load(std::memory_order_acquire);
		if (engine == nullptr) {
			throw std::logic_error("no simulated engine lives");
		}
		return *engine;
	}

	Stats SimEngine::stats() const
	{
		const std::lock_guard lock{_mutex};
		return _stats;
	}

	std::uintptr_t SimEngine::address(Hooks::Service a_service) const noexcept
	{
		using Hooks::Service;
		{
			const std::lock_guard lock{_mutex};
			if (_unbound.test(Bit(a_service))) {
				return 0;
			}
		}
		switch (a_service) {
		case Service::MemoryRouterTlsIndex:
			return reinterpret_cast<std::uintptr_t>(&_tlsIndex);
		case Service::ParseAnnotationEvent:
			return CodeAddress(&SimEngine::ParseAnnotationEvent);
		case Service::GetInternalEventId:
			return CodeAddress(&SimEngine::GetInternalEventId);
		case Service::TlsGetValue:
			return CodeAddress(&SimEngine::TlsGetValue);
		case Service::StringEventPayloadVtable:
			return reinterpret_cast<std::uintptr_t>(_payloadClassTable);
		case Service::ContainerHeapAllocator:
			return reinterpret_cast<std::uintptr_t>(&_allocator);
		case Service::MakePooledString:
			return CodeAddress(&SimEngine::MakePooledString);
		case Service::ReleasePooledString:
			return CodeAddress(&SimEngine::ReleasePooledString);
		case Service::AddReference:
			return CodeAddress(&SimEngine::AddReference);
		case Service::RemoveReference:
			return CodeAddress(&SimEngine::RemoveReference);
		case Service::SetStringPtr:
			return CodeAddress(&SimEngine::SetStringPtr);
		}
		return 0;
	}

	// Stays set for the engine's life; no method clears it.
	void SimEngine::raiseIn(Hooks::Service a_service)
	{
		const std::lock_guard lock{_mutex};
		_raising.set(Bit(a_service));
	}

	// Callers run this before they count, so a call that throws leaves the counters as they were.
	void SimEngine::raiseIfAsked(Hooks::Service a_service) const
	{
		bool raise = false;
		{
			const std::lock_guard lock{_mutex};
			raise = _raising.test(Bit(a_service));
		}
		if (raise) {
			throw std::runtime_error("the simulated engine's service fails");
		}
	}

	void SimEngine::unbind(Hooks::Service a_service)
	{
		const std::lock_guard lock{_mutex};
		_unbound.set(Bit(a_service));
	}

	// The predicate later runs inside AllocateBuffer with _mutex held, so it must not call back
	// into methods that lock. The same holds for failBlocks and AllocateBlock.
	void SimEngine::failBuffers(std::function<bool(std::int32_t)> a_when)
	{
		const std::lock_guard lock{_mutex};
		_failBuffers = std::move(a_when);
	}

	void SimEngine::failBlocks(std::function<bool(std::int32_t)> a_when)
	{
		const std::lock_guard lock{_mutex};
		_failBlocks = std::move(a_when);
	}

	void SimEngine::bufferSlack(std::int32_t a_bytes)
	{
		const std::lock_guard lock{_mutex};
		_bufferSlack = a_bytes;
	}

	// ---- fixtures

	RE::hkStringPtr SimEngine::text(std::string_view a_text)
	{
		auto copy = std::make_unique<char[]>(a_text.size() + 1);
		std::memcpy(copy.get(), a_text.data(), a_text.size());
		// The engine keeps a flag in the lowest bit; a reader that does not clear it misses the text.
		const RE::hkStringPtr result{reinterpret_cast<std::uintptr_t>(copy.get()) | RE::hkStringPtr::kEngineFlag};
		const std::lock_guard lock{_mutex};
		_fixtureTexts.push_back(std::move(copy));
		return result;
	}

	// Equal texts share one entry and so one pointer, which HomeIndex relies on when it hashes a
	// key by its address.
	const char* SimEngine::poolText(std::string_view a_text)
	{
		auto [it, inserted] = _pool.try_emplace(std::string{a_text});
		if (inserted) {
			const auto bytes = sizeof(RE::BSPooledString::entry_t) + a_text.size() + 1;
			it->second.block = std::make_unique<std::byte[]>(bytes);
			auto* entry = ::new (it->second.block.get()) RE::BSPooledString::entry_t{};
			entry->lengthAndFlags = static_cast<std::uint32_t>(a_text.size()) | kPoolEntryFlags;
			auto* text = reinterpret_cast<char*>(entry + 1);
			std::memcpy(text, a_text.data(), a_text.size());
			// The map's nodes don't move on a rehash, so this pointer to the record stays valid.
			_poolByText.emplace(text, &it->second);
		}
		return reinterpret_cast<const char*>(it->second.block.get() + sizeof(RE::BSPooledString::entry_t));
	}

	// Adds no handle to the entry, so giving such a string to ReleasePooledString counts as a bad
	// release unless MakePooledString also handed it out.
	RE::BSPooledString SimEngine::pooled(std::string_view a_text)
	{
		const std::lock_guard lock{_mutex};
		return {a_text.empty() ? nullptr : poolText(a_text)};
	}

	// The single reference is the fixture's own. The payload isn't in _blocks, so RemoveReference
	// can bring it to 0 without destroying it; _fixturePayloads frees it when the engine ends.
	RE::hkbEventPayload* SimEngine::payload(std::string_view a_text)
	{
		auto payload = std::make_unique<RE::hkbStringEventPayload>();
		payload->header.classTable = _payloadClassTable;
		payload->header.memSizeAndFlags = RE::hkReferencedObject::kMemSizeOfOwnObjects;
		payload->header.referenceCount = 1;
		// text() locks _mutex itself, so the lock below is taken only after it.
		payload->text = text(a_text);
		auto* result = reinterpret_cast<RE::hkbEventPayload*>(payload.get());
		const std::lock_guard lock{_mutex};
		_fixturePayloads.push_back(std::move(payload));
		return result;
	}

	// Slack is added to this method's copy of a_bytes, so the caller doesn't see the raised length
	// that FreeBuffer compares against.
	void* SimEngine::allocateBuffer(std::int32_t a_bytes)
	{
		return AllocateBuffer(&_allocator, a_bytes);
	}

	void SimEngine::destroyBindingTriggers(RE::hkArray<RE::hkbBindingTrigger>& a_array)
	{
		for (auto& trigger : a_array.items()) {
			if (trigger.payload != nullptr) {
				RemoveReference(&trigger.payload->header);
				trigger.payload = nullptr;
			}
		}
		if (a_array.data != nullptr && a_array.owns_storage()) {
			FreeBuffer(&_allocator, a_array.data,
			           a_array.capacity() * static_cast<std::int32_t>(sizeof(RE::hkbBindingTrigger)));
		}
		a_array = {nullptr, 0, 0};
	}

	std::int16_t SimEngine::references(const RE::hkbEventPayload* a_payload) const
	{
		const std::lock_guard lock{_mutex};
		return a_payload->header.referenceCount;
	}

	bool SimEngine::isStringCopy(const char* a_text) const
	{
		const std::lock_guard lock{_mutex};
		return _stringCopies.contains(a_text);
	}

	// ---- services

	std::int32_t SimEngine::ParseAnnotationEvent(void* a_parseContext, const char* a_text, RE::hkArray<char>* a_buffer)
	{
		auto& engine = current();
		engine.raiseIfAsked(Hooks::Service::ParseAnnotationEvent);
		auto& context = *static_cast<ParseContext*>(a_parseContext);
		{
			const std::lock_guard lock{engine._mutex};
			++engine._stats.parserCalls;
		}

		// The buffer is recorded before any write, so a test sees it as the caller prepared it.
		BufferSeen seen;
		seen.hadStorage = a_buffer->data != nullptr;
		seen.size = a_buffer->size;
		seen.capacityAndFlags = a_buffer->flags_word();
		if (seen.hadStorage) {
			const auto* begin = a_buffer->data;
			seen.zeroFilled = std::all_of(begin, begin + a_buffer->capacity(), [](char c) { return c == 0; });
		}
		context.buffers.push_back(seen);

		const std::string_view text{a_text};
		context.texts.emplace_back(text);
		// "Step.left" gives the event "Step" and the payload "left"; without a dot, npos makes
		// substr take the whole text. "Step." names the event but writes no payload.
		const auto separator = text.find(kPayloadSeparator);
		const auto event = context.events.find(text.substr(0, separator));
		if (event == context.events.end()) {
			return kNoEvent;
		}
		if (separator != std::string_view::npos && separator + 1 < text.size()) {
			engine.growParserBuffer(*a_buffer, text.substr(separator + 1), context.storage);
			if (context.storage == PayloadStorage::ForeignReplacement) {
				const auto payload = text.substr(separator + 1);
				// At most 255 characters fit, as the last byte of foreign is kept for the
				// terminator.
				const auto length = std::min(payload.size(), sizeof(context.foreign) - 1);
				std::memcpy(context.foreign, payload.data(), length);
				context.foreign[length] = '\0';
				a_buffer->data = context.foreign;
				a_buffer->size = static_cast<std::int32_t>(length + 1);
				a_buffer->capacityAndFlags =
				    static_cast<std::int32_t>(RE::hkArray<char>::kDontDeallocate | sizeof(context.foreign));
			}
		}
		return event->second;
	}

	void SimEngine::growParserBuffer(RE::hkArray<char>& a_buffer, std::string_view a_payload, PayloadStorage a_storage)
	{
		if (a_storage == PayloadStorage::ForeignReplacement) {
			return;
		}
		if (a_storage == PayloadStorage::Unterminated) {
			// Size counts just the bytes written: "left" in a 64-byte buffer gives 4, where the
			// terminated path gives 5.
			const auto written = std::min(a_payload.size(), static_cast<std::size_t>(a_buffer.capacity()));
			std::memcpy(a_buffer.data, a_payload.data(), written);
			a_buffer.size = static_cast<std::int32_t>(written);
			return;
		}
		const auto needed = static_cast<std::int32_t>(a_payload.size() + 1);
		// OwnedReplacement takes new storage even when the text fits; InPlace does so only when
		// there is no buffer or too little room.
		if (a_storage == PayloadStorage::OwnedReplacement || needed > a_buffer.capacity() || a_buffer.data == nullptr) {
			// Like the engine's own growth: the old storage goes back only when the array owns it.
			std::int32_t given = needed;
			// Allocating first keeps the array intact if the allocator refuses. AllocateBuffer
			// raises given by the slack.
			auto* storage = static_cast<char*>(AllocateBuffer(&_allocator, given));
			if (storage == nullptr) {
				return;
			}
			if (a_buffer.data != nullptr && a_buffer.owns_storage()) {
				FreeBuffer(&_allocator, a_buffer.data, a_buffer.capacity());
			}
			a_buffer.data = storage;
			// With no flag bits set the array now owns the storage, and the capacity includes the
			// slack, so a later free passes the recorded length.
			a_buffer.capacityAndFlags = given;
		}
		std::memcpy(a_buffer.data, a_payload.data(), a_payload.size());
		a_buffer.data[a_payload.size()] = '\0';
		a_buffer.size = needed;
	}

	// The key must already be one above the external id, as ClipRecords fills its table that way.
	std::int32_t SimEngine::GetInternalEventId(const void* a_externalToInternal, std::int32_t a_key,
	                                           std::int32_t a_default)
	{
		auto& engine = current();
		engine.raiseIfAsked(Hooks::Service::GetInternalEventId);
		{
			const std::lock_guard lock{engine._mutex};
			++engine._stats.internalIdLookups;
		}
		const std::unordered_map<std::int32_t, std::int32_t>* table = nullptr;
		// The bytes hold the address of a table, put there by ClipRecords; null means no table and
		// yields the default.
		std::memcpy(&table, a_externalToInternal, sizeof(table));
		if (table == nullptr) {
			return a_default;
		}
		const auto found = table->find(a_key);
		return found == table->end() ? a_default : found->second;
	}

	// Each thread gets a router of its own on its first call, all pointing to the one heap.
	// Another index than the engine's own yields null.
	void* SimEngine::TlsGetValue(std::uint32_t a_index)
	{
		auto& engine = current();
		if (a_index != engine._tlsIndex) {
			return nullptr;
		}
		const std::lock_guard lock{engine._mutex};
		auto& router = engine._routers[std::this_thread::get_id()];
		if (!router) {
			router = std::make_unique<RE::MemoryRouter>();
			router->heap = &engine._heap;
		}
		return router.get();
	}

	void SimEngine::MakePooledString(RE::BSPooledString* a_slot, const char* a_text)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		// Empty texts are counted too, though they get no entry, so that pooledMade and
		// pooledReleased still balance.
		++engine._stats.pooledMade;
		const std::string_view text{a_text};
		if (text.empty()) {
			a_slot->data = nullptr;
			return;
		}
		a_slot->data = engine.poolText(text);
		++engine._poolByText.at(a_slot->data)->handles;
	}

	void SimEngine::ReleasePooledString(RE::BSPooledString* a_slot)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		++engine._stats.pooledReleased;
		if (a_slot->data != nullptr) {
			// The lookup is by address, so an equal text stored elsewhere is a bad release. An
			// entry stays in the pool when its last handle goes.
			const auto found = engine._poolByText.find(a_slot->data);
			if (found == engine._poolByText.end() || found->second->handles == 0) {
				++engine._stats.pooledBadReleases;
			} else {
				--found->second->handles;
			}
		}
		a_slot->data = nullptr;
	}

	void SimEngine::AddReference(RE::hkReferencedObject* a_object)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		++engine._stats.referencesAdded;
		++a_object->referenceCount;
	}

	void SimEngine::RemoveReference(RE::hkReferencedObject* a_object)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		++engine._stats.referencesRemoved;
		if (a_object->referenceCount <= 0) {
			++engine._stats.overReleases;
			return;
		}
		// Only a payload in AllocateBlock storage with this engine's class table is destroyed;
		// fixtures and other objects merely reach 0.
		if (--a_object->referenceCount == 0 && engine._blocks.contains(a_object) &&
		    a_object->classTable == engine._payloadClassTable) {
			engine.destroyPayload(reinterpret_cast<RE::hkbStringEventPayload*>(a_object));
		}
	}

	void SimEngine::destroyPayload(RE::hkbStringEventPayload* a_payload)
	{
		// Erasing from _stringCopies first tells a copy made by SetStringPtr, which is deleted,
		// from other text, which isn't this payload's to free.
		if (const char* text = a_payload->text.c_str(); text != nullptr && _stringCopies.erase(text) != 0) {
			++_stats.stringCopiesFreed;
			delete[] text;
		}
		a_payload->text.word = 0;
		// The destructor deletes whatever is still in _blocks, so an entry left here would be
		// freed twice.
		_blocks.erase(a_payload);
		++_stats.blocksFreed;
		delete[] reinterpret_cast<std::byte*>(a_payload);
	}

	// Overwrites the slot without freeing an earlier text; a slot that isn't 0 is only counted.
	void SimEngine::SetStringPtr(RE::hkStringPtr* a_slot, const char* a_text)
	{
		auto& engine = current();
		const std::string_view text{a_text};
		auto* copy = new char[text.size() + 1];
		std::memcpy(copy, text.data(), text.size());
		copy[text.size()] = '\0';
		const std::lock_guard lock{engine._mutex};
		if (a_slot->word != 0) {
			++engine._stats.stringSlotsNotEmpty;
		}
		++engine._stats.stringCopiesMade;
		engine._stringCopies.insert(copy);
		a_slot->word = reinterpret_cast<std::uintptr_t>(copy) | RE::hkStringPtr::kEngineFlag;
	}

	void* SimEngine::AllocateBuffer(RE::ContainerHeapAllocator* a_self, std::int32_t& a_bytes)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		if (a_self != &engine._allocator) {
			++engine._stats.wrongThis;
		}
		if (a_bytes <= 0 || (engine._failBuffers && engine._failBuffers(a_bytes))) {
			return nullptr;
		}
		// The predicate saw the plain request; the caller gets the raised length back. A request
		// of 64 with a slack of 16 becomes 80, is recorded as 80, and must be freed as 80.
		a_bytes += engine._bufferSlack;
		auto* storage = new std::byte[static_cast<std::size_t>(a_bytes)];
		std::fill_n(storage, a_bytes, kFreshFill);
		engine._buffers.emplace(storage, a_bytes);
		++engine._stats.buffersAllocated;
		engine._stats.bufferBytesAllocated += a_bytes;
		return storage;
	}

	void SimEngine::FreeBuffer(RE::ContainerHeapAllocator* a_self, void* a_storage, std::int32_t a_bytes)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		if (a_self != &engine._allocator) {
			++engine._stats.wrongThis;
		}
		const auto found = engine._buffers.find(a_storage);
		if (found == engine._buffers.end()) {
			++engine._stats.bufferBadFrees;
			return;
		}
		if (found->second != a_bytes) {
			++engine._stats.bufferLengthMismatches;
		}
		++engine._stats.buffersFreed;
		// Adds the recorded length, so the byte totals balance even when the caller passed a wrong
		// one.
		engine._stats.bufferBytesFreed += found->second;
		engine._buffers.erase(found);
		delete[] static_cast<std::byte*>(a_storage);
	}

	// No slack applies, and a_bytes is passed by value. Blocks go back through destroyPayload or
	// the destructor, as no service frees them directly.
	void* SimEngine::AllocateBlock(RE::MemoryHeap* a_self, std::int32_t a_bytes)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		if (a_self != &engine._heap) {
			++engine._stats.wrongThis;
		}
		if (a_bytes <= 0 || (engine._failBlocks && engine._failBlocks(a_bytes))) {
			return nullptr;
		}
		auto* block = new std::byte[static_cast<std::size_t>(a_bytes)];
		std::fill_n(block, a_bytes, kFreshFill);
		engine._blocks.emplace(block, a_bytes);
		++engine._stats.blocksAllocated;
		return block;
	}
} // namespace tcmwd::sim
