/*
 * Checks what opening a catalogue does with whatever already lies at its path. RefusedCases lists
 * makers of unsuitable things; the first test builds each in a fresh folder and compares a
 * Snapshot taken before with those taken after a CCatalogStore and a CCatalogSession were tried on
 * it. The other two tests follow accepted places, a missing or empty file and an unmarked schema 2
 * database, and ask CCatalogProbe what the file counts as. Connections and sockets that must stay
 * open are kept in vectors outside the loop.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "store/CatalogProbe.h"
#include "store/CatalogSession.h"
#include "store/CatalogStore.h"
#include "store/StoreError.h"
#include "support/RomFixture.h"

using fixture::CTempDir;
namespace fs = std::filesystem;

namespace {

// ASSERT returns from this function alone, so the caller goes on after a failed open. The EXPECT
// below lets a failed statement still reach the free and the close.
void RawSql(const std::string& strPath, const std::string& strSql) {
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open(strPath.c_str(), &pDb), SQLITE_OK);
    char* szError = nullptr;
    EXPECT_EQ(sqlite3_exec(pDb, strSql.c_str(), nullptr, nullptr, &szError), SQLITE_OK)
        << (szError ? szError : "");
    sqlite3_free(szError);
    sqlite3_close(pDb);
}

// Another program's connection, kept open (its journal with it) while the test looks.
struct CHeldConnection {
    explicit CHeldConnection(const std::string& strPath) { sqlite3_open(strPath.c_str(), &pDb); }
    // Closing the last connection would normally write the WAL journal back and remove it, so the
    // object has to outlive the snapshots.
    ~CHeldConnection() { sqlite3_close(pDb); }
    void Exec(const char* szSql) {
        ASSERT_EQ(sqlite3_exec(pDb, szSql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3* pDb = nullptr;
};

// Everything in the folder: each name with its type and, for a regular file, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // Looks at the top level only; the map sorts the names, so the order of iteration does not
    // affect a comparison.
    for (const auto& item : fs::directory_iterator(folder)) {
        // lstat describes a link itself, so a link to nothing can be recorded too.
        struct stat st {};
        ::lstat(item.path().c_str(), &st);
        std::string strState = std::to_string(st.st_mode & S_IFMT) + ":";
        // Other kinds give their type alone: opening a fifo for reading, for one, would wait for a
        // writer.
        if (S_ISREG(st.st_mode)) {
            const auto bytes = storefix::ReadAll(item.path().string());
            strState.append(bytes.begin(), bytes.end());
        }
        files[item.path().filename().string()] = strState;
    }
    return files;
}

// Stores the descriptor in nFd even on failure, so the caller can close it; bind is what creates
// the socket's file at the path.
bool MakeSocket(const std::string& strPath, int& nFd) {
    nFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with a sun_path of 108 bytes, as on Linux, 107
    // characters fit.
    if (nFd < 0 || strPath.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, strPath.c_str(), strPath.size() + 1);
    return ::bind(nFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

struct RefusedCase {
    const char* szName;
    StoreProblem problem;
    std::string strDetail;  // in the message after the path
    // Makes the thing at the path; false when this machine cannot (a device without root).
    std::function<bool(const std::string& strPath)> make;
};

// The makers run after this function has returned and refer to held and sockets, so both vectors
// must outlive the table.
std::vector<RefusedCase> RefusedCases(std::vector<std::unique_ptr<CHeldConnection>>& held,
                                      std::vector<int>& sockets) {
    const auto node = [](mode_t nType, dev_t nDevice) {
        return [=](const std::string& p) { return ::mknod(p.c_str(), nType | 0600, nDevice) == 0; };
    };
    // First come things that are not regular files, then files with other content. Makers that
    // need a second file name it by adding to the path, which puts it in the same folder and so in
    // the snapshot.
    return {
        // A loop device no driver answers: were it opened, nothing could be written to it.
        {"a block device", StoreProblem::kNotAFile, "a block device",
         node(S_IFBLK, makedev(7, 250))},
        {"a character device", StoreProblem::kNotAFile, "a character device",
         node(S_IFCHR, makedev(1, 3))},
        {"a fifo", StoreProblem::kNotAFile, "a fifo",
         [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"a socket", StoreProblem::kNotAFile, "a socket",
         [&](const std::string& p) {
             // The slot is added before the socket is made, so the descriptor is closed at the end
             // even if bind fails.
             sockets.emplace_back();
             return MakeSocket(p, sockets.back());
         }},
        {"a folder", StoreProblem::kNotAFile, "a folder",
         [](const std::string& p) { return fs::create_directory(p); }},
        {"a link to nothing", StoreProblem::kNotAFile, "a link to nothing",
         [](const std::string& p) {
             fs::create_symlink(p + ".nowhere", p);
             return true;
         }},
        {"a link to a character device", StoreProblem::kNotAFile, "a character device",
         [](const std::string& p) {
             if (::mknod((p + ".dev").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) return false;
             fs::create_symlink(p + ".dev", p);
             return true;
         }},
        {"a journal beside it that is a character device", StoreProblem::kNotAFile,
         "its journal is a character device",
         [](const std::string& p) {
             // Nothing is made at the catalogue's own path here; SQLite names its rollback journal
             // after the database with -journal added, so the check has to look there as well.
             return ::mknod((p + "-journal").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
         }},
        {"a ROM given in the wrong place", StoreProblem::kForeign, "",
         [](const std::string& p) {
             storefix::WriteAll(p, fixture::MakeRomImage({}));
             return true;
         }},
        {"bytes of no database", StoreProblem::kForeign, "",
         [](const std::string& p) {
             storefix::WriteAll(p, std::vector<std::uint8_t>(8192, 0x5A));
             return true;
         }},
        {"a header of zeros", StoreProblem::kForeign, "",
         [](const std::string& p) {
             // As long as SQLite's file header, 100 bytes, but without the text that header begins
             // with.
             storefix::WriteAll(p, std::vector<std::uint8_t>(100, 0));
             return true;
         }},
        {"another program's database", StoreProblem::kForeign, "",
         [](const std::string& p) {
             RawSql(p, "CREATE TABLE photos (x); INSERT INTO photos VALUES (1)");
             return true;
         }},
        // What the first schema's migration would cut to 80 bytes.
        {"another program's table rom at version 1", StoreProblem::kForeign, "",
         [](const std::string& p) {
             RawSql(p,
                    "CREATE TABLE rom (id INTEGER PRIMARY KEY, header BLOB); "
                    "INSERT INTO rom VALUES (1, zeroblob(512)); PRAGMA user_version = 1");
             return true;
         }},
        {"another program's database at version 2", StoreProblem::kForeign, "",
         [](const std::string& p) {
             // Table name and version number match schema 2, but the table has just two columns,
             // so name and version are no proof.
             RawSql(p, "CREATE TABLE rom (path BLOB, member BLOB); PRAGMA user_version = 2");
             return true;
         }},
        {"an empty database another program made", StoreProblem::kForeign, "",
         [](const std::string& p) {
             // It has no tables, yet its version and application id are set, which tells it from
             // an empty file.
             RawSql(p, "PRAGMA user_version = 7; PRAGMA application_id = 1234");
             return true;
         }},
        {"another program's database in use, its journal unwritten", StoreProblem::kForeign, "",
         [&](const std::string& p) {
             held.push_back(std::make_unique<CHeldConnection>(p));
             // With automatic checkpoints off and the connection held open, the table photos stays
             // in the -wal file and is not yet in the database file itself.
             held.back()->Exec(
                 "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                 "CREATE TABLE photos (x); INSERT INTO photos VALUES (zeroblob(5000))");
             return fs::exists(p + "-wal");
         }},
    };
}

}  // namespace

TEST(CataloguePlace, AnythingButACatalogueOrNothingIsRefusedAndLeftExactlyAsItWas) {
    std::vector<std::unique_ptr<CHeldConnection>> held;
    std::vector<int> sockets;
    for (const RefusedCase& c : RefusedCases(held, sockets)) {
        CTempDir dir;
        const std::string strPath = dir.Str() + "/catalogue.sqlite3";
        if (!c.make(strPath)) {
            std::printf("not made here, so not checked: %s\n", c.szName);
            continue;
        }
        const auto before = Snapshot(dir.Path());

        try {
            CCatalogStore store(strPath);
            ADD_FAILURE() << "opened " << c.szName;
        } catch (const CStoreError& error) {
            EXPECT_EQ(error.GetProblem(), c.problem) << c.szName << ": " << error.what();
        }
        EXPECT_EQ(Snapshot(dir.Path()), before) << c.szName;

        // A session says so, names the file, runs without it and sets nothing aside.
        CCatalogSession session(strPath, false);
        EXPECT_FALSE(session.Begin({{dir.Str(), true}}, storefix::NowNs())) << c.szName;
        ASSERT_EQ(session.GetMessages().size(), 1u) << c.szName;
        // A fifo, for example, gives the path followed by: it is not a regular file (a fifo). The
        // message for the foreign kind has no detail, so strDetail is empty there.
        const std::string strExpected =
            c.problem == StoreProblem::kForeign
                ? strPath + " is not an Orbisco catalogue. This search runs without it."
                : "Catalogue " + strPath + ": it is not a regular file (" + c.strDetail +
                      "). This search runs without it.";
        EXPECT_EQ(session.GetMessages()[0], strExpected) << c.szName;
        EXPECT_FALSE(session.Finish(true)) << c.szName;
        EXPECT_EQ(Snapshot(dir.Path()), before) << c.szName;
    }
    for (const int nFd : sockets) ::close(nFd);
}

TEST(CataloguePlace, NothingOrAnEmptyFileBecomesACatalogueWithItsMark) {
    for (const bool bEmptyFile : {false, true}) {
        CTempDir dir;
        const std::string strPath = dir.Str() + "/catalogue.sqlite3";
        if (bEmptyFile) storefix::WriteAll(strPath, {});
        { CCatalogStore store(strPath); }
        const auto bytes = storefix::ReadAll(strPath);
        // Guards the indexing below, which reads bytes 68 to 71 of SQLite's 100-byte header.
        ASSERT_GE(bytes.size(), 100u) << bEmptyFile;
        // The application id is stored with its high byte first: bytes 12 34 56 78 in hex make
        // 0x12345678.
        const std::int32_t nMark = bytes[68] << 24 | bytes[69] << 16 | bytes[70] << 8 | bytes[71];
        EXPECT_EQ(nMark, CCatalogProbe::kApplicationId) << bEmptyFile;
        EXPECT_EQ(CCatalogProbe::Probe(strPath, CCatalogProbe::CheckPlace(strPath)),
                  CCatalogProbe::Kind::kOurs)
            << bEmptyFile;
    }
}

TEST(CataloguePlace, ACatalogueAnEarlierVersionMadeWithoutTheMarkIsCarriedOverAndMarked) {
    // Earlier versions kept their files in the write-ahead journal's mode.
    for (const char* szMode : {"WAL", "DELETE"}) {
        CTempDir dir;
        const std::string strPath = dir.Str() + "/catalogue.sqlite3";
        // Builds a schema 2 catalogue by hand, with one record and no application id. The path is
        // given as a blob, read back below as /r/a.gb.
        RawSql(strPath, std::string("PRAGMA journal_mode = ") + szMode + "; " +
                            CCatalogProbe::TableSql(kSchema2ColumnCount) +
                            "; INSERT INTO rom (path, member, device, inode, file_size, mtime_ns, "
                            "ctime_ns, length, header, status, first_seen_ns, last_read_ns, "
                            "search_start_ns) VALUES (x'2F722F612E6762', x'', 1, 2, 32768, 3, 4, "
                            "32768, zeroblob(80), 255, 5, 6, 7); PRAGMA user_version = 2");
        // Has to come before the store is opened, since opening adds the mark and the answer
        // changes to kOurs.
        EXPECT_EQ(CCatalogProbe::Probe(strPath, CCatalogProbe::CheckPlace(strPath)),
                  CCatalogProbe::Kind::kEarlier)
            << szMode;
        {
            // Opening does the carrying over; the scope closes the store before the next probe
            // reads the file.
            CCatalogStore store(strPath);
            ASSERT_EQ(store.LoadAll().size(), 1u) << szMode;
            EXPECT_EQ(store.LoadAll()[0].locator.strPath, "/r/a.gb") << szMode;
        }
        EXPECT_EQ(CCatalogProbe::Probe(strPath, CCatalogProbe::CheckPlace(strPath)),
                  CCatalogProbe::Kind::kOurs)
            << szMode;
    }
}
