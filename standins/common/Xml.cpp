/*
 * Parses XML bytes into a libxml2 tree under a node budget and offers small helpers to walk that
 * tree. parse() swaps libxml2's tree-building callbacks for those of Limits, which charge the
 * caller's budget and then forward to the saved originals. The first refusal stops the parser, and
 * parse() turns it into a ParseError. The returned Document owns the tree; the node pointers that
 * the helpers give out borrow from it and die with it.
 */
#include "common/Xml.hpp"

#include <climits>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <utility>

namespace standin::xml {

namespace {

// Frees the document too, because xmlFreeParserCtxt leaves myDoc alone. Once parse() has moved the
// document out, myDoc is null and only the context goes.
struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc) {
            xmlFreeDoc(context->myDoc);
        }
        xmlFreeParserCtxt(context);
    }
};

std::string_view asView(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// What one parse may still make and why it was stopped, reached from libxml2's callbacks through
// the parser context. Each callback that makes a node takes from the budget first and only then
// hands on to libxml2's own tree builder; a declared entity stops the parse where it is declared.
struct Limits {
    xmlSAXHandler tree; // libxml2's tree builder
    // Refers to the caller's counter: what a parse spends stays spent, even when it fails.
    std::size_t& budget;
    bool inText = false; // text that follows text joins its node
    std::string refusal;

    static Limits& of(void* ctx) {
        return *static_cast<Limits*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    void refuse(void* ctx, const char* why) {
        if (refusal.empty()) {
            refusal = why;
        }
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
    bool take(void* ctx, std::size_t nodes) {
        if (!refusal.empty()) {
            return false;
        }
        // Compares before subtracting, since the unsigned budget would wrap round. With 3 left, an
        // element with 3 attributes needs 4: it is refused and the budget stays 3.
        if (nodes > budget) {
            refuse(ctx, "Too much package metadata");
            return false;
        }
        budget -= nodes;
        return true;
    }
    bool takeNode(void* ctx) {
        inText = false;
        return take(ctx, 1);
    }
    // libxml2 may deliver one run of text in several calls, which its tree builder joins into one
    // node, so only the first call pays. Three calls in a row cost 1; text, comment, text costs 3,
    // since takeNode() clears inText between them.
    bool takeText(void* ctx) {
        const bool joins = inText;
        inText = true;
        return joins ? refusal.empty() : take(ctx, 1);
    }

    static void entityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*,
                           xmlChar*) {
        of(ctx).refuse(ctx, "Entity declarations are not allowed in package metadata");
    }
    static void startElement(void* ctx, const xmlChar* name, const xmlChar* prefix,
                             const xmlChar* uri, int namespaces, const xmlChar** namespaceList,
                             int attributes, int defaulted, const xmlChar** attributeList) {
        Limits& self = of(ctx);
        self.inText = false;
        // An element with 4 attributes costs 5, taken in one step before anything is built. A
        // negative count is treated as 0, since the cast would make it huge.
        if (self.take(ctx, 1 + static_cast<std::size_t>(attributes < 0 ? 0 : attributes))) {
            self.tree.startElementNs(ctx, name, prefix, uri, namespaces, namespaceList, attributes,
                                     defaulted, attributeList);
        }
    }
    static void endElement(void* ctx, const xmlChar* name, const xmlChar* prefix,
                           const xmlChar* uri) {
        Limits& self = of(ctx);
        self.inText = false;
        // After a refusal the matching start may not have reached the tree builder, so the end is
        // held back too.
        if (self.refusal.empty()) {
            self.tree.endElementNs(ctx, name, prefix, uri);
        }
    }
    static void characters(void* ctx, const xmlChar* text, int length) {
        if (of(ctx).takeText(ctx)) {
            of(ctx).tree.characters(ctx, text, length);
        }
    }
    static void whitespace(void* ctx, const xmlChar* text, int length) {
        if (of(ctx).takeText(ctx)) {
            of(ctx).tree.ignorableWhitespace(ctx, text, length);
        }
    }
    static void cdata(void* ctx, const xmlChar* text, int length) {
        if (of(ctx).takeNode(ctx)) {
            of(ctx).tree.cdataBlock(ctx, text, length);
        }
    }
    static void comment(void* ctx, const xmlChar* text) {
        if (of(ctx).takeNode(ctx)) {
            of(ctx).tree.comment(ctx, text);
        }
    }
    static void instruction(void* ctx, const xmlChar* target, const xmlChar* data) {
        if (of(ctx).takeNode(ctx)) {
            of(ctx).tree.processingInstruction(ctx, target, data);
        }
    }
    static void reference(void* ctx, const xmlChar* name) {
        if (of(ctx).takeNode(ctx)) {
            of(ctx).tree.reference(ctx, name);
        }
    }

    void install(xmlSAXHandler& sax) {
        // Must come before the assignments below: copied later, tree would hold these same
        // callbacks and they would call themselves without end.
        tree = sax;
        sax.entityDecl = &entityDecl;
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

std::string lastError(xmlParserCtxt* context) {
    const xmlError* error = xmlCtxtGetLastError(context);
    std::string message = error && error->message ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

} // namespace

Document parse(std::string_view bytes, std::size_t& nodeBudget) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ParseError("document too large");
    }
    std::unique_ptr<xmlParserCtxt, ParserContextFree> context(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!context) {
        throw ParseError(bytes.empty() ? "Document is empty" : "cannot create an XML parser");
    }
    // No XML_PARSE_NOENT or XML_PARSE_DTDLOAD: entities stay references and no DTD is read.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Set up after the options, because xmlCtxtUseOptions may itself edit the handler table that
    // install() copies.
    Limits limits{{}, nodeBudget};
    limits.install(*context->sax);
    context->_private = &limits;
    xmlParseDocument(context.get());
    // Takes the document out of the context so that only one owner frees it; the throws below
    // release it through doc.
    Document doc(std::exchange(context->myDoc, nullptr));
    // Tested before well-formedness, so that the caller gets the reason for the stop and not the
    // parser's own error.
    if (!limits.refusal.empty()) {
        throw ParseError(limits.refusal);
    }
    if (!doc || !context->wellFormed) {
        throw ParseError(lastError(context.get()));
    }
    return doc;
}

xmlNode* root(const Document& doc) {
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

bool isElement(const xmlNode* node, std::string_view name) {
    // The type test matters beyond null safety: libxml2 names its text nodes "text", which would
    // otherwise match an element of that name. The namespace is not compared.
    return node && node->type == XML_ELEMENT_NODE && asView(node->name) == name;
}

std::vector<xmlNode*> children(const xmlNode* node, std::string_view name) {
    std::vector<xmlNode*> result;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (isElement(child, name)) {
            result.push_back(child);
        }
    }
    return result;
}

std::vector<xmlNode*> elementChildren(const xmlNode* node) {
    std::vector<xmlNode*> result;
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            result.push_back(child);
        }
    }
    return result;
}

xmlNode* firstChild(const xmlNode* node, std::string_view name) {
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (isElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

std::optional<std::string> attribute(const xmlNode* node, std::string_view name) {
    if (!node || node->type != XML_ELEMENT_NODE) {
        return std::nullopt;
    }
    const std::string key(name);
    // Finds attributes without a namespace and returns an allocated copy, which xmlFree must
    // release. An attribute that is present but empty gives "", not nullopt.
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(key.c_str()));
    if (!value) {
        return std::nullopt;
    }
    std::string result(asView(value));
    xmlFree(value);
    return result;
}

std::string text(const xmlNode* node) {
    if (!node) {
        return {};
    }
    xmlChar* content = xmlNodeGetContent(node);
    std::string result(asView(content));
    xmlFree(content);
    return result;
}

} // namespace standin::xml
