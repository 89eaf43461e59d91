// Loads DAT files into one set, as orbisco-cli --dat does before a search, and prints
// "load_s SECONDS games N roms N sizes N peak_rss_mib N" for run.sh. Errors go to standard
// error with status 2.
//
// With --synthetic SHAPE FORMAT MIB it first writes a DAT of about MIB MiB of that shape and
// format (clrmamepro or logiqx) to a temporary file, streamed so the writer holds none of it,
// then loads that file the same way and removes it. With --match FILES after it, that many
// files of the one content the "identical" shape's roms all are are then matched against it,
// their matches kept as a search keeps them: "files N matched N missing N match_s SECONDS
// peak_rss_mib N". A DAT the readers refuse (as a field too
// long for the text format) is a result here, not an error: "refused: REASON".
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dat/DatError.h"
#include "dat/DatReader.h"
#include "dat/DatSet.h"
#include "dat/HashSink.h"

namespace {

double PeakRssMib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

enum class Format { kClrMamePro, kLogiqx };

// Buffered output to a file, counting what it wrote.
class CDatWriter {
public:
    explicit CDatWriter(const std::string& strPath) : m_pFile(std::fopen(strPath.c_str(), "wb")) {
        if (m_pFile == nullptr) throw std::runtime_error("cannot write " + strPath);
    }
    ~CDatWriter() { Close(); }
    CDatWriter(const CDatWriter&) = delete;
    CDatWriter& operator=(const CDatWriter&) = delete;

