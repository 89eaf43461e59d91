#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/RomSource.h"

// Where a ROM is (its path and member path) as views of a locator that outlives it: the key
// the catalogue looks records and files up by, made without copying either path.
struct LocatorPlace {
    std::string_view path;
    std::string_view member;

    LocatorPlace() = default;
    LocatorPlace(std::string_view p, std::string_view m) : path(p), member(m) {}
    explicit LocatorPlace(const RomLocator& locator)
        : path(locator.strPath), member(locator.strMember) {}
    bool operator==(const LocatorPlace&) const = default;
    // Byte order of the path, then of the member.
    auto operator<=>(const LocatorPlace&) const = default;
};

struct LocatorPlaceHash {
    std::size_t operator()(const LocatorPlace& place) const {
        const std::size_t nPath = std::hash<std::string_view>{}(place.path);
        // Members are mostly empty: a file's place is its path alone.
        return place.member.empty() ? nPath
                                    : nPath ^ (std::hash<std::string_view>{}(place.member) * 31);
    }
};
