// The skin tags of the library's controls.
#pragma once

#include "ui/core/SkinBuilder.h"

namespace Tessera {

// Every tag the library's controls answer to, for TSSkinBuilder. Tags whose
// control does not exist yet are listed with no factory: they build nothing
// and the builder asks its callback instead.
const TSTagTable& ControlTags();

}  // namespace Tessera
