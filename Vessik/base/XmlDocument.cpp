#include "Vessik/base/XmlDocument.hpp"

#include <algorithm>
#include <climits>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <mutex>
#include <utility>

namespace vessik {
namespace {

// Never loads anything named by a document: with the parser flags below libxml2 should not ask,
// and this makes sure that a future flag or a library default cannot change that.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

void initializeOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

// No DTD loading, no entity substitution, no network, nothing printed.
constexpr int parseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Routes libxml2's errors on this thread into a message while alive (libxml2 keeps the
// structured handler per thread), then restores whatever was there.
class ErrorCapture {
public:
    ErrorCapture() : savedHandler_(xmlStructuredError), savedContext_(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(this, &ErrorCapture::handle);
    }
    ~ErrorCapture() { xmlSetStructuredErrorFunc(savedContext_, savedHandler_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    const std::string& firstError() const { return first_; }

private:
    static void handle(void* self, xmlErrorPtr error) {
        auto* capture = static_cast<ErrorCapture*>(self);
        if (!capture->first_.empty() || !error || error->level < XML_ERR_ERROR)
            return;
        capture->first_ = describe(error);
    }

    static std::string describe(const xmlError* error) {
        std::string message = error->message ? error->message : "Unknown XML error";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        if (error->line > 0)
            return "Line " + std::to_string(error->line) + ": " + message;
        return message;
    }

    xmlStructuredErrorFunc savedHandler_;
    void* savedContext_;
    std::string first_;
};

std::string toString(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

const xmlChar* asXml(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string qualifiedName(const xmlNode* node) {
    std::string name = toString(node->name);
    if (node->ns && node->ns->prefix)
        return toString(node->ns->prefix) + ":" + name;
    return name;
}

// Text of a node list, walked with an explicit stack so that depth costs heap, not stack.
// An entity reference contributes nothing: no entity is ever declared (see parse), so the only
// references left are those below an external subset that is never loaded.
std::string collectText(xmlNode* first) {
    std::string text;
    std::vector<xmlNode*> pending;
    for (xmlNode* node = first; node;) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (node->content)
                text += reinterpret_cast<const char*>(node->content);
            break;
        case XML_ELEMENT_NODE:
            if (node->children) {
                pending.push_back(node->next);
                node = node->children;
                continue;
            }
            break;
        default:
            break;
        }
        node = node->next;
        while (!node && !pending.empty()) {
            node = pending.back();
            pending.pop_back();
        }
    }
    return text;
}

std::vector<xmlNode*> evaluate(xmlDoc* doc, xmlNode* at, std::string_view xpath) {
    std::vector<xmlNode*> found;
    ErrorCapture quiet; // a bad query is "nothing selected", never a printed complaint
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(xmlXPathNewContext(doc),
                                                                           xmlXPathFreeContext);
    if (!context)
        return found;
    context->node = at;
    std::string query(xpath);
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEvalExpression(asXml(query), context.get()), xmlXPathFreeObject);
    if (!result || result->type != XPATH_NODESET || !result->nodesetval)
        return found;
    const xmlNodeSet* nodes = result->nodesetval;
    for (int i = 0; i < nodes->nodeNr; ++i)
        if (nodes->nodeTab[i] && nodes->nodeTab[i]->type == XML_ELEMENT_NODE)
            found.push_back(nodes->nodeTab[i]);
    return found;
}

} // namespace

std::string XmlElement::name() const {
    return qualifiedName(node_);
}

std::optional<std::string> XmlElement::attribute(std::string_view qualified) const {
    for (xmlAttr* attr = node_->properties; attr; attr = attr->next) {
        if (qualifiedName(reinterpret_cast<xmlNode*>(attr)) != qualified)
            continue;
        return collectText(attr->children);
    }
    return std::nullopt;
}

std::string XmlElement::text() const {
    return collectText(node_->children);
}

std::vector<XmlElement> XmlElement::children() const {
    std::vector<XmlElement> found;
    for (xmlNode* child = node_->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            found.push_back(XmlElement(child));
    return found;
}

std::vector<XmlElement> XmlElement::children(std::string_view name) const {
    std::vector<XmlElement> found;
    for (xmlNode* child = node_->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child) == name)
            found.push_back(XmlElement(child));
    return found;
}

std::optional<XmlElement> XmlElement::firstChild(std::string_view name) const {
    for (xmlNode* child = node_->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child) == name)
            return XmlElement(child);
    return std::nullopt;
}

std::vector<XmlElement> XmlElement::select(std::string_view xpath) const {
    std::vector<XmlElement> found;
    for (xmlNode* node : evaluate(node_->doc, node_, xpath))
        found.push_back(XmlElement(node));
    return found;
}

void XmlDocument::Free::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

XmlDocument::~XmlDocument() = default;

// Stops the parse with a message of its own, which the caller throws in place of the parser's.
struct ParseStop {
    std::string message;

