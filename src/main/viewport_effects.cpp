// The effects that cover the whole main window instead of one panel: rising
// embers, a wind-blown sandstorm, and a colour wash with a vignette. Like the
// panel effects they keep nothing between frames.
#include <array>

#include "main/effects_math.h"
#include "main/theme_effects.h"
#include "ui/theme/typography.h"

namespace quorvex::ui {

namespace {

using namespace effects_math;

// Origin and size of the main viewport's work area in screen pixels; the negated comparisons make
// a NaN width or height count as empty too.
struct WorkArea {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    bool empty() const { return !(w > 0.0f) || !(h > 0.0f); }
};

// With no main viewport the area is empty, so every viewport drawer returns early.
WorkArea workArea() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    if (!vp) return {};
    return {vp->WorkPos.x, vp->WorkPos.y, vp->WorkSize.x, vp->WorkSize.y};
}

}  // namespace

// Three times the panel ember count, each ember on its own looping life phase, staggered by
// kGolden times its index, with a column fixed per index by the hash.
void ThemeEffects::drawViewportEmbers(ImDrawList* dl) const {
    const WorkArea area = workArea();
    const int count = 3 * emberRiseCount;
    if (!dl || !enabled || !emberRiseEnabled || area.empty() || count <= 0) return;
    const float base = 0.4f * emberRiseAlpha * globalAlpha;
    const float s = Typography::instance().dpiScale * userFontScale;
    for (int k = 0; k < count; ++k) {
        const auto fk = static_cast<float>(k);
        const float life = frac(0.6f * time * emberRiseSpeed + kGolden * fk);
        const float column = hash(127.1f * (fk + 1.0f), 43758.547f);
        // Fades in over the first part of life and out near the end; fully faded embers are
        // skipped.
        const int a = alphaByte(lifeFade(life, 0.1f, 0.75f, 0.25f) * base);
        if (a <= 0) continue;
        // Rising from the bottom edge to the top.
        const float x = area.x0 + column * area.w + 8.0f * s * std::sin(0.5f * time + 1.7f * fk);
        const float y = area.y0 + area.h * (1.0f - life);
        // Embers shrink as they rise, to 70% of their start size at the top.
        const float radius = 0.8f * emberRiseParticleSize * (1.0f - 0.3f * life);
        dl->AddCircleFilled(ImVec2(x, y), radius, withAlpha(emberRiseColor, a), 6);
        // A faint halo at 2.5 times the radius and a fifth of the alpha, only on brighter embers.
        if (a > 20) dl->AddCircleFilled(ImVec2(x, y), 2.5f * radius, withAlpha(emberRiseColor, a / 5), 6);
    }
}

