// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ready-made rule sets of an entry's quick filter. The entry dialog and
// the command-line tool set an entry's filter fields through the same table.
#include "project/entry.h"

namespace qvl {

// Display names of the seven quick filter items, in item order.
const char* QuickFilterName(TQuickFilter item);

// Fills the filter fields (levels, same directory, external, masks, the
// seven classes) as the preset does and stores the item; "Customize" (0)
// changes nothing but the stored item. Address, description, enabled flag,
// user and password are never touched. Values outside the seven items (from a
// damaged file) are ignored.
void ApplyQuickFilter(TEntry& entry, TQuickFilter item);

}  // namespace qvl