    void stop(xmlParserCtxtPtr context, const char* why) {
        if (message.empty()) {
            const int line = context->input ? context->input->line : 0;
            message = "Line " + std::to_string(line) + ": " + why;
        }
        xmlStopParser(context);
    }
};

// Takes one from the budget for every node a parse makes: an element, an attribute, a run of
// text, a CDATA section, a comment, a processing instruction, an entity reference. A tree costs
// about a hundred bytes and more per node whatever its text, so the budget is what bounds it.
struct NodeCount {
    std::size_t* budget = nullptr; // none: no limit
    bool inText = false;           // the last node was text, which further text joins

    void take(ParseStop& stop, xmlParserCtxtPtr context, std::size_t nodes) {
        if (!budget)
            return;
        if (*budget < nodes) {
            *budget = 0;
            stop.stop(context, "Too much package metadata");
            return;
        }
        *budget -= nodes;
    }
    void element(ParseStop& stop, xmlParserCtxtPtr context, int attributes) {
        inText = false;
        take(stop, context, 1 + static_cast<std::size_t>(std::max(attributes, 0)));
    }
    void text(ParseStop& stop, xmlParserCtxtPtr context) {
        if (!inText)
            take(stop, context, 1);
        inText = true;
    }
    void other(ParseStop& stop, xmlParserCtxtPtr context) {
        inText = false;
        take(stop, context, 1);
    }
};

// The tree parse: libxml2's own tree builder, with every callback that makes a node counted
// first, and entity declarations refused where they are declared, before any reference to one is
// read: one small entity referenced many times expands to gigabytes (in attribute values while
// parsing, in text when it is read), so package metadata never declares one. With no declaration
// a reference is an error, or, below an external subset that is never loaded, a node without
// content.
struct TreeParse {
    ParseStop stop;
    NodeCount count;
    xmlSAXHandler builder{}; // the tree builder's callbacks

    static TreeParse& of(void* ctx) {
        return *static_cast<TreeParse*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }
    static xmlParserCtxtPtr context(void* ctx) { return static_cast<xmlParserCtxtPtr>(ctx); }

