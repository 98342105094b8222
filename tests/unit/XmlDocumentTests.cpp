/*
 * Feeds small XML texts to the tree parser and to the streaming parser and compares what comes out
 * with exact strings. Tree tests go through XmlDocument::parse and then query the elements, while
 * stream tests pass a Recorder that turns callbacks into one line of text. The two paths meet in
 * the error test, where both must give the same message for the same broken input. Several tests
 * capture standard error around the calls, because the XML library must not print on its own.
 */
#include "Vessik/base/XmlDocument.hpp"

#include <gtest/gtest.h>

namespace {

using vessik::XmlDocument;
using vessik::XmlElement;
using vessik::XmlParseError;

// Gives the message of the parse error, or an empty string when parsing succeeds. A caller that
// passes a budget sees it changed by the parse, as the pointer is handed straight on.
std::string parseError(const std::string& bytes, std::size_t* nodeBudget = nullptr) {
    try {
        XmlDocument::parse(bytes, nodeBudget);
    } catch (const XmlParseError& error) {
        return error.what();
    }
    return "";
}

// Flattens elements to comparable strings: an element b with id 1 becomes "b#1", and one without
// an id is just its name. A failed comparison then prints readable names.
std::vector<std::string> names(const std::vector<XmlElement>& elements) {
    std::vector<std::string> out;
    for (const auto& e : elements)
        out.push_back(e.name() + (e.attribute("id") ? "#" + *e.attribute("id") : ""));
    return out;
}

TEST(XmlDocument, ReadsElementsAttributesAndText) {
    XmlDocument doc = XmlDocument::parse(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n"
        "<r a=\"1\" empty=\"\" x:q=\"ns\" xmlns:x=\"urn:x\" amp=\"a&amp;b&#38;c&lt;plug&#45;in\">"
        "<b id=\"1\">one <![CDATA[<two>]]> <i>three</i> &amp; plug&#x2D;in</b>"
        "<!-- skipped --><c/><b id=\"2\"/></r>");
    XmlElement root = doc.root();
    EXPECT_EQ(root.name(), "r");
    EXPECT_EQ(root.attribute("a"), "1");
    EXPECT_EQ(root.attribute("empty"), "");
    EXPECT_EQ(root.attribute("missing"), std::nullopt);
    EXPECT_EQ(root.attribute("x:q"), "ns");
    EXPECT_EQ(root.attribute("amp"), "a&b&c<plug-in");
    EXPECT_EQ(names(root.children()), (std::vector<std::string>{"b#1", "c", "b#2"}));
    EXPECT_EQ(names(root.children("b")), (std::vector<std::string>{"b#1", "b#2"}));
    ASSERT_TRUE(root.firstChild("b"));
    // The text of an element joins that of its descendants in order: "one ", the CDATA "<two>", a
    // space, "three" from the nested element, then the rest with its references decoded.
    EXPECT_EQ(root.firstChild("b")->text(), "one <two> three & plug-in");
    EXPECT_FALSE(root.firstChild("nothing"));
}

TEST(XmlDocument, SelectsInDocumentOrderAtAnyDepth) {
    XmlDocument doc =
        XmlDocument::parse("<xar><file id=\"1\"><file id=\"2\"/></file><x><file id=\"3\"/></x>"
                           "<file id=\"4\"><name>n</name></file></xar>");
    EXPECT_EQ(names(doc.select("//file")),
              (std::vector<std::string>{"file#1", "file#2", "file#3", "file#4"}));
    // The leading dot makes the query relative to file 1, so the result is its descendant alone:
    // neither file 1 itself nor files 3 and 4 elsewhere in the tree.
    EXPECT_EQ(names(doc.root().firstChild("file")->select(".//file")),
              std::vector<std::string>{"file#2"});
    // Non-element results and broken queries select nothing, quietly.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(doc.select("//file/@id").empty());
    EXPECT_TRUE(doc.select("//name/text()").empty());
    EXPECT_TRUE(doc.select("//[").empty());
    EXPECT_TRUE(doc.select("count(//file)").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(XmlDocument, ParseErrorsCarryTheParserMessageAndPrintNothing) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(parseError(""), "Line 1: Document is empty");
    EXPECT_EQ(parseError("<a><b></a>"), "Line 1: Opening and ending tag mismatch: b line 1 and a");
    EXPECT_EQ(parseError("<a/>\n<b/>"), "Line 2: Extra content at the end of the document");
    EXPECT_EQ(parseError("<a>&undeclared;</a>"), "Line 1: Entity 'undeclared' not defined");
    // Declaring an entity at all makes a document malformed, used or not, of any kind.
    const std::string refused = "Entity declarations are not allowed in package metadata";
    EXPECT_EQ(parseError("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>"), "Line 1: " + refused);
    EXPECT_EQ(parseError("<!DOCTYPE r [\n<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>&e;</r>"),
              "Line 2: " + refused);
    EXPECT_EQ(parseError("<!DOCTYPE r [<!ENTITY % p \"\">]><r/>"), "Line 1: " + refused);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(XmlDocument, DeepDocumentsNeitherCrashNorRecurse) {
    // Beyond the parser's depth limit: an error, not a stack overflow.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    // The tags are never closed, so the text is malformed in two ways. Looking for the depth
    // message proves that the limit stopped the parser before it reached the missing end tags.
    EXPECT_NE(parseError(deep).find("Excessive depth"), std::string::npos);

    std::string allowed;
    for (int i = 0; i < 250; ++i)
        allowed += "<d>";
    allowed += "leaf";
    for (int i = 0; i < 250; ++i)
        allowed += "</d>";
    EXPECT_EQ(XmlDocument::parse(allowed).root().text(), "leaf");
}

TEST(XmlDocument, ElementsStayValidWhenTheDocumentMoves) {
    XmlDocument doc = XmlDocument::parse("<a><b>kept</b></a>");
    // The element is taken out before the move and used after it, so it must not depend on the
    // address of the XmlDocument object. The last check also finds it equal to the element reached
    // through the new owner.
    XmlElement b = *doc.root().firstChild("b");
    std::vector<XmlDocument> documents;
    documents.push_back(std::move(doc));
    EXPECT_EQ(b.text(), "kept");
    EXPECT_EQ(documents[0].root().firstChild("b"), b);
}

// Records every event as one line of text.
class Recorder final : public vessik::XmlStreamHandler {
public:
    std::string events;
    void startElement(std::string_view name, std::string_view uri,
                      const vessik::XmlStreamAttributes& attributes) override {
        events += "<" + std::string(name);
        if (!uri.empty())
            events += "{" + std::string(uri) + "}";
        if (auto style = attributes("style"))
            events += " style=" + *style;
        if (auto prefixed = attributes("x:a"))
            events += " x:a=" + *prefixed;
        events += ">";
    }
    // The end callback carries no name, so all end tags are recorded alike and nesting shows only
    // through their position.
    void endElement() override { events += "</>"; }
    void text(std::string_view characters) override { events += characters; }
};

TEST(XmlStream, DeliversElementsAttributesAndTextInDocumentOrder) {
    Recorder recorder;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(
        vessik::streamXml("<?xml version=\"1.0\"?><!-- c --><?pi x?><r xmlns:x=\"urn:x\">"
                          "<e style=\"a&amp;b&#38;c&lt;\" x:a=\"1\"> t <![CDATA[<c>]]>&#65;</e>"
                          "<x:n/><d xmlns=\"urn:d\"/></r>",
                          recorder));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The declaration, comment and processing instruction leave no trace. The prefixed x:n keeps
    // its prefix in the name, while d gets its namespace from the default declaration. Text and
    // CDATA run together because the recorder appends them without a separator.
    EXPECT_EQ(recorder.events,
              "<r><e style=a&b&c< x:a=1> t <c>A</><x:n{urn:x}></><d{urn:d}></></>");
}

TEST(XmlStream, LeavesDocumentTypesToTheTreeAndReportsErrorsQuietly) {
    Recorder recorder;
    // A false result is no error: it tells the caller that the text has a document type and was
    // not streamed. No event may have been delivered by then, or a caller that turns to the tree
    // would handle content twice.
    EXPECT_FALSE(vessik::streamXml("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", recorder));
    EXPECT_EQ(recorder.events, "");

    ::testing::internal::CaptureStderr();
    for (std::string broken : {"", "<r>", "<r>&undeclared;</r>", "<a/><b/>"}) {
        std::string tree;
        try {
            XmlDocument::parse(broken);
        } catch (const XmlParseError& e) {
            tree = e.what();
        }
        Recorder events;
        // The inner try compares the message with the tree parser's and then rethrows, since
        // EXPECT_THROW needs to see the exception itself. If nothing is thrown, the outer check
        // fails.
        EXPECT_THROW(
            {
                try {
                    vessik::streamXml(broken, events);
                } catch (const XmlParseError& e) {
                    EXPECT_EQ(std::string(e.what()), tree) << broken;
                    throw;
                }
            },
            XmlParseError)
            << broken;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Elements, attributes, runs of text, CDATA sections, comments and processing instructions each
// take one node.
TEST(XmlDocument, ANodeBudgetBoundsTheTree) {
    const std::string bytes =
        "<a b=\"1\" c=\"2\"><d/>text &amp; more<![CDATA[x]]><!--n--><?p?></a>";
    // The count is: elements a and d, attributes b and c, one run "text & more", one CDATA
    // section, one comment and one processing instruction, 8 in all. The reference does not split
    // the text run, and the budget is left at exactly 0.
    std::size_t budget = 8;
    XmlDocument::parse(bytes, &budget);
    EXPECT_EQ(budget, 0u);
    budget = 7;
    EXPECT_EQ(parseError(bytes, &budget), "Line 1: Too much package metadata");
}

} // namespace
