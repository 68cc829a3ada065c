/*
 * Computes the chat thread's, compose box's and emoji picker's decisions as pure functions that
 * draw nothing and share no state: each takes plain facts and returns a colour, size, flag set or
 * bool. chatAppearance turns settings facts into bubble padding, gaps, fills and text size.
 * chatStartsGroup and chatEndsGroup decide grouping, and their first and last flags then feed
 * chatBubbleCorners. insertChatEmoji edits the caller's fixed buffer in place and moves its
 * cursor, while the compose height target feeds the per-frame height step. The emoji table is a
 * fixed array that chatEmojiTable exposes and chatEmojiMatches filters.
 */
#include "ui/pages/chat/chat_thread_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quorvex::ui {

namespace {

using chat::ChatDirection;

// Indexed by chat_bubble_accent minus one in chatAccentColour, so the order here is the order of
// the setting's values 1..5.
constexpr ImU32 kAccents[] = {
    IM_COL32(0x42, 0x85, 0xF4, 0xFF),  // blue
    IM_COL32(0x34, 0xA8, 0x53, 0xFF),  // green
    IM_COL32(0x9C, 0x27, 0xB0, 0xFF),  // purple
    IM_COL32(0xFF, 0xA7, 0x26, 0xFF),  // amber
    IM_COL32(0xEC, 0x40, 0x7A, 0xFF),  // pink
};

// Linear interpolation per byte of the packed colour, alpha included, with each channel rounded to
// nearest; t is clamped, so values out of range give a or b. Example: a channel going from 0x00 to
// 0xFF at t 0.5 gives 127.5, which rounds to 128.
ImU32 blend(ImU32 a, ImU32 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    ImU32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        const auto c = static_cast<ImU32>(std::lround(ca + (cb - ca) * t));
        out |= (c & 0xFF) << shift;
    }
    return out;
}

