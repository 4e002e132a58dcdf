/*
 * Plays the game's side for tests inside the running executable: it writes small machine-code
 * functions, thunks and data objects into the engine space and puts an address library that leads
 * to them into the game folder. The constructor picks an offset for each piece, builds its bytes,
 * places them and then writes the library. Tests afterwards call the placed functions through the
 * object, and the calls land in static targets that record their arguments. Those targets are
 * entered without an object, so they find the engine through one process-wide pointer, and only
 * one engine can exist at a time.
 */
#include "GameEngine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "AddressLibraryWriter.h"
#include "EngineSpace.h"
#include "GameFolder.h"
#include "RE/BSSynchronizedClipGenerator.h"
#include "RE/ContainerHeapAllocator.h"
#include "REL/AddressLibrary.h"
#include "REL/AddressLibraryNames.h"
#include "REL/VRAddressTable.h"
#include "TestData.h"

namespace tcmwd::game
{
	namespace
	{
		// Set as the constructor's last step and cleared as the destructor's first, so the static
		// targets never see an engine that is only partly built.
		std::atomic<GameEngine*> g_engine{nullptr};

		// Generated layouts: one slot per piece, wider than the largest function; code and objects in
		// stretches of their own, so that object pages end up read-only as in the game's image.
		constexpr std::uint64_t generated_code_offset = 0x1000000;
		constexpr std::uint64_t generated_object_offset = 0x1100000;
		// Piece i starts at its stretch's base plus i * 0x400, whichever stretch it belongs to.
		// The sixteen layouts therefore end at 0x1100000 + 16 * 0x400 = 0x1104000 at the latest,
		// exactly where the data target begins; another layout would need that offset moved.
		constexpr std::uint64_t generated_stride = 0x400;

		// Chooses the bytes a piece gets and, through is_code, whether its page ends up
		// executable.
		enum class Kind
		{
			FolderName,
			Thunk,
			NeverCalled,
			TlsIndex,
			PayloadClassTable,
			Allocator,
			Function,
			ClassTable,
		};

		// The service counts only for thunks and the function only for Function pieces. Elsewhere
		// they hold default values that may equal a real enumerator, so look at the kind before
		// comparing either one.
		struct PieceLayout
		{
			const Hooks::PluginId* id; // under VR a fixed offset of its own is taken without a lookup
			Kind kind;
			Hooks::Service service{};
			EngineFunction function{};
		};

		constexpr std::array piece_layouts{
		    PieceLayout{&Hooks::ids::log_folder_name, Kind::FolderName},
		    PieceLayout{&Hooks::ids::parse_annotation_event, Kind::Thunk, Hooks::Service::ParseAnnotationEvent},
		    PieceLayout{&Hooks::ids::get_internal_event_id, Kind::Thunk, Hooks::Service::GetInternalEventId},
		    PieceLayout{&Hooks::ids::memory_router_tls_index, Kind::TlsIndex},
		    PieceLayout{&Hooks::ids::unnamed_engine_function, Kind::NeverCalled},
		    PieceLayout{&Hooks::ids::string_event_payload_vtable, Kind::PayloadClassTable},
		    PieceLayout{&Hooks::ids::container_heap_allocator, Kind::Allocator},
		    PieceLayout{&Hooks::ids::make_pooled_string, Kind::Thunk, Hooks::Service::MakePooledString},
		    PieceLayout{&Hooks::ids::release_pooled_string, Kind::Thunk, Hooks::Service::ReleasePooledString},
		    PieceLayout{&Hooks::ids::add_reference, Kind::Thunk, Hooks::Service::AddReference},
		    PieceLayout{&Hooks::ids::remove_reference, Kind::Thunk, Hooks::Service::RemoveReference},
		    PieceLayout{&Hooks::ids::set_string_ptr, Kind::Thunk, Hooks::Service::SetStringPtr},
		    PieceLayout{&GameEngine::patch_of(EngineFunction::Annotations).location,
		                Kind::Function,
		                {},
		                EngineFunction::Annotations},
		    PieceLayout{
		        &GameEngine::patch_of(EngineFunction::CallA).location, Kind::Function, {}, EngineFunction::CallA},
		    PieceLayout{
		        &GameEngine::patch_of(EngineFunction::CallB).location, Kind::Function, {}, EngineFunction::CallB},
		    PieceLayout{&Hooks::kActivatePatch.location, Kind::ClassTable},
		};
		// The engine lays out every location the plugin resolves.
		static_assert(piece_layouts.size() == Hooks::plugin_ids.size());