void ThemeEffects::drawSandstorm(ImDrawList* dl) const {
    const WorkArea area = workArea();
    if (!dl || !enabled || !sandstormEnabled || isLowSpecMode() || area.empty() || sandstormCount <= 0) return;
    const float theta = sandstormWindAngle * kPi / 180.0f;
    const float c = std::cos(theta);
    const float sn = std::sin(theta);
    // The gust factor swings between 1 minus and 1 plus the gust strength once every 1/gustSpeed
    // seconds; a strength of 0.4 gives 0.6 to 1.4.
    const float gust = 1.0f + sandstormGustStrength * std::sin(2.0f * kPi * sandstormGustSpeed * time);
    // The width plus the sideways reach of the wind slope over the full height; the cosine is held
    // at 0.01 or more so angles near 90 degrees do not divide by zero.
    const float span = area.w + area.h * std::fabs(sn / std::max(c, 0.01f));
    const float W = area.w;
    const float H = area.h;

    for (int i = 1; i <= sandstormCount; ++i) {
        const int k = i - 1;
        const auto fi = static_cast<float>(i);
        const auto fk = static_cast<float>(k);
        // Hashing from i = 1 keeps index zero from feeding a zero seed; three independent hashes
        // per grain fix its speed, row and brightness.
        const float u = hash(127.1f * fi, 43758.547f);  // speed
        const float v = hash(269.5f * fi, 27183.328f);  // height and size
        const float b = hash(419.3f * fi, 15731.793f);  // brightness

        const float pace = u + 0.5f;
        const float life = frac(sandstormSpeed * time * pace * gust + kGolden * fk);

        float y = area.y0 + v * H + 0.04f * H * std::sin(3.7f * fk + 0.8f * time) +
                  0.02f * H * std::sin(6.28318f * sandstormGustSpeed * time + 1.3f * fk) + 0.3f * H * life * sn;
        // One wrap by the area's height brings a grain drifted past an edge back in from the other
        // side.
        if (y < area.y0) y += H;
        if (y > area.y0 + H) y -= H;

        const float fade = lifeFade(life, 0.1f, 0.85f, 0.15f);
        const int a = alphaByte(fade * (0.5f + 0.5f * b) * sandstormAlpha * globalAlpha);
        if (a <= 0) continue;

        // At small wind angles the grains cross from the right edge to the left.
        const float x = area.x0 + (1.0f - life) * W + 0.1f * span * life * (1.0f - c);
        const float N = sandstormParticleSize * (0.4f + 1.2f * v);
        // With the built-in values (speed 0.35, streak 3) and pace and gust near 1, L is about
        // 1.05 N, below 1.5 N, so grains draw as plain dots until speed or streak length grows.
        const float L = sandstormSpeed * pace * gust * sandstormStreakLength * N;

        if (L > 1.5f * N) {
            // The streak trails back against the wind, with a brighter head whose alpha is raised
            // by half and held at 255.
            dl->AddLine(ImVec2(x, y), ImVec2(x - c * L, y - 0.3f * sn * L), withAlpha(sandstormColor, a), 0.7f * N);
            dl->AddCircleFilled(ImVec2(x, y), 0.5f * N, withAlpha(sandstormColor, std::min(3 * a / 2, 255)), 5);
        } else {
            dl->AddCircleFilled(ImVec2(x, y), N, withAlpha(sandstormColor, a), 6);
        }
        // Every eighth grain gets a soft halo once it is visible enough.
        if (k % 8 == 0 && a > 15) dl->AddCircleFilled(ImVec2(x, y), 2.5f * N, withAlpha(sandstormColor, a / 4), 8);
    }
}

// Records where each window-wide rectangle's six indices begin, so the frame cache can find it.
void ThemeEffects::addOverlayRect(ImDrawList* dl, const ImVec2& min, const ImVec2& max, ImU32 upperLeft,
                                  ImU32 upperRight, ImU32 lowerRight, ImU32 lowerLeft, bool still) const {
    const int start = dl->IdxBuffer.Size;
    dl->AddRectFilledMultiColor(min, max, upperLeft, upperRight, lowerRight, lowerLeft);
    ScreenOverlayMarks& m = overlayMarks_;
    // Only a rectangle that added exactly six indices is recorded.
    if (dl->IdxBuffer.Size != start + 6) return;  // nothing drawn (no alpha)
    // A different draw list starts a fresh set of marks; rectangles past kMax are drawn but not
    // recorded.
    if (m.list != dl) m = ScreenOverlayMarks{dl, {}, {}, 0};
    if (m.count >= ScreenOverlayMarks::kMax) return;
    m.indexStarts[m.count] = start;
    m.still[m.count] = still;
    ++m.count;
}

