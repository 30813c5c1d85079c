// The reference tables this build made, loaded once, for the tests that name
// regions with them.
#pragma once

#include <vector>

#include "ReferenceTables.h"

#ifndef VISTREL_TABLE_FOLDER
#error "VISTREL_TABLE_FOLDER must name the build's Generated folder"
#endif

inline const std::vector<ReferenceTable>& Tables() {
  static const std::vector<ReferenceTable> tables = LoadReferenceTables(VISTREL_TABLE_FOLDER);
  return tables;
}