		// The service slots of the allocator's class table lead here; the engine object is ours, the
		// simulated engine's allocator does the work.
		std::array<std::uintptr_t, RE::ContainerHeapAllocator::kFreeBufferSlot + 1> allocator_class_table{};

		constexpr std::size_t payload_class_table_entries = 4;

		constexpr std::uint8_t jmp_indirect[] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
		constexpr std::uint8_t prologue[] = {
		    0x53,                   // push rbx: the stack is 16-byte aligned again
		    0x48, 0x83, 0xEC, 0x20, // sub rsp, 0x20: the callee's home space
		    0x31, 0xDB,             // xor ebx, ebx
		};
		constexpr std::uint8_t mov_ebx = 0xBB;
		constexpr std::uint8_t call_rel32 = 0xE8;
		constexpr std::uint8_t nop = 0x90;
		constexpr std::uint8_t epilogue[] = {
		    0x89, 0xD8,             // mov eax, ebx
		    0x48, 0x83, 0xC4, 0x20, // add rsp, 0x20
		    0x5B,                   // pop rbx
		    0xC3,                   // ret
		};
		constexpr std::size_t nop_bytes = 5;
		// 0F 1F 44 00 00: NOP DWORD [RAX+RAX*1+0], the five-byte filler compilers align code with.
		constexpr std::uint8_t long_nop[] = {0x0F, 0x1F, 0x44, 0x00, 0x00};
		// function_code shifts the call by the filler's size, while users of the class go by
		// moved_by; the two have to agree.
		static_assert(sizeof(long_nop) == GameEngine::moved_by);
		// Data a call can be made to lead to: a stretch past every generated piece, on a page of its own.
		constexpr std::uint64_t data_target_offset = 0x1104000;
		constexpr std::uint8_t int3 = 0xCC;

		// Copies the value's own bytes, which on x86 gives the little-endian order the processor
		// expects for addresses and displacements. T has to be trivially copyable.
		template <class T> void append(std::vector<std::byte>& a_bytes, const T& a_value)
		{
			const auto* from = reinterpret_cast<const std::byte*>(&a_value);
			a_bytes.insert(a_bytes.end(), from, from + sizeof(T));
		}

		void append_code(std::vector<std::byte>& a_bytes, std::span<const std::uint8_t> a_code)
		{
			for (const auto b : a_code) {
				a_bytes.push_back(static_cast<std::byte>(b));
			}
		}

		// Only ever meant to grow the code: resize would cut bytes off if a_size were below the
		// current size, which is why function_code checks the call site before padding up to it.
		void pad_to(std::vector<std::byte>& a_bytes, std::size_t a_size)
		{
			a_bytes.resize(a_size, static_cast<std::byte>(nop));
		}

		template <class F> std::uintptr_t code_address(F* a_function) noexcept
		{
			return reinterpret_cast<std::uintptr_t>(a_function);
		}

		[[nodiscard]] constexpr bool is_code(Kind a_kind) noexcept
		{
			return a_kind == Kind::Thunk || a_kind == Kind::NeverCalled || a_kind == Kind::Function;
		}

		// The jump takes its destination from the eight bytes right behind it, so a thunk reaches
		// any address, not just those within 2 GiB, and leaves the argument registers and the
		// stack as they were. It is 6 + 8 = 14 bytes long.
		std::vector<std::byte> thunk_to(std::uintptr_t a_destination)
		{
			std::vector<std::byte> bytes;
			append_code(bytes, jmp_indirect);
			append(bytes, static_cast<std::uint64_t>(a_destination));
			return bytes;
		}

