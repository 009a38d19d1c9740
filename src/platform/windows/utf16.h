// Names cross into the system as UTF-16 and come back from it as UTF-8, the
// form every name has inside the program.
#pragma once

#include <string>
#include <string_view>

namespace glimrax {

// Bytes that are not UTF-8 become U+FFFD, which names no file: an open of
// such a name fails as one of a name that is not there.
std::wstring WideFromUtf8(std::string_view text);

std::string Utf8FromWide(std::wstring_view text);

}  // namespace glimrax
