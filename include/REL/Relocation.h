#pragma once

// The road from the plugin's code to the game: versions, the game module, the address library,
// identifier records and the protected write.

#include "REL/ID.h"
#include "REL/IDDatabase.h"
#include "REL/Module.h"
#include "REL/Patch.h"
#include "REL/Segment.h"
#include "REL/Version.h"