		// The function receives its four arguments in rcx, rdx, r8 and r9 and leaves them alone up
		// to its call, which therefore passes them on unchanged.
		std::vector<std::byte> function_code(std::uintptr_t a_at, std::uint64_t a_site, std::uintptr_t a_target,
		                                     bool a_moved)
		{
			std::vector<std::byte> bytes;
			append_code(bytes, prologue);
			pad_to(bytes, GameEngine::nop_site());
			// ebx survives the call and becomes the return value. A caller thus gets the marker
			// while this instruction stands, and the zero from the prologue once it has been
			// overwritten with no-operations.
			bytes.push_back(static_cast<std::byte>(mov_ebx));
			append(bytes, GameEngine::marker);
			if (a_site < bytes.size()) {
				throw std::logic_error("a call site inside the bytes that become no-operations");
			}
			pad_to(bytes, a_site);
			// The function works as before, but the filler now sits where the call is looked for
			// and the call itself follows five bytes later. a_site has to move along, or the
			// displacement below would be off by five.
			if (a_moved) {
				append_code(bytes, long_nop);
				a_site += sizeof(long_nop);
			}
			// A rel32 call counts from the instruction after it, hence the 5. With the function at
			// 0x1000, the site at 0x40 and the target at 0x2000, next is 0x1045 and the distance
			// 0xFBB. Signed 64-bit values let a target below the call give a negative distance.
			const auto next = static_cast<std::int64_t>(a_at + a_site + 5);
			const auto distance = static_cast<std::int64_t>(a_target) - next;
			if (distance < INT32_MIN || distance > INT32_MAX) {
				throw std::runtime_error("the engine's call target lies out of rel32 reach");
			}
			bytes.push_back(static_cast<std::byte>(call_rel32));
			append(bytes, static_cast<std::int32_t>(distance));
			append_code(bytes, epilogue);
			return bytes;
		}

		// Reads a real library into a sorted table from which the constructor looks up its
		// offsets. The VR library is text and the others are binary, but both go the same way:
		// header, table size, entries. A fault in either step throws, so no test goes on with a
		// half-read table.
		std::vector<REL::AddressEntry> decode_library(const std::filesystem::path& a_file, REL::Runtime a_runtime)
		{
			std::vector<REL::AddressEntry> table;
			if (a_runtime == REL::Runtime::VR) {
				const auto text = test::read_text(a_file);
				const auto header = REL::read_vr_table_header(text);
				if (header.fault) {
					throw std::runtime_error("the VR table's header cannot be read");
				}
				// The entry reader fills the storage it is handed, so the table gets its size from
				// the header first.
				table.resize(header.header.entry_rows);
				if (REL::read_vr_table_entries(text, header.header, table).fault) {
					throw std::runtime_error("the VR table's entries cannot be read");
				}
			} else {
				const auto bytes = test::read_file(a_file);
				REL::AddressLibraryStream stream{bytes};
				const auto header = REL::read_address_library_header(stream, REL::address_library_format(a_runtime));
				if (header.status != REL::AddressLibraryStatus::ok) {
					throw std::runtime_error("the address library's header cannot be read");
				}
				table.resize(static_cast<std::size_t>(header.header.address_count));
				const auto unpacked = REL::unpack_address_library(stream, header.header.pointer_size, table);
				if (unpacked.status != REL::AddressLibraryStatus::ok) {
					throw std::runtime_error("the address library's entries cannot be read");
				}
			}
			REL::sort_address_table(table);
			return table;
		}

		std::uintptr_t page_size()
		{
			SYSTEM_INFO system{};
			::GetSystemInfo(&system);
			return system.dwPageSize;
		}

		void protect(std::uintptr_t a_page, DWORD a_protection)
		{
			// VirtualProtect works on whole pages, so a length of 1 covers the full page at
			// a_page. It fails without a place for the old protection, even though nobody reads it
			// here.
			DWORD previous = 0;
			if (!::VirtualProtect(reinterpret_cast<void*>(a_page), 1, a_protection, &previous)) {
				throw std::runtime_error(fmt::format("cannot protect the engine page 0x{:X}", a_page));
			}
		}
	} // namespace

	// A piece that has been built but not yet written. The offset counts from the image base, the
	// code flag decides the final page protection, and the text in what serves the error messages.
	struct GameEngine::Piece
	{
		std::string_view what;
		std::uint64_t offset;
		std::vector<std::byte> bytes;
		bool code;
	};

