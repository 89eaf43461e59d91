#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string_view>

#include "report/CatalogReport.h"

// Hands a pugixml document's text to a report sink as pugixml writes it.
class CXmlSink final : public pugi::xml_writer {
public:
    explicit CXmlSink(const ReportSink& sink) : m_sink(sink) {}
    void write(const void* pData, std::size_t nSize) override {
        m_sink(std::string_view(static_cast<const char*>(pData), nSize));
    }

private:
    const ReportSink& m_sink;
};
