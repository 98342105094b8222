// A thin libxml2 layer for stand-ins: parse a document safely and walk it by element name.
//
// Documents come from packages a test (or an attacker) made, so parsing never loads an external
// DTD or entity and never touches the network. Package metadata has the platform's parser
// limits: a document that declares an entity (general or parameter, internal or external) is
// refused where it declares it, before any reference could unfold a few bytes into gigabytes,
// and the nodes a parse makes are bounded.
#pragma once

#include <cstddef>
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

// The nodes that one package's documents may make together, each document also counting for
// documentNodes; a table of contents has as many of its own. A tree takes a hundred bytes and
// more a node, so these keep a package's trees to some tens of megabytes; real metadata has a
// few thousand nodes.
inline constexpr std::size_t metadataNodes = 100000;
inline constexpr std::size_t documentNodes = 64;

// Every element, attribute, run of text, CDATA section, comment, processing instruction and
// entity reference takes one from nodeBudget; a document that needs more than is left, or
// declares an entity, throws ParseError ("Too much package metadata", "Entity declarations are
// not allowed in package metadata").
Document parse(std::string_view bytes, std::size_t& nodeBudget);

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
