#include "common/Xml.hpp"

#include <climits>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace standin::xml {

namespace {

struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

std::string_view asView(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

} // namespace

Document parse(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw ParseError("document too large");
    }
    std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
    if (!context) {
        throw ParseError("cannot create an XML parser");
    }
    // No XML_PARSE_NOENT or XML_PARSE_DTDLOAD: entities stay references and no DTD is read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    Document doc(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()),
                                   nullptr, nullptr, options));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string message = error && error->message ? error->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
        throw ParseError(message);
    }
    return doc;
}

xmlNode* root(const Document& doc) {
    return doc ? xmlDocGetRootElement(doc.get()) : nullptr;
}

bool isElement(const xmlNode* node, std::string_view name) {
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