// Folds only ASCII A to Z; bytes of UTF-8 sequences pass through unchanged, so multi-byte text
// compares byte for byte.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The designed order; the keywords of most rows are ours.
constexpr std::array<ChatEmoji, kChatEmojiCount> kEmoji = {{
    {"\U0001F600", "grin happy smile"},
    {"\U0001F603", "smile happy open mouth"},
    {"\U0001F604", "smile happy eyes joy"},
    {"\U0001F601", "beam grin teeth happy"},
    {"\U0001F606", "laugh squint happy"},
    {"\U0001F605", "sweat smile nervous relief"},
    {"\U0001F602", "joy laugh tears cry funny"},
    {"\U0001F923", "rofl rolling floor laugh"},
    {"\U0001F60A", "blush smile happy"},
    {"\U0001F607", "angel halo innocent"},
    {"\U0001F642", "slight smile"},
    {"\U0001F643", "upside down silly"},
    {"\U0001F609", "wink"},
    {"\U0001F60C", "relieved calm"},
    {"\U0001F60D", "heart eyes love"},
    {"\U0001F970", "love hearts adore"},
    {"\U0001F618", "kiss blow heart"},
    {"\U0001F617", "kiss"},
    {"\U0001F619", "kiss smile"},
    {"\U0001F61A", "kiss closed eyes"},
    {"\U0001F60B", "yum tasty delicious"},
    {"\U0001F61B", "tongue"},
    {"\U0001F61D", "tongue squint"},
    {"\U0001F61C", "tongue wink crazy"},
    {"\U0001F92A", "zany crazy goofy"},
    {"\U0001F928", "raised eyebrow skeptical"},
    {"\U0001F9D0", "monocle curious"},
    {"\U0001F913", "nerd geek glasses"},
    {"\U0001F60E", "cool sunglasses"},
    {"\U0001F973", "party celebrate"},
    {"\U0001F60F", "smirk"},
    {"\U0001F612", "unamused meh"},
    {"\U0001F61E", "disappointed sad"},
    {"\U0001F614", "pensive sad"},
    {"\U0001F61F", "worried"},
    {"\U0001F615", "confused"},
    {"\U0001F641", "frown sad"},
    {"\U0001F623", "persevere struggle"},
    {"\U0001F616", "confounded"},
    {"\U0001F62B", "tired"},
    {"\U0001F629", "weary"},
    {"\U0001F97A", "pleading puppy eyes"},
    {"\U0001F622", "cry sad tear"},
    {"\U0001F62D", "sob cry loud"},
    {"\U0001F624", "huff triumph steam"},
    {"\U0001F620", "angry mad"},
    {"\U0001F621", "rage angry red"},
    {"\U0001F92C", "cursing swear angry"},
    {"\U0001F92F", "mind blown exploding head"},
    {"\U0001F633", "flushed embarrassed"},
    {"\U0001F975", "hot sweat heat"},
    {"\U0001F976", "cold freezing"},
    {"\U0001F631", "scream fear shock"},
    {"\U0001F628", "fearful scared"},
    {"\U0001F630", "anxious sweat"},
    {"\U0001F625", "sad relieved"},
    {"\U0001F613", "sweat downcast"},
    {"\U0001F917", "hug hugging"},
    {"\U0001F914", "think thinking hmm"},
    {"\U0001F92D", "oops hand over mouth"},
    {"\U0001F92B", "shush quiet secret"},
    {"\U0001F925", "lie liar pinocchio"},
    {"\U0001F636", "no mouth silent"},
    {"\U0001F610", "neutral"},
    {"\U0001F611", "expressionless blank"},
    {"\U0001F62C", "grimace awkward"},
    {"\U0001F644", "eye roll"},
    {"\U0001F62F", "hushed"},
    {"\U0001F626", "frown open mouth"},
    {"\U0001F627", "anguished"},
    {"\U0001F62E", "open mouth wow surprised"},
    {"\U0001F632", "astonished shocked"},
    {"\U0001F971", "yawn bored sleepy"},
    {"\U0001F634", "sleep sleeping zzz"},
    {"\U0001F924", "drool"},
    {"\U0001F62A", "sleepy"},
    {"\U0001F910", "zipper mouth secret"},
    {"\U0001F974", "woozy dizzy"},
    {"\U0001F922", "nauseated sick"},
    {"\U0001F92E", "vomit sick"},
    {"\U0001F927", "sneeze sick"},
    {"\U0001F637", "mask sick"},
    {"\U0001F912", "thermometer fever ill"},
    {"\U0001F915", "bandage hurt injured"},
    {"\U0001F608", "devil smiling horns"},
    {"\U0001F47F", "imp devil angry"},
    {"\U0001F480", "skull dead"},
    {"\U0001F47B", "ghost boo"},
    {"\U0001F47D", "alien ufo"},
    {"\U0001F916", "robot bot"},
    {"\U0001F63A", "cat smile"},
    {"\U0001F640", "cat weary scream"},
    {"\U0001F409", "lune qrvx quorvex wyrm mythical creature"},
    {"\U0001F432", "lune face qrvx quorvex"},
    {"\U0001F40D", "snake serpent"},
    {"\U0001F98E", "lizard reptile"},
    {"\U0001F40A", "crocodile reptile"},
    {"\U0001F43E", "paw prints"},
    {"\U0001F95A", "egg lune egg"},
    {"\U0001FABA", "nest eggs"},
    {"\U0001F3F0", "castle"},
    {"\U00002694", "swords crossed battle"},
    {"\U0001F6E1", "shield defense"},
    {"\U0001F5E1", "dagger knife"},
    {"\U0001F44D", "thumbs up like yes good"},
    {"\U0001F44E", "thumbs down dislike no bad"},
    {"\U0001F44C", "ok perfect"},
    {"\U0000270C", "peace victory"},
    {"\U0001F91E", "fingers crossed luck"},
    {"\U0001F91F", "love you hand"},
    {"\U0001F918", "rock horns metal"},
    {"\U0001F44F", "clap applause"},
    {"\U0001F64C", "raised hands praise hooray"},
    {"\U0001F450", "open hands"},
    {"\U0001F64F", "pray please thanks"},
    {"\U0001F4AA", "muscle strong flex"},
    {"\U0001F44B", "wave hello bye"},
    {"\U0001F919", "call me"},
    {"\U0001F44A", "fist bump punch"},
    {"\U0000270A", "raised fist"},
    {"\U0001F91B", "left fist bump"},
    {"\U0001F91C", "right fist bump"},
    {"\U0001F446", "point up"},
    {"\U0001F447", "point down"},
    {"\U0001F448", "point left"},
    {"\U0001F449", "point right"},
    {"\U00002764", "red heart love"},
    {"\U0001F9E1", "orange heart"},
    {"\U0001F49B", "yellow heart"},
    {"\U0001F49A", "green heart"},
    {"\U0001F499", "blue heart"},
    {"\U0001F49C", "purple heart"},
    {"\U0001F5A4", "black heart"},
    {"\U0001F90D", "white heart"},
    {"\U0001F494", "broken heart"},
    {"\U0001F495", "two hearts"},
    {"\U0001F49E", "revolving hearts"},
    {"\U0001F497", "growing heart"},
    {"\U0001F496", "sparkling heart"},
    {"\U0001F498", "heart arrow cupid"},
    {"\U0001F49D", "heart ribbon gift"},
    {"\U0001F525", "fire hot lit"},
    {"\U00002B50", "star"},
    {"\U0001F389", "party popper tada celebrate"},
    {"\U0001F38A", "confetti ball celebrate"},
    {"\U00002728", "sparkles shine"},
    {"\U0001F4AF", "hundred 100 perfect"},
    {"\U00002705", "check yes done tick"},
    {"\U0000274C", "cross no wrong x"},
    {"\U00002753", "question"},
    {"\U00002757", "exclamation important"},
    {"\U0001F440", "eyes look see"},
    {"\U0001F382", "birthday cake"},
    {"\U0001F680", "rocket launch"},
    {"\U0001F4B0", "money bag"},
    {"\U0001F381", "gift present"},
    {"\U0001F37A", "beer"},
    {"\U0001F37B", "beers cheers"},
    {"\U00002615", "coffee hot drink"},
    {"\U0001F355", "pizza"},
    {"\U0001F451", "crown king"},
    {"\U0001F48E", "gem diamond"},
    {"\U0001F31F", "glowing star"},
    {"\U0001F4A5", "boom explosion"},
}};

}  // namespace

