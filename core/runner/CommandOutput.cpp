#include "core/runner/CommandOutput.h"

namespace {

// The lead byte's sequence length and the range its first continuation byte must
// fall in (Unicode Table 3-7), which rules out overlongs, surrogates and values
// above U+10FFFF at the earliest byte.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Writes one code point as UTF-16 and returns the position after it.
char16_t* put(char16_t* out, char32_t codePoint) {
    if (QChar::requiresSurrogates(codePoint)) {
        *out++ = QChar::highSurrogate(codePoint);
        *out++ = QChar::lowSurrogate(codePoint);
    } else {
        *out++ = static_cast<char16_t>(codePoint);
    }
    return out;
}

} // namespace

// Not QString::fromUtf8: it gives one U+FFFD per byte of a truncated sequence and
// drops a leading byte order mark.
QString CommandOutput::text() const {
    // No sequence yields more UTF-16 units than it has bytes, so one allocation
    // holds the result; writing through a pointer keeps a 1 MiB output cheap.
    QString result(data.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = begin;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char byte = bytes[i];
        if (byte < 0x80) {
            *out++ = byte;
            ++i;
            continue;
        }
        Lead lead = leadOf(byte);
        char32_t codePoint = byte & (0x7F >> lead.length);
        qsizetype next = i + 1;
        // The maximal subpart ends at the first byte that cannot continue it; that
        // byte starts the next sequence.
        for (int k = 1; k < lead.length && next < size; ++k, ++next) {
            if (bytes[next] < lead.low || bytes[next] > lead.high)
                break;
            codePoint = (codePoint << 6) | (bytes[next] & 0x3F);
            lead.low = 0x80;
            lead.high = 0xBF;
        }
        if (lead.length != 0 && next - i == lead.length)
            out = put(out, codePoint);
        else
            *out++ = QChar::ReplacementCharacter;
        i = next;
    }
    result.truncate(out - begin);
    return result;
}