    void operator<<(std::string_view strText) {
        m_text += strText;
        m_nBytes += strText.size();
        if (m_text.size() >= (1u << 20)) Flush();
    }
    // Writes nCount copies of c without holding them.
    void Repeat(char c, std::uint64_t nCount) {
        const std::string strPiece(1u << 20, c);
        for (; nCount >= strPiece.size(); nCount -= strPiece.size()) *this << strPiece;
        *this << std::string(static_cast<std::size_t>(nCount), c);
    }
    std::uint64_t GetBytes() const { return m_nBytes; }
    void Close() {
        if (m_pFile == nullptr) return;
        Flush();
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }

private:
    void Flush() {
        std::fwrite(m_text.data(), 1, m_text.size(), m_pFile);
        m_text.clear();
    }
    std::FILE* m_pFile;
    std::string m_text;
    std::uint64_t m_nBytes = 0;
};

std::string Hex(std::uint64_t nValue, int nDigits) {
    std::string strHex(static_cast<std::size_t>(nDigits), '0');
    for (int i = nDigits - 1; i >= 0; --i, nValue >>= 4) {
        strHex[static_cast<std::size_t>(i)] = "0123456789abcdef"[nValue & 0xF];
    }
    return strHex;
}

// A rom of its own: distinct name, size and hashes, so every rom is kept and indexed, and
// every size is one more the padding math has to cover.
void WriteRom(CDatWriter& out, Format format, std::uint64_t n, const char* szBreak) {
    const std::string strName = "Synthetic Game " + std::to_string(n) + " (World)";
    const std::string strSize = std::to_string(32768 + n);
    const std::uint64_t nMixed = n * 0x9E3779B97F4A7C15ull;
    const std::string strCrc = Hex(nMixed >> 32, 8);
    const std::string strMd5 = Hex(nMixed, 16) + Hex(~nMixed, 16);
    const std::string strSha1 = Hex(nMixed, 16) + Hex(~nMixed, 16) + Hex(n, 8);
    if (format == Format::kClrMamePro) {
        out << "game (" + std::string(szBreak) + "\tname \"" + strName + "\"" + szBreak +
                   "\trom ( name \"" + strName + ".gb\" size " + strSize + " crc " + strCrc +
                   " md5 " + strMd5 + " sha1 " + strSha1 + " )" + szBreak + ")" + szBreak;
    } else {
        out << "<game name=\"" + strName + "\">" + szBreak + "\t<rom name=\"" + strName +
                   ".gb\" size=\"" + strSize + "\" crc=\"" + strCrc + "\" md5=\"" + strMd5 +
                   "\" sha1=\"" + strSha1 + "\"/>" + szBreak + "</game>" + szBreak;
    }
}

void WriteHead(CDatWriter& out, Format format) {
    out << (format == Format::kClrMamePro
                ? "clrmamepro (\n\tname \"Synthetic\"\n\tversion \"1\"\n)\n"
                : "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>Synthetic</name>"
                  "<version>1</version></header>\n");
}

void WriteTail(CDatWriter& out, Format format) {
    if (format == Format::kLogiqx) out << "</datafile>\n";
}

// Games with one rom each, one field a line ("roms") or the whole file on one line ("line").
void WriteRoms(CDatWriter& out, Format format, std::uint64_t nBytes, const char* szBreak) {
    WriteHead(out, format);
    for (std::uint64_t n = 0; out.GetBytes() < nBytes; ++n) WriteRom(out, format, n, szBreak);
    WriteTail(out, format);
}

// One game whose name is the whole file.
void WriteField(CDatWriter& out, Format format, std::uint64_t nBytes) {
    WriteHead(out, format);
    out << (format == Format::kClrMamePro ? "game ( name \"" : "<game name=\"");
    out.Repeat('x', nBytes);
    out << (format == Format::kClrMamePro ? "\" )\n" : "\"/>\n");
    WriteTail(out, format);
}

// One game holding blocks nested inside each other as deep as the file allows.
void WriteNesting(CDatWriter& out, Format format, std::uint64_t nBytes) {
    const std::string_view strOpen = format == Format::kClrMamePro ? "x ( " : "<x>";
    const std::string_view strClose = format == Format::kClrMamePro ? ") " : "</x>";
    const std::uint64_t nDepth = nBytes / (strOpen.size() + strClose.size());
    WriteHead(out, format);
    out << (format == Format::kClrMamePro ? "game ( name \"deep\" " : "<game name=\"deep\">");
    for (std::uint64_t i = 0; i < nDepth; ++i) out << strOpen;
    for (std::uint64_t i = 0; i < nDepth; ++i) out << strClose;
    out << (format == Format::kClrMamePro ? ")\n" : "</game>\n");
    WriteTail(out, format);
}

// The smallest elements a reader must still step over, as many as fit: empty unknown blocks.
void WriteElements(CDatWriter& out, Format format, std::uint64_t nBytes) {
    WriteHead(out, format);
    const std::string strPiece = format == Format::kClrMamePro ? "x ( )\n" : "<x/>\n";
    while (out.GetBytes() < nBytes) out << strPiece;
    WriteTail(out, format);
}

// Games of one rom with no size and no hash ("game ( rom ( ) )"), as many as fit: roms that
// can match nothing, and once cost a kept rom each.
void WriteEmptyRoms(CDatWriter& out, Format format, std::uint64_t nBytes) {
    WriteHead(out, format);
    const std::string strGame =
        format == Format::kClrMamePro ? "game ( rom ( ) )\n" : "<game><rom/></game>\n";
    while (out.GetBytes() < nBytes) out << strGame;
    WriteTail(out, format);
}

// The content every "identical" rom is: 32 KiB of a fixed pattern, and its hashes as the
// DAT writes them.
std::vector<std::uint8_t> IdenticalContent() {
    std::vector<std::uint8_t> content(32768);
    std::uint32_t nState = 12345;
    for (std::uint8_t& nByte : content) {
        nState = nState * 1103515245u + 12345u;
        nByte = static_cast<std::uint8_t>(nState >> 16);
    }
    return content;
}

ContentHashes HashOf(const CDatSet& set, const std::vector<std::uint8_t>& content) {
    CHashSink sink(set);
    sink.Consume(content.data(), content.size());
    return sink.Finish();
}

// Games of one rom each, every rom the same content (its size, CRC-32 and SHA-1), only the
// names differing: each file of that content matches every one of them.
void WriteIdentical(CDatWriter& out, Format format, std::uint64_t nBytes) {
    const ContentHashes hashes = HashOf(CDatSet(), IdenticalContent());
    const std::string strCrc = Hex(hashes.nCrc32, 8);
    std::string strSha1;
    for (const std::uint8_t nByte : hashes.sha1) strSha1 += Hex(nByte, 2);
    WriteHead(out, format);
    for (std::uint64_t n = 0; out.GetBytes() < nBytes; ++n) {
        const std::string strName = "Same " + std::to_string(n);
        if (format == Format::kClrMamePro) {
            out << "game ( name \"" + strName + "\" rom ( name \"" + strName +
                       ".gb\" size 32768 crc " + strCrc + " sha1 " + strSha1 + " ) )\n";
        } else {
            out << "<game name=\"" + strName + "\"><rom name=\"" + strName +
                       ".gb\" size=\"32768\" crc=\"" + strCrc + "\" sha1=\"" + strSha1 +
                       "\"/></game>\n";
        }
    }
    WriteTail(out, format);
}

struct Shape {
    std::string_view strName;
    void (*pWrite)(CDatWriter& out, Format format, std::uint64_t nBytes);
};
constexpr Shape kShapes[] = {
    {"roms", [](CDatWriter& out, Format format,
                std::uint64_t nBytes) { WriteRoms(out, format, nBytes, "\n"); }},
    {"line", [](CDatWriter& out, Format format,
                std::uint64_t nBytes) { WriteRoms(out, format, nBytes, " "); }},
    {"field", WriteField},
    {"nesting", WriteNesting},
    {"elements", WriteElements},
    {"emptyroms", WriteEmptyRoms},
    {"identical", WriteIdentical},
};

// nFiles files of the identical content matched against the set, their matches kept as a
// search keeps its verdicts, and the roms none of them is counted.
void MatchFiles(const CDatSet& set, std::size_t nFiles) {
    const auto start = std::chrono::steady_clock::now();
    const ContentHashes hashes = HashOf(set, IdenticalContent());
    std::vector<DatMatch> matches;
    std::vector<bool> found;
    for (std::size_t n = 0; n < nFiles; ++n) {
        matches.push_back(set.Match(hashes));
        set.MarkFound(matches.back(), found);
    }
    const std::size_t nMissing = set.ListMissing(found).size();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("files %zu matched %zu missing %zu match_s %.6f peak_rss_mib %.0f\n", nFiles,
                matches.empty() ? std::size_t{0} : matches.back().roms.size(), nMissing,
                elapsed.count(), PeakRssMib());
}

void Load(const std::vector<std::string>& paths, std::size_t nFiles = 0) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<CDatFile> files;
    std::size_t nGames = 0;
    for (const std::string& strPath : paths) {
        files.push_back(LoadDatFile(strPath));
        nGames += files.back().m_games.size();
    }
    const CDatSet set(std::move(files));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("load_s %.6f games %zu roms %zu sizes %zu peak_rss_mib %.0f\n", elapsed.count(),
                nGames, set.GetRomCount(), set.GetSizes().size(), PeakRssMib());
    if (nFiles != 0) MatchFiles(set, nFiles);
}