// Replaces only the alpha byte, clamping alpha to 0..255 first, so 300 gives a fully opaque colour
// and -5 a fully transparent one.
ImU32 chatWithAlpha(ImU32 colour, int alpha) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << IM_COL32_A_SHIFT);
}

// Maps 1..5 onto kAccents[0..4]; 0, negatives and anything above 5 fall back to primary.
ImU32 chatAccentColour(int accent, ImU32 primary) {
    if (accent >= 1 && accent <= 5) return kAccents[accent - 1];
    return primary;
}

ChatAppearance chatAppearance(const ChatAppearanceFacts& f) {
    ChatAppearance a;
    const float s = f.scale;
    // Compact only when density is exactly 1; any other value takes the roomier sizes, and every
    // length scales linearly with s.
    const bool compact = f.density == 1;
    a.inset = (compact ? 6.0f : 9.0f) * s;
    a.groupGap = (compact ? 4.0f : 7.0f) * s;
    a.messageGap = (compact ? 2.0f : 3.0f) * s;
    a.square = f.bubbleStyle == 1;
    a.radius = (a.square ? 2.0f : 9.0f) * s;
    // The minimal style (2) only lowers the fill alphas; it keeps the rounded radius, since square
    // is style 1 alone.
    const bool minimal = f.bubbleStyle == 2;
    a.accent = chatAccentColour(f.bubbleAccent, f.primary);
    a.incomingFill = chatWithAlpha(f.onSurface, minimal ? 0x0E : 0x16);
    a.outgoingFill = chatWithAlpha(a.accent, minimal ? 0x1A : 0x2E);
    // Normalises against the schema's body2 size: with fontScale 1, body2FontSize 12,
    // mainFontScale 1 and schemaBody2 12, the factor is 1.5 and textSize is 18. A schemaBody2 at
    // or below 1 uses 18 unchanged, which also avoids a division by zero.
    const float factor = f.schemaBody2 <= 1.0f ? 18.0f : 18.0f / f.schemaBody2;
    a.textSize = f.fontScale * f.body2FontSize * f.mainFontScale * factor;
    // Example: textSize 18 gives a paragraph gap of 6.3.
    a.paragraphGap = 0.35f * a.textSize;
    return a;
}

