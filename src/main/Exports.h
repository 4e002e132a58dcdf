#pragma once

// The three names the host looks for, exported plain and undecorated. Nothing thrown inside the
// plugin ever leaves them.

#include "SKSE/Interfaces.h"

#define TCMWD_PLUGIN_EXPORT extern "C" __declspec(dllexport)

TCMWD_PLUGIN_EXPORT const SKSE::PluginVersionData SKSEPlugin_Version;

// Fills the info record, then accepts or declines the running game.
TCMWD_PLUGIN_EXPORT bool SKSEPlugin_Query(const SKSE::QueryInterface* a_skse, SKSE::PluginInfo* a_info) noexcept;

// Brings the plugin up: log, host interfaces, hooks.
TCMWD_PLUGIN_EXPORT bool SKSEPlugin_Load(const SKSE::LoadInterface* a_skse) noexcept;
