// The import-key dialog: a spending or viewing key typed or pasted (masked
// unless revealed), what kind of key it is, an optional sweep of its funds,
// the rescan start height, and the import's or the sweep's progress. The key
// text lives in importKeyInput and, while the field is edited, in ImGui's
// edit state; both are wiped when the dialog closes and after a success.
#include "app/app.h"

#include "app/app_dialog_frame.h"
#include "app/key_dialog_rules.h"
#include "app/key_rules.h"
#include "app/status_rules.h"
#include "i18n/i18n.h"
#include "rpc/wipe.h"
#include "ui/theme/color_scheme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/glass.h"
#include "ui/widgets/layout_tokens.h"
#include "ui/widgets/secret_input.h"
#include "ui/widgets/small_widgets.h"
#include "ui/widgets/widget_fonts.h"
#include "util/time_format.h"

#include <imgui.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace quorvex {

namespace {

using util::tr;
namespace kd = key_dialog_rules;
namespace ad = app_dialog;

// Glyph code points for the reveal toggle and for the check mark shown beside a finished import or
// sweep. The toggle shows kRevealedIcon while importKeyRevealed is set and kHiddenIcon otherwise.
// status_rules::iconUtf8 turns each one into UTF-8 for the icon font.
constexpr std::uint32_t kRevealedIcon = 0xE8F5;
constexpr std::uint32_t kHiddenIcon = 0xE8F4;
constexpr std::uint32_t kCheckIcon = 0xE86C;

// Reads a fixed char buffer up to its first NUL. If there is no NUL, it reads exactly size bytes,
// so a buffer that is full to the brim is never read past its end.
std::string_view bufferText(const char* buf, std::size_t size) { return {buf, strnlen(buf, size)}; }

// Maps a key_dialog_rules tone to a colour. Tone::Error and any unlisted value both fall through
// to scheme.error.
ImU32 toneColour(kd::Tone tone, const ui::ColorScheme& scheme) {
    switch (tone) {
    case kd::Tone::Success: return scheme.success;
    case kd::Tone::Amber: return ImGui::ColorConvertFloat4ToU32(ad::kAmberColour);
    case kd::Tone::Error: break;
    }
    return scheme.error;
}

// Reports each drawn item's name to the optional keyDialogItemObserver hook. When no hook is set,
// it does nothing.
void observe(const App& app, const char* name) {
    if (app.keyDialogItemObserver) app.keyDialogItemObserver(name);
}

// A label line in the given colour above a copyable value. It is used for the swept-to address,
// the sweep's txid and the imported address.
void labelledCopyField(const char* label, const char* id, const std::string& value, ImU32 labelColour) {
    ImGui::PushStyleColor(ImGuiCol_Text, labelColour);
    ImGui::TextUnformatted(label);
    ImGui::PopStyleColor();
    ui::CopyValueField(id, value.c_str());
}

// The sweep's choices and results, back to a fresh opening's.
void forgetSweep(App& app) {
    app.sweepEnabled = false;
    app.sweepDestinationMode = 0;
    // Zeroing the whole buffer makes the destination combo fall back to its new-address entry. It
    // also leaves importButtonEnabled's destinationChosen false. sweepState itself is left to the
    // caller.
    sodium_memzero(app.sweepDestination, sizeof(app.sweepDestination));
    app.sweepStatus.clear();
    app.sweptTxid.clear();
    app.sweptToAddress.clear();
}

}  // namespace

// Reached from the render path whenever importKeyDialogOpen is false but the dialog was shown.
// Clearing importKeyDialogShown makes the next opening take the fresh-opening branch, and it keeps
// this wipe from repeating every frame.
void App::wipeClosedImportKeyDialog() {
    ui::WipeSecretInput(importKeyInput, sizeof(importKeyInput));
    sodium_memzero(importScanHeight, sizeof(importScanHeight));
    importResultMessage.clear();
    importedAddress.clear();
    importDone = false;
    importStillRunning = false;
    importKeyRevealed = false;
    importKeyDialogShown = false;
    // A running sweep keeps its choices, status and state, so a later opening shows its progress.
    // A done or failed sweep is forgotten and set back to idle.
    if (sweepState == key_rules::kSweepRunning) return;  // it finishes in the background
    forgetSweep(*this);
    sweepState = key_rules::kSweepIdle;
}

