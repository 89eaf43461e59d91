// The messages of a JSON report are held within a memory budget, the rest in a temporary file,
// and the report reads exactly as when every message was kept in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "catalog/OrbiscoDoc.h"
#include "report/CatalogReport.h"
#include "report/MessageSpool.h"

namespace {

std::string Json(const CatalogReport& report) {
    std::string strJson;
    WriteJson(report, [&strJson](std::string_view text) { strJson += text; });
    return strJson;
}

std::vector<std::string> Messages(int nCount) {
    std::vector<std::string> messages;
    for (int i = 0; i < nCount; ++i) {
        // Odd bytes too: a name that is no UTF-8, a quote, a line feed, an empty text.
        messages.push_back(i % 7 == 3
                               ? std::string()
                               : "Found dupes!\ncopy" + std::to_string(i) + "\xFF\".gb = \"" +
                                     std::string(static_cast<std::size_t>(i % 50), 'x'));
    }
    return messages;
}

}  // namespace

TEST(MessageSpool, JsonIsTheSameAndMemoryStaysWithinTheBudget) {
    struct Case {
        const char* szName;
        int nMessages;
        std::size_t nBudget;
    };
    for (const Case& c :
         {Case{"none", 0, 64}, Case{"all within the budget", 10, 1 << 20},
          Case{"spilled to the file", 5000, 4096}, Case{"each its own spill", 50, 1}}) {
        SCOPED_TRACE(c.szName);
        const std::vector<std::string> messages = Messages(c.nMessages);
        CMessageSpool spool(c.nBudget);
        std::size_t nMostBuffered = 0;
        for (const std::string& strMessage : messages) {
            spool.Append(strMessage);
            nMostBuffered = std::max(nMostBuffered, spool.GetBufferedBytes());
        }
        EXPECT_EQ(spool.GetCount(), messages.size());
        // A record is the text and its 8-byte length; one may tip the buffer over.
        EXPECT_LE(nMostBuffered, std::max<std::size_t>(c.nBudget, 1) + 8 + 100);

        const COrbiscoDoc doc;
        const CatalogReport inMemory{.doc = doc, .rows = {}, .counts = {}, .messages = messages};
        const CatalogReport spooled{.doc = doc, .rows = {}, .counts = {}, .pMessageSpool = &spool};
        EXPECT_EQ(Json(spooled), Json(inMemory));
        // Read back twice, the same.
        EXPECT_EQ(Json(spooled), Json(inMemory));
    }
}
