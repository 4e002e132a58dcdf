#include <gtest/gtest.h>

#include <fmt/format.h>

#include "GameFolder.h"
#include "Host.h"
#include "SKSE/API.h"
#include "Scene.h"
#include "TestData.h"

using tcmwd::game::Host;
using tcmwd::game::run;
using tcmwd::game::say;

namespace
{
	std::string stored(const void* a_field, const void* a_expected)
	{
		return a_field == a_expected ? "yes" : fmt::format("no ({} for {})", a_field, a_expected);
	}
} // namespace

// The registry of this program (not the plugin's), taken from a simulated host: --offer NAME
TCMWD_SCENE(registry_init)
{
	const Host host{tcmwd::game::named_offer(tcmwd::game::arg_value(args, L"--offer").value_or(L"all"))};
	const auto& registry = SKSE::detail::InterfaceRegistry::Get();
	say("before.handle", SKSE::GetPluginHandle());
	say("before.trampoline", stored(SKSE::GetTrampolineInterface(), nullptr));

	SKSE::Init(host.load_record());
	say("handle", SKSE::GetPluginHandle());
	say("release", registry.releaseIndex);
	say("trampoline", stored(SKSE::GetTrampolineInterface(), host.interface_record(SKSE::TrampolineInterface::kId)));
	say("stored.1", stored(registry.scaleformInterface, host.interface_record(1)));
	say("stored.2", stored(registry.papyrusInterface, host.interface_record(2)));
	say("stored.3", stored(registry.serializationInterface, host.interface_record(3)));
	say("stored.4", stored(registry.taskInterface, host.interface_record(4)));
	say("stored.5", stored(registry.messagingInterface, host.interface_record(5)));
	say("stored.6", stored(registry.objectInterface, host.interface_record(6)));
	say("stored.7", stored(registry.trampolineInterface, host.interface_record(7)));
	const bool messaging = host.interface_record(5) != nullptr;
	for (std::uint32_t i = 0; i < registry.eventDispatchers.size(); ++i) {
		const auto* expected = messaging ? Host::dispatcher(i) : nullptr;
		say(fmt::format("dispatcher.{}", i), stored(registry.eventDispatchers[i], expected));
	}
	const bool object = host.interface_record(6) != nullptr;
	for (std::size_t i = 0; i < registry.objectServices.size(); ++i) {
		const auto* expected = object ? Host::object_service(i) : nullptr;
		say(fmt::format("service.{}", i), stored(registry.objectServices[i], expected));
	}
	say("calls", host.calls_text());

	SKSE::Init(host.load_record());
	say("calls_after_second", host.calls_text());
	return 0;
}

TEST(InterfaceRegistry, KeepsWhatTheHostOffersAndAsksOnlyOnce)
{
	struct Case
	{
		const wchar_t* offer;
		const char* calls;
		std::vector<std::string> warnings;
	};
	const Case cases[] = {
	    {L"all",
	     "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,dispatcher:0,dispatcher:1,"
	     "dispatcher:2,dispatcher:3,dispatcher:4,lookup:6,getter:0x08,getter:0x10,getter:0x18",
	     {}},
	    {L"scaleform-3",
	     "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,dispatcher:0,dispatcher:1,"
	     "dispatcher:2,dispatcher:3,dispatcher:4,lookup:6,getter:0x08,getter:0x10,getter:0x18",
	     {"interface definition is out of date"}},
	    {L"none", "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,lookup:6", {}},
	    {L"no-messaging",
	     "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,lookup:6,getter:0x08,getter:0x10,"
	     "getter:0x18",
	     {}},
	    {L"no-object",
	     "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,dispatcher:0,dispatcher:1,"
	     "dispatcher:2,dispatcher:3,dispatcher:4,lookup:6",
	     {}},
	    {L"trampoline", "handle,release,lookup:1,lookup:2,lookup:3,lookup:4,lookup:7,lookup:5,lookup:6", {}},
	};
	const auto dir = tcmwd::game::scratch_dir("registry");
	tcmwd::game::write_game_library(dir, "vr-1.4.15.0");
	for (const auto& c : cases) {
		SCOPED_TRACE(tcmwd::game::narrow(c.offer));
		const auto result =
		    run({.scene = "registry_init", .variant = "vr-1.4.15.0", .workdir = dir, .args = {L"--offer", c.offer}});
		ASSERT_EQ(result.exit_code, 0u) << result.output;
		EXPECT_EQ(result.said_once("before.handle"), "0xffffffff");
		EXPECT_EQ(result.said_once("before.trampoline"), "yes");
		EXPECT_EQ(result.said_once("handle"), "0x2a");
		EXPECT_EQ(result.said_once("release"), "0x7");
		EXPECT_EQ(result.said_once("trampoline"), "yes");
		for (const auto* key :
		     {"stored.1", "stored.2", "stored.3", "stored.4", "stored.5", "stored.6", "stored.7", "dispatcher.0",
		      "dispatcher.1", "dispatcher.2", "dispatcher.3", "dispatcher.4", "service.0", "service.1", "service.2"}) {
			EXPECT_EQ(result.said_once(key), "yes") << key;
		}
		EXPECT_EQ(result.said_once("calls"), c.calls);
		EXPECT_EQ(result.said_once("calls_after_second"), c.calls) << "a second Init asks the host nothing";
		EXPECT_EQ(result.logged("warning"), c.warnings) << result.output;
	}
}

// A host record whose operations are left out: nothing is called through them.
TCMWD_SCENE(registry_empty_record)
{
	const SKSE::LoadInterface record{};
	SKSE::Init(&record);
	say("handle", SKSE::GetPluginHandle());
	say("release", SKSE::detail::InterfaceRegistry::Get().releaseIndex);
	say("scaleform", stored(SKSE::detail::InterfaceRegistry::Get().scaleformInterface, nullptr));
	return 0;
}

TEST(InterfaceRegistry, RecordWithoutOperationsLeavesEverythingUnset)
{
	const auto dir = tcmwd::game::scratch_dir("registry-empty");
	tcmwd::game::write_game_library(dir, "vr-1.4.15.0");
	const auto result = run({.scene = "registry_empty_record", .variant = "vr-1.4.15.0", .workdir = dir});
	ASSERT_EQ(result.exit_code, 0u) << result.output;
	EXPECT_EQ(result.said_once("handle"), "0xffffffff");
	EXPECT_EQ(result.said_once("release"), "0x0");
	EXPECT_EQ(result.said_once("scaleform"), "yes");
}

TCMWD_SCENE(registry_null_record)
{
	SKSE::Init(nullptr);
	say("after", "still running");
	return 0;
}

TEST(InterfaceRegistry, NullRecordEndsTheGame)
{
	const auto dir = tcmwd::game::scratch_dir("registry-null");
	const auto result = run({.scene = "registry_null_record", .variant = "vr-1.4.15.0", .workdir = dir});
	EXPECT_EQ(result.exit_code, 1u);
	EXPECT_EQ(result.logged("critical"), std::vector<std::string>{"interface is null"}) << result.output;
	EXPECT_TRUE(result.said("after").empty());
}
