#pragma once

#include <string>

#include "dat/DatError.h"

// A DAT refused because the list loaded it already (the same file, or one of the same name,
// version and content): what() names both.
class CDatRepeat : public CDatError {
public:
    CDatRepeat(std::string strPath, const std::string& strEarlierPath,
               const std::string& strEarlierLabel)
        : CDatError(
              std::move(strPath), 0,
              "the same DAT as " + strEarlierPath + " (" + strEarlierLabel + "), already loaded") {}
};
