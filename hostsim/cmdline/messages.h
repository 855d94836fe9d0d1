// The host's own wording on the command line: refusals, notes and its prompts.
#pragma once

namespace qvsim::msg {

// Holds the command line's fixed texts as wide string constants, so that the calls which refuse
// input or ask for it share one wording. Each text starts with a newline and so opens a fresh line
// on the transcript; the two prompts at the end close with a colon and a blank, after which the
// answer is typed.
inline constexpr const wchar_t* kCancel = L"\n*Cancel*";
inline constexpr const wchar_t* kInvalidKeyword = L"\nInvalid option keyword.";
inline constexpr const wchar_t* kAmbiguousKeyword = L"\nAmbiguous option keyword: type more of it.";
inline constexpr const wchar_t* kKeywordRequired = L"\nRequires an option keyword.";
inline constexpr const wchar_t* kValueRequired = L"\nRequires a value: Enter is not accepted here.";
inline constexpr const wchar_t* kNonzero = L"\nRequires a nonzero value.";
inline constexpr const wchar_t* kPositive = L"\nValue must be positive.";
inline constexpr const wchar_t* kPositiveNonzero = L"\nValue must be positive and nonzero.";
inline constexpr const wchar_t* kDistanceOrKeyword = L"\nRequires a distance, two points, or an option keyword.";
inline constexpr const wchar_t* kDistance = L"\nRequires a distance or two points.";
inline constexpr const wchar_t* kPointRequired = L"\nRequires a point: x,y or x,y,z (or @dx,dy from the first point).";
inline constexpr const wchar_t* kSecondPoint = L"\nSpecify second point: ";
inline constexpr const wchar_t* kSelectObjects = L"\nSelect objects: ";

}  // namespace qvsim::msg
