// The screens' fixed texts (labels, titles, notices, tooltips, texts with counts) are looked up
// for translation with the text itself as the key, so an untranslated text shows as written.
// Texts that come from data or are put together in code (paths, names, messages, log lines)
// are shown verbatim and never pass through here.
//
//   screenText("Add More…")
//   screenText("Install (%1)").arg(count)
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace bramlet {

QString screenText(const char* text);

// A data text as the screens show it, unchanged.
inline QString verbatim(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The folder the screens name where replaced and removed system copies go.
inline constexpr const char* backupsFolder = "/Library/Audio/Plug-In Backups/";

// The text with `path` kept together (its spaces and hyphens unbreakable), so a wrapping line
// breaks before the path, after it or at one of its slashes, never inside a folder's name.
QString withUnbrokenPath(const QString& text, const QString& path);

// A label made of a system symbol (by name) and a text.
struct SymbolLabel {
    QString symbol;
    QString text;

    friend bool operator==(const SymbolLabel&, const SymbolLabel&) = default;
};

} // namespace bramlet