// Example at scale 1: width 1000 gives a share of 720, so the limit is min(560, 720) = 560. Width
// 150 gives a share of 108, which is below 140, so the 140 floor wins even though it exceeds 72 %.
float chatBubbleWidthLimit(float availableWidth, float scale) {
    const float share = 0.72f * availableWidth;
    if (140.0f * scale > share) return 140.0f * scale;
    return std::min(560.0f * scale, share);
}

// A null prev always starts a group. Otherwise any change of day, direction, sender or
// verification, or a gap strictly over kChatGroupSeconds, starts a new one; a gap of exactly 300 s
// still joins.
bool chatStartsGroup(const ChatRunFacts* prev, const ChatRunFacts& cur) {
    if (!prev) return true;
    return prev->dayKey != cur.dayKey || prev->direction != cur.direction ||
           cur.timestamp - prev->timestamp > kChatGroupSeconds || prev->sender != cur.sender ||
           prev->unverified != cur.unverified;
}

// Built on chatStartsGroup so both ends of a group always agree: cur ends exactly when next would
// start a new group.
bool chatEndsGroup(const ChatRunFacts& cur, const ChatRunFacts* next) { return !next || chatStartsGroup(&cur, *next); }

ImDrawFlags chatBubbleCorners(bool outgoing, bool firstOfGroup, bool lastOfGroup, bool square) {
    // Lone messages and the square style get all four corners rounded.
    if (square || (firstOfGroup && lastOfGroup)) return ImDrawFlags_RoundCornersAll;
    // The corner on the sender's side is squared where the group goes on.
    const ImDrawFlags top = outgoing ? ImDrawFlags_RoundCornersTopRight : ImDrawFlags_RoundCornersTopLeft;
    const ImDrawFlags bottom = outgoing ? ImDrawFlags_RoundCornersBottomRight : ImDrawFlags_RoundCornersBottomLeft;
    if (lastOfGroup) return ImDrawFlags_RoundCornersAll & ~top;
    if (firstOfGroup) return ImDrawFlags_RoundCornersAll & ~bottom;
    // A bubble in the middle of a group squares both sender-side corners; for example, an outgoing
    // middle bubble keeps only its left corners rounded.
    return ImDrawFlags_RoundCornersAll & ~top & ~bottom;
}

bool insertChatEmoji(char* text, std::size_t capacity, std::int32_t& cursor, std::string_view e) {
    if (!text || capacity == 0) return false;
    // The length is bounded by capacity-1, so text without a terminator counts as capacity-1 bytes
    // long instead of being read past.
    const std::size_t len = strnlen(text, capacity - 1);
    // A negative cursor, or one beyond the text, inserts at the end.
    std::size_t p = cursor < 0 || static_cast<std::size_t>(cursor) > len ? len : static_cast<std::size_t>(cursor);
    // Bytes above 0x20 include UTF-8 lead and continuation bytes, so the space also follows an
    // earlier emoji. No space is added at the start or after a space or newline.
    const bool space = p > 0 && static_cast<unsigned char>(text[p - 1]) > 0x20;
    const std::size_t n = e.size() + (space ? 1 : 0);
    // The limit is the smaller of the compose limit and the room before the terminator, so the
    // check also keeps every write inside the buffer.
    const std::size_t limit = std::min<std::size_t>(kChatComposeLimit, capacity - 1);
    // All or nothing: nothing is written when the insertion does not fit.
    if (len + n > limit) return false;
    // Moves the tail and its terminating zero right by n before filling the gap. Example: "hi"
    // with cursor -1 and a 4-byte emoji gives p 2, a space, n 5, the text "hi " followed by the
    // emoji, and cursor 7.
    std::memmove(text + p + n, text + p, len - p + 1);
    if (space) text[p] = ' ';
    std::memcpy(text + p + (space ? 1 : 0), e.data(), e.size());
    cursor = static_cast<std::int32_t>(p + n);
    return true;
}

