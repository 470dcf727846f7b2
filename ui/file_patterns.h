#pragma once
// File name patterns of the file dialogs: the 8.3 pattern forms ("*.opt", "a???????.??b",
// "txt.*", "test.") and matching real file names against them.
#include <string>
#include <string_view>

namespace pk {

// The text with every blank removed, also those inside.
std::string stripBlanks(std::string_view text);

// A pattern in its 8.3 form, lower case without blanks: a "*" fills the rest of its part
// with "?", a part of only "?" or blanks becomes "*", a text ending in its first "." has no
// extension, an empty text gives "*.*".
std::string parsePattern(std::string_view text);

// As parsePattern, but a text without "." names an extension ("opt" gives "*.opt").
std::string normalizePattern(std::string_view text);

// Whether a real file name (as the file system reports it) matches a pattern of
// parsePattern's form, ignoring case. Name and extension are matched separately, at every
// "." of the name; a "?" stands for one character, and for none at the end of a part; a
// part that fills its whole 8 or 3 places and ends in "?" matches any longer run too, so
// "a*.??b" matches "axyz.12b" and "a_very_long_name.12b", and "*.opt" matches "a.b.opt".
bool matchesPattern(std::string_view pattern, std::string_view realName);

}  // namespace pk
