// Unicode work on UTF-8 text, in one place. Nothing else in the tree includes ICU headers.
// Every function takes and returns UTF-8; ill-formed input is decoded lossily (U+FFFD) first.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessik::Text {

// Full Unicode lower-case mapping in the root locale (independent of the user's locale).
std::string lowercased(std::string_view text);

// Canonical equivalence (NFC of both sides compared).
bool canonicallyEqual(std::string_view a, std::string_view b);
// The NFC form, for hashing consistently with canonicallyEqual.
std::string canonicalForm(std::string_view text);
std::size_t canonicalHash(std::string_view text);

// Each blank-separated word with its first letter in title case and the rest in lower case
// ("native instruments" gives "Native Instruments", "KORG" gives "Korg").
std::string capitalized(std::string_view text);
// Removes leading and trailing characters with the White_Space property.
std::string trimmedWhitespace(std::string_view text);

// Bytes to UTF-8 with every ill-formed sequence replaced by U+FFFD.
std::string decodeLossy(std::string_view bytes);

// The first `count` grapheme clusters of the text (the whole text when it has fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);
std::size_t graphemeCount(std::string_view text);

// Root-locale collation: negative, zero or positive.
int collate(std::string_view a, std::string_view b);
// The user's locale, ignoring letter case (accents still count): the ordering of names in
// listings.
int compareCaseInsensitive(std::string_view a, std::string_view b);
// As compareCaseInsensitive, with runs of digits compared by value ("Synth 9" < "Synth 10"):
// the Finder-like ordering of names in tables.
int compareLocalizedStandard(std::string_view a, std::string_view b);
// Bytes whose plain byte order (std::string's <) is the order of compareLocalizedStandard, so a
// long list is collated once and then sorted without ICU.
std::string localizedStandardSortKey(std::string_view text);

// Whether lowercased(text) holds `lowercaseQuery` as a contiguous run of bytes; ASCII texts are
// compared in place, without making the lower-cased copy.
bool lowercasedContains(std::string_view text, std::string_view lowercaseQuery);

// The text cut into its extended grapheme clusters ("characters" as a reader sees them).
std::vector<std::string> graphemeClusters(std::string_view text);

// Whether any scalar of the text has the general category Cc (control) or Cf (format).
bool containsControlOrFormat(std::string_view text);
// The text with every character (grapheme cluster) that holds a control or format scalar shown
// as one "?", a tab kept only when `keepTabs` says so: how a name (of a file, a package, a
// bundle) is shown wherever its bytes could rewrite, hide or split the text around it.
std::string maskedControls(std::string_view text, bool keepTabs = false);

// A moment as the user's locale writes it with the medium date and medium time styles, in the
// user's time zone; like every date below, English in the C or POSIX locale.
std::string mediumDateTime(double unixSeconds);
// A date as the user reads it in tables: the user's locale's medium date style, no time of day,
// in the process's time zone ("Mar 5, 2024" in English).
std::string mediumDate(double unixSeconds);
// As mediumDate, except that today and yesterday read as the locale's words for them ("Today",
// capitalised for a cell of its own); English in the C or POSIX locale.
std::string mediumRelativeDate(double unixSeconds);

// A compiled ICU regular expression. Shareable between threads: every match makes its own
// matcher from the immutable pattern.
class Regex {
public:
    // Throws std::invalid_argument when the pattern does not compile.
    Regex(std::string_view pattern, bool caseInsensitive);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // Whether the pattern matches anywhere in the text.
    bool search(std::string_view text) const;
    // Byte offset and length of the first match, in the text as decodeLossy gives it (the same
    // bytes for well-formed input).
    std::optional<std::pair<std::size_t, std::size_t>> firstMatch(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vessik::Text
