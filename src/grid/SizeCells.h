#pragma once
// The byte-count cells the folder tree and the file rows share: the count itself and its stored
// twins in KB, MB and GB, so that every view sorts and shows them alike.
#include "grid/CellValue.h"

#include <cstdint>
#include <optional>
#include <string_view>

// "size": the count as it is; "sizeK", "sizeM", "sizeG": the count / 1024, 2^20, 2^30 rounded to
// two decimals (halves to even). nullopt for any other key.
std::optional<CellValue> sizeCell(std::int64_t bytes, std::string_view key);
