#pragma once

// A simulated engine of our own: every service the repair calls, with the engine's signatures,
// over records laid out as include/RE lays them. It counts everything it hands out, so that a
// test can show that nothing leaks and nothing is given back twice. While a SimEngine lives it
// is what the repair's seam answers with; at most one lives at a time.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Hooks/EngineServices.h"
#include "RE/BSPooledString.h"
#include "RE/ContainerHeapAllocator.h"
#include "RE/MemoryRouter.h"
#include "RE/hkArray.h"
#include "RE/hkStringPtr.h"
#include "RE/hkbAnimationBindingSet.h"
#include "RE/hkbEventPayload.h"

namespace tcmwd::sim
{
	// What the repair asked of the engine, counted from the engine's side.
	struct Stats
	{
		std::int64_t pooledMade{0};
		std::int64_t pooledReleased{0};
		std::int64_t pooledBadReleases{0}; // a handle the pool did not hand out, or given back once too often

		std::int64_t buffersAllocated{0};
		std::int64_t buffersFreed{0};
		std::int64_t bufferBytesAllocated{0};
		std::int64_t bufferBytesFreed{0};
		std::int64_t bufferBadFrees{0}; // storage that is not live: freed twice, or never allocated here
		std::int64_t bufferLengthMismatches{0};

		std::int64_t blocksAllocated{0};
		std::int64_t blocksFreed{0};

		std::int64_t referencesAdded{0};
		std::int64_t referencesRemoved{0};
		std::int64_t overReleases{0}; // a reference dropped from an object that had none

		std::int64_t stringCopiesMade{0};
		std::int64_t stringCopiesFreed{0};
		std::int64_t stringSlotsNotEmpty{0}; // SetStringPtr given a slot that was not 0

		std::int64_t parserCalls{0};
		std::int64_t internalIdLookups{0};
		std::int64_t wrongThis{0}; // an allocator slot called with another object than the allocator

		[[nodiscard]] std::int64_t liveBuffers() const { return buffersAllocated - buffersFreed; }
		[[nodiscard]] std::int64_t liveBlocks() const { return blocksAllocated - blocksFreed; }
		[[nodiscard]] std::int64_t livePooled() const { return pooledMade - pooledReleased; }
		[[nodiscard]] std::int64_t liveStringCopies() const { return stringCopiesMade - stringCopiesFreed; }
	};

	// Where the parser puts a payload text that it writes.
	enum class PayloadStorage
	{
		InPlace,            // into the buffer it was given, while the text fits
		OwnedReplacement,   // into new storage from the container allocator, owned by the array
		ForeignReplacement, // into storage of the parse context's own, marked as not the array's
		Unterminated,       // into the buffer it was given, without the text's end, as a parser that ran out of room
	};

	// What the buffer looked like when the parser was handed it.
	struct BufferSeen
	{
		bool hadStorage{false};
		bool zeroFilled{false};
		std::int32_t size{0};
		std::uint32_t capacityAndFlags{0};
	};

	// The engine's parse context as the simulated parser reads it. Annotation texts are "Event" or
	// "Event.payload"; an event it does not know yields -1. One context per thread.
	struct ParseContext
	{
		std::map<std::string, std::int32_t, std::less<>> events;
		PayloadStorage storage{PayloadStorage::InPlace};

		std::vector<std::string> texts; // every text handed to the parser, in order
		std::vector<BufferSeen> buffers;
		char foreign[256]{};
	};

	class SimEngine
	{
	public:
		SimEngine();
		~SimEngine();
		SimEngine(const SimEngine&) = delete;
		SimEngine& operator=(const SimEngine&) = delete;

		[[nodiscard]] static SimEngine& current();

		[[nodiscard]] Stats stats() const;

		// Where the simulated game's address library would point for each service.
		[[nodiscard]] std::uintptr_t address(Hooks::Service a_service) const noexcept;

		// The seam answers 0 for an unbound service.
		void unbind(Hooks::Service a_service);
		// The service throws when called, so that a fault unwinds through its callers; for
		// ParseAnnotationEvent and GetInternalEventId.
		void raiseIn(Hooks::Service a_service);

		// Allocators that say no when the predicate, given the requested length, says yes.
		void failBuffers(std::function<bool(std::int32_t)> a_when);
		void failBlocks(std::function<bool(std::int32_t)> a_when);
		// The container allocator gives this many bytes more than it is asked for.
		void bufferSlack(std::int32_t a_bytes);