	GameEngine::GameEngine(sim::SimEngine& a_sim, const GameEngineOptions& a_options,
	                       const std::filesystem::path& a_gameDir)
	    : _sim(a_sim), _base(reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)))
	{
		const auto version = variant_version(a_options.variant);
		_runtime = REL::runtime_of(version);
		// Must not change after this: the FolderName piece holds the address of this string's
		// characters, which an assignment could leave dangling.
		_folderText = a_options.folder.value_or(std::string{});

		_tlsIndex = ::TlsAlloc();
		if (_tlsIndex == TLS_OUT_OF_INDEXES) {
			throw std::runtime_error("no thread-local slot for the memory router");
		}
		// The Allocator piece carries only this table's address, so the slots are filled before it
		// is placed. All other slots stay null.
		allocator_class_table[RE::ContainerHeapAllocator::kAllocateBufferSlot] = code_address(&AllocateBuffer);
		allocator_class_table[RE::ContainerHeapAllocator::kFreeBufferSlot] = code_address(&FreeBuffer);

		std::vector<REL::AddressEntry> realTable;
		if (a_options.realLibrary) {
			realTable = decode_library(*a_options.realLibrary, _runtime);
		}

		// Rows and pieces are gathered apart because they need not match: an id in zeroIds gets a
		// row but no piece, a missing id gets neither, a fixed VR offset gets a piece but no row,
		// and an unwritable piece gets a row but is filled through its view.
		std::vector<REL::AddressEntry> entries; // the generated library's
		std::vector<Piece> pieces;
		std::uintptr_t dataTarget = 0;
		if (a_options.nonExecutableTarget) {
			if (a_options.realLibrary || _runtime == REL::Runtime::VR) {
				throw std::logic_error("only a generated library has room for data a call leads to");
			}
			// The piece is entered as data, so its page ends up read-only and a call that lands
			// there faults instead of running.
			dataTarget = _base + data_target_offset;
			pieces.push_back({"data a call leads to", data_target_offset,
			                  std::vector<std::byte>(generated_stride, static_cast<std::byte>(int3)), false});
		}
		for (std::size_t i = 0; i < piece_layouts.size(); ++i) {
			const auto& wanted = piece_layouts[i];
			const auto id = wanted.id->for_runtime(_runtime);
			const bool fixed = _runtime == REL::Runtime::VR && wanted.id->vrOffset != 0;
			if (!fixed && id == 0) {
				continue; // nothing the plugin resolves under this runtime
			}
			const bool unwritable =
			    (wanted.kind == Kind::Function && a_options.unwritableFunction == wanted.function) ||
			    (wanted.kind == Kind::ClassTable && a_options.unwritableClassTable);
			// The system decides where the view lies, so only a library written here can name that
			// address.
			if (unwritable && (fixed || a_options.realLibrary)) {
				throw std::logic_error("only a generated library can place a piece outside the image");
			}

			if (!fixed && !a_options.realLibrary &&
			    std::find(a_options.missingIds.begin(), a_options.missingIds.end(), id) != a_options.missingIds.end()) {
				continue; // the library lacks it: the plugin meets that when it resolves the id
			}

			std::uint64_t offset = 0;
			if (fixed) {
				offset = wanted.id->vrOffset;
			} else if (a_options.realLibrary) {
				const auto found = REL::find_offset(realTable, id);
				if (!found) {
					continue; // the real library lacks it: the plugin deals with that itself
				}
				offset = *found;
			} else if (unwritable) {
				// The library gives every place as a distance from the base, even one past the
				// image. The search for the view starts at the base and goes upward, so the
				// difference does not wrap.
				offset = reinterpret_cast<std::uintptr_t>(map_unwritable_view(wanted.kind == Kind::Function)) - _base;
			} else if (std::find(a_options.zeroIds.begin(), a_options.zeroIds.end(), id) == a_options.zeroIds.end()) {
				// Entry 8, a thunk, lies at 0x1000000 + 8 * 0x400 = 0x1002000; entry 15, the class
				// table, at 0x1103C00. Skipped entries still use up their index, so a missing id
				// does not move the others. An id in zeroIds never gets here and keeps offset 0.
				offset =
				    (is_code(wanted.kind) ? generated_code_offset : generated_object_offset) + i * generated_stride;
			}
			if (!fixed) {
				entries.push_back({id, offset});
			}
			if (offset == 0) {
				continue; // the library says the piece lies nowhere
			}

			// Needed before the bytes are built: a function's relative call is worked out from the
			// address it will run at.
			const auto at = _base + static_cast<std::uintptr_t>(offset);
			Piece piece{wanted.id->what, offset, {}, is_code(wanted.kind)};
			switch (wanted.kind) {
			case Kind::FolderName:
				// Without a folder the piece is a null pointer, with an empty one a pointer to
				// empty text. log_folder expects the default name in both cases.
				append(piece.bytes,
				       a_options.folder ? reinterpret_cast<std::uintptr_t>(_folderText.c_str()) : std::uintptr_t{0});
				_folderPlaced = a_options.folder.has_value();
				break;
			case Kind::Thunk:
				piece.bytes = thunk_to(a_sim.address(wanted.service));
				break;
			case Kind::NeverCalled:
				piece.bytes = thunk_to(code_address(&UnnamedService));
				break;
			case Kind::TlsIndex:
				append(piece.bytes, static_cast<std::uint32_t>(_tlsIndex));
				break;
			case Kind::PayloadClassTable:
				// resize zero-fills, so the table has an address of its own but four null entries.
				piece.bytes.resize(payload_class_table_entries * sizeof(std::uintptr_t));
				break;
			case Kind::Allocator:
				append(piece.bytes, reinterpret_cast<std::uintptr_t>(allocator_class_table.data()));
				break;
			case Kind::Function: {
				auto target = engine_target(wanted.function);
				if (a_options.redirectedCallA && wanted.function == EngineFunction::CallA) {
					target = code_address(&OtherComponentA);
				}
				// Comes after the redirection, so the data target wins when both options concern
				// CallA. An empty option equals no function.
				if (a_options.nonExecutableTarget == wanted.function) {
					target = dataTarget;
				}
				piece.bytes =
				    function_code(at, call_site(wanted.function), target, a_options.movedCall == wanted.function);
				_functions[wanted.function] = at;
				break;
			}
			case Kind::ClassTable:
				for (std::size_t entry = 0; entry < class_table_entries; ++entry) {
					// Every other entry is null, and emptyActivateEntry makes this one null as
					// well.
					const bool activate = entry == activate_entry && !a_options.emptyActivateEntry;
					append(piece.bytes, activate ? engine_activate() : std::uintptr_t{0});
				}
				_classTable = at;
				break;
			}
			// Filled at once, because fill_unwritable_view takes the view mapped last. The piece
			// stays out of the list, as place would refuse an address outside the engine space.
			if (unwritable) {
				fill_unwritable_view(piece.bytes);
			} else {
				pieces.push_back(std::move(piece));
			}
		}

		place(pieces, a_options.writeCopyCode ? PAGE_EXECUTE_WRITECOPY : PAGE_EXECUTE_READ);

		const auto file = a_gameDir / REL::address_library_path(_runtime, version);
		std::filesystem::create_directories(file.parent_path());
		if (a_options.realLibrary) {
			install_library_file(a_gameDir, *a_options.realLibrary);
		} else if (_runtime == REL::Runtime::VR) {
			// The rows were gathered in layout order; the library lists them by ascending id.
			std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
			const auto text = test::write_csv_library(version.to_string("."), entries);
			test::write_file(file, text.data(), text.size());
		} else {
			std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
			const auto bytes = test::write_binary_library(REL::address_library_format(_runtime), version, entries);
			test::write_file(file, bytes.data(), bytes.size());
		}

		// Succeeds only while no engine is registered, so a second one throws instead of taking
		// over the first one's recordings.
		GameEngine* expected = nullptr;
		if (!g_engine.compare_exchange_strong(expected, this)) {
			throw std::logic_error("one game engine per process");
		}
	}

	GameEngine::~GameEngine()
	{
		// Code that enters a static target from here on aborts in current() instead of using an
		// engine that is going away. The pieces inside the image stay where they are; only the
		// mapped views are taken down.
		g_engine.store(nullptr);
		for (const auto& [section, view] : _views) {
			::UnmapViewOfFile(view);
			::CloseHandle(section);
		}
		::TlsFree(_tlsIndex);
	}

	GameEngine& GameEngine::current()
	{
		auto* engine = g_engine.load();
		if (!engine) {
			std::abort(); // engine code ran without its engine
		}
		return *engine;
	}

	// Checks every piece before writing any, so a bad layout throws while the engine space is
	// still untouched. a_codeProtection is what pages with code are left with; the others become
	// read-only.
	void GameEngine::place(const std::vector<Piece>& a_pieces, DWORD a_codeProtection)
	{
		const auto space = engine_space();
		const auto first = reinterpret_cast<std::uintptr_t>(space.data());
		const auto last = first + space.size();

		std::vector<const Piece*> sorted;
		for (const auto& piece : a_pieces) {
			sorted.push_back(&piece);
		}
		std::sort(sorted.begin(), sorted.end(), [](const Piece* a, const Piece* b) { return a->offset < b->offset; });
		for (std::size_t i = 0; i < sorted.size(); ++i) {
			const auto begin = _base + sorted[i]->offset;
			const auto end = begin + sorted[i]->bytes.size();
			if (begin < first || end > last) {
				throw std::runtime_error(
				    fmt::format("{} at 0x{:X} lies outside the engine space", sorted[i]->what, sorted[i]->offset));
			}
			// Once sorted, a piece needs comparing only with the next one. Touching is allowed:
			// 0x10 bytes at 0x1000 may be followed by a piece at 0x1010.
			if (i + 1 < sorted.size() && end > _base + sorted[i + 1]->offset) {
				throw std::runtime_error(fmt::format("{} at 0x{:X} overlaps {} at 0x{:X}", sorted[i]->what,
				                                     sorted[i]->offset, sorted[i + 1]->what, sorted[i + 1]->offset));
			}
		}

		// Written under a raised protection; afterwards code is executable and read-only, objects are
		// read-only, as the game's image has them.
		const auto page = page_size();
		std::map<std::uintptr_t, bool> pages; // page -> holds code
		for (const auto& piece : a_pieces) {
			const auto begin = _base + piece.offset;
			// Starts from the page that holds the first byte and takes in each page the piece
			// reaches. With 4 KiB pages, 14 bytes at 0x1003FF8 end at 0x1004006 and so enter both
			// 0x1003000 and 0x1004000.
			for (auto p = begin - begin % page; p < begin + piece.bytes.size(); p += page) {
				// A page not seen before starts out as false. One code piece is enough to make the
				// whole page executable, even when objects share it.
				pages[p] = pages[p] || piece.code;
			}
		}
		for (const auto& [p, code] : pages) {
			// Every page is opened before the first copy and closed after the last, since a piece
			// may span two pages and a page may hold several pieces.
			protect(p, PAGE_EXECUTE_READWRITE);
		}
		for (const auto& piece : a_pieces) {
			std::memcpy(reinterpret_cast<void*>(_base + piece.offset), piece.bytes.data(), piece.bytes.size());
		}
		::FlushInstructionCache(::GetCurrentProcess(), nullptr, 0);
		for (const auto& [p, code] : pages) {
			protect(p, code ? a_codeProtection : PAGE_READONLY);
		}
	}

	std::byte* GameEngine::map_unwritable_view(bool a_code)
	{
		// A free stretch just past the image, within rel32 reach of everything in it.
		constexpr std::uintptr_t granularity = 0x10000;
		constexpr std::size_t size = 0x1000;
		MEMORY_BASIC_INFORMATION region{};
		// Walks upward region by region and takes the first free stretch that is large enough,
		// which keeps the distance to the image short. VirtualQuery returns 0 past the end of the
		// address space, and that ends the search.
		auto cursor = _base;
		while (::VirtualQuery(reinterpret_cast<void*>(cursor), &region, sizeof(region)) != 0) {
			const auto start = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
			const auto end = start + region.RegionSize;
			// MapViewOfFileEx takes only addresses on a 64 KiB boundary, so the start is rounded
			// up: 0x12345000 becomes 0x12350000, and a start already on a boundary stays.
			const auto aligned = (start + granularity - 1) / granularity * granularity;
			if (region.State == MEM_FREE && aligned + size <= end) {
				const auto section =
				    ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0, size, nullptr);
				if (!section) {
					throw std::runtime_error("cannot create a section for an unwritable piece");
				}
				// VirtualProtect cannot turn a view mapped without write access into a read-write
				// one. The section itself allows writing, which fill_unwritable_view needs for its
				// second view.
				auto* view = ::MapViewOfFileEx(section, a_code ? FILE_MAP_READ | FILE_MAP_EXECUTE : FILE_MAP_READ, 0, 0,
				                               size, reinterpret_cast<void*>(aligned));
				if (!view) {
					::CloseHandle(section);
					throw std::runtime_error("cannot map an unwritable piece past the image");
				}
				// From here _views owns both; the destructor unmaps the view and closes the
				// section.
				_views.emplace_back(section, view);
				return static_cast<std::byte*>(view);
			}
			cursor = end;
		}
		throw std::runtime_error("no room past the image for an unwritable piece");
	}

	void GameEngine::fill_unwritable_view(const std::vector<std::byte>& a_bytes)
	{
		// The view itself can never be written: the bytes go in through a second, writable view.
		const auto section = _views.back().first;
		// Both views show the same memory, so what is written here appears in the unwritable one.
		// A piece larger than the section's 0x1000 bytes fails to map and throws.
		auto* writable = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, a_bytes.size());
		if (!writable) {
			throw std::runtime_error("cannot write an unwritable piece");
		}
		std::memcpy(writable, a_bytes.data(), a_bytes.size());
		::UnmapViewOfFile(writable);
	}

	std::string GameEngine::log_folder() const
	{
		if (_runtime == REL::Runtime::VR) {
			return "Skyrim VR";
		}
		// The default also applies when the library lacked the folder name's id or gave it offset
		// 0, because _folderPlaced is set only when the piece is built.
		return _folderPlaced && !_folderText.empty() ? _folderText : "Skyrim Special Edition";
	}

	// Gives 0 for a function that was not placed. annotations, call_a and call_b jump to the
	// result as it is, so they may be used only for functions that were.
	std::uintptr_t GameEngine::function(EngineFunction a_function) const
	{
		const auto found = _functions.find(a_function);
		return found == _functions.end() ? 0 : found->second;
	}

	std::uint64_t GameEngine::call_site(EngineFunction a_function) noexcept
	{
		return patch_of(a_function).offset;
	}

	std::uintptr_t GameEngine::class_table() const
	{
		return _classTable;
	}

	std::uintptr_t GameEngine::engine_activate() noexcept
	{
		return code_address(&EngineActivate);
	}

	std::uintptr_t GameEngine::engine_target(EngineFunction a_function) noexcept
	{
		switch (a_function) {
		case EngineFunction::Annotations:
			return code_address(&EngineTargetAnnotations);
		case EngineFunction::CallA:
			return code_address(&EngineTargetA);
		case EngineFunction::CallB:
			return code_address(&EngineTargetB);
		}
		return 0;
	}

	void GameEngine::enter_thread() const
	{
		// Copies the router from the simulated engine's thread-local store into the real slot
		// whose index the TlsIndex piece holds. Such slots are per thread and start out null, so
		// each thread that needs the router has to make this call itself.
		if (!::TlsSetValue(_tlsIndex, sim::SimEngine::TlsGetValue(sim::SimEngine::kTlsIndex))) {
			throw std::runtime_error("cannot give the thread its memory router");
		}
	}

	std::uint32_t GameEngine::annotations(RE::hkbAnimationBindingWithTriggers* a_target, const char* a_prefix,
	                                      void* a_parseContext) const
	{
		using Function_t = std::uint32_t (*)(RE::hkbAnimationBindingWithTriggers*, const char*, void*);
		// Runs the placed bytes rather than the target itself, so patches made to them take
		// effect. The same holds for call_a and call_b.
		return reinterpret_cast<Function_t>(function(EngineFunction::Annotations))(a_target, a_prefix, a_parseContext);
	}

	std::uint32_t GameEngine::call_a(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) const
	{
		using Function_t = std::uint32_t (*)(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&,
		                                     RE::hkbClipGenerator*, std::uint64_t);
		return reinterpret_cast<Function_t>(function(EngineFunction::CallA))(a_generator, a_context, a_clip, a_fourth);
	}

	std::uint32_t GameEngine::call_b(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context,
	                                 RE::hkbClipGenerator* a_clip, std::uint64_t a_fourth) const
	{
		using Function_t = std::uint32_t (*)(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&,
		                                     RE::hkbClipGenerator*, std::uint64_t);
		return reinterpret_cast<Function_t>(function(EngineFunction::CallB))(a_generator, a_context, a_clip, a_fourth);
	}

	void GameEngine::activate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context) const
	{
		using Activate_t = void (*)(RE::BSSynchronizedClipGenerator*, const RE::hkbContext&);
		std::uintptr_t entry = 0;
		// Reads the slot afresh on each call, as a virtual call would, so a replaced entry is used
		// from the next activation on.
		std::memcpy(&entry, reinterpret_cast<const void*>(_classTable + Hooks::kActivatePatch.offset), sizeof(entry));
		reinterpret_cast<Activate_t>(entry)(a_generator, a_context);
	}

	// Returns a copy made under the lock, so a test can go through it while other threads keep
	// recording.
	std::vector<EngineCall> GameEngine::calls(EngineFunction a_function) const
	{
		const std::lock_guard lock{_mutex};
		const auto found = _calls.find(a_function);
		return found == _calls.end() ? std::vector<EngineCall>{} : found->second;
	}

	std::vector<EngineCall> GameEngine::activations() const
	{
		const std::lock_guard lock{_mutex};
		return _activations;
	}

	namespace
	{
		// The stack as the callee finds it: under the Win64 convention a 16-byte aligned local lands
		// on a 16-byte boundary only when the caller kept the stack aligned.
		[[gnu::noinline]] bool stack_aligned()
		{
			// The frame is laid out from the stack pointer at entry. If that is off by 8, the
			// probe lands on an address ending in 8, and the mask gives 8 instead of 0.
			alignas(16) volatile std::uint8_t probe[16]{};
			return (reinterpret_cast<std::uintptr_t>(&probe[0]) & 0xF) == 0;
		}
	} // namespace

	// Placed functions may run on several threads, so the list is extended under the lock; its
	// order is that in which calls obtained the lock.
	void GameEngine::record(EngineFunction a_function, const EngineCall& a_call)
	{
		auto& engine = current();
		const std::lock_guard lock{engine._mutex};
		engine._calls[a_function].push_back(a_call);
	}

	void GameEngine::EngineTargetAnnotations(void* a_target, const char* a_prefix, void* a_parseContext)
	{
		// The return address is taken here because inside record it would point into this
		// function. Called straight from the placed code, it is the function's start + call site +
		// 5, plus moved_by when the call was moved.
		record(EngineFunction::Annotations, {a_target, a_prefix, a_parseContext, 0, stack_aligned(),
		                                     ::GetCurrentThreadId(), __builtin_return_address(0)});
	}

	void GameEngine::EngineTargetA(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth)
	{
		record(EngineFunction::CallA, {a_generator, a_context, a_clip, a_fourth, stack_aligned(),
		                               ::GetCurrentThreadId(), __builtin_return_address(0)});
	}

	void GameEngine::EngineTargetB(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth)
	{
		record(EngineFunction::CallB, {a_generator, a_context, a_clip, a_fourth, stack_aligned(),
		                               ::GetCurrentThreadId(), __builtin_return_address(0)});
	}

	// The engine's own Activate runs the synchronized clip's generator through function A, whose
	// patched call leads to the fix-up.
	void GameEngine::EngineActivate(RE::BSSynchronizedClipGenerator* a_generator, const RE::hkbContext& a_context)
	{
		auto& engine = current();
		{
			// The lock ends with this block, before call_a: that call can lead to EngineTargetA,
			// whose record locks the same mutex on this thread.
			const std::lock_guard lock{engine._mutex};
			engine._activations.push_back(
			    {a_generator, &a_context, nullptr, 0, stack_aligned(), ::GetCurrentThreadId()});
		}
		engine.call_a(a_generator, a_context, a_generator->clipGenerator, activate_fourth);
	}

	void GameEngine::OtherComponentA(void* a_generator, const void* a_context, void* a_clip, std::uint64_t a_fourth)
	{
		// A redirected call shows up twice: in this counter, and through EngineTargetA among the
		// recorded calls of CallA.
		++current()._otherComponentCalls;
		EngineTargetA(a_generator, a_context, a_clip, a_fourth);
	}

	void GameEngine::UnnamedService()
	{
		++current()._unnamedCalls;
	}

	void* GameEngine::AllocateBuffer(void*, std::int32_t& a_bytes)
	{
		// The object passed in is the placed piece, which holds no more than a class table
		// pointer, so it is ignored and the simulated engine's allocator is used. FreeBuffer looks
		// up the same one, which returns storage to where it came from.
		auto& sim = current()._sim;
		auto* allocator =
		    reinterpret_cast<RE::ContainerHeapAllocator*>(sim.address(Hooks::Service::ContainerHeapAllocator));
		return sim::SimEngine::AllocateBuffer(allocator, a_bytes);
	}

	void GameEngine::FreeBuffer(void*, void* a_storage, std::int32_t a_bytes)
	{
		auto& sim = current()._sim;
		auto* allocator =
		    reinterpret_cast<RE::ContainerHeapAllocator*>(sim.address(Hooks::Service::ContainerHeapAllocator));
		sim::SimEngine::FreeBuffer(allocator, a_storage, a_bytes);
	}

	// The bytes E8 05 give "e8 05", and a count of 0 gives an empty text. The whole range has to
	// be readable.
	std::string hex_bytes(std::uintptr_t a_address, std::size_t a_count)
	{
		std::string text;
		const auto* bytes = reinterpret_cast<const std::uint8_t*>(a_address);
		for (std::size_t i = 0; i < a_count; ++i) {
			text += fmt::format("{}{:02x}", i == 0 ? "" : " ", bytes[i]);
		}
		return text;
	}

	DWORD protection_of(std::uintptr_t a_address)
	{
		MEMORY_BASIC_INFORMATION region{};
		if (::VirtualQuery(reinterpret_cast<const void*>(a_address), &region, sizeof(region)) == 0) {
			throw std::runtime_error("VirtualQuery failed");
		}
		return region.Protect;
	}
} // namespace tcmwd::game
