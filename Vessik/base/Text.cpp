/*
 * Builds text operations on ICU: case mapping, NFC, collation, splitting into characters, pattern
 * search and date formatting. Input usually passes an ASCII shortcut or decodeLossy first. After
 * that it either becomes UTF-16 through toUnicode and returns through toUtf8, or is walked in
 * place as UTF-8, where positions stay byte offsets. Collators, the break iterator and the
 * relative date formatter live once per thread, and the NFC normaliser is shared by the whole
 * process. An ICU object that cannot be built ends the process through icuFailure, whereas a
 * pattern that does not compile throws.
 */
#include "Vessik/base/Text.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace vessik::Text {

namespace {

// The loop variable is unsigned because plain char may be signed; bytes from 0x80 up would then be
// negative and slip past the test. Empty text counts as ASCII.
bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isWellFormed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        if (bytes[offset] < 0x80) {
            ++offset;
            continue;
        }
        UChar32 c;
        // U8_NEXT moves the offset past one sequence and sets c negative when that sequence is
        // ill-formed, so the first bad one settles the answer.
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

// ICU indexes with int32_t; texts beyond that are not names, paths or tool output lines.
std::string_view clampedForIcu(std::string_view text) {
    constexpr std::size_t limit = 0x7fffffff;
    return text.size() > limit ? text.substr(0, limit) : text;
}

icu::UnicodeString toUnicode(std::string_view text) {
    // fromUTF8 substitutes U+FFFD for each maximal ill-formed subsequence, as decodeLossy does.
    text = clampedForIcu(text);
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Never returns, so code after a status check can rely on the ICU object being there. Regex's
// constructor throws instead for a bad pattern, because the pattern is the caller's input.
[[noreturn]] void icuFailure(const char* what, UErrorCode status) {
    std::fprintf(stderr, "ICU failure in %s: %s\n", what, u_errorName(status));
    std::abort();
}

// Owns a UText over UTF-8 bytes; native indexes of such a UText are byte offsets.
class Utf8Text {
public:
    // The UText points into the caller's bytes without copying them, so the string behind `text`
    // has to outlive this object. Callers therefore keep the decoded copy in a named local
    // declared before it.
    explicit Utf8Text(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) {
            icuFailure("utext_openUTF8", status);
        }
    }
    ~Utf8Text() { utext_close(text_); }
    // A copy would close the same UText a second time.
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    UText* get() const { return text_; }

private:
    UText* text_ = nullptr;
};

// Collators and break iterators are not safe to share while they work, so each thread keeps
// its own; building them is costly enough to do only once per thread.
std::unique_ptr<icu::Collator>
makeCollator(const icu::Locale& locale, icu::Collator::ECollationStrength strength, bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        icuFailure("Collator::createInstance", status);
    }
    // SECONDARY strength ignores letter case but still tells accents apart; TERTIARY tells case
    // apart as well.
    collator->setStrength(strength);
    // ICU calls do nothing when handed a status that already failed, so the single check after
    // both attributes covers either one.
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    // Lets composed and decomposed spellings compare as equal, such as U+00E9 and "e" followed by
    // U+0301.
    collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    if (U_FAILURE(status)) {
        icuFailure("Collator::setAttribute", status);
    }
    return collator;
}

// Both sides are decoded first, so ill-formed bytes are ordered as U+FFFD, the same way
// localizedStandardSortKey treats them. The ICU result is narrowed to exactly -1, 0 or 1.
int compareWith(icu::Collator& collator, std::string_view a, std::string_view b) {
    const std::string left = decodeLossy(a);
    const std::string right = decodeLossy(b);
    const std::string_view l = clampedForIcu(left);
    const std::string_view r = clampedForIcu(right);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator.compareUTF8(
        icu::StringPiece(l.data(), static_cast<std::int32_t>(l.size())),
        icu::StringPiece(r.data(), static_cast<std::int32_t>(r.size())), status);
    if (U_FAILURE(status)) {
        icuFailure("Collator::compareUTF8", status);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

// The local static is initialised once even when several threads arrive together. ICU owns the
// instance and it is immutable, so it can be shared between threads and must not be deleted.
const icu::Normalizer2& nfc() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) {
            icuFailure("Normalizer2::getNFCInstance", status);
        }
        return n;
    }();
    return *instance;
}

