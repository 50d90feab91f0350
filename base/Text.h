// Text conversion, formatting and wide-string utilities.
#pragma once

#include <cstdarg>
#include <string>

namespace Tessera {

// --- Encodings ---------------------------------------------------------------

// Decodes |count| bytes of UTF-8 and appends the text to |out|. Stops at the
// first malformed sequence and returns false (what was decoded before it stays
// in |out|); a sequence cut short by the end of the input is dropped silently.
// Code points above U+FFFF are appended as surrogate pairs.
bool Utf8ToWide(const char* bytes, int count, std::wstring& out);

// Converts text in the system ANSI code page to UTF-16; empty on failure.
std::wstring AnsiToWide(const std::string& text);

// Converts UTF-16 to the system ANSI code page. When |defaultChar| is not 0,
// characters the code page cannot show become it (the UTF-8 and UTF-7 code
// pages show every character and take none). Empty on failure.
std::string WideToAnsi(const std::wstring& text, char defaultChar);
// WideToAnsi with the code page given (CP_ACP: the system's ANSI code page).
std::string WideToCodePage(const std::wstring& text, unsigned codePage, char defaultChar);

// --- Formatting --------------------------------------------------------------

// printf-style wide formatting into |out|. Results of any length are produced
// (first in 1023 characters, then in buffers of doubling size). A malformed
// format gives an empty |out| and false. Use %ls for wide strings.
bool FormatString(std::wstring& out, const wchar_t* format, ...);
bool FormatStringV(std::wstring& out, const wchar_t* format, va_list args);

// True when every conversion in |format| is one the formatter knows.
bool IsWellFormedFormat(const wchar_t* format);

// --- Regular expressions -------------------------------------------------------

// The first capture group of the first case-insensitive (Perl syntax) match of
// |pattern| in |text|, or empty. Both go through the ANSI code page. (In
// Regex.cpp, apart from the rest: only a program that calls it links the
// regular-expression engine.)
std::wstring RegexFirstGroup(const std::wstring& text, const std::wstring& pattern);

// --- Wide-string utilities -------------------------------------------------------

// Removes from the left every character that is contained in |set|.
void TrimLeft(std::wstring& text, const std::wstring& set);
// Removes from the right every character that is contained in |set|.
void TrimRight(std::wstring& text, const std::wstring& set);
// Lower-cases |text| in place, character by character.
void ToLowerInPlace(std::wstring& text);
// Position of |needle| in |haystack| at or after |start|, ignoring case; npos when absent.
size_t FindNoCase(const std::wstring& haystack, const std::wstring& needle, size_t start = 0);
// Compares at most |count| characters ignoring case (upper-cased); stops at a
// terminating zero. Returns the difference of the first unequal pair, or 0.
int CompareNoCase(const wchar_t* a, const wchar_t* b, size_t count);
// Replaces every occurrence of |from| by |to|, scanning on after each replacement.
// Returns the number of replacements.
int ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

}  // namespace Tessera
