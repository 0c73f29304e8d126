#include "feed/feed_reader.h"

#include "feed/xml_windows1252.h"
#include "model/stored_event.h"
#include "model/text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <memory>
#include <mutex>

namespace pellory {

namespace {

// No entity substitution (user entities stay reference nodes, so nothing expands), no DTD or
// external entity loading, no network, no huge-document mode. Errors come back through the
// parser context instead of being printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void initXmlOnce() {
    // xmlInitParser must run once before parsers are used from several threads, and converters
    // are registered before any parse can look one up.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        registerWindows1252Converter();
    });
}

struct ReaderFree {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

// libxml2 reports some errors (a converter's, for one) past the parser's own options straight to
// standard error. While a document is read, this thread's reports go nowhere.
class QuietXmlErrors {
public:
    QuietXmlErrors()
        : generic_(xmlGenericError), genericContext_(xmlGenericErrorContext),
          structured_(xmlStructuredError), structuredContext_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &ignoreGeneric);
        xmlSetStructuredErrorFunc(nullptr, &ignoreStructured);
    }
    ~QuietXmlErrors() {
        xmlSetGenericErrorFunc(genericContext_, generic_);
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
    }
    QuietXmlErrors(const QuietXmlErrors&) = delete;
    QuietXmlErrors& operator=(const QuietXmlErrors&) = delete;

private:
    static void ignoreGeneric(void*, const char*, ...) {}
    static void ignoreStructured(void*, xmlErrorPtr) {}

    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

// The first error the parser reports while the document streams past.
struct FirstError {
    bool seen = false;
    int line = 0;
    std::string message;

    static void record(void* self, xmlErrorPtr e) {
        auto* first = static_cast<FirstError*>(self);
        if (first->seen || e == nullptr || e->level < XML_ERR_ERROR)
            return;
        first->seen = true;
        first->line = e->line;
        if (e->message != nullptr)
            first->message = e->message;
    }
};