// The user's locale for comparing names; a process in the C or POSIX locale gets the root
// collation, since ICU's POSIX tailoring orders every capital before every small letter.
icu::Locale userLocale() {
    const icu::Locale& current = icu::Locale::getDefault();
    // A locale such as en_US_POSIX carries "POSIX" as its variant, not as its language or country.
    if (std::string_view(current.getVariant()) == "POSIX") {
        return icu::Locale::getRoot();
    }
    return current;
}

// The user's locale for dates in tables; a process in the C or POSIX locale reads them in
// English, as the root locale's pattern ("2024 M03 5") is no one's way of writing a date.
icu::Locale datesLocale() {
    const icu::Locale locale = userLocale();
    // The root locale can show up under an empty name or as "root", so both are tested. Starting
    // from en_US_POSIX, userLocale gives the root locale and this function turns it into US
    // English.
    return std::string_view(locale.getName()).empty() ||
                   std::string_view(locale.getName()) == "root"
               ? icu::Locale::getUS()
               : locale;
}

// Every date the user reads (tables, exports, reports) is formatted by one of these, in the
// dates locale, so that none reads in the root locale's pattern.
std::unique_ptr<icu::DateFormat> dateFormat(icu::DateFormat::EStyle date,
                                            icu::DateFormat::EStyle time) {
    std::unique_ptr<icu::DateFormat> made(
        icu::DateFormat::createDateTimeInstance(date, time, datesLocale()));
    // This factory takes no status and signals failure only with a null pointer, so the code for
    // the message is supplied here.
    if (!made) {
        icuFailure("DateFormat::createDateTimeInstance", U_MEMORY_ALLOCATION_ERROR);
    }
    return made;
}

std::string formattedDate(const icu::DateFormat& format, double unixSeconds) {
    icu::UnicodeString text;
    // UDate is a double counting milliseconds since the Unix epoch: 1.5 seconds becomes 1500.0,
    // with the fraction kept.
    format.format(static_cast<UDate>(unixSeconds * 1000.0), text);
    return toUtf8(text);
}

} // namespace

