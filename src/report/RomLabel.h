#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CDatVerifier;
class CRomEntry;
struct DatGame;

// The DAT rom (its number in the set) a catalogued entry is, where its verdict names one: a
// good or bad dump, an overdump or a trimmed copy of it (a mismatch is a file that only claims
// to be it). None otherwise, or without DATs.
std::optional<std::uint32_t> GetMatchedRom(const CDatVerifier* pDat, int nEntry);

// The DAT game a catalogued entry is, where its verdict names one: a good or bad dump, an
// overdump or a trimmed copy of it (a mismatch is a file that only claims to be it). Null
// otherwise, or without DATs.
const DatGame* GetMatchedGame(const CDatVerifier* pDat, int nEntry);

// The header's title without its padding and control bytes, in title case when it is all
// capitals ("SUPER MARIO LAND" reads "Super Mario Land"), as UTF-8; empty when nothing is left.
std::string CleanTitle(std::string_view strTitle);

// The name a frontend shows for an entry: its matched DAT game's name; else its header's
// cleaned title; else its file name without the extension. UTF-8, except that a file name's
// bytes are kept as they are.
std::string GetRomLabel(const CRomEntry& entry, const CDatVerifier* pDat, int nEntry);

// The label as RetroArch names its thumbnail files: & * / : ` < > ? \ | each become _.
std::string ThumbnailName(std::string_view strLabel);
