#pragma once

#include <map>
#include <string>
#include <vector>

namespace zd {

// Script hashes of the embedded pages, in the policy's source form ("'sha256-…'"): those of every script file
// apply to every page, those of a page's inline scripts to that page only (by its key, e.g. "/index.html").
struct PageScriptHashes {
  std::vector<std::string> shared{};
  std::map<std::string, std::vector<std::string>, std::less<>> by_page{};
};

// Worked out by the page build from the pages being embedded.
PageScriptHashes built_page_script_hashes();

}  // namespace zd
