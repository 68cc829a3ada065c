/*
 * Measures, draws and hit-tests chat message bodies with an explicit font and size. A caller can
 * size a bubble by passing a null draw list, then draw it through the same code with a real one.
 * Both layouts and the line table walk paragraphs through forEachParagraph, which shares one
 * running y and adds the paragraph gap between paragraphs. wrapChatBodyLines rebuilds the plain
 * layout's lines without drawing; chatBodyIndexAt and the thread's selection highlight read those
 * lines. The remaining functions format times, shorten strings, pick avatar initials and colours,
 * and key local dates.
 */
#include "ui/pages/chat/chat_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <ctime>

#include "util/time_format.h"
#include "util/utf8_text.h"

namespace quorvex::ui {

namespace {

// Width of a piece on one line; 0 for an empty piece (ImGui would read an
// empty view's null pointer as a C string).
float measure(ImFont* font, float textSize, std::string_view piece) {
    // A null font also measures as 0, so layouts still produce line heights when no font is
    // loaded.
    if (!font || piece.empty()) return 0.0f;
    return font->CalcTextSizeA(textSize, FLT_MAX, 0.0f, piece.data(), piece.data() + piece.size()).x;
}

// Calls each(begin, end) for every paragraph of text, byte offsets, adding
// the gap to y before every paragraph but the first; a trailing line feed
// gives a last, empty paragraph.
template <typename Each>
void forEachParagraph(std::string_view text, float gap, float& y, Each&& each) {
    std::size_t begin = 0;
    while (true) {
        const std::size_t feed = text.find('\n', begin);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        // Only the first paragraph has begin 0, because every later begin follows a line feed. For
        // example, "a\nb" calls each(0,1), then adds the gap and calls each(2,3).
        if (begin > 0) y += gap;
        each(begin, end);
        // Text without a line feed, including empty text, yields exactly one paragraph, so an
        // empty body still gets one line.
        if (feed == std::string_view::npos) return;
        begin = feed + 1;
    }
}

bool isTokenGap(char c) { return c == ' ' || c == '\t'; }

bool emojiAt(std::string_view text, std::size_t at) { return text.substr(at).starts_with(kChatCoinEmoji); }

}  // namespace

ImVec2 layoutChatBodyPlain(ImDrawList* drawList, ImFont* font, float textSize, std::string_view text,
                           float wrapWidth, float paragraphGap, ImVec2 origin, ImU32 colour) {
    float y = 0.0f;
    float width = 0.0f;
    forEachParagraph(text, paragraphGap, y, [&](std::size_t begin, std::size_t end) {
        ImVec2 size(0.0f, 0.0f);
        // An empty paragraph draws nothing here but still gets a line of textSize from the max
        // below.
        if (font && end > begin) {
            const char* b = text.data() + begin;
            const char* e = text.data() + end;
            // With a wrap width, CalcTextSizeA returns the widest wrapped line as x and the total
            // height of all wrapped lines as y.
            size = font->CalcTextSizeA(textSize, FLT_MAX, wrapWidth, b, e);
            if (drawList) drawList->AddText(font, textSize, ImVec2(origin.x, origin.y + y), colour, b, e, wrapWidth);
        }
        y += std::max(textSize, size.y);
        width = std::max(width, size.x);
    });
    return ImVec2(width, y);
}

ImVec2 layoutChatBodyRich(ImDrawList* drawList, ImFont* font, float textSize, std::string_view text,
                          float wrapWidth, float paragraphGap, ImVec2 origin, ImU32 colour,
                          ImTextureID emojiTexture) {
    // Measured once: every gap between two tokens gets this width, whatever spaces or tabs stood
    // there.
    const float space = measure(font, textSize, " ");
    float y = 0.0f;
    float widest = 0.0f;
    forEachParagraph(text, paragraphGap, y, [&](std::size_t begin, std::size_t end) {
        const std::string_view paragraph = text.substr(begin, end - begin);
        float pen = 0.0f;
        bool placed = false;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            if (isTokenGap(paragraph[i])) {
                ++i;
                continue;
            }
            // An emoji token advances by its byte length and takes a textSize square. A word runs
            // until a space, a tab or the start of an emoji, so a word glued to an emoji still
            // gets a space between them.
            const bool emoji = emojiAt(paragraph, i);
            std::size_t next = i + kChatCoinEmoji.size();
            float tokenWidth = textSize;
            if (!emoji) {
                next = i + 1;
                while (next < paragraph.size() && !isTokenGap(paragraph[next]) && !emojiAt(paragraph, next)) ++next;
                tokenWidth = measure(font, textSize, paragraph.substr(i, next - i));
            }
            // Whatever stood between two tokens, they are one space apart;
            // a token that overflows starts a line of its own.
            float x = placed ? pen + space : 0.0f;
            // The first token of a line is never moved, so a word wider than wrapWidth stays alone
            // on its line. Example: with pen 80, space 4 and a token of 30 against wrapWidth 100,
            // x is 84, and since 114 > 100 the token moves to the next line at x 0.
            if (placed && x + tokenWidth > wrapWidth) {
                y += textSize;
                x = 0.0f;
            }
            if (drawList) {
                const ImVec2 at(origin.x + x, origin.y + y);
                // Without a texture, the emoji token falls through to the text branch and is drawn
                // as its text at the same position.
                if (emoji && emojiTexture != ImTextureID_Invalid) {
                    drawList->AddImage(ImTextureRef(emojiTexture), at, ImVec2(at.x + textSize, at.y + textSize),
                                       ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), IM_COL32_WHITE);
                } else if (font) {
                    const std::string_view token = paragraph.substr(i, next - i);
                    drawList->AddText(font, textSize, at, colour, token.data(), token.data() + token.size());
                }
            }
            // widest follows the right edge of every token, so the result is the widest line,
            // whatever line break came after it.
            pen = x + tokenWidth;
            widest = std::max(widest, pen);
            placed = true;
            i = next;
        }
        // Closes the paragraph's last line; an empty paragraph gets exactly this one line.
        y += textSize;
    });
    return ImVec2(widest, y);
}

