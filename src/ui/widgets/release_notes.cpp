/*
 * Lays out a small Markdown subset as word-wrapped positioned items and draws them with ImGui.
 * LayoutReleaseNotes splits the text into lines, ClassifyReleaseNoteLine names each line's kind,
 * ParseReleaseNoteSpans cuts its text into styled spans, and the Layouter places words and code
 * backgrounds while advancing a shared y. Layout touches fonts only through the measure function,
 * so RenderReleaseNotes supplies the real fonts, sizes and colours, then draws the items relative
 * to the cursor and reserves their height. Items hold views into the input text, which must stay
 * alive until they are drawn.
 */
#include "ui/widgets/release_notes.h"

#include <algorithm>
#include <array>

#include "ui/theme/color_scheme.h"
#include "ui/theme/typography.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/widget_fonts.h"

namespace quorvex::ui {

namespace {

constexpr std::string_view kBulletMark = "\xE2\x80\xA2";  // U+2022

// ReleaseNoteFont values double as indices into the metrics array.
float fontSize(const ReleaseNoteMetrics& m, ReleaseNoteFont f) { return m.fontSize[static_cast<int>(f)]; }

std::string_view trimLeadingBlanks(std::string_view s) {
    const std::size_t i = s.find_first_not_of(" \t");
    // A line made only of blanks gives an empty view, which classifies as Blank.
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

// Collects items into out_; y is the top of the current row and is also moved directly by
// LayoutReleaseNotes for blank-line and heading gaps. The referenced metrics, measure and layout
// must outlive it.
class Layouter {
public:
    Layouter(float width, const ReleaseNoteMetrics& metrics, const ReleaseNoteMeasure& measure,
             ReleaseNoteLayout& out)
        : right_(width), m_(metrics), measure_(measure), out_(out) {}

    float y = 0.0f;

    // A text item at x on the current row; used for words and for the bullet mark.
    void text(float x, ReleaseNoteFont font, ImU32 color, std::string_view word) {
        ReleaseNoteItem item;
        item.pos = ImVec2(x, y);
        item.text = word;
        item.font = font;
        item.color = color;
        out_.items.push_back(item);
    }

    // One source line's spans from x, wrapping to c.
    void line(const std::vector<ReleaseNoteSpan>& spans, float x, float c, ImU32 codeBackground) {
        float tallest = 0.0f;
        for (const ReleaseNoteSpan& span : spans) {
            const float size = fontSize(m_, span.font);
            std::string_view rest = span.text;
            while (!rest.empty()) {
                const std::size_t space = rest.find(' ');
                // A word keeps its trailing space, so its width includes the gap to the next word.
                const std::size_t len = space == std::string_view::npos ? rest.size() : space + 1;
                const std::string_view word = rest.substr(0, len);
                rest.remove_prefix(len);
                const float w = measure_(span.font, word);
                // Wrap when the word overflows the right edge, unless x is already at the
                // continuation start (0.5 tolerance): a word wider than the whole line then stays
                // on its own row instead of wrapping forever. Example: right 100, c 0, x 90, w 20
                // gives 110 > 100 and 90 > 0.5, so y moves down and x goes to 0.
                if (x + w > right_ && x > c + 0.5f) {
                    // The row height is 1.4 times the tallest font placed on it; an empty row uses
                    // this span's size.
                    y += tallest > 0.0f ? tallest : 1.4f * size;
                    x = c;
                    tallest = 0.0f;
                }
                if (span.code) {
                    const std::size_t end = word.find_last_not_of(' ');
                    // The background covers the word without its trailing space; a word of only
                    // spaces gets width 0.
                    const float v = end == std::string_view::npos ? 0.0f : measure_(span.font, word.substr(0, end + 1));
                    ReleaseNoteItem bg;
                    bg.kind = ReleaseNoteItem::Kind::CodeBackground;
                    // Padded by 2 scaled pixels on each side and 3 below the font size; pushed
                    // before the word so it is drawn underneath.
                    bg.pos = ImVec2(x - 2.0f * m_.scale, y);
                    bg.max = ImVec2(x + v + 2.0f * m_.scale, y + size + 3.0f * m_.scale);
                    bg.color = codeBackground;
                    out_.items.push_back(bg);
                }
                text(x, span.font, span.color, word);
                x += w;
                tallest = std::max(tallest, 1.4f * size);
            }
        }
        // A line with no words still advances by one Body2 row.
        y += tallest > 0.0f ? tallest : 1.4f * fontSize(m_, ReleaseNoteFont::Body2);
    }

private:
    float right_;
    const ReleaseNoteMetrics& m_;
    const ReleaseNoteMeasure& measure_;
    ReleaseNoteLayout& out_;
};

}  // namespace

ReleaseNoteLine ClassifyReleaseNoteLine(std::string_view line) {
    // Dropping "\r" lets CRLF text classify like LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimLeadingBlanks(line);
    ReleaseNoteLine out;
    if (line.empty()) return out;
    if (line.front() == '#') {
        // find_first_not_of gives npos for a line of only '#', so the count is capped at the
        // line's length. Example: "### Fixes" gives level 3 and text "Fixes".
        const std::size_t hashes = std::min(line.find_first_not_of('#'), line.size());
        out.kind = ReleaseNoteLineKind::Heading;
        out.level = static_cast<int>(hashes);
        out.text = trimLeadingBlanks(line.substr(hashes));
        return out;
    }
    // The marker must be followed by a space: "-x" stays a paragraph.
    if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') {
        out.kind = ReleaseNoteLineKind::Bullet;
        out.text = line.substr(2);
        return out;
    }
    out.kind = ReleaseNoteLineKind::Paragraph;
    out.text = line;
    return out;
}

// plain marks where the pending plain run started; it is flushed as a span whenever a matched
// marker begins. Example: "a **b** `c`" gives "a " plain, "b" Subtitle2, " " plain and "c" Mono
// with the code flag.
std::vector<ReleaseNoteSpan> ParseReleaseNoteSpans(std::string_view text, ReleaseNoteFont font, ImU32 color,
                                                   const ReleaseNoteColors& colors) {
    std::vector<ReleaseNoteSpan> spans;
    auto push = [&](std::string_view part, ReleaseNoteFont f, ImU32 c, bool code) {
        // Empty parts are dropped, so "****" yields no spans at all.
        if (!part.empty()) spans.push_back({part, f, c, code});
    };
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // "**" is tested before the backtick, and the text between matched markers is taken as is,
        // so markers inside it are not parsed.
        if (text.compare(i, 2, "**") == 0) {
            const std::size_t close = text.find("**", i + 2);
            if (close == std::string_view::npos) {
                // The unmatched asterisks remain inside the pending plain run because plain is not
                // moved.
                i += 2;  // no partner: the asterisks stay
                continue;
            }
            push(text.substr(plain, i - plain), font, color, false);
            push(text.substr(i + 2, close - i - 2), ReleaseNoteFont::Subtitle2, color, false);
            i = plain = close + 2;
            continue;
        }
        if (text[i] == '`') {
            const std::size_t close = text.find('`', i + 1);
            if (close == std::string_view::npos) {
                ++i;
                continue;
            }
            push(text.substr(plain, i - plain), font, color, false);
            push(text.substr(i + 1, close - i - 1), ReleaseNoteFont::Mono, colors.code, true);
            i = plain = close + 1;
            continue;
        }
        ++i;
    }
    push(text.substr(plain), font, color, false);
    return spans;
}

