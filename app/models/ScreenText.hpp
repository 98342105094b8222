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

namespace bramlet {

QString screenText(const char* text);

// A data text as the screens show it, unchanged.
inline QString verbatim(const std::string& text) {
    return QString::fromStdString(text);
}

// A label made of a system symbol (by name) and a text.
struct SymbolLabel {
    QString symbol;
    QString text;

    friend bool operator==(const SymbolLabel&, const SymbolLabel&) = default;
};

} // namespace bramlet