// Well-formed input is returned as a plain copy; otherwise the text is rebuilt sequence by
// sequence. The result can be longer than the input: the two bytes FF 61 become EF BF BD 61.
// Offsets found in the result therefore need not fit the original bytes.
std::string decodeLossy(std::string_view bytes) {
    if (isWellFormed(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size() + 8);
    // ICU's UTF-8 macros index with int32_t: walk huge inputs in windows that end on a lead byte.
    while (!bytes.empty()) {
        std::size_t window = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        // A UTF-8 sequence has at most four bytes, so three steps back are enough to reach its
        // lead byte. Without this, a character lying across two windows would be read as two
        // broken halves and replaced.
        for (int back = 0; back < 3 && window < bytes.size() &&
                           (static_cast<unsigned char>(bytes[window]) & 0xC0) == 0x80;
             ++back) {
            --window;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const auto length = static_cast<std::int32_t>(window);
        std::int32_t i = 0;
        while (i < length) {
            const std::int32_t start = i;
            UChar32 c;
            U8_NEXT(data, i, length, c);
            if (c < 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
            }
        }
        bytes.remove_prefix(window);
    }
    return out;
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    icu::UnicodeString unicode = toUnicode(text);
    // The root locale keeps language rules such as the Turkish dotless i out of the result. The
    // mapping can change the byte length: U+0130 takes two bytes and becomes "i" plus U+0307,
    // which takes three.
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string canonicalForm(std::string_view text) {
    // ASCII is already in NFC, so no conversion is needed.
    if (isAscii(text)) {
        return std::string(text);
    }
    const icu::UnicodeString unicode = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = nfc().normalize(unicode, status);
    if (U_FAILURE(status)) {
        icuFailure("Normalizer2::normalize", status);
    }
    return toUtf8(normalized);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // Two ASCII texts are each their own NFC form, so differing bytes settle it. With only one
    // ASCII side the full comparison is still needed: the Kelvin sign U+212A normalises to a plain
    // "K".
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    return canonicalForm(a) == canonicalForm(b);
}

// The ASCII shortcut must give the same value as hashing the canonical form, or equal texts could
// land in different buckets. It does, because the standard library hashes a string and a
// string_view of the same characters alike.
std::size_t canonicalHash(std::string_view text) {
    if (isAscii(text)) {
        return std::hash<std::string_view>{}(text);
    }
    return std::hash<std::string>{}(canonicalForm(text));
}

std::string trimmedWhitespace(std::string_view text) {
    const std::string decoded = decodeLossy(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(decoded.data());
    const auto length = static_cast<std::int32_t>(clampedForIcu(decoded).size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        // Reads ahead through `next`, so `begin` stays in front of the first character that is not
        // white space.
        U8_NEXT_OR_FFFD(bytes, next, length, c);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            break;
        }
        begin = next;
    }
    std::int32_t end = length;
    // Stopping at `begin` means a text made only of white space gives an empty string, as the
    // first loop has already reached the end.
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c;
        U8_PREV_OR_FFFD(bytes, begin, previous, c);
        if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
            break;
        }
        end = previous;
    }
    return decoded.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

namespace {

// All users on a thread share this one iterator, so each sets its own text before moving it and
// detaches that text before returning. Root-locale rules keep the boundaries independent of the
// user's language.
icu::BreakIterator& threadCharacterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            icuFailure("BreakIterator::createCharacterInstance", status);
        }
        return made;
    }();
    return *iterator;
}

// Byte offset after the first `count` grapheme clusters of well-formed UTF-8, and the number
// of clusters actually passed.
std::pair<std::size_t, std::size_t> graphemeBoundary(const std::string& text, std::size_t count) {
    if (text.empty() || count == 0) {
        return {0, 0};
    }
    Utf8Text utext(clampedForIcu(text));
    icu::BreakIterator& iterator = threadCharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    iterator.setText(utext.get(), status);
    if (U_FAILURE(status)) {
        icuFailure("BreakIterator::setText", status);
    }
    std::size_t passed = 0;
    std::int32_t boundary = iterator.first();
    // Holds the last real boundary, since `boundary` is overwritten by DONE when the text runs
    // out. For "e", U+0301, "x" and a count of 1, the result is {3, 1}; with a count of 5 it is
    // {4, 2}.
    std::int32_t reached = 0;
    while (passed < count) {
        boundary = iterator.next();
        if (boundary == icu::BreakIterator::DONE) {
            break;
        }
        reached = boundary;
        ++passed;
    }
    // The iterator keeps a pointer to the UText; detach it before the UText goes away.
    Utf8Text empty("");
    iterator.setText(empty.get(), status);
    return {static_cast<std::size_t>(reached), passed};
}

} // namespace

std::string graphemePrefix(std::string_view text, std::size_t count) {
    std::string decoded = decodeLossy(text);
    // The offset belongs to `decoded`, so that string is the one cut, never the original bytes.
    const auto [end, passed] = graphemeBoundary(decoded, count);
    (void)passed;
    decoded.resize(end);
    return decoded;
}

std::size_t graphemeCount(std::string_view text) {
    const std::string decoded = decodeLossy(text);
    // The largest size_t value is a limit no text reaches, so the walk runs until DONE and
    // `passed` is the total.
    return graphemeBoundary(decoded, static_cast<std::size_t>(-1)).second;
}

int collate(std::string_view a, std::string_view b) {
    thread_local const std::unique_ptr<icu::Collator> collator =
        makeCollator(icu::Locale::getRoot(), icu::Collator::TERTIARY, false);
    return compareWith(*collator, a, b);
}