ReleaseNoteLayout LayoutReleaseNotes(std::string_view text, float width, const ReleaseNoteMetrics& metrics,
                                     const ReleaseNoteColors& colors, const ReleaseNoteMeasure& measure) {
    ReleaseNoteLayout out;
    Layouter lay(width, metrics, measure, out);
    const float b = fontSize(metrics, ReleaseNoteFont::Body2);
    // Starting true keeps a heading on the first line from getting the extra gap.
    bool afterBlank = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        const ReleaseNoteLine line = ClassifyReleaseNoteLine(text.substr(pos, end - pos));
        // Text without a final "\n" still has its last line laid out, and a trailing "\n" adds no
        // empty line because the loop ends at the text's size.
        pos = nl == std::string_view::npos ? text.size() : nl + 1;

        switch (line.kind) {
            case ReleaseNoteLineKind::Blank:
                // A blank line adds 0.55 of the Body2 size instead of a full row.
                lay.y += 0.55f * b;
                afterBlank = true;
                continue;
            case ReleaseNoteLineKind::Heading: {
                if (!afterBlank) lay.y += 0.5f * b;
                // Only level 1 uses H6; "##" and deeper all use Subtitle2.
                const ReleaseNoteFont font = line.level == 1 ? ReleaseNoteFont::H6 : ReleaseNoteFont::Subtitle2;
                lay.line(ParseReleaseNoteSpans(line.text, font, colors.text, colors), 0.0f, 0.0f,
                         colors.codeBackground);
                break;
            }
            case ReleaseNoteLineKind::Bullet:
                // The mark sits at 0.35 Body2 sizes and the text starts at 1.15, with wrapped rows
                // returning to 1.15 too, so bullets get a hanging indent.
                lay.text(0.35f * b, ReleaseNoteFont::Body2, colors.bullet, kBulletMark);
                lay.line(ParseReleaseNoteSpans(line.text, ReleaseNoteFont::Body2, colors.text, colors), 1.15f * b,
                         1.15f * b, colors.codeBackground);
                break;
            case ReleaseNoteLineKind::Paragraph:
                lay.line(ParseReleaseNoteSpans(line.text, ReleaseNoteFont::Body2, colors.text, colors), 0.0f, 0.0f,
                         colors.codeBackground);
                break;
        }
        afterBlank = false;
    }
    // Clamped so the reported height is never negative.
    out.height = std::max(0.0f, lay.y);
    return out;
}

