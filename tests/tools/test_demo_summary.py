#!/usr/bin/env python3
"""The demo's words must follow what the session found, not what a good session usually finds."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools" / "demo"))
import summarize  # noqa: E402

LOG_HEAD = "[2026-12-31 09:48:23.155] [{level}] [272] {message}"


def session(values, log):
    text = "\n".join(f"{k}={v}" for k, v in values.items())
    text += "\n---- C:\\users\\me\\Documents\\My Games\\Skyrim\\SKSE\\TandemCueMenderWrightlyDoven.log\n"
    text += "\n".join(LOG_HEAD.format(level=level, message=message) for level, message in log)
    return summarize.parse(text)


WRITTEN = {"loaded": "true", "annotations.block": "own block", "annotations.destination": "plugin code",
           "call_a.block": "host branch pool", "call_a.destination": "plugin code",
           "call_b.block": "own block", "call_b.destination": "plugin code",
           "nops": "90 90 90 90 90", "activate_entry": "plugin code",
           "binding.triggers": "0.5:10:heavy 1:11:-", "call_a.engine_calls": "0x1", "call_a.engine_args": "passed on",
           "call_b.engine_calls": "0x1", "call_b.engine_args": "passed on", "activate.engine_calls": "0x1"}
FIXUP = [("info", "Hooking..."), ("info", "...success"),
         ("info", '    == fixing up sync clip triggers in Sync_Clip, prefix "NPC" =='),
         ("info", "    NPCAttack -> Attack"), ("info", "    == done =="),
         ("info", '    == fixing up sync clip triggers in Sync_Clip, prefix "NPC" =='),
         ("info", "    NPCAttack -> Attack"), ("error", "    no match for Jump"), ("info", "    == done ==")]


class Summary(unittest.TestCase):
    def test_a_whole_session(self):
        lines = summarize.summarize("SE", *session(WRITTEN, FIXUP))
        self.assertIn("Patches: 5 of 5 written", lines)
        self.assertIn("  - the call to HookedCallA, through a stub in the host's branch pool", lines)
        self.assertIn("  - the call to HookedCallB, through a stub in a block of its own", lines)
        self.assertIn('  - the annotation conversion: it built 2 binding triggers, at 0.5 s event 10 with the payload '
                      '"heavy", at 1 s event 11', lines)
        self.assertIn("  - the Activate hook: it reported the activation around the engine's own Activate", lines)
        self.assertIn("Fix-up: ran 2 times; it pointed NPCAttack -> Attack (2 times).", lines)
        self.assertIn("  could not rewrite: no match for Jump", lines)
        self.assertIn("Log: 9 lines, 1 error (shown below).", lines)

    def test_what_did_not_happen_is_said(self):
        values = dict(WRITTEN)
        values["call_b.site"] = "unchanged"
        del values["call_b.destination"], values["activate_entry"], values["activate.engine_calls"]
        values["nops"] = "0f 1f 44 00 00"
        values["call_a.engine_args"] = "changed"
        lines = summarize.summarize("SE", *session(values, [("info", "Hooking..."),
                                                             ("error", "3 of 5 patches were not written")]))
        self.assertIn("Patches: 2 of 5 written", lines)
        for missed in ("the call to HookedCallB", "the five no-operations",
                       "the Activate entry of the clip generator's table"):
            self.assertIn(f"  - not written: {missed}", lines)
        self.assertIn("  - HookedCallA: the engine's own call received other arguments", lines)
        self.assertFalse(any("Activate hook" in line for line in lines))
        self.assertIn("Fix-up: did not run.", lines)
        self.assertIn("Log: 2 lines, 1 error (shown below).", lines)

    def test_a_plugin_that_did_not_load(self):
        values, name, log = summarize.parse("error=the plugin did not load\n")
        lines = summarize.summarize("SE", values, name, log)
        self.assertIn("Loaded: the plugin was not loaded (the plugin did not load).", lines)
        self.assertIn("Patches: 0 of 5 written", lines)
        self.assertIn("Hooks the engine reached: none", lines)


if __name__ == "__main__":
    unittest.main()