int compareCaseInsensitive(std::string_view a, std::string_view b) {
    // The user's locale is read when a thread first calls this; a later change of the default
    // locale does not reach a collator already made.
    thread_local const std::unique_ptr<icu::Collator> collator =
        makeCollator(userLocale(), icu::Collator::SECONDARY, false);
    return compareWith(*collator, a, b);
}

std::string capitalized(std::string_view text) {
    const icu::UnicodeString source = toUnicode(text);
    icu::UnicodeString out;
    bool wordStart = true;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        // Steps by one or two UTF-16 units, so a character outside the basic plane is not split
        // into its surrogates.
        i += U16_LENGTH(c);
        if (u_isWhitespace(c)) {
            out.append(c);
            wordStart = true;
            continue;
        }
        // Only white space starts a new word, so "plug-in" gives "Plug-in" and "3D synth" gives
        // "3d Synth". These are one-to-one mappings, so a letter such as U+00DF, whose title case
        // is two letters, stays as it is.
        out.append(wordStart ? u_totitle(c) : u_tolower(c));
        wordStart = false;
    }
    return toUtf8(out);
}

int compareLocalizedStandard(std::string_view a, std::string_view b) {
    thread_local const std::unique_ptr<icu::Collator> collator =
        makeCollator(userLocale(), icu::Collator::SECONDARY, true);
    return compareWith(*collator, a, b);
}

