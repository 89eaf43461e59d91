/*
 * Maps statuses to names and back through one table in the enum's order, so a status is its name's
 * index; a name must match exactly, case included.
 */
#include "dat/DatStatus.h"

namespace {

constexpr std::string_view kNames[kDatStatusCount] = {"good",     "bad",     "mismatch",
                                                      "overdump", "trimmed", "unknown"};

}  // namespace

std::string_view GetDatStatusName(DatStatus status) {
    return kNames[static_cast<std::size_t>(status)];
}

std::optional<DatStatus> FindDatStatus(std::string_view strName) {
    for (std::size_t i = 0; i < kDatStatusCount; ++i) {
        if (kNames[i] == strName) return static_cast<DatStatus>(i);
    }
    return std::nullopt;
}