// Result callback handed to importPrivateKey. It clears importInProgress in every case, so the
// busy line stops.
void App::onImportKeyResult(bool ok, const std::string& message, const std::string& address) {
    importInProgress = false;
    importDone = ok;
    if (!ok) {
        // On failure, the key stays in the field for the user to correct. The message becomes the
        // error line in the progress area.
        importResultMessage = message;
        return;
    }
    importedAddress = address;
    importResultMessage.clear();
    // Done from here; the node says when it has finished.
    importStillRunning = !message.empty();
    // The key text is wiped only after a successful import.
    ui::WipeSecretInput(importKeyInput, sizeof(importKeyInput));
}

void App::renderImportKeyDialog() {
    // The closed path: the wipe runs once per closing, because it clears importKeyDialogShown.
    if (!importKeyDialogOpen) {
        if (importKeyDialogShown) wipeClosedImportKeyDialog();
        return;
    }
    if (!importKeyDialogShown) {
        // A fresh opening; a running or finished sweep is shown again.
        importKeyDialogShown = true;
        importDone = false;
        importStillRunning = false;
        importKeyRevealed = false;
        importResultMessage.clear();
        importedAddress.clear();
        sodium_memzero(importScanHeight, sizeof(importScanHeight));
        // The sweep's choices are reset only when no sweep is under way. A running sweep reopens
        // with its destination and status intact.
        if (sweepState == key_rules::kSweepIdle) forgetSweep(*this);
    }

    // A viewing key gets its own title, a wider dialog (760 instead of 640) and no sweep section.
    const bool viewing = importKeyKind == kd::kViewingKind;
    const ui::OverlayDialogSpec spec =
        ad::dialogSpec(tr(viewing ? "import_viewkey_title" : "import_key_title"), &importKeyDialogOpen,
                       viewing ? 760.0f : 640.0f, "importkey");
    if (ui::BeginOverlayDialog(spec)) {
        // Escape clears importKeyDialogOpen. The check at the end of this function then wipes the
        // dialog within the same frame.
        ad::closeOnEscape(importKeyDialogOpen);
        const ui::ColorScheme& scheme = ui::GetColorScheme();
        // sweepEnabled can stay set from a spending-key session, so viewing mode ignores it here.
        const bool sweepMode = sweepEnabled && !viewing;
        const bool connected = walletState.connected;
        const int blocks = walletState.blocks;
        const double now = uiTime();

        // 1. What importing this kind of key means.
        ui::WarningLabel(tr(viewing ? "import_viewkey_note" : "import_key_warn"), scheme.warning);
        if (!connected) {
            ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
            ImGui::TextWrapped("%s", tr("import_key_need_node"));
            ImGui::PopStyleColor();
        }

        // 2. The key field with the reveal toggle beside it.
        const float frameHeight = ImGui::GetFrameHeight();
        const float gap = ui::LayoutTokens::spacingSm * ui::Layout::densityScale();
        // Leaves room for the square reveal button and the gap. The floor of 1 keeps the width
        // positive, since ImGui reads zero or negative widths differently.
        ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - frameHeight - gap));
        ui::SecretInputText("##importkey", importKeyInput, sizeof(importKeyInput),
                            importKeyRevealed ? 0 : ImGuiInputTextFlags_Password);
        // Saved so the paste preview can later be drawn inside the field's frame.
        const ImVec2 keyFieldMin = ImGui::GetItemRectMin();
        observe(*this, "importkey");
        ImGui::SameLine(0.0f, gap);
        ui::FlatButtonStyle reveal;
        reveal.hoverBackground = ad::withAlpha(scheme.onSurface, 0x1e);
        reveal.rounding = ad::dp(4.0f);
        reveal.tooltip = tr("import_key_reveal_tip");
        const std::string revealGlyph = status_rules::iconUtf8(importKeyRevealed ? kRevealedIcon : kHiddenIcon);
        if (ui::FlatButton("##revealkey", revealGlyph.c_str(), ui::IconFont(ui::IconSize::Small),
                           ImVec2(frameHeight, frameHeight), reveal)) {
            importKeyRevealed = !importKeyRevealed;
        }
        observe(*this, "revealkey");

        // 3. Paste and Clear.
        const float pasteWidth = ad::dp(104.0f);
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // Centres the Paste and Clear pair. For example, with 500 available, 104-wide buttons and
        // spacing 8, the shift is (500 − 208 − 8) / 2 = 142. The shift is clamped to 0 when the
        // row is too narrow.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() +
                             std::max(0.0f, (ImGui::GetContentRegionAvail().x - 2.0f * pasteWidth - spacing) * 0.5f));
        const bool pastePressed = ui::GlassButton(tr("paste"), ImVec2(pasteWidth, 0.0f));
        const bool pasteHovered = ImGui::IsItemHovered();
        observe(*this, "paste");
        ImGui::SameLine(0.0f, spacing);
        if (ui::GlassButton(tr("clear"), ImVec2(pasteWidth, 0.0f))) {
            ui::WipeSecretInput(importKeyInput, sizeof(importKeyInput));
        }
        observe(*this, "clear");
        // The clipboard is read on a press, and also while Paste is hovered over an empty field.
        // The hover case only draws a preview and never writes the buffer.
        if (pastePressed || (pasteHovered && importKeyInput[0] == '\0')) {
            const char* clip = ImGui::GetClipboardText();
            std::string pasted = kd::pastedKeyText(clip ? clip : "");
            if (pastePressed) {
                ui::WipeSecretInput(importKeyInput, sizeof(importKeyInput));
                // The buffer is wiped first, then at most size − 1 bytes are copied, so it stays
                // NUL-terminated. Longer clipboard text is cut off.
                std::memcpy(importKeyInput, pasted.data(), std::min(pasted.size(), sizeof(importKeyInput) - 1));
            } else if (!pasted.empty()) {
                // What a paste would bring, drawn inside the empty field.
                const kd::KeyClassification c = kd::classifyKey(pasted, importKeyKind);
                std::string preview = kd::pastePreviewText(pasted, importKeyRevealed);
                ImVec4 colour = ImGui::ColorConvertU32ToFloat4(toneColour(kd::previewTone(c.match), scheme));
                // 60% alpha makes the preview read as a placeholder rather than entered text.
                colour.w = 0.6f;
                const ImVec2 pad = ImGui::GetStyle().FramePadding;
                ImGui::GetWindowDrawList()->AddText(ImVec2(keyFieldMin.x + pad.x, keyFieldMin.y + pad.y),
                                                    ImGui::ColorConvertFloat4ToU32(colour), preview.c_str());
                rpc::wipeString(preview);
            }
            rpc::wipeString(pasted);
        }

        // 4. What the typed key is.
        std::string trimmed = key_rules::trimKey(bufferText(importKeyInput, sizeof(importKeyInput)));
        const kd::KeyClassification kind = kd::classifyKey(trimmed, importKeyKind);
        // rightKind decides whether the rescan card is locked and whether the Import button is
        // enabled.
        const bool rightKind = !trimmed.empty() && kind.match == kd::KeyMatch::Right;
        if (!trimmed.empty()) {
            ad::iconText(kind.icon, toneColour(kd::rowTone(kind.match), scheme), tr(kind.textKey), !rightKind);
        }
        rpc::wipeString(trimmed);

        // 5. Sweep instead of keeping the key.
        if (!viewing) {
            // While a sweep runs, the toggle and the destination combo are disabled, so the
            // running sweep's choices stay fixed.
            ImGui::BeginDisabled(sweepState == key_rules::kSweepRunning);
            ImGui::Checkbox(tr("sweep_toggle"), &sweepEnabled);
            observe(*this, "sweeptoggle");
            if (sweepEnabled) {
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
                ImGui::TextWrapped("%s", tr("sweep_caveat"));
                ImGui::PopStyleColor();
                ImGui::TextUnformatted(tr("sweep_dest_label"));
                const std::string chosen = sweepDestination;
                // A chosen address is shown head-and-tail truncated. Mode 0, or an empty buffer,
                // shows the new-address entry instead.
                const std::string preview = sweepDestinationMode == 1 && !chosen.empty()
                                                ? util::truncateHeadTail(chosen, 18, 8)
                                                : std::string(tr("sweep_dest_new"));
                ImGui::SetNextItemWidth(-1.0f);
                if (ImGui::BeginCombo("##sweepdest", preview.c_str())) {
                    if (ImGui::Selectable(tr("sweep_dest_new"), sweepDestinationMode == 0)) {
                        sweepDestinationMode = 0;
                        // Picking a new address empties the buffer, so destinationChosen goes
                        // false.
                        std::memset(sweepDestination, 0, sizeof(sweepDestination));
                    }
                    if (!walletState.zAddresses.empty() || !walletState.tAddresses.empty()) ImGui::Separator();
                    // Shielded addresses are listed first, then transparent ones. Each row is
                    // scoped by the full address, which keeps IDs unique even when truncated
                    // labels match.
                    for (const auto* list : {&walletState.zAddresses, &walletState.tAddresses}) {
                        for (const AddressInfo& a : *list) {
                            ImGui::PushID(a.address.c_str());
                            const std::string label = util::truncateHeadTail(a.address, 22, 10);
                            if (ImGui::Selectable(label.c_str(), sweepDestinationMode == 1 && a.address == chosen)) {
                                sweepDestinationMode = 1;
                                // The buffer is zeroed before copying, so a shorter address never
                                // keeps the tail of an earlier one. The copy is bounded to keep
                                // the final NUL.
                                std::memset(sweepDestination, 0, sizeof(sweepDestination));
                                std::memcpy(sweepDestination, a.address.data(),
                                            std::min(a.address.size(), sizeof(sweepDestination) - 1));
                            }
                            ImGui::PopID();
                        }
                    }
                    ImGui::EndCombo();
                }
                observe(*this, "sweepdest");
            }
            ImGui::EndDisabled();
        }

        // 6. The rescan card. A transparent key always rescans fully.
        const bool scanInactive = rightKind && kind.transparentSpend;
        if (scanInactive) sodium_memzero(importScanHeight, sizeof(importScanHeight));
        {
            const float padX = ad::dp(12.0f);
            const float cardWidth = ImGui::GetContentRegionAvail().x - 2.0f * padX;
            ui::GlassPanelSpec panel;
            panel.rounding = ad::dp(8.0f);
            panel.fillAlpha = 20;
            panel.borderAlpha = 30;
            panel.borderWidth = 1.0f;
            ui::GlassCardScope card(padX, ad::dp(10.0f), panel);

            ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceMedium);
            ImGui::TextUnformatted(tr("import_scan_label"));
            ImGui::PopStyleColor();
            // The block-count hint appears only once the node reports a positive height.
            if (blocks > 0) {
                char tip[96];
                std::snprintf(tip, sizeof(tip), "%s %d", tr("import_scan_tip"), blocks);
                ImGui::SameLine();
                const float right = ImGui::GetCursorStartPos().x + padX + cardWidth;
                // Right-aligns the hint to the card's edge. It never moves left of the cursor, so
                // it cannot overlap the label.
                ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - ImGui::CalcTextSize(tip).x));
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
                ImGui::TextUnformatted(tip);
                ImGui::PopStyleColor();
            }

            ImGui::BeginDisabled(scanInactive);
            ImGui::SetNextItemWidth(cardWidth);
            ImGui::InputText("##importscanheight", importScanHeight, sizeof(importScanHeight),
                             ImGuiInputTextFlags_CharsDecimal);
            observe(*this, "importscanheight");
            // The typed height is parsed every frame. A drag on the bar below overwrites both this
            // value and the text.
            int height = kd::scanHeightValue(bufferText(importScanHeight, sizeof(importScanHeight)));
            if (blocks > 0) {
                const ImVec2 barMin = ImGui::GetCursorScreenPos();
                ImGui::InvisibleButton("##scanbar", ImVec2(std::max(1.0f, cardWidth), frameHeight));
                observe(*this, "scanbar");
                const bool active = ImGui::IsItemActive();
                const bool hovered = ImGui::IsItemHovered();
                // The height is written back as text, so the field and the bar agree on the next
                // frame.
                if (active && !scanInactive) {
                    height = kd::scanBarHeight(ImGui::GetIO().MousePos.x, barMin.x, cardWidth, blocks);
                    std::snprintf(importScanHeight, sizeof(importScanHeight), "%d", height);
                }
                const float f = kd::scanBarFraction(height, blocks);
                const float r = frameHeight * 0.5f;
                const ImVec2 barMax(barMin.x + cardWidth, barMin.y + frameHeight);
                ImDrawList* dl = ImGui::GetWindowDrawList();
                dl->AddRectFilled(barMin, barMax, ad::withAlpha(scheme.onSurface, scanInactive ? 0x0e : 0x1e), r);
                // The knob centre is inset by its radius at both ends. With cardWidth 400 and r
                // 12, f = 0.5 puts it at barMin.x + 12 + 0.5 × 376 = barMin.x + 200.
                const float knobX = barMin.x + r + f * (cardWidth - 2.0f * r);
                // The filled part is drawn only once the knob has moved past its first radius,
                // which means f > 0.
                if (knobX - barMin.x > r) {
                    dl->AddRectFilled(barMin, ImVec2(knobX, barMax.y),
                                      ad::withAlpha(scheme.primary, scanInactive ? 0x37 : 0x96), r);
                }
                char percent[16];
                std::snprintf(percent, sizeof(percent), "%.0f%%", static_cast<double>(f) * 100.0);
                {
                    ui::FontScope caption(ui::TypeStyle::Caption);
                    const ImVec2 size = ImGui::CalcTextSize(percent);
                    dl->AddText(ImVec2(barMin.x + (cardWidth - size.x) * 0.5f, barMin.y + (frameHeight - size.y) * 0.5f),
                                ad::withAlpha(scheme.onSurface, scanInactive ? 0x50 : 0xc8), percent);
                }
                const ImVec2 knob(knobX, barMin.y + r);
                dl->AddCircleFilled(knob, r, ad::withAlpha(scheme.primary, scanInactive ? 0x5a : 0xd7), 24);
                dl->AddCircle(knob, r, ad::withAlpha(scheme.onSurface, scanInactive ? 0x32 : 0x82), 24, ad::dp(1.4f));
                // The exact height, block count and percentage are shown only while the bar is
                // being dragged.
                if (hovered && active) {
                    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                    ui::Tooltip("%d / %d (%.0f%%)", height, blocks, static_cast<double>(f) * 100.0);
                }
            }
            ImGui::EndDisabled();
            if (scanInactive) {
                ImGui::PushStyleColor(ImGuiCol_Text, scheme.onSurfaceDisabled);
                ImGui::TextWrapped("%s", tr("import_scan_transparent"));
                ImGui::PopStyleColor();
            }
        }

        // 7. Progress and results.
        ImGui::Spacing();
        // Exactly one progress or result line is drawn. Sweep states are checked only in sweep
        // mode; otherwise the import's states are checked.
        if (sweepMode && sweepState == key_rules::kSweepRunning) {
            ad::busyText(sweepStatus.c_str(), now, scheme.primary);
        } else if (sweepMode && sweepState == key_rules::kSweepDone) {
            // A finished sweep wipes the key from the field. The check makes this happen once
            // rather than every frame.
            if (importKeyInput[0] != '\0') ui::WipeSecretInput(importKeyInput, sizeof(importKeyInput));
            ad::iconText(kCheckIcon, scheme.success, tr("sweep_done"), true);
            if (!sweptToAddress.empty()) labelledCopyField(tr("sweep_to"), "##sweptto", sweptToAddress, scheme.onSurfaceMedium);
            if (!sweptTxid.empty()) labelledCopyField(tr("sweep_tx"), "##sweeptx", sweptTxid, scheme.onSurfaceMedium);
        } else if (sweepMode && sweepState == key_rules::kSweepFailed && !sweepStatus.empty()) {
            ad::errorText(sweepStatus);
        } else if (!sweepMode && importInProgress) {
            ad::busyText(tr("import_key_rescanning"), now, scheme.primary);
        } else if (importDone && importStillRunning) {
            ad::iconText(kCheckIcon, scheme.primary, tr("import_key_still_importing"), true);
        } else if (importDone) {
            ad::iconText(kCheckIcon, scheme.success, tr("import_key_done"), true);
            if (!importedAddress.empty()) {
                labelledCopyField(tr("import_key_address"), "##importedaddr", importedAddress, scheme.onSurfaceMedium);
            }
        } else if (!importResultMessage.empty()) {
            ad::errorText(importResultMessage);
        }

        // 8. Import (or Sweep) and Close.
        ImGui::Spacing();
        // importButtonEnabled decides from these facts alone whether Import or Sweep can be
        // pressed.
        kd::ImportButtonFacts facts;
        facts.rightKind = rightKind;
        facts.connected = connected;
        facts.sweepMode = sweepMode;
        facts.sweepRunning = sweepState == key_rules::kSweepRunning;
        facts.importRunning = importInProgress;
        facts.destinationMode = sweepDestinationMode;
        facts.destinationChosen = sweepDestination[0] != '\0';
        const ad::PairClicks clicks =
            ad::buttonPair(tr(sweepMode ? "sweep_button" : "import_key_import"), kd::importButtonEnabled(facts),
                           tr("close"), keyDialogItemObserver, "import", "close");
        // Close wins over the action button in the same frame.
        if (clicks.second) {
            importKeyDialogOpen = false;
        } else if (clicks.first) {
            // The start height comes from the field text together with the node's block count.
            const int startHeight = kd::importStartHeight(bufferText(importScanHeight, sizeof(importScanHeight)), blocks);
            // The untrimmed buffer text is handed off. This local copy is wiped once the call
            // returns.
            std::string key(bufferText(importKeyInput, sizeof(importKeyInput)));
            if (sweepMode) {
                sweepPrivateKey(key, startHeight, sweepDestinationMode,
                                sweepDestinationMode == 1 ? std::string(sweepDestination) : std::string());
            } else {
                // Set before the call so the busy line shows at once. onImportKeyResult clears it
                // and fills in the outcome.
                importInProgress = true;
                importDone = false;
                importResultMessage.clear();
                importedAddress.clear();
                importPrivateKey(key, startHeight, [this](bool ok, const std::string& message, const std::string& address) {
                    onImportKeyResult(ok, message, address);
                });
            }
            rpc::wipeString(key);
        }
        ui::EndOverlayDialog();
    }
    // Whether Close, Escape or the title's close button cleared the flag, the wipe runs in this
    // same frame rather than on the next one.
    if (!importKeyDialogOpen) wipeClosedImportKeyDialog();
}

}  // namespace quorvex