std::vector<ChatBodyLine> wrapChatBodyLines(ImFont* font, float textSize, std::string_view text, float wrapWidth,
                                            float paragraphGap) {
    std::vector<ChatBodyLine> lines;
    float y = 0.0f;
    const char* const base = text.data();
    forEachParagraph(text, paragraphGap, y, [&](std::size_t begin, std::size_t end) {
        // An empty paragraph is recorded as a zero-length line so that a caret can still land on
        // it.
        if (begin == end) {
            lines.push_back(ChatBodyLine{begin, begin, y});
            y += textSize;
            return;
        }
        std::size_t p = begin;
        while (p < end) {
            // No wrap width means no wrapping, as in the plain layout's measure.
            std::size_t lineEnd = end;
            if (font && wrapWidth > 0.0f) {
                const char* q = font->CalcWordWrapPosition(textSize, base + p, base + end, wrapWidth);
                // When CalcWordWrapPosition does not advance, for example when one glyph is wider
                // than wrapWidth, one byte is taken so that the loop always moves forward.
                lineEnd = q > base + p ? std::min(static_cast<std::size_t>(q - base), end) : p + 1;
            }
            lines.push_back(ChatBodyLine{p, lineEnd, y});
            y += textSize;
            p = lineEnd;
            while (p < end && text[p] == ' ') ++p;
        }
    });
    return lines;
}

std::int32_t chatBodyIndexAt(ImFont* font, float textSize, std::string_view text, float wrapWidth,
                             float paragraphGap, ImVec2 origin, ImVec2 point) {
    const std::vector<ChatBodyLine> lines = wrapChatBodyLines(font, textSize, text, wrapWidth, paragraphGap);
    if (lines.empty()) return 0;
    std::size_t row = 0;
    // row becomes the last line whose top is at or above the point. A point above the text picks
    // the first line, and a point below the text picks the last.
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (origin.y + lines[i].y <= point.y) row = i;
    const ChatBodyLine& line = lines[row];
    const float target = point.x - origin.x;
    std::size_t best = line.start;
    float bestDistance = FLT_MAX;
    // Every boundary from the line start through its end is a candidate, and each one is measured
    // again from the line start. The cost therefore grows with the square of the line length.
    for (std::size_t at = line.start; at <= line.end; ++at) {
        // Skips UTF-8 continuation bytes (10xxxxxx), so the index never splits a character. The
        // size check allows end == size.
        if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        const float distance = std::fabs(measure(font, textSize, text.substr(line.start, at - line.start)) - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = at;
        }
    }
    return static_cast<std::int32_t>(best);
}

std::string formatChatTime(std::int64_t unixTime, bool use12Hour) {
    if (unixTime <= 0) return {};
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    char buffer[24];
    // strftime returns 0 when the output does not fit, which gives an empty string rather than a
    // partial one.
    const std::size_t n = std::strftime(buffer, sizeof buffer, use12Hour ? "%I:%M %p" : "%H:%M", &local);
    return std::string(buffer, n);
}

std::string elideMiddle(std::string_view text, int head, int tail) {
    const std::size_t h = head > 0 ? static_cast<std::size_t>(head) : 0;
    const std::size_t t = tail > 0 ? static_cast<std::size_t>(tail) : 0;
    // Text is elided only when the result is strictly shorter. With head 6 and tail 4, text of 13
    // bytes or fewer comes back unchanged.
    if (h + t + 3 >= text.size()) return std::string(text);
    std::string out(text.substr(0, util::utf8CutLength(text, h)));
    out += "...";
    out.append(text.substr(util::utf8TailStart(text, t)));
    return out;
}

std::string avatarInitial(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Spaces and control bytes are skipped.
        if (c <= 0x20) continue;
        if (c < 0x80) return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : name[i]);
        // The lead byte sets the sequence length. substr clamps at the end of the name, so a
        // truncated sequence returns only the bytes present.
        const std::size_t bytes = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        return std::string(name.substr(i, bytes));
    }
    return "?";
}

ImU32 chatAvatarColor(std::string_view text) {
    static constexpr ImU32 kPalette[8] = {
        IM_COL32(0xEF, 0x53, 0x50, 0xFF), IM_COL32(0xAB, 0x47, 0xBC, 0xFF), IM_COL32(0x5C, 0x6B, 0xC0, 0xFF),
        IM_COL32(0x29, 0xB6, 0xF6, 0xFF), IM_COL32(0x26, 0xA6, 0x9A, 0xFF), IM_COL32(0x66, 0xBB, 0x6A, 0xFF),
        IM_COL32(0xFF, 0xA7, 0x26, 0xFF), IM_COL32(0x8D, 0x6E, 0x63, 0xFF),
    };
    // FNV-1a 32; the empty text keeps the basis, whose low bits pick #66BB6A.
    std::uint32_t hash = 2166136261u;
    // The low three bits of the hash choose one of the eight palette entries.
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return kPalette[hash & 7u];
}

std::int64_t localDateKey(std::int64_t unixTime) {
    const std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm local{};
    if (!localtime_r(&t, &local)) return -1;
    // In the yyyymmdd form, later days compare greater. Keys of consecutive days do not differ by
    // one across month ends, so keys should be compared for equality, as the thread does for today
    // and yesterday, and never subtracted.
    return (static_cast<std::int64_t>(local.tm_year) + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace quorvex::ui
