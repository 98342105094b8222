// A thin libxml2 layer for stand-ins: parse a document safely and walk it by element name.
//
// Documents come from packages a test (or an attacker) made, so parsing never loads an external
// DTD or entity, never substitutes entities and never touches the network.
#pragma once

#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace standin::xml {

struct DocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// Thrown with libxml2's own message when bytes are not a well-formed document.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Document parse(std::string_view bytes);

// The root element, or nullptr.
xmlNode* root(const Document& doc);
// True when the node is an element with this local name.
bool isElement(const xmlNode* node, std::string_view name);
// Direct child elements with this name, in document order.
std::vector<xmlNode*> children(const xmlNode* node, std::string_view name);
// Direct child elements of any name, in document order.
std::vector<xmlNode*> elementChildren(const xmlNode* node);
xmlNode* firstChild(const xmlNode* node, std::string_view name);
std::optional<std::string> attribute(const xmlNode* node, std::string_view name);
// The concatenated text of the node and everything below it.
std::string text(const xmlNode* node);

} // namespace standin::xml