		// Fixtures: engine data that the engine made before the repair ran. Not counted.
		[[nodiscard]] RE::hkStringPtr text(std::string_view a_text);
		[[nodiscard]] RE::BSPooledString pooled(std::string_view a_text);
		[[nodiscard]] RE::hkbEventPayload* payload(std::string_view a_text);

		// Storage through the container allocator, counted like the repair's.
		[[nodiscard]] void* allocateBuffer(std::int32_t a_bytes);
		// Gives an engine array of binding triggers back as the engine would: each element drops its
		// reference, owned storage returns to the allocator.
		void destroyBindingTriggers(RE::hkArray<RE::hkbBindingTrigger>& a_array);

		[[nodiscard]] std::int16_t references(const RE::hkbEventPayload* a_payload) const;
		[[nodiscard]] bool isStringCopy(const char* a_text) const;
		[[nodiscard]] const std::uintptr_t* payloadClassTable() const noexcept { return _payloadClassTable; }

		// The services, with the engine's signatures.
		static std::int32_t ParseAnnotationEvent(void* a_parseContext, const char* a_text, RE::hkArray<char>* a_buffer);
		static std::int32_t GetInternalEventId(const void* a_externalToInternal, std::int32_t a_key,
		                                       std::int32_t a_default);
		static void* TlsGetValue(std::uint32_t a_index);
		static void MakePooledString(RE::BSPooledString* a_slot, const char* a_text);
		static void ReleasePooledString(RE::BSPooledString* a_slot);
		static void AddReference(RE::hkReferencedObject* a_object);
		static void RemoveReference(RE::hkReferencedObject* a_object);
		static void SetStringPtr(RE::hkStringPtr* a_slot, const char* a_text);
		static void* AllocateBuffer(RE::ContainerHeapAllocator* a_self, std::int32_t& a_bytes);
		static void FreeBuffer(RE::ContainerHeapAllocator* a_self, void* a_storage, std::int32_t a_bytes);
		static void* AllocateBlock(RE::MemoryHeap* a_self, std::int32_t a_bytes);

		static constexpr std::uint32_t kTlsIndex = 0x2A;
		// Set in every pool entry beside the length, so that only the length's own bits may be read.
		static constexpr std::uint32_t kPoolEntryFlags = 0x5A000000;
		// Fresh storage and blocks hold this, so that a caller that relies on zeroed memory shows.
		static constexpr std::byte kFreshFill{0xCD};

	private:
		struct PoolRecord
		{
			std::unique_ptr<std::byte[]> block;
			std::int64_t handles{0};
		};

		[[nodiscard]] const char* poolText(std::string_view a_text);
		void growParserBuffer(RE::hkArray<char>& a_buffer, std::string_view a_payload, PayloadStorage a_storage);
		void destroyPayload(RE::hkbStringEventPayload* a_payload);

		void raiseIfAsked(Hooks::Service a_service) const;

		mutable std::mutex _mutex;
		std::bitset<16> _unbound;
		std::bitset<16> _raising;
		std::function<bool(std::int32_t)> _failBuffers;
		std::function<bool(std::int32_t)> _failBlocks;
		std::int32_t _bufferSlack{0};

		std::unordered_map<std::string, PoolRecord> _pool;
		std::unordered_map<const char*, PoolRecord*> _poolByText;
		std::unordered_map<const void*, std::int32_t> _buffers;
		std::unordered_map<const void*, std::int32_t> _blocks;
		std::unordered_set<const char*> _stringCopies;
		std::unordered_map<std::thread::id, std::unique_ptr<RE::MemoryRouter>> _routers;
		std::vector<std::unique_ptr<char[]>> _fixtureTexts;
		std::vector<std::unique_ptr<RE::hkbStringEventPayload>> _fixturePayloads;

		Stats _stats;

		std::uint32_t _tlsIndex{kTlsIndex};
		std::uintptr_t _allocatorClassTable[5]{};
		std::uintptr_t _heapClassTable[2]{};
		std::uintptr_t _payloadClassTable[4]{};
		RE::ContainerHeapAllocator _allocator{};
		RE::MemoryHeap _heap{};
	};
} // namespace tcmwd::sim