std::string_view view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The name without a namespace prefix (libxml2 keeps an undeclared prefix in the name).
std::string_view localName(const xmlNode* n) {
    std::string_view name = view(n->name);
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Text nodes of whitespace only do not count as nodes at all.
bool isIgnorable(const xmlNode* n) {
    if (n->type != XML_TEXT_NODE)
        return false;
    for (char c : view(n->content))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

const xmlNode* skipIgnorable(const xmlNode* n) {
    while (n != nullptr && isIgnorable(n))
        n = n->next;
    return n;
}

bool isElementNamed(const xmlNode* n, std::string_view name) {
    return n->type == XML_ELEMENT_NODE && localName(n) == name;
}

// The text of the event's first child element called `name`: empty when it has no content,
// the text of its single text or CDATA node, trimmed of bytes 0..32, bars made blanks.
// nullopt when the element is missing or holds anything else (an element, a comment, an
// entity reference, text split in pieces).
std::optional<std::string> childText(const xmlNode* event, std::string_view name) {
    if (event->type != XML_ELEMENT_NODE)
        return std::nullopt;
    const xmlNode* element = nullptr;
    for (const xmlNode* c = event->children; c != nullptr; c = c->next) {
        if (isElementNamed(c, name)) {
            element = c;
            break;
        }
    }
    if (element == nullptr)
        return std::nullopt;
    const xmlNode* content = skipIgnorable(element->children);
    if (content == nullptr)
        return std::string();
    if (skipIgnorable(content->next) != nullptr)
        return std::nullopt;
    if (content->type != XML_TEXT_NODE && content->type != XML_CDATA_SECTION_NODE)
        return std::nullopt;
    std::string text(trimControl(view(content->content)));
    for (char& c : text)
        if (c == '|')
            c = ' ';
    return text;
}

// Forecast and previous values are capped like a title.
// A forecast or previous value, read by the rules of the other fields; control characters
// become blanks and the ends are trimmed again, so the settings file gives the text back as
// it is. Missing or unreadable: empty, never a reason to skip the event.
std::string detailText(const xmlNode* event, std::string_view name) {
    auto text = childText(event, name);
    if (!text)
        return {};
    for (char& c : *text)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    return capFieldText(trimControl(*text), kMaxTitleBytes);
}

EventDetails readDetails(const xmlNode* event) {
    return {detailText(event, "forecast"), detailText(event, "previous")};
}

std::optional<NewsEvent> readEvent(const xmlNode* node, const LocaleFormats& formats,
                                   LocalTime now) {
    const auto date = childText(node, "date");
    if (!date)
        return std::nullopt;
    const auto time = childText(node, "time");
    if (!time)
        return std::nullopt;
    const auto when = parseFeedDateTime(*date + " " + *time, formats, now);
    if (!when)
        return std::nullopt;
    NewsEvent news;
    news.datetime = *when;
    auto title = childText(node, "title");
    if (!title || title->empty())
        return std::nullopt;
    news.title = capFieldText(*title, kMaxTitleBytes);
    auto country = childText(node, "country");
    if (!country || country->empty())
        return std::nullopt;
    news.country = capFieldText(*country, kMaxCurrencyBytes);
    // Bars made blanks and then cut at the limit can leave nothing: as good as no country.
    if (news.country.empty())
        return std::nullopt;
    const auto impact = childText(node, "impact");
    if (!impact || impact->empty())
        return std::nullopt;
    news.impact = impactFromWord(*impact);
    if (!toStoredForm(news))
        return std::nullopt;
    news.details = readDetails(node);
    return news;
}

std::string describe(const FirstError& e) {
    if (!e.seen || e.message.empty())
        return "the document is not well-formed XML";
    std::string msg = e.message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
        msg.pop_back();
    return "the document is not well-formed XML (line " + std::to_string(e.line) + ": " + msg + ")";
}

void setError(std::string* error, std::string text) {
    if (error != nullptr)
        *error = std::move(text);
}

} // namespace

std::string capFieldText(std::string_view text, std::size_t maxBytes) {
    const std::string_view capped = capUtf8(text, maxBytes);
    // A cut before a blank must not leave one at the end, which a reload would trim.
    return std::string(capped.size() < text.size() ? trimControlEnd(capped) : capped);
}

std::optional<FeedBatch> readFeed(std::string_view document, const LocaleFormats& formats,
                                  LocalTime now, std::string* error) {
    if (document.empty()) {
        setError(error, "the document is empty");
        return std::nullopt;
    }
    if (document.size() > static_cast<std::size_t>(INT_MAX)) {
        setError(error, "the document is too large");
        return std::nullopt;
    }
    initXmlOnce();
    const QuietXmlErrors quiet;
    // The document streams through the reader: the root's children are expanded one at a time
    // and each is freed once walked, so memory follows one event, not the whole document.
    std::unique_ptr<xmlTextReader, ReaderFree> reader(xmlReaderForMemory(
        document.data(), static_cast<int>(document.size()), nullptr, nullptr, kParseOptions));
    if (!reader) {
        setError(error, "the XML parser could not be created");
        return std::nullopt;
    }
    FirstError firstError;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &FirstError::record, &firstError);
    xmlTextReader* r = reader.get();
    auto failed = [&] {
        setError(error, describe(firstError));
        return std::nullopt;
    };

    int status;
    while ((status = xmlTextReaderRead(r)) == 1 &&
           xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) {
    }
    if (status < 0)
        return failed();
    if (status == 0) {
        setError(error,
                 firstError.seen ? describe(firstError) : "the document has no root element");
        return std::nullopt;
    }

    FeedBatch batch;
    bool inEvents = false;
    // Onto the root's first child; an empty root element has none.
    const bool emptyRoot = xmlTextReaderIsEmptyElement(r) == 1;
    status = xmlTextReaderRead(r);
    for (; !emptyRoot && status == 1 && xmlTextReaderDepth(r) == 1; status = xmlTextReaderNext(r)) {
        const xmlNode* node = xmlTextReaderCurrentNode(r);
        if (node == nullptr)
            return failed();
        if (isIgnorable(node))
            continue;
        // From the first event on, every following node is read as an event, whatever its name
        // or kind; only elements count as skipped when they are not accepted.
        if (!inEvents && !isElementNamed(node, "event"))
            continue;
        inEvents = true;
        node = xmlTextReaderExpand(r);
        if (node == nullptr)
            return failed();
        if (auto news = readEvent(node, formats, now))
            batch.events.push_back(std::move(*news));
        else if (node->type == XML_ELEMENT_NODE)
            ++batch.skipped;
    }
    // The rest of the document must be well-formed too, as when it was read whole.
    while (status == 1)
        status = xmlTextReaderRead(r);
    if (status < 0)
        return failed();
    return batch;
}

} // namespace pellory
