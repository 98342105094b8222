// XML documents read from outside bytes (package tables of contents, Distribution and PackageInfo
// files), parsed safely: no external entity or DTD is ever loaded, nothing touches the network,
// and the parser's complaints are captured into the thrown error instead of reaching stderr.
// No entity is ever expanded: a document that declares one (general or parameter, internal or
// external) is refused as malformed, so a few bytes can never unfold into gigabytes.
//
// An `XmlElement` is a light handle into its document; it stays valid while the document lives
// (moving the document keeps it valid).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace vessik {

// The parser's own description of why bytes are not a well-formed document, with its line:
// "Line 3: Opening and ending tag mismatch: a line 1 and b".
class XmlParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XmlElement {
public:
    // The qualified name ("pkg-info", "x:name").
    std::string name() const;
    // The attribute's value when present (possibly empty); absent otherwise.
    std::optional<std::string> attribute(std::string_view qualifiedName) const;
    // The concatenated text of every descendant text and CDATA node.
    std::string text() const;
    // Direct child elements, all or those with the given name, in document order.
    std::vector<XmlElement> children() const;
    std::vector<XmlElement> children(std::string_view name) const;
    std::optional<XmlElement> firstChild(std::string_view name) const;
    // Elements selected by an XPath query evaluated at this element, in document order; nodes
    // that are not elements are left out. A query that fails selects nothing.
    std::vector<XmlElement> select(std::string_view xpath) const;

    friend bool operator==(const XmlElement& a, const XmlElement& b) { return a.node_ == b.node_; }

private:
    friend class XmlDocument;
    explicit XmlElement(_xmlNode* node) : node_(node) {}
    _xmlNode* node_;
};

class XmlDocument {
public:
    // Throws XmlParseError. With a budget, every node the tree gets (an element, an attribute, a
    // run of text, a CDATA section, a comment, a processing instruction, an entity reference)
    // takes one from it, and a document that needs more than is left is refused with "Line <n>:
    // Too much package metadata".
    static XmlDocument parse(std::string_view bytes, std::size_t* nodeBudget = nullptr);

    XmlDocument(XmlDocument&&) noexcept = default;
    XmlDocument& operator=(XmlDocument&&) noexcept = default;
    ~XmlDocument();

    XmlElement root() const;
    // The query evaluated at the document node ("//file", "/installer-gui-script/choice").
    std::vector<XmlElement> select(std::string_view xpath) const;

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
    std::unique_ptr<_xmlDoc, Free> doc_;
};

// Streaming reading for large documents, without building a tree. Elements arrive in document
// order; text arrives in pieces (one text node may come in several calls).
class XmlStreamAttributes {
public:
    // The value of the element's attribute, when present.
    std::optional<std::string> operator()(std::string_view qualifiedName) const;

private:
    friend struct XmlStreamParser;
    XmlStreamAttributes(const unsigned char** entries, int count)
        : entries_(entries), count_(count) {}
    const unsigned char** entries_;
    int count_;
};

class XmlStreamHandler {
public:
    virtual ~XmlStreamHandler() = default;
    // `namespaceUri` is empty for an element in no namespace.
    virtual void startElement(std::string_view qualifiedName, std::string_view namespaceUri,
                              const XmlStreamAttributes& attributes) = 0;
    virtual void endElement() = 0;
    virtual void text(std::string_view characters) = 0;
};

// Parses with the same safety and error reporting as XmlDocument::parse (throws XmlParseError),
// holding nothing of the document itself. Returns false, having stopped early, when the document
// has a document type declaration: its attribute defaults are only applied by XmlDocument::parse.
bool streamXml(std::string_view bytes, XmlStreamHandler& handler);

} // namespace vessik