int Synthetic(std::string_view strShape, std::string_view strFormat, std::uint64_t nMib,
              std::size_t nFiles) {
    const Shape* pShape = nullptr;
    for (const Shape& shape : kShapes) {
        if (shape.strName == strShape) pShape = &shape;
    }
    if (pShape == nullptr || (strFormat != "clrmamepro" && strFormat != "logiqx")) {
        std::fprintf(stderr, "orbisco-bench-dat-load: unknown shape or format\n");
        return 2;
    }
    const Format format = strFormat == "clrmamepro" ? Format::kClrMamePro : Format::kLogiqx;
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orbisco-synthetic-" + std::to_string(getpid()) +
                                                  (format == Format::kLogiqx ? ".xml" : ".dat"));
    std::uint64_t nBytes = 0;
    {
        CDatWriter out(path.string());
        pShape->pWrite(out, format, nMib << 20);
        nBytes = out.GetBytes();
    }
    std::printf("shape %s format %s bytes %" PRIu64 " ", pShape->strName.data(), strFormat.data(),
                nBytes);
    std::fflush(stdout);
    int nStatus = 0;
    try {
        Load({path.string()}, nFiles);
    } catch (const CDatError& error) {
        std::printf("refused: %s peak_rss_mib %.0f\n", error.what(), PeakRssMib());
    } catch (const std::exception& error) {
        std::printf("\n");
        std::fprintf(stderr, "orbisco-bench-dat-load: %s\n", error.what());
        nStatus = 2;
    }
    std::filesystem::remove(path);
    return nStatus;
}

}  // namespace

int main(int argc, char* argv[]) {
    if ((argc == 5 || argc == 7) && std::string_view(argv[1]) == "--synthetic") {
        const bool bMatch = argc == 7 && std::string_view(argv[5]) == "--match";
        return Synthetic(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10),
                         bMatch ? std::strtoull(argv[6], nullptr, 10) : 0);
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: orbisco-bench-dat-load DAT...\n"
                     "       orbisco-bench-dat-load --synthetic "
                     "roms|line|field|nesting|elements|emptyroms|identical clrmamepro|logiqx MIB "
                     "[--match FILES]\n");
        return 2;
    }
    try {
        Load(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orbisco-bench-dat-load: %s\n", error.what());
        return 2;
    }
    return 0;
}
