#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

#include "Hooks/BindingTriggerArray.h"
#include "Hooks/EngineMemory.h"
#include "Hooks/EngineServices.h"
#include "Hooks/EventNames.h"
#include "Hooks/SynchronizedClipHooks.h"
#include "RE/hkaAnimation.h"
#include "RE/hkbAnimationBindingSet.h"
#include "RE/hkbEventPayload.h"
#include "SKSE/Logger.h"

namespace Hooks::SynchronizedClipHooks
{
	namespace
	{
		constexpr std::string_view kDefaultPrefix = "NPC";

		// The text buffer the parser writes an annotation's payload text into. Its storage is ours:
		// the flag that keeps the engine from freeing it through the array also keeps the parser
		// from freeing it when the parser moves the text elsewhere, so it goes back to the allocator
		// here, after every annotation, together with any owned storage the parser put in its place.
		class AnnotationTextBuffer
		{
		public:
			static constexpr std::int32_t kBytes = 128;
			static constexpr std::int32_t kEmptyTextSize = 1;

			AnnotationTextBuffer() = default;
			AnnotationTextBuffer(const AnnotationTextBuffer&) = delete;
			AnnotationTextBuffer& operator=(const AnnotationTextBuffer&) = delete;

			~AnnotationTextBuffer()
			{
				const bool replaced = array.data != nullptr && array.data != _storage;
				if (replaced && array.owns_storage()) {
					EngineMemory::FreeBuffer(array.data, array.capacity());
				}
				EngineMemory::FreeBuffer(_storage, _storageBytes);
			}

			[[nodiscard]] bool Prepare() noexcept
			{
				std::int32_t given = kBytes;
				void* storage = EngineMemory::AllocateBuffer(given);
				if (storage == nullptr) {
					return false;
				}
				if (given < kBytes) {
					EngineMemory::FreeBuffer(storage, given);
					return false;
				}
				std::memset(storage, 0, static_cast<std::size_t>(given));
				_storage = storage;
				_storageBytes = given;
				array.data = static_cast<char*>(storage);
				array.size = kEmptyTextSize;
				array.capacityAndFlags = static_cast<std::int32_t>(RE::hkArray<char>::kDontDeallocate | kBytes);
				return true;
			}

			[[nodiscard]] bool HoldsPayloadText() const noexcept { return array.size > kEmptyTextSize; }

			// The parser's payload text, or null when the buffer does not hold a terminated one.
			[[nodiscard]] const char* PayloadText() const noexcept
			{
				const auto text = array.items();
				if (text.empty() || std::memchr(text.data(), 0, text.size()) == nullptr) {
					return nullptr;
				}
				return text.data();
			}

			RE::hkArray<char> array{nullptr, 0, static_cast<std::int32_t>(RE::hkArray<char>::kDontDeallocate)};

		private:
			void* _storage{nullptr};
			std::int32_t _storageBytes{0};
		};

		// A new string payload with no holder yet, or null when the engine cannot make one. The caller
		// has found the payload's services bound.
		[[nodiscard]] RE::hkbEventPayload* MakeStringPayload(const char* a_text) noexcept
		{
			const auto classTable = ResolveService(Service::StringEventPayloadVtable);
			if (classTable == 0) {
				return nullptr;
			}
			void* block = EngineMemory::AllocateBlock(sizeof(RE::hkbStringEventPayload));
			if (block == nullptr) {
				return nullptr;
			}
			auto* payload = ::new (block) RE::hkbStringEventPayload{};
			payload->header.memSizeAndFlags = RE::hkReferencedObject::kMemSizeOfOwnObjects;
			payload->header.classTable = reinterpret_cast<const std::uintptr_t*>(classTable);
			if (const auto setText = ResolveFunction<Engine::SetStringPtr_t>(Service::SetStringPtr)) {
				setText(&payload->text, a_text);
			}
			return reinterpret_cast<RE::hkbEventPayload*>(payload);
		}

		void AddReference(RE::hkbEventPayload* a_payload) noexcept
		{
			if (const auto add = ResolveFunction<Engine::AddReference_t>(Service::AddReference)) {
				add(&a_payload->header);
			}
		}

		void RemoveReference(RE::hkbEventPayload* a_payload) noexcept
		{
			if (const auto remove = ResolveFunction<Engine::RemoveReference_t>(Service::RemoveReference)) {
				remove(&a_payload->header);
			}
		}

