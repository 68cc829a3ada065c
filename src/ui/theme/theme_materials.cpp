/*
 * Holds the active set of five acrylic materials in a lazily created function-local state, and
 * builds the sets that can fill it. Every material starts from ThemeMaterialBase. It then takes
 * its values either from a fixed five-row table through fromRows (the Quorvex, dark and light
 * sets) or from blends of a colour scheme's primary and background colours (DeriveThemeMaterials).
 * GetThemeMaterials installs the Quorvex set on its first call unless SetThemeMaterials has
 * already stored one. The detail reset returns the state to uninitialised, so the next Get
 * installs the Quorvex set again.
 */
#include "ui/theme/theme_materials.h"

namespace quorvex::ui {

namespace {

// The active set and whether it has been filled; 'initialised' stops GetThemeMaterials from
// overwriting a set that SetThemeMaterials stored before the first Get.
struct MaterialsState {
    ThemeMaterials current{};
    bool initialised = false;
};

// A function-local static, so the state is built on first use whatever order other files
// initialise in.
MaterialsState& state() {
    static MaterialsState s;
    return s;
}

// One row of a built-in set: tint RGB, tint opacity, luminosity, blur,
// noise, fallback RGBA. Tint alpha 1, blur flag off, enabled.
struct Row {
    float tr, tg, tb;
    float tintOpacity, luminosity, blur, noise;
    float fr, fg, fb, fa;
};

// Builds entry i from rows[i]; the fields a row lacks (absoluteRadius false, enabled true) come
// from the base. For example, the first Quorvex row gives tint (0.11, 0.14, 0.20, 1), tint opacity
// 0.85, blur 40 and fallback alpha 0.85.
ThemeMaterials fromRows(const Row (&rows)[5]) {
    ThemeMaterials set;
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        AcrylicMaterial m = ThemeMaterialBase();
        m.tint = ImVec4(r.tr, r.tg, r.tb, 1.0f);
        m.tintOpacity = r.tintOpacity;
        m.luminosityOpacity = r.luminosity;
        m.blurRadius = r.blur;
        m.noiseOpacity = r.noise;
        m.fallbackColor = ImVec4(r.fr, r.fg, r.fb, r.fa);
        set[i] = m;
    }
    return set;
}

struct Rgb {
    float r, g, b;
};

// Channel-by-channel helpers for the blends below: 0.5f * b + 0.5f * p averages two colours, and b
// + 0.05f lifts every channel by the same amount.
Rgb operator*(float k, Rgb c) { return {k * c.r, k * c.g, k * c.b}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator+(Rgb a, float d) { return {a.r + d, a.g + d, a.b + d}; }

// Drops the alpha of a packed colour; the blends work on RGB and set their own alpha.
Rgb toRgb(ImU32 c) {
    const ImVec4 v = ColorToVec4(c);
    return {v.x, v.y, v.z};
}

ImVec4 vec(Rgb c, float alpha) { return ImVec4(c.r, c.g, c.b, alpha); }

}  // namespace

AcrylicMaterial ThemeMaterialBase() {
    AcrylicMaterial m;
    m.tint = ImVec4(0.10f, 0.10f, 0.12f, 1.0f);
    m.tintOpacity = 0.75f;
    m.luminosityOpacity = 0.5f;
    m.blurRadius = 30.0f;
    m.absoluteRadius = false;
    m.noiseOpacity = 0.02f;
    m.fallbackColor = ImVec4(0.15f, 0.15f, 0.18f, 0.5f);
    m.enabled = true;
    return m;
}

// Returns a reference into the shared state, so holders see any later SetThemeMaterials call.
const ThemeMaterials& GetThemeMaterials() {
    MaterialsState& s = state();
    if (!s.initialised) {
        s.current = MakeQuorvexMaterials();
        s.initialised = true;
    }
    return s.current;
}

void SetThemeMaterials(const ThemeMaterials& materials) {
    MaterialsState& s = state();
    s.current = materials;
    s.initialised = true;
}

ThemeMaterials MakeQuorvexMaterials() {
    static const Row rows[5] = {
        {0.11f, 0.14f, 0.20f, 0.85f, 0.40f, 40.0f, 0.02f, 0.07f, 0.08f, 0.13f, 0.85f},
        {0.09f, 0.11f, 0.16f, 0.80f, 0.50f, 30.0f, 0.02f, 0.09f, 0.11f, 0.16f, 0.88f},
        {0.10f, 0.13f, 0.18f, 0.65f, 0.60f, 20.0f, 0.015f, 0.10f, 0.13f, 0.18f, 0.80f},
        {0.08f, 0.09f, 0.14f, 0.88f, 0.45f, 25.0f, 0.02f, 0.08f, 0.09f, 0.14f, 0.88f},
        {0.07f, 0.08f, 0.12f, 0.75f, 0.50f, 15.0f, 0.01f, 0.07f, 0.08f, 0.12f, 0.95f}};
    return fromRows(rows);
}

ThemeMaterials MakeDarkMaterials() {
    static const Row rows[5] = {
        {0.12f, 0.12f, 0.14f, 0.80f, 0.50f, 35.0f, 0.02f, 0.12f, 0.12f, 0.14f, 0.85f},
        {0.14f, 0.14f, 0.16f, 0.78f, 0.50f, 30.0f, 0.02f, 0.14f, 0.14f, 0.16f, 0.88f},
        {0.15f, 0.15f, 0.17f, 0.65f, 0.55f, 20.0f, 0.015f, 0.15f, 0.15f, 0.17f, 0.80f},
        {0.12f, 0.12f, 0.14f, 0.85f, 0.45f, 25.0f, 0.02f, 0.12f, 0.12f, 0.14f, 0.88f},
        {0.10f, 0.10f, 0.12f, 0.75f, 0.50f, 15.0f, 0.01f, 0.10f, 0.10f, 0.12f, 0.95f}};
    return fromRows(rows);
}

ThemeMaterials MakeLightMaterials() {
    static const Row rows[5] = {
        {0.96f, 0.96f, 0.98f, 0.82f, 0.70f, 30.0f, 0.015f, 0.96f, 0.96f, 0.98f, 0.85f},
        {1.00f, 1.00f, 1.00f, 0.85f, 0.75f, 25.0f, 0.015f, 0.98f, 0.98f, 1.00f, 0.88f},
        {0.98f, 0.98f, 1.00f, 0.70f, 0.75f, 18.0f, 0.01f, 0.98f, 0.98f, 1.00f, 0.80f},
        {0.98f, 0.98f, 1.00f, 0.88f, 0.70f, 22.0f, 0.015f, 0.98f, 0.98f, 1.00f, 0.88f},
        {0.95f, 0.95f, 0.97f, 0.80f, 0.70f, 12.0f, 0.01f, 0.95f, 0.95f, 0.97f, 0.95f}};
    return fromRows(rows);
}

ThemeMaterials DeriveThemeMaterials(const ColorScheme& scheme) {
    const Rgb p = toRgb(scheme.primary);
    const Rgb b = toRgb(scheme.background);
    const bool dark = RelativeLuminance(scheme.background) < 0.5f;

    ThemeMaterials set;
    // Every entry starts from the base, so any field a branch leaves unset keeps the base value:
    // dark m1 and m4 keep luminosity 0.5, and light m0 keeps blur 30.
    for (AcrylicMaterial& m : set) m = ThemeMaterialBase();
    AcrylicMaterial& m0 = set[0];
    AcrylicMaterial& m1 = set[1];
    AcrylicMaterial& m2 = set[2];
    AcrylicMaterial& m3 = set[3];
    AcrylicMaterial& m4 = set[4];

    // Channels are neither clamped nor rounded: a vivid background may push
    // a fallback channel past 1, which the back end tolerates.
    if (dark) {
        // Example: background (0.10, 0.10, 0.12) and primary (0.30, 0.50, 0.90) give tint (0.20,
        // 0.30, 0.51). The top entry takes the most primary, and later entries take less (0.2,
        // then 0.1, then none).
        m0.tint = vec(0.5f * b + 0.5f * p, 1.0f);
        m0.tintOpacity = 0.85f;
        m0.luminosityOpacity = 0.4f;
        m0.blurRadius = 40.0f;
        // The fallback is the background darkened to 70%, so 0.10 becomes 0.07.
        m0.fallbackColor = vec(0.7f * b, 1.0f);

        m1.tint = vec(0.8f * b + 0.2f * p, 1.0f);
        m1.tintOpacity = 0.8f;
        m1.fallbackColor = vec(b, 0.98f);

        m2.tint = vec(0.9f * b + 0.1f * p, 1.0f);
        m2.tintOpacity = 0.65f;
        m2.luminosityOpacity = 0.6f;
        m2.blurRadius = 20.0f;
        m2.noiseOpacity = 0.015f;
        // Each channel is lifted by 0.05, so (0.10, 0.10, 0.12) becomes (0.15, 0.15, 0.17).
        m2.fallbackColor = vec(b + 0.05f, 1.0f);

        m3.tint = vec(b, 1.0f);
        m3.tintOpacity = 0.88f;
        m3.luminosityOpacity = 0.45f;
        m3.blurRadius = 25.0f;
        m3.fallbackColor = vec(b, 0.98f);

        m4.tint = vec(b, 1.0f);
        m4.blurRadius = 15.0f;
        m4.noiseOpacity = 0.01f;
        m4.fallbackColor = vec(b + 0.02f, 0.95f);
    } else {
        m0.tint = vec(0.9f * b + 0.1f * p, 1.0f);
        m0.tintOpacity = 0.82f;
        m0.luminosityOpacity = 0.7f;
        m0.noiseOpacity = 0.015f;
        m0.fallbackColor = vec(b, 1.0f);

        // Pure white, whatever the scheme.
        m1.tint = ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
        m1.tintOpacity = 0.85f;
        m1.luminosityOpacity = 0.75f;
        m1.blurRadius = 25.0f;
        m1.noiseOpacity = 0.015f;
        m1.fallbackColor = vec(b, 0.98f);

        m2.tint = vec(b, 1.0f);
        m2.tintOpacity = 0.7f;
        m2.luminosityOpacity = 0.75f;
        m2.blurRadius = 18.0f;
        m2.noiseOpacity = 0.01f;
        m2.fallbackColor = vec(b, 1.0f);

        m3.tint = vec(b, 1.0f);
        m3.tintOpacity = 0.88f;
        m3.luminosityOpacity = 0.7f;
        m3.blurRadius = 22.0f;
        m3.noiseOpacity = 0.015f;
        m3.fallbackColor = vec(b, 0.98f);

        // Slightly darker than the background: 0.96 becomes 0.94 on each channel.
        m4.tint = vec(b + -0.02f, 1.0f);
        m4.tintOpacity = 0.8f;
        m4.luminosityOpacity = 0.7f;
        m4.blurRadius = 12.0f;
        m4.noiseOpacity = 0.01f;
        m4.fallbackColor = vec(b + -0.02f, 0.95f);
    }
    return set;
}

namespace detail {
// Resets to uninitialised with a default set, so the next GetThemeMaterials call installs the
// Quorvex set again.
void ResetThemeMaterialsState() { state() = MaterialsState{}; }
}  // namespace detail

}  // namespace quorvex::ui