void ThemeEffects::drawViewportOverlay(ImDrawList* dl) const {
    const WorkArea area = workArea();
    if (!dl || !enabled || isLowSpecMode() || area.empty()) return;
    const ImVec2 p0(area.x0, area.y0);
    const ImVec2 p1(area.x0 + area.w, area.y0 + area.h);

    if (viewportWashEnabled) {
        // Clockwise from the upper left.
        std::array<ImU32, 4> corners = {viewportWashTl, viewportWashTr, viewportWashBr, viewportWashBl};
        // Each corner i sits at position 4 × frac(i/4 + rho) around the ring and mixes corner j
        // with the next one; at rho 0.1, corner 0 has p 0.4, so it is 40% of the way from the
        // upper left colour to the upper right.
        if (viewportWashRotate > 0.001f) {
            // The colours glide from corner to corner, a turn every 1/rotate s.
            const float rho = frac(viewportWashRotate * time);
            const std::array<ImU32, 4> from = corners;
            for (int i = 0; i < 4; ++i) {
                const float p = 4.0f * frac(0.25f * static_cast<float>(i) + rho);
                const int j = std::clamp(truncInt(p), 0, 3);
                const float f = p - static_cast<float>(j);
                const ImU32 cj = from[static_cast<std::size_t>(j)];
                const ImU32 cn = from[static_cast<std::size_t>((j + 1) % 4)];
                auto mix = [&](int shift) {
                    const int a = channel(cj, shift);
                    return a + truncInt(static_cast<float>(channel(cn, shift) - a) * f);
                };
                corners[static_cast<std::size_t>(i)] =
                    rgba(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), 255);
            }
        }
        // The wash alpha is rounded to the nearest byte and applied to all four corners after the
        // colours are mixed.
        const int a = std::min(truncInt(255.0f * viewportWashAlpha * globalAlpha + 0.5f), 255);
        if (a > 0) {
            float g = 1.0f;
            if (viewportWashPulse > 0.001f) {
                // g runs from 1 at the sine's peak down to 1 − depth at its trough, so a depth of
                // 0.4 dims RGB to 60% while the alpha stays fixed.
                g = 1.0f - (1.0f - (0.5f + 0.5f * std::sin(2.0f * kPi * viewportWashPulse * time))) *
                               viewportWashPulseDepth;
            }
            for (ImU32& corner : corners) {
                auto scaled = [&](int shift) {
                    return std::clamp(truncInt(static_cast<float>(channel(corner, shift)) * g + 0.5f), 0, 255);
                };
                corner = rgba(scaled(IM_COL32_R_SHIFT), scaled(IM_COL32_G_SHIFT), scaled(IM_COL32_B_SHIFT), a);
            }
            // Still only when it neither rotates nor pulses, matching what effectsAnimate treats
            // as motionless.
            addOverlayRect(dl, p0, p1, corners[0], corners[1], corners[2], corners[3],
                           viewportWashRotate <= 0.001f && viewportWashPulse <= 0.001f);
        }
    }

    if (viewportVignetteEnabled) {
        const int a = std::min(truncInt(255.0f * globalAlpha * viewportVignetteAlpha), 255);
        // Returning here is safe because the wash, if any, has already been drawn.
        if (a <= 0) return;
        const ImU32 solid = withAlpha(viewportVignetteColor, a);
        const ImU32 clear = withAlpha(viewportVignetteColor, 0);
        const float k = viewportVignetteRadius;
        // Each band covers the radius fraction of the area, solid at the edge and clear inward; at
        // 0.35 on a 1000 px tall area the top and bottom bands are 350 px.
        const float bandH = k * area.h;
        const float bandW = k * area.w;
        // The bands overlap in the corners, which come out darkest.
        addOverlayRect(dl, p0, ImVec2(p1.x, p0.y + bandH), solid, solid, clear, clear, true);
        addOverlayRect(dl, ImVec2(p0.x, p1.y - bandH), p1, clear, clear, solid, solid, true);
        addOverlayRect(dl, p0, ImVec2(p0.x + bandW, p1.y), solid, clear, clear, solid, true);
        addOverlayRect(dl, ImVec2(p1.x - bandW, p0.y), p1, clear, solid, solid, clear, true);
    }
}

// Drawn in a fixed order, so the overlay lands on top of the embers and sand; each drawer checks
// its own switches and low-spec mode again.
void ThemeEffects::drawViewportEffects(ImDrawList* dl) const {
    if (!dl) return;
    if (enabled && emberRiseEnabled) drawViewportEmbers(dl);
    if (enabled && sandstormEnabled) drawSandstorm(dl);
    if (enabled && (viewportWashEnabled || viewportVignetteEnabled)) drawViewportOverlay(dl);
}

}  // namespace quorvex::ui