		// Each service is resolved where an annotation needs it: one that is missing ends the
		// conversion there with one line, since no annotation after it could use it either.
		[[nodiscard]] bool ServicesBound(std::initializer_list<Service> a_services)
		{
			const auto unbound = UnboundServices(a_services);
			if (unbound.empty()) {
				return true;
			}
			SKSE::log::error("AnnotationsToTriggers: engine services not bound: {}; annotations not converted",
			                 unbound);
			return false;
		}

		// False when the annotations after this one cannot be converted either.
		[[nodiscard]] bool ConvertAnnotation(RE::hkArray<RE::hkbBindingTrigger>& a_triggers,
		                                     const RE::hkaAnnotation& a_annotation, std::string_view a_prefix,
		                                     void* a_parseContext)
		{
			const auto text = a_annotation.text.view();
			if (text.size() <= a_prefix.size() || !text.starts_with(a_prefix)) {
				return true;
			}
			if (!ServicesBound({Service::ContainerHeapAllocator, Service::ParseAnnotationEvent})) {
				return false;
			}
			// The rest ends where the annotation's text ends, so it is a terminated text for the parser.
			const auto rest = text.substr(a_prefix.size());

			AnnotationTextBuffer buffer;
			if (!buffer.Prepare()) {
				SKSE::log::error("AnnotationsToTriggers: no storage for the text buffer of \"{}\", annotation skipped",
				                 text);
				return true;
			}
			const auto parse = ResolveFunction<Engine::ParseAnnotationEvent_t>(Service::ParseAnnotationEvent);
			if (parse == nullptr) {
				return true;
			}
			const auto eventId = parse(a_parseContext, rest.data(), &buffer.array);
			if (eventId == kNoEvent) {
				return true;
			}

			RE::hkbEventPayload* payload = nullptr;
			if (buffer.HoldsPayloadText()) {
				if (!ServicesBound({Service::MemoryRouterTlsIndex, Service::TlsGetValue,
				                    Service::StringEventPayloadVtable, Service::SetStringPtr, Service::AddReference,
				                    Service::RemoveReference})) {
					return false;
				}
				const char* payloadText = buffer.PayloadText();
				if (payloadText == nullptr) {
					SKSE::log::error(
					    "AnnotationsToTriggers: the payload text of \"{}\" is not terminated, annotation skipped",
					    text);
					return true;
				}
				payload = MakeStringPayload(payloadText);
				if (payload == nullptr) {
					SKSE::log::error("AnnotationsToTriggers: no payload could be made for \"{}\", annotation skipped",
					                 text);
					return true;
				}
			}

			// Our hold keeps the payload alive until the element has taken its own reference; when
			// the append fails, dropping the hold lets the engine free the payload again.
			if (payload != nullptr) {
				AddReference(payload);
			}
			if (!BindingTriggerArray::Append(a_triggers, a_annotation.time, eventId, payload)) {
				SKSE::log::error("AnnotationsToTriggers: no room for the trigger of \"{}\", annotation skipped", text);
			}
			if (payload != nullptr) {
				RemoveReference(payload);
			}
			return true;
		}

		void Convert(RE::hkbAnimationBindingWithTriggers* a_target, const char* a_prefix, void* a_parseContext)
		{
			if (a_target == nullptr || a_target->binding == nullptr || a_target->binding->animation == nullptr) {
				return;
			}
			const std::string_view prefix = (a_prefix && a_prefix[0] != '\0') ? a_prefix : kDefaultPrefix;
			const auto tracks = a_target->binding->animation->annotationTracks.items();
			if (tracks.empty()) {
				return;
			}
			for (const auto& track : tracks) {
				for (const auto& annotation : track.annotations.items()) {
					if (!ConvertAnnotation(a_target->triggers, annotation, prefix, a_parseContext)) {
						return;
					}
				}
			}
		}
	} // namespace

	void AnnotationsToTriggers(RE::hkbAnimationBindingWithTriggers* a_target, const char* a_prefix,
	                           void* a_parseContext) noexcept
	{
		try {
			Convert(a_target, a_prefix, a_parseContext);
		} catch (...) {
			SKSE::log::error("AnnotationsToTriggers: unexpected failure, the remaining annotations are not converted");
		}
	}
} // namespace Hooks::SynchronizedClipHooks