void RenderReleaseNotes(std::string_view text, float width) {
    if (width <= 0.0f) width = ImGui::GetContentRegionAvail().x;
    // Bails out before any fonts are fetched when there is no room to wrap into.
    if (width <= 1.0f) return;

    const Typography& typo = Typography::instance();
    // Without a mono font, code spans are drawn in the Caption font.
    ImFont* mono = typo.monoFont() ? typo.monoFont() : typo.getFont(TypeStyle::Caption);
    // Order must match ReleaseNoteFont's values, which index this array.
    const std::array<ImFont*, kReleaseNoteFontCount> fonts = {
        typo.getFont(TypeStyle::H6), typo.getFont(TypeStyle::Subtitle2), typo.getFont(TypeStyle::Body2), mono};

    ReleaseNoteMetrics metrics;
    metrics.scale = Layout::currentEffectiveScale();
    for (int i = 0; i < kReleaseNoteFontCount; ++i) metrics.fontSize[i] = FontDrawSize(fonts[i]);

    const ColorScheme& scheme = GetColorScheme();
    ReleaseNoteColors colors;
    colors.text = scheme.onSurface;
    colors.bullet = scheme.onSurfaceMedium;
    colors.code = scheme.primary;
    // The on-surface colour with its alpha replaced by 0x1a for the code tint.
    colors.codeBackground = (scheme.onSurface & ~IM_COL32_A_MASK) | (0x1au << IM_COL32_A_SHIFT);

    const ReleaseNoteLayout layout = LayoutReleaseNotes(
        text, width, metrics, colors, [&](ReleaseNoteFont f, std::string_view s) {
            return CalcTextSizeIn(fonts[static_cast<int>(f)], s.data(), s.data() + s.size()).x;
        });

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const ReleaseNoteItem& item : layout.items) {
        const ImVec2 at(origin.x + item.pos.x, origin.y + item.pos.y);
        // Backgrounds precede their words in items, so drawing in order puts them beneath the
        // text.
        if (item.kind == ReleaseNoteItem::Kind::CodeBackground) {
            dl->AddRectFilled(at, ImVec2(origin.x + item.max.x, origin.y + item.max.y), item.color,
                              3.0f * metrics.scale);
            continue;
        }
        ImFont* font = fonts[static_cast<int>(item.font)];
        dl->AddText(font, metrics.fontSize[static_cast<int>(item.font)], at, item.color, item.text.data(),
                    item.text.data() + item.text.size());
    }
    // Drawing via the draw list does not move the cursor, so it is reset to the start and a Dummy
    // reserves width by the layout height.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, layout.height));
}

}  // namespace quorvex::ui