// Example: ratio 0.8 gives u 0.2, so success is blended 40 % toward warning; ratio 0.9 gives u
// 0.6, so warning is blended 20 % toward error; exactly 0.875 is pure warning.
ImU32 chatRingColour(float ratio, ImU32 success, ImU32 warning, ImU32 error) {
    if (ratio < 0.75f) return success;
    if (ratio >= 1.0f) return error;
    const float u = (ratio - 0.75f) * 4.0f;
    if (u < 0.5f) return blend(success, warning, 2.0f * u);
    return blend(warning, error, 2.0f * (u - 0.5f));
}

int chatComposeLines(std::string_view text) {
    // Counts newline bytes plus one, so empty text is one line and "a\nb\n" is three.
    const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
    return static_cast<int>(std::min<std::ptrdiff_t>(lines, 6));
}

// Lines beyond 6 add no height, because chatComposeLines caps the count.
float chatComposeTargetHeight(std::string_view text, float lineHeight, float insets) {
    return static_cast<float>(chatComposeLines(text)) * lineHeight + insets;
}

float chatComposeHeightStep(float height, float target, float singleLine, float dt) {
    // A non-positive target falls back to the single-line height.
    if (target <= 0.0f) target = singleLine;
    // A non-positive height, as on the first frame, jumps straight to the target.
    if (height <= 0.0f) return target;
    // An exponential approach scaled by dt, so the speed does not depend on frame rate: at dt 1/60
    // it closes about 23 % of the remaining distance each frame.
    height += (target - height) * (1.0f - std::exp(-16.0f * dt));
    // Snaps once within half a pixel, so the animation ends instead of approaching forever.
    if (std::fabs(target - height) < 0.5f) height = target;
    return height;
}

std::span<const ChatEmoji> chatEmojiTable() { return kEmoji; }

bool chatEmojiMatches(std::string_view keywords, std::string_view search) {
    if (search.empty()) return true;
    if (search.size() > keywords.size()) return false;
    // Tries every start offset in turn, so "SMI" matches "slight smile" at offset 7.
    for (std::size_t i = 0; i + search.size() <= keywords.size(); ++i) {
        std::size_t k = 0;
        while (k < search.size() && lowerAscii(keywords[i + k]) == lowerAscii(search[k])) ++k;
        if (k == search.size()) return true;
    }
    return false;
}

ChatEmojiGrid chatEmojiGrid(float availableWidth, float tile, float minGap) {
    ChatEmojiGrid g;
    g.gap = minGap;
    // floor((W + gap) / (tile + gap)) is the most tiles that fit with at least minGap between
    // neighbours. Example: W 300, tile 32, minGap 5 give floor(305 / 37) = 8 columns and a spread
    // gap of (300 - 256) / 7 ≈ 6.29.
    const int columns = static_cast<int>(std::floor((availableWidth + minGap) / (tile + minGap)));
    // With one column there is no gap to spread, so the gap stays minGap.
    if (columns <= 1) {
        g.columns = 1;
        return g;
    }
    g.columns = columns;
    const float gap = (availableWidth - static_cast<float>(columns) * tile) / static_cast<float>(columns - 1);
    // Spare width goes into the gaps, but never more than three times minGap; beyond that the
    // remainder stays unused at the end of the row.
    g.gap = gap >= minGap ? std::min(gap, 3.0f * minGap) : gap;
    return g;
}

}  // namespace quorvex::ui

namespace quorvex::ui {

ChatPreviewTimes chatPreviewTimes(int chatTimeFormat, int globalTimeFormat) {
    // Value 2 forces 12-hour and 1 forces 24-hour; any other value defers to the global format,
    // where 1 means 12-hour.
    const bool twelve = chatTimeFormat == 2 || (chatTimeFormat != 1 && globalTimeFormat == 1);
    return twelve ? ChatPreviewTimes{"9:41 AM", "9:42 AM"} : ChatPreviewTimes{"09:41", "09:42"};
}

}  // namespace quorvex::ui
