#include "feed/feed_reader.h"

#include "model/stored_event.h"
#include "model/text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <exception>
#include <memory>
#include <mutex>

namespace pellory {

namespace {

// No entity substitution (user entities stay reference nodes, so nothing expands), no DTD or
// external entity loading, no network, no huge-document mode. Errors come back through the
// parser context instead of being printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void initXmlOnce() {
    // xmlInitParser must run once before parsers are used from several threads.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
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
std::optional<std::string> nodetext(const xmlNode* event, std::string_view name) {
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

std::optional<TNews> readEvent(const xmlNode* node, const LocaleFormats& formats, TDateTime now) {
    const auto date = nodetext(node, "date");
    if (!date)
        return std::nullopt;
    const auto time = nodetext(node, "time");
    if (!time)
        return std::nullopt;
    const auto when = parseFeedDateTime(*date + " " + *time, formats, now);
    if (!when)
        return std::nullopt;
    TNews news;
    news.datetime = *when;
    auto title = nodetext(node, "title");
    if (!title || title->empty())
        return std::nullopt;
    news.title = std::move(*title);
    auto country = nodetext(node, "country");
    if (!country || country->empty())
        return std::nullopt;
    news.country = std::move(*country);
    const auto impact = nodetext(node, "impact");
    if (!impact || impact->empty())
        return std::nullopt;
    news.impact = impactFromText(*impact);
    if (!toStoredForm(news))
        return std::nullopt;
    return news;
}

std::string describe(const xmlError* e) {
    if (e == nullptr || e->message == nullptr)
        return "the document is not well-formed XML";
    std::string msg = e->message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
        msg.pop_back();
    return "the document is not well-formed XML (line " + std::to_string(e->line) + ": " + msg +
           ")";
}

void setError(std::string* error, std::string text) {
    if (error != nullptr)
        *error = std::move(text);
}

} // namespace

std::uint8_t impactFromText(std::string_view text) {
    if (text == "High")
        return impactHigh;
    if (text == "Medium")
        return impactMedium;
    if (text == "Low")
        return impactLow;
    if (text == "Holiday")
        return impactHoliday;
    return impactOther;
}

std::optional<FeedBatch> readFeed(std::string_view document, const LocaleFormats& formats,
                                  TDateTime now, std::string* error) {
    if (document.empty()) {
        setError(error, "the document is empty");
        return std::nullopt;
    }
    if (document.size() > static_cast<std::size_t>(INT_MAX)) {
        setError(error, "the document is too large");
        return std::nullopt;
    }
    initXmlOnce();
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        setError(error, "the XML parser could not be created");
        return std::nullopt;
    }
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt.get(), document.data(),
                                                           static_cast<int>(document.size()),
                                                           nullptr, nullptr, kParseOptions));
    if (!doc) {
        setError(error, describe(xmlCtxtGetLastError(ctxt.get())));
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        setError(error, "the document has no root element");
        return std::nullopt;
    }

    FeedBatch batch;
    const xmlNode* node = root->children;
    while (node != nullptr && !isElementNamed(node, "event"))
        node = node->next;
    // From the first event on, every following node is read as an event, whatever its name
    // or kind; only elements count as skipped when they are not accepted.
    for (; node != nullptr; node = skipIgnorable(node->next)) {
        if (auto news = readEvent(node, formats, now))
            batch.events.push_back(std::move(*news));
        else if (node->type == XML_ELEMENT_NODE)
            ++batch.skipped;
    }
    return batch;
}

bool mergeBatch(AppState& state, const FeedBatch& batch, TDateTime now) {
    if (batch.events.size() < kMinAcceptedEvents)
        return false;
    for (const TNews& news : batch.events)
        addnews(state.newsList, news);
    state.newsList.sortAll();
    state.LastUpdate = now;
    return true;
}

std::string batchRejectionReason(const FeedBatch& batch) {
    return "the feed held " + std::to_string(batch.events.size()) + " usable events; at least " +
           std::to_string(kMinAcceptedEvents) + " are needed";
}

bool downloadnews(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                  const Clock& clock) {
    return downloadnews(state, transport, formats, clock, nullptr);
}

bool downloadnews(AppState& state, FeedTransport& transport, const LocaleFormats& formats,
                  const Clock& clock, std::string* error) {
    const std::atomic<bool> never{false};
    FetchResult fetched = transport.fetch(state.feedUrl(), never);
    if (!fetched.ok) {
        setError(error, fetched.error);
        return false;
    }
    std::string reason;
    const auto batch = readFeed(fetched.body, formats, clock.now(), &reason);
    if (!batch) {
        setError(error, reason);
        return false;
    }
    if (!mergeBatch(state, *batch, clock.now())) {
        setError(error, batchRejectionReason(*batch));
        return false;
    }
    setError(error, std::string());
    return true;
}

} // namespace pellory
