#include "feed/xml_windows1252.h"

#include "model/text.h"

#include <libxml/encoding.h>

#include <cstring>
#include <string>

namespace pellory {

namespace {

// libxml2's input converter: as many whole characters as fit in `out`; never an error.
int windows1252ToUtf8Chunk(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    const auto room = static_cast<std::size_t>(*outlen);
    std::string utf8;
    utf8.reserve(room);
    int used = 0;
    for (; used < *inlen; ++used) {
        const std::size_t before = utf8.size();
        appendUtf8(utf8, windows1252CodePoint(in[used]));
        if (utf8.size() > room) {
            utf8.resize(before);
            break;
        }
    }
    std::memcpy(out, utf8.data(), utf8.size());
    *inlen = used;
    *outlen = static_cast<int>(utf8.size());
    return *outlen;
}

} // namespace

void registerWindows1252Converter() {
    // libxml2 keeps the handlers for the life of the process and matches names without regard to
    // case; both spellings feeds use are covered.
    for (const char* name : {"windows-1252", "cp1252"})
        xmlNewCharEncodingHandler(name, &windows1252ToUtf8Chunk, nullptr);
}

} // namespace pellory