std::string localizedStandardSortKey(std::string_view text) {
    // Locale, strength and numeric setting must match those in compareLocalizedStandard, or
    // sorting by key would give another order than comparing directly. Keys are comparable only
    // with keys made under the same locale.
    thread_local const std::unique_ptr<icu::Collator> collator =
        makeCollator(userLocale(), icu::Collator::SECONDARY, true);
    const icu::UnicodeString unicode = toUnicode(text);
    std::string key(64, '\0');
    for (;;) {
        // ICU returns the size it needs even when the buffer is too small. A key needing 90 bytes
        // fails the 64-byte pass, the buffer grows to 90, and the second pass leaves 89 bytes once
        // the terminator is dropped.
        const std::int32_t length =
            collator->getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()),
                                 static_cast<std::int32_t>(key.size()));
        if (length <= 0) {
            icuFailure("Collator::getSortKey", U_INTERNAL_PROGRAM_ERROR);
        }
        if (static_cast<std::size_t>(length) <= key.size()) {
            // The length counts the terminating zero, which is left out: keys then compare as
            // plain byte strings.
            key.resize(static_cast<std::size_t>(length) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
}

bool lowercasedContains(std::string_view text, std::string_view lowercaseQuery) {
    if (lowercaseQuery.empty()) {
        return true;
    }
    // The query is used as given in both branches, so one holding an ASCII capital never matches.
    if (!isAscii(text)) {
        return lowercased(text).find(lowercaseQuery) != std::string::npos;
    }
    // Keeps the unsigned subtraction for `last` below from wrapping round.
    if (lowercaseQuery.size() > text.size()) {
        return false;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const std::size_t last = text.size() - lowercaseQuery.size();
    // For "MySynth" and "synth", `last` is 7 - 5 = 2, and the match is found at start 2.
    for (std::size_t start = 0; start <= last; ++start) {
        std::size_t matched = 0;
        while (matched < lowercaseQuery.size() &&
               lower(text[start + matched]) == lowercaseQuery[matched]) {
            ++matched;
        }
        if (matched == lowercaseQuery.size()) {
            return true;
        }
    }
    return false;
}

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern, bool caseInsensitive) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    impl_->pattern.reset(icu::RegexPattern::compile(
        toUnicode(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !impl_->pattern) {
        throw std::invalid_argument("Invalid regular expression: " + std::string(pattern) + " (" +
                                    u_errorName(status) + ")");
    }
}

// Defined here because unique_ptr needs the complete Impl to destroy it. A moved-from Regex holds
// no Impl, so it may only be destroyed or assigned to, not searched.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::search(std::string_view text) const {
    return firstMatch(text).has_value();
}

std::optional<std::pair<std::size_t, std::size_t>> Regex::firstMatch(std::string_view text) const {
    // The pattern is immutable and shared; each call makes its own matcher, so concurrent
    // searches on one Regex never touch shared matching state.
    const std::string decoded = decodeLossy(text);
    Utf8Text utext(clampedForIcu(decoded));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(status));
    if (U_FAILURE(status)) {
        icuFailure("RegexPattern::matcher", status);
    }
    matcher->reset(utext.get());
    // An error during matching is reported as no match, just like a text without one.
    if (!matcher->find(0, status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    // The matcher runs over a UTF-8 UText, so these are byte offsets: "vst" in "naïve vst" gives
    // {7, 3}, as "ï" takes two bytes. An empty match has length 0.
    const int64_t start = matcher->start64(status);
    const int64_t end = matcher->end64(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return std::pair<std::size_t, std::size_t>{static_cast<std::size_t>(start),
                                               static_cast<std::size_t>(end - start)};
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    const std::string decoded = decodeLossy(text);
    std::vector<std::string> clusters;
    if (decoded.empty()) {
        return clusters;
    }
    Utf8Text utext(clampedForIcu(decoded));
    icu::BreakIterator& iterator = threadCharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    iterator.setText(utext.get(), status);
    if (U_FAILURE(status)) {
        icuFailure("BreakIterator::setText", status);
    }
    std::int32_t start = iterator.first();
    // Each boundary ends one cluster and begins the next, so no bytes are skipped or repeated
    // between them.
    for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator.next()) {
        clusters.emplace_back(
            decoded.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    // The thread's iterator outlives `decoded`, so it is moved off these bytes before they are
    // freed, as in graphemeBoundary.
    Utf8Text empty("");
    iterator.setText(empty.get(), status);
    return clusters;
}

bool containsControlOrFormat(std::string_view text) {
    const std::string decoded = decodeLossy(text);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(decoded.data());
    const auto length = static_cast<std::int32_t>(clampedForIcu(decoded).size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        // Format characters include invisible ones that ordinary text uses, such as the zero-width
        // joiner U+200D inside many emoji.
        const std::int8_t category = u_charType(c);
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) {
            return true;
        }
    }
    return false;
}

std::string maskedControls(std::string_view text, bool keepTabs) {
    // Most texts are plain; only those holding a control or format scalar need cutting up.
    if (!containsControlOrFormat(text)) {
        return decodeLossy(text);
    }
    std::string out;
    out.reserve(text.size());
    for (const std::string& character : graphemeClusters(text)) {
        // CR LF forms a single cluster, so "a\r\nb" becomes "a?b". A joined emoji likewise becomes
        // one "?". A tab is always a cluster of its own, which is why comparing with "\t" is
        // enough.
        if ((keepTabs && character == "\t") || !containsControlOrFormat(character)) {
            out += character;
        } else {
            out += '?';
        }
    }
    return out;
}

std::string mediumDateTime(double unixSeconds) {
    // The formatter is made anew for each call and lives until the end of this statement, so it
    // follows the current default locale and time zone, unlike the one kept by mediumRelativeDate.
    return formattedDate(*dateFormat(icu::DateFormat::kMedium, icu::DateFormat::kMedium),
                         unixSeconds);
}

std::string mediumDate(double unixSeconds) {
    return formattedDate(*dateFormat(icu::DateFormat::kMedium, icu::DateFormat::kNone),
                         unixSeconds);
}

std::string mediumRelativeDate(double unixSeconds) {
    // One formatter per thread: table cells ask for many dates in a row. It reads the time zone
    // once, when it is made.
    thread_local const std::unique_ptr<icu::DateFormat> format = [] {
        std::unique_ptr<icu::DateFormat> made =
            dateFormat(icu::DateFormat::kMediumRelative, icu::DateFormat::kNone);
        UErrorCode status = U_ZERO_ERROR;
        made->setContext(UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
        return made;
    }();
    return formattedDate(*format, unixSeconds);
}

} // namespace vessik::Text