    static void entityDeclared(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*,
                               xmlChar*) {
        of(ctx).stop.stop(context(ctx), "Entity declarations are not allowed in package metadata");
    }
    static void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix,
                             const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                             int attributeCount, int defaulted, const xmlChar** attributes) {
        TreeParse& self = of(ctx);
        self.count.element(self.stop, context(ctx), attributeCount);
        if (!context(ctx)->disableSAX)
            self.builder.startElementNs(ctx, localName, prefix, uri, namespaceCount, namespaces,
                                        attributeCount, defaulted, attributes);
    }
    static void endElement(void* ctx, const xmlChar* localName, const xmlChar* prefix,
                           const xmlChar* uri) {
        TreeParse& self = of(ctx);
        self.count.inText = false;
        self.builder.endElementNs(ctx, localName, prefix, uri);
    }
    static void characters(void* ctx, const xmlChar* text, int length) {
        TreeParse& self = of(ctx);
        self.count.text(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.characters(ctx, text, length);
    }
    static void whitespace(void* ctx, const xmlChar* text, int length) {
        TreeParse& self = of(ctx);
        self.count.text(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.ignorableWhitespace(ctx, text, length);
    }
    static void cdata(void* ctx, const xmlChar* text, int length) {
        TreeParse& self = of(ctx);
        self.count.other(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.cdataBlock(ctx, text, length);
    }
    static void comment(void* ctx, const xmlChar* text) {
        TreeParse& self = of(ctx);
        self.count.other(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.comment(ctx, text);
    }
    static void instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        TreeParse& self = of(ctx);
        self.count.other(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.processingInstruction(ctx, target, data);
    }
    static void reference(void* ctx, const xmlChar* name) {
        TreeParse& self = of(ctx);
        self.count.other(self.stop, context(ctx));
        if (!context(ctx)->disableSAX)
            self.builder.reference(ctx, name);
    }

    void install(xmlSAXHandler& sax) {
        builder = sax;
        sax.entityDecl = &entityDeclared;
        sax.startElementNs = &startElement;
        sax.endElementNs = &endElement;
        sax.characters = &characters;
        sax.ignorableWhitespace = &whitespace;
        sax.cdataBlock = &cdata;
        sax.comment = &comment;
        sax.processingInstruction = &instruction;
        sax.reference = &reference;
    }
};

XmlDocument XmlDocument::parse(std::string_view bytes, std::size_t* nodeBudget) {
    initializeOnce();
    if (bytes.empty())
        throw XmlParseError("Line 1: Document is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlParseError("The XML document is too large.");
    ErrorCapture capture;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())),
        [](xmlParserCtxtPtr ctxt) {
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            xmlFreeParserCtxt(ctxt);
        });
    if (!context)
        throw XmlParseError("Out of memory");
    xmlCtxtUseOptions(context.get(), parseOptions);
    TreeParse parse;
    parse.count.budget = nodeBudget;
    parse.install(*context->sax);
    context->_private = &parse;
    xmlParseDocument(context.get());
    XmlDocument document(std::exchange(context->myDoc, nullptr));
    if (!parse.stop.message.empty())
        throw XmlParseError(parse.stop.message);
    if (document.doc_ && context->wellFormed && xmlDocGetRootElement(document.doc_.get()))
        return document;
    std::string message = capture.firstError();
    if (message.empty())
        message = "The XML document is not well-formed.";
    throw XmlParseError(message);
}

XmlElement XmlDocument::root() const {
    return XmlElement(xmlDocGetRootElement(doc_.get()));
}

std::vector<XmlElement> XmlDocument::select(std::string_view xpath) const {
    std::vector<XmlElement> found;
    for (xmlNode* node : evaluate(doc_.get(), reinterpret_cast<xmlNode*>(doc_.get()), xpath))
        found.push_back(XmlElement(node));
    return found;
}

std::optional<std::string> XmlStreamAttributes::operator()(std::string_view qualified) const {
    // SAX2 gives each attribute as localname, prefix, URI, value start, value end.
    for (int i = 0; i < count_; ++i) {
        const xmlChar* const* entry = entries_ + 5 * i;
        std::string name = toString(entry[0]);
        if (entry[1])
            name = toString(entry[1]) + ":" + name;
        if (name != qualified)
            continue;
        std::string value(reinterpret_cast<const char*>(entry[3]),
                          static_cast<std::size_t>(entry[4] - entry[3]));
        // Without entity substitution the parser hands an ampersand on as "&#38;" for the tree
        // builder to decode; decode it the same way.
        for (std::size_t at = 0; (at = value.find("&#38;", at)) != std::string::npos; ++at)
            value.replace(at, 5, "&");
        return value;
    }
    return std::nullopt;
}

// The SAX callbacks receive the parser context; the stream state hangs off its _private.
struct XmlStreamParser {
    XmlStreamHandler& handler;
    xmlParserCtxtPtr context = nullptr;
    bool hasDoctype = false;
    std::string nameBuffer;

    static XmlStreamParser& of(void* ctx) {
        return *static_cast<XmlStreamParser*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    static void internalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlStreamParser& self = of(ctx);
        self.hasDoctype = true;
        xmlStopParser(self.context);
    }

    static void startElement(void* ctx, const xmlChar* localName, const xmlChar* prefix,
                             const xmlChar* uri, int, const xmlChar**, int attributeCount,
                             int defaulted, const xmlChar** attributes) {
        XmlStreamParser& self = of(ctx);
        std::string_view name(reinterpret_cast<const char*>(localName));
        if (prefix) {
            self.nameBuffer = toString(prefix) + ":" + std::string(name);
            name = self.nameBuffer;
        }
        // Defaulted attributes come from a DTD, and a document with one never streams.
        std::string_view namespaceUri = uri ? reinterpret_cast<const char*>(uri) : "";
        self.handler.startElement(name, namespaceUri,
                                  XmlStreamAttributes(attributes, attributeCount - defaulted));
    }

    static void endElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        of(ctx).handler.endElement();
    }

    static void characters(void* ctx, const xmlChar* text, int length) {
        of(ctx).handler.text(std::string_view(reinterpret_cast<const char*>(text),
                                              static_cast<std::size_t>(length)));
    }
};

bool streamXml(std::string_view bytes, XmlStreamHandler& handler) {
    initializeOnce();
    if (bytes.empty())
        throw XmlParseError("Line 1: Document is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        throw XmlParseError("The XML document is too large.");
    ErrorCapture capture;

    // Only the callbacks named here run; the library's defaults would build tree nodes (for
    // comments, processing instructions, references) with no tree to hang them on.
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.internalSubset = &XmlStreamParser::internalSubset;
    sax.startElementNs = &XmlStreamParser::startElement;
    sax.endElementNs = &XmlStreamParser::endElement;
    sax.characters = &XmlStreamParser::characters;
    // Whitespace is text like any other, as in the tree form.
    sax.ignorableWhitespace = &XmlStreamParser::characters;
    sax.cdataBlock = &XmlStreamParser::characters;

    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())),
        [](xmlParserCtxtPtr ctxt) {
            ctxt->sax = nullptr; // ours lives on the stack
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            xmlFreeParserCtxt(ctxt);
        });
    if (!context)
        throw XmlParseError("Out of memory");
    XmlStreamParser parser{handler, context.get()};
    xmlFree(context->sax);
    context->sax = &sax;
    context->_private = &parser;
    xmlCtxtUseOptions(context.get(), parseOptions);
    xmlParseDocument(context.get());
    if (parser.hasDoctype)
        return false;
    if (context->wellFormed)
        return true;
    std::string message = capture.firstError();
    if (message.empty())
        message = "The XML document is not well-formed.";
    throw XmlParseError(message);
}

} // namespace vessik
