#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zd {

// The key of the embedded page file that answers a request path ("/home" -> "/home/index.html"): the path
// without one trailing "/" and percent-decoded, then that path + ".html", that path + "/index.html", and
// finally the root page, which every path reaches. `exists` tells whether a key is in the table.
std::string page_key_for(std::string_view request_path, const std::function<bool(const std::string&)>& exists);

// The content type of a page file, from its extension.
std::string_view page_content_type(std::string_view key);

}  // namespace zd
